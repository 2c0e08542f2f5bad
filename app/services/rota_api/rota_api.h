// Every subsystem's rota-server API in one object, for callers that want all of it. A screen that
// uses one subsystem includes that subsystem's header instead (see rota_api_subsystem.h), so it is not
// rebuilt when another subsystem gains an operation.
#pragma once

#include "app/services/rota_api/rota_api_availability.h"
#include "app/services/rota_api/rota_api_awake_periods.h"
#include "app/services/rota_api/rota_api_compliance.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/services/rota_api/rota_api_handover_notes.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/services/rota_api/rota_api_notifications.h"
#include "app/services/rota_api/rota_api_office_staff.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_profile_changes.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_shift_changes.h"
#include "app/services/rota_api/rota_api_shift_types.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_staff_clients.h"
#include "app/services/rota_api/rota_api_tasks.h"
#include "app/services/rota_api/rota_api_timesheets.h"
#include "app/services/rota_api/rota_api_training.h"
#include "app/services/rota_api/rota_api_worker_checks.h"
#include "app/services/rota_api/rota_api_workforce.h"

// Hands the same `core` pointer to every subsystem, so one object works over one service
// throughout, and holds no state of its own. A null pointer is passed on as it is; the choice of
// the process-wide service is left to the subsystems. A new subsystem needs its include, its
// initialiser and its member. Subsystems such as RotaApiAvailability can also be built without
// arguments, so a forgotten initialiser still compiles but leaves that member without the `core`
// given here.
struct RotaApi
{
    /// Over `core`; none: the process-wide RotaApiService.
    explicit RotaApi(RotaApiService *core = nullptr)
        : officeStaff(core)
        , staffClients(core)
        , shiftTypes(core)
        , organisation(core)
        , sites(core)
        , training(core)
        , tasks(core)
        , handoverNotes(core)
        , rota(core)
        , documents(core)
        , shiftChanges(core)
        , awakePeriods(core)
        , workerChecks(core)
        , workforce(core)
        , liability(core)
        , notifications(core)
        , importantDates(core)
        , availability(core)
        , profileChanges(core)
        , leave(core)
        , compliance(core)
        , timesheets(core)
    {
    }

    // Members are built in the order declared here, whatever the initialiser list says, so keep
    // both lists in the same order.
    RotaApiOfficeStaff officeStaff;
    RotaApiStaffClients staffClients;
    RotaApiShiftTypes shiftTypes;
    RotaApiOrganisation organisation;
    RotaApiSites sites;
    RotaApiTraining training;
    RotaApiTasks tasks;
    RotaApiHandoverNotes handoverNotes;
    RotaApiRota rota;
    RotaApiDocuments documents;
    RotaApiShiftChanges shiftChanges;
    // Creating a period here answers just that period; reading, amending and deleting answer the
    // shift's whole summary.
    RotaApiAwakePeriods awakePeriods;
    RotaApiWorkerChecks workerChecks;
    RotaApiWorkforce workforce;
    RotaApiLiability liability;
    RotaApiNotifications notifications;
    RotaApiImportantDates importantDates;
    // Its staff calls take server staff ids, while withBrokerAvailability matches employee records
    // by their own id.
    RotaApiAvailability availability;
    RotaApiProfileChanges profileChanges;
    RotaApiLeave leave;
    RotaApiCompliance compliance;
    RotaApiTimesheets timesheets;
};
