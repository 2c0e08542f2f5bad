// Seeded rota instances for the automatic scheduler: staff with contracts, roles, groups, sites, availability,
// leave and young workers; clients with staffing needs, groups, sites, regular staff, key workers and
// important dates; shift patterns including a night; trainings, agreed adjustments, team leaders, part of the
// week already assigned and the week before as context. The same seed always gives the same instance.
#pragma once

#include "app/services/core/rota/auto_scheduler.h"

#include <QDate>
#include <QLocale>

#include <random>

struct SchedulerInstanceSize
{
    int clients = 5;
    int staff = 30;
    QMap<QString, int> needs; ///< staff needed per pattern id and day, for every client
    int days = 7;
    double prefilled = 0.15; ///< share of the slots already assigned
    unsigned seed = 1;
};

inline SchedulerInstanceSize schedulerSmall(unsigned seed = 1)
{
    return {5, 30,   {{QStringLiteral("Early"), 2}, {QStringLiteral("Late"), 1}, {QStringLiteral("Night"), 1}},
            7, 0.15, seed};
}

inline SchedulerInstanceSize schedulerMedium(unsigned seed = 1)
{
    return {25,
            180,
            {{QStringLiteral("Early"), 2},
             {QStringLiteral("Late"), 2},
             {QStringLiteral("Night"), 1},
             {QStringLiteral("Twilight"), 1}},
            7,
            0.15,
            seed};
}

inline SchedulerInstanceSize schedulerLarge(unsigned seed = 1)
{
    SchedulerInstanceSize s = schedulerMedium(seed);
    s.clients = 120;
    s.staff = 700;
    return s;
}

/// The medium rota with `factor` times its clients and staff (the same needs, week and sites), for measuring how
/// the cost grows with the organisation.
inline SchedulerInstanceSize schedulerMediumScaled(int factor, unsigned seed = 1)
{
    SchedulerInstanceSize s = schedulerMedium(seed);
    s.clients *= factor;
    s.staff *= factor;
    return s;
}

/// The rota grid's size: four weeks of 100 clients who each need an early and a late (the bench drops the late
/// of 20 of them, leaving 5,040 slots), 700 staff, most slots already filled.
inline SchedulerInstanceSize schedulerFourWeekGrid(unsigned seed = 1)
{
    return {100, 700, {{QStringLiteral("Early"), 1}, {QStringLiteral("Late"), 1}}, 28, 0.85, seed};
}

inline SchedulerInstanceSize schedulerUnderstaffedMedium(unsigned seed = 1)
{
    SchedulerInstanceSize s = schedulerMedium(seed);
    s.staff = 110;
    return s;
}

