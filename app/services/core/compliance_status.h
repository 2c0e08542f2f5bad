// Expiry status of a compliance record on a given day.
#pragma once

class ComplianceRecordModel;
class QDate;

class ComplianceStatus
{
public:
    enum Value { valid, expiringSoon, expired, missingExpiry, noExpiry };

    /// Days are compared as calendar days; a record is expiring soon within 30 days of its expiry.
    static Value computeStatus(const QDate &day, const ComplianceRecordModel &record, bool typeExpires = true);
};
