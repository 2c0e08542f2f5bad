// The two dialogs of the availability list: the company-wide month lock (six months from this one, a
// switch each, sent one by one as they move; a refused change puts back its own month alone) and the
// month overview of all staff (who submitted, how many slots they cannot work, printable).
//
// Both load inside a ScreenLoad (loading, then the content or the failed page with Retry).
//
// Object names: "availabilityLockSwitch_<yyyy-MM>"; "availabilityOverviewMonth", "availabilityOverviewLine",
// "availabilityOverviewRows", "availabilityOverviewNoStaff", "availabilityOverviewSync",
// "availabilityOverviewPrint".
#pragma once

#include "app/models/availability/availability_records.h"
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class AvailabilitySource;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class ScreenLoad;
template<typename T>
class RecordTableModel;

namespace availabilityoverview {
/// One staff member's row of the overview: the person and their month as the server answered.
struct Row
{
    EmployeeModel employee;
    std::optional<AvailabilityMonth> month;
    bool locked = false;
};
} // namespace availabilityoverview

class AvailabilityLockDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AvailabilityLockDialog)

public:
    AvailabilityLockDialog(AvailabilitySource &source, QWidget *parent, QDate today = {});
    ~AvailabilityLockDialog() override;

    QCoro::Task<void> load();
    /// One switch moved: shown at once, then sent; a refusal puts this month back as it was.
    QCoro::Task<void> toggle(const QDate &month, bool locked);

    const QList<QDate> &months() const { return m_months; }
    const QSet<QString> &lockedMonths() const { return m_locked; }
    bool isBusy(const QString &monthKey) const { return m_busy.contains(monthKey); }
    QCheckBox *switchFor(const QDate &month) const;
    ScreenLoad *screenLoad() const { return m_load; }

private:
    void refresh();

    AvailabilitySource &m_source;
    QList<QDate> m_months;
    QSet<QString> m_locked;
    QSet<QString> m_busy;
    ScreenLoad *m_load;
    QList<QCheckBox *> m_switches;
};

class AvailabilityOverviewDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AvailabilityOverviewDialog)

public:
    /// `openGrid` opens a staff member's grid page once the dialog has closed.
    AvailabilityOverviewDialog(AvailabilitySource &source, std::function<void(const EmployeeModel &)> openGrid,
                               QWidget *parent, QDate today = {});
    ~AvailabilityOverviewDialog() override;

    QCoro::Task<void> load();
    QCoro::Task<void> print();
    void selectMonth(int index);
    void openRow(int row);

    const QList<QDate> &months() const { return m_months; }
    QDate selectedMonth() const { return m_months.value(m_selected); }
    QListView *rows() const { return m_rows; }
    ScreenLoad *screenLoad() const { return m_load; }
    QLabel *line() const { return m_line; }
    int submittedCount() const;

private:
    /// The buttons' states alone (a print starting or ending changes nothing else).
    void refreshButtons();
    /// The buttons, the month, the line and the rows.
    void refresh();

    AvailabilitySource &m_source;
    std::function<void(const EmployeeModel &)> m_openGrid;
    QList<QDate> m_months;
    int m_selected = 0;
    std::optional<QList<EmployeeModel>> m_staff;
    QHash<QString, AvailabilityStaffSummary> m_summaries; ///< by document-store employee id
    std::optional<OrganizationModel> m_organisation;
    bool m_loading = true;
    bool m_printing = false;
    ScreenLoad *m_load;
    QComboBox *m_month;
    QLabel *m_line;
    QListView *m_rows;
    RecordTableModel<availabilityoverview::Row> *m_model;
    QLabel *m_noStaff;
    QPushButton *m_sync;
    QPushButton *m_print;
};

namespace availabilityoverview {
/// "Not submitted", "Fully available", "1 slot unavailable" or "<n> slots unavailable".
QString rowLine(const std::optional<AvailabilityMonth> &month);
} // namespace availabilityoverview
