/*
 * Carries the regulatory notification and duty of candour calls to the rota server and parses what
 * comes back. Notification records pass through notificationBack, which checks the shape and maps
 * the staff id, and the due board has its own mapping call; forms, suggestions and candour records
 * are checked and parsed without mapping. Drafts write their own bodies, while the smaller status
 * changes build theirs in place. Methods share only fixed paths and helpers, so no call here
 * prepares state for another.
 */
#include "app/services/rota_api/rota_api_notifications.h"

#include "app/models/compliance/statutory_notification_records.h"
#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

// Built on first use and then shared for the life of the program.
RotaApiNotifications &RotaApiNotifications::instance()
{
    static RotaApiNotifications api;
    return api;
}

namespace {

using NotificationsJson = nlohmann::ordered_json;

const QString kNotificationsPath = u"/admin/regulatory-notifications"_s;
const QString kCandourPath = u"/admin/duty-of-candour"_s;

// Throws unless the answer is a JSON object, with `what` opening the message, as in "the due board
// must be an object". It returns the reference it was given, so the JSON has to stay alive while
// the result is used.
const NotificationsJson &notificationsObject(const NotificationsJson &answer, const char16_t *what)
{
    if (!answer.is_object())
        throw RecordTypeError(QString(), QString::fromUtf16(what) + u" must be an object"_s);
    return answer;
}

// Only the id is escaped. The tail is appended as it stands, so it must bring its own leading
// slash: id "n1" with "/form" gives "/admin/regulatory-notifications/n1/form", and no tail gives
// the notification itself.
QString notificationPath(const QString &notificationId, const QString &tail = {})
{
    return kNotificationsPath + u'/' + rotaapi::pathSegment(notificationId) + tail;
}

// Holds only the steps that are set, so a PATCH does not mention the others. With just
// apologyGivenAt set, the body has the single key "apology_given_at"; with nothing set it is an
// empty object. A step cannot be cleared this way, because null is never written.
NotificationsJson candourStepsBody(const CandourStepUpdate &steps)
{
    NotificationsJson body = NotificationsJson::object();
    if (steps.notifiedAt)
        body["notified_at"] = wire::formatInstant(*steps.notifiedAt).toStdString();
    if (steps.apologyGivenAt)
        body["apology_given_at"] = wire::formatInstant(*steps.apologyGivenAt).toStdString();
    if (steps.accountProvidedAt)
        body["account_provided_at"] = wire::formatInstant(*steps.accountProvidedAt).toStdString();
    // This tests whether an answer is held, not what it is, so a held false is still sent.
    if (steps.enquiriesOffered)
        body["enquiries_offered"] = *steps.enquiriesOffered;
    if (steps.followUpCompletedAt)
        body["follow_up_completed_at"] = wire::formatInstant(*steps.followUpCompletedAt).toStdString();
    return body;
}

} // namespace

// The check runs before the mapping so that withBridgedStaffId receives an object. Every method
// that returns a RegulatoryNotification goes through here, so their staff ids are treated alike.
RegulatoryNotification RotaApiNotifications::notificationBack(const Json &answer) const
{
    return RegulatoryNotification::fromJson(core().withBridgedStaffId(notificationsObject(answer, u"a notification")));
}

// An element that is not an object throws and ends the call, so no partial list is returned.
QCoro::Task<QList<RegulatoryNotification>> RotaApiNotifications::getRegulatoryNotifications()
{
    const Json answer = co_await client().get(kNotificationsPath);
    QList<RegulatoryNotification> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"regulatory notifications"_s))
        out << notificationBack(element);
    co_return out;
}

// The board is not a single record, so it goes through bridgedBoard instead of notificationBack.
QCoro::Task<NotificationDueBoard> RotaApiNotifications::getNotificationDueBoard()
{
    const Json answer = co_await client().get(kNotificationsPath + u"/due"_s);
    co_return NotificationDueBoard::fromJson(core().bridgedBoard(notificationsObject(answer, u"the due board")));
}

QCoro::Task<PrefilledNotificationForm> RotaApiNotifications::getNotificationForm(QString notificationId)
{
    const Json answer = co_await client().get(notificationPath(notificationId, u"/form"_s));
    co_return PrefilledNotificationForm::fromJson(notificationsObject(answer, u"the notification form"));
}

// The reference travels in the query string and the body is an empty object, unlike
// recordNotificationSubmission, which puts it in the body. A blank reference adds no parameter.
// Note that the reference comes before the notification id; both are strings, so a swap would
// compile.
QCoro::Task<RegulatoryNotification> RotaApiNotifications::recordNotificationAcknowledgement(QString externalReference,
                                                                                            QString notificationId)
{
    rotaapi::QueryParams query;
    if (const QString trimmed = externalReference.trimmed(); !trimmed.isEmpty())
        query.append({u"external_reference"_s, trimmed});
    const Json answer = co_await client().post(
        notificationPath(notificationId, u"/acknowledge"_s) + rotaapi::queryString(query), Json::object());
    co_return notificationBack(answer);
}

