// A workbook import whose server fails part-way takes back what it wrote: whichever write fails, the
// records end as they were before the run (a changed shift pattern put back, created ones removed), and
// the failure says what was taken back and names whatever could not be removed.
#include "app/services/workbook_import/excel_service.h"
#include "app/services/workbook_import/workbook_import_job.h"
#include "app/services/workbook_import/workbook_import_undo.h"
#include "tests/services/workbook_import/fake_import_backend.h"
#include "tests/services/workbook_import/xlsx_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::runTask;

// The sheets hold one pattern to change, one staff member already present and several records to
// create, measured against what undoBackend() holds. The null Shift ID texts leave those cells out
// of the file, so the AM row can reach pattern p1 only through its name.
Workbook undoWorkbook()
{
    return runTask(ExcelService::readWorkbook(xlsx_fixture::textSheets(
        {{u"Shifts"_s,
          {{u"Shift ID"_s, u"Name"_s, u"Start Time"_s, u"End Time"_s},
           {QString(), u"AM"_s, u"07:00"_s, u"13:00"_s},
           {QString(), u"Night"_s, u"20:00"_s, u"08:00"_s}}},
         {u"Staff"_s, {{u"Name"_s}, {u"Ann Lee"_s}, {u"Bo"_s}, {u"Cy"_s}}},
         {u"Clients"_s, {{u"Client Name"_s}, {u"Ivy"_s}}},
         {u"Training"_s, {{u"Training Name"_s, u"Start Date"_s}, {u"Induction"_s, u"2026-09-01"_s}}}})));
}

/// The organisation before the run: the AM pattern and Ann Lee.
std::shared_ptr<FakeImportBackend> undoBackend()
{
    auto backend = std::make_shared<FakeImportBackend>();
    // The same name with times an hour later than the workbook's makes AM an update rather than a
    // create. Ann Lee already exists and gets no write, so the first staff member created is Bo,
    // under the id s2.
    backend->patterns = {ShiftPattern(ShiftPattern::Fields{u"p1"_s, u"AM"_s, u"08:00"_s, u"14:00"_s,
                                                           ShiftPattern::defaultColorValue, u"standard"_s})};
    backend->staff = {testsupport::employee(u"e1"_s, u"Ann Lee"_s)};
    return backend;
}

// Turns the backend into comparable lines: patterns, staff, clients, then training, each in its
// container's order, so the comparison is sensitive to order too. Patterns carry their name and
// times because they are the one kind this run updates; the other kinds can only appear or vanish.
QStringList heldRecords(const FakeImportBackend &b)
{
    QStringList held;
    for (const ShiftPattern &p : b.patterns)
        held << u"pattern "_s + p.id() + u" "_s + p.name() + u" "_s + p.startTime() + u"-"_s + p.endTime();
    for (const EmployeeModel &e : b.staff)
        held << u"staff "_s + e.id();
    for (const ServiceUserModel &c : b.clientList)
        held << u"client "_s + c.id();
    for (const TrainingModel &t : b.sessions)
        held << u"training "_s + t.id();
    return held;
}

// Callers pass a copy of their shared pointer, so they can still inspect the backend after the run
// has consumed this one. A run that ends normally is recorded as a test failure and yields a null
// message.
QString takeBackFailure(std::shared_ptr<FakeImportBackend> backend)
{
    try {
        runTask(runWorkbookImportOrTakeBack(std::move(backend), undoWorkbook(), WorkbookImportScope::wholeWorkbook));
    } catch (const WorkbookImportError &e) {
        return e.message();
    }
    ADD_FAILURE() << "the run did not fail";
    return {};
}

