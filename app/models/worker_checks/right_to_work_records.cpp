/*
 * Reads the server's right-to-work answers into value records and writes a check draft back out as
 * a request body. Each reader wraps its object in a wire::JsonReader carrying the record's name,
 * takes the keys one by one and lets the first fault escape as an exception, so a caller gets a
 * complete record or none. The gap summary and the staff list hand their rows to the single-row
 * readers, so one faulty row fails the whole answer. The employment type table at the end supplies
 * both the filter keys and their labels.
 */
#include "app/models/worker_checks/right_to_work_records.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/worker_checks/worker_check_dates.h"
#include "app/services/core/worker_checks/right_to_work_scope.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

using namespace Qt::StringLiterals;

namespace {

// Keeps the time as the server wrote it, without moving it to another zone. Absence and a bad text
// are kept apart: no value gives none, while a text that does not parse throws with the key and
// the text in the message.
std::optional<QDateTime> rightToWorkOptAsSent(const wire::JsonReader &r, const char *key)
{
    const std::optional<QString> text = r.optString(key);
    if (!text)
        return std::nullopt;
    const std::optional<QDateTime> at = workerchecks::dateTimeAsSent(*text);
    if (!at)
        throw RecordFormatError(QString::fromUtf8(key),
                                QString::fromUtf8(key) + u": not an ISO 8601 date-time: "_s + *text);
    return at;
}

QDateTime rightToWorkRequireAsSent(const wire::JsonReader &r, const char *key)
{
    // Called only for its exception on a missing or null key. Once it has passed, the optional
    // below holds a value or has thrown, which is what makes the dereference valid.
    r.requireString(key);
    return *rightToWorkOptAsSent(r, key);
}

// Moves the instant to the machine's zone, unlike the as-sent readers above: 09:00 UTC is held as
// 10:00 on a machine running on British Summer Time. The instant itself does not change.
std::optional<QDateTime> rightToWorkOptTimestamp(const wire::JsonReader &r, const char *key)
{
    std::optional<QDateTime> at = r.optDateTime(key);
    if (at)
        at = at->toLocalTime();
    return at;
}

} // namespace

RightToWorkCheckModel RightToWorkCheckModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "RightToWorkCheckModel");
    // Designated initialisers have to follow the field order of the struct and are evaluated in
    // that order, so with several bad keys the exception names the one whose field comes first.
    RightToWorkCheckModel c{
        .id = r.requireString("id"),
        .staffId = r.requireString("staff_id"),
        .checkType = r.requireString("check_type"),
        .shareCode = r.optString("share_code"),
        .shareCodeGeneratedOn = workerchecks::optDate(r, "share_code_generated_on"),
        .checkedOn = workerchecks::requireDate(r, "checked_on"),
        .documentType = r.optString("document_type"),
        .permissionType = r.requireString("permission_type"),
        .permissionExpiresOn = workerchecks::optDate(r, "permission_expires_on"),
        .followUpDueOn = workerchecks::optDate(r, "follow_up_due_on"),
        .idspName = r.optString("idsp_name"),
        .idspReference = r.optString("idsp_reference"),
        .outcome = r.requireString("outcome"),
        .statutoryExcuseEstablished = r.boolean("statutory_excuse_established", false),
        .supersedesId = r.optString("supersedes_id"),
        .withdrawnAt = rightToWorkOptTimestamp(r, "withdrawn_at"),
        .withdrawnReason = r.optString("withdrawn_reason"),
    };
    // Checked, then dropped.
    r.requireString("organisation_id");
    // These keys have no field in the record, yet a value of the wrong type in one of them still
    // rejects the whole check. Absence passes, unlike for "organisation_id" above.
    for (const char *key : {"checked_by_office_staff_id", "document_id", "migrated_from_compliance_record_id", "notes"})
        r.optString(key);
    workerchecks::optDate(r, "retain_until");
    rightToWorkOptTimestamp(r, "created_at");
    workerchecks::optDate(r, "share_code_expires_on");
    return c;
}

