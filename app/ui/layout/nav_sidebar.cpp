/*
 * Lays out a fixed-width column: a header with logo, organisation name, role and bell, then a
 * scrolling list of destinations under section headings, then the theme and sign-out buttons.
 * Setters store what they are given and redraw the part concerned, while clicks leave as signals
 * and do not move the highlight themselves. Destination buttons are thrown away and rebuilt when
 * the list or the theme changes, then given the stored selection and leave count again. The logo
 * arrives asynchronously: the header is drawn at once with a fallback icon and redrawn when the
 * fetched image still matches the wanted address.
 */
#include "app/ui/layout/nav_sidebar.h"

#include "app/services/images/image_loader.h"
#include "app/services/theme_service.h"
#include "app/ui/layout/notification_bell.h"
#include "app/ui/layout/shell_status_source.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/button_text.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/divider_line.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
QFrame *sidebarDivider(QWidget *parent)
{
    auto *line = dividerLine(parent);
    line->setObjectName(u"divider"_s);
    return line;
}

/// The style sets icon and text nearly touching; the icon carries its own gap on the right.
constexpr int sidebarIconGap = 10;

// Copies the icon to the left of a wider transparent pixmap. Sizes are logical and multiplied by
// the icon's own pixel ratio: at ratio 2 the result is 60 x 40 pixels, shown as 30 x 20, with the
// rightmost 10 left empty. The source rectangle is in the icon's real pixels, the target in
// logical units.
QPixmap sidebarPaddedIcon(const QPixmap &icon)
{
    const qreal dpr = icon.devicePixelRatio();
    QPixmap padded(qRound((20 + sidebarIconGap) * dpr), qRound(20 * dpr));
    padded.setDevicePixelRatio(dpr);
    padded.fill(Qt::transparent);
    QPainter painter(&padded);
    painter.drawPixmap(QRectF(0, 0, 20, 20), icon, QRectF(icon.rect()));
    return padded;
}

QToolButton *sidebarButton(QWidget *parent, const QString &objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Has to match the padded pixmap's logical size of 30 x 20; a smaller value would shrink the
    // icon together with its gap.
    button->setIconSize(QSize(20 + sidebarIconGap, 20));
    button->setMinimumHeight(38);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

NavSidebar::NavSidebar(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"sidebar"_s);
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(260);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 16, 8, 12);
    headerLayout->setSpacing(10);
    m_logoLabel = new QLabel(header);
    m_logoLabel->setObjectName(u"sidebarLogo"_s);
    m_logoLabel->setFixedSize(40, 40);
    headerLayout->addWidget(m_logoLabel);
    auto *names = new QVBoxLayout();
    names->setSpacing(0);
    m_orgLabel = new QLabel(header);
    m_orgLabel->setObjectName(u"sidebarOrgName"_s);
    m_orgLabel->setProperty("role", u"strong"_s);
    // A long name wraps to a second line and is then cut with an ellipsis (the whole name in the
    // tooltip) instead of pushing the bell out or being clipped mid-letter.
    m_orgLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_orgLabel->setWordWrap(true);
    // The fitted text depends on the label's width and font, which change without any setter being
    // called, so eventFilter watches for that.
    m_orgLabel->installEventFilter(this);
    m_roleLabel = new QLabel(header);
    m_roleLabel->setObjectName(u"sidebarRole"_s);
    m_roleLabel->setProperty("role", u"subdued"_s);
    names->addWidget(m_orgLabel);
    names->addWidget(m_roleLabel);
    headerLayout->addLayout(names, 1);
    m_bell = new NotificationBell(header);
    connect(m_bell, &QToolButton::clicked, this, &NavSidebar::bellClicked);
    headerLayout->addWidget(m_bell);
    outer->addWidget(header);
    outer->addWidget(sidebarDivider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A slim bar (see the theme) shows that more destinations follow below the fold.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_itemsHost = new QWidget(scroll);
    // Same object name as the sidebar itself, so style rules for that name also match the scrolled
    // area.
    m_itemsHost->setObjectName(u"sidebar"_s);
    m_itemsHost->setAttribute(Qt::WA_StyledBackground);
    m_itemsLayout = new QVBoxLayout(m_itemsHost);
    m_itemsLayout->setContentsMargins(0, 4, 0, 8);
    m_itemsLayout->setSpacing(0);
    scroll->setWidget(m_itemsHost);
    outer->addWidget(scroll, 1);

    outer->addWidget(sidebarDivider(this));
    outer->addSpacing(6);
    m_themeButton = sidebarButton(this, u"navItem"_s);
    m_themeButton->setProperty("shellRole", u"themeSwitch"_s);
    connect(m_themeButton, &QToolButton::clicked, this, &NavSidebar::themeToggleClicked);
    outer->addWidget(m_themeButton);
    m_signOutButton = sidebarButton(this, u"signOutItem"_s);
    m_signOutButton->setText(u"Sign Out"_s);
    connect(m_signOutButton, &QToolButton::clicked, this, &NavSidebar::signOutClicked);
    outer->addWidget(m_signOutButton);

    // Needs the header labels, the bell, both buttons and the items layout, so it can only run
    // once everything above is built.
    refreshTheme();
}

