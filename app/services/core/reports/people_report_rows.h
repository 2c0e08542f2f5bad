// Row builders of the people and organisation-settings registers: staff, clients, groups, team leaders,
// sites, shift patterns, shift-type allowances, training, rota priority rules and note types. Pure:
// records in, cell texts out; inputs are never changed.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>

class EmployeeModel;
class PriorityConfig;
class ServiceUserModel;
class ShiftPattern;
class SiteModel;
class TrainingModel;
struct NoteTypeOption;
struct ShiftTypeAllowance;

namespace reportrows {

/// "Name", "Role", "Employment", "Contract Hrs", "Min / Max", "Started", "Left", "Site", "Email", "Phone", "Status".
/// "Site" is the person's site on the rota server (`siteNames`, by employee id) when it is known, else
/// their place of service.
QList<ReportRow> buildStaffReportRows(const QList<EmployeeModel> &employees,
                                      const QHash<QString, QString> &siteNames = {});
/// "Name", "Address", "Group", "Location", "Shifts", "Group Members".
QList<ReportRow> buildClientsReportRows(const QList<ServiceUserModel> &clients, const QList<ShiftPattern> &patterns);
/// One section per client ("name — n members"), rows "Name", "Role".
QList<PdfReportSection> buildGroupMembersSections(const QList<ServiceUserModel> &clients,
                                                  const QList<EmployeeModel> &employees);
/// "Name", "Location", "Team Leader".
QList<ReportRow> buildTeamLeaderAssignmentRows(const QList<ServiceUserModel> &clients,
                                               const QList<EmployeeModel> &employees);
/// "Name", "Role", "General Team Leader".
QList<ReportRow> buildGeneralTeamLeaderRows(const QList<EmployeeModel> &employees);
/// Sites needing set-up first, then by name. "Site", "Address", "Time zone", "Latitude", "Longitude",
/// "Geofence", "Sector", "Setup".
QList<ReportRow> buildSiteRows(const QList<SiteModel> &sites);
/// By start time, then name. "Pattern", "Starts", "Ends", "Clock hours", "Unpaid break", "Paid hours", "Type".
QList<ReportRow> buildShiftPatternReportRows(const QList<ShiftPattern> &patterns,
                                             const QMap<QString, int> &breakMinutes);
/// How the allowance screen writes dates and money.
struct AllowanceFormats
{
    QString (*date)(const QDate &) = nullptr;  ///< "d MMM yyyy" when null
    QString (*money)(double pounds) = nullptr; ///< "£1,234.50" when null
};
/// "Shift type", "From", "Allowance", "In force"; an entry dated after `now` that is not current reads
/// "Not yet in force".
QList<ReportRow> buildShiftTypeAllowanceRows(const QList<ShiftTypeAllowance> &allowances, const QDateTime &now,
                                             AllowanceFormats formats = {});
/// "Training", "Dates", "Location", "Staff Assigned".
QList<ReportRow> buildTrainingReportRows(const QList<TrainingModel> &sessions);
/// "#", "Rule", "What it does", "Status", "Settings".
QList<ReportRow> buildPriorityRuleReportRows(const QList<PriorityConfig> &configs, bool numbered);
/// Offered types first, then by label in lower case. "Note type", "Where it came from",
/// "Offered to the team", "What it is for", "Legal basis".
QList<ReportRow> buildNoteTypeReportRows(const QList<NoteTypeOption> &options);

/// "£1,234.50": the pound sign, thousands separators, two decimals.
QString poundsText(double pounds);

} // namespace reportrows
