/*
 * Averages published shifts against the 48-hour limit and keeps the registers of opt-outs and
 * adopted policy versions. For the measure, wtrWindowEnding picks the days, wtrPublishedMinutes
 * sums each worker's minutes on them, and the sum goes through wtrAverageWeeklyHours before
 * wtrOverLimit judges it. The registers are RecordStore tables described by the two kinds below. A
 * write looks up the earlier records, creates an empty one where needed, sets its fields and reads
 * it back, all inside one transaction. The retention counts query the evidence tables directly
 * instead.
 */
#include "server/rota/compliance/compliance_store.h"

#include "app/services/core/rota/shift_length.h"
#include "server/core/crypto.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/route_table.h"

#include <QSqlQuery>

#include <nlohmann/json.hpp>

#include <cmath>

namespace backend::rota {

namespace {

// The evidence tables the dashboard reports on, each with the column that dates its rows and the register
// name the dashboard gives it (the cancellations table is the cancellation register).
struct EvidenceTable
{
    // Placed into the SQL text by retentionCounts, since a table name cannot be a bound value, so
    // it must stay a literal written here.
    const char *table;
    const char *timeColumn;
    const char *reportedAs;
};

// The row order is the order of the dashboard's list. A table added here needs an org_uid column
// as well as its time column, because the count filters on it.
constexpr EvidenceTable kEvidenceTables[] = {
    {"shift_offer_ledger", "recorded_at", "shift_offer_ledger"},
    {"shift_cancellations", "recorded_at", "cancellation_register"},
    {"guaranteed_hours_assessments", "assessed_at", "guaranteed_hours_assessments"},
    {"guaranteed_hours_offers", "recorded_at", "guaranteed_hours_offers"},
    {"wtr_opt_outs", "created_at", "wtr_opt_outs"},
    {"right_to_work_checks", "created_at", "right_to_work_checks"},
    {"compliance_records", "created_at", "compliance_records"},
    {"regulatory_notifications", "created_at", "regulatory_notifications"},
    {"duty_of_candour_records", "created_at", "duty_of_candour_records"},
    {"policy_documents", "adopted_at", "policy_documents"},
};

} // namespace

// Both ends belong to the window, hence the 1 in the sum: 17 weeks go back 118 days from the last
// day, which makes 119 days, exactly 17 times 7.
WtrWindow wtrWindowEnding(const QDate &lastDay, qint64 weeks)
{
    // Zero or negative weeks become one. The corrected number is returned with the dates, so a
    // caller that divides by it matches the days really covered.
    const qint64 w = std::max<qint64>(weeks, 1);
    return {lastDay.addDays(1 - 7 * w), lastDay, w};
}

// Example: 49,000 minutes over 17 weeks are 816.67 hours, an average of 48.039, given as 48.04.
// Weeks below one count as one, as in wtrWindowEnding, which also rules out a division by zero.
double wtrAverageWeeklyHours(qint64 minutes, qint64 weeks)
{
    const double average = static_cast<double>(minutes) / 60.0 / static_cast<double>(std::max<qint64>(weeks, 1));
    return std::round(average * 100.0) / 100.0;
}

// The comparison is left to the rota's rules engine, so the report and the rota cannot come to
// disagree about when the limit is passed.
bool wtrOverLimit(double averageWeeklyHours)
{
    return RotaRulesEngine::exceedsMaxWeeklyHours(averageWeeklyHours, kWtrWeeklyLimitHours);
}

// A shift counts whole on the day in its date column, even if it runs past midnight. The days are
// compared as ISO text, whose order is day order, and both ends are included. A worker without a
// matching shift has no entry at all, so callers must read a missing worker as zero minutes.
QList<WtrWorkerMinutes> wtrPublishedMinutes(SqlDatabase &db, const QString &orgUid, const WtrWindow &window)
{
    // Summed in the database: the report reads every worker's window, and a row per shift would be read
    // only to be added up. The same live published shifts RotaShiftStore::shiftsInRange gives.
    QSqlQuery q = db.exec(QStringLiteral("SELECT staff_id, SUM(net_minutes), COUNT(*) FROM rota_shifts "
                                         "WHERE org_uid = ? AND draft = 0 AND state <> 'cancelled' AND date >= ? "
                                         "AND date <= ? GROUP BY staff_id ORDER BY staff_id"),
                          {orgUid, window.from.toString(Qt::ISODate), window.to.toString(Qt::ISODate)});
    QList<WtrWorkerMinutes> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong()});
    return out;
}

