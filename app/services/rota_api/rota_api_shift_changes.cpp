/*
 * Turns each admin action on a published shift into one request to the rota server and reads the
 * JSON answer into a model. Where an employee is named, core() translates the id before the
 * request goes out, so the identity maps in the core service must already be filled. Swap requests
 * are the only answer translated back here, through a bridge handed to their parser. Answers pass
 * a shape check before a model reads them, except for a swap decision, whose answer is ignored.
 */
#include "app/services/rota_api/rota_api_shift_changes.h"

#include "app/models/compliance/evidence_register_records.h"
#include "app/models/record_error.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/models/shift_change_requests.h"
#include "app/models/staff_request_models.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

RotaApiShiftChanges &RotaApiShiftChanges::instance()
{
    // Built on the first call and shared from then on; C++ makes this initialisation happen once
    // even when threads race for it.
    static RotaApiShiftChanges api;
    return api;
}

namespace {

// Gives the cancellation register, the offer ledger and the notice summary the same two parameter
// names. The order of the dates is not checked; both go out as given.
QString shiftChangesRange(const QString &path, const QDate &from, const QDate &to)
{
    return path
           + rotaapi::queryString(
               {{u"from_date"_s, rotaapi::formatDate(from)}, {u"to_date"_s, rotaapi::formatDate(to)}});
}

// Built outside the coroutine: GCC 12 miscompiles a braced list inside a co_await expression.
QString shiftChangesOfferQuery(const QString &shiftId)
{
    // The explicit status is what brings back offers that are no longer open, which
    // getOpenShiftOffers promises its callers.
    return rotaapi::queryString({{u"status"_s, u"all"_s}, {u"shift_id"_s, shiftId}});
}

// Stops a null, string or number inside a list from reaching a model parser. The error carries no
// field name, so `what` has to say which kind of element was wrong.
void shiftChangesRequireObject(const nlohmann::ordered_json &element, const QString &what)
{
    if (!element.is_object())
        throw RecordTypeError(QString(), what + u" must be an object"_s);
}

} // namespace

QCoro::Task<QList<OpenShiftModel>> RotaApiShiftChanges::getOpenShiftOffers(QString shiftId)
{
    const QString path = u"/admin/open-shifts"_s + shiftChangesOfferQuery(shiftId);
    // This list arrives as raw text and readList parses it with the callback, whereas the other
    // lists in these methods are walked as already parsed JSON.
    const QByteArray text = co_await client().getListText(path);
    co_return rotaapi::readList<OpenShiftModel>(text, u"open-shifts"_s, [](const Json &element) {
        shiftChangesRequireObject(element, u"an open shift"_s);
        return OpenShiftModel::fromJson(element);
    });
}

QCoro::Task<OpenShiftModel> RotaApiShiftChanges::createOpenShiftOffer(QString note, QStringList employeeIds,
                                                                      QString shiftId)
{
    CreateOpenShiftOfferRequest request{shiftId, note, {}};
    // The whole list is translated before the post. One employee without a server id throws here,
    // so the offer goes to nobody rather than to the remaining employees.
    for (const QString &id : employeeIds)
        request.offeredToStaffIds << core().brokerStaffId(id);
    const Json answer = co_await client().post(u"/admin/open-shifts"_s, request.toJson());
    co_return OpenShiftModel::fromJson(rotaapi::asJsonObject(answer, u"create open shift offer"_s));
}

QCoro::Task<OpenShiftModel> RotaApiShiftChanges::withdrawOpenShiftOffer(QString offerId)
{
    const Json answer =
        co_await client().post(u"/admin/open-shifts/"_s + rotaapi::pathSegment(offerId) + u"/withdraw"_s);
    co_return OpenShiftModel::fromJson(rotaapi::asJsonObject(answer, u"withdraw open shift offer"_s));
}

QCoro::Task<QList<SwapRequestModel>> RotaApiShiftChanges::getOpenSwapRequests()
{
    const Json answer = co_await client().get(u"/admin/swaps"_s);
    const Json &object = rotaapi::asJsonObject(answer, u"get open swap requests"_s);
    // Only a real empty array means that no swap is waiting. Returning an empty list for a
    // malformed answer would hide pending decisions from the user.
    const auto swaps = object.find("swaps");
    if (swaps == object.end() || !swaps->is_array())
        throw RecordTypeError(u"swaps"_s, u"swaps: expected a list"_s);
    // A staff id that is not in the identity maps passes through unchanged, so the lookup itself
    // does not fail for staff this process has not resolved. The lambda is used only inside the
    // loop below, while this object is in use.
    const FirestoreEmployeeIdMap bridge = [this](const QString &staffId) {
        return core().firestoreEmployeeId(staffId);
    };
    QList<SwapRequestModel> out;
    for (const Json &element : *swaps) {
        shiftChangesRequireObject(element, u"a swap request"_s);
        out << SwapRequestModel::fromJson(element, bridge);
    }
    co_return out;
}

// Optional values are left out of the body when absent, not sent as null. A note that is present
// but empty is still sent, unlike in recordGuaranteedHoursOffer, which trims and drops it.
QCoro::Task<void> RotaApiShiftChanges::decideSwap(QString swapId, QString decision,
                                                  std::optional<QString> covererEmployeeId, std::optional<QString> note)
{
    Json body = Json::object();
    body["decision"] = decision.toStdString();
    if (note)
        body["response_note"] = note->toStdString();
    // Translating the coverer can throw for an unresolved employee; because that happens before
    // the post, the swap stays undecided.
    if (covererEmployeeId)
        body["coverer_staff_id"] = core().brokerStaffId(*covererEmployeeId).toStdString();
    co_await client().post(u"/admin/swaps/"_s + rotaapi::pathSegment(swapId) + u"/decide"_s, std::move(body));
}

