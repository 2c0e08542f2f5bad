// Expiry status of a compliance record on a given day, and the records that need attention.
#pragma once

#include "app/base/app_clock.h"

#include <QDateTime>
#include <QList>
#include <QString>

class ComplianceRecordModel;
class QDate;

/// In the order the records register lists them.
enum class ComplianceStatusLevel { valid, expiringSoon, expired, noExpiry, missingExpiry };

/// "ComplianceStatusLevel." followed by the level's name.
QString toString(ComplianceStatusLevel level);

class ComplianceStatus
{
public:
    using enum ComplianceStatusLevel;
    using Value = ComplianceStatusLevel;

    /// Only the expiry date is read. Without one: missingExpiry when the type expires, else noExpiry. Otherwise,
    /// by calendar dates: expired before the day; expiringSoon from the day through 30 days after it (both
    /// included); valid after that.
    static ComplianceStatusLevel computeStatus(const QDate &day, const ComplianceRecordModel &record,
                                               bool typeExpires = true);

    /// The records expired or expiring soon on the day, earliest expiry first (the order of equal expiries is
    /// not defined). The input is not changed.
    static QList<ComplianceRecordModel> computeExpiringRecords(const QDate &day,
                                                               const QList<ComplianceRecordModel> &records);

    /// The UK calendar date at an instant, whatever the machine's zone: the instant in UTC, one hour on while UK
    /// summer time is in force.
    static QDate ukToday(const QDateTime &now = AppClock::nowUtc());
};
