// Leave through RotaApiLeave against the in-process back end: leave added for an employee, listed back
// under the document-store id, approved over a published shift (released in the rota and needing cover),
// turned into the planner's holiday days, declined and counted while pending.
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/leave/leave_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/record_builders.h"
#include "tests/support/run_task.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {
namespace TAVRIN_UNIT {

// Runs a leave call to its end. Refusals come out as exceptions, which the test for approving
// declined leave catches.
template<typename T>
T leaveRun(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

// Adds a fixed clock to the shared back-end fixture, so "now", the leave dates and the shift times
// do not depend on when the test runs.
class LeaveLocalTest : public testsupport::LocalBackendFixture
{
protected:
    // Members are set up before the constructor's body runs, so the clock is already fixed when
    // signedIn() is called.
    ScopedAppClock m_clock{testsupport::fixedNow()};

    LeaveLocalTest() { signedIn(); }

    static EmployeeModel employee(int n) { return testsupport::numberedEmployee(n); }

    /// A published shift (and its copy) of the staff member starting `hoursFromNow` hours from now.
    QString publish(const QString &staffId, const QString &clientId, int hoursFromNow)
    {
        // Only this start moves with the argument. The 08:00 and 16:00 texts below stay the same
        // for each shift, so startsAt and endsAt tell when it really takes place.
        const QDateTime start = testsupport::fixedNow().addSecs(qint64(hoursFromNow) * 3600);
        backend::rota::RotaShift s;
        s.clientId = clientId;
        s.date = start.date().toString(Qt::ISODate);
        s.shiftPatternId = QStringLiteral("pattern-1");
        s.staffId = staffId;
        s.shiftType = QStringLiteral("standard");
        s.startTime = QStringLiteral("08:00");
        s.endTime = QStringLiteral("16:00");
        // The T and Z are quoted in the format and so written as they stand. Nothing is converted,
        // which means the time passed in must already be in UTC.
        s.startsAt = start.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
        s.endsAt = start.addSecs(8 * 3600).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
        s.netMinutes = 480;
        s.publishedAt = backend::rota::rotaNowText();
        // Returns the id of the stored shift, which the test uses to read it back after an
        // approval.
        return backend::rota::RotaShiftStore(m_rota->store().database()).insertPublished(m_orgUid, s).id;
    }
};

// One request goes through the whole course: pending, approved, amended three times and shown as
// holidays. A second one from the phone app is declined. Shifts are read back from the server's
// store, so a release is seen there and not just in the client's answer.
TEST_F(LeaveLocalTest, LeaveIsAddedApprovedOverAPublishedShiftAndBecomesThePlannersHolidays)
{
    const QList<EmployeeModel> staff = {employee(1), employee(2)};
    // Needed before brokerStaffId and brokerClientId can give the server ids that publish() writes
    // into the shift.
    leaveRun(m_service->resolveStaffIds(staff));
    leaveRun(m_service->resolveClientIds(
        {ServiceUserModel({.id = QStringLiteral("client-1"), .name = QStringLiteral("Rose House")})}));
    const QString ann = m_service->brokerStaffId(QStringLiteral("emp-1"));
    // A day and two hours from now, which falls inside the four days of leave asked for below.
    const QString shift = publish(ann, m_service->brokerClientId(QStringLiteral("client-1")), 26);
    RotaApiLeave api(m_service.get());

    const QDate first = testsupport::fixedToday();
    // Both ends count, so this is four days.
    const QDate last = first.addDays(3);
    leaveRun(
        api.createLeave(QStringLiteral("emp-1"), first, last, QStringLiteral("annual"), 4.0, QStringLiteral("Away")));
    QList<TimeOffRequestModel> listed = leaveRun(api.getTimeOffRequests());
    ASSERT_EQ(listed.size(), 1);
    // The server keeps its own staff id; the client turns it back into the one used to create the
    // leave.
    EXPECT_EQ(listed[0].staffId, QStringLiteral("emp-1"));
    EXPECT_EQ(listed[0].status, TimeOffRequestStatus::pending);
    EXPECT_EQ(listed[0].startDate.date(), first);
    EXPECT_EQ(listed[0].paidDays, 4.0);
    EXPECT_TRUE(leaveRun(api.getApprovedLeaveDays()).isEmpty()) << "pending leave books no days";

    // Only asks which shifts are in the way. The shift is still Ann's after this call, and the
    // approval below releases it.
    const LeaveShiftConflicts conflicts = leaveRun(api.getLeaveShiftConflicts(listed[0].id));
    ASSERT_EQ(conflicts.conflicts.size(), 1);
    EXPECT_TRUE(conflicts.conflicts[0].releasable);
    EXPECT_EQ(conflicts.conflicts[0].siteName, QStringLiteral("Rose House"));

    // The approval returns the shifts it released, which should be the one the conflict check
    // named.
    const QList<LeaveShiftConflict> released = leaveRun(api.approveLeave(listed[0].id));
    ASSERT_EQ(released.size(), 1);
    EXPECT_EQ(released[0].startsAt, conflicts.conflicts[0].startsAt);
    const auto open = backend::rota::RotaShiftStore(m_rota->store().database()).publishedShift(m_orgUid, shift);
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->staffId.isEmpty()) << "the shift is open, needing cover";
    // The chosen values follow the approval without a notice; nothing more is released.
    EXPECT_TRUE(leaveRun(api.amendLeave(listed[0].id, first, last, 3.5, QStringLiteral("Enjoy"), true)).isEmpty());
    // Days added to the approved leave release the shift on them, named as an approval names them.
    const QString later = publish(ann, m_service->brokerClientId(QStringLiteral("client-1")), 24 * 6);
    const QList<LeaveShiftConflict> alsoReleased =
        leaveRun(api.amendLeave(listed[0].id, first, first.addDays(8), 3.5, QStringLiteral("Enjoy"), true));
    ASSERT_EQ(alsoReleased.size(), 1);
    EXPECT_TRUE(
        backend::rota::RotaShiftStore(m_rota->store().database()).publishedShift(m_orgUid, later)->staffId.isEmpty());
    // Back to the original four days, so that the day counts below are not those of the longer
    // leave.
    leaveRun(api.amendLeave(listed[0].id, first, last, 3.5, QStringLiteral("Enjoy"), true));

    const LeaveDaysByStaff days = leaveRun(api.getApprovedLeaveDays());
    // Counts calendar days and not paid ones: four days are booked although 3.5 are paid.
    ASSERT_EQ(days.value(QStringLiteral("emp-1")).size(), 4);
    // The planner's staff list with approved leave added as holidays. The second employee has none
    // and must come back without any.
    const QList<EmployeeModel> withLeave = leaveRun(api.withBrokerApprovedLeave(staff));
    EXPECT_EQ(withLeave[0].holidays().size(), 4);
    EXPECT_EQ(withLeave[0].holidays().first().date(), first);
    EXPECT_TRUE(withLeave[1].holidays().isEmpty());

    // A phone-app request waits; declining it books nothing; declined leave cannot be approved.
    backend::rota::StaffLeaveRequest phone;
    phone.staffId = m_service->brokerStaffId(QStringLiteral("emp-2"));
    phone.startDate = first.addDays(10).toString(Qt::ISODate);
    phone.endDate = first.addDays(11).toString(Qt::ISODate);
    // Put in through the server's leave store, as the office client's createLeave is not how a
    // phone request arrives.
    const QString phoneId = QString::fromStdString(
        backend::rota::LeaveStore(*m_rota).addStaffAppRequest(m_orgUid, phone)["id"].get<std::string>());
    // With Ann's leave already approved, the filter should leave the phone request alone in the
    // list.
    RotaApiLeave::RequestFilter pending;
    pending.statuses = {QStringLiteral("pending")};
    EXPECT_EQ(leaveRun(api.getTimeOffRequests(pending)).size(), 1);
    leaveRun(api.declineLeave(phoneId, QStringLiteral("Short staffed")));
    EXPECT_TRUE(leaveRun(api.getTimeOffRequests(pending)).isEmpty());
    try {
        // The status, and not the dates, stands in the way: the server answers 409 because the
        // request has already been declined.
        leaveRun(api.approveLeave(phoneId));
        ADD_FAILURE() << "a declined request was approved";
    } catch (const RotaApiException &e) {
        EXPECT_EQ(e.statusCode(), 409);
    }
    const QList<TimeOffRequestModel> all = leaveRun(api.getTimeOffRequests());
    ASSERT_EQ(all.size(), 2);
    // The phone request starts ten days after Ann's leave, so it is listed first even though its
    // status is denied.
    EXPECT_EQ(all[0].id, phoneId) << "latest start first";
    EXPECT_EQ(all[0].status, TimeOffRequestStatus::denied);
    // The note and the 3.5 days were set by the amendments, replacing the 4.0 paid days of the
    // original request.
    EXPECT_EQ(all[1].responseNote, QStringLiteral("Enjoy"));
    EXPECT_EQ(all[1].paidDays, 3.5);
    EXPECT_EQ(all[1].status, TimeOffRequestStatus::approved);
}

// Shows the life of a calculation: a preview stores nothing, a correction adds a new entry that
// points to the old one, and voiding takes the correction out of force.
TEST_F(LeaveLocalTest, HolidayPayIsPreviewedSavedCorrectedAndWithdrawnThroughTheClient)
{
    leaveRun(m_service->resolveStaffIds({employee(1)}));
    RotaApiLeave api(m_service.get());
    // A Monday, so the leave to first + 4 is one working week and matches the five paid days.
    const QDate first(2026, 6, 1);
    leaveRun(
        api.createLeave(QStringLiteral("emp-1"), first, first.addDays(4), QStringLiteral("annual"), 5.0, QString()));
    const QString request = leaveRun(api.getTimeOffRequests()).first().id;

    // Days and method are left open for the server to propose, and the missing id shows that
    // nothing was saved.
    const HolidayPayCalculation preview =
        leaveRun(api.previewHolidayPay(request, first, first.addDays(4), std::nullopt, std::nullopt));
    EXPECT_FALSE(preview.id);
    EXPECT_EQ(preview.status, HolidayPayStatus::noData) << "no pay records are kept here";
    EXPECT_EQ(preview.referenceWeeksUnknown, 104);
    EXPECT_TRUE(preview.methodIsOnlyASuggestion());

    const HolidayPayCalculation saved = leaveRun(
        api.saveHolidayPayCalculation(request, first, first.addDays(4), 5.0, HolidayPayMethod::averaged52Week));
    ASSERT_TRUE(saved.id);
    EXPECT_EQ(saved.method, HolidayPayMethod::averaged52Week);
    EXPECT_FALSE(saved.holidayPayPence) << "nothing to average: no figure, not a made-up one";
    // Correcting does not overwrite: the result is a second calculation whose supersedesId names
    // the first, so two are listed below.
    const HolidayPayCalculation corrected = leaveRun(api.correctHolidayPayCalculation(
        *saved.id, request, first, first.addDays(4), 4.0, HolidayPayMethod::contracted));
    EXPECT_EQ(corrected.supersedesId, saved.id);

    const QList<HolidayPayCalculation> all = leaveRun(api.getHolidayPayCalculations(
        first, first.addDays(30), {.staffId = QStringLiteral("emp-1"), .timeOffRequestId = request}));
    ASSERT_EQ(all.size(), 2);
    // Of the two, the correction is the one in force, because it supersedes the saved one.
    EXPECT_EQ(operativeHolidayPay(all)->id, corrected.id);
    leaveRun(api.voidHolidayPayCalculation(*corrected.id));
    // Voiding the correction does not bring the superseded calculation back into force, so none is
    // left.
    EXPECT_FALSE(operativeHolidayPay(leaveRun(api.getHolidayPayCalculations(first, first.addDays(30)))));
}

// The same steps for the yearly leave record, but here corrected and voided records drop out of
// the normal listing and appear only when asked for.
TEST_F(LeaveLocalTest, AStatutoryRecordIsPreviewedSavedCorrectedAndWithdrawnThroughTheClient)
{
    leaveRun(m_service->resolveStaffIds({employee(1)}));
    RotaApiLeave api(m_service.get());
    const AnnualLeaveRecordModel preview = leaveRun(api.previewAnnualLeaveRecord(QStringLiteral("emp-1")));
    EXPECT_FALSE(preview.id);
    EXPECT_EQ(preview.staffId, QStringLiteral("emp-1"));
    EXPECT_EQ(preview.coverage.size(), 7);
    EXPECT_TRUE(preview.hasEvidenceGap()) << "no holiday pay was worked out";
    ASSERT_TRUE(preview.retainUntil);
    // The record is to be kept for six years from the end of its leave year, not from the day it
    // was made.
    EXPECT_EQ(*preview.retainUntil, preview.leaveYearEnd.addYears(6));

    const AnnualLeaveRecordModel saved = leaveRun(api.createAnnualLeaveRecord(QStringLiteral("emp-1")));
    ASSERT_TRUE(saved.id);
    const AnnualLeaveRecordModel replacement = leaveRun(api.correctAnnualLeaveRecord(*saved.id));
    EXPECT_EQ(replacement.supersedesId, saved.id);
    // The original was replaced by the correction, so the default listing shows just the
    // replacement.
    EXPECT_EQ(leaveRun(api.getAnnualLeaveRecords(QStringLiteral("emp-1"))).size(), 1);
    leaveRun(api.voidAnnualLeaveRecord(*replacement.id));
    EXPECT_TRUE(leaveRun(api.getAnnualLeaveRecords()).isEmpty());
    // No staff filter, and withdrawn records included. Both are still stored, one withdrawn by the
    // correction and the other by the void.
    const QList<AnnualLeaveRecordModel> kept = leaveRun(api.getAnnualLeaveRecords(std::nullopt, true));
    ASSERT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept[0].isWithdrawn());
    EXPECT_TRUE(kept[1].isWithdrawn());
}

} // namespace TAVRIN_UNIT
} // namespace
