/*
 * Builds the row of mode, refresh, publish and save controls and keeps it in step with the screen.
 * Save and publish work through the screen's own actions, while a mode choice or a refresh leaves
 * as a signal for the owner to act on. The bar holds no mode itself: update() has to be called
 * after each change of the screen's state.
 */
#include "app/ui/screens/rota/rota_save_bar.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

RotaSaveBar::RotaSaveBar(QAction *save, QAction *publishDraft, QWidget *parent)
    : QFrame(parent)
    , m_live(new QPushButton(u"Live"_s, this))
    , m_draft(new QPushButton(u"Draft"_s, this))
    , m_refresh(new QToolButton(this))
    , m_publish(new QToolButton(this))
    , m_save(new QToolButton(this))
{
    setObjectName(u"rotaDraftSaveBar"_s);
    setProperty("role", u"card"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    for (QPushButton *segment : {m_live, m_draft}) {
        segment->setCheckable(true);
        segment->setProperty("role", u"modeSegment"_s);
        row->addWidget(segment);
    }
    m_live->setObjectName(u"rotaSaveBarLive"_s);
    m_draft->setObjectName(u"rotaSaveBarDraft"_s);
    m_live->setIcon(ShellIcons::icon(u"check_circle"_s, ShellTheme::current().rotaLive, 18));
    m_draft->setIcon(ShellIcons::icon(u"edit"_s, ShellTheme::current().rotaDraft, 18));
    row->addStretch();
    m_refresh->setObjectName(u"rotaSaveBarRefresh"_s);
    m_refresh->setToolTip(u"Refresh the published rota"_s);
    m_refresh->setIcon(ShellIcons::icon(u"schedule"_s, ShellTheme::current().text, 22));
    m_publish->setObjectName(u"rotaSaveBarPublish"_s);
    // setDefaultAction copies the action's tooltip and icon onto the button, so the button's own
    // are set after it; the other way round they would be overwritten.
    m_publish->setDefaultAction(publishDraft);
    m_publish->setToolTip(u"Publish Draft to Live"_s);
    m_publish->setIcon(ShellIcons::icon(u"cloud_upload"_s, ShellTheme::current().rotaPublish, 22));
    m_save->setObjectName(u"rotaSaveBarSave"_s);
    m_save->setDefaultAction(save);
    for (QToolButton *b : {m_refresh, m_publish, m_save})
        row->addWidget(b);
    // clicked comes from the user's press and not from setChecked, so update() can set the
    // segments without sending modeChosen back.
    connect(m_live, &QPushButton::clicked, this, [this] { Q_EMIT modeChosen(false); });
    connect(m_draft, &QPushButton::clicked, this, [this] { Q_EMIT modeChosen(true); });
    connect(m_refresh, &QToolButton::clicked, this, &RotaSaveBar::refreshRequested);
}

void RotaSaveBar::update(bool draft, bool busy)
{
    m_live->setChecked(!draft);
    m_draft->setChecked(draft);
    m_live->setEnabled(!busy);
    m_draft->setEnabled(!busy);
    m_refresh->setVisible(!draft);
    m_refresh->setEnabled(!busy);
    m_publish->setVisible(draft);
    // A tool button takes its icon from its default action again whenever that action changes, so
    // the bar's own icon is put back on every update.
    m_publish->setIcon(ShellIcons::icon(u"cloud_upload"_s, ShellTheme::current().rotaPublish, 22));
    ShellTheme::setStyleProperty(this, "draft", draft);
}
