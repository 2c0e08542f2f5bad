/*
 * Lays out a row of menu button, title, action buttons and bell, and passes clicks on the menu
 * button and the bell on as signals. The action buttons are thrown away and rebuilt whenever a
 * different list arrives, while the actions themselves are not deleted here. Icons are drawn in a
 * fixed colour, so refreshTheme has to run again after a theme change.
 */
#include "app/ui/layout/shell_app_bar.h"

#include "app/ui/layout/notification_bell.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

ShellAppBar::ShellAppBar(QWidget *parent)
    : QWidget(parent)
    , m_menuButton(new QToolButton(this))
    , m_title(new QLabel(this))
    , m_actionsLayout(new QHBoxLayout())
    , m_bell(new NotificationBell(this))
{
    setObjectName(u"shellAppBar"_s);
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(56);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(6);
    m_menuButton->setObjectName(u"drawerButton"_s);
    m_menuButton->setToolTip(u"Menu"_s);
    m_menuButton->setIconSize(QSize(22, 22));
    m_menuButton->setFixedSize(40, 40);
    connect(m_menuButton, &QToolButton::clicked, this, &ShellAppBar::menuClicked);
    layout->addWidget(m_menuButton);
    m_title->setObjectName(u"shellAppBarTitle"_s);
    m_title->setProperty("role", u"appBarTitle"_s);
    // The title takes all spare width, which pushes the actions and the bell to the right edge.
    layout->addWidget(m_title, 1);
    m_actionsLayout->setSpacing(2);
    // The actions layout was created without a parent; this call hands it to the row, which then
    // owns it.
    layout->addLayout(m_actionsLayout);
    connect(m_bell, &QToolButton::clicked, this, &ShellAppBar::bellClicked);
    layout->addWidget(m_bell);
    refreshTheme();
}

void ShellAppBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString ShellAppBar::title() const
{
    return m_title->text();
}

void ShellAppBar::setActions(const QList<QAction *> &actions)
{
    // Compares addresses and order only. A changed text or icon within the same action needs no
    // rebuild, since a button follows its default action.
    if (actions == m_actions)
        return;
    m_actions = actions;
    // takeAt gives up ownership of the item, and an item does not own its widget, so both are
    // deleted here.
    while (QLayoutItem *item = m_actionsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QAction *action : actions) {
        auto *button = new QToolButton(this);
        button->setObjectName(u"shellAppBarAction"_s);
        button->setDefaultAction(action);
        button->setIconSize(QSize(22, 22));
        m_actionsLayout->addWidget(button);
    }
}

void ShellAppBar::setMenuButtonVisible(bool visible)
{
    m_menuButton->setVisible(visible);
}

void ShellAppBar::refreshTheme()
{
    m_menuButton->setIcon(ShellIcons::icon(u"menu"_s, ShellTheme::current().text, 22));
    m_bell->refreshIcon();
}
