// Where the dashboard reads from: one callable per source. Staff, clients, shift patterns and the week's
// rota are always there; the others stay empty while the operation behind them is not offered, and the
// card that shows them then says so instead of listing anything.
#pragma once

#include "app/services/core/dashboard_service.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <functional>

namespace QCoro {
template<typename T>
class Task;
}
class ComplianceRecordModel;
class EmployeeModel;
class ServiceUserModel;
class ShiftPattern;
struct ExpiringCredential;
struct TimeOffRequestModel;

struct DashboardSources
{
    /// The staff, paired with the server's so later answers map back to document-store ids.
    std::function<QCoro::Task<QList<EmployeeModel>>()> staff;
    std::function<QCoro::Task<QList<ServiceUserModel>>()> clients;
    /// The server's patterns, or the built-in ones when it has none.
    std::function<QCoro::Task<QList<ShiftPattern>>()> shiftPatterns;
    /// The published assignments of every client from `from` to `to` (both included).
    std::function<QCoro::Task<DashboardService::Assignments>(QList<ServiceUserModel> clients,
                                                             QList<EmployeeModel> staff, QDate from, QDate to)>
        weekRota;

    // Absent (empty) while not offered.
    /// Every staff member's compliance records, staff ids as document-store ids.
    std::function<QCoro::Task<QList<ComplianceRecordModel>>()> complianceRecords;
    std::function<QCoro::Task<QList<ExpiringCredential>>()> expiringCredentials;
    /// The leave requests waiting for a decision.
    std::function<QCoro::Task<QList<TimeOffRequestModel>>()> pendingLeave;
    /// The clients with their important dates replaced by the server's around `today` (clients resolved first).
    std::function<QCoro::Task<QList<ServiceUserModel>>(QList<ServiceUserModel> clients, QDate today)> importantDates;

    /// The clock (local time); the current time unless a test sets it.
    std::function<QDateTime()> now;

    /// The document store and the rota server of this session.
    static DashboardSources live();
};
