// What the bulk upload page and the connect instructions page build alike: plain-text labels, the
// see-through scrolling lists of their dialogs, and those dialogs' frame and foot buttons.
//
//     QVBoxLayout *outer = bulkdata::dialogColumn(this, {.name = u"importNotesDialog"_s,
//                                                        .title = u"Import notes"_s, .width = 548});
//     bulkdata::addListScroll(outer, body, this, 380);
//     bulkdata::addFootButtons(outer, this, {{u"OK"_s, u"importNotesOk"_s, u"text"_s, true}});
//
// A dialog with a list that can run to hundreds of thousands of lines (an import's warnings) shows them in
// one `DialogLines` model under `addLineList`: no widget per line, each line worded when it is shown.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QDialog;
class QLabel;
class QListView;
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

/// The lines of a dialog's list, in runs: a run of `count` lines words its i-th line only when asked for it,
/// so a long run costs next to nothing until it scrolls into view.
class DialogLines final : public QAbstractListModel
{
public:
    /// How a line looks: in the dialog's text, bold (a heading line), or in the note tone.
    enum class Look : std::uint8_t { plain, bold, note };
    /// A line's kind, as the dialog named it ("previewWarning", "importNote").
    static constexpr int kindRole = Qt::UserRole + 1;
    /// The line's `Look`, as an int.
    static constexpr int lookRole = Qt::UserRole + 2;
    /// The room above the line, in pixels.
    static constexpr int gapRole = Qt::UserRole + 3;

    /// `spacing` is the room between two lines.
    explicit DialogLines(int spacing, QObject *parent = nullptr) : QAbstractListModel(parent), m_spacing(spacing) {}

    /// Adds `count` lines, the i-th reading `prefix + word(i)`; the first of them has `gapAbove` more room above.
    void addRun(qsizetype count, std::function<QString(qsizetype)> word, Look look, QString kind, QString prefix = {},
                int gapAbove = 0);
    void addLine(const QString &text, Look look, QString kind, int gapAbove = 0);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Run
    {
        qsizetype first = 0; ///< the row of its first line
        qsizetype count = 0;
        std::function<QString(qsizetype)> word;
        Look look = Look::plain;
        QString kind;
        QString prefix;
        int gapAbove = 0;
    };
    const Run *runAt(qsizetype row) const;

    std::vector<Run> m_runs;
    qsizetype m_rows = 0;
    int m_spacing = 0;
};

/// A read-only, see-through list of `lines` at the foot of `outer`, named `name` and owning `lines`, that
/// wraps each line to its width and never scrolls sideways; it takes the room left and is at least as tall
/// as its first lines up to `tallest`, measured at `textWidth`.
QListView *addLineList(QVBoxLayout *outer, DialogLines *lines, QWidget *parent, const QString &name, int tallest,
                       int textWidth);

} // namespace bulkdata
