// The whole workbook import on the program's own back end: a workbook of Training, Clients, Staff and Shifts
// is planned (nothing written), then imported through the real services, its server fields checked at the
// ids the stores gave; importing it again creates nothing; with the rota server gone the people are still
// created and the warnings say what did not reach it; a run that fails after writing leaves nothing behind.
#include "app/models/compliance/training_model.h"
#include "app/models/important_date_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_training.h"
#include "app/services/workbook_import/excel_service.h"
#include "app/services/workbook_import/workbook_import_backend.h"
#include "app/services/workbook_import/workbook_import_job.h"
#include "app/services/workbook_import/workbook_import_undo.h"
#include "tests/services/workbook_import/xlsx_fixture.h"
#include "tests/support/local_services_fixture.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Runs the import against the fixture's own services and rota server. The tests look at the result
// from two sides: through the app's services, and through serverRow straight in the rota server's
// tables. The two sides know a person by different ids, which brokerStaffId connects.
class WorkbookImportLocalTest : public testsupport::LocalServicesFixture
{
protected:
    // GoogleTest builds a new fixture object for each test, so every test starts signed in.
    WorkbookImportLocalTest() { signedIn(); }

    // Takes each sheet as its name and its rows, the header row first. The cells are turned into a
    // real workbook file and read back with readWorkbook, so the tests go through the same reading
    // step as an import.
    Workbook workbookOf(const QList<QPair<QString, QList<QStringList>>> &sheets)
    {
        return run(ExcelService::readWorkbook(xlsx_fixture::textSheets(sheets)));
    }

    /// The server's row of a staff member or client by name: its id, site and (staff) terms or (client)
    /// team leader.
    QStringList serverRow(const QString &table, const QString &name)
    {
        // The tables are read directly, not through the services under test, so the result shows
        // what the server stored.
        backend::SqlDatabase db = rotaDatabase(u"workbook-import-read"_s);
        const QString sql = table == u"staff"_s
                                ? u"SELECT id, site_id, terms FROM staff WHERE full_name = ?"_s
                                : u"SELECT id, site_id, team_leader_staff_id FROM clients WHERE name = ?"_s;
        QSqlQuery q = db.exec(sql, {name});
        // An unknown name gives an empty list, which the last test uses to show that a row is
        // gone. A row that is found gives three texts, so callers check the size before they
        // index.
        if (!q.next())
            return {};
        return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    }

    // Returns the id of the first person with this name, or an empty string when there is none.
    static QString idOf(const QList<EmployeeModel> &staff, const QString &name)
    {
        for (const EmployeeModel &e : staff)
            if (e.name() == name)
                return e.id();
        return {};
    }
};

