// What one load of the compliance centre gathered; every card reads its part of it.
#pragma once

#include "app/models/compliance/compliance_centre_records.h"
#include "app/models/compliance/compliance_evidence.h"
#include "app/models/employee_model.h"
#include "app/models/worker_checks/extended_liability_records.h"
#include "app/services/core/compliance/record_completeness.h"
#include "app/services/core/organisation_sector.h"

#include <QList>
#include <QString>

#include <optional>

struct ComplianceCentreState
{
    std::optional<ComplianceDashboard> dashboard;
    std::optional<Wtr48hReport> wtrReport;
    QList<WtrOptOutEntry> optOutRegister;
    QList<EmployeeModel> employees; ///< empty when the staff could not be fetched
    bool aiNarrativeEnabled = false;
    std::optional<TravelTimeNmwReport> travelTimeReport; ///< none when the server refuses it (403)
    std::optional<OrganisationSector> sector;            ///< none when completeness could not be measured
    std::optional<OrganisationCompleteness> completeness;
    std::optional<QString> completenessError;
    std::optional<ExtendedLiabilitySummary> extendedLiabilitySummary;
    std::optional<Schedule3Status> schedule3Status;
    std::optional<QString> schedule3Error;
};
