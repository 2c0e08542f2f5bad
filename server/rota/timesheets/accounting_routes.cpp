/*
 * Answers the admin requests that tie an organisation's payroll to an outside accounting system,
 * on a server where no such system is connected. Each handler checks its input, reads or writes
 * through the stores under the caller's organisation, and turns down a request by throwing a
 * RotaRefusal with the HTTP status. Staff contact ids can still be stored without a connection,
 * and the export reads them back to find staff who lack one. The connection status is built in one
 * place, which the disconnect request also uses for its answer.
 */
#include "server/rota/timesheets/accounting_routes.h"

#include "app/models/wire_json.h"
#include "server/core/token_signer.h"
#include "server/rota/people/people_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"
#include "server/rota/timesheets/accounting_store.h"
#include "server/rota/timesheets/timesheet_store.h"
#include "server/rota/timesheets/wages_journal.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QSet>

namespace backend::rota {

namespace {

// Applies to the trimmed id and counts QString units, so a character outside the basic Unicode
// plane counts as two.
constexpr qsizetype kAccountingMaxContactIdLength = 200;

// The key is what the request path carries and what a connection attempt is recorded under; the
// name only appears in the message to the user.
struct AccountingProvider
{
    const char *key;
    const char *name;
};

constexpr AccountingProvider kAccountingProviders[] = {
    {"xero", "Xero"}, {"quickbooks", "QuickBooks"}, {"sage", "Sage Accounting"}};

// Compares the key exactly, so "Xero" is refused where "xero" is found. The reference points into
// the static table and stays valid after the call.
const AccountingProvider &accountingProvider(const QString &key)
{
    for (const AccountingProvider &p : kAccountingProviders)
        if (key == QLatin1String(p.key))
            return p;
    throw RotaRefusal(404, QStringLiteral("Unknown accounting provider."));
}

// Being noreturn lets handlers that return an HttpResponse end with this call and no return
// statement, so it must throw on every path.
[[noreturn]] void accountingNotConnected()
{
    throw RotaRefusal(409, QStringLiteral("No accounting system is connected."));
}

// Returns the date as text written afresh from the parsed value, because the export compares
// periods as strings, both with each other and with the pay records.
QString accountingBodyDate(const RotaJson &body, const char *key)
{
    const auto text = optText(body, key);
    const QString name = QLatin1String(key);
    if (!text)
        throw RotaRefusal(422, QStringLiteral("\"%1\" is required (yyyy-MM-dd).").arg(name));
    const auto date = wire::parseIsoDate(*text);
    // The length test stands beside the parser so that only the full ten-character form passes,
    // whatever other forms the parser may take.
    if (!date || text->size() != 10)
        throw RotaRefusal(422, QStringLiteral("\"%1\" must be a date (yyyy-MM-dd).").arg(name));
    return wire::formatDate(*date);
}

// Builds a blocker tied to one pay record, with the same three keys as the general blockers, whose
// staff fields are null. The caller may add more keys, as the overlapping period case does with
// its dates.
RotaJson accountingBlocker(const char *reason, const RotaJson &record)
{
    RotaJson b = RotaJson::object();
    b["reason"] = reason;
    b["staff_id"] = memberOr(record, "staff_id");
    b["staff_name"] = memberOr(record, "staff_name");
    return b;
}

// Ends in a 503 for each known provider; no connection is tried from here.
HttpResponse accountingAuthorize(RotaServer &server, const RotaCall &call)
{
    const AccountingProvider &provider = accountingProvider(call.param("provider"));
    // Recorded after the provider check and before the refusal: an unknown provider leaves no
    // trace, while a known one is noted although the request fails.
    AccountingStore(server.store().database())
        .recordAttempt(call.caller.orgUid, QLatin1String(provider.key), call.caller.staffId);
    throw RotaRefusal(503, QStringLiteral("%1 cannot be reached from this computer, so it was not connected.")
                               .arg(QLatin1String(provider.name)));
}

HttpResponse accountingAccounts(RotaServer &, const RotaCall &call)
{
    // Called for its check alone, so an unknown provider gets 404 and a known one gets the 409
    // that follows.
    accountingProvider(call.param("provider"));
    accountingNotConnected();
}

HttpResponse accountingAccountMapping(RotaServer &, const RotaCall &call)
{
    // The body is read and its keys checked first, so a malformed request hears about its own
    // mistake before it hears that nothing is connected.
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"wages_expense_account_id", "wages_payable_account_id"});
    accountingNotConnected();
}

