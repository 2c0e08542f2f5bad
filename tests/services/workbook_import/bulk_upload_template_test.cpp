/*
 * Checks the bulk upload template from the in-memory workbook, through its written xlsx bytes, to
 * the import that reads them. The tests build a workbook from a currency symbol, a code reference
 * and a site list, then inspect its cells, hand the bytes to openpyxl in a separate process, or
 * plan and import them against a fake backend. Each test first holds a ScopedAppClock at the fixed
 * time, since the sample rows carry dates that are compared with the fixture's own. The layout
 * follows the input: code tables add a sheet and staff columns, a second site adds Site columns.
 */
#include "app/services/workbook_import/bulk_upload_template.h"

#include "app/base/app_clock.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/services/workbook_import/excel_service.h"
#include "tests/support/fixed_clock.h"
#include "tests/services/workbook_import/fake_import_backend.h"
#include "app/services/workbook_import/workbook_import_job.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

SiteModel site(const QString &id, const QString &name)
{
    SiteModel::Fields f;
    f.id = id;
    f.name = name;
    return SiteModel(f);
}

/// Two tables of the five: the others are missing, as a partly served reference would be.
AscWdsReference someTables()
{
    AscWdsReference reference;
    // The third value of an entry is optional: the job roles go without it, while the ethnicity
    // entry below fills it.
    reference.tables.insert(u"MAINJOBROLE"_s,
                            {{u"1"_s, u"Care Worker"_s, std::nullopt}, {u"2"_s, u"Nurse"_s, std::nullopt}});
    reference.tables.insert(u"ETHNICITY"_s, {{u"31"_s, u"English"_s, u"White"_s}});
    return reference;
}

// Counts the cells of the first row, so the workbook must hold a Staff sheet with at least its
// header row.
int staffHeaderCount(const BulkUploadTemplateWorkbook &book)
{
    return int(book.sheet(u"Staff"_s)->rows.front().size());
}

TEST(BulkUploadTemplate, SheetsHeadersAndGuideFollowSitesAndCodeTables)
{
    const ScopedAppClock clock(testsupport::fixedNow());
    const QList<SiteModel> one{site(u"s1"_s, u"North"_s)};
    const QList<SiteModel> two{site(u"s1"_s, u"North"_s), site(u"s2"_s, u"South"_s)};
    struct Case
    {
        bool multiSite;
        bool codes;
        int sheets, staffColumns, guideRows;
    };
    // The figures add up from the first case: a second site brings 1 staff column and 2 guide
    // rows, a code reference brings 1 sheet, 15 staff columns and 15 guide rows. With both, that
    // gives 25 + 1 + 15 = 41 columns and 45 + 2 + 15 = 62 guide rows. The 15 come even though
    // someTables() fills just two tables.
    for (const Case &c : {Case{false, false, 6, 25, 45}, Case{true, false, 6, 26, 47}, Case{false, true, 7, 40, 60},
                          Case{true, true, 7, 41, 62}}) {
        SCOPED_TRACE(c.multiSite ? "multi-site" : "one site");
        SCOPED_TRACE(c.codes ? "code tables" : "no code tables");
        const BulkUploadTemplateWorkbook book = ExcelService::buildBulkUploadTemplateWorkbook(
            u"£"_s, c.codes ? someTables() : AscWdsReference(), c.multiSite ? two : one);
        QStringList expected{u"README"_s, u"Column Guide"_s};
        if (c.codes)
            expected << u"Skills for Care Codes"_s;
        expected << u"Staff"_s << u"Clients"_s << u"Shifts"_s << u"Training"_s;
        EXPECT_EQ(book.sheetNames(), expected);
        EXPECT_EQ(book.sheets.size(), c.sheets);
        EXPECT_EQ(staffHeaderCount(book), c.staffColumns);
        // One more than the guide entries, because row 0 is the guide's own header.
        EXPECT_EQ(book.sheet(u"Column Guide"_s)->rows.size(), c.guideRows + 1);
        EXPECT_EQ(book.sheet(u"README"_s)->rowTexts(0), QStringList{u"Tavrin — Bulk Upload Template"_s});
        // Every guide row names a header the sheet has, and says something about it.
        for (int r = 1; r < book.sheet(u"Column Guide"_s)->rows.size(); ++r) {
            const QStringList row = book.sheet(u"Column Guide"_s)->rowTexts(r);
            // Stops the test before the indexes below could run past a short row. Cell 0 names the
            // sheet, cell 1 the header to look for on it.
            ASSERT_EQ(row.size(), 5);
            EXPECT_TRUE(book.sheet(row[0])->rowTexts(0).contains(row[1])) << row.join(u" | "_s).toStdString();
            EXPECT_FALSE(row[2].isEmpty() || row[3].isEmpty() || row[4].isEmpty()) << row[1].toStdString();
        }
    }
}