// The reason is sent as typed, even when empty, and comes before the id in the parameter list.
QCoro::Task<RegulatoryNotification> RotaApiNotifications::markNotificationNotReportable(QString decisionReason,
                                                                                        QString notificationId)
{
    Json body = Json::object();
    body["decision_reason"] = decisionReason.toStdString();
    const Json answer = co_await client().post(notificationPath(notificationId, u"/not-reportable"_s), std::move(body));
    co_return notificationBack(answer);
}

// The channel and the time are always sent; the reference is trimmed and its key left out when
// blank, so " AB1 " is sent as "AB1".
QCoro::Task<RegulatoryNotification> RotaApiNotifications::recordNotificationSubmission(QString externalReference,
                                                                                       QString notificationId,
                                                                                       QString submissionChannel,
                                                                                       QDateTime submittedAt)
{
    Json body = Json::object();
    body["submission_channel"] = submissionChannel.toStdString();
    if (const QString trimmed = externalReference.trimmed(); !trimmed.isEmpty())
        body["external_reference"] = trimmed.toStdString();
    body["submitted_at"] = wire::formatInstant(submittedAt).toStdString();
    const Json answer = co_await client().post(notificationPath(notificationId, u"/submit"_s), std::move(body));
    co_return notificationBack(answer);
}

// The one change this can make is to set the status to "due"; it takes no other fields, so a wider
// edit needs new parameters.
QCoro::Task<RegulatoryNotification> RotaApiNotifications::updateRegulatoryNotification(QString notificationId)
{
    Json body = Json::object();
    body["status"] = "due";
    const Json answer = co_await client().patch(notificationPath(notificationId), std::move(body));
    co_return notificationBack(answer);
}

QCoro::Task<RegulatoryNotification>
RotaApiNotifications::createRegulatoryNotification(RegulatoryNotificationDraft draft)
{
    const Json answer = co_await client().post(kNotificationsPath, draft.toJson());
    co_return notificationBack(answer);
}

// The note is named only by the path; the body is the same draft JSON that
// createRegulatoryNotification sends.
QCoro::Task<RegulatoryNotification> RotaApiNotifications::createNotificationFromNote(QString noteId,
                                                                                     RegulatoryNotificationDraft draft)
{
    const Json answer =
        co_await client().post(kNotificationsPath + u"/from-note/"_s + rotaapi::pathSegment(noteId), draft.toJson());
    co_return notificationBack(answer);
}

// Only reads: creating a notification from a suggestion is a separate call to
// createNotificationFromNote.
QCoro::Task<NotificationSuggestions> RotaApiNotifications::getNotificationSuggestionsForNote(QString noteId)
{
    const Json answer =
        co_await client().get(kNotificationsPath + u"/from-note/"_s + rotaapi::pathSegment(noteId) + u"/suggestions"_s);
    co_return NotificationSuggestions::fromJson(notificationsObject(answer, u"the suggestions"));
}

// Each element is checked here because candour records have no shared helper like
// notificationBack.
QCoro::Task<QList<DutyOfCandourRecord>> RotaApiNotifications::getDutyOfCandourRecords()
{
    const Json answer = co_await client().get(kCandourPath);
    QList<DutyOfCandourRecord> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"duty of candour"_s))
        out << DutyOfCandourRecord::fromJson(notificationsObject(element, u"a candour record"));
    co_return out;
}

QCoro::Task<DutyOfCandourBoard> RotaApiNotifications::getOutstandingDutyOfCandour()
{
    const Json answer = co_await client().get(kCandourPath + u"/outstanding"_s);
    co_return DutyOfCandourBoard::fromJson(notificationsObject(answer, u"the candour board"));
}

QCoro::Task<DutyOfCandourRecord> RotaApiNotifications::createDutyOfCandourRecord(DutyOfCandourDraft draft)
{
    const Json answer = co_await client().post(kCandourPath, draft.toJson());
    co_return DutyOfCandourRecord::fromJson(notificationsObject(answer, u"a candour record"));
}

// Sends a PATCH with just the steps that are set, and returns the record as the server answers it.
QCoro::Task<DutyOfCandourRecord> RotaApiNotifications::updateDutyOfCandourRecord(QString recordId,
                                                                                 CandourStepUpdate steps)
{
    const Json answer =
        co_await client().patch(kCandourPath + u'/' + rotaapi::pathSegment(recordId), candourStepsBody(steps));
    co_return DutyOfCandourRecord::fromJson(notificationsObject(answer, u"a candour record"));
}