QCoro::Task<CancelShiftResult> RotaApiShiftChanges::cancelShift(QString kind, std::optional<QDateTime> newStart,
                                                                std::optional<QDateTime> newEnd, QString reason,
                                                                QString shiftId)
{
    // Which of the new times a kind needs is not decided in this method; kind, times and reason go
    // into the request object as given.
    const CancelShiftRequest request(kind, newStart, newEnd, reason);
    const Json answer =
        co_await client().post(u"/admin/shifts/"_s + rotaapi::pathSegment(shiftId) + u"/cancel"_s, request.toJson());
    co_return CancelShiftResult::fromJson(rotaapi::asJsonObject(answer, u"cancel shift"_s));
}

QCoro::Task<CancellationRegisterReport> RotaApiShiftChanges::getCancellationRegister(QDate from, QDate to)
{
    const Json answer =
        co_await client().get(shiftChangesRange(u"/admin/compliance/cancellation-register"_s, from, to));
    co_return CancellationRegisterReport::fromJson(rotaapi::asJsonObject(answer, u"cancellation register"_s));
}

QCoro::Task<OfferLedgerReport> RotaApiShiftChanges::getOfferLedger(QDate from, QDate to)
{
    const Json answer = co_await client().get(shiftChangesRange(u"/admin/compliance/offer-ledger"_s, from, to));
    co_return OfferLedgerReport::fromJson(rotaapi::asJsonObject(answer, u"offer ledger"_s));
}

QCoro::Task<NoticeSummary> RotaApiShiftChanges::getNoticeSummary(QDate from, QDate to)
{
    const Json answer = co_await client().get(shiftChangesRange(u"/admin/compliance/notice-summary"_s, from, to));
    co_return NoticeSummary::fromJson(rotaapi::asJsonObject(answer, u"notice summary"_s));
}

QCoro::Task<GuaranteedHoursReport> RotaApiShiftChanges::getGuaranteedHoursReport()
{
    const Json answer = co_await client().get(u"/admin/compliance/guaranteed-hours"_s);
    co_return GuaranteedHoursReport::fromJson(rotaapi::asJsonObject(answer, u"guaranteed hours report"_s));
}

QCoro::Task<QList<GuaranteedHoursOffer>> RotaApiShiftChanges::getGuaranteedHoursOffers()
{
    const Json answer = co_await client().get(u"/admin/compliance/guaranteed-hours/offers"_s);
    // This endpoint answers with a bare array, not an object wrapping one as the swaps do. The
    // message names the JSON type received, for example "object" or "null", which tells a changed
    // answer shape from an empty result.
    if (!answer.is_array())
        throw RotaApiStateError(u"Expected a JSON array in the broker's guaranteed-hours offers response, got: "_s
                                + QString::fromLatin1(answer.type_name()));
    QList<GuaranteedHoursOffer> out;
    // One element that is not an object fails the whole call, so the caller gets either the
    // complete list or an error.
    for (const Json &element : answer) {
        shiftChangesRequireObject(element, u"a guaranteed-hours offer"_s);
        out << GuaranteedHoursOffer::fromJson(element);
    }
    co_return out;
}

QCoro::Task<GuaranteedHoursAssessment> RotaApiShiftChanges::assessGuaranteedHours(QString employeeId)
{
    // The path needs the server's staff id. An employee who was never resolved throws here, before
    // any assessment is started.
    const QString staffId = core().brokerStaffId(employeeId);
    const Json answer =
        co_await client().post(u"/admin/staff/"_s + rotaapi::pathSegment(staffId) + u"/guaranteed-hours/assess"_s);
    co_return GuaranteedHoursAssessment::fromJson(rotaapi::asJsonObject(answer, u"guaranteed hours assessment"_s));
}

QCoro::Task<GuaranteedHoursOffer>
RotaApiShiftChanges::recordGuaranteedHoursOffer(QString assessmentId, QString employeeId, QString event, QString note,
                                                std::optional<double> offeredWeeklyHours, QString recordedByName)
{
    const QString staffId = core().brokerStaffId(employeeId);
    Json body = Json::object();
    body["event"] = event.toStdString();
    body["assessment_id"] = assessmentId.toStdString();
    // The test is for presence, not for value: an offer of 0 hours is sent as 0, and only a
    // missing figure leaves the key out.
    if (offeredWeeklyHours)
        body["offered_weekly_hours"] = *offeredWeeklyHours;
    // Trimming comes before the emptiness test, so a name of three spaces counts as empty and its
    // key is omitted. The note below follows the same rule: "  agreed " goes out as "agreed".
    if (const QString name = recordedByName.trimmed(); !name.isEmpty())
        body["recorded_by_name"] = name.toStdString();
    if (const QString trimmed = note.trimmed(); !trimmed.isEmpty())
        body["note"] = trimmed.toStdString();
    const Json answer = co_await client().post(
        u"/admin/staff/"_s + rotaapi::pathSegment(staffId) + u"/guaranteed-hours/offers"_s, std::move(body));
    co_return GuaranteedHoursOffer::fromJson(rotaapi::asJsonObject(answer, u"guaranteed hours offer"_s));
}
