// The compliance centre destination: one scrolling page that shows, for the whole organisation, what
// its staff files hold against the regimes that reach its sector, Schedule 3, pay and the evidence the
// server retains. The dashboard and the working-time reports are its main sources (their failure fails
// the page, with Retry); every other source fails only its own card.
#pragma once

#include "app/services/core/app_screen.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/screens/compliance/compliance_centre_state.h"

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class CompletenessCard;
class CqcReportCard;
class ComplianceCentreSource;
class CoverageStandardsCard;
class EvidencePackCard;
class ExtendedLiabilityCard;
class NightDefinitionsCard;
class OptOutRegisterCard;
class QAction;
class QFrame;
class QLabel;
class QScrollArea;
class CardLines;
class RegimePacksCard;
class RetentionCard;
class Schedule3Card;
class ScreenLoad;
class TravelTimeCard;
class WorkingTimeCard;
struct WtrOptOutEntry;
enum class ComplianceEvidenceTab;

class ComplianceCentreScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplianceCentreScreen)

public:
    using Navigate = std::function<void(AppScreen)>;

    explicit ComplianceCentreScreen(Navigate onNavigate, QWidget *parent = nullptr,
                                    ComplianceCentreSource *source = nullptr);
    ~ComplianceCentreScreen() override;

    static void registerForComplianceCentre();

    /// The whole load: first show, Refresh and Retry.
    QCoro::Task<void> load();

    bool isLoading() const { return m_loading; }
    const ComplianceCentreState &state() const { return m_state; }
    ScreenLoad *screenLoad() const { return m_load; }
    QAction *refreshAction() const { return m_refresh; }
    QScrollArea *column() const { return m_scroll; }
    CompletenessCard *completenessCard() const { return m_completeness; }
    ExtendedLiabilityCard *extendedLiabilityCard() const { return m_extendedLiability; }
    Schedule3Card *schedule3Card() const { return m_schedule3; }
    RegimePacksCard *regimePacksCard() const { return m_regimes; }
    CoverageStandardsCard *coverageStandardsCard() const { return m_coverage; }
    NightDefinitionsCard *nightDefinitionsCard() const { return m_nights; }
    TravelTimeCard *travelTimeCard() const { return m_travelTime; }
    RetentionCard *retentionCard() const { return m_retention; }
    QFrame *caveatsBox() const { return m_caveats; }
    WorkingTimeCard *noticeCard() const { return m_notice; }
    WorkingTimeCard *cancellationsCard() const { return m_cancellations; }
    WorkingTimeCard *guaranteedHoursCard() const { return m_guaranteedHours; }
    WorkingTimeCard *averageCard() const { return m_average; }
    OptOutRegisterCard *optOutCard() const { return m_optOuts; }
    EvidencePackCard *inspectionPackCard() const { return m_inspectionPack; }
    EvidencePackCard *fairWorkAgencyCard() const { return m_fairWorkAgency; }
    CqcReportCard *cqcReportCard() const { return m_cqcReport; }
    bool isSavingOptOut() const { return m_savingOptOut; }

    /// Records an opt-out (no entry) or amends or re-opens `existing`, through the opt-out dialog.
    QCoro::Task<void> showOptOutDialog(std::optional<WtrOptOutEntry> existing);
    /// The evidence registers on `tab`, as a page over the centre.
    QCoro::Task<void> openEvidence(ComplianceEvidenceTab tab);
    QString asAtText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setLoading(bool loading);
    void showState();
    void setSavingOptOut(bool saving);

    Navigate m_onNavigate;
    ComplianceCentreSource *m_source;
    bool m_started = false;
    bool m_loading = true;
    ComplianceCentreState m_state;

    QAction *m_refresh;
    ScreenLoad *m_load;
    QScrollArea *m_scroll;
    QLabel *m_asAt;
    CompletenessCard *m_completeness;
    ExtendedLiabilityCard *m_extendedLiability;
    Schedule3Card *m_schedule3;
    RegimePacksCard *m_regimes;
    CoverageStandardsCard *m_coverage;
    NightDefinitionsCard *m_nights;
    TravelTimeCard *m_travelTime;
    RetentionCard *m_retention;
    QFrame *m_caveats;
    CardLines *m_caveatLines;
    WorkingTimeCard *m_notice;
    WorkingTimeCard *m_cancellations;
    WorkingTimeCard *m_guaranteedHours;
    WorkingTimeCard *m_average;
    OptOutRegisterCard *m_optOuts;
    bool m_savingOptOut = false;
    EvidencePackCard *m_inspectionPack;
    EvidencePackCard *m_fairWorkAgency;
    CqcReportCard *m_cqcReport;
};
