// "Sponsorship": the organisation's register of visa sponsorship. A disclaimer, then three sections:
// the sponsored workers (a card per record, the open record's detail beside the list with its Appendix D
// checklist and salary evidence; records added and corrected), the reportable events (recorded as
// reported or set aside with a reason) and the self-check (run once per screen). The register prints.
// It files nothing with UKVI, and it shows every failure in words, the sensitive-HR permission text for
// an account that may not see these records.
//
// Object names: "print-sponsorship" (expanded) and "print-sponsorship-shell" (shell bar) print actions,
// "refresh-sponsorship", "sponsorshipDisclaimer", "sponsorshipSection_" + workers / events / selfCheck,
// "addSponsorshipButton", "noSponsorships", "sponsorshipList", "openSponsorship_" / "editSponsorship_" + id
// (the open record's buttons), "sponsorshipDetail", "openSponsorEvents", "closedSponsorEvents",
// "noOpenSponsorEvents", "selfCheckNotAnAudit", "selfCheckList". Cards painted in the lists carry their
// names ("sponsorshipCard_", "sponsorEventCard_", "selfCheckCard_" + id) and those of their buttons
// ("openSponsorship_", "editSponsorship_", "markReported_", "dismissEvent_" + id) in SponsorshipRoles.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/worker_checks/sponsor_event_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/ui/screens/worker_checks/register_screen.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class BusySpinner;
class QAction;
class QButtonGroup;
class QFrame;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class ScreenLoad;
class SponsorshipSource;
struct SponsorshipFormResult;
template<typename T>
class RecordListPane;
namespace QCoro {
template<typename T>
class Task;
}

namespace SponsorshipRoles {
inline constexpr int cardName = RecordTableRoles::firstCustomRole + 90;    ///< QString
inline constexpr int buttonNames = RecordTableRoles::firstCustomRole + 91; ///< QStringList, one per button
} // namespace SponsorshipRoles

class SponsorshipScreen final : public RegisterScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SponsorshipScreen)

public:
    enum class Section { workers, events, selfCheck };

    /// A null source is the shared one. Opening starts the load.
    explicit SponsorshipScreen(QWidget *parent = nullptr, SponsorshipSource *source = nullptr);
    ~SponsorshipScreen() override;

    static void registerForSponsorship();

    /// Opens the record's detail and fetches its two reports (Appendix D, then the salary evidence); closes
    /// it when it is the open one. Only the latest opening's answers are shown.
    QCoro::Task<void> openRecord(QString sponsorshipId);
    QCoro::Task<void> showCreateSponsorship();
    QCoro::Task<void> showEditSponsorship(QString sponsorshipId);
    QCoro::Task<void> showMarkReported(QString eventId);
    QCoro::Task<void> showDismiss(QString eventId);
    /// Runs the self-check unless it is running; a held report is never fetched again.
    QCoro::Task<void> loadSelfCheck();
    /// Makes the section current; the self-check starts when it has no report yet.
    void chooseSection(Section section) { showSection(int(section)); }

    Section section() const { return Section(currentSection()); }
    QString disclaimerText() const;
    QListView *workerList() const;
    QListView *openEventList() const { return m_openEvents; }
    QListView *closedEventList() const { return m_closedEvents; }
    QListView *selfCheckList() const { return m_selfCheckList; }
    std::optional<QString> openRecordId() const { return m_openId; }
    /// The texts of the open record's detail, top to bottom (empty when none is open).
    QStringList detailTexts() const;
    QStringList selfCheckTexts() const;

private:
    QWidget *buildWorkersPage();
    QWidget *buildEventsPage();
    QWidget *buildSelfCheckPage();
    /// Staff (then the id bridge), sponsorships and events, one after the other.
    QCoro::Task<void> gather(ScreenLoad::Ticket ticket) override;
    void showRegister() override;
    void sectionShown(int index) override;
    void busyChanged(bool busy) override;
    void fillPrint(PdfReportRequest &request) override;
    ScreenAction::Printer printer() override;
    void refreshWorkers();
    void refreshDetail();
    void refreshEvents();
    void refreshSelfCheck();
    std::function<QCoro::Task<void>()> creation(SponsorshipFormResult result);
    std::function<QCoro::Task<void>()> correction(QString sponsorshipId, SponsorshipFormResult result);
    std::function<QCoro::Task<void>()> reporting(QString eventId, std::optional<QString> reference);
    std::function<QCoro::Task<void>()> dismissal(QString eventId, QString reason);
    QCoro::Task<void> createFrom(SponsorshipFormResult result);
    QCoro::Task<void> correctFrom(QString sponsorshipId, SponsorshipFormResult result);

    SponsorshipSource &m_source;
    QList<SponsorshipModel> m_sponsorships;
    QList<SponsorEventModel> m_events;
    QList<EmployeeModel> m_staff;
    std::optional<SponsorSelfCheckReport> m_report;
    bool m_selfCheckRunning = false;
    std::optional<QString> m_selfCheckFailure;
    std::optional<QString> m_openId;
    std::optional<AppendixDReport> m_appendixD;
    std::optional<SalaryEvidenceReport> m_salary;
    bool m_openLoading = false;
    std::optional<QString> m_openFailure;
    quint64 m_openGeneration = 0;

    QLabel *m_disclaimer;
    QLabel *m_workersHeading;
    QLabel *m_noSponsorships;
    RecordListPane<SponsorshipModel> *m_workers = nullptr;
    RecordTableModel<SponsorEventModel> *m_openModel;
    RecordTableModel<SponsorEventModel> *m_closedModel;
    QListView *m_openEvents;
    QListView *m_closedEvents;
    QFrame *m_noOpenEvents;
    QWidget *m_closedPart;
    BusySpinner *m_selfCheckSpinner;
    QLabel *m_selfCheckFailureLabel;
    QLabel *m_selfCheckSummary;
    RecordTableModel<SponsorSelfCheckWorker> *m_selfCheckModel;
    QListView *m_selfCheckList;
};