// The draft may still hold values from a type chosen earlier. If a share code was typed and the
// type then became "manual_document", the code stays in the draft but goes out as null, and only
// the document type is sent.
nlohmann::ordered_json RightToWorkCheckDraft::toJson() const
{
    // A default-built Json is null, so an unset value still puts its key into the body.
    const auto text = [](const std::optional<QString> &t) { return t ? Json(t->toStdString()) : Json(); };
    const auto date = [](const std::optional<QDate> &d) {
        return d ? Json(d->toString(u"yyyy-MM-dd"_s).toStdString()) : Json();
    };
    // At most one of these is true. With any other check type all three are false, and the five
    // keys that depend on them go out as null.
    const bool online = checkType == u"online_share_code"_s;
    const bool manual = checkType == u"manual_document"_s;
    const bool idsp = checkType == u"idsp_digital"_s;
    // An ordered_json object keeps insertion order, so the order of the assignments below is the
    // order of the keys in the body.
    Json out = Json::object();
    out["check_type"] = checkType.toStdString();
    out["outcome"] = outcome.toStdString();
    out["permission_type"] = permissionType.toStdString();
    // The date has to be valid by now: QDate::toString gives an empty text for an invalid one, not
    // null.
    out["checked_on"] = checkedOn.toString(u"yyyy-MM-dd"_s).toStdString();
    // For an online check this is a text even when no code was typed; the other optional values
    // turn into null when unset.
    out["share_code"] = online ? Json(RightToWorkScope::normaliseShareCode(shareCode).toStdString()) : Json();
    out["share_code_generated_on"] = online ? date(shareCodeGeneratedOn) : Json();
    out["document_type"] = manual ? text(documentType) : Json();
    // Depends on the permission type alone, so any check type can carry an expiry date, and an
    // "unlimited" permission drops a date left in the draft.
    out["permission_expires_on"] = permissionType == u"time_limited"_s ? date(permissionExpiresOn) : Json();
    out["idsp_name"] = idsp ? text(idspName) : Json();
    out["idsp_reference"] = idsp ? text(idspReference) : Json();
    out["document_id"] = text(documentId);
    out["notes"] = notes.toStdString();
    out["migrated_from_compliance_record_id"] = text(migratedFromComplianceRecordId);
    return out;
}

// The window's ends and the revocation time go through the as-sent readers, so a text that is not
// a date-time in any of them rejects the record. Only the start is required; a missing "active"
// counts as false.
RightToWorkOverrideRecord RightToWorkOverrideRecord::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "RightToWorkOverrideRecord");
    RightToWorkOverrideRecord o{
        .id = r.requireString("id"),
        .staffId = r.requireString("staff_id"),
        .reason = r.string("reason"),
        .createdByName = r.string("created_by_name"),
        .effectiveFrom = rightToWorkRequireAsSent(r, "effective_from"),
        .effectiveTo = rightToWorkOptAsSent(r, "effective_to"),
        .revokedAt = rightToWorkOptAsSent(r, "revoked_at"),
        .active = r.boolean("active", false),
    };
    rightToWorkOptAsSent(r, "created_at"); // when absent, "effective_from" stands in: already read above
    r.optString("revoked_reason");
    return o;
}

// The window is passed on unchanged even for a revoked record; the emptied reason alone carries
// the revocation. The `active` flag is not handed over.
RightToWorkOverride RightToWorkOverrideRecord::toEngineOverride() const
{
    return RightToWorkOverride{isRevoked() ? QString() : reason, effectiveFrom, effectiveTo};
}

RightToWorkGap RightToWorkGap::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "RightToWorkGap");
    return RightToWorkGap{
        .staffId = r.requireString("staff_id"),
        .organisationId = r.requireString("organisation_id"),
        .fullName = r.requireString("full_name"),
        .employmentType = r.requireString("employment_type"),
        .reason = r.requireString("reason"),
        .latestCheckId = r.optString("latest_check_id"),
        .permissionExpiresOn = workerchecks::optDate(r, "permission_expires_on"),
        .followUpDueOn = workerchecks::optDate(r, "follow_up_due_on"),
    };
}

