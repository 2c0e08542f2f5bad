// The shift-pattern and training sheets, the whole-workbook run, its dry run and the import job.
#include "app/services/workbook_import/excel_service.h"
#include "app/services/workbook_import/workbook_import_job.h"
#include "tests/services/workbook_import/fake_import_backend.h"
#include "tests/services/workbook_import/xlsx_fixture.h"

#include "tests/support/record_builders.h"
#include "tests/support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

// Sends the rows through the fixture's xlsx bytes and ExcelService::readWorkbook, so the tests
// import what the reader makes of a file and not a hand-built Workbook. Sheets are given as a list
// of pairs, which lets a test choose their order.
Workbook workbookOf(const QList<QPair<QString, QList<QStringList>>> &sheets)
{
    return runTask(ExcelService::readWorkbook(xlsx_fixture::textSheets(sheets)));
}

// An existing pattern for the fake backend, with its times fixed at 06:00 to 12:00 so that a test
// can tell when an import has changed them.
ShiftPattern pattern(const QString &id, const QString &name, const QString &type = QStringLiteral("standard"),
                     qint64 colour = ShiftPattern::defaultColorValue)
{
    // Filled by position, where colour comes before type, the reverse of this function's
    // parameters.
    return ShiftPattern(ShiftPattern::Fields{id, name, QStringLiteral("06:00"), QStringLiteral("12:00"), colour, type});
}

// A session already on record, at midnight UTC on the given day. Its id is built from the name, so
// two sessions of one name in the same test would share an id.
TrainingModel session(const QString &name, const QDate &date)
{
    return TrainingModel(
        TrainingModel::Fields{QStringLiteral("t-") + name, name, QDateTime(date, QTime(0, 0), Qt::UTC)});
}

// The import tests leave Shift ID empty in each row, so a pattern can be matched by its name
// alone.
const QStringList kShiftHeader{QStringLiteral("Shift ID"), QStringLiteral("Name"), QStringLiteral("Start Time"),
                               QStringLiteral("End Time")};
const QStringList kTrainingHeader{QStringLiteral("Training Name"), QStringLiteral("Start Date"),
                                  QStringLiteral("End Date"), QStringLiteral("Location"),
                                  QStringLiteral("Assigned Staff")};

} // namespace

TEST(ShiftPatternImport, CreatesThenUpdatesAndKeepsAnUpdatedPatternsTypeAndColour)
{
    auto backend = std::make_shared<FakeImportBackend>();
    backend->patterns = {
        pattern(QStringLiteral("p9"), QStringLiteral("Early"), QStringLiteral("sleep_in"), 0xFF123456)};
    ExcelService service(backend);
    // Row by row: Night is new and is created. "night " matches it once trimmed and with case
    // ignored, so it updates the pattern made one row earlier, and "7.00" is read as 07:00. EARLY
    // updates the stored Early, with "6:00" padded to 06:00. Late has a time that is not in
    // 24-hour form and Split has no end time, so both are refused. The last row has no name and is
    // passed over without a warning.
    const SheetImportResult r = runTask(service.importShiftPatterns(
        workbookOf({{QStringLiteral("Shifts"),
                     {kShiftHeader,
                      {QString(), QStringLiteral("Night"), QStringLiteral("20:00"), QStringLiteral("08:00")},
                      {QString(), QStringLiteral("night "), QStringLiteral("21:00"), QStringLiteral("7.00")},
                      {QString(), QStringLiteral("EARLY"), QStringLiteral("6:00"), QStringLiteral("14:00")},
                      {QString(), QStringLiteral("Late"), QStringLiteral("8am"), QStringLiteral("14:00")},
                      {QString(), QStringLiteral("Split"), QStringLiteral("08:00")},
                      {QString(), QString(), QStringLiteral("09:00"), QStringLiteral("10:00")}}}})));
    // One create and two updates: the count covers both, so Night's two rows count twice although
    // they leave one pattern.
    EXPECT_EQ(r.count, 3);
    // The sheet has no column for type or colour. A new pattern gets standard and ffe0f2f1, while
    // p9 keeps its sleep_in and ff123456 and takes over the new name spelling and times.
    EXPECT_EQ(backend->writes, QStringList({QStringLiteral("create pattern Night 20:00-08:00 standard ffe0f2f1"),
                                            QStringLiteral("update pattern p2 night 21:00-07:00 standard ffe0f2f1"),
                                            QStringLiteral("update pattern p9 EARLY 06:00-14:00 sleep_in ff123456")}));
    // Row numbers are those of the sheet, with the header as row 1, so the fifth and sixth rows of
    // the list above are rows 5 and 6.
    EXPECT_EQ(
        r.warnings,
        QStringList({QStringLiteral("Row 5: the shift 'Late' was NOT imported — 'Start Time' and 'End Time' must both "
                                    "be a 24-hour time like 08:00 or 20:30."),
                     QStringLiteral("Row 6: the shift 'Split' was NOT imported — 'Start Time' and 'End Time' must "
                                    "both be a 24-hour time like 08:00 or 20:30.")}));
}

