// The help button of a screen's title bar or of the shell app bar: a help icon whose tooltip is
// "Help — " and the topic's title in the organisation's words; triggering it opens the topic.
// It is an action, so a screen hands it to setScreenActions like its other buttons (or shows it in a
// QToolButton with setDefaultAction).
#pragma once

#include "app/ui/widgets/help_topic.h"

#include <QAction>
#include <QPointer>

class QWidget;

class HelpButton final : public QAction
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpButton)

public:
    /// `context` is the widget whose window the dialog covers (usually the screen itself), and owns
    /// the action.
    HelpButton(const HelpTopic &topic, QWidget *context);

    const HelpTopic &topic() const { return m_topic; }

private:
    void refreshIcon();

    HelpTopic m_topic;
    QPointer<QWidget> m_context;
};
