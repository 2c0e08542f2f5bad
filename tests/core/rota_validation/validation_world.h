// The inputs of one validation, with small builders, shared by the validation tests.
#pragma once

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/important_date_model.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/team_leader_assignment.h"
#include "app/models/compliance/training_model.h"
#include "app/services/core/right_to_work_statuses.h"
#include "app/services/core/rota/assignment_validation.h"
#include "app/services/core/rota/validation_index.h"
#include "app/services/core/sponsorship_statuses.h"
#include "tests/core/rota/rota_test_support.h"

#include <QDate>

// Holds the inputs as plain values that a test can copy and alter per question. The same world
// feeds the one-off validation, the list walk and the index, so a difference in answers cannot
// come from different data.
struct ValidationWorld
{
    QList<AdjustmentConstraint> constraints;
    QList<TrainingModel> trainings;
    QMap<QString, int> breaks;
    QList<ComplianceRecordModel> records;
    // The two maps share a type and are merged before the rules look at them, so a booking in
    // either can cause a conflict.
    RotaAssignments context;
    RotaAssignments current;
    QList<PriorityConfig> configs;
    std::optional<double> weeklyHours;
    QList<RightToWorkStatus> rightToWork;
    // Neighbouring hours are chosen to touch and to overlap: Morning ends at 14:00 as Late begins,
    // Early overlaps both, and Night runs on to 08:00 the next day.
    QList<ShiftPattern> patterns{
        rotaTestPattern(QStringLiteral("Early"), QStringLiteral("07:00"), QStringLiteral("15:00")),
        rotaTestPattern(QStringLiteral("Morning"), QStringLiteral("08:00"), QStringLiteral("14:00")),
        rotaTestPattern(QStringLiteral("Late"), QStringLiteral("14:00"), QStringLiteral("20:00")),
        rotaTestPattern(QStringLiteral("Night"), QStringLiteral("20:00"), QStringLiteral("08:00")),
    };
    QList<SponsorshipStatus> sponsorship;
    std::optional<ServiceUserModel> client;
    QList<TeamLeaderAssignment> leaders;
    // A Monday; slot ids with a weekday name are resolved against it.
    QDate weekStart{2025, 3, 3};
    std::optional<QString> branchId;

    // The client is handed over as a pointer into this world, or null when there is none.
    ValidationResult validate(const EmployeeModel &worker, const QString &slotId) const
    {
        return RotaRulesEngine::validateAssignment(constraints, trainings, breaks, worker, records, context, current,
                                                   configs, weeklyHours, rightToWork, patterns, sponsorship,
                                                   client ? &*client : nullptr, slotId, leaders, weekStart, branchId);
    }

    // Leaves out client, weekly hours and branch; the first two go to the index with each
    // question. The values are matched by position, and context and current have the same type, so
    // swapping them would still compile.
    RotaRulesEngine::RotaValidationIndex::Inputs inputs() const
    {
        return {constraints, trainings,   breaks,   records,     context, current,
                configs,     rightToWork, patterns, sponsorship, leaders, weekStart};
    }
};

// The rule key doubles as the id, so two rows for one rule would share an id.
inline PriorityConfig validationSwitch(const QString &ruleKey, bool on)
{
    PriorityConfig::Fields f;
    f.id = ruleKey;
    f.ruleKey = ruleKey;
    f.isEnabled = on;
    return PriorityConfig(std::move(f));
}

// Midnight in local time, so taking the date back out gives the same day.
inline QDateTime validationAt(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

// The id doubles as the name, and the defaults describe a client with no staffing needs, leader or
// important dates.
inline ServiceUserModel validationClient(const QString &id, const QString &group = QStringLiteral("General"),
                                         QMap<QString, int> staffing = {},
                                         std::optional<QString> teamLeaderId = std::nullopt,
                                         QList<ImportantDateModel> importantDates = {})
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = id;
    f.group = group;
    f.shiftStaffingRequirements = std::move(staffing);
    f.teamLeaderId = std::move(teamLeaderId);
    f.importantDates = std::move(importantDates);
    return ServiceUserModel(std::move(f));
}

// The shift id is stored exactly as given, which lets a test try other spellings of a pattern id.
inline TeamLeaderAssignment validationLeader(const QString &clientId, const QString &employeeId, const QDate &day,
                                             const QString &shiftId)
{
    TeamLeaderAssignment a;
    a.serviceUserId = clientId;
    a.employeeId = employeeId;
    a.assignmentDate = validationAt(day);
    a.shiftId = shiftId;
    return a;
}
