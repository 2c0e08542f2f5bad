// The contracts destination: every staff member with their contract status (green when "Active", red
// otherwise). Choosing one opens their contract manager as a page over the list, where the status, the
// contracted weekly hours and the end-of-service date are kept in both stores (StaffRecordsService
// sequences them) and the contractual particulars are printed.
#pragma once

#include "app/models/employee_model.h"
#include "app/ui/layout/shell_screen.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class BusySpinner;
class ContractsSource;
class DateChoiceButton;
class FormField;
class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class StaffListWidget;

namespace contracts {
/// The four statuses offered, in order.
const QStringList &statuses();
/// The hours as the field first shows them: the number's plain form, whole numbers with ".0" (40.0, 37.5).
QString hoursText(double hours);
/// The list's line under a name: "Status: " and the status as stored.
QString statusLine(const EmployeeModel &employee);
/// The print's document name: "contract-", the name with every run of characters other than A-Z, a-z and
/// 0-9 one "-", "-", the day as "yyyy-MM-dd" and ".pdf".
QString documentName(const QString &name, const QDate &day);
} // namespace contracts

/// One staff member's contract, opened from the list with the record the list showed.
class ContractManager final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContractManager)

public:
    explicit ContractManager(EmployeeModel employee, ContractsSource &source, QWidget *parent = nullptr);
    ~ContractManager() override;

    /// Checks the form, then saves it through the service and closes the page.
    QCoro::Task<void> save();
    /// Prints what the page was opened with (never the unsaved edits).
    QCoro::Task<void> print();

    const QString &heldStatus() const { return m_status; }
    double heldHours() const { return m_hours; }
    const std::optional<QDate> &heldEndDate() const { return m_endDate; }
    bool isSaving() const { return m_saving; }

    QComboBox *statusBox() const { return m_statusBox; }
    FormField *statusField() const { return m_statusField; }
    FormField *hoursField() const { return m_hoursField; }
    DateChoiceButton *endDateButton() const { return m_endButton; }
    QPushButton *clearEndDateButton() const { return m_clearEnd; }
    QPushButton *saveButton() const { return m_save; }
    QAction *printAction() const { return m_print; }

private:
    bool validate();
    /// Checks the form (showing the field messages when it fails) and reads the hours into the held hours.
    bool takeForm();
    void rebound();
    void refresh();

    EmployeeModel m_opened;
    ContractsSource &m_source;
    QString m_status;
    std::optional<QDate> m_endDate;
    double m_hours;
    bool m_saving = false;
    bool m_printing = false;

    QAction *m_print;
    QComboBox *m_statusBox;
    FormField *m_statusField;
    FormField *m_hoursField;
    DateChoiceButton *m_endButton;
    QPushButton *m_clearEnd;
    QPushButton *m_save;
    BusySpinner *m_saveSpinner;
};

class ContractsListScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContractsListScreen)

public:
    /// A null source is the shared one.
    explicit ContractsListScreen(QWidget *parent = nullptr, ContractsSource *source = nullptr);
    ~ContractsListScreen() override;

    static void registerForContracts();

    StaffListWidget *list() const { return m_list; }
    /// Opens the contract manager for `employee` over the list; completes once it has closed.
    QCoro::Task<void> openManager(EmployeeModel employee);

private:
    void restoreAppBar();

    ContractsSource &m_source;
    StaffListWidget *m_list;
};