// A workbook with no shift sheet is an ordinary empty result, while a shift sheet whose name
// column cannot be found is an error. The difference matters to a caller, who gets zero with no
// warnings in the first case and a WorkbookImportError in the second.
TEST(ShiftPatternImport, NoSheetOrNoRowsImportsNothingAndNoNameColumnFails)
{
    auto backend = std::make_shared<FakeImportBackend>();
    ExcelService service(backend);
    const SheetImportResult none =
        runTask(service.importShiftPatterns(workbookOf({{QStringLiteral("Sheet1"), {{QStringLiteral("Name")}}}})));
    EXPECT_EQ(none.count, 0);
    EXPECT_TRUE(none.warnings.isEmpty());
    // "Title" is not taken for a name column. The data row below it is otherwise usable, so the
    // empty write list at the end shows that the header is checked before a row is written.
    EXPECT_THROW(runTask(service.importShiftPatterns(workbookOf({{QStringLiteral("Shifts"),
                                                                  {{QStringLiteral("Title"), QStringLiteral("Start")},
                                                                   {QStringLiteral("x"), QStringLiteral("08:00")}}}}))),
                 WorkbookImportError);
    EXPECT_TRUE(backend->writes.isEmpty());
}

TEST(TrainingImport, BooksKnownStaffAndSkipsRepeatsWithSummaries)
{
    auto backend = std::make_shared<FakeImportBackend>();
    backend->sessions = {session(QStringLiteral("First Aid"), QDate(2026, 9, 5))};
    // Two people share the name Sam Roy on purpose: a name that fits more than one record must not
    // be booked onto either.
    backend->staff = {testsupport::employee(QStringLiteral("e1"), QStringLiteral("Ann Lee")),
                      testsupport::employee(QStringLiteral("e2"), QStringLiteral("Sam Roy")),
                      testsupport::employee(QStringLiteral("e3"), QStringLiteral("Sam Roy"))};
    ExcelService service(backend);
    // Row 2 repeats the stored session of 2026-09-05. Row 3 has the same name but another date, so
    // it is a new session; 05/10/2026 is read day first, as 5 October. Row 4 then repeats row 3
    // after trimming and ignoring case. Rows 5 and 6 have no usable start date. Row 7 ends a day
    // before it starts, so it is created without an end date.
    const SheetImportResult r = runTask(service.importTrainings(
        workbookOf({{QStringLiteral("Training"),
                     {kTrainingHeader,
                      {QStringLiteral("First Aid"), QStringLiteral("2026-09-05")},
                      {QStringLiteral("First Aid"), QStringLiteral("05/10/2026"), QStringLiteral("2026-10-06"),
                       QStringLiteral("Hall"), QStringLiteral("Ann Lee; Zed Poe")},
                      {QStringLiteral("first aid "), QStringLiteral("2026-10-05")},
                      {QStringLiteral("Moving"), QStringLiteral("next Monday")},
                      {QStringLiteral("Hoists"), QString()},
                      {QStringLiteral("Food"), QStringLiteral("2026-11-02"), QStringLiteral("2026-11-01"), QString(),
                       QStringLiteral("Sam Roy")}}}})));
    // Rows 3 and 7 are the two that are created. A problem with an end date or a staff name costs
    // the row that one value, while a missing start date or a repeat costs the whole row.
    EXPECT_EQ(r.count, 2);
    // Two created rows name staff, yet the backend sees a single resolve call for the sheet.
    EXPECT_EQ(backend->resolveCalls, 1);
    EXPECT_EQ(backend->writes,
              QStringList({QStringLiteral("create training First Aid 2026-10-05 to 2026-10-06 at 'Hall' for [e1]"),
                           QStringLiteral("create training Food 2026-11-02 to - at '' for []")}));
    // Problems of single rows come first, in sheet order, and the two summaries of repeats come
    // last, although rows 2 and 4 stand near the top. An unreadable date gives two warnings, one
    // for the value and one for the row it loses; an empty date gives just the second.
    EXPECT_EQ(r.warnings,
              QStringList(
                  {QStringLiteral("Row 3: these 'Assigned Staff' names are not in your staff list and were not booked "
                                  "onto 'First Aid': Zed Poe. Import the Staff sheet first (or use Import Full "
                                  "Workbook), and check the spelling."),
                   QStringLiteral("Row 5: 'Start Date' could not be read as a date ('next Monday') — left blank. Use "
                                  "yyyy-MM-dd (e.g. 2026-04-30) or dd/MM/yyyy."),
                   QStringLiteral("Row 5: the training 'Moving' was NOT imported — 'Start Date' is required. Use "
                                  "yyyy-MM-dd (e.g. 2026-09-15)."),
                   QStringLiteral("Row 6: the training 'Hoists' was NOT imported — 'Start Date' is required. Use "
                                  "yyyy-MM-dd (e.g. 2026-09-15)."),
                   QStringLiteral("Row 7: the training 'Food' ends before it starts, so the End Date was ignored."),
                   QStringLiteral("More than one person in your staff list is called 'Sam Roy', so row 7's 'Assigned "
                                  "Staff' could not be matched to one of them and was left unset. Rename them so they "
                                  "can be told apart, or set this by hand."),
                   QStringLiteral("1 training row(s) were skipped because a session of the same name on the same date "
                                  "already exists: First Aid. A later cohort of the same course imports normally — "
                                  "give it its own date."),
                   QStringLiteral("1 training row(s) were skipped because an EARLIER row of this sheet already names "
                                  "the same training on the same date: first aid. Only the first row was imported.")}));
}

