// Timesheets and pay records: list, generate, approve, reject and adjust timesheets; list, generate and
// discard pay records; and the accounting connection's status for a pay period. Dates go out as
// "yyyy-MM-dd". The two truncation flags copy the transport's "x-result-truncated" of the last list of
// each kind, taken as soon as its answer arrives (before its shape is checked). Also the check-ins of shifts
// and the shifts nobody checked into, and the accounting connection: its sign-in address, the accounts,
// the account and staff mappings, a period's export and the disconnect (provider keys "xero",
// "quickbooks", "sage").
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

enum class TimesheetStatus;
struct AccountingAccount;
struct AccountingStatus;
struct MissedCheckinRecord;
struct ShiftCheckinRecord;
struct PayRecord;
struct PayRecordGenerateResult;
struct TimesheetGenerateResult;
struct TimesheetPeriod;

class RotaApiTimesheets final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiTimesheets &instance();

    /// The timesheets sharing a day with from..to, only of `status` when given. Sets timesheetsTruncated().
    QCoro::Task<QList<TimesheetPeriod>> getTimesheets(QDate from, QDate to,
                                                      std::optional<TimesheetStatus> status = std::nullopt);
    QCoro::Task<TimesheetPeriod> getTimesheet(QString timesheetId);
    QCoro::Task<TimesheetGenerateResult> generateTimesheets(QDate periodStart, QDate periodEnd);
    /// Sends {} without a note.
    QCoro::Task<TimesheetPeriod> approveTimesheet(QString timesheetId, std::optional<QString> note);
    QCoro::Task<TimesheetPeriod> rejectTimesheet(QString timesheetId, QString note);
    /// None minutes sends an explicit null "adjusted_minutes" (the adjustment removed); "reason" only when given.
    QCoro::Task<TimesheetPeriod> adjustTimesheetEntry(std::optional<qint64> adjustedMinutes, QString entryId,
                                                      QString timesheetId, std::optional<QString> reason);

    /// Sets payRecordsTruncated().
    QCoro::Task<QList<PayRecord>> getPayRecords(QDate from, QDate to);
    QCoro::Task<PayRecordGenerateResult> generatePayRecords(QDate from, QDate to);
    QCoro::Task<void> deletePayRecord(QString payRecordId);

    /// With a period (both dates, or neither) the answer carries its export state.
    QCoro::Task<AccountingStatus> getAccountingStatus(std::optional<QDate> periodStart = std::nullopt,
                                                      std::optional<QDate> periodEnd = std::nullopt);

    /// The check-ins of shifts starting (UK date) from..to, by start.
    QCoro::Task<QList<ShiftCheckinRecord>> getShiftCheckins(QDate from, QDate to);
    /// The records of a check-in list answer's text, read row by row as getShiftCheckins reads them.
    static QList<ShiftCheckinRecord> readShiftCheckins(const QByteArray &listText);
    /// Published, assigned shifts of from..to whose start passed with no check-in.
    QCoro::Task<QList<MissedCheckinRecord>> getMissedCheckins(QDate from, QDate to);

    /// The provider's sign-in address ("authorize_url").
    QCoro::Task<QString> getAccountingAuthorizeUrl(QString provider);
    QCoro::Task<QList<AccountingAccount>> getAccountingAccounts(QString provider);
    QCoro::Task<AccountingStatus> setAccountingAccountMapping(QString expenseAccountId, QString payableAccountId);
    /// `staffId` is the server's staff id.
    QCoro::Task<void> setStaffAccountingMapping(QString externalContactId, QString staffId);
    /// The journal id the export answered with, none when it carried none.
    QCoro::Task<std::optional<QString>> exportAccountingPeriod(QDate periodStart, QDate periodEnd);
    QCoro::Task<AccountingStatus> disconnectAccounting();

    bool timesheetsTruncated() const { return m_timesheetsTruncated; }
    bool payRecordsTruncated() const { return m_payRecordsTruncated; }

private:
    bool m_timesheetsTruncated = false;
    bool m_payRecordsTruncated = false;
};
