// The sidebar of the expanded frame (and the drawer's content): the organisation header, the
// destinations by section, the theme switch and sign-out.
#pragma once

#include "app/ui/layout/app_screen.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

#include <QLabel>

namespace QCoro {
template<typename T>
class Task;
}
class NotificationBell;
class QToolButton;
class QVBoxLayout;

class NavSidebar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavSidebar)

public:
    explicit NavSidebar(QWidget *parent = nullptr);

    /// The destinations to offer (admin-only rows already filtered), in table order.
    void setDestinations(const QList<AppScreen> &screens, const QString &clientsWord);
    /// The highlighted item; none highlights nothing (the notification centre).
    void setSelected(std::optional<AppScreen> screen);
    void setPendingLeaveCount(std::optional<int> count);
    void setUnreadCount(std::optional<int> count);
    /// None shows "Loading..."; a logo address shows the logo once fetched, else the business icon.
    void setOrganisation(const std::optional<QString> &name, const QUrl &logo);
    void setRole(const QString &role);
    /// Rebuilds every item in the colours of the current theme.
    void refreshTheme();

    QToolButton *itemFor(AppScreen screen) const { return m_items.value(static_cast<int>(screen)); }
    QList<AppScreen> destinations() const { return m_screens; }
    QLabel *leaveBadge() const { return m_leaveBadge; }
    NotificationBell *bell() const { return m_bell; }

Q_SIGNALS:
    void destinationChosen(AppScreen screen);
    void bellClicked();
    void themeToggleClicked();
    void signOutClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void elideOrganisationName();
    void rebuildItems();
    void updateHeader();
    /// Shows the logo once the image service has it; a failure keeps the business icon.
    QCoro::Task<void> fetchLogo();

    QList<AppScreen> m_screens;
    QString m_clientsWord;
    std::optional<AppScreen> m_selected;
    std::optional<int> m_pendingLeave;
    std::optional<QString> m_orgName;
    QUrl m_logo;
    QUrl m_fetchedLogo;
    QPixmap m_logoPixmap;
    QString m_role;

    QLabel *m_logoLabel = nullptr;
    QLabel *m_orgLabel = nullptr;
    QLabel *m_roleLabel = nullptr;
    NotificationBell *m_bell = nullptr;
    QWidget *m_itemsHost = nullptr;
    QVBoxLayout *m_itemsLayout = nullptr;
    QToolButton *m_themeButton = nullptr;
    QToolButton *m_signOutButton = nullptr;
    QHash<int, QToolButton *> m_items;
    QPointer<QLabel> m_leaveBadge;
};
