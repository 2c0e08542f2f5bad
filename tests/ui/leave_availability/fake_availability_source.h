// A scripted availability source for the screen tests: staff, stored months and locks kept in memory,
// every change recorded, failures injected per call.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/notification_model.h"
#include "app/models/organization_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/staff_request_models.h"
#include "app/services/live/live_value.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/leave_availability/availability_source.h"
#include "tests/ui/staff_sites/fake_teams_source.h"
#include "tests/support/fake_org_directory.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>

namespace availabilitytest {

// Stands in for the availability backend, so a test can fill public fields, drive the screen, then
// inspect what was recorded. Calls that change something log their arguments first, then throw the
// injected exception if one is set, and only then touch the stored state. Saved months and locks
// land in the same maps that later loads read, so the screen sees its own writes. People are keyed
// by document id in those maps, while the screen passes server ids that the directory translates.
struct Request
{
    AvailabilityMixin::EmployeeSelection ids;
    QString periodKey;
    std::optional<QString> note;
};

class FakeAvailabilitySource : public AvailabilitySource
{
public:
    /// Where the screen reads staff, clients and the organisation document, and maps staff ids.
    testsupport::FakeOrgDirectory::Installed directory;

    FakeAvailabilitySource()
    {
        directory->employees = {teamstest::staffMember(QStringLiteral("e1"), QStringLiteral("Ann Lee")),
                                teamstest::staffMember(QStringLiteral("e2"), QStringLiteral("Ben Roy")),
                                teamstest::staffMember(QStringLiteral("e3"), QStringLiteral("Cara Day"))};
    }
    LiveValue<QList<NotificationModel>> *liveUnreadNotifications(QObject *owner) override
    {
        // Kept so the test can deliver lists through it. A second call replaces the pointer, so
        // only the newest live value is reachable; the QPointer turns null once that object is
        // destroyed.
        notifications = new LiveValue<QList<NotificationModel>>(owner);
        return notifications;
    }
    QCoro::Task<void> markAvailabilityNotificationsRead(QString employeeId) override
    {
        markedRead << employeeId;
        co_return;
    }
    QCoro::Task<AvailabilityRequestOutcome> requestAvailability(AvailabilityMixin::EmployeeSelection ids,
                                                                QString periodKey, std::optional<QString> note) override
    {
        // Logged before the failure check, so a refused request still shows up in the log.
        requests.append({ids, periodKey, note});
        if (requestError)
            std::rethrow_exception(requestError);
        // Returns a copy, leaving the field in place for the next call.
        co_return AvailabilityRequestOutcome(outcome);
    }
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override { co_return QList<ShiftPattern>(patterns); }
    QCoro::Task<QList<TimeOffRequestModel>> getApprovedLeave(QString) override
    {
        // The staff id is ignored: whoever is asked about, the same list comes back.
        co_return QList<TimeOffRequestModel>(leave);
    }
    QCoro::Task<OrgAvailability> getOrgAvailability(std::optional<QString> monthKey) override
    {
        // A call without a month is logged as a null string, keeping one entry per call.
        orgReads << monthKey.value_or(QString());
        if (orgError)
            std::rethrow_exception(orgError);
        OrgAvailability out;
        out.monthKey = monthKey;
        for (const EmployeeModel &e : std::as_const(directory->employees)) {
            AvailabilityStaffSummary s;
            // The summary carries the server id, but the months below are looked up by the
            // employee's own id.
            s.staffId = directory->serverIdOf(e.id());
            const AvailabilityGrid months = stored.value(e.id());
            // A month counts as submitted only if its entry has content. With month A filled and
            // month B stored but empty, submittedMonths holds just A.
            for (auto it = months.cbegin(); it != months.cend(); ++it)
                if (!it->isEmpty())
                    s.submittedMonths << it.key();
            // Filled only when a month was asked for and is stored; otherwise the summary keeps
            // its default month.
            if (monthKey && months.contains(*monthKey))
                s.month = months.value(*monthKey);
            out.staff << s;
        }
        co_return out;
    }
    QCoro::Task<StaffAvailability> getStaffAvailability(QString staffId) override
    {
        if (loadError)
            std::rethrow_exception(loadError);
        co_return answerFor(directory->documentIdOf(staffId));
    }
    QCoro::Task<StaffAvailability> patchStaffAvailability(QString staffId, AvailabilityGrid months) override
    {
        // Recorded even when the save then fails, in which case the stored months stay as they
        // were.
        patches << months;
        if (saveError)
            std::rethrow_exception(saveError);
        // operator[] creates an empty grid for someone who has none yet. The reference is valid
        // only while nothing else is inserted into stored.
        AvailabilityGrid &mine = stored[directory->documentIdOf(staffId)];
        // Merges by month: a patched month is replaced whole and the others survive. Stored A and
        // B patched with B and C gives A, the new B, and C.
        for (auto it = months.cbegin(); it != months.cend(); ++it)
            mine.insert(it.key(), it.value());
        co_return answerFor(directory->documentIdOf(staffId));
    }
    QCoro::Task<QList<HeldShift>> getPublishedShifts(EmployeeModel employee, QDate from, QDate to) override
    {
        heldAsked
            << QStringLiteral("%1 %2..%3").arg(employee.id(), from.toString(Qt::ISODate), to.toString(Qt::ISODate));
        if (heldError)
            std::rethrow_exception(heldError);
        QList<HeldShift> out;
        // Both ends of the range count: for 1 to 31 March a shift on the 31st is returned and one
        // on 1 April is not. The employee is logged but does not filter the list.
        for (const HeldShift &h : held)
            if (h.day >= from && h.day <= to)
                out << h;
        co_return out;
    }
    QCoro::Task<bool> setStaffAvailabilityLock(QString staffId, QString monthKey, std::optional<bool> locked) override
    {
        staffLocks << QPair<QString, std::optional<bool>>(monthKey, locked);
        if (lockError)
            std::rethrow_exception(lockError);
        // Three cases: true and false are both stored as explicit overrides, while nullopt removes
        // the entry so the person has no override for that month.
        if (locked)
            overrides[directory->documentIdOf(staffId)].insert(monthKey, *locked);
        else
            overrides[directory->documentIdOf(staffId)].remove(monthKey);
        co_return locked.value_or(false);
    }
    QCoro::Task<QStringList> getAvailabilityLocks() override
    {
        if (locksError)
            std::rethrow_exception(locksError);
        co_return QStringList(companyLocked);
    }
    QCoro::Task<QStringList> setGlobalAvailabilityLock(QString monthKey, bool locked) override
    {
        // Logged before the wait below, so a test can see that the change has started while it is
        // still held back.
        globalLocks << QPair<QString, bool>(monthKey, locked);
        // Holds the call until the test renames the gate object. Qt emits objectNameChanged only
        // for a different name, so setting the same one does not release it. No gate, or a
        // destroyed one, means no wait.
        if (QPointer<QObject> gate = gates.value(monthKey))
            co_await qCoro(gate.data(), &QObject::objectNameChanged);
        // Checked after the gate, so a test may choose the failure while the call is waiting. Only
        // this month fails; changes to others go through.
        if (failLockOf == monthKey)
            throw std::runtime_error("lock refused");
        // Removing first keeps the list free of duplicates when a locked month is locked again; it
        // moves to the end, so locking A in A, B gives B, A.
        companyLocked.removeAll(monthKey);
        if (locked)
            companyLocked << monthKey;
        co_return QStringList(companyLocked);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        printed.append(teamstest::PrintedReport{std::move(request), std::move(fileName)});
        co_return;
    }

