// The dashboard destination: the active staff and client counts, and the matters waiting for the office:
// this week's unfilled shifts, contracts ending and important dates nobody covers in the next 14 days,
// compliance checks expiring and leave waiting for a decision. Every row opens where it is dealt with.
#pragma once

#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/staff_request_models.h"
#include "app/models/worker_checks/expiring_credential.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/screens/overview/dashboard_sources.h"
#include "app/ui/widgets/screen_load.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class DashboardCard;
class DashboardStatTile;
class QBoxLayout;
class QScrollArea;
class QTimer;
class ScreenLoad;

class DashboardScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardScreen)

public:
    using Navigate = std::function<void(const DashboardNavigation &)>;

    explicit DashboardScreen(Navigate onNavigate, QWidget *parent = nullptr,
                             DashboardSources sources = DashboardSources::live());
    ~DashboardScreen() override;

    /// Builds this screen for the main layout's `dashboard` destination (start-up wiring).
    static void registerForDashboard();

    /// The whole load (on first show, a pull-down, F5 and the whole-screen "Retry").
    QCoro::Task<void> loadBaseData();
    /// This week's unfilled shifts alone (after each whole load and from the card's "Retry").
    QCoro::Task<void> loadUnfilledShifts();
    /// Redraws the two date-driven lists for the current day (called at local midnight).
    void refreshDay();

    ScreenLoad *screenLoad() const { return m_load; }
    QScrollArea *column() const { return m_scroll; }
    DashboardStatTile *staffTile() const { return m_staffTile; }
    DashboardStatTile *clientsTile() const { return m_clientsTile; }
    DashboardCard *unfilledCard() const { return m_unfilledCard; }
    DashboardCard *endDatesCard() const { return m_endDatesCard; }
    DashboardCard *importantDatesCard() const { return m_importantCard; }
    DashboardCard *complianceCard() const { return m_complianceCard; }
    DashboardCard *leaveCard() const { return m_leaveCard; }
    /// True while the tiles stand one above the other (a compact window).
    bool tilesStacked() const;

    /// The subtitle of an expiring credential's row.
    static QString expirySubtitle(const ExpiringCredential &credential);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// What the base load reads: the staff (then the id bridge), the clients with their important dates,
    /// the shift patterns, the compliance records, the pending leave and the expiring credentials.
    struct Base
    {
        QList<EmployeeModel> staff;
        QList<ServiceUserModel> clients;
        QList<ShiftPattern> patterns;
        QList<ComplianceRecordModel> records;
        QList<TimeOffRequestModel> pending;
        std::optional<QList<ExpiringCredential>> credentials;
        bool importantFailed = false;
    };
    QCoro::Task<Base> readBase(DashboardSources sources, ScreenLoad::Ticket ticket);
    void navigate(const DashboardNavigation &target);
    void showAll();
    void showCounts();
    void showUnfilled();
    void showEndDates();
    void showImportantDates();
    void showCompliance();
    void showLeave();
    void placeTiles();
    void armMidnight();
    QString staffName(const QString &staffId) const;

    Navigate m_onNavigate;
    DashboardSources m_sources;
    bool m_started = false;

    // Values of the last successful whole load.
    bool m_loaded = false;
    QList<EmployeeModel> m_staff;
    QList<ServiceUserModel> m_clients;
    QList<ShiftPattern> m_patterns;
    QList<ComplianceRecordModel> m_records;
    QList<TimeOffRequestModel> m_pending;
    std::optional<QList<ExpiringCredential>> m_credentials;
    bool m_importantDatesFailed = false;

    // The unfilled-shifts card's own load.
    quint64 m_unfilledGeneration = 0;
    bool m_unfilledLoading = true;
    std::optional<QString> m_unfilledError;
    QList<UnfilledShift> m_unfilled;

    ScreenLoad *m_load;
    QScrollArea *m_scroll;
    QBoxLayout *m_tiles;
    DashboardStatTile *m_staffTile;
    DashboardStatTile *m_clientsTile;
    DashboardCard *m_unfilledCard;
    DashboardCard *m_endDatesCard;
    DashboardCard *m_importantCard;
    DashboardCard *m_complianceCard;
    DashboardCard *m_leaveCard;
    QTimer *m_midnight;
    int m_dragStartY = -1;
    bool m_dragFired = false;
};