// The static is built on first use and lives until the program ends, so the reference stays valid
// for every store made with it.
const RecordKind &ComplianceStore::optOutKind()
{
    static const RecordKind kind{
        .table = "wtr_opt_outs",
        .notFound = "Opt-out not found.",
        .fields = {RecordField::server("staff_id", FieldType::Text, 200),
                   RecordField::server("wtr_opt_out", FieldType::Flag),
                   RecordField::server("wtr_opt_out_date", FieldType::Date),
                   RecordField::server("wtr_opt_out_end_date", FieldType::Date),
                   RecordField::server("recorded_by_office_staff_id", FieldType::Text),
                   RecordField::stamp("created_at"), RecordField::stamp("updated_at")},
        .filters = {{"staff_id", "staff_id"}},
    };
    return kind;
}

// Descending version order is what puts the newest document first in policyVersions. The content
// limit equals kPolicyMaxContent in the data protection routes; change the two together.
const RecordKind &ComplianceStore::policyDocumentKind()
{
    static const RecordKind kind{
        .table = "policy_documents",
        .notFound = "Policy document not found.",
        .fields = {RecordField::server("version", FieldType::Integer),
                   RecordField::server("template_version", FieldType::Integer),
                   RecordField::server("content", FieldType::Text, 200'000),
                   RecordField::server("content_sha256", FieldType::Text),
                   RecordField::server("adopted_at", FieldType::Instant),
                   RecordField::server("adopted_by_name", FieldType::Text),
                   RecordField::server("adopted_by_role", FieldType::Text),
                   RecordField::server("adopted_by_office_staff_id", FieldType::Text),
                   RecordField::server("review_due_on", FieldType::Date),
                   RecordField::server("superseded_at", FieldType::Instant)},
        .order = {{"version", true}},
    };
    return kind;
}

void ComplianceStore::registerKinds(RotaServer &server)
{
    server.registerKind(optOutKind());
    server.registerKind(policyDocumentKind());
}

// Loads the organisation's records in one read, for callers that look up many workers. Withdrawn
// opt-outs are in the result too, so finding a staff id is not enough: check its wtr_opt_out flag.
QHash<QString, RotaJson> ComplianceStore::optOuts(const QString &orgUid)
{
    QHash<QString, RotaJson> out;
    for (const RotaJson &record : RecordStore(m_db, optOutKind()).list(orgUid))
        out.insert(QString::fromStdString(record["staff_id"].get<std::string>()), record);
    return out;
}

// The flag decides, not the existence of a record, because a withdrawal leaves its record in place
// with the flag false. No record also means no opt-out.
bool ComplianceStore::optedOut(const QString &orgUid, const QString &staffId)
{
    RecordQuery query;
    query.conditions.push_back({optOutKind().field(QStringLiteral("staff_id")), FilterOp::Equal, {staffId}});
    const RotaJson rows = RecordStore(m_db, optOutKind()).list(orgUid, query);
    return !rows.empty() && rows[0]["wtr_opt_out"] == true;
}

RotaJson ComplianceStore::setOptOut(const StaffCaller &caller, const QString &staffId, bool optedOut,
                                    const std::optional<QDate> &signedOn, const std::optional<QDate> &endsOn)
{
    const QDate today = QDate::fromString(rotaTodayUk(), Qt::ISODate);
    RotaJson out;
    // The lookup and the write share one transaction because the lookup decides between creating
    // and updating; a record added between them would give the staff member two.
    m_db.transaction([&] {
        RecordStore store(m_db, optOutKind());
        RecordQuery query;
        query.conditions.push_back({optOutKind().field(QStringLiteral("staff_id")), FilterOp::Equal, {staffId}});
        const RotaJson existing = store.list(caller.orgUid, query);
        RotaJson values = RotaJson::object();
        values["wtr_opt_out"] = optedOut;
        // Opting in again reuses the same record: the signed date is replaced, by today in the UK
        // if none is given, and the end date of an earlier withdrawal is cleared.
        if (optedOut) {
            values["wtr_opt_out_date"] = signedOn.value_or(today).toString(Qt::ISODate).toStdString();
            values["wtr_opt_out_end_date"] = nullptr;
        } else {
            // A withdrawal keeps the day the opt-out was signed; a date given here only fills a gap.
            RotaJson signedDate = existing.empty() ? RotaJson(nullptr) : existing[0]["wtr_opt_out_date"];
            if (signedDate.is_null() && signedOn)
                signedDate = signedOn->toString(Qt::ISODate).toStdString();
            // With a signing on the 10th, an end on the 10th is accepted and one on the 9th is
            // refused. When no signed date is known there is nothing to compare, and the end is
            // stored beside a null date. The refusal comes before the first write, so the record
            // is untouched.
            const QDate end = endsOn.value_or(today);
            if (signedDate.is_string()
                && end < QDate::fromString(QString::fromStdString(signedDate.get<std::string>()), Qt::ISODate))
                throw RotaRefusal(422,
                                  QStringLiteral("The end date must not be before the day the opt-out was signed."));
            values["wtr_opt_out_date"] = signedDate;
            values["wtr_opt_out_end_date"] = end.toString(Qt::ISODate).toStdString();
        }
        values["recorded_by_office_staff_id"] = caller.staffId.toStdString();
        values["updated_at"] = rotaNowText().toStdString();
        QString id;
        // The staff id is set only on creation; later calls change the flag, the dates and the
        // recorder of that same record.
        if (existing.empty()) {
            id = QString::fromStdString(store.create(caller, RotaJson::object())["id"].get<std::string>());
            values["staff_id"] = staffId.toStdString();
        } else {
            id = QString::fromStdString(existing[0]["id"].get<std::string>());
        }
        store.set(caller.orgUid, id, values);
        out = *store.get(caller.orgUid, id);
    });
    return out;
}

RotaJson ComplianceStore::policyVersions(const QString &orgUid)
{
    return RecordStore(m_db, policyDocumentKind()).list(orgUid);
}

RotaJson ComplianceStore::adoptPolicy(const StaffCaller &caller, const QString &name,
                                      const std::optional<QString> &role, const QString &content,
                                      qint64 templateVersion)
{
    const QString now = rotaNowText();
    const QDate today = QDate::fromString(rotaTodayUk(), Qt::ISODate);
    RotaJson out;
    // The old version is closed and the new one opened in one transaction, with the same instant
    // for both, so the history shows no gap or overlap. With version 1 superseded and version 2 in
    // force, version 2 gets superseded_at and the new document becomes version 3. The first
    // adoption gives version 1.
    m_db.transaction([&] {
        RecordStore store(m_db, policyDocumentKind());
        qint64 last = 0;
        for (const RotaJson &version : store.list(caller.orgUid)) {
            last = std::max(last, version["version"].get<qint64>());
            if (version["superseded_at"].is_null())
                store.set(caller.orgUid, QString::fromStdString(version["id"].get<std::string>()),
                          RotaJson{{"superseded_at", now.toStdString()}});
        }
        const QString id = QString::fromStdString(store.create(caller, RotaJson::object())["id"].get<std::string>());
        // The hash covers the UTF-8 bytes of the content exactly as stored, so it can be
        // recomputed from the record. A null superseded_at marks the version in force. The review
        // falls a year after the UK day of adoption; from 29 February it falls on the 28th.
        store.set(caller.orgUid, id,
                  RotaJson{{"version", last + 1},
                           {"template_version", templateVersion},
                           {"content", content.toStdString()},
                           {"content_sha256", crypto::sha256(content.toUtf8()).toHex().toStdString()},
                           {"adopted_at", now.toStdString()},
                           {"adopted_by_name", name.toStdString()},
                           {"adopted_by_role", role ? RotaJson(role->toStdString()) : RotaJson(nullptr)},
                           {"adopted_by_office_staff_id", caller.staffId.toStdString()},
                           {"review_due_on", today.addYears(1).toString(Qt::ISODate).toStdString()},
                           {"superseded_at", nullptr}});
        out = *store.get(caller.orgUid, id);
    });
    return out;
}

QList<RetentionCount> ComplianceStore::retentionCounts(const QString &orgUid)
{
    QList<RetentionCount> out;
    for (const EvidenceTable &table : kEvidenceTables) {
        // A table missing from the database still gets its row, with zero and no earliest time, so
        // the list keeps its length and order.
        RetentionCount row{QString::fromLatin1(table.reportedAs), 0, std::nullopt};
        // Asking the schema first keeps the count below from running against a table that does not
        // exist.
        QSqlQuery exists = m_db.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                     {QString::fromLatin1(table.table)});
        if (exists.next()) {
            QSqlQuery q = m_db.exec(QStringLiteral("SELECT COUNT(*), MIN(%1) FROM %2 WHERE org_uid = ?")
                                        .arg(QLatin1String(table.timeColumn), QLatin1String(table.table)),
                                    {orgUid});
            if (q.next()) {
                row.rowCount = q.value(0).toLongLong();
                // MIN over no rows is null, so an empty table leaves earliest unset instead of
                // giving an empty text.
                if (!q.value(1).isNull())
                    row.earliest = q.value(1).toString();
            }
        }
        out.append(row);
    }
    return out;
}

} // namespace backend::rota
