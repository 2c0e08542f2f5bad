// The leave manager over the program's own back end, end to end: leave added for a staff member with a
// published shift on one of its days is approved through the review with the dates and amount chosen in
// the dialog; the conflict dialog names the shift, the server releases it (open, needing cover) and the
// message names its day; the request keeps the chosen values; a booked request is revoked.
#include "app/models/bootstrap_credentials.h"
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/screens/leave_availability/holiday_pay_dialogs.h"
#include "app/ui/screens/leave_availability/leave_dialogs.h"
#include "app/ui/screens/leave_availability/leave_manager_page.h"
#include "app/ui/screens/leave_availability/leave_review.h"
#include "app/ui/widgets/reason_dialog.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/cloud/callable_functions.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/memory_protected_store.h"
#include "server/local_backend.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Gives each test its own back end over a temporary directory, with the client services pointed at
// it through the process-wide holders. These holders outlive the test, so what `SetUp` installs
// `TearDown` has to take out again.
class LeaveLocalBackendTest : public ::testing::Test
{
protected:
    // First member, so time is fixed before `SetUp` runs and until the other members are gone.
    // Shift start, leave days and expected texts are all computed from it.
    const ScopedAppClock m_clock{testsupport::fixedNow()};

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        backend::BackendOptions options;
        options.dataDir = m_dir.path();
        options.passwordIterations = 1000;
        m_backend = std::make_unique<backend::LocalBackend>(options);
        // Built on the back end before `start`, and dependent on it from then on, so it also has
        // to be released first.
        m_rota = std::make_unique<backend::rota::RotaServer>(*m_backend, 1000);
        QString error;
        ASSERT_TRUE(m_backend->start(&error)) << error.toStdString();
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        // Read only after the back end has started, as the address, project and bucket are those
        // of this running instance.
        const CloudOptions cloud = CloudOptions::loopback(m_backend->baseUrl(), u"local-key"_s, m_backend->projectId(),
                                                          m_backend->defaultBucket());
        // Kept so that `TearDown` can put the earlier options back for other tests in the same
        // process.
        m_cloudBefore = CloudOptions::active();
        CloudOptions::setActive(cloud);
        CloudAuth::install(std::make_unique<RestCloudAuth>(cloud));
        DocumentStore::install(nullptr);
        CallableFunctions::install(nullptr);
        FirestoreService::holder().install(std::make_unique<FirestoreService>());
        RotaApiService::holder().install(
            std::make_unique<RotaApiService>(m_backend->baseUrl().toString() + u"/v1/ostrail"_s));
        // The steps from here on build on each other: the account has to exist before the sign-in,
        // the credentials are fetched as the signed-in owner, and the rota login uses those
        // credentials. The returned uid is kept because the shift store files shifts under it.
        m_orgUid = m_backend->createOrganisationAccount(u"owner@example.org"_s, u"correct-horse"_s);
        testsupport::runTask(
            CloudAuth::instance().signInWithEmailAndPassword(u"owner@example.org"_s, u"correct-horse"_s));
        const auto admin = testsupport::runTask(FirestoreService::instance().fetchBootstrapCredentials());
        ASSERT_TRUE(admin.has_value());
        testsupport::runTask(RotaApiService::instance().loginOfficeStaff(admin->orgCode, admin->seededAdminUsername,
                                                                         admin->seededAdminPassword));
    }

    void TearDown() override
    {
        // Dialogs count as top-level widgets even when they have a parent, so this loop also
        // reaches those opened over a page. They are dealt with while the services they may use
        // still exist.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                w->deleteLater();
        QCoreApplication::processEvents();
        // Takes down the client side before the servers: first the two services, then the cloud
        // parts and stores beneath them, then the rota server and the back end it was built on,
        // and the saved options last.
        RotaApiService::holder().reset();
        FirestoreService::holder().reset();
        DocumentStore::install(nullptr);
        CallableFunctions::install(nullptr);
        CloudAuth::install(nullptr);
        ProtectedStore::install(nullptr);
        PreferenceStore::install(nullptr);
        m_rota.reset();
        m_backend.reset();
        CloudOptions::setActive(m_cloudBefore);
    }

    // Writes the employee document under the model's own id and waits for the write to finish, so
    // a later `fetchEmployees` can find it. The model is returned because the page is opened on
    // it.
    EmployeeModel addStaff(const QString &id, const QString &name)
    {
        EmployeeModel::Fields f;
        f.id = id;
        f.name = name;
        f.role = u"Carer"_s;
        f.annualLeaveEntitlement = 28;
        const EmployeeModel e(f);
        testsupport::runTask(DocumentStore::instance().setDocument(
            FirestoreService::instance().orgCollection(u"employees"_s).child(id), e.toMap()));
        return e;
    }

    /// A published shift of the staff member starting `hoursFromNow` hours from now.
    QString publish(const QString &serverStaffId, const QString &serverClientId, int hoursFromNow)
    {
        // The factor is widened to qint64 before multiplying, so a large number of hours cannot
        // overflow int.
        const QDateTime start = testsupport::fixedNow().addSecs(qint64(hoursFromNow) * 3600);
        backend::rota::RotaShift s;
        s.clientId = serverClientId;
        s.date = start.date().toString(Qt::ISODate);
        s.shiftPatternId = u"pattern-1"_s;
        s.staffId = serverStaffId;
        s.shiftType = u"standard"_s;
        s.startTime = u"08:00"_s;
        s.endTime = u"16:00"_s;
        s.startsAt = start.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"_s);
        s.endsAt = start.addSecs(8 * 3600).toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"_s);
        // Eight hours in minutes, matching both the 08:00 to 16:00 texts and the 8 * 3600 seconds
        // between `startsAt` and `endsAt`. Change them together.
        s.netMinutes = 480;
        s.publishedAt = backend::rota::rotaNowText();
        // Remembered so the test can work out the shift's day itself without reading it back from
        // the code it is checking.
        m_shiftStart = start;
        // Inserted straight into the server's store, skipping the publishing steps of the API. The
        // returned id is what the test uses to look the shift up after the approval.
        return backend::rota::RotaShiftStore(m_rota->store().database()).insertPublished(m_orgUid, s).id;
    }

    template<typename D>
    static D *visible(QWidget *within)
    {
        // Stays null if nothing visible turns up within the limit, which is why the wait's own
        // result is ignored and callers have to check the pointer before using it.
        D *found = nullptr;
        (void)testsupport::waitUntil(
            [&] {
                for (D *d : within->findChildren<D *>())
                    if (d->isVisible())
                        found = d;
                return found != nullptr;
            },
            10000);
        return found;
    }

    static QString bar(QWidget *w) { return SnackBar::current(w) ? SnackBar::current(w)->text() : QString(); }

    QTemporaryDir m_dir;
    CloudOptions m_cloudBefore;
    std::unique_ptr<backend::LocalBackend> m_backend;
    std::unique_ptr<backend::rota::RotaServer> m_rota;
    QString m_orgUid;
    QDateTime m_shiftStart;
};

