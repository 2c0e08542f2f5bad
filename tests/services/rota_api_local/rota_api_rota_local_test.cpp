// The rota operations through RotaApiService against the in-process back end: two clients saved and read
// back by slot (newest published first), the pre-publish checks gathered into a report, a cancelled shift
// that stays out after a republish, and live-in agreements with their daily minutes.
#include "app/models/employee_model.h"
#include "app/models/rota/live_in_agreement.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/uk_wall_clock.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {
namespace TAVRIN_UNIT {

// Exercises saving, checking and publishing a rota as the client does it, with an in-process
// server behind. A save writes a working copy for one client and date range, a publish turns that
// copy into the live rota, and reads can ask for either. The fixture freezes the app clock,
// resolves the staff and client ids and creates the shift patterns, in that order, because slots,
// saves and publishes refer to them. Where the client offers no direct route to a state, the tests
// reach into the server's store.
template<typename T>
T rotaRun(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

class RotaLocalTest : public testsupport::LocalBackendFixture
{
protected:
    // Declared first among this class's members, so it is in place before SetUp runs and is
    // destroyed after the other members declared here.
    ScopedAppClock m_clock{testsupport::fixedNow()};

    void SetUp() override
    {
        LocalBackendFixture::SetUp();
        // A fatal assertion inside the base SetUp returns from that function alone, so without
        // this check the code below would carry on with a half-built fixture.
        if (HasFatalFailure())
            return;
        signIn();
        m_api = std::make_unique<RotaApiRota>(m_service.get());

        // Index and number differ by one: m_staff[0] is emp-1 and m_staff[2] is emp-3. The tests
        // pass the index.
        for (int n = 1; n <= 3; ++n)
            m_staff << EmployeeModel(QStringLiteral("emp-%1").arg(n), QStringLiteral("Worker %1").arg(n),
                                     QStringLiteral("Carer"), 37.5);
        // Two clients of the same name.
        m_clients << ServiceUserModel({.id = QStringLiteral("c1"), .name = QStringLiteral("Rose House")})
                  << ServiceUserModel({.id = QStringLiteral("c2"), .name = QStringLiteral("Rose House")});
        // Staff and clients must be resolved before any test saves a rota, as site() and the saves
        // look up server ids by the app's ids.
        rotaRun(m_service->resolveStaffIds(m_staff));
        rotaRun(m_service->resolveClientIds(m_clients));
        RotaApiSites sites(m_service.get());
        // The id is left empty going in and taken from the returned pattern, since slot ids are
        // built from it. 08:00 to 16:00 gives the 8-hour day used in the hours sums.
        m_early = rotaRun(sites.createShiftPattern(ShiftPattern({{},
                                                                 QStringLiteral("Early"),
                                                                 QStringLiteral("08:00"),
                                                                 QStringLiteral("16:00"),
                                                                 ShiftPattern::defaultColorValue,
                                                                 QStringLiteral("standard")})))
                      .id();
        // 08:00 to 20:00, the 12-hour day that takes a worker over the hours limit in the checks
        // test.
        m_long = rotaRun(sites.createShiftPattern(ShiftPattern({{},
                                                                QStringLiteral("Long"),
                                                                QStringLiteral("08:00"),
                                                                QStringLiteral("20:00"),
                                                                ShiftPattern::defaultColorValue,
                                                                QStringLiteral("standard")})))
                     .id();
    }

    void TearDown() override
    {
        // The planner was built on a raw pointer to the service, so it goes before the base class
        // tears its own objects down.
        m_api.reset();
        LocalBackendFixture::TearDown();
    }

    // Gives the server's id for a client, which the API takes beside or instead of the app's own
    // id.
    QString site(const QString &clientId) const { return m_service->brokerClientId(clientId); }

    // Each pair is a slot id and an index into m_staff, which must be 0 to 2. Breaks are keyed by
    // pattern id, in minutes. An empty slot list is meaningful: it saves a copy with nobody in the
    // range, which the next publish treats as shifts removed.
    void save(const QString &clientId, const QDate &from, const QDate &to, const QList<std::pair<QString, int>> &slots,
              const QHash<QString, int> &breaks = {})
    {
        RotaApiRota::Assignments assignments;
        for (const auto &[slot, who] : slots)
            assignments.insert(slot, m_staff[who]);
        rotaRun(m_api->saveRota(clientId, site(clientId), from, to, assignments, breaks));
    }

    std::unique_ptr<RotaApiRota> m_api;
    QList<EmployeeModel> m_staff;
    QList<ServiceUserModel> m_clients;
    QString m_early, m_long;
};

TEST_F(RotaLocalTest, TwoClientsAreSavedAndReadBackNewestPublishedFirst)
{
    const QDate day = testsupport::fixedToday().addDays(20);
    // A slot id is the client id, the ISO date and the pattern id joined by underscores. Further
    // people on the same shift get "_1", "_2" and so on after it; the first position has no
    // suffix.
    const QString slot = QStringLiteral("c1_") + day.toString(Qt::ISODate) + QLatin1Char('_') + m_early;
    save(QStringLiteral("c1"), day, day, {{slot, 0}, {slot + QStringLiteral("_1"), 1}}, {{m_early, 30}});
    save(QStringLiteral("c2"), day, day,
         {{QStringLiteral("c2_") + day.toString(Qt::ISODate) + QLatin1Char('_') + m_early, 2}});
    // Publishes c1 alone, so that its first two shifts have an earlier publish time than the third
    // one added below.
    EXPECT_EQ(rotaRun(m_api->publishRota(site(QStringLiteral("c1")), day, day)).evidenceMissingCount, 0);

    // A third worker joins later: the newest published shift takes the first position.
    save(QStringLiteral("c1"), day, day,
         {{slot, 0}, {slot + QStringLiteral("_1"), 1}, {slot + QStringLiteral("_2"), 2}});
    // Lets a few milliseconds pass so that the second publish is later than the first. With equal
    // times, "newest first" would have nothing to order by.
    QTest::qWait(5);
    rotaRun(m_api->publishRota(site(QStringLiteral("c1")), day, day));
    rotaRun(m_api->publishRota(site(QStringLiteral("c2")), day, day));

    const auto live =
        rotaRun(m_api->getRota(QStringLiteral("c1"), site(QStringLiteral("c1")), day, day, m_staff, false));
    ASSERT_EQ(live.size(), 3);
    // The worker saved at "_2" is read back in the first position: live positions follow publish
    // time, not the suffix used when saving.
    EXPECT_EQ(live.find(slot)->id(), QStringLiteral("emp-3"));
    // The first two shifts were published together, so their order between themselves is not
    // relied on; the names are sorted before comparing.
    QStringList earlier = {live.find(slot + QStringLiteral("_1"))->id(), live.find(slot + QStringLiteral("_2"))->id()};
    earlier.sort();
    EXPECT_EQ(earlier, (QStringList{QStringLiteral("emp-1"), QStringLiteral("emp-2")}));

    const auto all = rotaRun(m_api->getRotaForAllSites(m_clients, day, m_staff, day));
    // Three shifts at c1 plus one at c2. Entry 3 is therefore the first one after c1's, which
    // shows that the result follows the order of m_clients.
    ASSERT_EQ(all.size(), 4);
    EXPECT_TRUE(all.entries()[3].first.startsWith(QStringLiteral("c2_"))) << "clients in order";
    const auto times =
        rotaRun(m_api->getRotaSlotTimes(QStringLiteral("c1"), site(QStringLiteral("c1")), day, day, true));
    EXPECT_EQ(*times.find(slot), (RotaSlotTimes{QStringLiteral("08:00"), QStringLiteral("16:00")}));
    const auto ids = rotaRun(m_api->getRotaShiftIds(QStringLiteral("c1"), site(QStringLiteral("c1")), day, day));
    EXPECT_EQ(ids.size(), 3);
}

TEST_F(RotaLocalTest, TheChecksBeforeAPublishFindShortNoticeAndTooManyHours)
{
    // 17 weeks to last Sunday: worker 1 on five 12-hour days a week at c1, worker 2 on five 8-hour days.
    const QDate today = testsupport::fixedToday();
    // Steps back to a Sunday strictly before today: dayOfWeek is 1 on Monday, giving yesterday,
    // and 7 on Sunday, giving the Sunday a week ago. The history therefore holds whole weeks and
    // no part of the current one.
    const QDate end = today.addDays(-today.dayOfWeek());
    // 7 * 17 is 119 days counted inclusively, so the start is end minus 118 days, which is a
    // Monday.
    const QDate start = end.addDays(1 - 7 * 17);
    RotaApiRota::Assignments history;
    for (QDate d = start; d <= end; d = d.addDays(1)) {
        // Days 6 and 7 are Saturday and Sunday. That leaves 5 * 17 = 85 shifts for each of the two
        // workers.
        if (d.dayOfWeek() > 5)
            continue;
        history.insert(RotaSlotId::build(QStringLiteral("c1"), d, m_long), m_staff[0]);
        history.insert(RotaSlotId::build(QStringLiteral("c1"), d, m_early), m_staff[1]);
    }
    rotaRun(m_api->saveRota(QStringLiteral("c1"), site(QStringLiteral("c1")), start, end, history, {}));
    rotaRun(m_api->publishRota(site(QStringLiteral("c1")), start, end));

    // The range asked about is just the last Monday to Sunday of the history.
    const WtrCheckResult wtr = rotaRun(m_api->getWtrCheck(site(QStringLiteral("c1")), end.addDays(-6), end));
    EXPECT_EQ(wtr.breachCount, 1);
    ASSERT_EQ(wtr.staff.size(), 2);
    for (const WtrCheckStaff &s : wtr.staff) {
        const bool first = s.fullName == QStringLiteral("Worker 1");
        // 85 shifts of 12 hours are 1020 hours, over 17 weeks 60 a week; 85 of 8 hours are 680, or
        // 40 a week. The first counts as a breach and the second does not.
        EXPECT_DOUBLE_EQ(s.projectedAverageWeeklyHours, first ? 60.0 : 40.0);
        EXPECT_EQ(s.projectedBreach, first);
    }

    // A shift about ten hours off is red against the week's threshold; the preview echoes the refs.
    const UkWallClock soon = ukWallClockOf(testsupport::fixedNow().addSecs(10 * 3600 + 120));
    const QString at =
        QStringLiteral("%1:%2").arg(soon.hour, 2, 10, QLatin1Char('0')).arg(soon.minute, 2, 10, QLatin1Char('0'));
    // Wraps past midnight: a start at 23:15 ends at 01:15 the next day.
    const QString until = QStringLiteral("%1:%2")
                              .arg((soon.hour + 2) % 24, 2, 10, QLatin1Char('0'))
                              .arg(soon.minute, 2, 10, QLatin1Char('0'));
    const QString soonPattern = rotaRun(RotaApiSites(m_service.get())
                                            .createShiftPattern(ShiftPattern({{},
                                                                              QStringLiteral("Soon"),
                                                                              at,
                                                                              until,
                                                                              ShiftPattern::defaultColorValue,
                                                                              QStringLiteral("standard")})))
                                    .id();
    // Taken from the computed wall clock and not from today, because ten hours on may already be
    // tomorrow.
    const QDate soonDay = soon.date();
    RotaApiRota::Assignments next;
    next.insert(RotaSlotId::build(QStringLiteral("c2"), soonDay, soonPattern), m_staff[2]);
    // Saved but not published, because the notice check is about the copy a publish would send
    // out.
    rotaRun(m_api->saveRota(QStringLiteral("c2"), site(QStringLiteral("c2")), soonDay, soonDay, next, {}));

    PrePublishCheckReport report;
    // Both clients are called Rose House, so the report has to keep them apart by id. Each gets
    // its own range: the finished last week for c1 and the one day of the imminent shift for c2.
    for (const ServiceUserModel &c : m_clients) {
        const QDate from = c.id() == QStringLiteral("c1") ? end.addDays(-6) : soonDay;
        const QDate to = c.id() == QStringLiteral("c1") ? end : soonDay;
        report.addNoticeCheck(c.id(), c.name(), rotaRun(m_api->getNoticeCheck(site(c.id()), from, to)));
        report.addWtrCheck(c.id(), c.name(), rotaRun(m_api->getWtrCheck(site(c.id()), from, to)));
    }
    EXPECT_EQ(report.noticeBreachCount(), 1) << "the short-notice shift of the second Rose House";
    EXPECT_EQ(report.wtrBreachCount(), 1) << "the 60-hour week of the first";
    EXPECT_TRUE(report.hasAnything());
    EXPECT_FALSE(report.disclaimer().isEmpty());
    // Results stand in the order they were added, so index 1 is c2.
    const NoticeCheckResult &notice = report.noticeChecks()[1].result;
    ASSERT_EQ(notice.shifts.size(), 1);
    EXPECT_TRUE(notice.shifts[0].isRed());
    EXPECT_NEAR(notice.shifts[0].noticeHours, 10.0, 0.1);
    // 168 hours is seven days of 24, far above the ten hours given here.
    EXPECT_EQ(notice.noticeThresholdHours, 168);

    // Position 1, as the saved shift already stands in the first position of this slot.
    const QString ref = RotaSlotId::build(QStringLiteral("c2"), soonDay, soonPattern, 1);
    // One proposal is ten hours away and the other sixty days, or about 1440 hours, so they fall
    // on either side of the 168-hour threshold. The second ref is not a slot id at all, which
    // shows that refs come back as given and in the order sent.
    const NoticePreviewResult preview = rotaRun(m_api->previewNoticePeriods(
        site(QStringLiteral("c2")),
        {NoticePreviewProposal(ref, soonDay, soonPattern, QStringLiteral("emp-1")),
         NoticePreviewProposal(QStringLiteral("far"), today.addDays(60), m_early, QStringLiteral("emp-2"))}));
    ASSERT_EQ(preview.shifts.size(), 2);
    EXPECT_EQ(preview.shifts[0].ref, ref);
    EXPECT_TRUE(preview.shifts[0].isShortNotice());
    EXPECT_EQ(preview.shifts[1].ref, QStringLiteral("far"));
    EXPECT_FALSE(preview.shifts[1].isShortNotice());
    // "gone" was never created as a pattern. The server must answer 422 rather than leave the
    // proposal out of the result.
    try {
        rotaRun(m_api->previewNoticePeriods(
            site(QStringLiteral("c2")),
            {NoticePreviewProposal(ref, soonDay, QStringLiteral("gone"), QStringLiteral("emp-1"))}));
        ADD_FAILURE() << "an unknown pattern is refused";
    } catch (const RotaApiException &e) {
        EXPECT_EQ(e.statusCode(), 422);
    }
}

TEST_F(RotaLocalTest, ACancelledShiftLeavesTheLiveRotaAndStaysOutAfterARepublish)
{
    const QDate day = testsupport::fixedToday().addDays(10);
    const QString slot = RotaSlotId::build(QStringLiteral("c1"), day, m_early);
    save(QStringLiteral("c1"), day, day, {{slot, 0}, {slot + QStringLiteral("_1"), 1}});
    rotaRun(m_api->publishRota(site(QStringLiteral("c1")), day, day));
    // Read before the cancellation, while the ids still stand at their first positions; they are
    // needed again at the end of the test.
    const auto ids = rotaRun(m_api->getRotaShiftIds(QStringLiteral("c1"), site(QStringLiteral("c1")), day, day));
    ASSERT_EQ(ids.size(), 2);
    // Both were published together, so their positions follow their ids.
    const auto before =
        rotaRun(m_api->getRota(QStringLiteral("c1"), site(QStringLiteral("c1")), day, day, m_staff, false));
    // Remembers whoever stands second, since which of the two workers that is depends on the
    // generated ids.
    const QString second = before.find(slot + QStringLiteral("_1"))->id();
    backend::rota::RotaShiftStore store(m_rota->store().database());
    // Cancels in the server's store, not through the client. This must succeed, or the republish
    // below would prove nothing.
    ASSERT_TRUE(store.cancelPublished(m_orgUid, *ids.find(slot), QStringLiteral("2025-01-01T00:00:00.000Z")));

    // The copy was saved with both workers and has not been saved since, so this publish would
    // bring the cancelled shift back if the copy still counted it.
    rotaRun(m_api->publishRota(site(QStringLiteral("c1")), day, day));
    const auto live =
        rotaRun(m_api->getRota(QStringLiteral("c1"), site(QStringLiteral("c1")), day, day, m_staff, false));
    ASSERT_EQ(live.size(), 1);
    // The worker who was at "_1" is now found at the plain slot: positions are worked out on
    // reading, so a slot id does not identify a shift for good.
    EXPECT_EQ(live.find(slot)->id(), second) << "the remaining shift closes up";
    // With the last argument true the copy is read instead of the live rota. It has lost the
    // cancelled shift too.
    EXPECT_EQ(rotaRun(m_api->getRota(QStringLiteral("c1"), site(QStringLiteral("c1")), day, day, m_staff, true)).size(),
              1);

    // Dropping the other one from the copy puts it in the register at publish.
    save(QStringLiteral("c1"), day, day, {});
    rotaRun(m_api->publishRota(site(QStringLiteral("c1")), day, day));
    EXPECT_TRUE(
        rotaRun(m_api->getRota(QStringLiteral("c1"), site(QStringLiteral("c1")), day, day, m_staff, false)).isEmpty());
    // The window is around today, when the shift was taken off, and not around the shift's own day
    // ten days on.
    const auto entries = store.cancellations(m_orgUid, testsupport::fixedToday().addDays(-1).toString(Qt::ISODate),
                                             testsupport::fixedToday().addDays(1).toString(Qt::ISODate));
    ASSERT_EQ(entries.size(), 1);
    // The one entry is the shift the publish removed, found by the id read at the start even
    // though its position has changed since.
    EXPECT_EQ(entries[0].shiftId, *ids.find(slot + QStringLiteral("_1")));
    // The start is at 08:00 ten days on, so the notice is 248 hours less the time of day now: at
    // noon, 236. The wide tolerance covers any hour of the day and a clock change.
    EXPECT_NEAR(entries[0].noticeHours, 10 * 24.0, 40.0);
}

// A shift leave released (nobody on it) still holds its slot, so it can be offered and filled; the notice
// check names the shifts a publish would take off.
TEST_F(RotaLocalTest, AReleasedShiftKeepsItsSlotAndTheNoticeCheckNamesShiftsTakenOff)
{
    const QDate day = testsupport::fixedToday().addDays(10);
    const QString slot = RotaSlotId::build(QStringLiteral("c1"), day, m_early);
    save(QStringLiteral("c1"), day, day, {{slot, 0}, {slot + QStringLiteral("_1"), 1}});
    rotaRun(m_api->publishRota(site(QStringLiteral("c1")), day, day));
    const auto ids = rotaRun(m_api->getRotaShiftIds(QStringLiteral("c1"), site(QStringLiteral("c1")), day, day));
    ASSERT_EQ(ids.size(), 2);
    // Clears the worker on the published row and on any row that points to it through
    // published_id, so that the live rota and the copy agree. The organisation condition keeps the
    // update to this test's tenant.
    m_rota->store().database().exec(QStringLiteral("UPDATE rota_shifts SET staff_id = NULL WHERE org_uid = ? AND "
                                                   "(id = ? OR published_id = ?)"),
                                    {m_orgUid, *ids.find(slot), *ids.find(slot)});

    const auto read = rotaRun(
        m_api->getRotaWithShiftTypes(QStringLiteral("c1"), site(QStringLiteral("c1")), day, day, m_staff, false));
    // Assignments list slots with a person on them, while shift ids list slots with a shift. A
    // caller that counts one as the other would lose released shifts.
    EXPECT_EQ(read.assignments.size(), 1) << "nobody is on the released shift";
    EXPECT_EQ(read.shiftIds.size(), 2) << "but it stands in its slot";
    // Compares entries and not just the count: the released shift must keep the same id in the
    // same slot, or an offer made on it would point elsewhere.
    EXPECT_EQ(rotaRun(m_api->getRotaShiftIds(QStringLiteral("c1"), site(QStringLiteral("c1")), day, day)).entries(),
              ids.entries());
    // The two shifts were published together, so the name of the remaining worker is read back and
    // not assumed.
    QString stillOn;
    for (const auto &[slotId, employee] : read.assignments)
        stillOn = employee.name();

    // The copy drops the other worker's shift: the check names it before the publish takes it off.
    save(QStringLiteral("c1"), day, day, {});
    // Runs between the save and any publish, when the live rota still holds the shifts that the
    // empty copy no longer has.
    const NoticeCheckResult check = rotaRun(m_api->getNoticeCheck(site(QStringLiteral("c1")), day, day));
    // Two shifts are live and neither is in the copy, yet one is named: the released shift has no
    // worker to give notice to.
    ASSERT_EQ(check.takenOff.size(), 1);
    EXPECT_EQ(check.takenOff[0].staffName, stillOn);
    EXPECT_EQ(check.takenOff[0].shiftName, QStringLiteral("Early"));
    EXPECT_EQ(check.takenOff[0].date, day);
    // Same sum as for the register: 248 hours less the present time of day.
    EXPECT_NEAR(check.takenOff[0].noticeHours, 10 * 24.0, 40.0);
    // The shift is ten days off, so none has begun that a publish would have to leave in place.
    EXPECT_TRUE(check.stayingStarted.isEmpty());
}

TEST_F(RotaLocalTest, FanOutsOverManyClientsFinishWithinTheTimeLimit)
{
    // Uses clients of its own, m0 to m119, so that the number of results can be checked exactly.
    QList<ServiceUserModel> many;
    for (int i = 0; i < 120; ++i)
        many << ServiceUserModel({.id = QStringLiteral("m%1").arg(i), .name = QStringLiteral("Home %1").arg(i)});
    rotaRun(m_service->resolveClientIds(many));
    const QDate day = testsupport::fixedToday().addDays(30);
    for (int i = 0; i < many.size(); ++i) {
        RotaApiRota::Assignments one;
        // The remainder spreads the 120 shifts over three workers, 40 each, all on the same day
        // and pattern. Overlaps between clients do not stop a save.
        one.insert(RotaSlotId::build(many[i].id(), day, m_early), m_staff[i % 3]);
        rotaRun(m_api->saveRota(many[i].id(), site(many[i].id()), day, day, one, {}));
    }
    // Every request of these runs under the client's 10-second limit from when it is sent.
    const PrePublishCheckReport report = rotaRun(m_api->prePublishChecks(many, day, day));
    // An empty list means that no client's check was dropped on the way; a timeout on a late
    // request would show up here.
    EXPECT_TRUE(report.uncheckedClients().isEmpty());
    EXPECT_EQ(report.noticeChecks().size(), 120);
    EXPECT_FALSE(report.hasAnything()) << "30 days of notice, one shift a worker a day per client";
    const QList<PublishRotaOutcome> outcomes = rotaRun(m_api->publishRotas(many, day, day));
    // Each client has an outcome of its own, so one failed publish is reported against its id and
    // does not hide the rest.
    for (const PublishRotaOutcome &o : outcomes)
        EXPECT_TRUE(o.result.has_value()) << o.clientId.toStdString();
    EXPECT_EQ(rotaRun(m_api->getRotaForAllSites(many, day, m_staff, day)).size(), 120);
}

TEST_F(RotaLocalTest, LiveInAgreementsGiveTheDaysMinutesByEmployeeId)
{
    // 480 minutes a day from 6 January with no end date. The earlier of the two dates does not
    // start the agreement, as the second one shows.
    const LiveInAgreement made = rotaRun(m_api->createLiveInAgreement(
        QStringLiteral("emp-1"), 480, QDate(2025, 1, 1), QDate(2025, 1, 6), std::nullopt, QStringLiteral("Signed")));
    rotaRun(m_api->createLiveInAgreement(QStringLiteral("emp-1"), 420, QDate(2025, 2, 1), QDate(2025, 3, 1),
                                         std::nullopt, std::nullopt));
    EXPECT_EQ(made.notes, QStringLiteral("Signed"));
    EXPECT_EQ(rotaRun(m_api->getLiveInAgreements(QStringLiteral("emp-1"))).size(), 2);
    // On 15 February the second agreement's first date, 1 February, has passed but its second, 1
    // March, has not, so the first agreement's 480 still holds.
    EXPECT_EQ(rotaRun(m_api->getLiveInDailyMinutes(QDate(2025, 2, 15))),
              (QHash<QString, qint64>{{QStringLiteral("emp-1"), 480}}));
    // From 1 March both are open-ended and the later start wins: 420, not the sum of 900.
    EXPECT_EQ(rotaRun(m_api->getLiveInDailyMinutes(QDate(2025, 3, 1))),
              (QHash<QString, qint64>{{QStringLiteral("emp-1"), 420}}));
    // Ending the first agreement on 31 January leaves a gap until 1 March, so 15 February, which
    // gave 480 a moment ago, now gives no entry rather than a zero.
    const LiveInAgreement ended = rotaRun(m_api->amendLiveInAgreement(made.id, QDate(2025, 1, 31)));
    EXPECT_EQ(ended.effectiveTo, QDate(2025, 1, 31));
    EXPECT_TRUE(rotaRun(m_api->getLiveInDailyMinutes(QDate(2025, 2, 15))).isEmpty());
    // emp-9 was never passed to resolveStaffIds, so it has no server id, and the call must fail
    // with 404 instead of creating an agreement for nobody.
    try {
        rotaRun(m_api->createLiveInAgreement(QStringLiteral("emp-9"), 480, QDate(2025, 1, 1), QDate(2025, 1, 6),
                                             std::nullopt, std::nullopt));
        ADD_FAILURE() << "an unresolved worker";
    } catch (const RotaApiException &e) {
        EXPECT_EQ(e.statusCode(), 404);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
