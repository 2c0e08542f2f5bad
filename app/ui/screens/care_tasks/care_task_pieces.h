// Small parts the tasks and checklists screens share: the warning card over a list, the truncation band,
// the detail of a template (its items and where it applies) and of a record staff worked
// through (its sign-off, reopening, history and ticks).
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QFrame;
class QLabel;
class QWidget;

namespace caretasks {

/// A card in the error colours with a title, a text and "Retry".
QFrame *warningCard(const QString &objectName, const QString &title, const QString &text, std::function<void()> retry,
                    QWidget *parent);
/// The full-width band that says the list was cut at 500 (hidden at first).
QLabel *truncationBanner(const QString &objectName, const QString &text, QWidget *parent);
/// Repaints every row of a list whose texts read something outside the rows (the assignment counts).
void repaintRows(QAbstractItemModel *model);

struct AssignmentRow
{
    QString description;
    std::function<void()> remove;
};

/// The opened template: numbered items, "Applies to" with "Assign to shifts", and its assignments.
QWidget *templateDetail(const QString &name, const QStringList &items, const QList<AssignmentRow> &assignments,
                        const QString &nobodyText, std::function<void()> assign, QWidget *parent,
                        const QString &chipText = {});

struct TickRow
{
    QString text;
    bool ticked = false;
    QString at; ///< the tick's time, or empty
};

struct RecordDetail
{
    QString title;
    QString subtitle;
    std::optional<QDateTime> submittedAt;
    bool autoSubmitted = false;
    QString keyStem;        ///< the reopen button's name ("occurrence-reopen-<id>")
    QString historyKey;     ///< the history button's name
    bool canReopen = false; ///< signed off, and the user may reopen it
    bool hasHistory = true;
    QList<TickRow> items;
};

/// The opened occurrence or completion.
QWidget *recordDetail(const RecordDetail &detail, std::function<void()> reopen, std::function<void()> history,
                      QWidget *parent);

} // namespace caretasks
