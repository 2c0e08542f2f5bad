// A scripted source for the leave screens: answers the test sets, a failure per operation it chooses
// (by name, e.g. "approveLeave"), live staff and notification lists it delivers, and a log of every call
// that reaches the server, in order, with its arguments.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/notification_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/organization_model.h"
#include "app/models/staff_request_models.h"
#include "app/services/live/live_value.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/leave_availability/leave_records.h"
#include "app/ui/screens/leave_availability/leave_source.h"
#include "tests/support/fake_org_directory.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <stdexcept>

namespace leavetest {

// Answers the leave screens from public fields that a test fills, and keeps a text log of the
// calls. The free functions build the organisation settings, leave requests and server errors that
// go into those fields. A typical operation logs its name and arguments, lets maybeFail throw the
// failure registered under that name, then returns a copy of the prepared answer. Operations such
// as approving or creating leave do not alter the request list, so a test that expects a changed
// list on the next load must change it itself.
inline OrganizationModel organization(const QString &unit = QStringLiteral("days"), double minHours = 4,
                                      int startMonth = 1)
{
    OrganizationModel::Fields f;
    f.holidayUnit = unit;
    f.minBookableHours = minHours;
    f.holidayYearStartMonth = startMonth;
    return OrganizationModel(f);
}

// Builds a request for employee e1 unless told otherwise, pending and of annual type by default.
inline TimeOffRequestModel request(const QString &id, QDate start, QDate end,
                                   TimeOffRequestStatus status = TimeOffRequestStatus::pending,
                                   const QString &type = QStringLiteral("annual"),
                                   std::optional<double> paid = std::nullopt, const QString &note = {},
                                   const QString &staffId = QStringLiteral("e1"))
{
    TimeOffRequestModel r;
    r.id = id;
    r.staffId = staffId;
    // Both dates are stored as local midnight, so the end is the start of the last day, not its
    // close.
    r.startDate = QDateTime(start, QTime(0, 0));
    r.endDate = QDateTime(end, QTime(0, 0));
    r.status = status;
    r.leaveType = type;
    r.paidDays = paid;
    r.note = note;
    // Derived from the start to give a stable request time: leave from 20 March counts as
    // requested on 10 March at 09:00.
    r.requestedAt = QDateTime(start.addDays(-10), QTime(9, 0));
    return r;
}

// Fixed ISO form, such as 2025-03-05, so logged calls compare equal whatever the machine's locale.
inline QString dayText(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

// Keeps a missing amount apart from zero: nullopt gives "none", 0 gives "0" and 2.5 gives "2.5".
inline QString amountText(const std::optional<double> &a)
{
    return a ? QString::number(*a) : QStringLiteral("none");
}

class FakeLeaveSource : public LeaveSource
{
public:
    /// Where the screen reads staff, clients and the organisation document.
    testsupport::FakeOrgDirectory::Installed directory;

    // Gives the screen an organisation that counts in days, with a minimum of 4 bookable hours and
    // a year starting in January, until a test replaces it.
    FakeLeaveSource() { directory->organization = organization(); }
    LiveValue<QList<NotificationModel>> *liveUnreadNotifications(QObject *owner) override
    {
        // Remembered so the test can push notifications; a later call replaces it, and it turns
        // null when the object is destroyed.
        unreadLive = new LiveValue<QList<NotificationModel>>(owner);
        return unreadLive;
    }
    QCoro::Task<void> markNotificationsReadForEmployee(QString employeeId, NotificationType type) override
    {
        // Written to its own list, not to calls, as for instance "e1/holiday". Any type other than
        // holidayRequest is noted as sick.
        marked << employeeId
                      + (type == NotificationType::holidayRequest ? QStringLiteral("/holiday")
                                                                  : QStringLiteral("/sick"));
        co_return;
    }
    QCoro::Task<std::optional<EmployeeModel>> fetchEmployeeById(QString id) override
    {
        // Can be made to fail, but leaves no entry in calls.
        maybeFail(QStringLiteral("fetchEmployeeById"));
        for (const EmployeeModel &e : std::as_const(directory->employees))
            if (e.id() == id)
                co_return std::optional<EmployeeModel>(e);
        // An unknown id is an empty answer, not an error.
        co_return std::optional<EmployeeModel>();
    }
    QCoro::Task<bool> requestBookHolidays(QString employeeId) override
    {
        // The space after the operation name is part of the log format: callsOf relies on it to
        // tell where the name ends.
        log(QStringLiteral("requestBookHolidays ") + employeeId);
        maybeFail(QStringLiteral("requestBookHolidays"));
        co_return bookingReached;
    }
    QCoro::Task<OrgFeatureToggles> getOrgFeatureToggles() override
    {
        maybeFail(QStringLiteral("getOrgFeatureToggles"));
        co_return OrgFeatureToggles(toggles);
    }
    QCoro::Task<QMap<QString, QList<QDate>>> getApprovedLeaveDays() override
    {
        maybeFail(QStringLiteral("getApprovedLeaveDays"));
        co_return QMap<QString, QList<QDate>>(approvedDays);
    }
    QCoro::Task<QList<TimeOffRequestModel>> getPendingRequests() override
    {
        // Counted before the failure check, so failed loads count too. This operation is tracked
        // by the counter alone and not in calls.
        ++pendingLoads;
        maybeFail(QStringLiteral("getPendingRequests"));
        QList<TimeOffRequestModel> out;
        // Picks pending requests of all staff from the shared list, so changing a request's status
        // there removes it from the next answer.
        for (const TimeOffRequestModel &r : requests)
            if (r.status == TimeOffRequestStatus::pending)
                out.append(r);
        co_return out;
    }
    QCoro::Task<QList<TimeOffRequestModel>> getTimeOffRequests(QString staffId) override
    {
        ++loads;
        log(QStringLiteral("getTimeOffRequests ") + staffId);
        maybeFail(QStringLiteral("getTimeOffRequests"));
        // Returns the whole list whatever its status or owner; the staff id only reaches the log.
        co_return QList<TimeOffRequestModel>(requests);
    }
    QCoro::Task<QList<EmployeeModel>> withBrokerApprovedLeave(QList<EmployeeModel> list) override
    {
        maybeFail(QStringLiteral("withBrokerApprovedLeave"));
        QList<EmployeeModel> out;
        for (const EmployeeModel &e : list) {
            EmployeeModel::Fields f = e.fields();
            // Existing holidays are dropped and rebuilt from approvedDays, so someone without an
            // entry there ends up with none. The people passed in stay unchanged, as the edit is
            // made on a copy of their fields.
            f.holidays.clear();
            for (const QDate &d : approvedDays.value(e.id()))
                f.holidays.append(QDateTime(d, QTime(0, 0)));
            out.append(EmployeeModel(f));
        }
        co_return out;
    }
    QCoro::Task<void> createLeave(QString staffId, QDate start, QDate end, QString leaveType,
                                  std::optional<double> paidDays, QString note) override
    {
        // All values go into one arg call, which fills the placeholders in a single pass; a note
        // containing "%1" is therefore logged as written. A call reads like "createLeave e1
        // 2025-03-03..2025-03-05 annual paid=2.5 note=".
        log(QStringLiteral("createLeave %1 %2..%3 %4 paid=%5 note=%6")
                .arg(staffId, dayText(start), dayText(end), leaveType, amountText(paidDays), note));
        maybeFail(QStringLiteral("createLeave"));
        co_return;
    }
    QCoro::Task<void> declineLeave(QString requestId, QString responseNote) override
    {
        // The log entry comes before the failure check, so a test can assert that a refused
        // decline was still sent.
        log(QStringLiteral("declineLeave %1 note=%2").arg(requestId, responseNote));
        maybeFail(QStringLiteral("declineLeave"));
        co_return;
    }
    QCoro::Task<QList<LeaveShiftConflict>> amendLeave(QString requestId, QDate start, QDate end,
                                                      std::optional<double> paidDays, QString responseNote,
                                                      bool suppressNotification) override
    {
        // The flag is spelled out as a word because this form of arg takes only strings.
        log(QStringLiteral("amendLeave %1 %2..%3 paid=%4 note=%5 suppress=%6")
                .arg(requestId, dayText(start), dayText(end), amountText(paidDays), responseNote,
                     suppressNotification ? QStringLiteral("true") : QStringLiteral("false")));
        maybeFail(QStringLiteral("amendLeave"));
        // Separate from the list approveLeave returns, so a test can give the two operations
        // different released shifts.
        co_return QList<LeaveShiftConflict>(amendReleased);
    }
    QCoro::Task<QList<LeaveShiftConflict>> approveLeave(QString requestId) override
    {
        log(QStringLiteral("approveLeave ") + requestId);
        maybeFail(QStringLiteral("approveLeave"));
        co_return QList<LeaveShiftConflict>(released);
    }
    QCoro::Task<LeaveShiftConflicts> getLeaveShiftConflicts(QString requestId) override
    {
        // Logged like a write, so tests can check that conflicts were looked up before an
        // approval.
        log(QStringLiteral("getLeaveShiftConflicts ") + requestId);
        maybeFail(QStringLiteral("getLeaveShiftConflicts"));
        co_return LeaveShiftConflicts(conflicts);
    }
    QCoro::Task<QList<HolidayPayCalculation>> getHolidayPayCalculations(QDate from, QDate to,
                                                                        std::optional<QString> staffId,
                                                                        std::optional<QString> requestId) override
    {
        // Optional ids are logged as "none" when absent. The range and ids do not filter the
        // answer; calculations is returned whole.
        log(QStringLiteral("getHolidayPayCalculations %1..%2 staff=%3 request=%4")
                .arg(dayText(from), dayText(to), staffId.value_or(QStringLiteral("none")),
                     requestId.value_or(QStringLiteral("none"))));
        maybeFail(QStringLiteral("getHolidayPayCalculations"));
        co_return QList<HolidayPayCalculation>(calculations);
    }
    QCoro::Task<HolidayPayCalculation> previewHolidayPay(QString requestId, QDate first, QDate last,
                                                         std::optional<double> paid,
                                                         std::optional<HolidayPayMethod> method) override
    {
        log(QStringLiteral("previewHolidayPay %1 %2..%3 paid=%4 method=%5")
                .arg(requestId, dayText(first), dayText(last), amountText(paid), methodText(method)));
        maybeFail(QStringLiteral("previewHolidayPay"));
        HolidayPayCalculation result = previewAnswer;
        // Echoes the method the caller picked, so the screen sees its choice reflected. Without
        // one, the prepared answer keeps its own method.
        if (method)
            result.method = *method;
        co_return result;
    }
    QCoro::Task<HolidayPayCalculation> saveHolidayPayCalculation(QString requestId, QDate first, QDate last,
                                                                 std::optional<double> paid,
                                                                 std::optional<HolidayPayMethod> method) override
    {
        log(QStringLiteral("saveHolidayPayCalculation %1 %2..%3 paid=%4 method=%5")
                .arg(requestId, dayText(first), dayText(last), amountText(paid), methodText(method)));
        maybeFail(QStringLiteral("saveHolidayPayCalculation"));
        // Unlike the preview, this returns the prepared answer as it stands, without copying in
        // the method. A test that checks the saved method must set it in previewAnswer.
        co_return HolidayPayCalculation(previewAnswer);
    }
    QCoro::Task<HolidayPayCalculation> correctHolidayPayCalculation(QString calculationId, QString requestId,
                                                                    QDate first, QDate last, std::optional<double> paid,
                                                                    std::optional<HolidayPayMethod> method) override
    {
        // The calculation being corrected comes first, then the request it belongs to; the
        // remaining fields match the save entry.
        log(QStringLiteral("correctHolidayPayCalculation %1 %2 %3..%4 paid=%5 method=%6")
                .arg(calculationId, requestId, dayText(first), dayText(last), amountText(paid), methodText(method)));
        maybeFail(QStringLiteral("correctHolidayPayCalculation"));
        co_return HolidayPayCalculation(previewAnswer);
    }
    QCoro::Task<void> voidHolidayPayCalculation(QString calculationId) override
    {
        log(QStringLiteral("voidHolidayPayCalculation ") + calculationId);
        maybeFail(QStringLiteral("voidHolidayPayCalculation"));
        co_return;
    }
    QCoro::Task<QList<AnnualLeaveRecordModel>> getAnnualLeaveRecords(std::optional<QString> employeeId,
                                                                     bool includeVoided) override
    {
        // A missing employee is logged as "all". The voided flag is only logged, so voided records
        // in the list come back either way.
        log(QStringLiteral("getAnnualLeaveRecords %1 voided=%2")
                .arg(employeeId.value_or(QStringLiteral("all")),
                     includeVoided ? QStringLiteral("true") : QStringLiteral("false")));
        maybeFail(QStringLiteral("getAnnualLeaveRecords"));
        QList<AnnualLeaveRecordModel> out;
        // Without an employee each record matches; otherwise only those with the same staff id, in
        // their stored order.
        for (const AnnualLeaveRecordModel &r : records)
            if (!employeeId || r.staffId == *employeeId)
                out.append(r);
        co_return out;
    }
    QCoro::Task<AnnualLeaveRecordModel> previewAnnualLeaveRecord(QString employeeId) override
    {
        log(QStringLiteral("previewAnnualLeaveRecord ") + employeeId);
        maybeFail(QStringLiteral("previewAnnualLeaveRecord"));
        // Works on a copy, so the prepared record keeps its own staff id for the create and
        // correct calls, which return it as is.
        AnnualLeaveRecordModel r = recordPreview;
        r.staffId = employeeId;
        co_return r;
    }
    QCoro::Task<AnnualLeaveRecordModel> createAnnualLeaveRecord(QString employeeId) override
    {
        log(QStringLiteral("createAnnualLeaveRecord ") + employeeId);
        maybeFail(QStringLiteral("createAnnualLeaveRecord"));
        co_return AnnualLeaveRecordModel(recordPreview);
    }
    QCoro::Task<AnnualLeaveRecordModel> correctAnnualLeaveRecord(QString recordId) override
    {
        log(QStringLiteral("correctAnnualLeaveRecord ") + recordId);
        maybeFail(QStringLiteral("correctAnnualLeaveRecord"));
        co_return AnnualLeaveRecordModel(recordPreview);
    }
    QCoro::Task<void> voidAnnualLeaveRecord(QString recordId) override
    {
        log(QStringLiteral("voidAnnualLeaveRecord ") + recordId);
        maybeFail(QStringLiteral("voidAnnualLeaveRecord"));
        co_return;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // Request and file name go into two lists that grow together, so the same index in both
        // describes one report. Both are filled before a failure can be thrown, and nothing is
        // added to calls.
        printed.append(request);
        printedNames.append(fileName);
        maybeFail(QStringLiteral("printReport"));
        co_return;
    }

    /// The calls of the given operations only, in order.
    QStringList callsOf(const QStringList &names) const
    {
        QStringList out;
        // Walking the calls on the outside keeps their original order, whatever the order of
        // names. A name listed twice would return its calls twice.
        for (const QString &c : calls)
            for (const QString &n : names)
                if (c.startsWith(n + QLatin1Char(' ')))
                    out << c;
        return out;
    }

    // Spells the method for the log: nullopt gives "none", and a value other than contracted gives
    // "averaged_52_week".
    static QString methodText(const std::optional<HolidayPayMethod> &m)
    {
        if (!m)
            return QStringLiteral("none");
        return *m == HolidayPayMethod::contracted ? QStringLiteral("contracted") : QStringLiteral("averaged_52_week");
    }

    // Source for both getPendingRequests, which filters it, and getTimeOffRequests, which does
    // not.
    QList<TimeOffRequestModel> requests;
    // Employee id to approved days; also the source of the holidays set by
    // withBrokerApprovedLeave.
    QMap<QString, QList<QDate>> approvedDays;
    int pendingLoads = 0;
    OrgFeatureToggles toggles;
    LeaveShiftConflicts conflicts;
    QList<LeaveShiftConflict> released;
    QList<LeaveShiftConflict> amendReleased;
    QList<HolidayPayCalculation> calculations;
    // Shared answer of the preview, save and correct calls for holiday pay.
    HolidayPayCalculation previewAnswer;
    QList<AnnualLeaveRecordModel> records;
    // Shared answer of the preview, create and correct calls for annual leave records.
    AnnualLeaveRecordModel recordPreview;
    // The answer of requestBookHolidays; a false here is a normal reply, unlike a registered
    // failure, which throws.
    bool bookingReached = true;
    // Keyed by the exact method name. An entry stays after it is thrown, so the operation keeps
    // failing until the test removes it or sets it to null.
    QHash<QString, std::exception_ptr> failures;
    // One string per logged call, starting with the method name and a space.
    QStringList calls;
    QStringList marked;
    QList<PdfReportRequest> printed;
    QStringList printedNames;
    QPointer<LiveValue<QList<NotificationModel>>> unreadLive;
    // Counts getTimeOffRequests calls, including those that fail.
    int loads = 0;

private:
    void log(const QString &call) { calls << call; }
    // Throws inside the calling coroutine, so the exception is held by the returned task and
    // surfaces where that task is awaited. A misspelt name matches nothing and the operation
    // simply succeeds.
    void maybeFail(const QString &name) const
    {
        // constFind leaves the map untouched for unknown names. The null check matters because
        // rethrowing a null exception_ptr is undefined behaviour.
        if (const auto it = failures.constFind(name); it != failures.cend() && *it)
            std::rethrow_exception(*it);
    }
};

// Wraps an API error for use in failures, for example under "approveLeave" with status 409. It
// keeps its RotaApiException type, so handlers for that type catch it when rethrown.
inline std::exception_ptr serverError(int status, const QString &detail)
{
    return std::make_exception_ptr(RotaApiException(status, detail));
}

} // namespace leavetest