// The totals are taken as sent and are not compared with the rows of "detail" or the counts in
// "by_reason".
RightToWorkGapsSummary RightToWorkGapsSummary::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "RightToWorkGapsSummary");
    RightToWorkGapsSummary s;
    s.asOf = workerchecks::requireDate(r, "as_of");
    s.workersInScope = r.requireWhole("workers_in_scope");
    s.gaps = r.requireWhole("gaps");
    s.overridden = r.whole("overridden", 0);
    // Reason keys are not checked against a known list, so a new one is kept. The map sorts by
    // key, so the order sent is lost.
    if (const wire::Json *byReason = r.optObject("by_reason")) {
        // A second reader over the nested object gives each count the same type check as the other
        // fields, and its errors carry the nested name.
        const wire::JsonReader reasons(*byReason, "RightToWorkGapsSummary.by_reason");
        for (auto it = byReason->begin(); it != byReason->end(); ++it)
            s.byReason.insert(QString::fromStdString(it.key()), reasons.requireWhole(it.key().c_str()));
    }
    // A missing list and an empty one both leave `detail` empty.
    if (const wire::Json *detail = r.optArray("detail"))
        for (const wire::Json &row : *detail)
            s.detail.append(RightToWorkGap::fromJson(row));
    return s;
}

RightToWorkScopeFacts RightToWorkScopeFacts::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "RightToWorkScopeFacts");
    RightToWorkScopeFacts f{
        .rtwContractBasis = r.optString("rtw_contract_basis"),
        .employmentType = r.optString("employment_type"),
        .startDate = std::nullopt,
    };
    // The type is tested here because the text readers would throw on a number. With find, a
    // missing key, a non-text value and an unreadable text all end as no start date. The two keys
    // above can still fail on a wrong type.
    if (const wire::Json *start = r.find("start_date"); start && start->is_string())
        f.startDate = workerchecks::dateTimeAsSent(QString::fromStdString(start->get_ref<const std::string &>()));
    return f;
}

QHash<QString, RightToWorkScopeFacts>
RightToWorkScopeFacts::fromStaffList(const nlohmann::ordered_json &answer,
                                     const std::function<QString(const QString &)> &employeeIdFor)
{
    // The library iterates over an object's values as well, so without this test an object answer
    // would be read as if its members were staff rows. The key in the error is empty because the
    // fault lies in the answer as a whole.
    if (!answer.is_array())
        throw RecordTypeError(QString(), u"staff list: expected an array of objects"_s);
    QHash<QString, RightToWorkScopeFacts> out;
    for (const wire::Json &row : answer) {
        const wire::JsonReader r(row, "staff");
        const QString serverId = r.requireString("id");
        // An empty function means the server's ids are used as they are. If two rows map to the
        // same employee id, the later one replaces the earlier.
        out.insert(employeeIdFor ? employeeIdFor(serverId) : serverId, fromJson(row));
    }
    return out;
}

namespace {

struct EmploymentTypeEntry
{
    QString key;
    QString label;
};

// Built on the first call and kept for the life of the program. The order of the entries matters,
// as employmentTypeKeys() passes it on.
const QList<EmploymentTypeEntry> &employmentTypeTable()
{
    static const QList<EmploymentTypeEntry> table{
        {u"permanent"_s, u"Permanent"_s}, {u"fixed_term"_s, u"Fixed-term"_s}, {u"zero_hours"_s, u"Zero-hours"_s},
        {u"low_hours"_s, u"Low-hours"_s}, {u"agency"_s, u"Agency"_s},         {u"bank"_s, u"Bank"_s},
        {u"casual"_s, u"Casual"_s},       {u"contractor"_s, u"Contractor"_s}, {u"self_employed"_s, u"Self-employed"_s},
    };
    return table;
}

} // namespace

// Derived from the table, so a type added there appears in the filter and gets its label in one
// step.
const QStringList &employmentTypeKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const EmploymentTypeEntry &e : employmentTypeTable())
            k << e.key;
        return k;
    }();
    return keys;
}

// Keys match exactly, case included. An unknown "night_bank" comes out as "night bank", with no
// capital added.
QString employmentTypeLabel(const std::optional<QString> &employmentType)
{
    if (!employmentType || employmentType->isEmpty())
        return u"Not recorded"_s;
    for (const EmploymentTypeEntry &e : employmentTypeTable())
        if (e.key == *employmentType)
            return e.label;
    // A copy, because QString::replace changes the text in place and the argument is const.
    QString text = *employmentType;
    return text.replace(u'_', u' ');
}