/// A seeded instance of `size`; `slotIds` holds every slot of the week.
inline AutoScheduler::Inputs makeSchedulerInstance(const SchedulerInstanceSize &size)
{
    using Rng = std::mt19937;
    Rng rng(size.seed);
    const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const QLocale c = QLocale::c();
    const auto at = [](const QDate &d) { return QDateTime(d, QTime(0, 0)); };

    AutoScheduler::Inputs in;
    in.weekStart = QDate(2025, 3, 3);
    in.workerWord = QStringLiteral("Care Worker");
    const auto pattern = [](const char *id, const char *start, const char *end) {
        ShiftPattern::Fields f;
        f.id = QString::fromLatin1(id);
        f.name = f.id;
        f.startTime = QString::fromLatin1(start);
        f.endTime = QString::fromLatin1(end);
        f.shiftType = QStringLiteral("standard");
        return ShiftPattern(std::move(f));
    };
    in.shiftPatterns = {pattern("Early", "07:00", "14:30"), pattern("Late", "14:00", "21:30"),
                        pattern("Night", "21:00", "07:30"), pattern("Twilight", "17:00", "23:00")};
    in.breakMinutesByPattern = {{QStringLiteral("Early"), 30}, {QStringLiteral("Late"), 30}};

    const QStringList sites{QStringLiteral("siteA"), QStringLiteral("siteB"), QStringLiteral("siteC")};
    const QStringList groups{QStringLiteral("General"), QStringLiteral("Specialist"), QStringLiteral("Night Shift"),
                             QStringLiteral("Rehabilitation Support")};
    const QStringList roles{QStringLiteral("Carer"), QStringLiteral("Senior Carer"),
                            QStringLiteral("Registered Nurse")};
    const QStringList weekdays{QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                               QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                               QStringLiteral("Sun")};

    // Staff.
    for (int s = 0; s < size.staff; ++s) {
        EmployeeModel::Fields f;
        f.id = QStringLiteral("st%1").arg(s, 4, 10, QLatin1Char('0'));
        f.name = QStringLiteral("Staff %1").arg(s);
        f.role = roles[chance(0.15) ? 2 : (chance(0.3) ? 1 : 0)];
        const double contracts[] = {16, 24, 30, 37.5, 40};
        f.contractHours = contracts[pick(5)];
        f.minHours = chance(0.3) ? 16 : 0;
        f.maxHours = chance(0.2) ? 40 : 48;
        if (chance(0.2))
            f.overtimeThresholdHours = f.contractHours + 4;
        f.assignedGroups = {groups[pick(groups.size())]};
        f.isGeneralTeamLeader = chance(0.08);
        if (chance(0.03))
            f.contractStatus = QStringLiteral("Suspended");
        if (chance(0.03))
            f.dateOfBirth = at(QDate(2008, 1 + pick(12), 1)); // 16 or 17 in March 2025
        if (chance(0.8)) {
            QMap<QString, bool> month;
            for (const QString &day : weekdays)
                for (const ShiftPattern &p : in.shiftPatterns)
                    if (!chance(0.05)) // a missing cell is "not in their submitted availability"
                        month.insert(day + u'_' + p.id(), !chance(0.15));
            for (int d = 0; d < 3; ++d)
                month.insert(c.toString(in.weekStart.addDays(pick(size.days)), QStringLiteral("yyyy-MM-dd")) + u'_'
                                 + in.shiftPatterns[pick(in.shiftPatterns.size())].id(),
                             chance(0.5));
            f.availability.insert(QStringLiteral("2025-03"), month);
        }
        if (chance(0.1))
            for (int d = 0, n = 1 + pick(3); d < n; ++d)
                f.holidays << at(in.weekStart.addDays(pick(size.days)));
        if (!chance(0.1))
            in.staffBranchIds.insert(f.id, sites[pick(sites.size())]);
        in.staff << EmployeeModel(std::move(f));
    }

    // Clients.
    for (int k = 0; k < size.clients; ++k) {
        ServiceUserModel::Fields f;
        f.id = QStringLiteral("cl%1").arg(k, 4, 10, QLatin1Char('0'));
        f.name = QStringLiteral("Client %1").arg(k);
        f.group = groups[pick(groups.size())];
        f.shiftStaffingRequirements = size.needs;
        for (int r = 0; r < 4; ++r)
            f.assignedStaffIds << in.staff[pick(size.staff)].id();
        if (chance(0.5))
            f.keyWorkerStaffId = in.staff[pick(size.staff)].id();
        if (chance(0.3))
            f.teamLeaderId = in.staff[pick(size.staff)].id();
        if (chance(0.25)) {
            ImportantDateModel::Fields d;
            d.id = f.id + QStringLiteral("-d");
            d.type = chance(0.5) ? QStringLiteral("Hospital appointment") : QStringLiteral("Birthday");
            const QDate first = in.weekStart.addDays(pick(size.days));
            d.date = at(first);
            if (chance(0.5))
                d.endDate = at(first.addDays(1));
            d.requirement = chance(0.3) ? QStringLiteral("Nurse or Senior Carer only") : QStringLiteral("Bring forms");
            d.assignedStaffIds = {in.staff[pick(size.staff)].id()};
            f.importantDates = {ImportantDateModel(std::move(d))};
        }
        in.clientBranchIds.insert(f.id, sites[pick(sites.size())]);
        in.clients << ServiceUserModel(std::move(f));
    }

    // Trainings, agreed adjustments, records, team leaders.
    for (int t = 0; t < std::max(1, size.staff / 30); ++t) {
        TrainingModel::Fields f;
        f.id = QStringLiteral("tr%1").arg(t);
        f.name = QStringLiteral("Training %1").arg(t);
        f.date = at(in.weekStart.addDays(pick(size.days)));
        for (int s = 0; s < 4; ++s)
            f.assignedStaffIds << in.staff[pick(size.staff)].id();
        in.trainings << TrainingModel(std::move(f));
    }
    for (int a = 0; a < std::max(1, size.staff / 40); ++a) {
        AdjustmentConstraint::Fields f;
        f.id = QStringLiteral("adj%1").arg(a);
        f.staffId = in.staff[pick(size.staff)].id();
        f.constraintType = QStringLiteral("no_night_shifts");
        f.isHardBlock = chance(0.7);
        in.adjustmentConstraints << AdjustmentConstraint(std::move(f));
    }
    for (int r = 0; r < std::max(1, size.staff / 25); ++r) {
        ComplianceRecordModel::Fields f;
        f.id = QStringLiteral("rec%1").arg(r);
        f.name = QStringLiteral("DBS");
        f.staffId = in.staff[pick(size.staff)].id();
        f.expiryDate = at(in.weekStart.addDays(pick(size.days)));
        in.complianceRecords << ComplianceRecordModel(std::move(f));
    }
    for (int l = 0; l < size.clients; ++l) {
        if (!chance(0.3))
            continue;
        TeamLeaderAssignment a;
        a.serviceUserId = in.clients[l].id();
        a.employeeId = in.staff[pick(size.staff)].id();
        a.assignmentDate = at(in.weekStart.addDays(pick(size.days)));
        a.shiftId = chance(0.5) ? QString() : QStringLiteral("Early");
        in.teamLeaderAssignments << a;
    }

    // The week's slots, part of them already held, and the week before as context.
    QList<QDate> days;
    for (int d = 0; d < size.days; ++d)
        days << in.weekStart.addDays(d);
    in.slotIds = AutoScheduler::buildAllSlotIds(in.clients, in.shiftPatterns, days);
    for (const QString &id : std::as_const(in.slotIds)) {
        if (chance(size.prefilled))
            in.assignments.insert(id, in.staff[pick(size.staff)]);
        else if (chance(0.3))
            in.assignments.insert(id, std::nullopt);
    }
    QList<QDate> before;
    for (int d = 7; d >= 1; --d)
        before << in.weekStart.addDays(-d);
    for (const QString &id : AutoScheduler::buildAllSlotIds(in.clients, in.shiftPatterns, before))
        if (chance(0.5))
            in.contextAssignments.insert(id, in.staff[pick(size.staff)]);
    return in;
}