namespace {
// The sheets stand in the reverse of the import order, and the training books Bo, who is known
// just from the Staff sheet, so a run that followed the file's order would not find him. There are
// 6 data rows: three shifts and one on each other sheet. Night appears twice, for a create and
// then an update, and Late has a bad start time, which gives the workbook its one warning.
Workbook fullWorkbook()
{
    return workbookOf({{QStringLiteral("Training"),
                        {kTrainingHeader,
                         {QStringLiteral("Induction"), QStringLiteral("2026-09-01"), QString(), QString(),
                          QStringLiteral("Ann Lee; Bo")}}},
                       {QStringLiteral("Clients"), {{QStringLiteral("Client Name")}, {QStringLiteral("Ivy")}}},
                       {QStringLiteral("Staff"), {{QStringLiteral("Name")}, {QStringLiteral("Bo")}}},
                       {QStringLiteral("Shifts"),
                        {kShiftHeader,
                         {QString(), QStringLiteral("Night"), QStringLiteral("20:00"), QStringLiteral("08:00")},
                         {QString(), QStringLiteral("Night"), QStringLiteral("21:00"), QStringLiteral("07:00")},
                         {QString(), QStringLiteral("Late"), QStringLiteral("x"), QStringLiteral("22:00")}}}});
}
} // namespace

