// The main layout's own app bar (compact and medium frames): drawer button, title, the open
// screen's actions, then the notification bell.
#pragma once

#include <QAction>
#include <QList>
#include <QWidget>

class NotificationBell;
class QHBoxLayout;
class QLabel;
class QToolButton;

class ShellAppBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellAppBar)

public:
    explicit ShellAppBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setActions(const QList<QAction *> &actions);
    /// The actions shown, in order (the bell is not one of them).
    QList<QAction *> shownActions() const { return m_actions; }
    void setMenuButtonVisible(bool visible);
    void refreshTheme();

    NotificationBell *bell() const { return m_bell; }
    QToolButton *menuButton() const { return m_menuButton; }

Q_SIGNALS:
    void menuClicked();
    void bellClicked();

private:
    QToolButton *m_menuButton;
    QLabel *m_title;
    QHBoxLayout *m_actionsLayout;
    NotificationBell *m_bell;
    QList<QAction *> m_actions;
};
