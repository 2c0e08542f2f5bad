// The "Adjustments" tab of the Reports screen: every shift of a range that the rota server recorded as
// rostered against a worker's agreed adjustment, which were overridden with a reason and which were not;
// exported as CSV and printed. A failed load shows its error and keeps print and export off, so a report
// never says "no breaches" for data it could not read.
#pragma once

#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/ui/screens/reports/range_report_tab.h"

class QLabel;
class QTableView;
template<typename T>
class RecordTableModel;

class AdjustmentBreachesTab final : public RangeReportTab
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdjustmentBreachesTab)

public:
    explicit AdjustmentBreachesTab(ReportsSource &source, QWidget *parent = nullptr);

    QCoro::Task<void> load() override;
    void exportCsv();
    void print();

    const QList<AdjustmentBreach> &breaches() const { return m_breaches; }
    RecordTableModel<AdjustmentBreach> *model() const { return m_model; }
    QLabel *banner() const { return m_banner; }

protected:
    std::pair<QDate, QDate> pickerBounds() const override;
    void controlsRefreshed(bool ready) override;

private:
    QList<AdjustmentBreach> m_breaches;
    QLabel *m_banner;
    RecordTableModel<AdjustmentBreach> *m_model;
    QTableView *m_table;
};
