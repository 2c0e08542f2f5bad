// What the bulk upload page and the connect instructions page build alike: plain-text labels, the
// see-through scrolling lists of their dialogs, and those dialogs' frame and foot buttons.
//
//     QVBoxLayout *outer = bulkdata::dialogColumn(this, {.name = u"importNotesDialog"_s,
//                                                        .title = u"Import notes"_s, .width = 548});
//     bulkdata::addListScroll(outer, body, this, 380);
//     bulkdata::addFootButtons(outer, this, {{u"OK"_s, u"importNotesOk"_s, u"text"_s, true}});
#pragma once

#include <QList>
#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace bulkdata {

/// A word-wrapped plain-text label with the theme role `role` and the object name `name` (none when empty).
QLabel *label(const QString &text, QWidget *parent, const QString &role = {}, const QString &name = {});

/// A frameless, see-through scroll area around `content` that never scrolls sideways.
QScrollArea *scroll(QWidget *content, QWidget *parent);
/// `content` in such a scroll area at the foot of `outer`, taking the room left, at least as tall as the
/// content up to `tallest`.
QScrollArea *addListScroll(QVBoxLayout *outer, QWidget *content, QWidget *parent, int tallest);

struct DialogFrame
{
    QString name;
    QString title;
    int width = 420;
    int spacing = 10;
};
/// Names `dialog`, titles its window, fixes its width and answers its outer column (the dialogs' margins).
QVBoxLayout *dialogColumn(QDialog *dialog, const DialogFrame &frame);

struct FootButton
{
    QString text;
    QString name;
    QString variant;
    /// Accepts the dialog when clicked; otherwise rejects it.
    bool accepts = false;
};
/// The buttons in a row at the right of the foot of `outer`, in order; answers them in the same order.
QList<QPushButton *> addFootButtons(QVBoxLayout *outer, QDialog *dialog, const QList<FootButton> &buttons);

} // namespace bulkdata
