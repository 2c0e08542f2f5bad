// The rota planner's Save, Publish Draft to Live, Print Rota, Auto-Fill and live regeneration of
// conflicted days, over the screen's state (RotaPublishHost). Every flow checks after each wait that the
// screen is still there, and does nothing while the screen is busy (a window still loading is never saved
// as empty or published).
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class AutoScheduleRunner;
class QDate;
namespace PrePublishLines {
struct PlannerFindings;
}
class RotaApiRota;
class RotaApiService;
class RotaPublishHost;
struct RotaPreviewedRun;
struct RotaSaveInput;
class ServiceUserModel;
namespace QCoro {
template<typename T>
class Task;
}

class RotaPublishController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaPublishController)

public:
    /// `host` is the screen (it outlives the controller); the server objects are process-wide.
    RotaPublishController(RotaPublishHost &host, RotaApiRota &api, RotaApiService &service, QObject *parent = nullptr);
    ~RotaPublishController() override;

    /// Draft: saves every client. Live: saves, checks and publishes after the user's confirmation.
    QCoro::Task<void> handleSave();
    /// Asks, then saves and publishes the draft; switches to Live when no client failed.
    QCoro::Task<void> publishDraftToLive();
    QCoro::Task<void> printRota();
    /// The Auto-Fill button: on a live rota with assignments, first the live-regeneration choice.
    QCoro::Task<void> autoFill();
    /// Re-solves the conflicted slots only, and saves and publishes just their days to LIVE.
    QCoro::Task<void> regenerateConflictedDays(QStringList conflictedSlotIds);
    /// The legal-rules banner's Retry; a second press while one runs does nothing.
    QCoro::Task<void> retryLegalRules();
    bool isRetryingLegalRules() const { return m_retryingLegalRules; }

    /// The slots the rules engine now blocks in the current rota.
    QStringList conflictedSlotIds() const;
    /// The rules engine's findings on the current rota's slots dated first..last, for the confirmation
    /// before they go live.
    PrePublishLines::PlannerFindings plannerFindings(QDate first, QDate last) const;
    AutoScheduleRunner *runner() const { return m_runner; }

Q_SIGNALS:
    void retryingLegalRulesChanged(bool retrying);

private:
    // The flows' bodies, run by ScreenAction (which reports their failures).
    QCoro::Task<void> saveBody(bool draft, QDate first, QDate last, RotaSaveInput input);
    QCoro::Task<void> publishBody(QList<QDate> dates, RotaSaveInput input);
    QCoro::Task<void> autoFillBody(bool clearFirst);
    QCoro::Task<void> regenerateBody(QStringList conflictedSlotIds);
    /// The run the runner has started, its progress shown under `progress`, then its preview of `clients`:
    /// answers the result and what the user chose to apply, or none when the run or the preview was
    /// cancelled (the bar then says `cancelled`) or the screen went away. Once the run has ended the screen
    /// is no longer busy.
    QCoro::Task<std::optional<RotaPreviewedRun>> previewRun(QString progress, QString cancelled,
                                                            QList<ServiceUserModel> clients);
    void refuseWithoutLegalRules();
    void showWarnings(const QList<struct SchedulerWarning> &warnings);

    RotaPublishHost &m_host;
    RotaApiRota &m_api;
    RotaApiService &m_service;
    AutoScheduleRunner *m_runner;
    bool m_retryingLegalRules = false;
};
