/*
 * Turns the rota server's accounting answers into records through a strict JSON reader, so one bad
 * value fails the whole record. Keys that the records do not keep are still read, which holds them
 * to the same kind checks.
 */
#include "app/models/attendance/accounting_status.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

AccountingStatus AccountingStatus::fromJson(const nlohmann::ordered_json &value)
{
    const wire::JsonReader r(value, "accounting status");
    AccountingStatus s;
    s.connected = r.requireBool("connected");
    s.provider = r.optString("provider");
    (void)r.optString("status");
    s.connectedAt = r.optDateTime("connected_at");
    (void)r.optDateTime("last_export_at");
    s.wagesExpenseAccountId = r.optString("wages_expense_account_id");
    s.wagesPayableAccountId = r.optString("wages_payable_account_id");
    s.mappingComplete = r.requireBool("mapping_complete");
    // A missing or non-array list leaves unmappedStaff empty, which canExport takes as nobody
    // unmapped. Within an array, an element without a text id and name fails the whole status.
    if (const auto *unmapped = r.find("unmapped_staff"); unmapped && unmapped->is_array()) {
        for (const auto &element : *unmapped) {
            const wire::JsonReader staff(element, "unmapped staff");
            s.unmappedStaff.append({staff.requireString("staff_id"), staff.requireString("staff_name")});
        }
    }
    // Without this object exported stays none, and canExport is blocked only by true, so none and
    // false both allow an export.
    if (const auto *period = r.optObject("period_export")) {
        const wire::JsonReader p(*period, "period export");
        s.exported = p.optBool("exported");
        s.exportedAt = p.optDateTime("exported_at");
        (void)p.optString("external_journal_id");
    }
    return s;
}

AccountingAccount AccountingAccount::fromJson(const nlohmann::ordered_json &value)
{
    const wire::JsonReader r(value, "accounting account");
    AccountingAccount a;
    a.externalId = r.requireString("external_id");
    a.name = r.requireString("name");
    (void)r.optString("code");
    (void)r.optString("type");
    return a;
}
