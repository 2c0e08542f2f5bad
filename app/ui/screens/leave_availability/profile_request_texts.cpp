/*
 * Words profile change requests for the queue, the amend dialog and the printed report. summaryFor
 * builds the one-line history of a request, using photoChangeLabel for the photo and profileDate
 * for its dates. emptiedFieldLabels and emptiedFieldMessage work as a pair: the first finds
 * requested fields left blank, the second turns them into a refusal, and an empty message means
 * approval may go ahead. The functions keep no state and leave the request unchanged.
 */
#include "app/ui/screens/leave_availability/profile_request_texts.h"

#include "app/models/staff_request_models.h"
#include "app/services/core/date_text.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace profilerequests {

namespace {

QString profileDate(const QDateTime &instant)
{
    // Converts to local time before taking the date; an instant of 23:30 UTC already belongs to
    // the next day in a zone one hour ahead.
    return DateText::format(instant.toLocalTime().date(), DateText::Day);
}

} // namespace

QString statusLabel(const QString &status)
{
    for (const StatusChip &chip : statusChips)
        if (status == QStringView(chip.status))
            return QString::fromUtf16(chip.label);
    // A status without a chip is shown as it came, so an unknown value stays visible instead of
    // turning blank.
    return status;
}

QString photoChangeLabel(const ProfileEditRequestModel &request)
{
    if (!request.photoWasSubmitted)
        return {};
    // While pending nothing has been decided, so the lack of a final photo says nothing yet. After
    // a decision it means the submitted photo was not applied.
    if (request.status == u"pending"_s || request.hasFinalPhoto)
        return u"photo"_s;
    return u"photo (declined)"_s;
}

QString summaryFor(const ProfileEditRequestModel &request)
{
    QStringList parts;
    QStringList changed;
    if (request.requestedFullName)
        changed << u"name"_s;
    if (request.requestedEmail)
        changed << u"email"_s;
    if (request.requestedPhone)
        changed << u"phone"_s;
    if (request.requestedAddress)
        changed << u"address"_s;
    if (const QString photo = photoChangeLabel(request); !photo.isEmpty())
        changed << photo;
    parts << (changed.isEmpty() ? u"No fields changed"_s : u"Changed: "_s + changed.join(u", "_s));
    parts << u"Submitted "_s + profileDate(request.createdAt);
    if (request.decidedAt) {
        // Kept as the neutral word when a decision date comes with a status other than the three
        // below.
        QString decided = u"Decided"_s;
        if (request.status == u"approved"_s)
            decided = u"Approved"_s;
        else if (request.status == u"rejected"_s)
            decided = u"Rejected"_s;
        else if (request.status == u"amended"_s)
            decided = u"Amended"_s;
        parts << decided + u" "_s + profileDate(*request.decidedAt);
    }
    // Only an amended request can differ from what was submitted, so only then are the final
    // values listed. Parts appear in a fixed order, for example "Changed: name, email", the
    // submitted date, the "Amended" date, then "Saved as name: …, email: …".
    if (request.status == u"amended"_s) {
        QStringList saved;
        const std::pair<const char16_t *, const std::optional<QString> *> finals[] = {
            {u"name: ", &request.finalFullName},
            {u"email: ", &request.finalEmail},
            {u"phone: ", &request.finalPhone},
            {u"address: ", &request.finalAddress}};
        for (const auto &[label, value] : finals)
            if (*value)
                saved << QString::fromUtf16(label) + **value;
        if (!saved.isEmpty())
            parts << u"Saved as "_s + saved.join(u", "_s);
    }
    if (request.adminNote && !request.adminNote->trimmed().isEmpty())
        parts << u"Note: "_s + request.adminNote->trimmed();
    return parts.join(u" · "_s);
}

QStringList emptiedFieldLabels(const ProfileEditRequestModel &request, const QStringList &texts)
{
    // Same order as the boxes returned by ProfileAmendDialog::texts(); entries are matched by
    // index alone.
    const std::pair<const char16_t *, bool> fields[] = {{u"Full name", request.requestedFullName.has_value()},
                                                        {u"Email", request.requestedEmail.has_value()},
                                                        {u"Phone", request.requestedPhone.has_value()},
                                                        {u"Address", request.requestedAddress.has_value()}};
    QStringList out;
    for (qsizetype i = 0; i < 4; ++i)
        if (fields[i].second && texts.value(i).trimmed().isEmpty())
            out << QString::fromUtf16(fields[i].first);
    return out;
}

QString joinLabels(const QStringList &labels)
{
    // value(0) covers both short cases: an empty list gives an empty string and a single label is
    // returned unchanged. Three labels become "Full name, Email and Phone".
    if (labels.size() <= 1)
        return labels.value(0);
    return labels.mid(0, labels.size() - 1).join(u", "_s) + u" and "_s + labels.last();
}

QString emptiedFieldMessage(const QStringList &labels)
{
    if (labels.isEmpty())
        return {};
    return joinLabels(labels) + u" can be changed here but not cleared. Restore a value before approving."_s;
}

QString reportSubtitle(qsizetype count, const QString &status, bool morePages)
{
    QStringList parts = {QString::number(count) + (count == 1 ? u" request"_s : u" requests"_s),
                         u"status: "_s + status};
    // The count covers only the requests passed in, so the printed page has to say when it is
    // incomplete.
    if (morePages)
        parts << u"MORE NOT LOADED — scroll to the end before printing"_s;
    return parts.join(u" · "_s);
}

} // namespace profilerequests
