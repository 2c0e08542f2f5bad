// The office's view of what was recorded against one published sleep-in (its awake periods) or on-call
// shift (its call-outs): the periods with the server's countable total, a warning when the night has been
// paid already, and adding, correcting, deleting a period and printing the night. The server computes
// every total and the pay position; this page adds nothing up. Opened over the rota planner.
#pragma once

#include "app/models/attendance/awake_period_records.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/screens/timesheets/awake_period_dialog.h"
#include "app/ui/widgets/screen_action.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SleepInSource;
namespace QCoro {
template<typename T>
class Task;
}

/// What the page is given, fixed for its life.
struct SleepInNight
{
    bool callOuts = false; ///< an on-call shift: only the wording changes
    QString shiftId;       ///< the server's shift id
    QString staffId;       ///< the server's staff id of the worker
    QString title;         ///< the worker's name, " · " and the slot's label
    QDate date;            ///< the slot's calendar date
};

class SleepInAwakePeriodsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SleepInAwakePeriodsScreen)

public:
    /// Loads at once. A null source is the shared one.
    explicit SleepInAwakePeriodsScreen(SleepInNight night, QWidget *parent = nullptr, SleepInSource *source = nullptr);
    ~SleepInAwakePeriodsScreen() override;

    QCoro::Task<void> load();
    /// Opens the dialog for a new period (none) or a correction, then sends it.
    QCoro::Task<void> editPeriod(std::optional<AwakePeriod> existing);
    QCoro::Task<void> confirmDelete(AwakePeriod period);
    QCoro::Task<void> printNight();

    const std::optional<AwakeSummary> &summary() const { return m_summary; }
    const std::optional<QString> &errorText() const { return m_error; }
    bool isBusy() const { return m_busy; }
    QAction *printAction() const { return m_print; }
    QAction *addAction() const { return m_add; }
    QWidget *listPage() const { return m_listPage; }

private:
    void rebuild();
    void setBusy(bool busy);
    /// How a change of a period runs: busy meanwhile, then the night read again; a failure said as
    /// `fallback` unless it carries words of its own.
    ScreenAction::Report changeReport(const QString &fallback);
    ScreenAction::Report printReportOfNight();
    std::function<QCoro::Task<void>()> periodSave(std::optional<AwakePeriod> existing, AwakeEdit edit);
    std::function<QCoro::Task<void>()> periodRemoval(QString periodId);

    SleepInNight m_night;
    SleepInSource &m_source;
    std::optional<AwakeSummary> m_summary;
    std::optional<QString> m_error;
    bool m_busy = false;
    QStackedWidget *m_pages;
    QLabel *m_errorLabel;
    QWidget *m_listPage;
    QVBoxLayout *m_list;
    QList<QPushButton *> m_rowButtons;
    QAction *m_print;
    QAction *m_add;
};