TEST(BulkUploadTemplate, SampleRowsCarryTheFormsTheImportReads)
{
    const ScopedAppClock clock(testsupport::fixedNow());
    const QList<SiteModel> two{site(u"s1"_s, u"North"_s), site(u"s2"_s, u"South"_s)};
    const BulkUploadTemplateWorkbook book = ExcelService::buildBulkUploadTemplateWorkbook(u"€"_s, someTables(), two);
    const TemplateSheet &staff = *book.sheet(u"Staff"_s);
    const QStringList header = staff.rowTexts(0);
    EXPECT_TRUE(header.contains(u"Hourly Rate (€)"_s));
    EXPECT_TRUE(header.contains(u"Overtime Rate (€)"_s));
    EXPECT_EQ(header.indexOf(u"Site"_s), header.indexOf(u"WhatsApp Notifications"_s) + 1);
    EXPECT_EQ(header.last(), u"Has WhatsApp"_s);
    // From here on this number hides the site() helper, so the site list has to be built above it.
    const int site = int(header.indexOf(u"Site"_s));
    const int hours = int(header.indexOf(u"Contract Hours"_s));
    for (int r = 1; r <= 6; ++r) {
        // The sample staff alternate between the sites: rows 1, 3 and 5 are at North, rows 2, 4
        // and 6 at South.
        EXPECT_EQ(staff.rows[r][site].text, r % 2 ? u"North"_s : u"South"_s);
        EXPECT_EQ(staff.rows[r][hours].kind, TemplateCell::Kind::number);
        EXPECT_LT(staff.rows[r].size(), header.size()); // nothing under "Has WhatsApp"
    }
    // The first row carries the data set's values; a table the reference lacks leaves its cell blank.
    const QStringList first = staff.rowTexts(1);
    EXPECT_EQ(first[header.indexOf(u"ASC-WDS Main Job Role"_s)], u"Care Worker"_s);
    EXPECT_EQ(first[header.indexOf(u"Year Started in Adult Social Care"_s)], u"2020"_s);
    EXPECT_EQ(first[header.indexOf(u"Nationality"_s)], QString());
    // Not a missing table this time: ETHNICITY is in the reference, with a single entry, and the
    // second sample row is still blank.
    EXPECT_EQ(staff.rowTexts(2)[header.indexOf(u"Ethnicity"_s)], QString());
    const TemplateSheet &clients = *book.sheet(u"Clients"_s);
    EXPECT_EQ(clients.rowTexts(0).last(), u"Site"_s);
    EXPECT_EQ(clients.rowTexts(2).last(), u"South"_s);
    EXPECT_EQ(clients.rowTexts(1)[clients.rowTexts(0).indexOf(u"Important Dates"_s)],
              testsupport::fixedDay(21) + u" | Medical Review | Nurse Only"_s);

    // Stays true once a row has matched. value(1) gives an empty string for a row with fewer than
    // two cells, so short rows need no check of their own.
    bool yearRow = false;
    for (int r = 1; r < book.sheet(u"Skills for Care Codes"_s)->rows.size(); ++r)
        yearRow =
            yearRow
            || book.sheet(u"Skills for Care Codes"_s)->rowTexts(r).value(1) == u"A four-digit year, 1900 to 2026"_s;
    EXPECT_TRUE(yearRow);

    // A currency given as a word lands in the headers just as a symbol does, here with neither
    // code tables nor sites.
    const BulkUploadTemplateWorkbook sek = ExcelService::buildBulkUploadTemplateWorkbook(u"SEK"_s, {}, {});
    EXPECT_TRUE(sek.sheet(u"Staff"_s)->rowTexts(0).contains(u"Hourly Rate (SEK)"_s));
    EXPECT_TRUE(sek.sheet(u"Staff"_s)->rowTexts(0).contains(u"Overtime Rate (SEK)"_s));
    // Tied to the guide's order: an entry added ahead of the hourly rate moves it off row 18.
    EXPECT_EQ(sek.sheet(u"Column Guide"_s)->rowTexts(18)[1], u"Hourly Rate (SEK)"_s);
}

