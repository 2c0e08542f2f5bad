// The "Hours Worked" tab of the Reports screen: each employee's net rota hours over a range beside the
// payable hours of approved timesheets, with a grand total; exported as CSV and printed. It opens on the
// current month and loads once per range; nothing refreshes by itself.
#pragma once

#include "app/services/core/reports/reports_screen_rows.h"

#include <QDate>
#include <QWidget>

#include <utility>

namespace QCoro {
template<typename T>
class Task;
}
class BusyAction;
class QLabel;
class QPushButton;
class QTableView;
class ReportsSource;
class ScreenLoad;
template<typename T>
class RecordTableModel;

class HoursWorkedTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoursWorkedTab)

public:
    explicit HoursWorkedTab(ReportsSource &source, QWidget *parent = nullptr);

    QCoro::Task<void> load();
    void setRange(const QDate &from, const QDate &to);
    QCoro::Task<void> pickRange();
    void exportCsv();
    void print();

    std::pair<QDate, QDate> range() const { return m_range; }
    const QList<reportsrows::HoursWorkedRow> &rows() const { return m_rows; }
    bool isLoading() const { return m_loading; }
    ScreenLoad *screenLoad() const { return m_load; }
    RecordTableModel<reportsrows::HoursWorkedRow> *model() const { return m_model; }
    QPushButton *rangeButton() const { return m_rangeButton; }
    BusyAction *printAction() const { return m_print; }
    QPushButton *exportButton() const { return m_export; }
    QLabel *note() const { return m_note; }

private:
    void refreshControls();

    ReportsSource &m_source;
    std::pair<QDate, QDate> m_range;
    bool m_loading = true;
    bool m_failed = false;
    bool m_truncated = false;
    QList<reportsrows::HoursWorkedRow> m_rows;
    QPushButton *m_rangeButton;
    BusyAction *m_print;
    QPushButton *m_export;
    RecordTableModel<reportsrows::HoursWorkedRow> *m_model;
    QTableView *m_table;
    QLabel *m_note;
    ScreenLoad *m_load;
};