// Stores which outside contact a staff member stands for. It needs no connection, so mappings can
// be prepared beforehand.
HttpResponse accountingStaffMapping(RotaServer &server, const RotaCall &call)
{
    SqlDatabase &db = server.store().database();
    const QString staffId = call.param("staffId");
    // Looks the id from the path up under the caller's own organisation, before the body is read,
    // so an unknown member gives 404 even when the body is wrong as well.
    if (!PeopleStore(db).staff(call.caller.orgUid, staffId))
        throw RotaRefusal(404, QStringLiteral("Staff member not found."));
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"external_contact_id"});
    const auto contact = optText(body, "external_contact_id");
    // An id made only of spaces counts as missing, so an empty mapping can't be stored and this
    // request can't be used to clear one.
    if (!contact || contact->trimmed().isEmpty())
        throw RotaRefusal(422, QStringLiteral("\"external_contact_id\" is required."));
    // Checks the text as it was sent, while the length limit and the stored value use the trimmed
    // form.
    checkBodyText("external_contact_id", *contact);
    const QString trimmed = contact->trimmed();
    if (trimmed.size() > kAccountingMaxContactIdLength)
        throw RotaRefusal(422, QStringLiteral("\"external_contact_id\" must be at most %1 characters.")
                                   .arg(kAccountingMaxContactIdLength));
    AccountingStore(db).setStaffMapping(call.caller.orgUid, staffId, trimmed);
    // Answers with the trimmed id, so the caller sees what was stored and not what it typed.
    return HttpResponse::json(200, RotaJson{{"staff_id", stdText(staffId)}, {"external_contact_id", stdText(trimmed)}});
}

// Gathers everything that stands in the way of exporting a period and reports it in one 409. The
// earlier export, the pay records and the staff mappings are read inside a single transaction.
HttpResponse accountingExport(RotaServer &server, const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"period_start", "period_end"});
    const QString start = accountingBodyDate(body, "period_start"), end = accountingBodyDate(body, "period_end");
    // A plain string comparison is enough, since year, month and day at fixed widths sort in date
    // order. Equal dates pass, which allows a period of one day.
    if (end < start)
        throw RotaRefusal(422, QStringLiteral("\"period_end\" must not be before \"period_start\"."));
    const QString org = call.caller.orgUid;
    SqlDatabase &db = server.store().database();
    AccountingStore accounting(db);
    RotaJson answer;
    db.transaction([&] {
        // Comes before the other checks, so a period exported earlier is reported as that and not
        // as a list of blockers.
        if (accounting.periodExport(org, start, end))
            throw RotaRefusal(409, RotaJson{{"detail",
                                             {{"error", "ALREADY_EXPORTED"},
                                              {"message", "This pay period has already been exported."}}}});
        RotaJson records = RotaJson::array();
        RotaJson blockers = RotaJson::array();
        // Nothing can be connected from this machine, so no journal can be posted and no account is
        // chosen: the period stays unexported and the answer says what stands in the way, those first.
        const bool connected = false;
        // These two concern the organisation, so their staff fields are null. With nothing
        // connected they are added on each call, which means the list isn't empty when it is
        // tested below.
        if (!connected) {
            blockers.push_back(RotaJson{{"reason", "not_connected"}, {"staff_id", nullptr}, {"staff_name", nullptr}});
            blockers.push_back(
                RotaJson{{"reason", "accounts_not_mapped"}, {"staff_id", nullptr}, {"staff_name", nullptr}});
        }
        const RotaJson overlapping = TimesheetStore(db).payRecordsOverlapping(org, start, end);
        // Keeps the unmapped reason to one entry per person: someone with three overlapping pay
        // records is looked up and reported once.
        QSet<QString> seen;
        for (const RotaJson &record : overlapping) {
            const QString staffId = textOf(record, "staff_id");
            if (!seen.contains(staffId) && !accounting.staffMapping(org, staffId))
                blockers.push_back(accountingBlocker("unmapped", record));
            seen.insert(staffId);
        }
        for (const RotaJson &record : overlapping) {
            // Only a record with exactly the requested dates belongs to the export. For 1 to 30
            // April, a record for 28 April to 4 May becomes a blocker, carrying its own dates so
            // the clash can be found.
            if (textOf(record, "period_start") == start && textOf(record, "period_end") == end) {
                records.push_back(record);
                continue;
            }
            RotaJson b = accountingBlocker("overlapping_period", record);
            b["period_start"] = memberOr(record, "period_start");
            b["period_end"] = memberOr(record, "period_end");
            blockers.push_back(std::move(b));
        }
        // Tests the overlapping list too, because a period with only partly matching records
        // already has blockers that explain it.
        if (records.empty() && overlapping.empty())
            blockers.push_back(RotaJson{{"reason", "no_pay_records"}, {"staff_id", nullptr}, {"staff_name", nullptr}});
        // The first matching record sets the currency the others are held to. With GBP, GBP and
        // EUR only the third is reported; with EUR first, both GBP records would be.
        const QString currency = records.empty() ? QString() : textOf(records.front(), "currency");
        for (const RotaJson &record : records) {
            // Gross pay must be a JSON integer, so null, text and fractions are reported while 0
            // passes. A record can be listed here and for its currency as well.
            if (!memberOr(record, "gross_pay_pence").is_number_integer())
                blockers.push_back(accountingBlocker("no_pay_rate", record));
            if (textOf(record, "currency") != currency)
                blockers.push_back(accountingBlocker("mixed_currency", record));
        }
        // Thrown only once all the checks have run, so the caller gets the full list and needn't
        // discover the reasons one request at a time.
        if (!blockers.empty())
            throw RotaRefusal(409, RotaJson{{"detail", {{"error", "EXPORT_BLOCKED"}, {"blockers", blockers}}}});

        const WagesJournal built = buildWagesJournal(
            records, start, end, [&](const QString &staffId) { return accounting.staffMapping(org, staffId); });
        const QString journalId = mintId();
        const QString now = rotaNowText();
        accounting.addPeriodExport(org, RotaJson{{"period_start", stdText(start)},
                                                 {"period_end", stdText(end)},
                                                 {"external_journal_id", stdText(journalId)},
                                                 {"exported_at", stdText(now)},
                                                 {"exported_by", stdText(call.caller.staffId)},
                                                 {"journal", built.journal}});
        answer = RotaJson::object();
        answer["external_journal_id"] = stdText(journalId);
        answer["period_start"] = stdText(start);
        answer["period_end"] = stdText(end);
        answer["exported_at"] = stdText(now);
        answer["journal"] = built.journal;
        answer["csv"] = stdText(built.csv);
    });
    return HttpResponse::json(200, answer);
}

