/*
 * Decides how a notification type looks and where it leads, and draws its glyph.
 * notificationKind() is the one table; notificationKindColour() resolves the table's colour role
 * against a given theme, and notificationGlyph() turns its glyph name into a pixmap, from the
 * paths held here or else from the shared icons. A glyph name in the table must therefore be known
 * to one of those two sets.
 */
#include "app/ui/screens/notifications/notification_kind.h"

#include "app/models/notification_model.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace {

// 24 x 24 path data of the glyphs the shared icon set does not have.
const QHash<QString, QString> &notificationExtraGlyphs()
{
    // Built on the first call and shared from then on. Coordinates must fit the 24 by 24 viewBox
    // that notificationGlyph() writes around them.
    static const QHash<QString, QString> paths = {
        {u"sick"_s, u"M21 9c-1.1 0-2-.9-2-2 0-1.1 2-4 2-4s2 2.9 2 4c0 1.1-.9 2-2 2zm-3.5-2c0-.73.41-1.71.92-2.66C16.68 "
                    u"3.5 14.48 3 12 3 "
                    "6.48 3 2 7.48 2 13s4.48 10 10 10 10-4.48 10-10c0-.88-.13-1.73-.33-2.54-.22.03-.44.04-.67.04-1.93 "
                    "0-3.5-1.57-3.5-3.5"
                    "zm-2.15 2.91l1.06-1.06 2.12 2.12-2.12 2.12-1.06-1.06L16.41 11l-1.06-1.09zM7.59 8.85l1.06 "
                    "1.06L7.59 11l1.06 1.06-1.06 "
                    "1.06-2.12-2.12 2.12-2.15zM12 17.5c-2.33 0-4.31-1.46-5.11-3.5h10.22c-.8 2.04-2.78 3.5-5.11 3.5z"_s},
        {u"assignment_late"_s,
         u"M19 3h-4.18C14.4 1.84 13.3 1 12 1c-1.3 0-2.4.84-2.82 2H5c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h14c1.1 0 2-.9 "
         u"2-2V5c0-1.1"
         "-.9-2-2-2zm-6 15h-2v-2h2v2zm0-4h-2V8h2v6zm-1-9c-.55 0-1-.45-1-1s.45-1 1-1 1 .45 1 1-.45 1-1 1z"_s},
        {u"event_repeat"_s, u"M21 12V6c0-1.1-.9-2-2-2h-1V2h-2v2H8V2H6v2H5c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 "
                            u"2h7v-2H5V10h14v2h2zm-5.36 8c.43 1.45 "
                            "1.77 2.5 3.36 2.5 1.93 0 3.5-1.57 3.5-3.5S20.93 15.5 19 15.5c-.95 0-1.82.38-2.45 "
                            "1H18V18h-4v-4h1.5v1.43c.9-.88 "
                            "2.14-1.43 3.5-1.43 2.76 0 5 2.24 5 5s-2.24 5-5 5c-2.42 0-4.44-1.72-4.9-4h1.54z"_s},
        {u"person_off"_s, u"M8.65 5.82a3.999 3.999 0 1 1 5.53 5.53L8.65 5.82zM20 "
                          u"17.17c-.02-1.1-.63-2.11-1.61-2.62-.54-.28-1.13-.54-1.77-.76L20 "
                          "17.17zm1.19 4.02L2.81 2.81 1.39 4.22l8.89 8.89c-1.81.23-3.39.79-4.67 1.45A2.97 2.97 0 0 0 4 "
                          "17.22V20h13.17l2.61 "
                          "2.61 1.41-1.42z"_s},
    };
    return paths;
}

} // namespace

NotificationKind notificationKind(NotificationType type)
{
    // There is no default case, so a compiler can warn when a new type is added without an entry.
    switch (type) {
    case NotificationType::holidayRequest:
        return {u"beach_access"_s, nullptr, AppScreen::holidays};
    case NotificationType::sickRequest:
        return {u"sick"_s, &ShellColors::noticeSick, AppScreen::holidays};
    case NotificationType::availabilitySubmitted:
        return {u"event_available"_s, &ShellColors::noticeAvailability, AppScreen::shiftAvailability};
    case NotificationType::swapRequest:
        return {u"swap_horiz"_s, &ShellColors::noticeSwap, AppScreen::swaps};
    case NotificationType::profileEditRequest:
        return {u"badge"_s, &ShellColors::noticeProfile, AppScreen::profileRequests};
    case NotificationType::handoverNoteFollowUpDue:
        return {u"assignment_late"_s, &ShellColors::noticeCare, AppScreen::handoverNotes};
    case NotificationType::periodicEntryOverdue:
        return {u"assignment_late"_s, &ShellColors::noticeCare, AppScreen::handoverNotes};
    case NotificationType::taskOverdue:
        return {u"event_repeat"_s, &ShellColors::noticeTask, AppScreen::checklists};
    case NotificationType::credentialExpiryDue:
        return {u"verified_user"_s, &ShellColors::noticeCompliance, AppScreen::compliance};
    case NotificationType::rightToWorkFollowUpDue:
        return {u"how_to_reg"_s, &ShellColors::noticeCompliance, AppScreen::rightToWork};
    case NotificationType::shiftNoShow:
        return {u"person_off"_s, &ShellColors::noticeCompliance, AppScreen::attendance};
    case NotificationType::other:
        break;
    }
    // Reached by `other` and by a value that matches no case, which is possible because the tile
    // delegate casts the type from an int.
    return {u"notifications"_s, nullptr, AppScreen::dashboard};
}

QColor notificationKindColour(NotificationType type, const ShellColors &colors)
{
    // A pointer to member names a field of ShellColors without tying it to one theme, so the same
    // table serves whichever colours are passed in.
    QColor ShellColors::*own = notificationKind(type).colour;
    // A sick request gives colors.noticeSick; a holiday request has no role of its own and gives
    // colors.primary.
    return own ? colors.*own : colors.primary;
}

QPixmap notificationGlyph(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // The paths here are tried first, so a name present in both sets is drawn from this one.
    const auto found = notificationExtraGlyphs().constFind(name);
    if (found == notificationExtraGlyphs().constEnd())
        return ShellIcons::pixmap(name, color, size, devicePixelRatio);
    // Size in device pixels, rounded: 22 at a ratio of 1.5 gives 33, and at 1.25 gives 28 (27.5
    // rounded up).
    const int px = qRound(size * devicePixelRatio);
    QPixmap out(px, px);
    // A new pixmap's content is undefined, so it must be cleared before the glyph is drawn over
    // it.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    // QColor::name() gives #rrggbb, a form SVG reads; it leaves out the alpha, so the glyph is
    // drawn opaque.
    const QString svg = u"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path fill='"_s + color.name()
                        + u"' d='"_s + *found + u"'/></svg>"_s;
    QSvgRenderer renderer(svg.toUtf8());
    renderer.render(&painter, QRectF(0, 0, px, px));
    painter.end();
    // Set after painting, because the render rectangle above is in device pixels. Set earlier, it
    // would scale the painter too, and at a ratio of 2 a 44-pixel glyph would overrun its pixmap.
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}
