// The navigation rail of the medium frame: the bell, the destinations with their labels, the theme
// switch and sign-out as icon buttons; scrolls when the window is short.
#pragma once

#include "app/ui/layout/app_screen.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class NotificationBell;
#include <QLabel>
class QToolButton;
class QVBoxLayout;

class NavRail final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavRail)

public:
    explicit NavRail(QWidget *parent = nullptr);

    // Does nothing when both arguments equal the stored ones; otherwise all items are replaced.
    void setDestinations(const QList<AppScreen> &screens, const QString &clientsWord);
    void setSelected(std::optional<AppScreen> screen);
    void setPendingLeaveCount(std::optional<int> count);
    void setUnreadCount(std::optional<int> count);
    void refreshTheme();

    // Null when the screen has no item. Ask again after setDestinations or refreshTheme, which may
    // delete the button.
    QToolButton *itemFor(AppScreen screen) const { return m_items.value(static_cast<int>(screen)); }
    QLabel *leaveBadge() const { return m_leaveBadge; }
    NotificationBell *bell() const { return m_bell; }
    QToolButton *themeButton() const { return m_themeButton; }
    QToolButton *signOutButton() const { return m_signOutButton; }

Q_SIGNALS:
    // Reports the click only; the highlight stays where it is until the receiver calls
    // setSelected.
    void destinationChosen(AppScreen screen);
    void bellClicked();
    void themeToggleClicked();
    void signOutClicked();

private:
    void rebuildItems();

    QList<AppScreen> m_screens;
    QString m_clientsWord;
    // This and the leave count outlive the buttons, so that rebuilt items can take them over.
    std::optional<AppScreen> m_selected;
    std::optional<int> m_pendingLeave;
    NotificationBell *m_bell = nullptr;
    QWidget *m_itemsHost = nullptr;
    QVBoxLayout *m_itemsLayout = nullptr;
    QToolButton *m_themeButton = nullptr;
    QToolButton *m_signOutButton = nullptr;
    // Keyed by the enum's integer value. The buttons belong to m_itemsHost, and rebuildItems
    // refills the table.
    QHash<int, QToolButton *> m_items;
    // Null while no listed destination carries the leave badge.
    QPointer<QLabel> m_leaveBadge;
};
