/*
 * Turns a notification document into a model and translates its type to and from the wire text.
 * fromSnapshot takes the id from the path and calls fromMap, which looks the type up in the table
 * used for both directions.
 */
#include "app/models/notification_model.h"

#include "app/base/app_clock.h"
#include "app/models/doc_value.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Each type and its text stand here once, so the two lookups can't disagree. The array size has to
// change with the number of rows. `other` has no row, which is why notificationTypeWire gives none
// for it.
const std::array<std::pair<NotificationType, const char16_t *>, 11> &notificationWireTable()
{
    static const std::array<std::pair<NotificationType, const char16_t *>, 11> table{{
        {NotificationType::holidayRequest, u"holiday_request"},
        {NotificationType::sickRequest, u"sick_request"},
        {NotificationType::availabilitySubmitted, u"availability_submitted"},
        {NotificationType::swapRequest, u"swap_request"},
        {NotificationType::profileEditRequest, u"profile_edit_request"},
        {NotificationType::handoverNoteFollowUpDue, u"handover_note_follow_up_due"},
        {NotificationType::periodicEntryOverdue, u"periodic_entry_overdue"},
        {NotificationType::taskOverdue, u"task_overdue"},
        {NotificationType::credentialExpiryDue, u"credential_expiry_due"},
        {NotificationType::rightToWorkFollowUpDue, u"right_to_work_follow_up_due"},
        {NotificationType::shiftNoShow, u"shift_no_show"},
    }};
    return table;
}

} // namespace

std::optional<QString> notificationTypeWire(NotificationType type)
{
    for (const auto &[t, wire] : notificationWireTable())
        if (t == type)
            return QString::fromUtf16(wire);
    return std::nullopt;
}

NotificationType notificationTypeFromWire(const std::optional<QString> &wire)
{
    if (wire)
        for (const auto &[t, text] : notificationWireTable())
            if (*wire == QString::fromUtf16(text))
                return t;
    return NotificationType::other;
}

NotificationModel NotificationModel::fromMap(const DocMap &data, const QString &id)
{
    const DocReader r(data, "NotificationModel");
    NotificationModel n;
    n.id = id;
    n.type = notificationTypeFromWire(r.optString(u"type"_s));
    n.title = r.string(u"title"_s);
    n.body = r.string(u"body"_s);
    n.read = r.boolean(u"read"_s, false);
    // An undated document gets a fresh clock reading each time it is read, so its time is not
    // stable between reads.
    n.createdAt = r.optTimestamp(u"createdAt"_s).value_or(AppClock::now());
    n.employeeId = r.optString(u"employeeId"_s);
    n.relatedRequestId = r.optString(u"relatedRequestId"_s);
    return n;
}

// The id is the text after the last slash: "a/b/n1" gives "n1", and a path without a slash is used
// whole.
NotificationModel NotificationModel::fromSnapshot(const DocMap &data, const QString &path)
{
    return fromMap(data, path.section(u'/', -1));
}
