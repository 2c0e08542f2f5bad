// The draft save bar of compact and medium rota screens: the Live / Draft selector, Refresh (Live), Publish
// Draft to Live (Draft) and the save button; on expanded screens the same controls sit in the app bar.
#pragma once

#include <QFrame>

class QAction;
class QPushButton;
class QToolButton;

class RotaSaveBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaSaveBar)

public:
    /// `save` and `publishDraft` are the screen's own actions (their texts and icons follow the mode).
    RotaSaveBar(QAction *save, QAction *publishDraft, QWidget *parent = nullptr);

    /// Shows the mode; the selector and Refresh are disabled while the screen is busy.
    void update(bool draft, bool busy);

Q_SIGNALS:
    void modeChosen(bool draft);
    void refreshRequested();

private:
    QPushButton *m_live;
    QPushButton *m_draft;
    QToolButton *m_refresh;
    QToolButton *m_publish;
    QToolButton *m_save;
};
