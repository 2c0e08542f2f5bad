/*
 * Builds a narrow column with the bell on top, a scrolling list of checkable destination buttons
 * in the middle, and the theme and sign-out buttons at the foot. Callers push in the destinations,
 * the selection and the two counts; clicks go back out as signals, and the highlight moves only
 * through setSelected. The destination buttons are disposable: a changed list or a theme refresh
 * deletes them and builds new ones from the stored members, after which the selection and the
 * leave count are applied again. The unread count goes straight to the bell.
 */
#include "app/ui/layout/nav_rail.h"

#include "app/services/theme_service.h"
#include "app/ui/layout/notification_bell.h"
#include "app/ui/layout/shell_status_source.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/button_text.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/divider_line.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
/// Room for an item's label inside the rail's column.
constexpr int railLabelWidth = 80;
} // namespace

NavRail::NavRail(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"rail"_s);
    // A plain QWidget subclass paints no style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(96);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 10, 4, 10);
    outer->setSpacing(4);
    m_bell = new NotificationBell(this);
    connect(m_bell, &QToolButton::clicked, this, &NavRail::bellClicked);
    outer->addWidget(m_bell, 0, Qt::AlignHCenter);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"railScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolls with the wheel; a bar would eat the narrow column.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_itemsHost = new QWidget(scroll);
    // Shares the rail's object name, so a style rule written for that name matches the scrolled
    // area as well.
    m_itemsHost->setObjectName(u"rail"_s);
    m_itemsHost->setAttribute(Qt::WA_StyledBackground);
    m_itemsLayout = new QVBoxLayout(m_itemsHost);
    m_itemsLayout->setContentsMargins(0, 0, 0, 0);
    m_itemsLayout->setSpacing(2);
    scroll->setWidget(m_itemsHost);
    outer->addWidget(scroll, 1);
    auto *divider = dividerLine(this);
    divider->setObjectName(u"divider"_s);
    outer->addWidget(divider);

    m_themeButton = new QToolButton(this);
    m_themeButton->setObjectName(u"railThemeButton"_s);
    m_themeButton->setIconSize(QSize(22, 22));
    connect(m_themeButton, &QToolButton::clicked, this, &NavRail::themeToggleClicked);
    outer->addWidget(m_themeButton, 0, Qt::AlignHCenter);
    m_signOutButton = new QToolButton(this);
    m_signOutButton->setObjectName(u"railSignOutButton"_s);
    m_signOutButton->setToolTip(u"Sign Out"_s);
    m_signOutButton->setIconSize(QSize(22, 22));
    connect(m_signOutButton, &QToolButton::clicked, this, &NavRail::signOutClicked);
    outer->addWidget(m_signOutButton, 0, Qt::AlignHCenter);
    // Must stay last: it sets icons on the bell and both buttons and fills the items layout, so
    // all of them have to exist by now.
    refreshTheme();
}

void NavRail::setDestinations(const QList<AppScreen> &screens, const QString &clientsWord)
{
    // An unchanged list keeps the present buttons, and pointers handed out by itemFor stay usable.
    if (screens == m_screens && clientsWord == m_clientsWord)
        return;
    m_screens = screens;
    m_clientsWord = clientsWord;
    rebuildItems();
}

void NavRail::setSelected(std::optional<AppScreen> screen)
{
    m_selected = screen;
    // Goes through all items, so the previous highlight is cleared in the same pass; with no
    // screen given, every item ends up unchecked.
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.value()->setChecked(screen && static_cast<int>(*screen) == it.key());
}

void NavRail::setPendingLeaveCount(std::optional<int> count)
{
    // Stored before the badge check, so a count that arrives while no badge exists is shown once
    // rebuildItems creates one.
    m_pendingLeave = count;
    if (!m_leaveBadge)
        return;
    const QString text = shellBadgeText(count);
    m_leaveBadge->setText(text);
    m_leaveBadge->setVisible(!text.isEmpty());
    // The badge is placed by hand and not by a layout, so it has to be resized to its new text
    // here.
    m_leaveBadge->adjustSize();
}

void NavRail::setUnreadCount(std::optional<int> count)
{
    m_bell->setUnreadCount(count);
}

void NavRail::refreshTheme()
{
    const ShellColors c = ShellTheme::current();
    const bool dark = ThemeService::instance().isDark();
    m_themeButton->setToolTip(dark ? u"Light Mode"_s : u"Dark Mode"_s);
    m_themeButton->setIcon(ShellIcons::icon(dark ? u"light_mode"_s : u"dark_mode"_s, c.subdued, 22));
    m_signOutButton->setIcon(ShellIcons::icon(u"logout"_s, c.error, 22));
    m_bell->refreshIcon();
    // Item icons are pixmaps drawn in fixed colours, so a new theme needs new items rather than a
    // repaint.
    rebuildItems();
}

void NavRail::rebuildItems()
{
    const ShellColors c = ShellTheme::current();
    // takeAt hands over the layout item but not its widget, so both are deleted; for the closing
    // stretch widget() is null, and deleting null does nothing.
    while (QLayoutItem *item = m_itemsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_items.clear();
    m_leaveBadge = nullptr;
    for (AppScreen screen : m_screens) {
        const AppScreenInfo &info = appScreenInfo(screen);
        // A destination without a section gets no button, and itemFor returns null for it.
        if (info.section.isEmpty())
            continue;
        auto *button = new QToolButton(m_itemsHost);
        button->setObjectName(u"railItem"_s);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setIconSize(QSize(22, 22));
        // The column is narrow: the item takes the column's width whatever its label, and a label
        // too long for it is cut with an ellipsis (the whole label in the tooltip).
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setMinimumHeight(54);
        button->setCursor(Qt::PointingHandCursor);
        const QString label = appScreenLabel(screen, m_clientsWord);
        // Used only for measuring, so the cut is right only while the item's text is drawn at
        // about this size. The column is 96 - 4 - 4 = 88 wide, which leaves 8 around the 80
        // allowed for the label.
        QFont labelFont = button->font();
        labelFont.setPointSizeF(8);
        button->setText(buttonText(QFontMetrics(labelFont).elidedText(label, Qt::ElideRight, railLabelWidth)));
        button->setToolTip(label);
        button->setAccessibleName(label);
        button->setProperty("appScreen", static_cast<int>(screen));
        QIcon icon;
        // The Off pixmap serves the unchecked state and the On pixmap the checked one, so
        // setChecked alone changes the icon's colour.
        icon.addPixmap(ShellIcons::pixmap(info.icon, c.subdued, 22, 2.0), QIcon::Normal, QIcon::Off);
        icon.addPixmap(ShellIcons::pixmap(info.icon, c.onPrimaryContainer, 22, 2.0), QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        connect(button, &QToolButton::clicked, this, [this, screen, button] {
            // A click has already toggled the checkable button; this puts it back to the stored
            // selection, so clicking the current item does not switch its highlight off.
            button->setChecked(m_selected == screen);
            Q_EMIT destinationChosen(screen);
        });
        if (info.pendingLeaveBadge) {
            auto *badge = new QLabel(button);
            badge->setObjectName(u"railHolidaysBadge"_s);
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            badge->setAlignment(Qt::AlignCenter);
            badge->setProperty("role", u"smallBadge"_s);
            badge->move(52, 2);
            m_leaveBadge = badge;
        }
        m_items.insert(static_cast<int>(screen), button);
        m_itemsLayout->addWidget(button);
    }
    m_itemsLayout->addStretch();
    // The new buttons start unchecked and the new badge empty, so the remembered state is applied
    // to them.
    setSelected(m_selected);
    setPendingLeaveCount(m_pendingLeave);
}
