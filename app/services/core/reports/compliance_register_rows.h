// The printed rows of the statutory notification, duty-of-candour and compliance record registers. A
// missing date prints "-"; a missed deadline and a late filing are spelt out in capitals.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class ComplianceRecordModel;
struct DutyOfCandourRecord;
struct RegulatoryNotification;
struct UkWallClock;

namespace complianceregisters {
/// A notification's or candour record's "identified" reading stands for nothing recorded when the server
/// sent none: the readers keep the 1 January 1970 stand-in (or an unreadable value) for it.
bool isUnrecordedReading(const UkWallClock &reading);
} // namespace complianceregisters

namespace reportrows {

/// Headers "Type", "Authority", "Event", "Identified (aware)", "Deadline", "Status", "Submitted", "Channel",
/// "Reference", "Decision / reason", "Retain until"; earliest identified first, those without a reading
/// last. UK wall-clock readings are printed in `format`. A deadline is missed when its instant lies
/// before `nowUtc` with nothing filed and no decision not to report.
QList<ReportRow> buildRegulatoryNotificationRows(const QList<RegulatoryNotification> &notifications,
                                                 const QString &format, const QDateTime &nowUtc);

/// Headers "Notifiable incident", "Relevant person", "Relationship", "Method", "Notified", "Apology given",
/// "Account provided", "Follow-up completed", "Enquiries offered", "Identified", "Notes"; earliest identified
/// first, those without a reading last.
QList<ReportRow> buildDutyOfCandourRows(const QList<DutyOfCandourRecord> &records, const QString &format);

/// Headers "Staff", "Type", "Name", "Reference", "Issued", "Expires", "Status", "Notes"; by staff name (an id
/// without a name counts as an empty name), then earliest expiry, undated expiries last.
QList<ReportRow> buildComplianceRecordRows(const QList<ComplianceRecordModel> &records, const QString &dateFormat,
                                           const QHash<QString, QString> &staffNames,
                                           const std::function<QString(const ComplianceRecordModel &)> &statusOf,
                                           const std::function<QString(const ComplianceRecordModel &)> &typeLabelOf);

} // namespace reportrows
