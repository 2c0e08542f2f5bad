// The light and dark looks of the application: one colour scheme each, applied as a palette and the
// one application style sheet. Widgets never set style sheets of their own: they carry dynamic
// properties the sheet keys on, so a theme change restyles everything at once.
//
//     label->setProperty("role", u"note"_s);            // subdued small text
//     button->setProperty("variant", u"filled"_s);      // the primary action
//     ShellTheme::setStyleProperty(chip, "alert", true); // a property that changes after the widget shows
//
// Label roles: subdued, note, warningNote, error, errorBox, fieldError, semibold, bold, strong, title, heading,
// dialogTitle, appBarTitle, emptyTitle, section, badge, smallBadge. Button variants: filled, danger,
// text, dangerText (plain: outlined). Frames: role notice, scopeNotice; objectName card for a card.
// A new look is a new rule in ShellTheme::styleSheet, never a setStyleSheet call.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

class QApplication;
class QWidget;

struct ShellColors
{
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor background, surface, surfaceVariant, sidebar, outline, outlineStrong;
    QColor text, subdued;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor warning, success, badge, onBadge, scrim;
    // Shadows under raised cards and sheets, and the thin ring round swatches and avatars.
    QColor shadow, shadowSoft, hairline;
    // Ink on fills that carry data colours (staff, shift patterns, leave types): dark ink on light fills,
    // white on strong ones.
    QColor inkOnLight, inkOnStrong;
    // The planner's states: live, draft, blocked, all well, publish; its amber, tints, today's ring and
    // the fill of an inactive staff member.
    QColor rotaLive, rotaDraft, rotaBlock, rotaOk, rotaPublish, rotaAmber, rotaLiveTint, rotaAmberTint, rotaToday,
        inactiveFill;
    // Neutral greys: a plain grey and two slate tones (neutral states, cancelled or unknown leave).
    QColor neutral, slate, slateLight;
    // Leave and availability: sickness and annual leave, pending and refused requests.
    QColor leaveSick, leaveAnnual, leavePending, leaveRefused, availabilitySick, availabilityLeave;
    // A sickness on a person's leave record (tracked, never paid from the balance).
    QColor sickRecord;
    // The glyph of each kind of notice: sickness, availability, swaps, profile changes, care notes,
    // overdue tasks, compliance and right to work.
    QColor noticeSick, noticeAvailability, noticeSwap, noticeProfile, noticeCare, noticeTask, noticeCompliance;
    // Care notes: the badge fills of the note kinds, then the eight of catalogue types (white ink on each),
    // in the order of NoteColour.
    QList<QColor> notePalette;
    // The action cards of the Bulk Data page: template, full import, staff, clients, and the two deletes.
    QColor bulkBlue, bulkDeepPurple, bulkIndigo, bulkGreen, bulkRed, bulkDarkRed;
};

namespace ShellTheme {
ShellColors colors(bool dark);
/// The colours of the theme now in force (the ThemeService mode).
ShellColors current();
/// Applies the palette and style sheet of the mode to the whole application.
void apply(QApplication &app, bool dark);
/// The application style sheet of the mode.
QString styleSheet(bool dark);
/// Sets a property the sheet keys on and restyles `widget` and its descendants (needed once shown).
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);
} // namespace ShellTheme
