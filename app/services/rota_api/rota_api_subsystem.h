// The base of every subsystem's rota-server API class, and how to add one.
//
// RotaApiService (rota_api_service.h) is the shared core: the transport (RotaApiClient), the session
// token, the office-staff sign-in and the identity bridge between document-store and server ids. Each
// subsystem's operations live in a class of their own, in a header of their own, so a new operation
// rebuilds only the sources that include that subsystem's header:
//   rota_api_office_staff.h   RotaApiOfficeStaff    office-staff accounts
//   rota_api_staff_clients.h  RotaApiStaffClients   staff and client pushes, invitations, bulk deletes
//   rota_api_shift_types.h    RotaApiShiftTypes     shift-type catalogue and allowances
//   rota_api_organisation.h   RotaApiOrganisation   profile, features, thresholds, travel times, regulator
//   rota_api_sites.h          RotaApiSites          shift patterns, sites and locations
//   rota_api_training.h       RotaApiTraining       trainings, compliance records, credential expiry
//   rota_api_tasks.h          RotaApiTasks          note types, checklists, tasks, reopening
//   rota_api_handover_notes.h RotaApiHandoverNotes  handover notes, their history, interval and summary
//   rota_api_rota.h           RotaApiRota           each client's rota, publishing and its checks, live-in agreements
//   rota_api_documents.h      RotaApiDocuments      document vault, legal holds, retention, disposal log
//   rota_api_shift_changes.h  RotaApiShiftChanges   open shifts, swaps, cancellations, registers, guaranteed hours
//   rota_api_awake_periods.h  RotaApiAwakePeriods   awake periods of sleep-in and on-call shifts
//   rota_api_worker_checks.h  RotaApiWorkerChecks   right-to-work checks, overrides, gaps, driving licences
//   rota_api_workforce.h      RotaApiWorkforce      ASC-WDS exports and code lists, sponsorships, sponsor events
//   rota_api_liability.h      RotaApiLiability      extended liability, workplace adjustments, constraints, breaches
//   rota_api_notifications.h  RotaApiNotifications  statutory notifications, their due board and forms, duty of candour
//   rota_api_important_dates.h RotaApiImportantDates each client's important dates, the organisation's list
//   rota_api_availability.h   RotaApiAvailability   staff availability months, member and organisation month locks
//   rota_api_profile_changes.h RotaApiProfileChanges staff-app profile change requests and their decisions
//   rota_api_leave.h          RotaApiLeave          leave requests, shift conflicts, approved leave days
//   rota_api_compliance.h     RotaApiCompliance     compliance dashboard, reports, packs, opt-outs, data protection
//   rota_api_timesheets.h     RotaApiTimesheets     timesheets and their decisions, pay records, accounting status
//   rota_api.h                RotaApi               all of them, for callers that want everything
//
// Adding a subsystem (say leave requests):
//   1. rota_api_leave.h: `class RotaApiLeave final : public RotaApiSubsystem` with
//      `using RotaApiSubsystem::RotaApiSubsystem;`, `static RotaApiLeave &instance();` and one
//      `QCoro::Task<...>` member per server operation. Keep the header light: forward-declare records,
//      include only the models the signatures need; request and answer records that belong to the
//      subsystem go in app/models/ with the other rota-server records (they read with `fromJson`).
//   2. rota_api_leave.cpp: `RotaApiLeave &RotaApiLeave::instance() { static RotaApiLeave api; return api; }`
//      and the operations: build the body with `Json`, send it with `client().get/post/put/patch/
//      deleteResource(path, body)`, read the answer with rotaapi::asJsonObject / asJsonArray and the
//      record's `fromJson`. Path segments carrying ids go through rotaapi::pathSegment, query strings
//      through rotaapi::queryString. Ids crossing to the server go through the identity bridge
//      (`core().brokerStaffId(...)` after `co_await core().resolveStaffIds(...)`), and ids coming back
//      through `core().firestoreEmployeeId(...)` / `withBridgedStaffId`.
//   3. Add the class to the RotaApi facade (rota_api.h) and to the table above.
//   4. Tests: tests/services/rota_api/ against the scripted server (bodies, paths, answers), and the
//      round trip against the local back end in tests/services/rota_api_local/ once the route exists.
// Screens call `RotaApiLeave::instance().operation(...)` (or hold their own over a given core in tests).
#pragma once

#include <nlohmann/json_fwd.hpp>

class RotaApiClient;
class RotaApiService;

class RotaApiSubsystem
{
public:
    /// Over `core` (tests, or a second server); none: the process-wide RotaApiService, looked up on every
    /// call. The object must outlive the tasks it starts: use `instance()` of the subsystem class or keep
    /// the object alive, never a temporary.
    explicit RotaApiSubsystem(RotaApiService *core = nullptr) : m_core(core) {}

protected:
    using Json = nlohmann::ordered_json;

    RotaApiService &core() const;
    RotaApiClient &client() const;

private:
    RotaApiService *m_core;
};
