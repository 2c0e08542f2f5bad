// The two dialogs of the availability list: the company-wide month lock (six months from this one, a
// switch each, sent one by one as they move; a refused change puts back its own month alone) and the
// month overview of all staff (who submitted, how many slots they cannot work, printable).
//
// Object names: "availabilityLockSwitch_<yyyy-MM>", "availabilityLockError"; "availabilityOverviewMonth",
// "availabilityOverviewLine", "availabilityOverviewRows", "availabilityOverviewError",
// "availabilityOverviewSync", "availabilityOverviewPrint".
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
class QListWidget;
class QPushButton;
class QStackedWidget;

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

private:
    void refresh();

    AvailabilitySource &m_source;
    QList<QDate> m_months;
    QSet<QString> m_locked;
    QSet<QString> m_busy;
    bool m_loading = true;
    QString m_error;
    QStackedWidget *m_pages;
    QLabel *m_errorLabel;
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
    QListWidget *rows() const { return m_rows; }
    QLabel *line() const { return m_line; }
    int submittedCount() const;

private:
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
    QString m_error;
    quint64 m_generation = 0;
    QStackedWidget *m_pages;
    QLabel *m_errorLabel;
    QComboBox *m_month;
    QLabel *m_line;
    QListWidget *m_rows;
    QPushButton *m_sync;
    QPushButton *m_print;
};

namespace availabilityoverview {
/// "Not submitted", "Fully available", "1 slot unavailable" or "<n> slots unavailable".
QString rowLine(const std::optional<AvailabilityMonth> &month);
/// The printed rows: name, role, then "No", "-", "-" or "Yes", available and unavailable counts.
QList<QStringList> printRows(const QList<EmployeeModel> &staff,
                             const QHash<QString, AvailabilityStaffSummary> &summaries);
} // namespace availabilityoverview
