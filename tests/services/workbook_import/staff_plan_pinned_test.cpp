// The check before importing a staff sheet, pinned: the plan (sheets, counts, every warning's text) and the
// staff members the sheet reads as, for workbooks written by openpyxl and by LibreOffice (tests/data/
// workbooks/staff/, with rows that give every warning the staff sheet can give) and for a small sheet of the
// workbook bench's shape written by libxlsxwriter, against the texts stored beside the workbooks.
// With TAVRIN_WRITE_STAFF_PLANS=1 the test writes those texts instead of comparing.
#include "app/base/app_clock.h"
#include "app/models/site_model.h"
#include "app/services/workbook_import/excel_service.h"
#include "app/services/workbook_import/workbook_columns.h"
#include "app/services/workbook_import/workbook_import_job.h"
#include "platform/workbook/workbook_reader.h"
#include "tests/services/workbook_import/fake_import_backend.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include "tests/services/workbook_import/staff_workbooks.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// The workbook bench's sheet in small: the template's headers over rows of texts, numbers and dates by
/// column, the texts repeating every seven rows.
QByteArray benchShapedSheet(int rows)
{
    // The folder is deleted when this function returns, so the finished workbook has to be read
    // into memory before then, and the caller gets bytes, not a path.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bench.xlsx"_s);
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Staff");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    // With both flags true the optional branch and code table columns are written too, so the
    // staff sheet has its full 41 columns.
    const QStringList headers = workbookTemplateHeaders(WorkbookSheetKind::staff, u"£"_s, true, true);
    for (int c = 0; c < headers.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headers[c].toUtf8().constData(), nullptr);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < headers.size(); ++c) {
            // The kind of a cell follows from its column number alone, whatever its header says:
            // columns 0, 4 and 8 hold text, 1 and 5 decimals, 2 and 6 dates, 3 and 7 whole
            // numbers. Cells can therefore be of a kind their header doesn't expect, and the
            // stored plan records how the import takes them.
            switch (c % 4) {
            case 0:
                // Row 1 gives "Text 1-0" in the first column, and so does row 8, as 8 % 7 is 1.
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                       u"Text %1-%2"_s.arg(r % 7).arg(c).toUtf8().constData(), nullptr);
                break;
            case 1:
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), 12.5 + r % 37, nullptr);
                break;
            case 2: {
                // The day runs from 1 to 28, so the date exists in whichever month comes up. Row 8
                // gives 2026-09-09.
                lxw_datetime when{2026, 1 + r % 12, 1 + r % 28, 0, 0, 0};
                worksheet_write_datetime(sheet, lxw_row_t(r), lxw_col_t(c), &when, date);
                break;
            }
            default:
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), r * 3 + c, nullptr);
            }
        }
    }
    // Closing is what writes the file, and it also frees the workbook with its sheet and format,
    // so none of these pointers may be used after it. If no file was written, the read below gives
    // empty bytes, which checkPinned refuses.
    workbook_close(book);
    return staffworkbooks::bytes(path);
}

// An empty email or phone becomes no value at all, while an empty username stays an empty string;
// planText tests for that before it collects the usernames.
EmployeeModel existingPerson(const QString &id, const QString &name, const QString &email, const QString &phone,
                             const QString &username)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.email = email.isEmpty() ? std::nullopt : std::optional<QString>(email);
    f.phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone);
    f.username = username;
    return EmployeeModel(f);
}

SiteModel site(const QString &id, const QString &name, bool isDefault)
{
    SiteModel::Fields f;
    f.id = id;
    f.name = name;
    f.isDefault = isDefault;
    return SiteModel(f);
}

/// The organisation the sheets are checked against: two people already on the staff list, three branches
/// (two of them called south) and one code table.
std::shared_ptr<FakeImportBackend> organisation()
{
    // A new back end is built on every call, so the plan and the direct reading in planText each
    // start from the same untouched data.
    auto backend = std::make_shared<FakeImportBackend>();
    // The first person has an email, a phone and a username for sheet rows to clash with. The
    // second has just a name, with an apostrophe in it, and so can be met by name alone.
    backend->staff = {
        existingPerson(u"e1"_s, u"Existing Person"_s, u"old@example.org"_s, u"07700 900999"_s, u"bench"_s),
        existingPerson(u"e2"_s, u"Jo O'Neil"_s, QString(), QString(), QString())};
    // The second and third branches differ only in the case of their first letter, so a sheet that
    // names this branch can fit two of them.
    backend->siteList = {site(u"s1"_s, u"North"_s, true), site(u"s2"_s, u"South"_s, false),
                         site(u"s3"_s, u"south"_s, false)};
    backend->codes.tables.insert(u"ETHNICITY"_s, {AscWdsOption{u"W1"_s, u"White British"_s, std::nullopt},
                                                  AscWdsOption{u"A1"_s, u"Asian"_s, std::nullopt}});
    return backend;
}

