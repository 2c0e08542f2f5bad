/*
 * Keeps three kinds of accounting record, each described once by a static RecordKind that names
 * its table, fields and order. registerKinds hands these descriptions to the server, and the
 * methods build short-lived RecordStore objects from the same ones over the shared m_db. A write
 * creates an empty record and then fills it with set, both steps inside one transaction. Reads ask
 * for a single row of one organisation; only unmappedStaff runs SQL of its own, because it
 * compares pay records with mappings.
 */
#include "server/rota/timesheets/accounting_store.h"

#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"

#include <nlohmann/json.hpp>

#include <QSqlQuery>

namespace backend::rota {

namespace {

// A journal holds one line per pay record of one period; far below this for any organisation.
constexpr qsizetype kAccountingMaxJournalBytes = 8 * 1024 * 1024;

// Shorthand for a field the server fills itself; without a type it holds text.
RecordField accountingServer(const char *key, FieldType type = FieldType::Text)
{
    return RecordField::server(key, type);
}

} // namespace

const RecordKind &AccountingStore::attemptKind()
{
    // Built on first use and kept until the program ends, so the returned reference stays good for
    // registerKinds and for later RecordStore objects.
    static const RecordKind kind{
        .table = "accounting_connect_attempts",
        .notFound = "Attempt not found.",
        .fields = {accountingServer("provider"), accountingServer("attempted_by"), accountingServer("outcome"),
                   RecordField::stamp("created_at")},
        .order = {{"created_at", true}},
    };
    return kind;
}

// The rule of one row per staff member is kept by setStaffMapping, which looks before it creates,
// not by this description.
const RecordKind &AccountingStore::staffMappingKind()
{
    static const RecordKind kind{
        .table = "accounting_staff_mappings",
        .notFound = "Mapping not found.",
        .fields = {accountingServer("staff_id"), accountingServer("external_contact_id"),
                   RecordField::stamp("updated_at")},
        .filters = {{"staff_id", "staff_id"}},
        .order = {{"staff_id", false}},
    };
    return kind;
}

// The exported_at order puts the latest export first, and lastExportAt depends on it: it takes the
// front row of a list with no conditions. The journal field is spelled out because it needs its
// own size limit, which accountingServer does not set.
const RecordKind &AccountingStore::periodExportKind()
{
    static const RecordKind kind{
        .table = "accounting_period_exports",
        .notFound = "Export not found.",
        .fields = {accountingServer("period_start", FieldType::Date),
                   accountingServer("period_end", FieldType::Date),
                   accountingServer("external_journal_id"),
                   accountingServer("exported_at", FieldType::Instant),
                   accountingServer("exported_by"),
                   {.key = "journal",
                    .type = FieldType::Document,
                    .write = FieldWrite::Server,
                    .maxDocumentBytes = kAccountingMaxJournalBytes}},
        .filters = {{"period_start", "period_start"}, {"period_end", "period_end"}},
        .order = {{"exported_at", true}},
    };
    return kind;
}

void AccountingStore::registerKinds(RotaServer &server)
{
    server.registerKind(attemptKind());
    server.registerKind(staffMappingKind());
    server.registerKind(periodExportKind());
}

void AccountingStore::recordAttempt(const QString &orgUid, const QString &provider, const QString &staffId)
{
    RecordStore store(m_db, attemptKind());
    m_db.transaction([&] {
        const StaffCaller caller{orgUid, staffId, false, QString()};
        // The new record starts empty since its values are server fields; set then fills them in
        // under the id that create gave back.
        const QString id = textOf(store.create(caller, RotaJson::object()), "id");
        store.set(
            orgUid, id,
            RotaJson{{"provider", stdText(provider)}, {"attempted_by", stdText(staffId)}, {"outcome", "unreachable"}});
    });
}

void AccountingStore::setStaffMapping(const QString &orgUid, const QString &staffId, const QString &contactId)
{
    const RecordKind &kind = staffMappingKind();
    RecordStore store(m_db, kind);
    // The lookup shares the transaction with the write, so the choice between updating and
    // creating belongs to the same unit of work as its result.
    m_db.transaction([&] {
        RecordQuery query;
        query.conditions.push_back({kind.field(QStringLiteral("staff_id")), FilterOp::Equal, {staffId}});
        query.limit = 1;
        const RotaJson found = store.list(orgUid, query);
        const QString id =
            found.empty()
                ? textOf(store.create(StaffCaller{orgUid, QString(), false, QString()}, RotaJson::object()), "id")
                : textOf(found.front(), "id");
        store.set(orgUid, id, RotaJson{{"staff_id", stdText(staffId)}, {"external_contact_id", stdText(contactId)}});
    });
}

// None means there is no mapping row at all; a row with an empty contact id still counts as a
// mapping, as it does in unmappedStaff.
std::optional<QString> AccountingStore::staffMapping(const QString &orgUid, const QString &staffId)
{
    const RecordKind &kind = staffMappingKind();
    RecordQuery query;
    query.conditions.push_back({kind.field(QStringLiteral("staff_id")), FilterOp::Equal, {staffId}});
    query.limit = 1;
    const RotaJson found = RecordStore(m_db, kind).list(orgUid, query);
    if (found.empty())
        return std::nullopt;
    return textOf(found.front(), "external_contact_id");
}

QList<QPair<QString, QString>> AccountingStore::unmappedStaff(const QString &orgUid)
{
    // Grouping by staff_id gives one entry per person even when pay records carry different names:
    // of "Ann Lee" and "Ann Reed", MAX picks "Ann Reed". The organisation is bound once, and the
    // inner query takes it from p.org_uid.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT p.staff_id, MAX(p.staff_name) FROM pay_records p "
                                           "WHERE p.org_uid = ? AND p.staff_id IS NOT NULL AND NOT EXISTS ("
                                           "SELECT 1 FROM accounting_staff_mappings m "
                                           "WHERE m.org_uid = p.org_uid AND m.staff_id = p.staff_id) "
                                           "GROUP BY p.staff_id ORDER BY MAX(p.staff_name), p.staff_id"),
                            {orgUid});
    QList<QPair<QString, QString>> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// Both ends must match: an export of 1 to 31 March is not found when asking for 1 to 15 March.