TEST_F(WorkbookImportLocalTest, PlannedThenImportedInSheetOrderWithServerFieldsAtTheStoresIds)
{
    // Both branches have to exist before the workbook is planned, because its Site cells refer to
    // them by name.
    const SiteModel north =
        run(RotaApiSites::instance().createSite(u"North"_s, u"2 Mill Lane"_s, u"Europe/London"_s, 53.8, -1.5));
    const SiteModel south =
        run(RotaApiSites::instance().createSite(u"South"_s, u"3 Quay"_s, u"Europe/London"_s, 50.1, -5.0));
    // The sheets stand in the wrong order on purpose: Training and Clients name staff whose own
    // sheet comes later. Cy Dee's blank hours make row 4 the one that is refused, the header being
    // row 1, and Bo Ray's row is shorter than the header.
    const Workbook book = workbookOf(
        {{u"Training"_s,
          {{u"Training Name"_s, u"Start Date"_s, u"End Date"_s, u"Location"_s, u"Assigned Staff"_s},
           {u"First Aid"_s, u"2026-09-05"_s, QString(), u"Hall"_s, u"Ann Lee; Bo Ray"_s}}},
         {u"Clients"_s,
          {{u"Client Name"_s, u"Regular Staff"_s, u"Team Leader"_s, u"Important Dates"_s, u"Site"_s},
           {u"Ivy Holt"_s, u"Ann Lee; Bo Ray"_s, u"Bo Ray"_s, u"2026-12-25 | Christmas | Nurse Only"_s, u"South"_s}}},
         {u"Staff"_s,
          {{u"Full Name"_s, u"Contract Hours"_s, u"Hourly Rate (£)"_s, u"Site"_s, u"Email"_s},
           {u"Ann Lee"_s, u"37.5"_s, u"12.50"_s, u"North"_s, u"ann@example.org"_s},
           {u"Bo Ray"_s, u"20"_s, QString(), u"South"_s},
           {u"Cy Dee"_s, QString()}}},
         {u"Shifts"_s,
          {{u"Shift ID"_s, u"Name"_s, u"Start Time"_s, u"End Time"_s}, {QString(), u"AM"_s, u"08:00"_s, u"14:00"_s}}}});

    const WorkbookPlan plan = run(planWorkbookImport(book, makeServerWorkbookImportBackend()));
    // The message after the assertion is evaluated only when it fails, and then the plan has a
    // failure, so reading it there is valid.
    ASSERT_EQ(plan.failure, std::nullopt) << plan.failure->toStdString();
    QStringList planned;
    for (const WorkbookPlan::Sheet &s : plan.sheets)
        planned << s.kind + u" "_s + QString::number(s.creates);
    // The plan lists the sheets in import order, not in workbook order: shifts and staff first, as
    // clients and training refer to them. Staff counts 2 because Cy Dee is left out.
    EXPECT_EQ(planned, (QStringList{u"Shifts 1"_s, u"Staff 2"_s, u"Clients 1"_s, u"Training 1"_s}));
    // Planning must not write, so all four stores are still empty at this point.
    EXPECT_TRUE(run(FirestoreService::instance().fetchEmployees()).isEmpty());
    EXPECT_TRUE(run(FirestoreService::instance().fetchServiceUsers()).isEmpty());
    EXPECT_TRUE(run(RotaApiSites::instance().getShiftPatterns()).isEmpty());
    EXPECT_TRUE(run(RotaApiTraining::instance().getTrainings()).isEmpty());

    ExcelService service(makeServerWorkbookImportBackend());
    const WorkbookImportResult done = run(service.importWorkbook(book));
    EXPECT_EQ(done.counts,
              (QList<QPair<QString, int>>{{u"Shifts"_s, 1}, {u"Staff"_s, 2}, {u"Clients"_s, 1}, {u"Training"_s, 1}}));
    // The warnings shown before the import have to be the very ones the import gives, in the same
    // order.
    EXPECT_EQ(done.warnings, plan.warnings);
    EXPECT_EQ(done.warnings, (QStringList{u"Row 4: 'Contract Hours' is required but was blank"_s,
                                          u"Row 4: 'Cy Dee' was NOT imported (see above)."_s}));

    // The ids are given by the store during the import, so they are looked up by name before
    // anything can be compared with them.
    const QList<EmployeeModel> staff = run(FirestoreService::instance().fetchEmployees());
    ASSERT_EQ(staff.size(), 2);
    const QString ann = idOf(staff, u"Ann Lee"_s), bo = idOf(staff, u"Bo Ray"_s);
    const QStringList annRow = serverRow(u"staff"_s, u"Ann Lee"_s);
    ASSERT_EQ(annRow.size(), 3);
    EXPECT_EQ(annRow[1], north.id());
    // The server keeps pay in pence inside its terms: 12.50 in the sheet becomes 1250.
    EXPECT_TRUE(annRow[2].contains(u"\"hourly_rate_pence\":1250"_s)) << annRow[2].toStdString();
    EXPECT_EQ(serverRow(u"staff"_s, u"Bo Ray"_s).value(1), south.id());
    // The server's row has its own id, and the directory has to lead from the app's id for Ann to
    // that row.
    EXPECT_EQ(annRow[0], OrgDirectory::instance().brokerStaffId(ann));

    const QList<ServiceUserModel> clients = run(FirestoreService::instance().fetchServiceUsers());
    ASSERT_EQ(clients.size(), 1);
    const ServiceUserModel &ivy = clients.front();
    // The staff ids keep the order of the names in the cell, "Ann Lee; Bo Ray".
    EXPECT_EQ(ivy.assignedStaffIds(), (QStringList{ann, bo}));
    EXPECT_EQ(ivy.teamLeaderId(), std::optional<QString>(bo));
    const QList<ShiftPattern> patterns = run(RotaApiSites::instance().getShiftPatterns());
    ASSERT_EQ(patterns.size(), 1);
    // The Clients sheet says nothing about shifts, yet the new client needs one person on the
    // imported pattern. That works only if the pattern exists before the client is created.
    EXPECT_EQ(ivy.shiftStaffingRequirements(), (QMap<QString, int>{{patterns.front().id(), 1}}));
    const QStringList ivyRow = serverRow(u"clients"_s, u"Ivy Holt"_s);
    ASSERT_EQ(ivyRow.size(), 3);
    EXPECT_EQ(ivyRow[1], south.id());
    // The same team leader is stored under the app's id in the client model above and under the
    // server's id here.
    EXPECT_EQ(ivyRow[2], OrgDirectory::instance().brokerStaffId(bo));
    // Important dates are asked for by the server's client id, taken from the row just read.
    const QList<ImportantDateModel> dates = run(RotaApiImportantDates::instance().getImportantDates(ivyRow[0]));
    ASSERT_EQ(dates.size(), 1);
    EXPECT_EQ(dates.front().type(), u"Christmas"_s);
    EXPECT_EQ(dates.front().requirement(), u"Nurse Only"_s);

    const QList<TrainingModel> sessions = run(RotaApiTraining::instance().getTrainings());
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.front().assignedStaffIds().size(), 2);

    // Again: the pattern is updated in place and nothing else is created.
    const WorkbookImportResult again = run(service.importWorkbook(book));
    // Shifts still counts 1 because an updated pattern is counted too, while people and trainings
    // that already exist count 0. The sizes below confirm that nothing was doubled.
    EXPECT_EQ(again.counts,
              (QList<QPair<QString, int>>{{u"Shifts"_s, 1}, {u"Staff"_s, 0}, {u"Clients"_s, 0}, {u"Training"_s, 0}}));
    EXPECT_EQ(run(FirestoreService::instance().fetchEmployees()).size(), 2);
    EXPECT_EQ(run(FirestoreService::instance().fetchServiceUsers()).size(), 1);
    EXPECT_EQ(run(RotaApiSites::instance().getShiftPatterns()).size(), 1);
    EXPECT_EQ(run(RotaApiTraining::instance().getTrainings()).size(), 1);
}

