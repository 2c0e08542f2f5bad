// What the worker-check cards of one worker (right to work, driving licence) share: whose card it is and the
// day it judges by, the page that loads (the spinner, then the content; a failed load keeps what the last
// good one gave and says why on the error line), the busy state of a write, and the small confirming
// dialogs and the window a card opens in.
#pragma once

#include "app/ui/widgets/screen_action.h"

#include <QDate>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QDialog;
class QLabel;
class QListView;
class QPushButton;
class ScreenLoad;
class TileRowDelegate;

class WorkerCheckCard : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkerCheckCard)

public:
    ~WorkerCheckCard() override;

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    /// The error line's text; empty while it is hidden.
    QString errorText() const;
    /// The tile delegate of one of the card's lists.
    static TileRowDelegate *delegateOf(QListView *view);

    /// Reads everything the card shows again, the spinner up meanwhile; a newer reload wins over an older
    /// one, and a failed one keeps what the last good one gave and says why on the error line.
    QCoro::Task<void> reload();

protected:
    /// Without `today` the card reads the machine's date each time it needs one.
    WorkerCheckCard(QString employeeId, QString employeeName, std::optional<QDate> today, QWidget *parent);

    QDate today() const;
    /// Redraws the card from what it holds.
    virtual void refresh() = 0;
    /// The reads of a reload. Answers the step that takes what was read into the card, run only while the
    /// load is current; between its reads `current` says whether it still is (after the card has gone too,
    /// so nothing of the card is touched after an await but through the answer).
    virtual QCoro::Task<std::function<void()>> fetch(std::function<bool()> current) = 0;

    void setBusy(bool busy);
    void setError(const QString &text);
    /// The error line (hidden while empty), for the card to place; `role` is its look in the theme.
    QLabel *makeErrorLine(const QString &objectName, const QString &role, QWidget *parent);
    /// The page that loads around `content` (reparented), for the card to place.
    ScreenLoad *makeLoad(QWidget *content, QWidget *parent);

    /// How one write runs through ScreenAction::run (refused while another runs, busy meanwhile): on
    /// success the card reloads; on failure the error line says why and the lists stay as they are. The
    /// task gives the call's task, so that a lookup that throws before the call counts as its failure.
    ScreenAction::Report writeReport();
    /// A write's task with its answer dropped (the card reloads instead).
    template<typename T>
    static QCoro::Task<void> discardAnswer(QCoro::Task<T> task)
    {
        co_await std::move(task);
    }

    const QString m_employeeId;
    const QString m_employeeName;
    bool m_loading = true;
    bool m_busy = false;

private:
    ScreenLoad *m_load = nullptr;
    std::optional<QDate> m_today;
    QLabel *m_error = nullptr;
};

/// A card's small dialog: its title, paragraphs, the fields in the order given, then the cancel and the
/// confirming buttons.
struct WorkerCheckDialogSpec
{
    QString objectName;
    QString title;
    QStringList paragraphs;
    QList<QWidget *> fields;
    QString cancelText = QStringLiteral("Cancel");
    int width = 480;
};

/// Builds the dialog over `parent` without opening it: the fields and `confirm` become its children, the
/// confirming button accepts it and the cancel button rejects it.
QDialog *workerCheckDialog(QWidget *parent, const WorkerCheckDialogSpec &spec, QPushButton *confirm);

/// The confirming button of a card's dialog, with its look in the theme ("filled", "danger").
QPushButton *workerCheckButton(const QString &text, const QString &objectName, const QString &variant);

/// Opens `dialog` and awaits its close: what `read` takes from its fields when it is accepted, or none when
/// it is cancelled. The caller checks that it still exists before using the answer.
QCoro::Task<std::optional<QString>> awaitDialogText(QDialog *dialog, std::function<QString()> read);

/// Opens the card `makeCard` builds (given its window) in a window of its own over `parent`, with a Close
/// button; the window deletes itself on close.
QDialog *openWorkerCheckWindow(QWidget *parent, const QString &objectName, const QString &title, QSize size,
                               const std::function<WorkerCheckCard *(QWidget *window)> &makeCard);
