// The compliance registers through the client against the in-process back end, on a care organisation:
// six staff with 17 weeks of published shifts (one at 52 hours a week, one opted out at 50), recent
// offers and cancellations, three Schedule 3 items on file, two notes, two notifications and a candour
// record. Every figure is checked against what was put in; the layer runs under several time zones.
#include "app/models/compliance/compliance_centre_records.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/models/compliance/evidence_pack_records.h"
#include "app/models/compliance/fair_work_agency_pack.h"
#include "app/models/compliance/statutory_notification_records.h"
#include "app/models/employee_model.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_compliance.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_notifications.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_shift_changes.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/care/document_routes.h"
#include "server/rota/care/note_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"
#include "server/rota/compliance/training_routes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"

#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Password hashing rounds used for the back end, the rota server and the staff rows that
// addAccount writes straight into the store.
constexpr int kComplianceIterations = 1000;
using Json = nlohmann::ordered_json;

// Runs a client coroutine to its end and hands back its result. An exception thrown inside the
// task comes out of this call, and complianceRefusal depends on that to read the server's status.
template<typename T>
T complianceRun(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

// Turns a refused call into its HTTP status, so a test can compare it with 403 or 422. A call that
// goes through gives 0, which matches neither, so a wrongly accepted request fails the comparison.
// Exceptions of other types are not caught and end the test.
template<typename Fn>
int complianceRefusal(Fn &&fn)
{
    try {
        fn();
    } catch (const RotaApiException &e) {
        return e.statusCode();
    }
    return 0;
}

// One row of the staffing table. seed() turns it into 17 weeks of shifts, and the working-time
// test expects the weekly averages that follow from it, so a changed row needs changed
// expectations.
struct FixtureWorker
{
    const char *employeeId;
    const char *name;
    // Also the number of days worked in each block of seven, one shift a day, so it has to stay
    // within 0 to 7.
    int shiftsPerWeek; ///< of 10 hours each
    // For Ann, 600 + 180 = 780 minutes is 13 hours a shift, and four of those make her 52-hour
    // week.
    int extraMinutes;  ///< on each shift
};

// 52, 50, 40, 30 and 20 hours a week; the sixth has no shifts.
constexpr FixtureWorker kWorkers[] = {
    {"e1", "Ann Long", 4, 180}, {"e2", "Bea Opted", 5, 0}, {"e3", "Cal Even", 4, 0},
    {"e4", "Dee Part", 3, 0},   {"e5", "Eve Few", 2, 0},   {"e6", "Fay Idle", 0, 0},
};

// Each test gets its own server, data folder and organisation. Records reach the database by two
// ways: seed() writes shifts, offers and documents straight into the stores, while the tests read
// them, and add opt-outs and policies, through the signed-in client. Because the seed is the same
// for each test, the expected counts are fixed numbers.
class ComplianceLocalTest : public ::testing::Test
{
protected:
    // The order matters: the rota server is attached before the back end starts, the organisation
    // must exist before its staff accounts, those before the manager's login, and seed() needs the
    // login, the organisation id and today's date.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        backend::BackendOptions options;
        options.dataDir = m_dir.path();
        options.passwordIterations = kComplianceIterations;
        m_backend = std::make_unique<backend::LocalBackend>(options);
        // Holds on to the back end it is given by reference, so it is made after it and released
        // before it in TearDown.
        m_rota = std::make_unique<backend::rota::RotaServer>(*m_backend, kComplianceIterations);
        QString error;
        ASSERT_TRUE(m_backend->start(&error)) << error.toStdString();
        // The protected store and the cloud sign-in below are installed through static calls, not
        // owned by the fixture, so TearDown has to take both out again.
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        const CloudOptions cloud = CloudOptions::loopback(m_backend->baseUrl(), QStringLiteral("local-key"),
                                                          m_backend->projectId(), m_backend->defaultBucket());
        CloudAuth::install(std::make_unique<RestCloudAuth>(cloud));
        m_orgUid =
            m_backend->createOrganisationAccount(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse"));
        // Office staff log in with this code, while rows written straight into the stores are
        // keyed by the organisation's uid, so both are kept.
        m_orgCode = *m_rota->store().orgCodeFor(m_orgUid);
        addAccount(QStringLiteral("manager"), true);
        addAccount(QStringLiteral("clerk"), false);
        // The owner's cloud session is separate from the office login on the next line. Requests
        // through m_service are made as the manager, who is an admin.
        complianceRun(CloudAuth::instance().signInWithEmailAndPassword(QStringLiteral("owner@example.org"),
                                                                       QStringLiteral("correct-horse")));
        m_service = signIn(QStringLiteral("manager"));
        // Takes a plain pointer to the service and does not own it, so m_service has to outlive
        // it.
        m_api = std::make_unique<RotaApiCompliance>(m_service.get());
        // Today is taken from the server's UK day and not from the machine's own date. Near
        // midnight, or under another time zone, the two can differ by a day, and each seeded date
        // and expected period would then be off by one.
        m_today = QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate);
        seed();
    }

    // Undoes SetUp from the top down: the compliance client before the service it points to, then
    // the installed statics, then the rota server before the back end it was built on. GoogleTest
    // also calls this when an assertion in SetUp has failed, and resetting an empty pointer does
    // no harm.
    void TearDown() override
    {
        m_api.reset();
        m_service.reset();
        CloudAuth::install(nullptr);
        ProtectedStore::install(nullptr);
        m_rota.reset();
        m_backend.reset();
    }

    // Writes the account directly into the store instead of through a route. The password is the
    // user name with a fixed ending, which signIn builds again in the same way, so the two must
    // change together.
    void addAccount(const QString &user, bool admin)
    {
        backend::rota::OfficeStaffRow row;
        row.orgUid = m_orgUid;
        row.username = user;
        row.passwordHash = backend::crypto::PasswordHash::make(user + u"-pass-1"_s, kComplianceIterations);
        // The flag and the role are set as a pair. The clerk, with neither, is the account the
        // data protection test expects to be refused.
        row.isAdmin = admin;
        row.role = admin ? u"Admin"_s : u"Staff"_s;
        m_rota->store().addStaff(row);
    }

    // Gives back a logged-in service that the caller owns. An API object built on its raw pointer
    // must not outlive it. The account has to have been added with addAccount first, or the login
    // throws out of complianceRun.
    std::unique_ptr<RotaApiService> signIn(const QString &user)
    {
        auto service = std::make_unique<RotaApiService>(m_backend->baseUrl().toString() + u"/v1/ostrail"_s);
        // Set before the login, so a server that does not answer fails the test after ten seconds
        // instead of hanging it.
        service->setRequestTimeout(std::chrono::seconds(10));
        complianceRun(service->loginOfficeStaff(m_orgCode, user, user + u"-pass-1"_s));
        return service;
    }

    // The database the running server itself uses, so rows written through it show up in the
    // answers of the routes.
    backend::SqlDatabase &db() { return m_rota->store().database(); }

    // Puts in the records behind the expected figures. Organisation, staff and client come first
    // because later rows refer to their ids. A row added here changes counts in several tests.
    void seed()
    {
        // Made through the API as the manager. The care sector and this regulator are what the
        // Schedule 3 test later sees as "applies" and as the regulator's name.
        complianceRun(m_service->client().patch(u"/admin/organisation"_s, Json{{"name", "Rose Care"},
                                                                               {"sector", "care"},
                                                                               {"care_regulator", "cqc"},
                                                                               {"sector_change_confirmed", true}}));
        QList<EmployeeModel> staff;
        for (const FixtureWorker &w : kWorkers)
            staff << EmployeeModel(QString::fromLatin1(w.employeeId), QString::fromLatin1(w.name), u"Carer"_s, 37.5);
        // Pairs the ids e1 to e6 with the server's own staff ids. staffId() reads that pairing, so
        // nothing below that names a staff member can move above this call.
        complianceRun(m_service->resolveStaffIds(staff));
        backend::rota::ClientResolveRow home;
        home.firestoreId = u"c1"_s;
        home.name = u"Rose House"_s;
        // One row goes in, so the first id in the answer is the one for Rose House.
        const QString client = backend::rota::PeopleStore(db()).resolveClients(m_orgUid, {home}).first();

        backend::rota::RotaShiftStore shifts(db());
        for (const FixtureWorker &w : kWorkers)
            for (int k = 0; k < 17 * 7; ++k) {
                // k counts days back from today, so the weeks are blocks of seven days ending
                // today and not calendar weeks. Dee, with three shifts, works at k = 0, 1, 2, 7,
                // 8, 9 and so on: 51 shifts of 10 hours over 17 weeks, or 30 hours a week.
                if (k % 7 >= w.shiftsPerWeek)
                    continue;
                const QString date = m_today.addDays(-k).toString(Qt::ISODate);
                backend::rota::RotaShift s;
                s.clientId = client;
                s.date = date;
                s.shiftPatternId = u"pattern"_s;
                s.staffId = staffId(w.employeeId);
                s.shiftType = u"standard"_s;
                // Start and end are the same for everyone, 13 hours apart. Only netMinutes differs
                // between workers, and the expected averages follow from it.
                s.startTime = u"07:00"_s;
                s.endTime = u"20:00"_s;
                s.startsAt = date + u"T07:00:00.000Z"_s;
                s.endsAt = date + u"T20:00:00.000Z"_s;
                s.netMinutes = 600 + w.extraMinutes;
                s.publishedAt = backend::rota::rotaNowText();
                shifts.insertPublished(m_orgUid, s);
                // k = 0 to 29 is today and the 29 days before it, the same 30 days the regulator
                // report is asked for. Five workers give 18, 22, 18, 14 and 10 shifts, which is
                // 52,440 minutes or 874 hours.
                if (k < 30)
                    m_scheduledMinutesLast30 += s.netMinutes;
            }
        // Two offers with enough notice and one without, all recorded now, so they fall in any
        // period that ends today and give a notice rate of two in three.
        for (const bool met : {true, true, false}) {
            backend::rota::OfferLedgerRow offer;
            offer.shiftId = u"sh"_s;
            offer.staffId = staffId("e3");
            offer.clientId = client;
            offer.noticeHours = met ? 200 : 10;
            offer.metThreshold = met;
            offer.payloadHash = u"ab"_s;
            offer.recordedAt = backend::rota::rotaNowText();
            shifts.addOffer(m_orgUid, offer);
        }
        // No "curtailed" row is written, which lets the dashboard test check that this kind is
        // still listed, with a count of zero.
        for (const char *kind : {"cancelled", "moved"}) {
            backend::rota::CancellationRow c;
            c.shiftId = u"sh"_s;
            c.staffId = staffId("e4");
            c.clientId = client;
            c.kind = QString::fromLatin1(kind);
            c.originalMinutes = 600;
            c.recordedAt = backend::rota::rotaNowText();
            shifts.addCancellation(m_orgUid, c);
        }

        // Three Schedule 3 items on file: a DBS record and proof of identity for Ann, a reference for Bea.
        const backend::rota::StaffCaller seeder{m_orgUid, u"seeder"_s, true, u"Admin"_s};
        // Ten days to expiry leaves the record valid but close to its end, which the regulator
        // report shows as "expiring_soon".
        backend::rota::RecordStore(db(), backend::rota::complianceRecordKind())
            .create(seeder, Json{{"staff_id", staffId("e1").toStdString()},
                                 {"type", "dbs"},
                                 {"name", "Enhanced DBS"},
                                 {"issue_date", m_today.addYears(-1).toString(Qt::ISODate).toStdString()},
                                 {"expiry_date", m_today.addDays(10).toString(Qt::ISODate).toStdString()}});
        // Cal's payslip is a staff document but not a Schedule 3 item. It is here to show that it
        // closes no gap: the counts below would drop if it did.
        for (const auto &[who, type] : std::vector<std::pair<const char *, const char *>>{
                 {"e1", "proof_of_identity"}, {"e2", "reference"}, {"e3", "payslip"}})
            backend::rota::RecordStore(db(), backend::rota::documentKind())
                .create(seeder, Json{{"owner_type", "staff"},
                                     {"owner_id", staffId(who).toStdString()},
                                     {"doc_type", type},
                                     {"original_filename", "f.pdf"}});
        for (const char *type : {"incident", "handover"}) {
            backend::rota::RecordStore notes(db(), backend::rota::handoverNoteKind());
            // The ids are kept in the order made, incident first, because the notification below
            // is raised from m_notes[0].
            m_notes << QString::fromStdString(notes.create(seeder, Json::object())["id"].get<std::string>());
            // The note is created empty and gets its type in this second step, before anything
            // reads it.
            notes.set(m_orgUid, m_notes.last(), Json{{"note_type", type}, {"is_deleted", false}});
        }
        RotaApiNotifications notices(m_service.get());
        complianceRun(notices.createRegulatoryNotification({u"reg18_serious_injury"_s, u"Fell"_s}));
        // The second of the two regulatory notifications, raised from the incident note, so the
        // notes have to exist by now.
        complianceRun(notices.createNotificationFromNote(m_notes[0], {u"riddor_specified_injury"_s, std::nullopt}));
        complianceRun(notices.createDutyOfCandourRecord({true, u"Mr Dale"_s, u"Son"_s}));
    }

    // Turns a fixture id such as "e1" into the server's id through the service's pairing. It is of
    // use only after seed() has resolved the staff.
    QString staffId(const char *employeeId) const { return m_service->brokerStaffId(QString::fromLatin1(employeeId)); }

    // Declared first and so destroyed last, which keeps the data folder in place for as long as
    // the back end may write to it.
    QTemporaryDir m_dir;
    std::unique_ptr<backend::LocalBackend> m_backend;
    std::unique_ptr<backend::rota::RotaServer> m_rota;
    std::unique_ptr<RotaApiService> m_service;
    std::unique_ptr<RotaApiCompliance> m_api;
    QString m_orgUid;
    QString m_orgCode;
    QDate m_today;
    // Added up by seed() from the shifts it really writes, so the scheduled hours are compared
    // with the input and not with a copied number.
    qint64 m_scheduledMinutesLast30 = 0;
    QStringList m_notes;
};