TEST_F(WorkbookImportLocalTest, WithTheRotaServerGoneThePeopleAreCreatedAndTheWarningsSaySo)
{
    const Workbook book =
        workbookOf({{u"Staff"_s, {{u"Full Name"_s, u"Hourly Rate (£)"_s}, {u"Ann Lee"_s, u"12"_s}}},
                    {u"Clients"_s, {{u"Client Name"_s, u"Team Leader"_s}, {u"Ivy Holt"_s, u"Ann Lee"_s}}}});
    // The server goes before the import's back end is made, so the whole run has to do without it.
    // The workbook has no Shifts or Training sheet, just people, who can be created without the
    // server.
    m_rota.reset();

    ExcelService service(makeServerWorkbookImportBackend());
    const WorkbookImportResult done = run(service.importWorkbook(book));
    EXPECT_EQ(done.counts, (QList<QPair<QString, int>>{{u"Staff"_s, 1}, {u"Clients"_s, 1}}));
    // The size is asserted because both warnings are read by index below.
    ASSERT_EQ(done.warnings.size(), 2) << done.warnings.join(u'\n').toStdString();
    EXPECT_EQ(
        done.warnings[0],
        u"Imported staff were saved, but none of their pay or contract details could be sent to Ostrail. Open each employee and save them to sync those fields."_s);
    // Only the beginning is compared, since the text in the brackets depends on how the connection
    // failed.
    EXPECT_TRUE(done.warnings[1].startsWith(
        u"Clients were imported, but their Important Dates and Team Leaders could not be saved ("_s))
        << done.warnings[1].toStdString();

    const QList<EmployeeModel> staff = run(FirestoreService::instance().fetchEmployees());
    ASSERT_EQ(staff.size(), 1);
    // The rate and the team leader did not reach the server, but the app's own store has to hold
    // them, or saving the employee again later would have nothing to send.
    EXPECT_EQ(staff.front().hourlyRate(), std::optional<double>(12));
    const QList<ServiceUserModel> clients = run(FirestoreService::instance().fetchServiceUsers());
    ASSERT_EQ(clients.size(), 1);
    EXPECT_EQ(clients.front().teamLeaderId(), std::optional<QString>(staff.front().id()));
}