void NavSidebar::setDestinations(const QList<AppScreen> &screens, const QString &clientsWord)
{
    // Skips the rebuild when nothing changed, so existing buttons and pointers to them stay valid.
    if (screens == m_screens && clientsWord == m_clientsWord)
        return;
    m_screens = screens;
    m_clientsWord = clientsWord;
    rebuildItems();
}

void NavSidebar::setSelected(std::optional<AppScreen> screen)
{
    // Remembered as well as applied, because rebuildItems and the click handler both read it
    // later.
    m_selected = screen;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.value()->setChecked(screen && static_cast<int>(*screen) == it.key());
}

void NavSidebar::setPendingLeaveCount(std::optional<int> count)
{
    // Kept even when there is no badge yet; rebuildItems passes it on to a badge made later.
    m_pendingLeave = count;
    if (!m_leaveBadge)
        return;
    const QString text = shellBadgeText(count);
    m_leaveBadge->setText(text);
    m_leaveBadge->setVisible(!text.isEmpty());
}

void NavSidebar::setUnreadCount(std::optional<int> count)
{
    m_bell->setUnreadCount(count);
}

void NavSidebar::setOrganisation(const std::optional<QString> &name, const QUrl &logo)
{
    m_orgName = name;
    m_logo = logo;
    // Shows the new name at once, with the business icon unless this logo was the last one
    // fetched. The fetch is not waited for and redraws the header itself when it succeeds.
    updateHeader();
    fetchLogo();
}

void NavSidebar::setRole(const QString &role)
{
    m_role = role;
    updateHeader();
}

// Fits the name, sets the role (an empty one reads "Staff") and paints the round logo. It reads
// only stored state, so it can be called again whenever name, role, logo or theme changes.
void NavSidebar::updateHeader()
{
    const ShellColors c = ShellTheme::current();
    elideOrganisationName();
    m_roleLabel->setText(m_role.isEmpty() ? u"Staff"_s : m_role);

    const qreal dpr = devicePixelRatioF();
    // Allocated in device pixels but painted in logical ones: at a ratio of 1.5 the pixmap is 60 x
    // 60 pixels, while the drawing below still works in a 40 x 40 square.
    QPixmap circle(qRound(40 * dpr), qRound(40 * dpr));
    circle.fill(Qt::transparent);
    circle.setDevicePixelRatio(dpr);
    QPainter painter(&circle);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, 40, 40));
    // The stored image counts only if it was fetched for the present address; otherwise a previous
    // organisation's logo would appear beside the new name.
    if (!m_logoPixmap.isNull() && m_fetchedLogo == m_logo && !m_logo.isEmpty()) {
        painter.setClipPath(clip);
        painter.drawPixmap(QRectF(0, 0, 40, 40), m_logoPixmap, QRectF(m_logoPixmap.rect()));
    } else {
        painter.fillPath(clip, c.primaryContainer);
        // Centres the 22-wide icon in the 40-wide circle: (40 - 22) / 2 = 9.
        painter.drawPixmap(QPointF(9, 9), ShellIcons::pixmap(u"business"_s, c.primary, 22, dpr));
    }
    // Painting has to finish before the pixmap is handed to the label.
    painter.end();
    m_logoLabel->setPixmap(circle);
}

void NavSidebar::elideOrganisationName()
{
    const QString full = m_orgName ? *m_orgName : u"Loading..."_s;
    // Before the first layout the label has no width yet; the resize that follows fits it again.
    const int width = m_orgLabel->isVisible() && m_orgLabel->width() > 0 ? m_orgLabel->width() : 136;
    const QFontMetrics metrics = m_orgLabel->fontMetrics();
    // The box is made very tall so that only the width forces wrapping; the resulting height is
    // then compared with two lines of the label's font.
    const auto fits = [&](const QString &text) {
        return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height()
               <= 2 * metrics.lineSpacing();
    };
    // Up to two lines; a longer name loses words from its end, with the whole name in the tooltip.
    QString shown = full;
    // Each pass makes the text at least one character shorter, so the loop ends, at worst with the
    // ellipsis alone. "Alpha Beta Gamma" becomes "Alpha Beta…", then "Alpha…"; with no space left
    // it goes on letter by letter, "Alph…", "Alp…". Searching from the second last character keeps
    // the position valid and leaves room for the ellipsis.
    while (!fits(shown) && shown.size() > 1) {
        const qsizetype cut = shown.lastIndexOf(u' ', shown.size() - 2);
        shown = (cut > 0 ? shown.left(cut) : shown.left(shown.size() - 2)).trimmed() + u"\u2026"_s;
    }
    m_orgLabel->setText(shown);
    m_orgLabel->setToolTip(shown == full ? QString() : full);
}