// Follows Bea through opting out and withdrawing while her shifts stay the same, so each change in
// the breach figures comes from the opt-out alone.
TEST_F(ComplianceLocalTest, WorkingTimeFiguresFollowTheShiftsAndTheOptOut)
{
    // Dated 200 days back, well before the 119-day reference period, so the opt-out covers all of
    // it.
    const WtrOptOutEntry signedUp =
        complianceRun(m_api->setWtrOptOut(u"e2"_s, true, m_today.addDays(-200), std::nullopt));
    // The call takes the document-store id, but the entry comes back under the server's id.
    EXPECT_EQ(signedUp.staffId, staffId("e2"));
    EXPECT_EQ(signedUp.wtrOptOutDate, m_today.addDays(-200));

    const Wtr48hReport report = complianceRun(m_api->getWtr48hReport());
    EXPECT_EQ(report.referencePeriodWeeks, 17);
    // Both ends count: 17 weeks are 119 days, so the first is today less 118, which is also the
    // oldest day seed() writes to.
    EXPECT_EQ(report.periodStart, m_today.addDays(1 - 17 * 7));
    EXPECT_EQ(report.periodEnd, m_today);
    struct Row
    {
        QString name;
        double average;
        bool breach;
        bool optedOut;
    };
    // The limit is 48 hours. Ann breaches it at 52, while Bea's 50 is over it but excused by her
    // opt-out. Rows are compared by position, so the order matters too.
    const QList<Row> expected = {{u"Ann Long"_s, 52, true, false},
                                 {u"Bea Opted"_s, 50, false, true},
                                 {u"Cal Even"_s, 40, false, false},
                                 {u"Dee Part"_s, 30, false, false},
                                 {u"Eve Few"_s, 20, false, false}};
    ASSERT_EQ(report.staff.size(), expected.size()); // Fay has no published shifts
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(report.staff[i].fullName, expected[i].name);
        EXPECT_DOUBLE_EQ(report.staff[i].averageWeeklyHours, expected[i].average) << expected[i].name.toStdString();
        EXPECT_EQ(report.staff[i].breach, expected[i].breach) << expected[i].name.toStdString();
        EXPECT_EQ(report.staff[i].optedOut, expected[i].optedOut) << expected[i].name.toStdString();
        EXPECT_DOUBLE_EQ(report.staff[i].limitHours, 48);
    }
    // Ann alone at this point, since Bea's opt-out is in force.
    EXPECT_EQ(complianceRun(m_api->getComplianceDashboard()).wtrBreachCountToday, 1);

    // Withdrawn: the signed day stays, the end is today, and Bea is over the limit without an opt-out.
    const WtrOptOutEntry withdrawn = complianceRun(m_api->setWtrOptOut(u"e2"_s, false));
    EXPECT_FALSE(withdrawn.wtrOptOut);
    EXPECT_EQ(withdrawn.wtrOptOutDate, m_today.addDays(-200));
    EXPECT_EQ(withdrawn.wtrOptOutEndDate, m_today);
    // Withdrawing does not remove the entry: the register still has one row for Bea, equal to what
    // the withdrawal returned.
    const QList<WtrOptOutEntry> reg = complianceRun(m_api->getWtrOptOutRegister());
    ASSERT_EQ(reg.size(), 1);
    EXPECT_EQ(reg[0], withdrawn);
    // Index 1 is Bea, as in the table above. Her average is still 50, now without an opt-out to
    // excuse it.
    EXPECT_TRUE(complianceRun(m_api->getWtr48hReport()).staff[1].breach);
    EXPECT_EQ(complianceRun(m_api->getComplianceDashboard()).wtrBreachCountToday, 2);
}