TEST(WorkbookImport, PlanWritesNothingAndForetellsTheImport)
{
    auto backend = std::make_shared<FakeImportBackend>();
    backend->staff = {testsupport::employee(QStringLiteral("e1"), QStringLiteral("Ann Lee"))};
    const Workbook book = fullWorkbook();

    const WorkbookPlan plan = runTask(planWorkbookImport(book, backend));
    EXPECT_TRUE(backend->writes.isEmpty());
    // The dry run has to match Bo without the backend's resolve call, since he is not on record
    // there yet.
    EXPECT_EQ(backend->resolveCalls, 0);
    EXPECT_EQ(plan.failure, std::nullopt);
    // Counts the data rows of all four sheets, including Late, which will be refused.
    EXPECT_EQ(plan.rows, 6);
    ASSERT_EQ(plan.sheets.size(), 4);
    EXPECT_EQ(plan.sheets[0].kind, QStringLiteral("Shifts"));
    // The second Night row is foretold as an update although nothing has been stored, so the plan
    // must remember the names it would have created from earlier rows.
    EXPECT_EQ(plan.sheets[0].creates, 1);
    EXPECT_EQ(plan.sheets[0].updates, 1);
    EXPECT_EQ(plan.sheets[1].kind, QStringLiteral("Staff"));
    EXPECT_EQ(plan.sheets[1].creates, 1);
    EXPECT_EQ(plan.sheets[2].sheetName, QStringLiteral("Clients"));
    EXPECT_EQ(plan.sheets[2].creates, 1);
    EXPECT_EQ(plan.sheets[3].sheetName, QStringLiteral("Training"));
    EXPECT_EQ(plan.sheets[3].creates, 1);
    // Bo, whom the Staff sheet would create, is bookable onto the training without a warning.
    EXPECT_EQ(plan.warnings.size(), 1) << plan.warnings.join(u'\n').toStdString();

    ExcelService service(backend);
    const WorkbookImportResult done = runTask(service.importWorkbook(book));
    // The result does not tell creates from updates: the plan's 1 and 1 for Shifts become 2 here.
    EXPECT_EQ(done.counts, (QList<QPair<QString, int>>{{QStringLiteral("Shifts"), 2},
                                                       {QStringLiteral("Staff"), 1},
                                                       {QStringLiteral("Clients"), 1},
                                                       {QStringLiteral("Training"), 1}}));
    // The warnings must agree in text and order, so a change to a message has to reach the dry run
    // and the import alike.
    EXPECT_EQ(done.warnings, plan.warnings);
    // Two writes for Night and one each for Bo, Ivy and the training: 2 + 1 + 1 + 1 = 5. Late adds
    // none.
    EXPECT_EQ(backend->writes.size(), 5);
    // Ann Lee was on record as e1, while s2 is the id Bo received when the Staff sheet was
    // imported earlier in the same run.
    EXPECT_EQ(backend->writes.last(), QStringLiteral("create training Induction 2026-09-01 to - at '' for [e1,s2]"));

    // Importing again creates nothing new: the patterns are updated in place, the session is a repeat.
    backend->writes.clear();
    const WorkbookImportResult again = runTask(service.importWorkbook(book));
    EXPECT_EQ(backend->patterns.size(), 1);
    EXPECT_EQ(backend->sessions.size(), 1);
    EXPECT_EQ(backend->staff.size(), 2);
    EXPECT_EQ(backend->clientList.size(), 1);
    EXPECT_FALSE(backend->writes.join(u'\n').contains(QStringLiteral("create")));
    // A sheet whose rows were all skipped keeps its entry, with a count of 0, and is not dropped
    // from the list.
    EXPECT_EQ(again.counts.back(), (QPair<QString, int>{QStringLiteral("Training"), 0}));
}

