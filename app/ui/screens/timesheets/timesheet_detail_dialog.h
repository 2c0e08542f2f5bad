// One staff member's timesheet for one period with its shift lines: approve or reject it with a note,
// and enter the hours of a line of a draft timesheet. After every successful decision or adjustment it
// shows the timesheet as the server answered it; its result says whether anything changed.
#pragma once

#include "app/models/attendance/timesheet_records.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QListView;
class QPushButton;
class ScreenLoad;
class TimesheetsSource;
template<typename T>
class RecordTableModel;
namespace QCoro {
template<typename T>
class Task;
}

class TimesheetDetailDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimesheetDetailDialog)

public:
    TimesheetDetailDialog(QString timesheetId, TimesheetsSource &source, QWidget *parent);
    ~TimesheetDetailDialog() override;

    /// Opens the detail over `parent` and answers, once it closes, whether a decision or an adjustment
    /// succeeded while it was open.
    static QCoro::Task<bool> openFor(QWidget *parent, QString timesheetId, TimesheetsSource &source);

    QCoro::Task<void> load();
    QCoro::Task<void> approveTimesheet();
    QCoro::Task<void> rejectTimesheet();
    QCoro::Task<void> adjust(TimesheetEntry entry);
    /// Prints the loaded timesheet with its shift lines (landscape).
    QCoro::Task<void> printTimesheet();

    const std::optional<TimesheetPeriod> &timesheet() const { return m_timesheet; }
    bool changed() const { return m_changed; }
    bool isBusy() const { return m_busy; }
    bool isPrinting() const { return m_printing; }
    QPushButton *printButton() const { return m_print; }
    ScreenLoad *screenLoad() const { return m_load; }
    QListView *entryList() const { return m_entries; }
    QLabel *headerLabel() const { return m_header; }
    QLabel *figuresLabel() const { return m_figures; }
    QLabel *attentionLabel() const { return m_attention; }
    QPushButton *approveButton() const { return m_approve; }
    QPushButton *rejectButton() const { return m_reject; }

private:
    void present(const TimesheetPeriod &period);
    void setBusy(bool busy);
    void refreshButtons();
    QCoro::Task<void> runDecision(QCoro::Task<TimesheetPeriod> call);

    QString m_id;
    TimesheetsSource &m_source;
    std::optional<TimesheetPeriod> m_timesheet;
    bool m_changed = false;
    bool m_busy = false;
    bool m_printing = false;
    ScreenLoad *m_load;
    QLabel *m_name;
    QLabel *m_header;
    QLabel *m_figures;
    QLabel *m_note;
    QLabel *m_attention;
    QLabel *m_progress;
    QListView *m_entries;
    RecordTableModel<TimesheetEntry> *m_model;
    QPushButton *m_approve;
    QPushButton *m_reject;
    QPushButton *m_print;
};