// Changes nothing in the stores: staff mappings stay, and the answer is the ordinary status with
// no period asked about.
HttpResponse accountingDisconnect(RotaServer &server, const RotaCall &call)
{
    return HttpResponse::json(200, accountingStatusAnswer(server, call.caller.orgUid, std::nullopt));
}

} // namespace

// Mixes fixed values that say nothing is connected with what the store knows: the staff without a
// contact id, the last export and, if asked, one period's export.
RotaJson accountingStatusAnswer(RotaServer &server, const QString &orgUid,
                                const std::optional<std::pair<QString, QString>> &period)
{
    AccountingStore accounting(server.store().database());
    RotaJson unmapped = RotaJson::array();
    for (const auto &[id, name] : accounting.unmappedStaff(orgUid))
        unmapped.push_back(RotaJson{{"staff_id", stdText(id)}, {"staff_name", stdText(name)}});
    RotaJson out = RotaJson::object();
    out["connected"] = false;
    out["provider"] = nullptr;
    out["status"] = "not_connected";
    out["connected_at"] = nullptr;
    out["last_export_at"] = jsonText(accounting.lastExportAt(orgUid));
    out["wages_expense_account_id"] = nullptr;
    out["wages_payable_account_id"] = nullptr;
    // Stays false even when the unmapped list is empty; the two account ids above are null as
    // well.
    out["mapping_complete"] = false;
    out["unmapped_staff"] = std::move(unmapped);
    // A period that was asked about but not exported gives an object with exported false and null
    // details; with no period the whole member is null. Clients can tell the two apart.
    if (period) {
        const auto done = accounting.periodExport(orgUid, period->first, period->second);
        out["period_export"] =
            RotaJson{{"exported", done.has_value()},
                     {"exported_at", done ? memberOr(*done, "exported_at") : RotaJson()},
                     {"external_journal_id", done ? memberOr(*done, "external_journal_id") : RotaJson()}};
    } else {
        out["period_export"] = nullptr;
    }
    return out;
}

// Registers the store's record kinds and then the routes whose handlers use them.
void addAccountingRoutes(RouteTable &routes, RotaServer &server)
{
    AccountingStore::registerKinds(server);
    const QString base = QStringLiteral("/admin/billing/accounting");
    // Wraps a plain handler so that it fits the route table. The result holds the function pointer
    // by value and the server by reference, so the server must outlive the table.
    const auto bind = [&server](HttpResponse (*handler)(RotaServer &, const RotaCall &)) {
        return [&server, handler](const RotaCall &call) { return handler(server, call); };
    };
    // The names in braces are the ones handlers pass to call.param, so renaming one here means
    // changing the handler too.
    routes.add("GET", base + QStringLiteral("/{provider}/authorize"), Access::Session, bind(&accountingAuthorize));
    routes.add("GET", base + QStringLiteral("/{provider}/accounts"), Access::Session, bind(&accountingAccounts));
    routes.add("POST", base + QStringLiteral("/accounts"), Access::Session, bind(&accountingAccountMapping));
    routes.add("POST", base + QStringLiteral("/mappings/{staffId}"), Access::Session, bind(&accountingStaffMapping));
    routes.add("POST", base + QStringLiteral("/export"), Access::Session, bind(&accountingExport));
    routes.add("POST", base + QStringLiteral("/disconnect"), Access::Session, bind(&accountingDisconnect));
}

} // namespace backend::rota
