/*
 * Computes the application's light or dark colour set and puts it on screen through a widget
 * style, a palette, a default font and one application-wide style sheet. colors() is the root:
 * styleSheet(), apply() and current() each start from a fresh copy of its result, and nothing is
 * cached between calls. apply() installs a whole mode in one go and must run again when the mode
 * changes, while current() answers with the colours of whatever mode ThemeService reports at that
 * moment. setStyleProperty() serves the sheet's attribute selectors: it changes a property on a
 * live widget and makes the sheet's rules be matched again.
 */
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_style.h"

#include "app/services/theme_service.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QToolTip>
#include <QWidget>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// A tip is the inverse of the page under it: the text colour as its box, the surface as its ink.
QColor toolTipBase(const ShellColors &c)
{
    // In light mode this is the near-black #1c2330 and in dark mode the pale #e4e7ec, so the box
    // contrasts with the page in either mode.
    return c.text;
}
// styleSheet() and apply() both take their tip colours from this pair of helpers. Giving one of
// them a colour of its own would let the palette's tip roles and the sheet's QToolTip rule drift
// apart.
QColor toolTipText(const ShellColors &c)
{
    return c.surface;
}
} // namespace

// Builds the full set from literals on each call and returns it by value, so a caller may alter
// its copy without touching anyone else's. The first roles are set in two mirrored branches, the
// later ones through a {light, dark} helper. The mode comes from the argument alone, which lets a
// caller ask for the colours of a mode that is not the active one.
ShellColors ShellTheme::colors(bool dark)
{
    ShellColors c;
    // The two branches must assign the same roles. A role added to one of them only would keep, in
    // the other mode, whatever value ShellColors starts it with.
    if (!dark) {
        // Fills and the ink drawn on them come in pairs: the sheet writes onPrimary on primary,
        // onPrimaryContainer on primaryContainer, and likewise for the error roles. Changing one
        // colour of a pair means checking its partner for contrast.
        c.primary = QColor(0x1f, 0x5f, 0xbf);
        c.onPrimary = Qt::white;
        c.primaryContainer = QColor(0xe3, 0xec, 0xfb);
        c.onPrimaryContainer = QColor(0x0d, 0x2f, 0x66);
        // Cards and fields are white on this slightly grey page. The sheet uses surfaceVariant as
        // the hover fill of buttons and list rows, so it has to stay distinguishable from surface.
        c.background = QColor(0xf4, 0xf6, 0xfa);
        c.surface = Qt::white;
        c.surfaceVariant = QColor(0xee, 0xf1, 0xf6);
        c.sidebar = Qt::white;
        c.outline = QColor(0xe1, 0xe5, 0xec);
        // ShellStyle also builds the light check box frame from this colour, as darker(120): the
        // brightest channel falls from 214 to about 178. A new value here changes the check boxes
        // along with the field borders, scroll bar handles and disabled filled buttons.
        c.outlineStrong = QColor(0xc4, 0xcb, 0xd6);
        c.text = QColor(0x1c, 0x23, 0x30);
        // Doubles as the disabled text colour, both in the sheet's :disabled rules and in the
        // palette's Disabled group that apply() fills.
        c.subdued = QColor(0x5f, 0x6b, 0x7c);
        c.error = QColor(0xc6, 0x28, 0x28);
        c.onError = Qt::white;
        c.errorContainer = QColor(0xfd, 0xe7, 0xe7);
        c.onErrorContainer = QColor(0x7f, 0x15, 0x15);
        // The snack bar's warning and success fills repeat these two light values as literals
        // inside the sheet, in both modes. Editing them here leaves the snack bar as it is.
        c.warning = QColor(0xe0, 0x6c, 0x00);
        c.success = QColor(0x2e, 0x7d, 0x32);
        // Translucent black, 90 of 255 or about 35 percent, laid over the window behind the
        // drawer. The sheet's separate dialogScrim token has its own opacity and does not follow
        // this one.
        c.scrim = QColor(0, 0, 0, 90);
    } else {
        // Dark mode turns the accents round: the fill is the light colour and its ink the dark
        // one, here #0b1d3a on #8ab4f8, where light mode puts white on a strong blue. The same
        // holds for error and onError below.
        c.primary = QColor(0x8a, 0xb4, 0xf8);
        c.onPrimary = QColor(0x0b, 0x1d, 0x3a);
        c.primaryContainer = QColor(0x1e, 0x33, 0x55);
        c.onPrimaryContainer = QColor(0xd6, 0xe4, 0xff);
        // The dark surfaces grow lighter as they rise: background, then sidebar, surface and
        // surfaceVariant. Keep that order, since cards and hover fills are told apart from what
        // lies under them by these small steps.
        c.background = QColor(0x12, 0x15, 0x1a);
        c.surface = QColor(0x1b, 0x1f, 0x26);
        c.surfaceVariant = QColor(0x24, 0x29, 0x31);
        c.sidebar = QColor(0x17, 0x1a, 0x20);
        c.outline = QColor(0x2c, 0x32, 0x3b);
        c.outlineStrong = QColor(0x45, 0x4d, 0x59);
        c.text = QColor(0xe4, 0xe7, 0xec);
        // In dark mode ShellStyle hands this colour to Fusion as the window colour behind a check
        // box, and Fusion draws the frame a shade darker than it. Darkening it here also makes
        // those frames fainter.
        c.subdued = QColor(0x9a, 0xa4, 0xb2);
        c.error = QColor(0xef, 0x6b, 0x6b);
        c.onError = QColor(0x3a, 0x08, 0x08);
        c.errorContainer = QColor(0x4a, 0x1c, 0x1c);
        c.onErrorContainer = QColor(0xff, 0xda, 0xd6);
        c.warning = QColor(0xff, 0xa0, 0x40);
        c.success = QColor(0x66, 0xbb, 0x6a);
        // Heavier than in light mode, 140 of 255 or about 55 percent, because black over an
        // already dark page shows less.
        c.scrim = QColor(0, 0, 0, 140);
    }
    // The badge pair is the same in both modes, so it is set once after the branches.
    c.badge = QColor(0xd3, 0x2f, 0x2f);
    c.onBadge = Qt::white;
    // Each role as {light, dark}.
    const auto pick = [dark](QRgb light, QRgb darkValue) { return QColor::fromRgba(dark ? darkValue : light); };
    // These values need the alpha-keeping conversion in pick: fromRgba holds on to the 60 and 150,
    // where fromRgb would drop them and give solid black. For the same reason an opaque colour
    // below must be written with its leading FF; 0x2196F3 alone would have alpha 0 and be
    // invisible.
    c.shadow = pick(qRgba(0, 0, 0, 60), qRgba(0, 0, 0, 150));
    // The same black as shadow at a lower opacity in each mode: 40 against 60 in light, 120
    // against 150 in dark.
    c.shadowSoft = pick(qRgba(0, 0, 0, 40), qRgba(0, 0, 0, 120));
    // A translucent line takes on the tone of the surface beneath it. It is black at about 12
    // percent (31 of 255) in light mode and white at about 18 percent (46 of 255) in dark mode,
    // where a black line would hardly show.
    c.hairline = pick(qRgba(0, 0, 0, 31), qRgba(255, 255, 255, 46));
    // Both halves are equal, so this ink ignores the mode, as does inkOnStrong. They belong on
    // fills that stay light, or stay strong, in both modes.
    c.inkOnLight = pick(0xFF212121, 0xFF212121);
    c.inkOnStrong = pick(0xFFFFFFFF, 0xFFFFFFFF);
    // The rota, leave, availability and notice roles have no token in styleSheet(), so the sheet
    // cannot name them and widgets must read them from ShellColors. The sheet's rota segment
    // buttons write #2196F3 and #FF9800 as literals in both modes; a change to rotaLive or
    // rotaDraft does not reach them.
    c.rotaLive = pick(0xFF2196F3, 0xFF64B5F6);
    c.rotaDraft = pick(0xFFFF9800, 0xFFFFB74D);
    c.rotaBlock = pick(0xFFF44336, 0xFFE57373);
    c.rotaOk = pick(0xFF81C784, 0xFF81C784);
    c.rotaPublish = pick(0xFF4CAF50, 0xFF81C784);
    c.rotaAmber = pick(0xFFFFA000, 0xFFFFCA28);
    // The tints are opaque colours chosen for each mode, not the strong colour at low alpha, so
    // they look the same on any surface. In dark mode they turn into deep shades, since the pale
    // light-mode tints would glare there.
    c.rotaLiveTint = pick(0xFFE3F2FD, 0xFF1E3A5F);
    c.rotaAmberTint = pick(0xFFFFF8E1, 0xFF4A3B12);
    c.rotaToday = pick(0xFF6A89A7, 0xFF8FB0CF);
    c.inactiveFill = pick(0xFFEEEEEE, 0xFF3A3F47);
    c.neutral = pick(0xFF9E9E9E, 0xFF8A9099);
    c.slate = pick(0xFF607D8B, 0xFF90A4AE);
    c.slateLight = pick(0xFF78909C, 0xFFB0BEC5);
    c.leaveSick = pick(0xFF9C27B0, 0xFFCE93D8);
    c.leaveAnnual = pick(0xFFFF8F00, 0xFFFFB74D);
    c.leavePending = pick(0xFFFB8C00, 0xFFFFB74D);
    c.leaveRefused = pick(0xFFE53935, 0xFFEF9A9A);
    c.availabilitySick = pick(0xFF8E24AA, 0xFFCE93D8);
    c.availabilityLeave = pick(0xFFF59E0B, 0xFFFCD34D);
    c.sickRecord = pick(0xFFD32F2F, 0xFFEF9A9A);
    c.noticeSick = pick(0xFFEF6C00, 0xFFFFB74D);
    c.noticeAvailability = pick(0xFF00796B, 0xFF4DB6AC);
    c.noticeSwap = pick(0xFF7E57C2, 0xFFB39DDB);
    c.noticeProfile = pick(0xFF546E7A, 0xFF90A4AE);
    c.noticeCare = pick(0xFF6D4C41, 0xFFA1887F);
    c.noticeTask = pick(0xFF3949AB, 0xFF7986CB);
    c.noticeCompliance = pick(0xFFD32F2F, 0xFFEF9A9A);
    // Red, purple, green, orange, blue grey, teal, indigo, grey; brown, deep purple, cyan, deep orange,
    // light green, pink, amber, blue. Dark mode takes a lighter shade that still carries white ink.
    const std::pair<QRgb, QRgb> notes[] = {
        {0xFFD32F2F, 0xFFE53935}, {0xFF7B1FA2, 0xFF8E24AA}, {0xFF388E3C, 0xFF43A047}, {0xFFE65100, 0xFFEF6C00},
        {0xFF546E7A, 0xFF607D8B}, {0xFF00796B, 0xFF00897B}, {0xFF303F9F, 0xFF5C6BC0}, {0xFF616161, 0xFF757575},
        {0xFF5D4037, 0xFF795548}, {0xFF512DA8, 0xFF7E57C2}, {0xFF0097A7, 0xFF00838F}, {0xFFE64A19, 0xFFF4511E},
        {0xFF558B2F, 0xFF689F38}, {0xFFC2185B, 0xFFD81B60}, {0xFFFF8F00, 0xFFFFA000}, {0xFF1976D2, 0xFF1E88E5},
    };
    // Keeps the table's order, so a given index means the same hue in both modes: index 0 is
    // #D32F2F in light and #E53935 in dark. Inserting or reordering rows would recolour anything
    // that picks its colour by position; new pairs belong at the end.
    for (const auto &[light, darkValue] : notes)
        c.notePalette.append(pick(light, darkValue));
    // Strong enough in both modes to carry white ink on the cards' buttons.
    c.bulkBlue = pick(0xFF1976D2, 0xFF1E88E5);
    // These six button fills are also the base of the sheet's bulk tint tokens, which reuse the
    // red, green and blue at low alpha. One edit here therefore changes both a card's button and
    // the square behind its icon.
    c.bulkDeepPurple = pick(0xFF5E35B1, 0xFF7E57C2);
    c.bulkIndigo = pick(0xFF3949AB, 0xFF5C6BC0);
    c.bulkGreen = pick(0xFF2E7D32, 0xFF388E3C);
    c.bulkRed = pick(0xFFD32F2F, 0xFFE53935);
    c.bulkDarkRed = pick(0xFFB71C1C, 0xFFC62828);
    return c;
}

