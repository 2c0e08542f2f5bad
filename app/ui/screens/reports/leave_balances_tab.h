// The "Leave Balances" tab of the Reports screen: every employee's annual leave position from the staff
// records, live, in the organisation's leave unit; expired contracts hidden unless asked for. A changed
// record changes its own row only. Exported as CSV and printed.
#pragma once

#include "app/models/organization_model.h"
#include "app/services/core/reports/reports_screen_rows.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace reportstab {
class ExportButton;
}
class BusyAction;
class EmployeeModel;
class QCheckBox;
class QTableView;
class ReportsSource;
class ScreenLoad;
template<typename T>
class RecordTableModel;
template<typename T>
class LiveValue;

class LeaveBalancesTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveBalancesTab)

public:
    explicit LeaveBalancesTab(ReportsSource &source, QWidget *parent = nullptr);

    void setIncludeExpired(bool include);
    void exportCsv();
    void print();

    const QList<reportsrows::LeaveBalanceRow> &rows() const { return m_rows; }
    ScreenLoad *screenLoad() const { return m_load; }
    RecordTableModel<reportsrows::LeaveBalanceRow> *model() const { return m_model; }
    QCheckBox *includeExpiredBox() const { return m_includeExpired; }
    BusyAction *printAction() const { return m_print; }
    reportstab::ExportButton *exportButton() const { return m_export; }

private:
    void follow();
    void rebuild();
    void failed(const QString &error);
    void refreshControls();

    ReportsSource &m_source;
    std::optional<QList<EmployeeModel>> m_staff;
    std::optional<OrganizationModel> m_organisation;
    bool m_failed = false;
    QList<reportsrows::LeaveBalanceRow> m_rows;
    QCheckBox *m_includeExpired;
    BusyAction *m_print;
    reportstab::ExportButton *m_export;
    RecordTableModel<reportsrows::LeaveBalanceRow> *m_model;
    QTableView *m_table;
    ScreenLoad *m_load;
    quint64 m_generation = 0;
};
