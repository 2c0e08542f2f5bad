// The demo organisation: a made-up domiciliary and supported-living care provider in the North West of
// England, written into a data folder through the services and the local back end, so screens can be
// looked at and pictured on realistic data. Every name, address and phone number is invented.
//
// One function per record family, called in order by main(), using the tables of demo_org_data.h:
//   seedOrganisation   the organisation document (document store)
//   seedSites          the three sites' names (staff and clients name them; made by seedClientsAndSites)
//   seedShiftPatterns  the built-in availability patterns (the organisation's own: seedClientsAndSites)
//   seedStaff          ~60 staff with availability, one under 18, one with approved leave days
//   seedClients        15 clients with addresses and staffing needs
//   seedServerPeople   staff and clients resolved on the rota server, shift-type allowances
//   seedAdjustments    one agreed workplace adjustment with a no-nights constraint (demo_org_rota.cpp)
//   seedAdjustmentRegister  three more adjustment requests, two constraints, Skills for Care answers and an
//                      export (demo_org_adjustments.cpp)
//   seedTraining       training and credentials with one expired record (demo_org_rota.cpp)
//   seedWorkerChecks   online and digital right-to-work checks, an override, driving licences
//   seedSponsorship    three sponsorships, two reportable events, an office account without sensitive HR
//   seedStaffRecords   leavers, usernames, employment types and staff photos (demo_org_staff_records.cpp)
//   seedClientsAndSites  the three sites (the default still needing setup), ten more clients (25 over four
//                      locations), groups, staffing by pattern and each client's branch (rota server)
#pragma once

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"

#include <QList>
#include <QDate>
#include <QString>
#include <QStringList>

namespace QCoro {
template<typename T>
class Task;
}

namespace backend::rota {
class RotaServer;
}

namespace demoorg {

/// What the families hand on to each other.
struct DemoContext
{
    /// The program's own rota server, for records that reach it from staff phones (leave and profile
    /// requests, adjustments, availability): those have no office route, only a store function.
    backend::rota::RotaServer *rotaServer = nullptr;
    /// The organisation account's uid, as the rota server's store functions take it.
    QString orgUid;
    QStringList siteNames;
    QStringList shiftPatternIds;
    QList<EmployeeModel> staff;
    QList<ServiceUserModel> clients;
    /// The demo's day, read once at the start: every seeder counts its relative dates from it, so one run
    /// never straddles two days.
    QDate today;
};

QCoro::Task<void> seedOrganisation(DemoContext &ctx);
QCoro::Task<void> seedSites(DemoContext &ctx);
QCoro::Task<void> seedShiftPatterns(DemoContext &ctx);
QCoro::Task<void> seedStaff(DemoContext &ctx);
QCoro::Task<void> seedClients(DemoContext &ctx);
QCoro::Task<void> seedServerPeople(DemoContext &ctx);
QCoro::Task<void> seedAdjustments(DemoContext &ctx);
QCoro::Task<void> seedAdjustmentRegister(DemoContext &ctx); ///< demo_org_adjustments.cpp
QCoro::Task<void> seedTraining(DemoContext &ctx);
/// demo_org_worker_checks.cpp: right-to-work checks of the other two kinds, an override, driving licences.
QCoro::Task<void> seedWorkerChecks(DemoContext &ctx);
/// demo_org_sponsorship.cpp: three sponsorships, two reportable events, an account without sensitive HR access.
QCoro::Task<void> seedSponsorship(DemoContext &ctx);
/// demo_org_liability.cpp: an answered labour-supply arrangement with two requirements, contract bases.
QCoro::Task<void> seedExtendedLiability(DemoContext &ctx);
QCoro::Task<void> seedStaffRecords(DemoContext &ctx);
QCoro::Task<void> seedClientsAndSites(DemoContext &ctx);
QCoro::Task<void> seedTeams(DemoContext &ctx);          ///< demo_org_teams.cpp
QCoro::Task<void> seedImportantDates(DemoContext &ctx); ///< demo_org_important_dates.cpp
QCoro::Task<void> seedRota(DemoContext &ctx);           ///< demo_org_rota.cpp
/// demo_org_profile_requests.cpp: staff-app profile change requests, some decided.
QCoro::Task<void> seedProfileRequests(DemoContext &ctx);
QCoro::Task<void> seedAvailability(DemoContext &ctx); ///< demo_org_availability.cpp
QCoro::Task<void> seedLeave(DemoContext &ctx);        ///< demo_org_leave.cpp
/// demo_org_handover_notes.cpp: a month of care notes of every kind, edited, deleted and followed up.
QCoro::Task<void> seedHandoverNotes(DemoContext &ctx);
/// demo_org_tasks.cpp: recurring tasks, checklists, their assignments and a month of what staff did.
QCoro::Task<void> seedTasksAndChecklists(DemoContext &ctx);
/// demo_org_timesheets.cpp: check-ins for last week, pay rates, timesheets generated and priced.
QCoro::Task<void> seedTimesheets(DemoContext &ctx);
/// demo_org_pay_history.cpp: the travel-time check with client pairs, thirteen weeks of timesheets and pay of
/// two sponsored carers (one visiting two clients a day near the minimum wage and paid below her CoS salary,
/// one whose timesheets stop a month ago), and a saved statutory leave record.
QCoro::Task<void> seedPayHistory(DemoContext &ctx);
/// demo_org_pay_history.cpp: prints what the seeded records add up to (travel-time shortfalls, sponsor
/// events, notifications by due date), read back through the routes after every family is written.
QCoro::Task<void> sayComputedAnswers(DemoContext &ctx);
/// demo_org_documents.cpp: a staff file's documents (one on legal hold, one due) and a note type of its own.
QCoro::Task<void> seedDocuments(DemoContext &ctx);
/// demo_org_compliance.cpp: the regulator, staff documents in the vault and a labour-supply arrangement.
QCoro::Task<void> seedComplianceFiles(DemoContext &ctx);
/// demo_org_evidence.cpp: a cancelled shift, opt-outs (one withdrawn) and a guaranteed-hours offer.
QCoro::Task<void> seedEvidence(DemoContext &ctx);

/// Prints one line of progress.
void say(const QString &line);

} // namespace demoorg
