// The compliance centre destination: one scrolling page that shows, for the whole organisation, what
// its staff files hold against the regimes that reach its sector, Schedule 3, pay and the evidence the
// server retains. The dashboard and the working-time reports are its main sources (their failure fails
// the page, with Retry); every other source fails only its own card.
#pragma once

#include "app/services/core/app_screen.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/screens/compliance/compliance_centre_state.h"

#include <functional>

namespace QCoro {
template<typename T>
class Task;
}
class CompletenessCard;
class ComplianceCentreSource;
class CoverageStandardsCard;
class ExtendedLiabilityCard;
class NightDefinitionsCard;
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
    QString asAtText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setLoading(bool loading);
    void showState();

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
};
