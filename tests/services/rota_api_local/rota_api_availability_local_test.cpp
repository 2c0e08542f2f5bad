// Availability through RotaApiAvailability against the in-process back end: a month saved and read back,
// a staff-app submission, both locks and their rules, a refused month, and staff records given the
// server's months.
#include "app/models/employee_model.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_availability.h"
#include "server/rota/availability/availability_store.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/record_builders.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// Drives the availability client through one long scenario against the back end that the fixture
// hosts, with availabilityRun turning each coroutine into a plain result. The steps share server
// state: the months saved first are compared again after the refused patch and in the final merge,
// and the lock steps build on each other. Reordering them therefore changes what later
// expectations should be.
template<typename T>
T availabilityRun(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

class AvailabilityLocalTest : public testsupport::LocalBackendFixture
{
protected:
    AvailabilityLocalTest() { signedIn(); }

    static EmployeeModel employee(int n) { return testsupport::numberedEmployee(n); }
};

TEST_F(AvailabilityLocalTest, MonthsAndLocksLiveThroughTheClient)
{
    // Must come before brokerStaffId() is asked for these two. Employee 3 is left out on purpose,
    // as the last step expects that record back without months.
    availabilityRun(m_service->resolveStaffIds({employee(1), employee(2)}));
    RotaApiAvailability api(m_service.get());
    const QString ann = m_service->brokerStaffId(QStringLiteral("emp-1"));
    const QString bob = m_service->brokerStaffId(QStringLiteral("emp-2"));

    // Keyed by month, then by day and half-day. April is an empty month, which must survive the
    // round trip as an entry of its own and not be dropped.
    const AvailabilityGrid months{{QStringLiteral("2026-03"),
                                   {{QStringLiteral("2026-03-05_am"), true}, {QStringLiteral("2026-03-06_am"), false}}},
                                  {QStringLiteral("2026-04"), {}}};
    const StaffAvailability saved = availabilityRun(api.patchStaffAvailability(ann, months));
    EXPECT_EQ(saved.availability, months);
    // Read again, so the patch's answer is shown to match what was stored.
    EXPECT_EQ(availabilityRun(api.getStaffAvailability(ann)), saved);

    // The staff app submits Bob's March; the organisation's overview shows who submitted what.
    backend::rota::AvailabilityStore(m_rota->store().database())
        .submitFromStaffApp(m_orgUid, bob, QStringLiteral("2026-03"), {{"2026-03-01_pm", true}});
    const OrgAvailability march = availabilityRun(api.getOrgAvailability(QStringLiteral("2026-03")));
    ASSERT_EQ(march.staff.size(), 2);
    EXPECT_EQ(march.staff[0].submittedMonths, QStringList{QStringLiteral("2026-03")}) << "April holds no cells";
    EXPECT_EQ(march.staff[1].month, (AvailabilityMonth{{QStringLiteral("2026-03-01_pm"), true}}));

    EXPECT_EQ(availabilityRun(api.setGlobalAvailabilityLock(QStringLiteral("2026-03"), true)),
              QStringList{QStringLiteral("2026-03")});
    // A personal false overrides the lock on March for everyone, which the overview below
    // confirms.
    EXPECT_FALSE(availabilityRun(api.setStaffAvailabilityLock(ann, QStringLiteral("2026-03"), false)));
    EXPECT_TRUE(availabilityRun(api.setStaffAvailabilityLock(bob, QStringLiteral("2026-04"), true)));
    QList<std::optional<bool>> locked;
    for (const AvailabilityStaffSummary &s : availabilityRun(api.getOrgAvailability(QStringLiteral("2026-03"))).staff)
        locked << s.monthLocked;
    // For March, Ann is unlocked by her override, and Bob is locked by the general lock because
    // his own override is for April.
    EXPECT_EQ(locked, (QList<std::optional<bool>>{false, true}));
    EXPECT_EQ(availabilityRun(api.getStaffAvailability(ann)).lockOverrides,
              (QMap<QString, bool>{{QStringLiteral("2026-03"), false}}));
    // Passing no value removes the override. The answer is false although March is still locked
    // for everyone, so don't read it as the lock in effect.
    EXPECT_FALSE(availabilityRun(api.setStaffAvailabilityLock(ann, QStringLiteral("2026-03"), std::nullopt)));
    EXPECT_TRUE(availabilityRun(api.getStaffAvailability(ann)).lockOverrides.isEmpty());
    EXPECT_EQ(availabilityRun(api.getAvailabilityLocks()), QStringList{QStringLiteral("2026-03")});
    EXPECT_TRUE(availabilityRun(api.setGlobalAvailabilityLock(QStringLiteral("2026-03"), false)).isEmpty());

    // A month the server refuses stores nothing and comes back as the server's 400.
    try {
        // The first month is valid and would empty Ann's March if months were applied one by one;
        // 2026-13 makes the whole patch fail, and the read after it proves that nothing was
        // stored.
        availabilityRun(
            api.patchStaffAvailability(ann, {{QStringLiteral("2026-03"), {}}, {QStringLiteral("2026-13"), {}}}));
        ADD_FAILURE() << "accepted";
    } catch (const RotaApiException &e) {
        EXPECT_EQ(e.statusCode(), 400);
    }
    EXPECT_EQ(availabilityRun(api.getStaffAvailability(ann)).availability, months);

    const QList<EmployeeModel> staff = availabilityRun(api.withBrokerAvailability(
        {employee(1), employee(2), employee(3)}, {QStringLiteral("2026-03"), QStringLiteral("2026-04")}));
    EXPECT_EQ(staff[0].availability(), months);
    // Bob has no April cells, yet the month was asked for and comes back as an empty entry;
    // employee 3 gets an empty grid instead.
    EXPECT_EQ(staff[1].availability(),
              (AvailabilityGrid{{QStringLiteral("2026-03"), {{QStringLiteral("2026-03-01_pm"), true}}},
                                {QStringLiteral("2026-04"), {}}}));
    EXPECT_TRUE(staff[2].availability().isEmpty()) << "not on the server";
}

} // namespace