// Checks three views of the same seeded records against each other's numbers: the dashboard, the
// Schedule 3 status and the regulator's inspection report.
TEST_F(ComplianceLocalTest, DashboardScheduleThreeAndTheRegulatorReport)
{
    const ComplianceDashboard dashboard = complianceRun(m_api->getComplianceDashboard());
    ASSERT_TRUE(dashboard.noticeComplianceRateLast30Days.has_value());
    // Two of three offers met the threshold, and the rate comes as a percentage rounded to two
    // decimals.
    EXPECT_DOUBLE_EQ(*dashboard.noticeComplianceRateLast30Days, 66.67);
    EXPECT_EQ(dashboard.cancellationCountsLast30Days,
              (QList<QPair<QString, qint64>>{{u"cancelled"_s, 1}, {u"curtailed"_s, 0}, {u"moved"_s, 1}}));
    // Gathered by table name so that the order of the retention rows does not matter.
    QHash<QString, qint64> rows;
    for (const RetentionStatusRow &row : dashboard.retentionStatus)
        rows.insert(row.table, row.rowCount);
    EXPECT_EQ(rows.value(u"shift_offer_ledger"_s), 3);
    EXPECT_EQ(rows.value(u"cancellation_register"_s), 2);
    EXPECT_EQ(rows.value(u"regulatory_notifications"_s), 2);
    EXPECT_EQ(rows.value(u"duty_of_candour_records"_s), 1);
    EXPECT_EQ(rows.value(u"policy_documents"_s), 0);

    const Schedule3Status s3 = complianceRun(m_api->getSchedule3Status());
    EXPECT_TRUE(s3.applies);
    EXPECT_EQ(s3.regulatorName, u"Care Quality Commission"_s);
    EXPECT_EQ(s3.staffCount, 6);
    // Nobody holds all six items, so no one is complete even though two people have something on
    // file.
    EXPECT_EQ(s3.completeCount, 0);
    // Each count is how many of the six staff lack the item. Identity and DBS are held by Ann and
    // a reference by Bea, which leaves 5; the other three items are held by nobody, which leaves
    // 6.
    EXPECT_EQ(s3.gapsByItem, (QList<QPair<QString, qint64>>{{u"proof_of_identity"_s, 5},
                                                            {u"dbs"_s, 5},
                                                            {u"references"_s, 5},
                                                            {u"qualifications"_s, 6},
                                                            {u"employment_history"_s, 6},
                                                            {u"health_declaration"_s, 6}}));
    ASSERT_EQ(s3.staff.size(), 6);
    EXPECT_EQ(s3.staff[0].fullName, u"Ann Long"_s);
    // Ann has two of the six items. The missing ones are given as readable labels here, while
    // gapsByItem uses keys.
    EXPECT_EQ(s3.staff[0].missingItems, (QStringList{u"Written references"_s, u"Qualifications"_s,
                                                     u"Full employment history"_s, u"Evidence of fitness"_s}));

    // Both days are included, so this is 30 days and matches the k < 30 test in seed().
    const CqcInspectionReport report = complianceRun(m_api->getCqcInspectionReport(m_today.addDays(-29), m_today));
    ASSERT_EQ(report.complianceRecords.records.size(), 1);
    EXPECT_EQ(report.complianceRecords.records[0].status, u"expiring_soon"_s);
    EXPECT_EQ(report.complianceRecords.records[0].staffName, u"Ann Long"_s);
    EXPECT_EQ(report.complianceRecords.countsByType, (CountList{{u"dbs"_s, 1}}));
    EXPECT_EQ(report.staffingCoverage.totalShiftOffers, 3);
    EXPECT_EQ(report.staffingCoverage.timesheetPeriodsCount, 0);
    // With no timesheet periods there is nothing to compare the schedule with, so the rate is
    // absent and not zero.
    EXPECT_EQ(report.staffingCoverage.coverageRate, std::nullopt);
    ASSERT_TRUE(report.staffingCoverage.scheduledHours.has_value());
    EXPECT_DOUBLE_EQ(*report.staffingCoverage.scheduledHours, static_cast<double>(m_scheduledMinutesLast30) / 60.0);
    EXPECT_EQ(report.noticeAndCancellations.metNoticeThresholdCount, 2);
    EXPECT_EQ(report.noticeAndCancellations.noticeBreachCount, 1);
    EXPECT_EQ(report.noticeAndCancellations.totalCancellations, 2);
    EXPECT_EQ(report.handoverNotes.total, 2);
    EXPECT_EQ(report.handoverNotes.countsByType, (CountList{{u"handover"_s, 1}, {u"incident"_s, 1}}));
    // A period that ends the day before it starts is refused instead of giving an empty report.
    EXPECT_EQ(complianceRefusal([&] { complianceRun(m_api->getCqcInspectionReport(m_today, m_today.addDays(-1))); }),
              422);
}

