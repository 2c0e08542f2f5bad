#include "app/services/core/compliance_status.h"

#include "app/models/compliance_record_model.h"

#include <QDate>

ComplianceStatus::Value ComplianceStatus::computeStatus(const QDate &day, const ComplianceRecordModel &record,
                                                        bool typeExpires)
{
    if (!record.expiryDate())
        return typeExpires ? missingExpiry : noExpiry;
    const QDate expiry = record.expiryDate()->date();
    if (expiry < day)
        return expired;
    if (day.daysTo(expiry) > 30)
        return valid;
    return expiringSoon;
}