TEST_F(LeaveLocalBackendTest, ApprovalOverAPublishedShiftReleasesItWithTheChosenValues)
{
    const EmployeeModel ann = addStaff(u"emp-1"_s, u"Ann Brown"_s);
    addStaff(u"emp-2"_s, u"Ben Hughes"_s);
    // Both lookups have to run before the shift is published: `brokerStaffId` and `brokerClientId`
    // below turn the app's ids into the server's, which the shift is stored with.
    testsupport::runTask(RotaApiService::instance().resolveStaffIds(
        testsupport::runTask(FirestoreService::instance().fetchEmployees())));
    testsupport::runTask(RotaApiService::instance().resolveClientIds(
        {ServiceUserModel({.id = u"client-1"_s, .name = u"Rose House"_s})}));
    // 50 hours is two days and two hours ahead, so the shift falls before the leave requested from
    // day five on. It becomes a conflict only once the review widens the dates.
    const QString shift = publish(RotaApiService::instance().brokerStaffId(u"emp-1"_s),
                                  RotaApiService::instance().brokerClientId(u"client-1"_s), 50);
    const QDate today = testsupport::fixedToday();
    // Submitted for two days; the office widens it to cover the shift's day.
    testsupport::runTask(RotaApiLeave::instance().createLeave(u"emp-1"_s, today.addDays(5), today.addDays(6),
                                                              u"annual"_s, std::nullopt, u"Away"_s));

    LeaveManagerPage page(ann);
    page.resize(1000, 800);
    page.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page.isLoading() && page.ready(); }, 10000))
        << bar(&page).toStdString();
    ASSERT_EQ(page.tileModel(u"pending"_s)->rowCount(), 1);
    const TimeOffRequestModel pending = page.tileModel(u"pending"_s)->at(0);

    page.reviewRequest(pending);
    LeaveReviewDialog *review = visible<LeaveReviewDialog>(&page);
    ASSERT_NE(review, nullptr);
    // Day five to day six, both included, makes 2 days.
    EXPECT_EQ(review->paidField()->text(), u"2"_s);
    const QDate first = m_shiftStart.toLocalTime().date();
    review->setRange(first, today.addDays(6));
    // `daysTo` leaves out the first day, hence the added one. If the shift fell on day two, the
    // span to day six would be 4 + 1 = 5 days. The paid amount is expected to follow the new range
    // by itself.
    const QString days = QString::number(first.daysTo(today.addDays(6)) + 1);
    EXPECT_EQ(review->paidField()->text(), days);
    QTest::keyClicks(review->noteField(), u"Enjoy"_s);
    QTest::mouseClick(review->confirmButton(), Qt::LeftButton);

    LeaveConflictDialog *conflicts = visible<LeaveConflictDialog>(&page);
    ASSERT_NE(conflicts, nullptr) << "the check reads the widened dates";
    EXPECT_EQ(conflicts->findChild<QLabel *>(u"conflictReleasableHeading"_s)->text(),
              u"1 rostered shift will be released"_s);
    EXPECT_TRUE(conflicts->findChild<QLabel *>(u"conflictReleasableLines"_s)->text().endsWith(u" at Rose House"_s));
    QTest::mouseClick(conflicts->continueButton(), Qt::LeftButton);

    // The released shift is named by its day, times and client.
    const QString expected = u"Request approved — 1 shift released and now needing cover: "_s
                             + QLocale(QLocale::English, QLocale::UnitedKingdom).toString(first, u"ddd d MMM, "_s);
    // Only the beginning and the end are compared: the day, formatted with a fixed British English
    // locale so the machine's settings don't matter, and the client. The shift's times in between
    // are not checked here.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return bar(&page).startsWith(expected) && bar(&page).endsWith(u" at Rose House"_s); }, 10000))
        << bar(&page).toStdString();
    // Read from the server's own store and not from the page, so this proves that the release was
    // really saved. The shift still exists; only its staff id is empty.
    const auto open = backend::rota::RotaShiftStore(m_rota->store().database()).publishedShift(m_orgUid, shift);
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->staffId.isEmpty()) << "the shift is open, needing cover";

    // A wait of its own, because the message can appear before the page has finished reloading its
    // lists.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !page.isLoading() && page.tileModel(u"booked"_s)->rowCount() == 1; }, 10000));
    const TimeOffRequestModel booked = page.tileModel(u"booked"_s)->at(0);
    EXPECT_EQ(booked.startDate.date(), first);
    EXPECT_EQ(booked.paidDays, days.toDouble());
    EXPECT_EQ(booked.responseNote, u"Enjoy"_s);

    // Revoking frees the days.
    page.declineRequest(booked, true);
    ReasonDialog *revoke = visible<ReasonDialog>(&page);
    ASSERT_NE(revoke, nullptr);
    QTest::mouseClick(revoke->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar(&page) == u"Leave revoked."_s; }, 10000))
        << bar(&page).toStdString();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !page.isLoading() && page.tileModel(u"booked"_s)->rowCount() == 0; }, 10000));
    // Asks the server again. The back end started empty and this was its only leave, so one
    // remaining day would mean that the revoke did not free them.
    EXPECT_TRUE(testsupport::runTask(RotaApiLeave::instance().getApprovedLeaveDays()).isEmpty());
}

} // namespace TAVRIN_UNIT
} // namespace