// Both packs are asked for the last seven days. The seeded registers were recorded today, so they
// belong in that period whole.
TEST_F(ComplianceLocalTest, EvidencePacksHoldThePeriodsRecords)
{
    complianceRun(m_api->setWtrOptOut(u"e2"_s, true));
    RotaApiShiftChanges changes(m_service.get());
    // Made before the packs are read, so that there is one assessment to find; it is matched by id
    // below.
    const GuaranteedHoursAssessment assessed = complianceRun(changes.assessGuaranteedHours(u"e5"_s));
    const InspectionPack pack = complianceRun(m_api->getInspectionPack(m_today.addDays(-6), m_today));
    ASSERT_EQ(pack.guaranteedHoursAssessments.size(), 1);
    EXPECT_EQ(pack.guaranteedHoursAssessments[0].id, assessed.id);
    EXPECT_EQ(pack.offerLedger.size(), 3);
    EXPECT_EQ(pack.cancellationRegister.size(), 2);
    EXPECT_EQ(pack.regulatoryNotifications.size(), 2);
    ASSERT_EQ(pack.dutyOfCandourRecords.size(), 1);
    EXPECT_TRUE(pack.dutyOfCandourRecords[0].notifiableSafetyIncident);
    EXPECT_EQ(pack.dutyOfCandourRecords[0].relevantPerson, u"Mr Dale"_s);
    // This earlier period does contain seeded shifts, so an empty pack also shows that published
    // shifts alone do not count as pack records.
    EXPECT_TRUE(complianceRun(m_api->getInspectionPack(m_today.addDays(-60), m_today.addDays(-40))).isEmpty());

    const FairWorkAgencyPack fwa = complianceRun(m_api->getFairWorkAgencyPack(m_today.addDays(-6), m_today));
    EXPECT_EQ(fwa.fromDate, m_today.addDays(-6));
    ASSERT_EQ(fwa.workingTimeOptOuts.size(), 1);
    EXPECT_EQ(fwa.workingTimeOptOuts[0].staffId, u"e2"_s); // mapped back to the document-store id
    EXPECT_TRUE(fwa.workingTimeOptOuts[0].optedOut);
    EXPECT_EQ(fwa.offerLedger.size(), 3);
    EXPECT_EQ(fwa.offerLedger[0].staffId, staffId("e3")); // registers keep the server's ids
    EXPECT_TRUE(fwa.annualLeaveRecords.isEmpty());
    EXPECT_FALSE(fwa.coverageNotes.isEmpty());
}

