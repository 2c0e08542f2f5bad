// The printed rows of the data-protection, retention, contract, live-in agreement and regulatory change
// registers. A missing date prints "-"; a version in force prints "CURRENT".
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class EmployeeModel;
struct CareRecordDisposal;
struct LiveInAgreement;
struct PolicyDocument;
struct RegulatoryNotice;
struct RetentionRuleSummary;

namespace reportrows {

/// Headers "Change", "Status", "When", "Instrument", "What it asks of an employer"; in the given order,
/// judged on `asOf`.
QList<ReportRow> buildRegulatoryNoticeReportRows(const QList<RegulatoryNotice> &notices, const QDateTime &asOf);

/// Headers "Rule", "Basis", "Documents", "Due within horizon"; most due within the horizon first.
QList<ReportRow> buildRetentionScheduleRows(const QList<RetentionRuleSummary> &rules);

/// Headers "Disposed", "Record type", "Record dated", "Reason", "Note", "Record id"; newest first, entries
/// without a disposal date last. Dates in `dateFormat`.
QList<ReportRow> buildCareRecordDisposalRows(const QList<CareRecordDisposal> &disposals, const QString &dateFormat);

/// Headers "Version", "Adopted", "Adopted by", "Review due", "Superseded", "Content fingerprint"; lowest
/// version first. Dates in `dateFormat`.
QList<ReportRow> buildPolicyHistoryRows(const QList<PolicyDocument> &versions, const QString &dateFormat);

/// Rows of two cells (headers "Item", "Recorded as"): what is recorded of one employee's contract. Dates
/// in `dateFormat`, amounts in pounds through `money`; the leave entitlement in the organisation's holiday
/// unit ("hours" when it is exactly that, else "days").
QList<ReportRow> buildContractParticularsRows(const EmployeeModel &employee, const QString &dateFormat,
                                              const std::function<QString(double)> &money,
                                              const QString &holidayUnit = QStringLiteral("days"));

/// Headers "Agreed on", "Effective from", "Effective to", "Agreed daily average", "Notes", "Status"; earliest
/// effective first. The status is judged by calendar day on `asOf`, as the screen judges "in force today":
/// an agreement whose last day is that day is still in force.
QList<ReportRow> buildLiveInAgreementRows(const QList<LiveInAgreement> &agreements, const QString &dateFormat,
                                          const QDateTime &asOf);

} // namespace reportrows