// The time of day is dropped, so a value at midnight and one at noon on the same day give the same
// text.
QString dateText(const std::optional<QDateTime> &d)
{
    return d ? d->date().toString(Qt::ISODate) : u"-"_s;
}

QString numberText(const std::optional<double> &v)
{
    return v ? ExcelService::_trimNum(*v) : u"-"_s;
}

// The quotes keep an empty text, shown as '', apart from a missing one, shown as -, and make
// spaces at either end visible.
QString optText(const std::optional<QString> &t)
{
    return t ? u"'"_s + *t + u"'"_s : u"-"_s;
}

// Three states have to stay apart here: yes, no and not given.
QString optFlag(const std::optional<bool> &b)
{
    return b ? (*b ? u"yes"_s : u"no"_s) : u"-"_s;
}

/// One staff member as read from the sheet, every field the sheet fills, dates as calendar dates.
QString describe(const EmployeeModel &e, const std::optional<QString> &branch)
{
    const EmployeeModel::Fields &f = e.fields();
    QStringList holidays;
    for (const QDateTime &h : f.holidays)
        holidays << h.date().toString(Qt::ISODate);
    QStringList ascWds;
    // Walking the record's own key list gives the codes a fixed order, so the line comes out the
    // same on every run. Fields without a value are left out, and a value that is neither text nor
    // a flag is printed as a whole number.
    for (const QString &key : AscWdsRecord::keys())
        if (const DocValue v = f.ascWds[key]; !v.isNull())
            ascWds << key + u"="_s
                          + (v.isString() ? v.toString()
                             : v.isBool() ? (v.toBool() ? u"true"_s : u"false"_s)
                                          : QString::number(v.toInteger()));
    // The order of these fields is part of the stored texts. Adding, removing or moving one
    // changes every staff line, and the texts beside the workbooks then have to be written anew.
    return QStringList{u"'"_s + f.name + u"'"_s,
                       u"'"_s + f.role + u"'"_s,
                       ExcelService::_trimNum(f.contractHours),
                       ExcelService::_trimNum(f.minHours),
                       ExcelService::_trimNum(f.maxHours),
                       f.contractStatus,
                       dateText(f.dateOfBirth),
                       dateText(f.startDate),
                       dateText(f.serviceEndDate),
                       f.assignedGroups.join(u';'),
                       holidays.join(u';'),
                       numberText(f.hourlyRate),
                       numberText(f.overtimeThresholdHours),
                       numberText(f.overtimeMultiplier),
                       numberText(f.overtimeRate),
                       optText(f.email),
                       optText(f.phone),
                       optText(f.address),
                       optText(f.workerLeaveType),
                       optText(f.employmentType),
                       ExcelService::_trimNum(f.annualLeaveEntitlement),
                       f.isGeneralTeamLeader ? u"leader"_s : u"-"_s,
                       optFlag(f.whatsappNotificationsEnabledByAdmin),
                       optFlag(f.hasWhatsapp),
                       u"'"_s + f.username + u"'"_s,
                       ascWds.join(u','),
                       branch.value_or(u"-"_s)}
        .join(u" | "_s);
}