    // Shared by loading and patching, so a save answers with the same shape as a fresh load. A
    // person without entries gets an empty grid and no overrides.
    StaffAvailability answerFor(const QString &employeeId) const
    {
        StaffAvailability out;
        out.availability = stored.value(employeeId);
        out.lockOverrides = overrides.value(employeeId);
        out.lockedMonths = companyLocked;
        return out;
    }

    QList<ShiftPattern> patterns;
    QList<TimeOffRequestModel> leave;
    // Employee document id to that person's months.
    QHash<QString, AvailabilityGrid> stored;
    QList<HeldShift> held; ///< the published shifts of the person whose grid is open
    QStringList heldAsked; ///< "employee from..to" of every look-up
    std::exception_ptr heldError;
    // Employee document id, then month key, to the override; a missing month means none is set.
    QHash<QString, QMap<QString, bool>> overrides;
    QStringList companyLocked;
    AvailabilityRequestOutcome outcome;
    QPointer<LiveValue<QList<NotificationModel>>> notifications;
    QHash<QString, QPointer<QObject>> gates; ///< a month's lock change waits for its gate's name to change
    QString failLockOf;

    // The logs below hold calls in order, including those that went on to fail.
    QList<AvailabilityGrid> patches;
    QList<QPair<QString, std::optional<bool>>> staffLocks;
    QList<QPair<QString, bool>> globalLocks;
    QList<Request> requests;
    QStringList orgReads, markedRead;
    QList<teamstest::PrintedReport> printed;
    // Null means the call succeeds. A set exception stays, so later calls keep failing until the
    // test clears it.
    std::exception_ptr loadError, saveError, lockError, locksError, orgError, requestError;
};

} // namespace availabilitytest