// Refits the name whenever its width or font may have changed. Show matters too, because a hidden
// label is fitted to the fallback width and not to its real one. The event is only observed and
// still reaches the label.
bool NavSidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_orgLabel
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::FontChange
            || event->type() == QEvent::StyleChange))
        elideOrganisationName();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> NavSidebar::fetchLogo()
{
    // Nothing to do without a usable address or when this logo is already held. A failed load
    // leaves m_fetchedLogo alone, so a later setOrganisation with the same address tries again.
    if (m_logo.isEmpty() || m_logo == m_fetchedLogo || !m_logo.isValid())
        co_return;
    // Copied because m_logo may be replaced while the load is pending; the comparison afterwards
    // needs the address this load was started for.
    const QUrl wanted = m_logo;
    // The sidebar may be destroyed during the wait, so after the co_await members are reached only
    // through this pointer, once it has been checked.
    QPointer<NavSidebar> self(this);
    // Twice the shown size, for sharp edges on high-density screens.
    const QImage loaded = co_await ImageLoader::instance().load(wanted, QSize(80, 80));
    // A logo that cannot be fetched or read leaves the business icon in place; a newer address wins.
    if (!self || loaded.isNull() || wanted != self->m_logo)
        co_return;
    self->m_logoPixmap = QPixmap::fromImage(loaded);
    // Image and address are set together before the redraw, since updateHeader uses the image only
    // when both agree.
    self->m_fetchedLogo = wanted;
    self->updateHeader();
}

void NavSidebar::refreshTheme()
{
    const ShellColors c = ShellTheme::current();
    const bool dark = ThemeService::instance().isDark();
    // The text and icon name the mode a click leads to, not the one in force.
    m_themeButton->setText(dark ? u"Light Mode"_s : u"Dark Mode"_s);
    m_themeButton->setIcon(
        QIcon(sidebarPaddedIcon(ShellIcons::pixmap(dark ? u"light_mode"_s : u"dark_mode"_s, c.subdued, 20, 2.0))));
    m_signOutButton->setIcon(QIcon(sidebarPaddedIcon(ShellIcons::pixmap(u"logout"_s, c.error, 20, 2.0))));
    m_bell->refreshIcon();
    updateHeader();
    // Colours are baked into the item icons, so they have to be made anew for the theme.
    rebuildItems();
}

void NavSidebar::rebuildItems()
{
    const ShellColors c = ShellTheme::current();
    while (QLayoutItem *item = m_itemsLayout->takeAt(0)) {
        // The layout does not own its widgets, so headings and buttons are deleted here along with
        // their layout items; a badge goes with its parent button.
        delete item->widget();
        delete item;
    }
    m_items.clear();
    m_leaveBadge = nullptr;

    QString section;
    for (AppScreen screen : m_screens) {
        const AppScreenInfo &info = appScreenInfo(screen);
        if (info.section.isEmpty())
            continue;
        // A heading is added whenever the section differs from the previous item's, so
        // destinations of one section must stand next to each other: the order A, A, B gives two
        // headings, A, B, A gives three.
        if (info.section != section) {
            section = info.section;
            auto *heading = new QLabel(section, m_itemsHost);
            heading->setProperty("role", u"section"_s);
            m_itemsLayout->addWidget(heading);
        }
        QToolButton *button = sidebarButton(m_itemsHost, u"navItem"_s);
        button->setCheckable(true);
        // In an exclusive group the checked button cannot be unchecked, but setSelected must be
        // able to leave no item highlighted.
        button->setAutoExclusive(false);
        button->setText(buttonText(appScreenLabel(screen, m_clientsWord)));
        button->setProperty("appScreen", static_cast<int>(screen));
        QIcon icon;
        icon.addPixmap(sidebarPaddedIcon(ShellIcons::pixmap(info.icon, c.subdued, 20, 2.0)), QIcon::Normal, QIcon::Off);
        icon.addPixmap(sidebarPaddedIcon(ShellIcons::pixmap(info.icon, c.onPrimaryContainer, 20, 2.0)), QIcon::Normal,
                       QIcon::On);
        button->setIcon(icon);
        connect(button, &QToolButton::clicked, this, [this, screen, button] {
            // Undoes the toggle the click has just made, so the highlight keeps following
            // m_selected until setSelected changes it.
            button->setChecked(m_selected == screen);
            Q_EMIT destinationChosen(screen);
        });
        if (info.pendingLeaveBadge) {
            // A layout on the button itself: the stretch pushes the badge to the right, 12 from
            // the edge, and resizes it as its text changes.
            auto *badgeRow = new QHBoxLayout(button);
            badgeRow->setContentsMargins(0, 0, 12, 0);
            badgeRow->addStretch();
            auto *badge = new QLabel(button);
            badge->setObjectName(u"holidaysBadge"_s);
            // Lets clicks on the badge reach the button beneath it.
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            badge->setAlignment(Qt::AlignCenter);
            badge->setMinimumWidth(22);
            badge->setProperty("role", u"badge"_s);
            badgeRow->addWidget(badge);
            m_leaveBadge = badge;
        }
        m_items.insert(static_cast<int>(screen), button);
        m_itemsLayout->addWidget(button);
    }
    // Keeps the items at the top when the list is shorter than the area; the clearing loop removed
    // the previous stretch.
    m_itemsLayout->addStretch();
    setSelected(m_selected);
    setPendingLeaveCount(m_pendingLeave);
}
