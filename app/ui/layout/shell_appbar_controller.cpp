/*
 * Carries a title and actions from a screen to whoever listens to the controller's changed signal.
 * A screen finds the controller by walking up its parents to the enclosing scope, then calls set.
 * Actions are held weakly, so readers get only those that still exist.
 */
#include "app/ui/layout/shell_appbar_controller.h"

#include <QVBoxLayout>

#include <stdexcept>

ShellAppBarContent::ShellAppBarContent(std::optional<QString> title, QList<QAction *> actions)
    : m_title(std::move(title))
{
    for (QAction *action : actions)
        m_actions.append(action);
}

QList<QAction *> ShellAppBarContent::actions() const
{
    QList<QAction *> out;
    for (const QPointer<QAction> &action : m_actions) {
        if (action)
            out.append(action.data());
    }
    return out;
}

bool ShellAppBarContent::operator==(const ShellAppBarContent &other) const
{
    // Only living actions count: a value made from A and B equals one made from A alone once B has
    // been deleted.
    return m_title == other.m_title && actions() == other.actions();
}

ShellAppBarController::ShellAppBarController(QObject *parent) : QObject(parent) {}

void ShellAppBarController::set(const std::optional<QString> &title, const QList<QAction *> &actions)
{
    m_content = ShellAppBarContent(title, actions);
    Q_EMIT changed();
}

void ShellAppBarController::clear()
{
    // Content without a title whose actions have all been destroyed already counts as empty, so no
    // signal is sent for it.
    if (m_content.isEmpty())
        return;
    m_content = ShellAppBarContent();
    Q_EMIT changed();
}

ShellAppBarScope::ShellAppBarScope(ShellAppBarController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("shellAppBarScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void ShellAppBarScope::setScreen(QWidget *screen)
{
    if (m_screen == screen)
        return;
    // The old screen is deleted at once, not through the event loop, so this must not be called
    // from one of that screen's own handlers. Passing nullptr just empties the scope.
    if (m_screen)
        delete m_screen.data();
    m_screen = screen;
    if (screen) {
        screen->setParent(this);
        layout()->addWidget(screen);
        screen->show();
    }
}

ShellAppBarController *ShellAppBarScope::maybeOf(const QWidget *widget)
{
    // The search includes the widget itself and ends at the first scope, even if that scope's
    // controller is gone and the result is nullptr.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<const ShellAppBarScope *>(w))
            return scope->controller();
    }
    return nullptr;
}

ShellAppBarController *ShellAppBarScope::of(const QWidget *widget)
{
    ShellAppBarController *controller = maybeOf(widget);
    if (!controller)
        throw std::logic_error("ShellAppBarScope::of called outside the shell");
    return controller;
}
