// What the save, publish, print and Auto-Fill flows of the rota planner read and change on the screen.
// The rota screen implements it over its own state; the flows (RotaPublishController) hold no rota state
// of their own.
#pragma once

#include "app/services/core/rota/auto_scheduler.h"
#include "app/services/reports/rota_pdf_service.h"
#include "app/services/rota_publish/rota_publish_coordinator.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class AutoScheduleRunner;
class QWidget;
namespace QCoro {
template<typename T>
class Task;
}

class RotaPublishHost
{
public:
    virtual ~RotaPublishHost() = default;

    /// The screen: dialogs and bars are shown over it, and every flow ends quietly once it is gone.
    virtual QWidget *hostWidget() = 0;

    // --- status and mode ---
    virtual bool isLoading() const = 0;
    /// Sets or clears the busy flag (the body shows its busy state, the window actions are disabled).
    virtual void setLoading(bool loading) = 0;
    virtual bool hasLoadError() const = 0;
    /// The refusal of a save or publish while the last load failed ("save" or "publish").
    virtual void showLoadFailedBlock(const QString &action) = 0;
    virtual bool isDraftMode() const = 0;
    /// Switches the mode without reloading.
    virtual void setDraftMode(bool draft) = 0;
    virtual void setPrinting(bool printing) = 0;

    // --- what is saved and printed ---
    virtual QList<QDate> visibleDates() const = 0;
    /// Every loaded client (whatever the filters show), the assignments, break minutes and overrides.
    virtual RotaSaveInput saveInput() const = 0;
    /// Every client saved: the unsaved mark goes.
    virtual void markSaved() = 0;
    virtual RotaPrintInput printInput() const = 0;

    // --- scheduler runs ---
    /// Whether any slot of the visible dates holds a staff member.
    virtual bool hasAnyAssignment() const = 0;
    /// The scheduler's inputs from the screen's current data (no slot ids).
    virtual AutoScheduler::Inputs currentSchedulerInputs() const = 0;
    /// Ensures the site maps (a failed load is tried once more).
    virtual QCoro::Task<void> ensureBranchesLoaded() = 0;
    /// The legal-rules gate: true when the right-to-work, adjustment and sponsorship facts are loaded.
    virtual QCoro::Task<bool> ensureLegalRulesLoaded() = 0;
    virtual bool rightToWorkLoadFailed() const = 0;
    virtual bool adjustmentsLoadFailed() const = 0;
    virtual bool sponsorshipLoadFailed() const = 0;
    /// A failed legal-rule load was the server refusing this account sensitive HR records.
    virtual bool legalRulesPermissionDenied() const { return false; }
    /// The clock the rota runs on (local time), which tells the shifts already under way; none counts
    /// every shift as not yet started.
    virtual std::optional<QDateTime> now() const { return std::nullopt; }
    /// Trainings, rule priorities (kept by the screen) and team leaders fetched afresh, then the inputs.
    virtual QCoro::Task<AutoScheduler::Inputs> freshSchedulerInputs() = 0;
    /// The body shows the run's progress with its Cancel until the busy flag clears.
    virtual void showSchedulerProgress(AutoScheduleRunner *runner, const QString &caption) = 0;

    // --- changes to the grid ---
    virtual void pushUndoSnapshot() = 0;
    /// In one change: `cleared` slots removed from the assignments (and their Auto-Fill reasons), the
    /// `applied` ones set, the validation cache cleared and `reasons` stored for the applied slots.
    virtual void changeSlots(const QStringList &cleared, const QMap<QString, EmployeeModel> &applied,
                             const QMap<QString, QString> &reasons) = 0;
    virtual QString slotLabel(const QString &slotId) const = 0;
    /// Highlights the slot and scrolls the grid to it.
    virtual void highlightSlot(const QString &slotId) = 0;
    /// Hands the keyboard back to the grid once a flow's dialogs are done with it.
    virtual void focusGrid() {}
};