// Adoption is checked from both sides: a non-admin is refused each call and leaves nothing behind,
// then an admin adopts two versions and the impact assessment facts change with them.
TEST_F(ComplianceLocalTest, DataProtectionIsForAdminsAndAPolicyIsAdoptedTwice)
{
    const std::unique_ptr<RotaApiService> clerk = signIn(u"clerk"_s);
    // Built on the clerk's own session, so the manager's m_api stays usable in the same test.
    RotaApiCompliance clerkApi(clerk.get());
    // The calls return different types, so each is wrapped in a function without a result to go
    // through one loop.
    for (const std::function<void()> &call : std::vector<std::function<void()>>{
             [&] { complianceRun(clerkApi.getPolicyDraft()); }, [&] { complianceRun(clerkApi.getPolicyHistory()); },
             [&] { complianceRun(clerkApi.adoptPolicyDocument(u"Clerk"_s, {}, u"x"_s)); },
             [&] { complianceRun(clerkApi.getDpiaFacts()); }})
        EXPECT_EQ(complianceRefusal(call), 403);
    EXPECT_TRUE(complianceRun(m_api->getPolicyHistory()).isEmpty()); // nothing adopted behind the refusal

    const PolicyDraft draft = complianceRun(m_api->getPolicyDraft());
    EXPECT_EQ(draft.templateVersion, 1);
    EXPECT_TRUE(draft.content.contains(u"Organisation: Rose Care"_s));
    EXPECT_TRUE(draft.content.contains(u"Criminal offence data (DBS checks)"_s));
    // Read before any adoption, to compare with the same facts afterwards, when the warning must
    // be gone.
    const DpiaFacts before = complianceRun(m_api->getDpiaFacts());
    EXPECT_FALSE(before.policyDocumentInPlace);
    EXPECT_TRUE(before.policyDocumentWarning.has_value());
    EXPECT_EQ(before.organisationName, u"Rose Care"_s);
    EXPECT_EQ(before.figures[0], (DpiaFact{u"Staff records"_s, u"6"_s, std::nullopt}));

    // The role is a single space, and the next checks expect it to be treated as not given.
    const PolicyDocument first = complianceRun(m_api->adoptPolicyDocument(u"Ann Long"_s, u" "_s, draft.content));
    EXPECT_EQ(first.version, 1);
    EXPECT_EQ(first.adoptedByRole, std::nullopt);
    EXPECT_EQ(first.reviewDueOn, m_today.addYears(1));
    // The hash is taken over the UTF-8 bytes of the adopted text and written as hex, so any change
    // to the stored wording would show.
    EXPECT_EQ(first.contentSha256, QString::fromLatin1(backend::crypto::sha256(draft.content.toUtf8()).toHex()));
    const PolicyDocument second = complianceRun(m_api->adoptPolicyDocument(u"Bea Opted"_s, u"Manager"_s, u"v2"_s));
    EXPECT_EQ(second.version, 2);
    const QList<PolicyDocument> history = complianceRun(m_api->getPolicyHistory());
    ASSERT_EQ(history.size(), 2);
    // Newest first. Adopting version 2 closed version 1 by giving it a superseded time, and the
    // current version has none.
    EXPECT_EQ(history[0].version, 2);
    EXPECT_EQ(history[0].supersededAt, std::nullopt);
    EXPECT_TRUE(history[1].supersededAt.has_value());
    const DpiaFacts after = complianceRun(m_api->getDpiaFacts());
    EXPECT_TRUE(after.policyDocumentInPlace);
    EXPECT_EQ(after.policyDocumentWarning, std::nullopt);
}

} // namespace TAVRIN_UNIT
} // namespace
