// Everything the rota planner holds while its destination is shown: mode, window, loaded data, the slot
// maps by rota slot id, filters, load flags and the undo history. One value owned by RotaScreen; the grid,
// the save and publish actions, Auto-Fill, the picker and the sidebar read it through RotaScreen::state().
#pragma once

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/models/team_leader_assignment.h"
#include "app/models/compliance/training_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/services/core/right_to_work_statuses.h"
#include "app/services/core/rota/rota_undo_history.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/rota/worker_shift_index.h"
#include "app/services/core/sponsorship_statuses.h"
#include "app/services/rota_api/rota_api_rota.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct RotaScreenState
{
    // --- status and mode ---
    /// Busy: the initial load, a save, a publish, Auto-Fill, copy last week or a regeneration runs. The body
    /// then shows only a progress indicator and the busy actions are disabled.
    bool isLoading = true;
    /// The message of the last failed main load; cleared when a load starts.
    std::optional<QString> loadError;
    bool isPrinting = false;
    /// Taken afresh by every main load; results of an older load are dropped.
    quint64 loadGeneration = 0;
    /// false: Live (the published rota); true: Draft (the working copy).
    bool isDraftMode = false;
    /// Set by any change to `assignments` or `shiftTypeOverrides`; cleared by a load or a save of every
    /// client. While set, leaving the rota, moving the window or reloading asks first.
    bool hasUnsavedChanges = false;

    // --- loaded data ---
    QList<EmployeeModel> staff;        ///< with the server's availability months and approved leave applied
    QList<ServiceUserModel> clients;   ///< with the server's important dates applied
    QList<ShiftPattern> shiftPatterns; ///< the server's, or the built-in "am" and "pm"
    std::optional<OrganizationModel> organization;
    QList<PriorityConfig> priorityConfigs;
    QList<ComplianceRecordModel> complianceRecords;
    QList<TrainingModel> trainings;
    QList<TeamLeaderAssignment> teamLeaderAssignments; ///< of the visible dates
    /// Agreed live-in minutes on the window's first day, by staff document id (as the scheduler reads it).
    QHash<QString, qint64> liveInDailyMinutes;
    QList<AdjustmentConstraint> adjustmentConstraints;
    QList<RightToWorkStatus> rightToWorkStatuses;
    QList<SponsorshipModel> sponsorships;
    QList<RightToWorkOverrideRecord> rightToWorkOverrides;
    QList<SponsorshipStatus> sponsorshipStatuses;
    bool sponsorshipsLoaded = false;
    QSet<QString> sponsorshipStaffIds; ///< staff present when the sponsorship lists were fetched
    QList<SiteModel> sites;
    QHash<QString, QString> clientBranchIds; ///< server client id -> site id
    QHash<QString, QString> staffBranchIds;  ///< staff document id -> site id
    int loadedReachDays = 0;

    // --- secondary sources ---
    bool branchLoadFailed = false;
    bool isRetryingBranchLoad = false;
    bool rightToWorkLoadFailed = false;
    bool adjustmentsLoadFailed = false;
    bool sponsorshipLoadFailed = false;
    /// The server refused these facts to this account (no sensitive HR access): retrying cannot help.
    bool rightToWorkLoadDenied = false;
    bool adjustmentsLoadDenied = false;
    bool sponsorshipLoadDenied = false;
    bool legalRulesDenied() const
    {
        return (rightToWorkLoadFailed && rightToWorkLoadDenied) || (adjustmentsLoadFailed && adjustmentsLoadDenied)
               || (sponsorshipLoadFailed && sponsorshipLoadDenied);
    }
    bool isRetryingLegalRules = false;
    /// Legal-rule loads still running (right to work, adjustments, sponsorship); RotaScreen::legalRuleLoadsSettled
    /// is emitted when this drops to 0.
    int legalRuleLoadsRunning = 0;

    // --- the window ---
    /// Anchor of the window: a Monday, or the first day of the custom range.
    QDate weekStart;
    std::optional<RotaRulesEngine::DateRange> customRange;
    /// First day shown on compact and medium screens.
    int dayOffset = 0;

    // --- rota content, by rota slot id ---
    /// The visible dates' assignments; a none value marks a slot explicitly left empty.
    RotaAssignments assignments;
    /// The days of the reach around the window, for the rules only: never shown or saved.
    RotaAssignments contextAssignments;
    QHash<QString, RotaSlotTimes> savedSlotTimes;
    /// The slots a stored shift stands in as last loaded (filled or open) in the mode shown: in Live mode the
    /// slots with a published shift behind them.
    QSet<QString> shiftSlots;
    QHash<QString, QString> shiftTypeOverrides;
    QHash<QString, QString> autoFillReasons;
    std::optional<QString> highlightedSlotId;
    /// Undo and redo of `assignments`, at most 50 steps, each the slots it changed.
    RotaUndoHistory history;
    /// `assignments` and `shiftTypeOverrides` as last loaded or saved: undoing back to them leaves nothing unsaved.
    RotaAssignments savedAssignments;
    QHash<QString, QString> savedShiftTypeOverrides;

    // --- filters (staff document id, client document id, site id) ---
    std::optional<QString> staffFilter;
    std::optional<QString> clientFilter;
    std::optional<QString> siteFilter;

    // --- presentation ---
    bool conflictPanelExpanded = false;
    int sidebarTab = 0;

    bool anyFilter() const { return staffFilter || clientFilter || siteFilter; }
    /// The days of the custom range, or the seven days from `weekStart`.
    QList<QDate> visibleDates() const { return RotaRulesEngine::getVisibleDates(customRange, weekStart); }
    /// The organisation's break minutes per pattern; empty while it is not loaded.
    QMap<QString, int> breakMinutesByPattern() const
    {
        return organization ? organization->shiftPatternBreakMinutes() : QMap<QString, int>{};
    }
};
