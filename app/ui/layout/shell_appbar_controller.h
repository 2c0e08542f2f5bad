// Lets the open screen put its title and actions into the main layout's own app bar (compact and
// medium frames). The layout owns one controller; ShellAppBarScope carries it to the shown screen.
#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

/// An immutable title-and-actions value. The actions belong to the screen that registered them
/// (held weakly, so a discarded screen leaves no dangling action behind).
class ShellAppBarContent
{
public:
    ShellAppBarContent() = default;
    ShellAppBarContent(std::optional<QString> title, QList<QAction *> actions);

    const std::optional<QString> &title() const { return m_title; }
    /// The actions that still exist, in order.
    QList<QAction *> actions() const;
    bool isEmpty() const { return !m_title && actions().isEmpty(); }

    bool operator==(const ShellAppBarContent &other) const;

private:
    std::optional<QString> m_title;
    QList<QPointer<QAction>> m_actions;
};

class ShellAppBarController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellAppBarController)

public:
    explicit ShellAppBarController(QObject *parent = nullptr);

    const ShellAppBarContent &content() const { return m_content; }

    /// Replaces the content and notifies, always (also when it equals the old content).
    void set(const std::optional<QString> &title, const QList<QAction *> &actions = {});
    /// Empties the content and notifies, unless it was already empty.
    void clear();

Q_SIGNALS:
    void changed();

private:
    ShellAppBarContent m_content;
};

/// The widget the main layout puts around the shown screen; screens find the controller through it.
class ShellAppBarScope final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellAppBarScope)

public:
    ShellAppBarScope(ShellAppBarController *controller, QWidget *parent = nullptr);

    ShellAppBarController *controller() const { return m_controller; }
    /// Puts `screen` inside the scope (the previous screen, if any, is deleted).
    void setScreen(QWidget *screen);
    QWidget *screen() const { return m_screen; }

    /// The controller of the nearest enclosing scope. Throws std::logic_error outside any scope.
    static ShellAppBarController *of(const QWidget *widget);
    /// The same, or nullptr outside the shell.
    static ShellAppBarController *maybeOf(const QWidget *widget);

private:
    QPointer<ShellAppBarController> m_controller;
    QPointer<QWidget> m_screen;
};