// The sheets run in the order Shifts, Staff, Training, and the middle one has no usable name
// column. The plan reports this as a value in its failure field, while the import throws.
TEST(WorkbookImport, ASheetWithoutANameColumnStopsTheRunAfterWhatCameBefore)
{
    auto backend = std::make_shared<FakeImportBackend>();
    const Workbook book = workbookOf(
        {{QStringLiteral("Shifts"),
          {kShiftHeader, {QString(), QStringLiteral("Night"), QStringLiteral("20:00"), QStringLiteral("08:00")}}},
         {QStringLiteral("Staff"), {{QStringLiteral("Person")}, {QStringLiteral("Bo")}}},
         {QStringLiteral("Training"), {kTrainingHeader, {QStringLiteral("First Aid"), QStringLiteral("2026-09-05")}}}});
    const WorkbookPlan plan = runTask(planWorkbookImport(book, backend));
    EXPECT_EQ(plan.failure, QStringLiteral("Could not find a 'Name' column in the 'Staff' sheet. Please check the file "
                                           "matches the template format."));
    EXPECT_TRUE(backend->writes.isEmpty());

    ExcelService service(backend);
    EXPECT_THROW(runTask(service.importWorkbook(book)), WorkbookImportError);
    // The pattern written before the error stays, as the run does not undo earlier sheets, and the
    // training sheet after it is not reached.
    EXPECT_EQ(backend->writes, QStringList(QStringLiteral("create pattern Night 20:00-08:00 standard ffe0f2f1")));
}

TEST(WorkbookImport, SheetsAreChosenByTheWordsInTheirNames)
{
    auto backend = std::make_shared<FakeImportBackend>();
    ExcelService service(backend);
    const WorkbookImportResult none =
        runTask(service.importWorkbook(workbookOf({{QStringLiteral("Sheet1"), {{QStringLiteral("Name")}}}})));
    EXPECT_TRUE(none.counts.isEmpty());
    EXPECT_TRUE(none.warnings.isEmpty());
    // "Service users" is taken as the client sheet. "Shift staff rota" holds the words for two
    // kinds, so the same sheet is imported twice, and its one row becomes both a pattern and a
    // staff member called Early. The short headers "Start" and "End" serve as well as "Start Time"
    // and "End Time".
    const WorkbookImportResult both = runTask(service.importWorkbook(
        workbookOf({{QStringLiteral("Service users"), {{QStringLiteral("Name")}, {QStringLiteral("Ivy")}}},
                    {QStringLiteral("Shift staff rota"),
                     {{QStringLiteral("Name"), QStringLiteral("Start"), QStringLiteral("End")},
                      {QStringLiteral("Early"), QStringLiteral("07:00"), QStringLiteral("15:00")}}}})));
    EXPECT_EQ(both.counts,
              (QList<QPair<QString, int>>{
                  {QStringLiteral("Shifts"), 1}, {QStringLiteral("Staff"), 1}, {QStringLiteral("Clients"), 1}}));
    EXPECT_EQ(backend->writes,
              QStringList({QStringLiteral("create pattern Early 07:00-15:00 standard ffe0f2f1"),
                           QStringLiteral("create staff Early"), QStringLiteral("create client Ivy")}));
}

TEST(WorkbookImportJob, ReportsRowsAsItGoesAndAFailureMidRun)
{
    auto backend = std::make_shared<FakeImportBackend>();
    backend->staff = {testsupport::employee(QStringLiteral("e1"), QStringLiteral("Ann Lee"))};
    WorkbookImportJob *job = WorkbookImportJob::start(fullWorkbook(), backend);
    // The spies are attached after start() has returned, so the test depends on the job sending
    // its first signal later, from the event loop that wait() runs. A signal sent inside start()
    // would be missing from the list below.
    QSignalSpy progress(job, &WorkbookImportJob::progressed);
    QSignalSpy finished(job, &WorkbookImportJob::finished);
    ASSERT_TRUE(finished.wait(5000));
    QStringList seen;
    for (const QList<QVariant> &args : progress)
        seen << WorkbookImportJob::progressText(args[0].toInt(), args[1].toInt());
    // One step for each data row, against the same total of 6 that the plan gives. The refused
    // Late row is a step too, so the progress reaches the total even when rows are not imported.
    EXPECT_EQ(seen, QStringList({QStringLiteral("1 of 6"), QStringLiteral("2 of 6"), QStringLiteral("3 of 6"),
                                 QStringLiteral("4 of 6"), QStringLiteral("5 of 6"), QStringLiteral("6 of 6")}));

    auto stopped = std::make_shared<FakeImportBackend>();
    // Makes the backend fail early in the run. One write is on record when the job stops, where
    // the Shifts sheet alone would make two.
    stopped->failWriteAt = 1;
    WorkbookImportJob *failing = WorkbookImportJob::start(fullWorkbook(), stopped);
    QSignalSpy failed(failing, &WorkbookImportJob::failed);
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(stopped->writes.size(), 1);
    // The signal's first argument is the message for the user, which must not be empty.
    EXPECT_FALSE(failed.front().front().toString().isEmpty());
}

