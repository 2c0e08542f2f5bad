// One staff member's leave on a page of its own: the annual-leave balance in the organisation's unit, a
// warning when a finished leave year has no statutory record, pending and booked leave and sick leave as
// tiles. From it leave is added, declined, revoked, reviewed and approved (with the shift-conflict check
// and cover warnings), amended, its recorded holiday pay opened, the phone app asked to book, the
// statutory records opened and the leave report printed. Every change goes to the server and the page
// then reloads everything; nothing is changed locally first.
#pragma once

#include "app/models/employee_model.h"
#include "app/ui/screens/leave_availability/leave_records.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/organization_model.h"
#include "app/models/staff_request_models.h"
#include "app/ui/widgets/screen_action.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class RecordTableModel;
class BusyAction;
class LeaveSource;
class QAction;
class QFrame;
class QLabel;
class QListView;
class QPushButton;
class ScreenLoad;
class QVBoxLayout;
namespace leavereview {
struct ReviewContext;
}

class LeaveManagerPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveManagerPage)

public:
    /// Starts loading at once. A null source is the shared one.
    explicit LeaveManagerPage(EmployeeModel employee, QWidget *parent = nullptr, LeaveSource *source = nullptr);
    ~LeaveManagerPage() override;

    QCoro::Task<void> load();
    QCoro::Task<void> addLeave();
    QCoro::Task<void> declineRequest(TimeOffRequestModel request, bool isRevoke = false);
    QCoro::Task<void> reviewRequest(TimeOffRequestModel request, bool isAmendment = false);
    QCoro::Task<void> showHolidayPayRecord(TimeOffRequestModel request);
    QCoro::Task<void> requestBookHolidays();
    /// Opens the statutory records for this staff member as a page.
    QWidget *openStatutoryRecord();
    QCoro::Task<void> printLeaveReport();

    /// The finished leave year (before `today`'s) that has no live statutory record, when the duty applied.
    std::optional<LeaveYearWindow> leaveYearMissingARecord(const QDate &today) const;
    /// The second line of a booked tile about its recorded holiday pay; empty when none.
    QString recordedHolidayPayLabel(const QString &requestId) const;
    QString unit() const;
    double minimumHours() const;
    /// Whether the actions that depend on the organisation's unit may run (loaded, not loading).
    bool ready() const;

    /// The page's own bar: its title, then its actions.
    QWidget *titleBar() const { return m_titleBar; }
    const EmployeeModel &employee() const { return m_employee; }
    const std::optional<OrganizationModel> &organization() const { return m_organization; }
    const QList<TimeOffRequestModel> &requests() const { return m_requests; }
    const QList<EmployeeModel> &allStaff() const { return m_allStaff; }
    const std::optional<OrgFeatureToggles> &toggles() const { return m_toggles; }
    const QHash<QString, RequestHolidayPay> &savedHolidayPay() const { return m_savedPay; }
    const std::optional<QList<AnnualLeaveRecordModel>> &statutoryRecords() const { return m_records; }
    bool isLoading() const { return m_loading; }
    /// The day the missing-record banner is judged on; today unless a test sets another.
    void setToday(std::function<QDate()> today);

    QLabel *titleLabel() const { return m_title; }
    QFrame *missingRecordBanner() const { return m_banner; }
    QFrame *balanceCard() const { return m_balance; }
    /// "pending", "booked", "sickPending", "sickHistory".
    QListView *tileList(const QString &which) const;
    RecordTableModel<TimeOffRequestModel> *tileModel(const QString &which) const;
    QLabel *emptyHint(const QString &which) const;
    QPushButton *addButton() const { return m_add; }
    QAction *statutoryAction() const { return m_statutory; }
    QAction *bookingAction() const { return m_booking; }
    BusyAction *printAction() const { return m_print; }

Q_SIGNALS:
    /// The close button was pressed.
    void closeRequested();
    /// A change reached the server (leave added, declined, revoked, approved or amended, holiday pay
    /// changed); the page reloads itself, and lists of this person's leave elsewhere should too.
    void leaveChanged();

private:
    struct Section;
    void build();
    void refresh();
    void refreshBalance();
    void refreshBanner();
    void setLoading(bool loading);
    /// The holiday-pay figures saved for the annual leave among `requests`, by request.
    QCoro::Task<QHash<QString, RequestHolidayPay>> loadSavedHolidayPay(QList<TimeOffRequestModel> requests);
    /// A change's report: its failure's prefix, its success text, then the reload (and `leaveChanged`).
    ScreenAction::Report changeReport(QString messagePrefix, QString successText);
    void tileButton(const QString &which, const TimeOffRequestModel &request, int button);
    QStringList bookedButtons(const TimeOffRequestModel &request) const;
    leavereview::ReviewContext reviewContext(const TimeOffRequestModel &request, bool isAmendment);

    LeaveSource &m_source;
    EmployeeModel m_opened;
    EmployeeModel m_employee;
    std::optional<OrganizationModel> m_organization;
    QList<TimeOffRequestModel> m_requests;
    QList<EmployeeModel> m_allStaff;
    bool m_loading = true;
    std::optional<OrgFeatureToggles> m_toggles;
    QHash<QString, RequestHolidayPay> m_savedPay;
    std::optional<QList<AnnualLeaveRecordModel>> m_records;
    std::function<QDate()> m_today;

    QWidget *m_titleBar = nullptr;
    QLabel *m_title = nullptr;
    ScreenLoad *m_load = nullptr;
    QFrame *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QFrame *m_balance = nullptr;
    QVBoxLayout *m_balanceRow = nullptr;
    QList<Section *> m_sections;
    QLabel *m_sickEmpty = nullptr;
    QLabel *m_sickPendingHeading = nullptr;
    QLabel *m_sickHistoryHeading = nullptr;
    QPushButton *m_add = nullptr;
    QAction *m_statutory = nullptr;
    QAction *m_booking = nullptr;
    BusyAction *m_print = nullptr;
};
