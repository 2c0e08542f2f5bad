/*
 * Reads the server's driving licence checks and check code requests from JSON and answers a few
 * questions about them. Each fromJson passes its object through a wire::JsonReader, which tells
 * required keys from optional ones, while dates go through the workerchecks helpers. Instants are
 * turned into local time as they are read, so later code need not convert them. The label and
 * state methods work from the stored fields alone and can be called at any time.
 */
#include "app/models/worker_checks/driving_licence_records.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/worker_checks/worker_check_dates.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

// An absent instant stays none; a present one is moved to local time, in line with the required
// instants converted in the fromJson methods.
std::optional<QDateTime> licenceOptInstant(const wire::JsonReader &r, const char *key)
{
    std::optional<QDateTime> at = r.optDateTime(key);
    if (at)
        at = at->toLocalTime();
    return at;
}

// Tries the pairs in order and compares exactly, case included. A value outside the table comes
// back unchanged, so "restricted" gives "Restricted or endorsed" while an unlisted "pending" stays
// "pending" and remains visible to the user.
QString licenceLabel(const QString &value, std::initializer_list<std::pair<const char16_t *, const char16_t *>> table)
{
    for (const auto &[key, label] : table)
        if (value == QStringView(key))
            return QString::fromUtf16(label);
    return value;
}

} // namespace

// The record is returned only after the last key has been read, so one throwing field loses the
// whole check and no half-filled value gets out.
DrivingLicenceCheck DrivingLicenceCheck::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "DrivingLicenceCheck");
    DrivingLicenceCheck c;
    c.id = r.requireString("id");
    c.staffId = r.requireString("staff_id");
    c.staffName = r.optString("staff_name");
    c.checkType = r.requireString("check_type");
    c.checkCode = r.optString("check_code");
    c.checkCodeGeneratedOn = workerchecks::optDate(r, "check_code_generated_on");
    c.checkedOn = workerchecks::requireDate(r, "checked_on");
    c.outcome = r.requireString("outcome");
    c.licenceNumber = r.optString("licence_number");
    c.entitlementCategories = r.optString("entitlement_categories");
    c.licenceValidUntil = workerchecks::optDate(r, "licence_valid_until");
    c.penaltyPoints = r.optString("penalty_points");
    c.endorsements = r.optString("endorsements");
    c.notes = r.optString("notes");
    c.createdAt = r.requireDateTime("created_at").toLocalTime();
    // The instant alone makes isWithdrawn() true; a withdrawn reason without it does not.
    c.withdrawnAt = licenceOptInstant(r, "withdrawn_at");
    c.withdrawnReason = r.optString("withdrawn_reason");
    c.supersedesId = r.optString("supersedes_id");
    c.documentId = r.optString("document_id");
    c.checkedByOfficeStaffId = r.optString("checked_by_office_staff_id");
    c.retainUntil = workerchecks::optDate(r, "retain_until");
    // Stays none when the server does not say, which is a different answer from false.
    c.codeExpiredWhenChecked = r.optBool("code_expired_when_checked");
    return c;
}

QString DrivingLicenceCheck::checkTypeLabel() const
{
    return licenceLabel(checkType, {{u"online_check_code", u"DVLA check code (online)"},
                                    {u"manual_photocard", u"Photocard seen in person"},
                                    {u"third_party_service", u"Third-party checking service"}});
}

QString DrivingLicenceCheck::outcomeLabel() const
{
    return licenceLabel(outcome, {{u"verified", u"Verified"},
                                  {u"not_verified", u"Could not verify"},
                                  {u"restricted", u"Restricted or endorsed"},
                                  {u"revoked", u"Revoked or disqualified"}});
}

DrivingLicenceCodeRequest DrivingLicenceCodeRequest::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "DrivingLicenceCodeRequest");
    DrivingLicenceCodeRequest q;
    q.id = r.requireString("id");
    q.staffId = r.requireString("staff_id");
    q.staffName = r.optString("staff_name");
    q.requestedAt = r.requireDateTime("requested_at").toLocalTime();
    q.note = r.optString("note");
    q.status = r.requireString("status");
    q.providedCode = r.optString("provided_code");
    q.providedAt = licenceOptInstant(r, "provided_at");
    q.codeGeneratedOn = workerchecks::optDate(r, "code_generated_on");
    q.codeExpiresOn = workerchecks::optDate(r, "code_expires_on");
    // Taken as the server states it and not worked out from codeExpiresOn, so the two are
    // independent here.
    q.codeExpired = r.optBool("code_expired");
    q.fulfilledByCheckId = r.optString("fulfilled_by_check_id");
    // Only this machine's server says so, and a reader that cannot tell must not lose the request.
    if (const auto sent = json.find("notification_sent"); sent != json.end() && sent->is_boolean())
        q.notificationSent = sent->get<bool>();
    return q;
}

// Any status other than "cancelled" counts as open, unknown ones included. For the fulfilling
// check only the presence of an id is tested, not its text.
bool DrivingLicenceCodeRequest::isOpen() const
{
    return status != u"cancelled"_s && !fulfilledByCheckId;
}

bool DrivingLicenceCodeRequest::hasUsableCode() const
{
    // An empty optional does not equal false, so an unknown expiry makes the code unusable.
    // Writing !codeExpired instead would accept that unknown case. The status is not looked at, so
    // a caller that also needs an open request must ask isOpen().
    return providedCode && !providedCode->isEmpty() && codeExpired == false;
}
