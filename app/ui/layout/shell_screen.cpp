/*
 * Builds a column of title bar and body, and decides in refresh where the title and actions
 * appear. In the expanded size the screen's own bar shows them; otherwise they go to the
 * controller of the enclosing scope. New titles, new actions, resizing, showing and the
 * controller's changed signal all lead to refresh, so it must be cheap to repeat: m_lastMark
 * remembers what was last queued and stops repeats.
 */
#include "app/ui/layout/shell_screen.h"

#include "app/ui/widgets/screen_size.h"
#include "app/ui/layout/shell_appbar_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

ShellScreen::ShellScreen(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("screenTitleBar"));
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    m_titleBar->setFixedHeight(64);
    auto *bar = new QHBoxLayout(m_titleBar);
    bar->setContentsMargins(24, 0, 16, 0);
    m_titleLabel = new QLabel(m_titleBar);
    m_titleLabel->setObjectName(QStringLiteral("screenTitle"));
    m_titleLabel->setProperty("role", QStringLiteral("heading"));
    bar->addWidget(m_titleLabel);
    bar->addStretch();
    m_titleActions = new QHBoxLayout();
    m_titleActions->setSpacing(4);
    bar->addLayout(m_titleActions);
    outer->addWidget(m_titleBar);
    // Hidden until refresh knows both the title and the size.
    m_titleBar->hide();

    m_body = new QVBoxLayout();
    m_body->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_body, 1);
}

ShellScreen::~ShellScreen() = default;

QWidget *ShellScreen::ownTitleBar() const
{
    return m_titleBar;
}

void ShellScreen::setScreenTitle(const QString &title)
{
    m_title = title;
    m_titleLabel->setText(title);
    refresh();
}

void ShellScreen::setScreenActions(const QList<QAction *> &actions)
{
    m_actions.clear();
    for (QAction *action : actions)
        m_actions.append(action);
    // The buttons are rebuilt even while the bar is hidden, so they are ready when the window
    // grows to the expanded size.
    rebuildOwnTitleBar();
    refresh();
}

void ShellScreen::rebuildOwnTitleBar()
{
    // Only the actions' own layout is emptied; a Back button inserted in the surrounding row
    // survives.
    while (QLayoutItem *item = m_titleActions->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QPointer<QAction> &action : m_actions) {
        if (!action)
            continue;
        auto *button = new QToolButton(m_titleBar);
        button->setDefaultAction(action);
        button->setIconSize(QSize(22, 22));
        button->setAutoRaise(true);
        m_titleActions->addWidget(button);
    }
}

void ShellScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void ShellScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Titles and actions are often set before the screen has been placed in a scope; by now its
    // parents are in place and the lookup can succeed.
    refresh();
}

void ShellScreen::refresh()
{
    const bool expanded = ScreenSizeOf::of(this) == ScreenSize::expanded;
    const bool hasTitle = !m_title.isEmpty();
    // A page opened over a destination carries its way back in this bar (PageOver::addBackButton): the bar
    // stays in every size, or the Back button would go with it.
    if (m_titleBar->findChild<QToolButton *>(QStringLiteral("pageBackButton"), Qt::FindDirectChildrenOnly)) {
        // Returning here also skips the registration, so the shell app bar keeps the content of
        // the destination underneath.
        m_titleBar->setVisible(true);
        return;
    }
    m_titleBar->setVisible(expanded && hasTitle);
    if (expanded || !hasTitle)
        return;

    // The strict lookup is a programming error outside the shell; inside an event handler it is
    // reported rather than thrown.
    ShellAppBarController *controller = ShellAppBarScope::maybeOf(this);
    if (!controller) {
        // A page of its own, with no shell app bar above it, keeps its own title bar in every size.
        m_titleBar->setVisible(m_lenient && hasTitle);
        if (!m_lenient && parentWidget())
            qWarning("ShellScreen: shown outside the main layout's app bar scope");
        return;
    }
    // A screen moved under another scope stops listening to the old controller first, or changes
    // there would still trigger refresh.
    if (m_listening != controller) {
        if (m_listening)
            disconnect(m_listening, nullptr, this, nullptr);
        m_listening = controller;
        connect(controller, &ShellAppBarController::changed, this, &ShellScreen::refresh);
    }
    // A missing title means the controller holds nothing from this screen, for example after
    // clear(). Forgetting the mark makes the comparison below fail, so the screen registers again.
    // The changed signal from that registration arrives with a title and an equal mark, which ends
    // the round.
    if (!controller->content().title())
        m_lastMark.reset();

    Mark mark{m_title, {}};
    for (const QPointer<QAction> &action : m_actions) {
        if (action)
            mark.actions.append(action.data());
    }
    if (m_lastMark == mark)
        return;
    // Stored before the timer fires, so the changed signal that set emits finds an equal mark and
    // does not queue another registration.
    m_lastMark = mark;

    QPointer<ShellScreen> self(this);
    // Waiting for the event loop keeps set from emitting changed in the middle of a resize or show
    // event. The mark is copied, so the timer sends the title and actions as they were when it was
    // queued.
    QTimer::singleShot(0, this, [self, mark] {
        if (!self || !self->m_listening)
            return;
        self->m_listening->set(mark.title, mark.actions);
    });
}