/// The plan of the workbook and the staff its staff sheet reads as, one line each.
QString planText(const QByteArray &bytes)
{
    // The clock stands at 1 June 2026 until this function returns, so a check that depends on
    // today's date gives the same result on any day. The same date is passed to parseStaffSheet
    // below; change both together.
    ScopedAppClock clock(QDateTime(QDate(2026, 6, 1), QTime(9, 0), Qt::UTC));
    const Workbook book = testsupport::runTask(ExcelService::readWorkbook(bytes));
    const WorkbookPlan plan = testsupport::runTask(planWorkbookImport(book, organisation()));
    QStringList lines;
    lines << u"rows "_s + QString::number(plan.rows) + u", failure "_s + plan.failure.value_or(u"-"_s);
    for (const WorkbookPlan::Sheet &s : plan.sheets) {
        lines << u"sheet "_s + s.kind + u" '"_s + s.sheetName + u"' creates "_s + QString::number(s.creates)
                     + u" updates "_s + QString::number(s.updates);
        // checkPinned compares line by line, so a line break inside a warning is written as \n to
        // keep one warning on one line. The replacement works on a copy, as the warning itself is
        // const.
        for (const QString &w : s.warnings)
            lines << u"  "_s + QString(w).replace(u'\n', u"\\n"_s);
    }
    // The plan's own list has to equal the warnings of its sheets joined in sheet order. The extra
    // line appears only when they differ, so a mismatch shows up as a change against the stored
    // text.
    if (plan.warnings != [&plan] {
            QStringList all;
            for (const WorkbookPlan::Sheet &s : plan.sheets)
                for (const QString &w : s.warnings)
                    all << w;
            return all;
        }())
        lines << u"the plan's warnings differ from its sheets' warnings"_s;

    // The plan gives counts and warnings but not the staff read, so the staff sheet is parsed a
    // second time here. That needs the lookups of names, usernames, emails and mobiles already in
    // use, built from the same two people.
    const auto backend = organisation();
    QSet<QString> nameKeys, usernames;
    QHash<QString, QString> emailOwners, mobileOwners;
    for (const EmployeeModel &e : backend->staff) {
        nameKeys.insert(ExcelService::nameMatchKey(e.name()));
        // Usernames are collected in lower case. The second person's empty one is left out, so
        // that a blank doesn't count as taken.
        if (!e.username().isEmpty())
            usernames.insert(e.username().toLower());
        // An empty key is not entered, otherwise people without an email would share one entry and
        // look like duplicates of each other. The mobile key below follows the same rule.
        if (const QString k = ExcelService::emailKey(e.email()); !k.isEmpty())
            emailOwners.insert(k, e.name());
        if (const QString k = ExcelService::mobileKey(e.phone()); !k.isEmpty())
            mobileOwners.insert(k, e.name());
    }
    const WorkbookSheet *sheet = ExcelService::staffSheet(book);
    const StaffSheetReading reading =
        ExcelService::parseStaffSheet(*sheet, backend->codes, backend->siteList, emailOwners, nameKeys, mobileOwners,
                                      sheet->name, usernames, QDate(2026, 6, 1));
    // Staff and branch ids are matched by position, so entry i of one belongs to entry i of the
    // other.
    for (qsizetype i = 0; i < reading.staff.size(); ++i)
        lines << u"staff "_s + describe(reading.staff[i], reading.branchIds.value(i));
    return lines.join(u'\n') + u'\n';
}

// An ASSERT in here leaves this function but not the test that called it, so a test that checks
// two workbooks still goes on to the second.
void checkPinned(const QString &expectedName, const QByteArray &bytes)
{
    const QDir dir = staffworkbooks::folder();
    // When folder() finds nothing it returns a default QDir, which means the current directory.
    // Looking for the script that belongs to the folder tells the two apart.
    ASSERT_TRUE(dir.exists(u"make_staff_workbooks.py"_s)) << "tests/data/workbooks/staff/ is missing";
    ASSERT_FALSE(bytes.isEmpty());
    const QString actual = planText(bytes);
    const QString path = dir.filePath(expectedName);
    // In this mode the function returns before any comparison, so the test passes whatever the
    // plan says. Read the changes in the written texts before keeping them.
    if (qEnvironmentVariableIntValue("TAVRIN_WRITE_STAFF_PLANS") == 1) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual.toUtf8());
        return;
    }
    const QString expected = QString::fromUtf8(staffworkbooks::bytes(path));
    ASSERT_FALSE(expected.isEmpty()) << "no expected plan " << path.toStdString();
    // Comparing by line makes a failure name the first line that differs. The loop runs to the
    // longer of the two lists, and value(i) gives an empty string past the end of the shorter, so
    // a surplus staff line or warning is caught as well.
    const QStringList want = expected.split(u'\n'), got = actual.split(u'\n');
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i)
        ASSERT_EQ(got.value(i), want.value(i)) << expectedName.toStdString() << " line " << i + 1;
}

TEST(StaffPlanPinned, WorkbooksOfOtherProducersPlanAsStored)
{
    const QDir dir = staffworkbooks::folder();
    checkPinned(u"staff_openpyxl.plan.txt"_s, staffworkbooks::bytes(dir.filePath(u"staff_openpyxl.xlsx"_s)));
    checkPinned(u"staff_libreoffice.plan.txt"_s, staffworkbooks::bytes(dir.filePath(u"staff_libreoffice.xlsx"_s)));
}

TEST(StaffPlanPinned, TheBenchShapedSheetPlansAsStored)
{
    // Eight rows are just enough for the texts to repeat once: row 8 has the texts of row 1, its
    // name included, while its numbers and dates differ.
    checkPinned(u"bench_shaped.plan.txt"_s, benchShapedSheet(8));
}

} // namespace TAVRIN_UNIT
} // namespace