std::optional<RotaJson> AccountingStore::periodExport(const QString &orgUid, const QString &start, const QString &end)
{
    const RecordKind &kind = periodExportKind();
    RecordQuery query;
    query.conditions.push_back({kind.field(QStringLiteral("period_start")), FilterOp::Equal, {start}});
    query.conditions.push_back({kind.field(QStringLiteral("period_end")), FilterOp::Equal, {end}});
    query.limit = 1;
    const RotaJson found = RecordStore(m_db, kind).list(orgUid, query);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

// Nothing is added to the given values here, so they must bring the period's two dates and
// exported_at for periodExport and lastExportAt to work with the row.
RotaJson AccountingStore::addPeriodExport(const QString &orgUid, const RotaJson &values)
{
    RecordStore store(m_db, periodExportKind());
    RotaJson made;
    m_db.transaction([&] {
        const QString id =
            textOf(store.create(StaffCaller{orgUid, QString(), false, QString()}, RotaJson::object()), "id");
        store.set(orgUid, id, values);
        // Read back before the transaction ends, so the caller gets the row as stored and not its
        // own input.
        made = *store.get(orgUid, id);
    });
    return made;
}

std::optional<QString> AccountingStore::lastExportAt(const QString &orgUid)
{
    RecordQuery query;
    query.limit = 1;
    const RotaJson found = RecordStore(m_db, periodExportKind()).list(orgUid, query);
    if (found.empty())
        return std::nullopt;
    return textOf(found.front(), "exported_at");
}

} // namespace backend::rota
