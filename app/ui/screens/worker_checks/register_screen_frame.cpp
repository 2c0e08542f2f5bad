/*
 * Builds the widgets and actions that register screens have in common and hands them back for the
 * screen to fill or drive. `RegisterBar` makes its actions once, then `fit` swaps which of them
 * are on show and `refresh` sets which can be pressed. The free functions put a notice, chips or a
 * load wrapper into a layout the caller passes, or return a card or scroll page for the caller to
 * place. Parents given here decide lifetime, so widgets made without one must be placed by the
 * caller.
 */
#include "app/ui/screens/worker_checks/register_screen_frame.h"

#include "app/ui/layout/shell_screen.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/screen_size.h"

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// `onPrint` is copied because two actions use it, while `onRefresh` has one use and is moved. The
// screen is parent and connection context, so the actions and their callbacks end with it. The
// wide set is installed at the end to match `m_wide` starting true; otherwise `fit` would return
// early on a wide window with nothing on the bar.
RegisterBar::RegisterBar(ShellScreen *screen, const QString &printText, const QString &name,
                         std::function<void()> onPrint, std::function<void()> onRefresh)
{
    const QColor ink = ShellTheme::current().text;
    print = new QAction(ShellIcons::icon(u"print"_s, ink, 20), printText, screen);
    print->setObjectName(u"print-"_s + name);
    print->setToolTip(printText);
    shellPrint = new QAction(ShellIcons::icon(u"print"_s, ink, 20), printText, screen);
    shellPrint->setObjectName(u"print-"_s + name + u"-shell"_s);
    shellPrint->setToolTip(printText);
    reload = new QAction(ShellIcons::icon(u"refresh"_s, ink, 20), u"Refresh"_s, screen);
    reload->setObjectName(u"refresh-"_s + name);
    reload->setToolTip(u"Refresh"_s);
    for (QAction *action : {print, shellPrint})
        QObject::connect(action, &QAction::triggered, screen, onPrint);
    QObject::connect(reload, &QAction::triggered, screen, std::move(onRefresh));
    screen->setScreenActions({print, reload});
}

// Swaps the actions only when the width class changes. Going from expanded to narrower, `wide` is
// false against a stored true, so the shell's Print goes in; the next narrow resize finds false on
// both sides and returns.
void RegisterBar::fit(ShellScreen *screen)
{
    const bool wide = ScreenSizeOf::of(screen) == ScreenSize::expanded;
    if (wide == m_wide)
        return;
    m_wide = wide;
    screen->setScreenActions(wide ? QList<QAction *>{print, reload} : QList<QAction *>{shellPrint});
}

// Both print actions are updated, including the one not on show, so that it has the right state
// when `fit` swaps it in. Refresh stays available during a print.
void RegisterBar::refresh(bool loading, bool printing)
{
    for (QAction *action : {print, shellPrint})
        action->setEnabled(!loading && !printing);
    reload->setEnabled(!loading);
}

QVBoxLayout *addRegisterNotice(QVBoxLayout *column, const QString &name, QWidget *parent)
{
    auto *notice = new QFrame(parent);
    notice->setObjectName(name);
    notice->setProperty("role", u"notice"_s);
    auto *row = new QHBoxLayout(notice);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(new ShellIconLabel(u"info_outline"_s, &ShellColors::primary, 22, notice), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    row->addLayout(texts, 1);
    column->addWidget(notice);
    return texts;
}

// The chip's index is also its id in the group, so the third chip has id 2 and `button(2)` finds
// it. Each connection keeps its own copy of `choose` and `i`, since the loop's variables are gone
// by the time of a click.
QButtonGroup *addSectionChips(QVBoxLayout *column, const QString &namePrefix,
                              const QList<std::pair<QString, QString>> &chips, QWidget *owner,
                              std::function<void(int)> choose)
{
    auto *row = new QHBoxLayout;
    auto *group = new QButtonGroup(owner);
    group->setExclusive(true);
    for (int i = 0; i < chips.size(); ++i) {
        auto *chip = new QPushButton(chips.at(i).second, column->parentWidget());
        chip->setObjectName(namePrefix + chips.at(i).first);
        chip->setProperty("variant", u"chip"_s);
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        group->addButton(chip, i);
        row->addWidget(chip);
        QObject::connect(chip, &QPushButton::clicked, owner, [choose, i] { choose(i); });
    }
    row->addStretch(1);
    column->addLayout(row);
    return group;
}

ScreenLoad *addRegisterLoad(ShellScreen *screen, QWidget *content, std::function<void()> retry)
{
    auto *load = new ScreenLoad(content, {}, screen);
    load->setRetry(std::move(retry));
    // The button is looked up by object name; if none is found, the page simply keeps its own
    // wording.
    if (auto *button = load->errorPage()->findChild<QPushButton *>(u"errorRetryButton"_s))
        button->setText(u"Try again"_s);
    screen->bodyLayout()->addWidget(load, 1);
    return load;
}

QLabel *registerLabel(const QString &text, const QString &role, QWidget *parent, const QString &name)
{
    QLabel *label = roleLabel(text, role, parent, name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QFrame *registerCard(const QString &name, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setProperty("role", u"card"_s);
    return card;
}

QScrollArea *registerScrollPage(QWidget *content)
{
    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

// The frame is returned without a parent, so it is the caller's until it is placed in a pane.
// Header and divider sit outside the scroll area and stay in view while the lines scroll.
RegisterDetailCard registerDetailCard(const QString &name, int spacing, int minimumWidth)
{
    QFrame *frame = registerCard(name, nullptr);
    auto *outer = new QVBoxLayout(frame);
    outer->setContentsMargins(16, 12, 16, 12);
    auto *header = new QHBoxLayout;
    outer->addLayout(header);
    outer->addWidget(dividerLine(frame));
    auto *body = new QWidget();
    auto *lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 4, 0, 4);
    lines->setSpacing(spacing);
    // The body already has its layout by now, which the scroll area needs to size and show it;
    // `setWidget` then takes ownership, so the body was made without a parent.
    outer->addWidget(registerScrollPage(body), 1);
    frame->setMinimumWidth(minimumWidth);
    return {frame, header, lines};
}