TEST(BulkUploadTemplate, TheWrittenFileOpensInAnotherReader)
{
    const ScopedAppClock clock(testsupport::fixedNow());
    const QByteArray bytes =
        ExcelService::writeBulkUploadTemplate(ExcelService::buildBulkUploadTemplateWorkbook(u"£"_s, someTables(), {}));
    ASSERT_FALSE(bytes.isEmpty());

    // The distribution's interpreter with its openpyxl package reads the file as a spreadsheet program would.
    const QString python = u"/usr/bin/python3"_s;
    // execute() gives a non-zero result both when the import fails and when the interpreter cannot
    // start, so either way the test is skipped and not failed.
    if (!QFile::exists(python) || QProcess::execute(python, {u"-c"_s, u"import openpyxl"_s}) != 0)
        GTEST_SKIP() << "no openpyxl for /usr/bin/python3";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(u"template.xlsx"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes, which must be on disk before the other process opens the
    // file.
    file.close();
    QProcess reader;
    // Prints three lines: the sheet names, the staff headers and the Python type of the first
    // sample row's contract hours. openpyxl counts from 1, hence row 2 and the + 1 on the column.
    // An empty header cell would be None, which join() rejects, so the script would then exit with
    // an error.
    reader.start(python, {u"-c"_s,
                          u"import sys, openpyxl\n"
                          "book = openpyxl.load_workbook(sys.argv[1])\n"
                          "print('|'.join(book.sheetnames))\n"
                          "staff = book['Staff']\n"
                          "head = [c.value for c in staff[1]]\n"
                          "print('|'.join(head))\n"
                          "print(type(staff.cell(row=2, column=head.index('Contract Hours') + 1).value).__name__)\n"_s,
                          file.fileName()});
    ASSERT_TRUE(reader.waitForFinished(30000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n');
    // The last newline leaves an empty item after the split, so three printed lines give four
    // items.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], u"README|Column Guide|Skills for Care Codes|Staff|Clients|Shifts|Training"_s);
    EXPECT_TRUE(lines[1].startsWith(u"Full Name|Role|Employment Type|"_s));
    EXPECT_TRUE(lines[1].endsWith(u"|Worker Leave Type|Has WhatsApp"_s));
    // Either numeric type will do; hours written as text would come back as str.
    EXPECT_TRUE(lines[2] == u"float"_s || lines[2] == u"int"_s) << lines[2].toStdString();
}

TEST(BulkUploadTemplate, ImportedUnchangedItPlansAndImportsEverySampleRow)
{
    const ScopedAppClock clock(testsupport::fixedNow());
    const QByteArray bytes =
        ExcelService::writeBulkUploadTemplate(ExcelService::buildBulkUploadTemplateWorkbook(u"£"_s, {}, {}));
    const Workbook book = testsupport::runTask(ExcelService::readWorkbook(bytes));
    auto backend = std::make_shared<FakeImportBackend>();
    const WorkbookPlan plan = testsupport::runTask(planWorkbookImport(book, backend));
    ASSERT_EQ(plan.failure, std::nullopt);
    EXPECT_TRUE(backend->writes.isEmpty());
    QStringList planned;
    // The plan lists the sheets in import order, Shifts first, not in the template's order, where
    // Staff comes first.
    for (const WorkbookPlan::Sheet &sheet : plan.sheets)
        planned << sheet.kind + u' ' + QString::number(sheet.creates);
    EXPECT_EQ(planned, QStringList({u"Shifts 3"_s, u"Staff 6"_s, u"Clients 4"_s, u"Training 2"_s}));

    // The plan wrote nothing to this backend, so the import starts from the same empty records and
    // must reach the same counts.
    ExcelService service(backend);
    const WorkbookImportResult done = testsupport::runTask(service.importWorkbook(book));
    EXPECT_EQ(done.counts,
              (QList<QPair<QString, int>>{{u"Shifts"_s, 3}, {u"Staff"_s, 6}, {u"Clients"_s, 4}, {u"Training"_s, 2}}));
    EXPECT_EQ(done.warnings, plan.warnings);
    EXPECT_EQ(done.warnings, QStringList()) << done.warnings.join(u"\n"_s).toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