// Writes in order: 0 update AM, 1 create Night, 2 create Bo, 3 create Cy, 4 create Ivy, 5 create Induction.
TEST(WorkbookImportUndo, WhicheverWriteFailsNothingIsLeftBehind)
{
    const QString stopped = u"The rota server could not be reached. Nothing from this import was kept: it "_s;
    const QString putBack = u"put back the 1 shift pattern it had changed."_s;
    // Each message counts just the creates that finished before the failing write. With failAt 4,
    // writes 0 to 3 went through, so Night, Bo and Cy are removed: 2 staff members and 1 pattern.
    // The put-back is expected even at failAt 0, where the update of AM is itself the write that
    // fails.
    const struct
    {
        int failAt;
        QString message;
    } cases[] = {
        {0, stopped + putBack},
        {1, stopped + putBack},
        {2, stopped + u"removed 1 shift pattern, and "_s + putBack},
        {3, stopped + u"removed 1 staff member and 1 shift pattern, and "_s + putBack},
        {4, stopped + u"removed 2 staff members and 1 shift pattern, and "_s + putBack},
        {5, stopped + u"removed 1 client, 2 staff members and 1 shift pattern, and "_s + putBack},
    };
    const QStringList before = heldRecords(*undoBackend());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failAt);
        auto backend = undoBackend();
        backend->failWriteAt = c.failAt;
        EXPECT_EQ(takeBackFailure(backend), c.message);
        // With failAt 3, writes 0, 1 and 2 are recorded, the failed one is not, and the put-back
        // makes four.
        EXPECT_EQ(backend->writes.size(), c.failAt + 1) << "the put-back is the one write after the failure";
        EXPECT_EQ(heldRecords(*backend), before);
    }

    // The clients and staff removed are exactly those the run created, not the people already there.
    auto backend = undoBackend();
    backend->failWriteAt = 5;
    takeBackFailure(backend);
    // Induction is the write that fails, so there is no training to delete. Kinds are removed in
    // the reverse of their creation order, while s2 still goes before s3.
    EXPECT_EQ(backend->removals,
              (QStringList{u"delete client c1"_s, u"delete staff s2"_s, u"delete staff s3"_s, u"delete pattern p2"_s}));
}

TEST(WorkbookImportUndo, WhatCouldNotBeRemovedIsNamedAndStays)
{
    auto backend = undoBackend();
    backend->failWriteAt = 5;
    // These ids make the backend turn down the deletes of c1 and s2 and the put-back of p1. Only
    // s3 and p2 can then be removed, which are the two records the message counts before it names
    // the three leftovers.
    backend->refuseAfterFailure = {u"c1"_s, u"s2"_s, u"p1"_s};
    EXPECT_EQ(takeBackFailure(backend),
              u"The rota server could not be reached. It removed 1 staff member and 1 shift pattern, but could not "
              "remove these — remove them by hand: client 'Ivy' (The server refused the change.); staff member 'Bo' "
              "(has shifts on a published rota); the changes to shift pattern 'AM' (it could not be put back: The "
              "server refused the change.)."_s);
    // Pattern p1 keeps the imported 07:00-13:00 instead of its first 08:00-14:00, because write 0
    // took effect and its reversal was refused.
    EXPECT_EQ(heldRecords(*backend),
              (QStringList{u"pattern p1 AM 07:00-13:00"_s, u"staff e1"_s, u"staff s2"_s, u"client c1"_s}));
}

// A run that fails before it writes anything fails as it did; the job reports a taken-back run's failure.
TEST(WorkbookImportUndo, AFailureBeforeAnyWriteIsUntouchedAndTheJobSaysWhatWasTakenBack)
{
    auto untouched = undoBackend();
    const Workbook noNames =
        runTask(ExcelService::readWorkbook(xlsx_fixture::textSheets({{u"Staff"_s, {{u"Role"_s}, {u"Carer"_s}}}})));
    try {
        runTask(runWorkbookImportOrTakeBack(untouched, noNames, WorkbookImportScope::wholeWorkbook));
        ADD_FAILURE() << "the run did not fail";
    } catch (const WorkbookImportError &e) {
        EXPECT_EQ(e.message(), u"Could not find a 'Name' column in the 'Staff' sheet. Please check the file matches "
                               "the template format."_s);
    }
    // With nothing written there is nothing to reverse, so neither a put-back nor a delete may
    // reach the backend.
    EXPECT_TRUE(untouched->writes.isEmpty());
    EXPECT_TRUE(untouched->removals.isEmpty());

    auto backend = undoBackend();
    backend->failWriteAt = 3;
    WorkbookImportJob *job = WorkbookImportJob::start(undoWorkbook(), backend);
    // The spy is attached after start(), so the test relies on the failure arriving later, through
    // the event loop that wait() runs for up to five seconds. The assertion also keeps front()
    // from being called on an empty spy.
    QSignalSpy failed(job, &WorkbookImportJob::failed);
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_TRUE(failed.front().front().toString().contains(u"Nothing from this import was kept"_s))
        << failed.front().front().toString().toStdString();
    EXPECT_EQ(heldRecords(*backend), heldRecords(*undoBackend()));
}

} // namespace TAVRIN_UNIT
} // namespace