// One sheet's import on its own hands back every warning whole (the list was once freed twice), for staff
// and for clients alike, and leaves the other sheets alone.
TEST(WorkbookImportJob, OneSheetsImportKeepsItsWarningsAndCounts)
{
    // On the Staff sheet, 31/02/1990 is not a day of the calendar and gives the one warning, while
    // the blank date of birth gives none. On the Clients sheet, two of the three Shift Staffing
    // cells are filled, and two warnings are expected.
    const Workbook book = workbookOf({{QStringLiteral("Staff"),
                                       {{QStringLiteral("Name"), QStringLiteral("Date of Birth")},
                                        {QStringLiteral("Ann Lee"), QStringLiteral("01/02/1990")},
                                        {QStringLiteral("Bo Ray"), QStringLiteral("31/02/1990")},
                                        {QStringLiteral("Cy Moss"), QString()}}},
                                      {QStringLiteral("Clients"),
                                       {{QStringLiteral("Name"), QStringLiteral("Shift Staffing")},
                                        {QStringLiteral("Ivy"), QStringLiteral("Night")},
                                        {QStringLiteral("Oak"), QString()},
                                        {QStringLiteral("Elm"), QStringLiteral("Day: x")}}}});
    struct Case
    {
        // The scope picks the sheet, kind is the name its count goes by, write is how each of its
        // backend writes must begin, and warnings is the number expected from the first run alone.
        WorkbookImportScope scope;
        const char *kind;
        const char *write;
        int warnings;
    };
    for (const Case &c : {Case{WorkbookImportScope::staffOnly, "Staff", "create staff", 1},
                          Case{WorkbookImportScope::clientsOnly, "Clients", "create client", 2}}) {
        // A new backend for each scope, so staff and client writes do not mix, but one for all
        // three runs, because the second and third need the records the first one made.
        auto backend = std::make_shared<FakeImportBackend>();
        ExcelService service(backend);
        // Run again over the same records: the later runs skip the people the first one created.
        for (int run = 0; run < 3; ++run) {
            const WorkbookImportResult r = runTask(runWorkbookImport(service, book, c.scope));
            // Has to stop the test on failure, as the next line reads the first entry.
            ASSERT_EQ(r.counts.size(), 1) << c.kind;
            EXPECT_EQ(r.counts[0].first, QString::fromLatin1(c.kind));
            // The first run warns about single cells, each message opening with its row number.
            // Later runs skip all three people as repeats, so the cell warnings do not come back
            // and one summary naming 3 rows takes their place.
            if (run == 0) {
                EXPECT_EQ(r.warnings.size(), c.warnings) << c.kind << ": " << r.warnings.join(u'\n').toStdString();
                for (const QString &w : r.warnings)
                    EXPECT_TRUE(w.startsWith(QStringLiteral("Row "))) << w.toStdString();
            } else {
                ASSERT_EQ(r.warnings.size(), 1) << c.kind << ": " << r.warnings.join(u'\n').toStdString();
                EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("3 row(s) were skipped"))) << c.kind;
            }
            ASSERT_EQ(r.bySheet.size(), 1);
            // With one sheet in the run, the overall list and that sheet's own list must hold the
            // same warnings.
            EXPECT_EQ(r.bySheet[0].warnings, r.warnings);
        }
        // Looks over the writes of all three runs together: one for the other sheet would begin
        // with different words.
        for (const QString &w : backend->writes)
            EXPECT_TRUE(w.startsWith(QString::fromLatin1(c.write))) << c.kind << ": " << w.toStdString();
    }
}