// Everything is written (a pattern changed and one created, staff with their server copies, a client with
// an important date and a team leader) before the training sheet turns out to have no name column: the run
// takes it all back on both stores and says so.
TEST_F(WorkbookImportLocalTest, ARunFailingAfterItWroteLeavesNothingBehind)
{
    // This pattern was there before the import. The sheet's AM row has no id but the same name, so
    // the import changes this one, while Night is new; the take-back has to treat the two
    // differently.
    run(RotaApiSites::instance().createShiftPattern(ShiftPattern(ShiftPattern::Fields{
        QString(), u"AM"_s, u"08:00"_s, u"14:00"_s, ShiftPattern::defaultColorValue, u"standard"_s})));
    const Workbook book = workbookOf(
        {{u"Shifts"_s,
          {{u"Shift ID"_s, u"Name"_s, u"Start Time"_s, u"End Time"_s},
           {QString(), u"AM"_s, u"07:00"_s, u"13:00"_s},
           {QString(), u"Night"_s, u"20:00"_s, u"08:00"_s}}},
         {u"Staff"_s, {{u"Full Name"_s, u"Hourly Rate (£)"_s}, {u"Ann Lee"_s, u"12.50"_s}, {u"Bo Ray"_s, QString()}}},
         {u"Clients"_s,
          {{u"Client Name"_s, u"Team Leader"_s, u"Important Dates"_s},
           {u"Ivy Holt"_s, u"Bo Ray"_s, u"2026-12-25 | Christmas | Nurse Only"_s}}},
         {u"Training"_s, {{u"Start Date"_s, u"Location"_s}, {u"2026-09-05"_s, u"Hall"_s}}}});

    // Stays empty if nothing is thrown, so a run that wrongly succeeds fails the comparison below.
    QString failure;
    try {
        run(runWorkbookImportOrTakeBack(makeServerWorkbookImportBackend(), book, WorkbookImportScope::wholeWorkbook));
    } catch (const WorkbookImportError &e) {
        failure = e.message();
    }
    // The counts follow from the workbook: Ivy Holt is the client, Ann Lee and Bo Ray the staff,
    // Night the pattern removed and AM the one put back.
    EXPECT_EQ(failure, u"Could not find a 'Name' column in the 'Training' sheet. Please check the file matches the "
                       "template format. Nothing from this import was kept: it removed 1 client, 2 staff members and "
                       "1 shift pattern, and put back the 1 shift pattern it had changed."_s);

    EXPECT_TRUE(run(FirestoreService::instance().fetchEmployees()).isEmpty());
    EXPECT_TRUE(run(FirestoreService::instance().fetchServiceUsers()).isEmpty());
    const QList<ShiftPattern> patterns = run(RotaApiSites::instance().getShiftPatterns());
    // One pattern left means that Night is gone. AM must show its old hours, 08:00 to 14:00, and
    // not the 07:00 to 13:00 of the sheet.
    ASSERT_EQ(patterns.size(), 1);
    EXPECT_EQ(patterns.front().name(), u"AM"_s);
    EXPECT_EQ(patterns.front().startTime(), u"08:00"_s);
    EXPECT_EQ(patterns.front().endTime(), u"14:00"_s);
    // The app's store was found empty above; the server's copies are checked separately, because
    // they are a second set of records that has to be removed as well.
    EXPECT_TRUE(serverRow(u"staff"_s, u"Ann Lee"_s).isEmpty());
    EXPECT_TRUE(serverRow(u"staff"_s, u"Bo Ray"_s).isEmpty());
    // (The server keeps a client with important dates, so the client's going means its date went first.)
    EXPECT_TRUE(serverRow(u"clients"_s, u"Ivy Holt"_s).isEmpty());
}

} // namespace TAVRIN_UNIT
} // namespace
