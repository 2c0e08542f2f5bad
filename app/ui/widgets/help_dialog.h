// The help dialog: a card over a dimmed window with the topic's title behind a help icon, its
// sections (bold heading, body, gap) in a scrollable 520-pixel column and one "Got it" button.
// "Got it", Escape or a press on the dimmed area outside the card closes it; it returns nothing.
#pragma once

#include "app/ui/widgets/help_topic.h"

#include <QWidget>

class QFrame;
class QScrollArea;

class HelpDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpDialog)

public:
    /// Width of the sections' column, in logical pixels.
    static constexpr int contentWidth = 520;

    /// Shows `topic` exactly as given (AppHelp::open resolves it first) over `window`, which must be
    /// a top-level widget; the dialog is its child and deletes itself when closed.
    HelpDialog(const HelpTopic &topic, QWidget *window);

    QFrame *card() const { return m_card; }

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void place();

    QFrame *m_card;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_footer = nullptr;
};
