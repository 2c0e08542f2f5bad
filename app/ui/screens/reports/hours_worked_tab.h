// The "Hours Worked" tab of the Reports screen: each employee's net rota hours over a range beside the
// payable hours of approved timesheets, with a grand total; exported as CSV and printed. It opens on the
// current month and loads once per range; nothing refreshes by itself.
#pragma once

#include "app/services/core/reports/reports_screen_rows.h"
#include "app/ui/screens/reports/range_report_tab.h"
#include "app/ui/widgets/screen_load.h"

class QLabel;
class QTableView;
template<typename T>
class RecordTableModel;

class HoursWorkedTab final : public RangeReportTab
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoursWorkedTab)

public:
    explicit HoursWorkedTab(ReportsSource &source, QWidget *parent = nullptr);

    QCoro::Task<void> load() override;
    void exportCsv();
    void print();

    const QList<reportsrows::HoursWorkedRow> &rows() const { return m_rows; }
    RecordTableModel<reportsrows::HoursWorkedRow> *model() const { return m_model; }
    QLabel *note() const { return m_note; }

protected:
    std::pair<QDate, QDate> pickerBounds() const override;

private:
    /// One read of the report: its rows, whether the timesheets were cut short and why they could not be
    /// read (empty when they were).
    struct Hours
    {
        QList<reportsrows::HoursWorkedRow> rows;
        bool truncated = false;
        QString timesheetsUnread;
    };
    QCoro::Task<Hours> readHours(ScreenLoad::Ticket ticket, QDate from, QDate to);
    bool m_truncated = false;
    QString m_timesheetsUnread; ///< why the timesheets could not be read; empty when they were
    QList<reportsrows::HoursWorkedRow> m_rows;
    RecordTableModel<reportsrows::HoursWorkedRow> *m_model;
    QTableView *m_table;
    QLabel *m_note;
};
