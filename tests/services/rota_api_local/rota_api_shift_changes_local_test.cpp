// Shift changes through RotaApiService against the in-process back end: an offer made and withdrawn, a
// cancelled shift leaving the live rota for the register and staying out after a republish, a swap
// approved onto a coverer, guaranteed hours assessed once per period, and a night's awake periods.
#include "app/models/attendance/awake_period_records.h"
#include "app/models/compliance/evidence_register_records.h"
#include "app/models/employee_model.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/staff_request_models.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/rota_api/rota_api_awake_periods.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_shift_changes.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/people/people_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/shift_changes/shift_change_store.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/run_task.h"

#include <nlohmann/json.hpp>

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {
namespace TAVRIN_UNIT {

// Follows published shifts through what can happen to them afterwards. Each test first saves and
// publishes through the planner to get a server shift id, then acts on that id through the shift
// change or awake period client, and reads the rota or a report back to see the effect. Both
// clients share the fixture's service and its resolved ids, and the app clock is frozen so that
// notice and periods can be worked out from a known day. Refusals are compared by HTTP status.
template<typename T>
T changesRun(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

// Runs the call and returns the status of the refusal, or 0 when it went through, so a test can
// expect 409 or 422 in one line. Exceptions of other types pass through and fail the test.
template<typename Fn>
int changesRefusal(Fn &&fn)
{
    try {
        fn();
    } catch (const RotaApiException &e) {
        return e.statusCode();
    }
    return 0;
}

class ShiftChangesLocalTest : public testsupport::LocalBackendFixture
{
protected:
    ScopedAppClock m_clock{testsupport::fixedNow()};

    void SetUp() override
    {
        LocalBackendFixture::SetUp();
        // Stops here when the base fixture failed fatally, as the clients below need its service.
        if (HasFatalFailure())
            return;
        signIn();
        m_planner = std::make_unique<RotaApiRota>(m_service.get());
        m_changes = std::make_unique<RotaApiShiftChanges>(m_service.get());

        for (int n = 1; n <= 3; ++n)
            m_staff << EmployeeModel(QStringLiteral("emp-%1").arg(n), QStringLiteral("Worker %1").arg(n),
                                     QStringLiteral("Carer"), 37.5);
        // Has to precede the tests' own calls, which name workers as "emp-1" and leave the client
        // to translate.
        changesRun(m_service->resolveStaffIds(m_staff));
        changesRun(m_service->resolveClientIds(
            {ServiceUserModel({.id = QStringLiteral("c1"), .name = QStringLiteral("Rose House")})}));
        RotaApiSites sites(m_service.get());
        // An 8-hour day, which appears below as 480 minutes in the register and in the weekly
        // average.
        m_early = changesRun(sites.createShiftPattern(ShiftPattern({{},
                                                                    QStringLiteral("Early"),
                                                                    QStringLiteral("08:00"),
                                                                    QStringLiteral("16:00"),
                                                                    ShiftPattern::defaultColorValue,
                                                                    QStringLiteral("standard")})))
                      .id();
        // Ends before it starts by the clock, so it runs into the next day: 22:00 to 07:00, nine
        // hours. The type is sleep_in, unlike the standard day shift, for the awake period test.
        m_night = changesRun(sites.createShiftPattern(ShiftPattern({{},
                                                                    QStringLiteral("Night"),
                                                                    QStringLiteral("22:00"),
                                                                    QStringLiteral("07:00"),
                                                                    ShiftPattern::defaultColorValue,
                                                                    QStringLiteral("sleep_in")})))
                      .id();
    }

    void TearDown() override
    {
        // Both clients hold the service's raw pointer and are dropped before the base class tears
        // down.
        m_changes.reset();
        m_planner.reset();
        LocalBackendFixture::TearDown();
    }

    QString site() const { return m_service->brokerClientId(QStringLiteral("c1")); }

    /// Saves and publishes worker `who` on `pattern` on each day; gives the server shift ids by slot.
    RotaSlotMap<QString> publish(const QList<QDate> &days, const QString &pattern, int who)
    {
        RotaApiRota::Assignments assignments;
        for (const QDate &d : days)
            assignments.insert(RotaSlotId::build(QStringLiteral("c1"), d, pattern), m_staff[who]);
        // The first and last entries bound the range, so the list must not be empty and must be in
        // ascending order. Days in between that are not listed are saved and published as empty.
        const QDate from = days.front(), to = days.back();
        changesRun(m_planner->saveRota(QStringLiteral("c1"), site(), from, to, assignments, {}));
        changesRun(m_planner->publishRota(site(), from, to));
        return changesRun(m_planner->getRotaShiftIds(QStringLiteral("c1"), site(), from, to));
    }

    std::unique_ptr<RotaApiRota> m_planner;
    std::unique_ptr<RotaApiShiftChanges> m_changes;
    QList<EmployeeModel> m_staff;
    QString m_early, m_night;
};

TEST_F(ShiftChangesLocalTest, AnOfferIsMadeAndWithdrawnAndACancelledShiftStaysOut)
{
    const QDate day = testsupport::fixedToday().addDays(20);
    const QString slot = RotaSlotId::build(QStringLiteral("c1"), day, m_early);
    // The slot is dereferenced without a check, which holds because the line above it has just
    // been used to publish that very slot.
    const QString shiftId = *publish({day}, m_early, 0).find(slot);

    // Offers the shift held by emp-1 to emp-2. The request uses the app's id, while the returned
    // offer lists the server's.
    const OpenShiftModel offer =
        changesRun(m_changes->createOpenShiftOffer(QStringLiteral("Cover?"), {QStringLiteral("emp-2")}, shiftId));
    EXPECT_EQ(offer.status, OpenShiftStatus::open);
    EXPECT_EQ(offer.offeredToStaffIds, QStringList{m_service->brokerStaffId(QStringLiteral("emp-2"))});
    EXPECT_EQ(changesRun(m_changes->getOpenShiftOffers(shiftId)).size(), 1);
    EXPECT_EQ(changesRun(m_changes->withdrawOpenShiftOffer(offer.id)).status, OpenShiftStatus::withdrawn);
    // Withdrawing is not repeatable: an offer that is no longer open gives a conflict.
    EXPECT_EQ(changesRefusal([&] { changesRun(m_changes->withdrawOpenShiftOffer(offer.id)); }), 409);

    const CancelShiftResult cancelled = changesRun(m_changes->cancelShift(
        QStringLiteral("cancelled"), std::nullopt, std::nullopt, QStringLiteral("Client in hospital"), shiftId));
    EXPECT_EQ(cancelled.kind, QStringLiteral("cancelled"));
    // The shift starts at 08:00 twenty days on, so even just before midnight about 464 hours
    // remain. The limit of 432 leaves room for that and for a clock change.
    EXPECT_GT(cancelled.noticeHours, 18 * 24.0);
    EXPECT_FALSE(changesRun(m_planner->getRota(QStringLiteral("c1"), site(), day, day, m_staff, false)).contains(slot));
    // The shift was in the copy when it was first published, so a second publish checks that the
    // cancellation is not undone.
    changesRun(m_planner->publishRota(site(), day, day));
    EXPECT_FALSE(changesRun(m_planner->getRota(QStringLiteral("c1"), site(), day, day, m_staff, false)).contains(slot));
    EXPECT_FALSE(changesRun(m_planner->getRota(QStringLiteral("c1"), site(), day, day, m_staff, true)).contains(slot));

    const QDate today = testsupport::fixedToday();
    // The dates select by when the cancellation was made: the shift itself is twenty days away,
    // well outside this window.
    const CancellationRegisterReport register_ =
        changesRun(m_changes->getCancellationRegister(today.addDays(-1), today.addDays(1)));
    ASSERT_EQ(register_.rows.size(), 1);
    EXPECT_EQ(register_.rows[0].shiftId, shiftId);
    // 08:00 to 16:00 with no break saved, so 480 minutes.
    EXPECT_EQ(register_.rows[0].originalMinutes, 480);
    EXPECT_EQ(register_.rows[0].reason, QStringLiteral("Client in hospital"));
    // One row although there were two publishes and an offer to emp-2: neither the repeat publish
    // nor the withdrawn offer adds to this ledger.
    const OfferLedgerReport ledger = changesRun(m_changes->getOfferLedger(today.addDays(-1), today.addDays(1)));
    ASSERT_EQ(ledger.rows.size(), 1); // the publish offered the shift to its worker
    EXPECT_TRUE(ledger.rows[0].metThreshold);
    const NoticeSummary summary = changesRun(m_changes->getNoticeSummary(today.addDays(-1), today.addDays(1)));
    EXPECT_EQ(summary.totalOffers, 1);
    // One offer out of one met the threshold, hence 100 percent.
    EXPECT_EQ(summary.noticeComplianceRate, 100.0);
    EXPECT_EQ(summary.deliveredCount, 0);
    // A shift already cancelled cannot be cancelled again; a second register entry would otherwise
    // count it twice.
    EXPECT_EQ(changesRefusal([&] {
                  changesRun(m_changes->cancelShift(QStringLiteral("cancelled"), std::nullopt, std::nullopt, QString(),
                                                    shiftId));
              }),
              409);
}

TEST_F(ShiftChangesLocalTest, ASwapIsApprovedOntoACoverer)
{
    const QDate day = testsupport::fixedToday().addDays(15);
    const QString slot = RotaSlotId::build(QStringLiteral("c1"), day, m_early);
    const QString shiftId = *publish({day}, m_early, 0).find(slot);
    // The request is planted in the server's store with server ids, as the requester's side of a
    // swap is not part of this client's calls here.
    backend::rota::SwapSeed seed;
    seed.requesterStaffId = m_service->brokerStaffId(QStringLiteral("emp-1"));
    seed.shiftId = shiftId;
    backend::rota::ShiftChangeStore(m_rota->store().database()).addSwap(m_orgUid, seed);

    const QList<SwapRequestModel> swaps = changesRun(m_changes->getOpenSwapRequests());
    ASSERT_EQ(swaps.size(), 1);
    // The server's staff id is turned back into the app's id, and the shift id into a slot id, so
    // the request can be matched to the rota on screen.
    EXPECT_EQ(swaps[0].requesterEmployeeId, QStringLiteral("emp-1"));
    EXPECT_EQ(swaps[0].shiftSlotId, slot);
    // The approval names the coverer, emp-3, who had no part in the request as seeded.
    changesRun(m_changes->decideSwap(swaps[0].id, QStringLiteral("approve"), QStringLiteral("emp-3"),
                                     QStringLiteral("Thanks")));
    const auto live = changesRun(m_planner->getRota(QStringLiteral("c1"), site(), day, day, m_staff, false));
    ASSERT_TRUE(live.contains(slot));
    EXPECT_EQ(live.find(slot)->id(), QStringLiteral("emp-3"));
    // The copy must change along with the live rota, or the next publish would put emp-1 back on
    // the shift.
    EXPECT_EQ(changesRun(m_planner->getRota(QStringLiteral("c1"), site(), day, day, m_staff, true)).find(slot)->id(),
              QStringLiteral("emp-3"));
    EXPECT_TRUE(changesRun(m_changes->getOpenSwapRequests()).isEmpty());
}

TEST_F(ShiftChangesLocalTest, GuaranteedHoursAreAssessedOncePerPeriod)
{
    // Sets contracted hours to 6, far below the hours about to be worked, so that there is a gap
    // for the assessment to find.
    backend::rota::PeopleStore(m_rota->store().database())
        .updateStaff(m_orgUid, m_service->brokerStaffId(QStringLiteral("emp-1")), std::nullopt, std::nullopt,
                     nlohmann::ordered_json{{"contracted_hours", 6}});
    // Two 8-hour shifts a week over the twelve weeks to yesterday: 16 hours a week.
    const QDate yesterday = testsupport::fixedToday().addDays(-1);
    QList<QDate> days;
    // Counts down from 11 so that the oldest days come first, as publish() needs. It adds two days
    // a week, from 78 days before yesterday up to yesterday: 24 shifts of 8 hours, 192 hours in
    // all, or 16 a week over twelve weeks.
    for (int week = 11; week >= 0; --week)
        days << yesterday.addDays(-7 * week - 1) << yesterday.addDays(-7 * week);
    publish(days, m_early, 0);

    const GuaranteedHoursAssessment a = changesRun(m_changes->assessGuaranteedHours(QStringLiteral("emp-1")));
    EXPECT_NEAR(a.avgWeeklyHours, 16.0, 1.0 / 12); // a clock change in the period moves one shift by an hour
    EXPECT_TRUE(a.qualifies);
    EXPECT_EQ(a.contractedHours, 6.0);
    // The same worker and period a second time is a conflict, not a second assessment.
    EXPECT_EQ(changesRefusal([&] { changesRun(m_changes->assessGuaranteedHours(QStringLiteral("emp-1"))); }), 409);

    // The spaces around the note and the name are deliberate: both come back trimmed. Only a name
    // is passed, yet the record also carries an office staff id.
    const GuaranteedHoursOffer offer = changesRun(
        m_changes->recordGuaranteedHoursOffer(a.id, QStringLiteral("emp-1"), QStringLiteral("offered"),
                                              QStringLiteral("  At review "), 16.0, QStringLiteral(" Ann ")));
    EXPECT_EQ(offer.note, QStringLiteral("At review"));
    EXPECT_EQ(offer.recordedByName, QStringLiteral("Ann"));
    EXPECT_TRUE(offer.recordedByOfficeStaffId);
    EXPECT_EQ(changesRun(m_changes->getGuaranteedHoursOffers()).size(), 1);
    EXPECT_EQ(changesRun(m_changes->getGuaranteedHoursReport()).rows.size(), 1);
}

TEST_F(ShiftChangesLocalTest, AwakePeriodsOfANightAddUp)
{
    const QDate day = testsupport::fixedToday().addDays(3);
    // The night is filed under the day it starts, so its slot uses that day although most of the
    // shift falls on the next.
    const QString shiftId = *publish({day}, m_night, 0).find(RotaSlotId::build(QStringLiteral("c1"), day, m_night));
    RotaApiAwakePeriods awake(m_service.get());
    const QTimeZone uk("Europe/London");
    // 01:00 in UK time on the second day of the night, then converted to the machine's zone, so
    // the instant is the same wherever the test runs.
    const QDateTime one = QDateTime(day.addDays(1), QTime(1, 0), uk).toLocalTime();
    const QString staffId = m_service->brokerStaffId(QStringLiteral("emp-1"));
    const AwakePeriod first =
        changesRun(awake.createAwakePeriod(shiftId, staffId, one, one.addSecs(3600), true, std::nullopt));
    EXPECT_TRUE(first.isAdminEntered());
    EXPECT_EQ(first.startedAt, one);
    // Overlaps the first period: 01:00 to 02:00 and 01:30 to 02:30.
    changesRun(awake.createAwakePeriod(shiftId, staffId, one.addSecs(1800), one.addSecs(5400), true,
                                       QStringLiteral("Call bell")));
    const AwakeSummary summary = changesRun(awake.getAwakePeriods(shiftId));
    EXPECT_EQ(summary.periods.size(), 2);
    // The overlap counts once: from 01:00 to 02:30 is 90 minutes, where adding the two lengths
    // would give 120.
    EXPECT_EQ(summary.awakeMinutes, 90);
    EXPECT_TRUE(summary.isComplete);
    ASSERT_TRUE(summary.pay);
    EXPECT_FALSE(summary.pay->isSettled);
    // The first period is cut to ten minutes and its flag turned from true to false. The total of
    // 60 is the second period alone; had the ten minutes still counted, it would be 70.
    EXPECT_EQ(
        changesRun(awake.amendAwakePeriod(shiftId, first.id, one, one.addSecs(600), false, std::nullopt)).awakeMinutes,
        60);
    EXPECT_EQ(changesRun(awake.deleteAwakePeriod(shiftId, first.id)).periods.size(), 1);
    // Outside the night: refused.
    EXPECT_EQ(changesRefusal([&] {
                  // From 19:00 to 01:00, so the period begins three hours before the shift does at
                  // 22:00, though its end lies inside the night.
                  changesRun(
                      awake.createAwakePeriod(shiftId, staffId, one.addSecs(-6 * 3600), one, true, std::nullopt));
              }),
              422);
}

} // namespace TAVRIN_UNIT
} // namespace
