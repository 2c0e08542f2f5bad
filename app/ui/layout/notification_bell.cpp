/*
 * Lays a small label over the top right corner of a fixed-size tool button. The label sits in no
 * layout, so both a new count and a resize must end in placeCounter. Whether it shows depends only
 * on the text that shellBadgeText returns, so an unknown count and 0 look the same.
 */
#include "app/ui/layout/notification_bell.h"

#include "app/ui/layout/shell_status_source.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QLabel>

using namespace Qt::StringLiterals;

NotificationBell::NotificationBell(QWidget *parent) : QToolButton(parent), m_counter(new QLabel(this))
{
    setObjectName(u"notificationBell"_s);
    setToolTip(u"Notifications"_s);
    setAccessibleName(u"Notifications"_s);
    setIconSize(QSize(22, 22));
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    m_counter->setObjectName(u"notificationBellCounter"_s);
    // Without this the label would take clicks on that corner and the button would not react
    // there.
    m_counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->hide();
    refreshIcon();
}

void NotificationBell::refreshIcon()
{
    const ShellColors c = ShellTheme::current();
    setIcon(ShellIcons::icon(u"notifications"_s, c.text, 22));
}

void NotificationBell::setUnreadCount(std::optional<int> count)
{
    const QString text = shellBadgeText(count);
    m_counter->setText(text);
    m_counter->setVisible(!text.isEmpty());
    placeCounter();
}

QString NotificationBell::counterText() const
{
    // isVisibleTo ignores whether the bell itself is on screen, so the answer is right even before
    // the window is shown.
    return m_counter->isVisibleTo(this) ? m_counter->text() : QString();
}

bool NotificationBell::isCounterShown() const
{
    return m_counter->isVisibleTo(this);
}

void NotificationBell::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    placeCounter();
}

void NotificationBell::placeCounter()
{
    m_counter->adjustSize();
    // The width never drops below the height of 16, so one digit gets a square: in the 40 pixel
    // bell that puts it at x = 40 - 16 - 1 = 23. Wider text grows to the left.
    const int w = qMax(16, m_counter->sizeHint().width());
    m_counter->setGeometry(width() - w - 1, 1, w, 16);
    m_counter->raise();
}
