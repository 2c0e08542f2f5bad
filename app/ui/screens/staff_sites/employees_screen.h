// The organisation's staff register: the live staff list with a name search and two filters, leaver
// badges, the row menu (edit, the per-person records, delete), the printed staff details and the
// employee dialog for adding and editing. Also opened as a full page outside the shell.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/site_model.h"
#include "app/models/staff_client_results.h"
#include "app/ui/layout/shell_screen.h"
#include "app/services/staff_records/employee_form_state.h"
#include "app/ui/screens/staff_sites/employee_dialog.h"

#include <QHash>
#include <QDialog>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class EmployeeDialog;
class QDialog;
class RecordFilterProxy;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class ScreenLoad;
class StaffRecordsSource;
template<typename T>
class LiveValue;
template<typename T>
class RecordTableModel;

class EmployeesScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeesScreen)

public:
    explicit EmployeesScreen(const std::optional<QString> &search = std::nullopt, QWidget *parent = nullptr,
                             StaffRecordsSource *source = nullptr);
    ~EmployeesScreen() override;

    static void registerForEmployees();
    /// The page the "Live-in agreements" action opens for a staff member the server knows (it lives in
    /// another subsystem's folder, so a section registers it); none: the placeholder.
    static void setLiveInPageFactory(std::function<QWidget *(const EmployeeModel &)> factory);
    /// The page the "Email connect instructions to staff" action opens (registered by the section, as it
    /// lives in another folder); none: the placeholder.
    static void setConnectInstructionsPageFactory(std::function<QWidget *()> factory);
    void openConnectInstructions();

    StaffRecordsSource &source() const { return m_source; }
    /// The notice shown while the organisation's settings could not be read (with its Retry).
    QWidget *organizationNotice() const { return m_orgNotice; }
    const EmployeeDialogContext &dialogContext() const { return m_context; }
    /// The dialog's working values (refilled by every opening).
    EmployeeFormState &formState() { return m_form; }

    QLineEdit *searchField() const { return m_search; }
    QListView *listView() const { return m_list; }
    /// Ids of the visible rows, in order.
    QStringList visibleIds() const;
    QString emptyText() const;
    std::optional<QString> statusFilter() const { return m_status; }
    std::optional<QString> groupFilter() const { return m_group; }
    void setFilters(const std::optional<QString> &status, const std::optional<QString> &group);

    /// Opens the employee dialog for `employee`, or for a new staff member.
    QCoro::Task<void> showEmployeeDialog(std::optional<EmployeeModel> employee = std::nullopt);
    EmployeeDialog *openDialog() const;
    /// The deletion after its confirmation (server first, then the document); true when it finished
    /// (deleted or refused by the server), false when it failed and the confirmation stays.
    QCoro::Task<bool> deleteConfirmed(EmployeeModel employee);
    QCoro::Task<void> printStaffReport();
    /// The site each of `shown` works at, as the rota server holds it (by employee id).
    QCoro::Task<QHash<QString, QString>> staffSiteNames(QList<EmployeeModel> shown);
    void showFilterSheet();

private:
    void buildActions();
    void subscribe();
    void applyFilters();
    void onRowClicked(const QModelIndex &index);
    void openMenu(const EmployeeModel &employee, const QPoint &at);
    QCoro::Task<void> confirmDelete(EmployeeModel employee);
    QCoro::Task<void> openLaterRecord(EmployeeModel employee, QString title);
    /// Makes sure the rota server knows the person before a worker-check card reads their records by its
    /// id; false (the failure shown) when that fails or the screen went meanwhile.
    QCoro::Task<bool> resolveForCard(EmployeeModel employee);
    /// The person's staff file documents, on a page over the register.
    /// The worker's Skills for Care record, saved to the server first and then to their document.
    QCoro::Task<void> openAscWds(EmployeeModel employee);
    QCoro::Task<void> openRightToWork(EmployeeModel employee);
    /// The person's availability grid, as the rota opens it.
    QCoro::Task<void> openAvailability(EmployeeModel employee);
    QCoro::Task<void> openDrivingLicence(EmployeeModel employee);
    void openPlaceholder(const QString &title, const QString &icon);
    QCoro::Task<void> loadOrganization();
    QCoro::Task<void> loadDeliveryOutcomes();
    QCoro::Task<void> loadSites();
    void placeAddButton();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StaffRecordsSource &m_source;
    EmployeeDialogContext m_context;
    EmployeeFormState m_form;
    std::optional<QString> m_status, m_group;
    QList<EmployeeModel> m_all;
    QList<EmployeeModel> m_visible;
    bool m_loaded = false;
    std::optional<QString> m_streamError;
    bool m_printing = false;

    QLineEdit *m_search;
    QListView *m_list;
    QStackedWidget *m_pages;
    QLabel *m_emptyText;
    ScreenLoad *m_load;
    RecordTableModel<EmployeeModel> *m_model;
    RecordFilterProxy *m_proxy;
    QPushButton *m_add;
    QWidget *m_orgNotice;
    QAction *m_printAction = nullptr;
    QPointer<QDialog> m_dialog;
    LiveValue<QList<EmployeeModel>> *m_live = nullptr;
    QPoint m_pressAt;
};
