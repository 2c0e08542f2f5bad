// The "Adjustments" tab of the Reports screen: every shift of a range that the rota server recorded as
// rostered against a worker's agreed adjustment, which were overridden with a reason and which were not;
// exported as CSV and printed. A failed load shows its error and keeps print and export off, so a report
// never says "no breaches" for data it could not read.
#pragma once

#include "app/models/worker_checks/workplace_adjustment_records.h"

#include <QDate>
#include <QList>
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

class AdjustmentBreachesTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdjustmentBreachesTab)

public:
    explicit AdjustmentBreachesTab(ReportsSource &source, QWidget *parent = nullptr);

    QCoro::Task<void> load();
    void setRange(const QDate &from, const QDate &to);
    QCoro::Task<void> pickRange();
    void exportCsv();
    void print();

    std::pair<QDate, QDate> range() const { return m_range; }
    const QList<AdjustmentBreach> &breaches() const { return m_breaches; }
    bool isLoading() const { return m_loading; }
    ScreenLoad *screenLoad() const { return m_load; }
    RecordTableModel<AdjustmentBreach> *model() const { return m_model; }
    QPushButton *rangeButton() const { return m_rangeButton; }
    BusyAction *printAction() const { return m_print; }
    QPushButton *exportButton() const { return m_export; }
    QLabel *banner() const { return m_banner; }

private:
    void refreshControls();

    ReportsSource &m_source;
    std::pair<QDate, QDate> m_range;
    bool m_loading = true;
    bool m_failed = false;
    QList<AdjustmentBreach> m_breaches;
    QPushButton *m_rangeButton;
    BusyAction *m_print;
    QPushButton *m_export;
    QLabel *m_banner;
    RecordTableModel<AdjustmentBreach> *m_model;
    QTableView *m_table;
    ScreenLoad *m_load;
};