// Produces the complete sheet for one mode: it pairs token names with colours, then copies the
// sheet's text while swapping each "$name" for its colour. It has no side effects and does not
// look at the active mode. To add a token, add its pair to the list and write "$" and the name in
// the sheet.
QString ShellTheme::styleSheet(bool dark)
{
    // Some tokens are derived from this set rather than stored in it. warningContainer is the
    // warning colour at alpha 30 in light mode, which comes out as #1ee06c00, and at alpha 46 in
    // dark mode, #2effa040. The bulk tints use 28 and 60 in the same way. primaryHover is primary
    // with its brightness raised, by 1.2 in light mode: the top channel goes from 191 to about
    // 229.
    const ShellColors c = colors(dark);
    // The colour tokens of the sheet below, replaced in this order: a name comes before every shorter
    // name it starts with ("$primaryContainer" before "$primary").
    const std::vector<std::pair<QString, QColor>> tokens = {
        {u"toolTipBase"_s, toolTipBase(c)},
        {u"toolTipText"_s, toolTipText(c)},
        {u"primaryContainer"_s, c.primaryContainer},
        {u"onPrimaryContainer"_s, c.onPrimaryContainer},
        {u"primaryHover"_s, c.primary.lighter(dark ? 110 : 120)},
        {u"onPrimary"_s, c.onPrimary},
        {u"primary"_s, c.primary},
        {u"background"_s, c.background},
        {u"surfaceVariant"_s, c.surfaceVariant},
        {u"surface"_s, c.surface},
        {u"sidebar"_s, c.sidebar},
        {u"outlineStrong"_s, c.outlineStrong},
        {u"outline"_s, c.outline},
        {u"text"_s, c.text},
        {u"subdued"_s, c.subdued},
        {u"errorContainer"_s, c.errorContainer},
        {u"onErrorContainer"_s, c.onErrorContainer},
        {u"onError"_s, c.onError},
        {u"error"_s, c.error},
        {u"warningContainer"_s, QColor(c.warning.red(), c.warning.green(), c.warning.blue(), dark ? 46 : 30)},
        {u"warningOutline"_s, QColor(c.warning.red(), c.warning.green(), c.warning.blue(), dark ? 120 : 110)},
        {u"warning"_s, c.warning},
        {u"success"_s, c.success},
        {u"onBadge"_s, c.onBadge},
        {u"badge"_s, c.badge},
        {u"scrim"_s, c.scrim},
        {u"dialogScrim"_s, QColor(0, 0, 0, dark ? 150 : 100)},
        {u"bulkBlueTint"_s, QColor(c.bulkBlue.red(), c.bulkBlue.green(), c.bulkBlue.blue(), dark ? 60 : 28)},
        {u"bulkDeepPurpleTint"_s,
         QColor(c.bulkDeepPurple.red(), c.bulkDeepPurple.green(), c.bulkDeepPurple.blue(), dark ? 60 : 28)},
        {u"bulkIndigoTint"_s, QColor(c.bulkIndigo.red(), c.bulkIndigo.green(), c.bulkIndigo.blue(), dark ? 60 : 28)},
        {u"bulkGreenTint"_s, QColor(c.bulkGreen.red(), c.bulkGreen.green(), c.bulkGreen.blue(), dark ? 60 : 28)},
        {u"bulkRedTint"_s, QColor(c.bulkRed.red(), c.bulkRed.green(), c.bulkRed.blue(), dark ? 60 : 28)},
        {u"bulkDarkRedTint"_s,
         QColor(c.bulkDarkRed.red(), c.bulkDarkRed.green(), c.bulkDarkRed.blue(), dark ? 60 : 28)},
        {u"bulkBlue"_s, c.bulkBlue},
        {u"bulkDeepPurple"_s, c.bulkDeepPurple},
        {u"bulkIndigo"_s, c.bulkIndigo},
        {u"bulkGreen"_s, c.bulkGreen},
        {u"bulkRed"_s, c.bulkRed},
        {u"bulkDarkRed"_s, c.bulkDarkRed},
        {u"inkOnStrong"_s, c.inkOnStrong},
    };
    // Attribute selectors such as [role="card"] match properties set on the widgets, so renaming a
    // role here means renaming it where it is set. The more specific rule wins, and of equals the
    // later one. That is why dpMuted and its siblings repeat the "dpCard" prefix, to outrank the
    // card's own QLabel rule, and stand after the toned ones. Where a border grows from 1px to 2px
    // the padding shrinks by 1px (1 + 8 = 2 + 7), so a focused field does not shift its text. A
    // closing bracket followed directly by a double quote would end this literal.
    QString sheet = uR"(
/* Backgrounds of the shell and its pages. */
QWidget#authBackdrop, QWidget#mainLayout, QWidget#shellContent { background: $background; }
QWidget#sidebar, QWidget#rail { background: $sidebar; }
/* A page opened over a destination hides it entirely. */
QWidget#pageOver { background: $background; }
QWidget#shellAppBar, QWidget#screenTitleBar { background: $surface; border-bottom: 1px solid $outline; }
QWidget#screenTitleBar QToolButton { color: $primary; font-weight: 600; padding: 6px 10px; }
QWidget#screenTitleBar QToolButton:disabled { color: $subdued; }
QWidget#drawer { background: $scrim; }
QFrame#card, QFrame[role="card"] { background: $surface; border: 1px solid $outline; border-radius: 16px; }
QPushButton[role="statTile"] { background: $surface; border: 1px solid $outline; border-radius: 16px; text-align: left; }
QPushButton[role="statTile"]:hover { background: $surfaceVariant; }
QPushButton[role="statTile"]:focus { border: 2px solid $primary; }
QLabel[role="statNumber"] { font-size: 24pt; font-weight: 700; }
QFrame#divider, QFrame[role="divider"] { background: $outline; border: none; }
QDialog[role="scrimPage"] { background: $dialogScrim; }
QFrame[role="notice"] { background: $primaryContainer; border: 1px solid $outline; border-radius: 10px; }
/* A one-text notice box of a page (info on the neutral surface, warning in the warning colours). */
QLabel[role="noticeBox"] { background: $surface; border: 1px solid $outline; border-radius: 10px; padding: 10px 12px; }
QLabel[role="warningBox"] { background: $warningContainer; border: 1px solid $warningOutline; border-radius: 10px;
                            padding: 10px 12px; color: $text; }
QFrame[role="scopeNotice"] { background: $primaryContainer; border: 1px solid $outlineStrong; border-radius: 10px; }
QFrame[role="scopeNotice"] QLabel { background: transparent; border: none; color: $onPrimaryContainer; font-size: 9pt; }
QFrame[role="shareBar"] { background: $text; border-radius: 6px; }
QFrame[role="shareBar"] QLabel { background: transparent; color: $background; }
QFrame[role="cautionNote"], QFrame[role="warningBanner"] { background: $warningContainer; border: 1px solid $warningOutline;
                                                           border-radius: 10px; }
QFrame[role="cautionNote"] QLabel, QFrame[role="warningBanner"] QLabel { background: transparent; border: none; color: $text; }
QLabel[role="tag"] { border-radius: 9px; padding: 2px 8px; font-size: 8pt; font-weight: 600;
                     background: $primaryContainer; color: $onPrimaryContainer; }
QLabel[role="tag"][tone="warning"] { background: $warningContainer; color: $warning; border: 1px solid $warningOutline; }
QLabel[role="tag"][tone="secondary"] { background: $surfaceVariant; color: $subdued; border: 1px solid $outline; }
QPdfView[role="pageView"] { background: $surfaceVariant; border: 1px solid $outline; }
/* Rota planner: banners, filter bar, legend, mode toggle and the Auto-Fill button (fixed state colours). */
QFrame[role="rotaErrorBanner"] { background: #FFEBEE; border: none; }
QFrame[role="rotaErrorBanner"] QLabel { background: transparent; color: #B71C1C; }
QFrame[role="rotaAmberBanner"] { background: #FFA000; border: none; }
QFrame[role="rotaAmberBanner"] QLabel { background: transparent; color: white; }
QFrame[role="rotaAmberBanner"] QPushButton { color: white; border: 1px solid white; border-radius: 6px; padding: 2px 10px; }
QFrame[role="rotaOrphanBanner"] { background: #FFF3E0; border: none; }
QFrame[role="rotaOrphanBanner"] QLabel { background: transparent; color: #E65100; }
QFrame[role="rotaFilterBar"] { background: $primaryContainer; border: none; }
QFrame[role="rotaFilterBar"] QLabel { background: transparent; color: $onPrimaryContainer; }
QFrame[role="rotaLegend"] { background: $surface; border: none; border-bottom: 1px solid $outline; }
QFrame[role="rotaLegend"] QLabel { background: transparent; color: $text; font-size: 8pt; }
QFrame[role="rotaLegend"] QToolButton { color: $text; }
QLabel[role="rotaCaption"] { color: $subdued; }
QLabel[role="rotaCaption"][draft="true"] { color: #FF9800; font-weight: 700; }
QPushButton[role="rotaSegment"] { border: 1px solid $outlineStrong; border-radius: 6px; padding: 4px 12px; }
QPushButton[role="rotaSegment"][mode="live"]:checked { background: #2196F3; color: white; border-color: #2196F3; }
QPushButton[role="rotaSegment"][mode="draft"]:checked { background: #FF9800; color: white; border-color: #FF9800; }
QPushButton[role="rotaFab"] { background: $primary; color: $onPrimary; border: none; border-radius: 16px;
                              padding: 12px 20px; font-weight: 600; }
QPushButton[role="rotaFab"]:disabled { background: $outlineStrong; color: $subdued; }
QWidget#rotaSidebar { background: $surface; border-right: 1px solid $outline; }
QDialog { background: $surface; }

/* Fields. */
QLineEdit { background: $surface; border: 1px solid $outlineStrong; border-radius: 8px; padding: 8px 10px; color: $text;
            selection-background-color: $primary; }
QLineEdit:focus { border: 2px solid $primary; padding: 7px 9px; }
QLineEdit[invalid="true"] { border: 2px solid $error; padding: 7px 9px; }
QCheckBox { spacing: 8px; }

/* Texts, by role. */
QLabel[role="fieldError"] { color: $error; font-size: 9pt; }
QLabel[role="subdued"] { color: $subdued; }
QLabel[role="note"] { color: $subdued; font-size: 9pt; }
QLabel[role="italicNote"] { color: $subdued; font-size: 9pt; font-style: italic; }
QLabel[role="errorNote"] { color: $error; font-size: 9pt; }
QDialog[role="photoViewer"], QScrollArea[role="photoViewer"], QLabel[role="photoViewer"] { background: #000000; color: #FFFFFF; }
QLabel[role="photoViewerTitle"] { color: #FFFFFF; font-weight: 600; background: transparent; }
QToolButton[role="brokenPhoto"] { background: $surfaceVariant; border-radius: 8px; color: $subdued; font-size: 8pt; }
QLabel[role="warningNote"] { color: $warning; font-size: 9pt; }
QLabel[role="error"] { color: $error; }
QLabel[role="errorBox"] { background: $errorContainer; color: $onErrorContainer; border-radius: 8px; padding: 10px 12px; }
QLabel[role="statusLine"] { color: $subdued; font-weight: 600; }
QLabel[role="statusLine"][tone="success"] { color: $success; }
QLabel[role="statusLine"][tone="warning"] { color: $warning; }
QLabel[role="statusLine"][tone="error"] { color: $error; }
QPushButton[variant="dateField"] { text-align: left; padding: 8px 12px; border: 1px solid $outline; border-radius: 8px; background: $surface; color: $text; }
QPushButton[variant="dateField"][empty="true"] { color: $subdued; }
QPushButton[variant="dateField"][invalid="true"] { border: 1px solid $error; }
QLabel[role="semibold"] { font-weight: 600; }
QLabel[role="bold"] { font-weight: 700; }
QLabel[role="strong"] { font-weight: 700; font-size: 11pt; }
QLabel[role="title"] { font-size: 18pt; font-weight: 600; }
QLabel[role="heading"] { font-size: 14pt; font-weight: 600; }
QLabel[role="dialogTitle"] { font-size: 13pt; font-weight: 600; }
QLabel[role="appBarTitle"] { font-size: 13pt; font-weight: 600; padding-left: 6px; }
QLabel[role="emptyTitle"] { color: $subdued; font-size: 14pt; font-weight: 600; }
QLabel[role="section"] { color: $subdued; font-size: 8pt; font-weight: 700; letter-spacing: 1px; padding: 12px 16px 4px 16px; }
QLabel[role="badge"] { background: $badge; color: $onBadge; border-radius: 9px; padding: 1px 6px; font-size: 8pt; font-weight: 700; }
QLabel[role="smallBadge"] { background: $badge; color: $onBadge; border-radius: 8px; padding: 0 4px; font-size: 7pt; font-weight: 700; }

/* Buttons, by variant. */
QPushButton { border-radius: 8px; padding: 8px 16px; border: 1px solid $outlineStrong; background: $surface; color: $text; }
QPushButton:hover { background: $surfaceVariant; }
QPushButton:disabled { color: $subdued; }
QPushButton[variant="filled"] { background: $primary; color: $onPrimary; border: none; font-weight: 600; }
QPushButton[variant="filled"]:hover { background: $primaryHover; }
QPushButton[variant="filled"]:disabled { background: $outlineStrong; color: $subdued; }
QPushButton[variant="danger"] { background: $error; color: $onError; border: none; font-weight: 600; }
QPushButton[variant="danger"]:disabled { background: $outlineStrong; color: $subdued; }
QPushButton[variant="text"] { border: none; background: transparent; color: $primary; padding: 6px 8px; }
QPushButton[variant="text"]:hover { background: $primaryContainer; }
QPushButton[variant="text"]:disabled { color: $subdued; }
QPushButton[variant="dangerText"] { border: none; background: transparent; color: $error; padding: 6px 8px; }
QPushButton[variant="dangerText"]:hover { background: $errorContainer; }
QPushButton[variant="chip"] { border-radius: 14px; padding: 4px 12px; border: 1px solid $outline; background: transparent; }
QPushButton[variant="chip"]:checked { background: $primaryContainer; color: $onPrimaryContainer; border-color: $primary; }
QPushButton[role="listRow"] { text-align: left; padding: 10px 12px; border: none; border-radius: 10px;
                              background: transparent; }
QPushButton[role="listRow"]:hover { background: $surfaceVariant; }
QPushButton[role="pinKey"] { border-radius: 32px; font-size: 20px; padding: 0; }
QPushButton[role="pinKey"]:pressed { background: $primaryContainer; }
QToolButton { border: none; border-radius: 8px; padding: 4px; background: transparent; color: $text; }
QToolButton:hover { background: $surfaceVariant; }
QToolButton#navItem { text-align: left; padding: 8px 12px; border-radius: 10px; margin: 1px 8px; }
QToolButton#navItem:checked { background: $primaryContainer; color: $onPrimaryContainer; font-weight: 600; }
QToolButton#railItem { padding: 6px 2px; border-radius: 12px; font-size: 8pt; }
QToolButton#railItem:checked { background: $primaryContainer; color: $onPrimaryContainer; font-weight: 600; }
QToolButton#signOutItem { color: $error; text-align: left; padding: 8px 12px; border-radius: 10px; margin: 1px 8px; }

/* Lists and scrolling. */
QListView[role="tiles"] { background: $surface; border: none; }
QListView[role="cards"] { background: $background; border: none; }
QListView[role="dialogLines"] { background: transparent; border: none; }
QListView[role="tiles"] QScrollBar:vertical { width: 10px; margin: 2px; }
/* A drop-down over a long list opens below its face, a page of rows at a time. */
QComboBox[role="longList"] { combobox-popup: 0; }
QScrollArea { border: none; background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 1px 2px; }
QScrollBar::handle:vertical { background: $outlineStrong; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:horizontal { background: $outlineStrong; border-radius: 3px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
/* Tooltips: the palette's tooltip roles and this rule name the same two colours, so every tip reads. */
QToolTip { background: $toolTipBase; color: $toolTipText; border: 1px solid $outlineStrong; padding: 4px 8px; }

/* Address suggestions under an address box. */
QListView[role="suggestions"] { background: $surface; border: 1px solid $outline; border-radius: 4px; }
QProgressBar[role="thinProgress"] { border: none; background: $outline; max-height: 2px; }
QProgressBar[role="thinProgress"]::chunk { background: $primary; }

/* The transient bar: neutral, error, warning, success, highlight. */
QLabel#snackBar { background: $text; color: $surface; border-radius: 8px; padding: 12px 16px; font-size: 10pt; }
QLabel#snackBar[kind="error"] { background: $error; color: $onError; }
QLabel#snackBar[kind="warning"] { background: #e06c00; color: #ffffff; }
QLabel#snackBar[kind="success"] { background: #2e7d32; color: #ffffff; }
QLabel#snackBar[kind="highlight"] { background: #ff8f00; color: #1c2330; }

/* The rota planner's publish and Auto-Fill dialogs: chips of figures, the legal-rules banner. */
QFrame[role="figureChip"] { background: $surfaceVariant; border: 1px solid $outline; border-radius: 10px; }
QFrame[role="figureChip"] QLabel { background: transparent; border: none; font-size: 9pt; }
QFrame[role="figureChip"][tone="error"] QLabel[role="chipText"] { color: $error; }
QFrame[role="figureChip"][tone="warning"] QLabel[role="chipText"] { color: $warning; }
QFrame[role="legalRulesBanner"] { background: #d32f2f; border: none; }
QFrame[role="legalRulesBanner"] QLabel { background: transparent; color: #ffffff; font-weight: 700; }
QFrame[role="legalRulesBanner"] QPushButton { background: transparent; color: #ffffff; border: 1px solid #ffffff;
                                              padding: 4px 12px; }
QFrame[role="legalRulesBanner"] QPushButton:disabled { color: #ffcdd2; border-color: #ffcdd2; }
QListView[role="previewRows"] { background: $surface; border: 1px solid $outline; border-radius: 8px; }

/* The state chip of a signed-off or auto-submitted record. */
QWidget[role="stateChip"] { background: $surfaceVariant; border: 1px solid $outline; border-radius: 9px; }
QWidget[role="stateChip"] QLabel { color: $subdued; font-size: 9pt; background: transparent; border: none; }
QWidget[role="stateChip"][alert="true"] { background: $errorContainer; border: 1px solid $errorContainer; }
QWidget[role="stateChip"][alert="true"] QLabel { color: $onErrorContainer; }

/* Scheduling rule cards: locked and informational cards, weight chips and the ladder's place badge. */
QFrame[role="card"][tone="locked"] { background: $surfaceVariant; }
QFrame[role="card"][tone="info"] { background: $primaryContainer; }
QFrame[role="card"][tone="danger"] { background: $errorContainer; }
QLabel[role="dialogTitle"][tone="error"] { color: $error; }
QFrame[role="card"][tone="danger"] QLabel { background: transparent; }
QFrame[role="toolTile"] { background: transparent; border: none; border-radius: 12px; }
QFrame[role="toolTile"]:hover, QFrame[role="toolTile"]:focus { background: $surfaceVariant; }
QFrame[role="card"][tone="locked"] QLabel, QFrame[role="card"][tone="info"] QLabel { background: transparent; }
QLabel[role="tag"][tone="success"] { background: #1f4caf50; color: $success; border: 1px solid #664caf50; }
QLabel[role="tag"][tone="danger"] { background: $errorContainer; color: $onErrorContainer; }
QLabel[role="rank"] { background: $primary; color: $onPrimary; border-radius: 12px; font-size: 9pt; font-weight: 700; }
QLabel[role="rank"][off="true"] { background: $outlineStrong; color: $surface; }
QToolButton[role="sidebarTab"] { border: none; border-bottom: 2px solid transparent; background: transparent;
                                 color: #9e9e9e; font-size: 8pt; font-weight: 700; padding: 4px 0; }
QToolButton[role="sidebarTab"][selected="true"] { color: #2196f3; border-bottom: 2px solid #2196f3; }
QWidget#staffSidebar { background: $surface; border-right: 1px solid $outline; }
QWidget#staffSheet { background: $surface; border-top-left-radius: 16px; border-top-right-radius: 16px; }
QFrame#staffSheetGrabBar { background: #bdbdbd; border-radius: 2px; }
QToolButton[role="conflictHeading"] { border: none; border-top: 1px solid $outline; background: $surface;
                                      color: #4caf50; font-weight: 700; text-align: left; padding: 6px 16px; }
QToolButton[role="conflictHeading"][alert="true"] { color: #ef6c00; }

/* The help page over the window. */
QWidget#helpDialog { background: $dialogScrim; }
QFrame#helpCard { background: $surface; border: 1px solid $outline; border-radius: 16px; }
QFrame#helpCard QLabel { background: transparent; color: $text; }
QLabel#helpSectionHeading { font-weight: 700; }
QLabel#helpTitle { font-size: 14pt; font-weight: 600; }
QScrollArea#helpScroll, QWidget#helpContent { background: transparent; border: none; }
QWidget#helpDialog QScrollBar:vertical { margin: 0; }
QPushButton#helpGotIt { font-weight: 600; padding: 8px 16px; }

/* Compliance centre: cards with an accent edge, their texts, the callout and the caveats box. */
QFrame[role="centreCard"] { background: $surface; border: 1px solid $outline; border-left: 4px solid $outlineStrong;
                            border-radius: 12px; }
QFrame[role="centreCard"][accent="red"] { border-left-color: $error; }
QFrame[role="centreCard"][accent="orange"] { border-left-color: $warning; }
QFrame[role="centreCard"][accent="green"] { border-left-color: $success; }
QFrame[role="centreCard"][accent="grey"] { border-left-color: $subdued; }
QFrame[role="centreCard"] QLabel, QFrame[role="centreCard"] QToolButton { background: transparent; border: none; }
QFrame[role="centreInnerCard"] { background: $surfaceVariant; border: 1px solid $outline; border-radius: 8px; }
QFrame[role="centreInnerCard"] QLabel { background: transparent; border: none; }
QLabel[role="centreCardTitle"] { font-size: 12pt; font-weight: 700; }
QLabel[role="centreHeadline"] { font-size: 24pt; font-weight: 700; }
QLabel[role="centreLarge"] { font-size: 11pt; }
QLabel[role="centreLargeStrong"] { font-size: 11pt; font-weight: 600; }
QLabel[role="centreSubheading"] { color: $subdued; font-size: 9pt; font-weight: 700; }
QLabel[role="centreSmall"] { font-size: 9pt; }
QLabel[role="centreSmallMuted"] { color: $subdued; font-size: 9pt; }
QLabel[role="centreSmallItalic"] { color: $subdued; font-size: 9pt; font-style: italic; }
QLabel[role="centreItalic"] { font-style: italic; }
QLabel[role="centreBold"] { font-weight: 700; }
QLabel[role="centreError"] { color: $error; }
QLabel[role="centreSectionTitle"] { font-size: 13pt; font-weight: 700; }
QLabel[role="centreAsAt"] { font-size: 12pt; font-weight: 700; }
QToolButton[role="centreExpander"] { text-align: left; font-weight: 700; padding: 4px 0; }
QFrame[role="centreCallout"] { background: $warningContainer; border: 1px solid $warningOutline; border-radius: 8px; }
QFrame[role="centreCallout"] QLabel { background: transparent; border: none; color: $text; }
QFrame[role="centreCaveats"] { background: $surfaceVariant; border: 1px solid $outlineStrong; border-radius: 8px; }
QFrame[role="centreCaveats"] QLabel { background: transparent; border: none; font-size: 9pt; }
/* Data protection, retention and regulatory updates: cards in the container tones, chips, headings. */
QFrame[role="dpCard"] { background: $surface; border: 1px solid $outline; border-radius: 12px; }
QFrame[role="dpCard"][tone="primary"] { background: $primaryContainer; border-color: $primaryContainer; }
QFrame[role="dpCard"][tone="error"] { background: $errorContainer; border-color: $errorContainer; }
QFrame[role="dpCard"] QLabel { background: transparent; border: none; }
QFrame[role="dpCard"][tone="primary"] QLabel { color: $onPrimaryContainer; }
QFrame[role="dpCard"][tone="error"] QLabel { color: $onErrorContainer; }
QLabel[role="dpChip"], QFrame[role="dpCard"] QLabel[role="dpChip"] { background: $surfaceVariant; color: $text;
  border: 1px solid $outline; border-radius: 8px; padding: 1px 8px; font-size: 9pt; }
QLabel[role="dpChip"][tone="primary"], QFrame[role="dpCard"] QLabel[role="dpChip"][tone="primary"] {
  background: $primaryContainer; color: $onPrimaryContainer; border-color: $primaryContainer; }
QLabel[role="dpChip"][tone="error"], QFrame[role="dpCard"] QLabel[role="dpChip"][tone="error"] {
  background: $errorContainer; color: $onErrorContainer; border-color: $errorContainer; }
QLabel[role="dpHeading"] { font-size: 13pt; font-weight: 700; }
QLabel[role="dpTitle"], QFrame[role="dpCard"] QLabel[role="dpTitle"] { font-size: 11pt; font-weight: 700; }
QLabel[role="dpLarge"], QFrame[role="dpCard"] QLabel[role="dpLarge"] { font-size: 20pt; font-weight: 700; }
QLabel[role="dpMuted"], QFrame[role="dpCard"] QLabel[role="dpMuted"] { color: $subdued; font-size: 9pt; }
QLabel[role="dpError"], QFrame[role="dpCard"] QLabel[role="dpError"] { color: $error; }
QLabel[role="dpPrimary"], QFrame[role="dpCard"] QLabel[role="dpPrimary"] { color: $primary; }
QLabel[role="dpWarning"], QFrame[role="dpCard"] QLabel[role="dpWarning"] { color: $warning; font-weight: 600; }
QLabel[role="dpItalic"], QFrame[role="dpCard"] QLabel[role="dpItalic"] { font-style: italic; }
QLabel[role="dpBold"], QFrame[role="dpCard"] QLabel[role="dpBold"] { font-weight: 700; }
QLabel[role="dpLabel"], QFrame[role="dpCard"] QLabel[role="dpLabel"] { color: $subdued; font-size: 9pt; font-weight: 700; }
QPlainTextEdit[role="dpMono"], QLabel[role="dpMono"] { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: 12px; }
/* The Bulk Data page: its action cards (a tinted icon square and a filled button in the card's colour). */
QLabel[role="bulkTitle"] { font-size: 20pt; font-weight: 700; }
QLabel[role="bulkSection"] { font-size: 13pt; font-weight: 700; }
QLabel[role="bulkSection"][tone="danger"] { color: $error; }
QLabel[role="bulkCardHeading"] { font-size: 12pt; font-weight: 700; }
QLabel[role="bulkIcon"] { border-radius: 10px; }
QLabel[role="bulkIcon"][tone="blue"] { background: $bulkBlueTint; }
QLabel[role="bulkIcon"][tone="deepPurple"] { background: $bulkDeepPurpleTint; }
QLabel[role="bulkIcon"][tone="indigo"] { background: $bulkIndigoTint; }
QLabel[role="bulkIcon"][tone="green"] { background: $bulkGreenTint; }
QLabel[role="bulkIcon"][tone="red"] { background: $bulkRedTint; }
QLabel[role="bulkIcon"][tone="darkRed"] { background: $bulkDarkRedTint; }
QPushButton[variant="bulkAction"] { color: $inkOnStrong; border: none; border-radius: 8px; padding: 9px 14px; font-weight: 600; }
QPushButton[variant="bulkAction"][tone="blue"] { background: $bulkBlue; }
QPushButton[variant="bulkAction"][tone="deepPurple"] { background: $bulkDeepPurple; }
QPushButton[variant="bulkAction"][tone="indigo"] { background: $bulkIndigo; }
QPushButton[variant="bulkAction"][tone="green"] { background: $bulkGreen; }
QPushButton[variant="bulkAction"][tone="red"] { background: $bulkRed; }
QPushButton[variant="bulkAction"][tone="darkRed"] { background: $bulkDarkRed; }
QPushButton[variant="bulkAction"]:disabled { background: $outlineStrong; color: $subdued; }
)"_s;
    // One pass over the sheet: each "$" takes the longest token name it starts with, as replacing the
    // tokens one after another in the order above would (the sheet is long, the tokens many).
    std::vector<std::pair<QStringView, QString>> byName;
    // The names are stored as views into the strings held by tokens, so tokens must outlive this
    // list and stay unchanged while it is in use.
    byName.reserve(tokens.size());
    // Colours are written as #AARRGGBB, alpha first, which Qt style sheets accept. The plain
    // #RRGGBB form would lose the opacity of the scrims and tints. Converting here formats each
    // colour once, however often the sheet names it.
    for (const auto &[name, color] : tokens)
        byName.emplace_back(name, color.name(QColor::HexArgb));
    QString out;
    // Only an estimate: "$text" grows from 5 characters to 9, while "$primaryContainer" shrinks
    // from 17 to 9. Appending still enlarges the buffer if it runs short.
    out.reserve(sheet.size());
    const QStringView text(sheet);
    // Everything before this position has already been written to out. Each turn of the loop moves
    // it at least one character past the "$" just found, so the scan always ends.
    qsizetype from = 0;
    // Worked through on "color: $primaryContainer; }": the "$" is at 7, so "color: " is copied
    // first. The rest starts with both "primary" (7 characters) and "primaryContainer" (16); the
    // longer wins, its colour is written, and the scan goes on at 7 + 1 + 16 = 24, the semicolon.
    for (qsizetype at = text.indexOf(u'$'); at >= 0; at = text.indexOf(u'$', from)) {
        out.append(text.mid(from, at - from));
        const QStringView rest = text.mid(at + 1);
        // Points into byName, which no longer grows at this stage, so the address stays valid.
        // Null means that no token fits this "$".
        const std::pair<QStringView, QString> *match = nullptr;
        for (const auto &token : byName) {
            // Comparing lengths makes the result independent of the list's order. Without it
            // "$surfaceVariant" could end up as the surface colour followed by a stray "Variant".
            // Only the start is compared, with no check for a word end, so "$text" followed
            // directly by more letters would still be taken as the text token.
            if (rest.startsWith(token.first) && (!match || token.first.size() > match->first.size()))
                match = &token;
        }
        if (match) {
            // The inserted colour is not scanned again, and it contains no "$", so the outcome
            // equals that of successive replacements.
            out.append(match->second);
            from = at + 1 + match->first.size();
        } else {
            // An unknown name stays in the sheet as written, "$" included; only the "$" is stepped
            // over here, and the name follows with the next copied stretch.
            out.append(u'$');
            from = at + 1;
        }
    }
    // Copies what follows the last token. If the sheet had no "$" at all, this is the whole text.
    out.append(text.mid(from));
    return out;
}

// Returns a snapshot: a caller that keeps it goes on holding the old colours after a mode change
// and has to ask again. The mode comes from ThemeService while apply() uses its own argument, so
// these colours match the installed sheet only while the two agree.
ShellColors ShellTheme::current()
{
    return colors(ThemeService::instance().isDark());
}

// Installs style, palette, tooltip palette, font and sheet for one mode. It may be called again
// for each change of mode, as every part is replaced by a newly built one. It needs the live
// application object and, like other widget code, must run on the GUI thread.
void ShellTheme::apply(QApplication &app, bool dark)
{
    const ShellColors c = colors(dark);
    // The application takes ownership of the style and deletes the one it replaces, so there is no
    // delete here. A new object is needed for each mode because ShellStyle fixes its dark flag at
    // construction. It goes in before the palette, since a style may adjust the application's
    // palette while it is being installed.
    app.setStyle(new ShellStyle(dark));

    // The palette covers what the sheet does not style, such as views and controls that Fusion
    // paints itself. Its roles use the same colour set as the sheet, so styled and unstyled
    // widgets match.
    QPalette p;
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.surfaceVariant);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::PlaceholderText, c.subdued);
    p.setColor(QPalette::Button, c.surface);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    // Uses the same helpers as the sheet's tip tokens. The finished palette is also handed to
    // QToolTip below, so both roles must be set before that call.
    p.setColor(QPalette::ToolTipBase, toolTipBase(c));
    p.setColor(QPalette::ToolTipText, toolTipText(c));
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::Mid, c.outline);
    p.setColor(QPalette::Dark, c.outlineStrong);
    // The two-argument setColor calls above fill the Active, Inactive and Disabled groups alike.
    // These three lines must therefore come after them, or the normal text colour would overwrite
    // the subdued one for disabled widgets.
    p.setColor(QPalette::Disabled, QPalette::Text, c.subdued);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.subdued);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.subdued);
    app.setPalette(p);
    // The tip label takes its palette from QToolTip's own copy, which an application palette does not reach.
    QToolTip::setPalette(p);

    // Starts from the application's present font, so its family and other attributes are kept and
    // only the size may change.
    QFont font = app.font();
    // Raises small defaults to 10 points and leaves larger ones alone: 9 becomes 10, 11 stays 11.
    // A font sized in pixels reports -1 here, so it also gets 10 points. Running this again
    // changes nothing further.
    if (font.pointSizeF() < 10)
        font.setPointSizeF(10);
    app.setFont(font);

    // Comes last, once the style and palette it works on top of are in place. Setting it makes Qt
    // restyle the widgets that already exist, which is how open windows change mode.
    app.setStyleSheet(styleSheet(dark));
}

// Use this instead of a plain setProperty when a rule of the sheet depends on the property, for
// example "invalid" on a QLineEdit. Qt does not match attribute selectors again when a property
// changes, so the widget would otherwise keep its old look. The widget must not be null.
void ShellTheme::setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    // An unchanged value ends here, which spares the walk over the subtree when callers set the
    // same state repeatedly. A property that was never set reads as an invalid QVariant, so its
    // first real value counts as a change.
    if (widget->property(name) == value)
        return;
    // Must come before the restyling, because polish reads the property's current value to choose
    // the rules.
    widget->setProperty(name, value);
    // Rules of the sheet may key descendants on it ("[alert=\"true\"] QLabel"): restyle them too.
    QList<QWidget *> restyle = widget->findChildren<QWidget *>();
    // findChildren returns descendants at every depth but not the widget itself, so it is added
    // here, at the front, to be restyled before its children. The cost grows with the subtree:
    // setting a property on a whole page restyles everything in it.
    restyle.prepend(widget);
    // as_const lets the loop read the list without making Qt detach, and so copy, its shared data.
    for (QWidget *w : std::as_const(restyle)) {
        // unpolish drops what the style had set up for the widget under the old value, and polish
        // then matches the rules afresh, so the order matters. The style is asked of each widget
        // in turn, as a child may have one of its own.
        w->style()->unpolish(w);
        w->style()->polish(w);
        // Only schedules a repaint, so several property changes made in a row are normally painted
        // once, when control returns to the event loop.
        w->update();
    }
}
