/*
 * Places a record's expiry date against a given day and gathers the records that need attention.
 * The caller supplies the day, normally from ukToday, so one list can be judged against a single
 * date throughout.
 */
#include "app/services/core/compliance_status.h"

#include "app/models/compliance/compliance_record_model.h"
#include "app/services/core/uk_wall_clock.h"

#include <QDate>

#include <algorithm>

using namespace Qt::StringLiterals;

QString toString(ComplianceStatusLevel level)
{
    // Indexed by the level's numeric value, so the names must keep the order of the enum.
    static const char16_t *const names[] = {u"valid", u"expiringSoon", u"expired", u"noExpiry", u"missingExpiry"};
    return u"ComplianceStatusLevel."_s + QString::fromUtf16(names[static_cast<int>(level)]);
}

ComplianceStatusLevel ComplianceStatus::computeStatus(const QDate &day, const ComplianceRecordModel &record,
                                                      bool typeExpires)
{
    if (!record.expiryDate())
        return typeExpires ? missingExpiry : noExpiry;
    const QDate expiry = record.expiryDate()->date();
    if (expiry < day)
        return expired;
    // For 1 June, an expiry on 1 July is exactly 30 days on and still expiring soon; 2 July is
    // valid.
    return expiry > day.addDays(30) ? valid : expiringSoon;
}

QList<ComplianceRecordModel> ComplianceStatus::computeExpiringRecords(const QDate &day,
                                                                      const QList<ComplianceRecordModel> &records)
{
    QList<ComplianceRecordModel> out;
    for (const ComplianceRecordModel &r : records) {
        // With the default typeExpires an undated record comes out as missingExpiry and is left
        // out, so the sort below can read each expiry date without testing it.
        const ComplianceStatusLevel level = computeStatus(day, r);
        if (level == expiringSoon || level == expired)
            out.append(r);
    }
    std::sort(out.begin(), out.end(), [](const ComplianceRecordModel &a, const ComplianceRecordModel &b) {
        return a.expiryDate()->date() < b.expiryDate()->date();
    });
    return out;
}

QDate ComplianceStatus::ukToday(const QDateTime &now)
{
    return ukWallClockOf(now).date();
}
