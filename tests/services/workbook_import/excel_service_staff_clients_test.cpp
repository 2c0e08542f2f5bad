// The staff and clients sheets: every reading of a row with its exact warning, the summaries, the branch
// lookups, and the two imports over a backend held in memory; the two-store creates of StaffRecordsService
// in calls of 500, with what it says when the store's answer or the server lets it down.
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/services/staff_records/staff_records_service.h"
#include "app/services/workbook_import/excel_service.h"
#include "app/services/workbook_import/workbook_columns.h"
#include "tests/services/workbook_import/fake_import_backend.h"

#include "app/models/staff_client_results.h"
#include "app/services/firestore_service/employees_mixin.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/record_builders.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testsupport::runTask;

namespace {
namespace TAVRIN_UNIT {

// Rows are numbered from 1, so the header is row 1 and the first data row is row 2, the numbers
// the expected warnings quote. A null QString makes no cell, while a blank non-null one does. A
// row shorter than the header simply lacks its last cells.
WorkbookSheet sheetOf(const QString &name, const QList<QStringList> &rows)
{
    WorkbookSheet sheet;
    sheet.name = name;
    sheet.loaded = true;
    for (int r = 0; r < rows.size(); ++r) {
        WorkbookRow row{r + 1, {}};
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isNull())
                row.cells.push_back(WorkbookCell{c, WorkbookCellKind::Text, rows[r][c]});
        sheet.rows.push_back(row);
    }
    return sheet;
}

// Keeps the sheets in the order given, which matters because the first sheet of a book is accepted
// for import whatever its name.
Workbook bookOf(const QList<WorkbookSheet> &sheets)
{
    Workbook book;
    for (const WorkbookSheet &s : sheets)
        book.sheets.push_back(s);
    return book;
}

SiteModel site(const QString &id, const QString &name, bool isDefault = false)
{
    return SiteModel(SiteModel::Fields{.id = id, .name = name, .isDefault = isDefault});
}

/// One staff sheet read with the given header and rows against the given state.
struct StaffRead
{
    // The people already on record. The lookups for names, user names, emails and mobiles are
    // built from them on each call.
    QList<EmployeeModel> existing;
    QList<SiteModel> branches;
    // Empty unless a test fills it, and then any cell that needs a code table is refused.
    AscWdsReference codes;

    // Puts the header on top as row 1 and hands parseStaffSheet what it needs to spot clashes:
    // name keys, lower-cased user names, and email and mobile keys that lead to their owner's
    // name, so that a warning can say who shares them.
    StaffSheetReading operator()(const QStringList &header, const QList<QStringList> &rows) const
    {
        QList<QStringList> all{header};
        all << rows;
        QSet<QString> keys, usernames;
        QHash<QString, QString> emails, mobiles;
        for (const EmployeeModel &e : existing) {
            keys.insert(ExcelService::nameMatchKey(e.name()));
            // A person without a user name must not make the empty text count as taken.
            if (!e.username().isEmpty())
                usernames.insert(e.username().toLower());
            // An empty key means there is no usable address. Storing it would make people without
            // an email look as if they shared one.
            if (const QString k = ExcelService::emailKey(e.email()); !k.isEmpty())
                emails.insert(k, e.name());
            if (const QString k = ExcelService::mobileKey(e.phone()); !k.isEmpty())
                mobiles.insert(k, e.name());
        }
        // Today is fixed because the latest year a cell may hold depends on it.
        return ExcelService::parseStaffSheet(sheetOf(u"Staff"_s, all), codes, branches, emails, keys, mobiles,
                                             u"Staff"_s, usernames, testsupport::fixedToday());
    }
};

TEST(StaffSheet, ANameOnlySheetGivesEveryoneTheDefaults)
{
    // Rows 3 and 4 have no name and no other data, so they vanish without a warning. A nameless
    // row that does hold data is reported, as the next test shows.
    const StaffSheetReading r = StaffRead{}({u"Name"_s}, {{u"Ann Lee"_s}, {QString()}, {u"  "_s}});
    // This has to stop the test when it fails, because front() on an empty list is undefined.
    ASSERT_EQ(r.staff.size(), 1);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
    const EmployeeModel &e = r.staff.front();
    EXPECT_EQ(e.id(), QString());
    EXPECT_EQ(e.role(), QString());
    // With no Contract Hours column at all, the default of 37.5 applies. When the column is there
    // and its cell is blank, the row is refused instead.
    EXPECT_EQ(e.contractHours(), 37.5);
    EXPECT_EQ(e.minHours(), 20);
    EXPECT_EQ(e.maxHours(), 48);
    EXPECT_EQ(e.contractStatus(), u"Active"_s);
    EXPECT_EQ(e.assignedGroups(), QStringList{u"General"_s});
    EXPECT_EQ(e.colorValue(), 0xFF2196F3);
    EXPECT_FALSE(e.dateOfBirth() || e.startDate() || e.serviceEndDate());
    // An unset value means nobody said, which is kept apart from a stated No.
    EXPECT_FALSE(e.hasWhatsapp().has_value());
    EXPECT_FALSE(e.whatsappNotificationsEnabledByAdmin().has_value());
    // The branch list runs parallel to the staff list, with one entry per imported person even
    // when no branch is set.
    EXPECT_EQ(r.branchIds, (QList<std::optional<QString>>{std::nullopt}));
}

TEST(StaffSheet, EachBadCellIsNamedByRowAndTheRowGoesOnUnlessItsHoursAreBad)
{
    StaffRead read;
    // This person holds the user name, mobile and email that later rows run into, and a name that
    // row 8 repeats.
    read.existing = {testsupport::employee(u"e1"_s, u"Old Hand"_s, u"Carer"_s, [](EmployeeModel::Fields &f) {
        f.username = u"jo"_s;
        f.phone = u"07700 900123"_s;
        f.email = u"old@example.org"_s;
    })};
    const QStringList header{u"Full Name"_s,
                             u"Contract Hours"_s,
                             u"Min Hours"_s,
                             u"Contract Status"_s,
                             u"Username"_s,
                             u"Mobile Number"_s,
                             u"Email"_s,
                             u"Groups"_s,
                             u"Holiday Dates"_s,
                             u"Hourly Rate (£)"_s,
                             u"Has WhatsApp"_s,
                             u"Employment Type"_s,
                             u"Worker Leave Type"_s,
                             u"Location"_s,
                             u"Annual Leave Entitlement"_s};
    // Contract hours decide whether a row is imported: blank, negative or above 168 refuses it.
    // Other bad cells fall back to a default or a blank, or are kept as typed, and the row goes
    // on.
    const StaffSheetReading r =
        read(header, {
                         {u"A One"_s, QString(), u"abc"_s},                            // row 2: not imported
                         {u"B Two"_s, u"168"_s, u"-5"_s, u"notice period"_s, u"jo"_s}, // row 3
                         {u"C Three"_s, u"168.5"_s},                                   // row 4: not imported
                         {u"D Four"_s, u"20"_s, QString(), u"On leave"_s, u"JO"_s, u"+44 7700 900123"_s,
                          u"OLD@example.org "_s, u"General; Nights"_s, u"2026-08-10; soon; 11/08/2026"_s, u"£12"_s,
                          QString(), u"fixed term"_s, u"part-year"_s, u"Leeds"_s, u"-2"_s}, // row 5
                         {u"E Five"_s, u"-1"_s},                                            // row 6: not imported
                         {QString(), u"37.5"_s},                                            // row 7: no name
                         {u"old hand"_s, u"37.5"_s},                                        // row 8: existing
                         {u"b two"_s, u"10"_s, QString(), QString(), QString(), QString(), QString(), QString(),
                          QString(), QString(), u"no"_s, u"Temp"_s, u"sometimes"_s}, // row 9: repeat
                     });
    QStringList names;
    for (const EmployeeModel &e : r.staff)
        names << e.name();
    // "old hand" is left out because that name is already on record. "b two" is imported although
    // row 3 has the same name, since two people may share one. Clashes with stored staff and
    // repeats inside the sheet are thus treated differently.
    EXPECT_EQ(names, (QStringList{u"B Two"_s, u"D Four"_s, u"b two"_s}));
    const EmployeeModel &b = r.staff[0];
    // Exactly 168 hours is still allowed, while the 168.5 in row 4 is not.
    EXPECT_EQ(b.contractHours(), 168);
    EXPECT_EQ(b.minHours(), 20); // a negative count takes the default
    EXPECT_EQ(b.contractStatus(), u"Notice Period"_s);
    // "jo" belongs to Old Hand, so the first number tried is 2.
    EXPECT_EQ(b.username(), u"jo2"_s);
    const EmployeeModel &d = r.staff[1];
    // "jo" is on record and "jo2" went to row 3, so the next free number is 3. The letters keep
    // the case in which they were typed.
    EXPECT_EQ(d.username(), u"JO3"_s);
    // An unknown status is kept as written, with a warning, whereas the known "notice period"
    // above was brought to its standard spelling.
    EXPECT_EQ(d.contractStatus(), u"On leave"_s);
    // Nights is no known group, but it stays on the record and is only warned about.
    EXPECT_EQ(d.assignedGroups(), (QStringList{u"General"_s, u"Nights"_s}));
    // Two of the three entries are dates, one in ISO form and one day first. "soon" is dropped
    // without losing the others.
    EXPECT_EQ(d.holidays().size(), 2);
    // A rate that cannot be read is left unset and not set to 0, because an unset rate means the
    // organisation's default applies.
    EXPECT_FALSE(d.hourlyRate().has_value());
    EXPECT_FALSE(d.hasWhatsapp().has_value()); // blank is not stated, not No
    // A typed label is stored as its code, so "fixed term" without its hyphen still gives
    // fixed_term.
    EXPECT_EQ(d.employmentType(), u"fixed_term"_s);
    EXPECT_EQ(d.workerLeaveType(), u"part_year"_s);
    EXPECT_EQ(d.annualLeaveEntitlement(), 0);
    EXPECT_EQ(r.staff[2].hasWhatsapp(), std::optional<bool>(false));

    const QString shared =
        u" — they may be the same person entered twice. They WERE still imported; check both records and delete one if that was a mistake."_s;
    // Warnings follow the rows, with the summaries last. Within a row they follow the reader's own
    // order and not the columns: Location is the 14th column but comes first for row 5. Row 2's
    // "abc" gets no warning because the row is refused for its contract hours. The shared-contact
    // line shows that +44 7700 900123 equals 07700 900123 and that email case is ignored.
    EXPECT_EQ(
        r.warnings,
        (QStringList{
            u"Row 2: 'Contract Hours' is required but was blank"_s,
            u"Row 2: 'A One' was NOT imported (see above)."_s,
            u"Row 3: 'Min Hours' was negative (-5) — used the default of 20 instead."_s,
            u"Row 3: username 'jo' already used — changed to 'jo2'"_s,
            u"Row 4: 'Contract Hours' was 168.5 — a week has only 168 hours"_s,
            u"Row 4: 'C Three' was NOT imported (see above)."_s,
            u"Row 5: the Location column is no longer used — staff are assigned to a branch through the Site column instead. 'Leeds' was ignored."_s,
            u"Row 5: unrecognized Contract Status 'On leave' — imported as written, and treated as schedulable. Valid values: Active, Expired, Suspended, Notice Period"_s,
            u"Row 5 ('D Four'): these Groups are not categories this app schedules by and will not be used for Group matching: Nights."_s,
            u"Row 5: 'Holiday Dates' entries that are not dates were left out: soon. Use yyyy-MM-dd, separated with \";\"."_s,
            u"Row 5: 'Hourly Rate' could not be read as a number ('£12') — left blank, so this person is on the organisation default. Enter a plain number, e.g. 12.50 (no currency symbol)."_s,
            u"Row 5: 'Annual Leave Entitlement' was negative (-2) — used the default of 0 instead."_s,
            u"Row 5: username 'JO' already used — changed to 'JO3'"_s,
            u"Row 5: 'D Four' shares an email address (OLD@example.org) and a mobile number (+44 7700 900123) with 'Old Hand'"_s
                + shared,
            u"Row 6: 'Contract Hours' cannot be negative (-1)"_s,
            u"Row 6: 'E Five' was NOT imported (see above)."_s,
            u"Row 7: skipped — it has data in it but no name in the 'Staff' sheet's Name column."_s,
            u"Row 9: unrecognised Worker Leave Type 'sometimes' — left unset (valid values: Fixed entitlement, Irregular hours, Part-year)"_s,
            u"Row 9: unrecognized Employment Type 'Temp' — left unset (valid values: Permanent, Fixed-term, Zero-hours, Low-hours, Agency, Bank, Casual)"_s,
            u"1 row(s) were skipped because someone with the same name is already in your staff list: old hand. Nothing about those people was changed — edit them individually if their details have moved on."_s,
            u"1 row(s) name someone an EARLIER row of this sheet already names: b two. All of them were imported, because two people can genuinely share a name — check whether the sheet was pasted in twice, and delete the extra staff member if so."_s,
        }));
}

TEST(StaffSheet, SitesResolveOnlyWithTwoBranchesOrMore)
{
    const QStringList header{u"Name"_s, u"Site"_s};
    // D has no Site cell at all, which counts as left blank.
    const QList<QStringList> rows{{u"A"_s, u"North"_s}, {u"B"_s, u"south"_s}, {u"C"_s, u"East"_s}, {u"D"_s}};

    StaffRead three;
    // South and south are two branches with one match key, so naming either is ambiguous.
    three.branches = {site(u"n"_s, u"North"_s), site(u"s1"_s, u"South"_s), site(u"s2"_s, u"south"_s)};
    const StaffSheetReading r = three(header, rows);
    // Only A gets a branch. The others keep their place in the list with a null, so the index
    // still points at the right person.
    EXPECT_EQ(r.branchIds, (QList<std::optional<QString>>{u"n"_s, std::nullopt, std::nullopt, std::nullopt}));
    // An ambiguous or unknown site is reported for its own row, while blank ones are merely
    // counted in one closing line.
    EXPECT_EQ(
        r.warnings,
        (QStringList{
            u"Row 3: 'B' was imported with no branch — more than one of your branches is called 'south', so we could not tell which one you meant. Rename one of them on the Sites screen, then set this person's branch from their edit screen."_s,
            u"Row 4: 'C' was imported with no branch — Site 'East' is not one of your branches. Unassigned staff are offered on every branch, so nobody is hidden. Your branches are: 'North', 'South', 'south'."_s,
            u"1 staff row(s) left Site blank, so they were imported with no branch. That is a perfectly normal state — unassigned staff are offered on every branch rather than none — but if you meant to base them somewhere, set it from their edit screen."_s}));

    StaffRead one;
    one.branches = {site(u"n"_s, u"North"_s)};
    const StaffSheetReading single = one(header, rows);
    // With one branch there is nothing to choose, so the column gives a single warning. Its count
    // of 2 covers "south" and "East"; North names the branch itself, and D is blank.
    EXPECT_EQ(
        single.warnings,
        QStringList{
            u"The Site column on the Staff sheet was ignored — your organisation has one branch, 'North', so there is nothing to choose. 2 row(s) named a different site."_s});
    // An organisation with no branches also gets one warning for the whole column, not one per
    // row.
    EXPECT_EQ(StaffRead{}(header, rows).warnings.size(), 1);
}

TEST(StaffSheet, WorkforceDataSetCellsTakeCodesLabelsYearsAndYesNo)
{
    StaffRead read;
    // The table has one option, so "31" and its label in any case are the two ways to name it, and
    // "32" is refused.
    read.codes.tables.insert(u"ETHNICITY"_s, {AscWdsOption{u"31"_s, u"White British"_s, {}}});
    const QStringList header{u"Name"_s,
                             u"Ethnicity"_s,
                             u"Year of Entry to the UK"_s,
                             u"Care Certificate"_s,
                             u"Level 2 Adult Social Care Certificate"_s,
                             u"Health and Care Worker Visa"_s};
    // The year must be a whole number within limits. 2026 is taken and 2027 refused against the
    // fixed today, 1899 is too early, and 2001.5 is not whole.
    const StaffSheetReading r =
        read(header, {{u"A"_s, u"white british"_s, u"2026"_s, u"in_progress"_s, u"Started"_s, u"N"_s},
                      {u"B"_s, u"31"_s, u"2027"_s, QString(), QString(), u"maybe"_s},
                      {u"C"_s, u"32"_s, u"1899"_s},
                      {u"D"_s, QString(), u"2001.5"_s}});
    // A refused cell is left blank and never costs the row, so four people come back.
    ASSERT_EQ(r.staff.size(), 4);
    const AscWdsRecord a = r.staff[0].ascWds();
    EXPECT_EQ(a[u"ethnicity_code"_s], DocValue(u"31"_s));
    // The year is stored as an integer and the visa answer further down as a bool, not as the text
    // of the cell.
    EXPECT_EQ(a[u"year_of_entry"_s], DocValue(qint64(2026)));
    EXPECT_EQ(a[u"care_certificate_status"_s], DocValue(u"in_progress"_s));
    // The typed "Started" is stored as the code "started", and the cell before it shows that a
    // code such as in_progress may be typed directly.
    EXPECT_EQ(a[u"l2_care_certificate_status"_s], DocValue(u"started"_s));
    EXPECT_EQ(a[u"health_and_care_visa"_s], DocValue(false));
    EXPECT_EQ(r.staff[1].ascWds()[u"ethnicity_code"_s], DocValue(u"31"_s));
    // The return type is spelled out because, where Qt's string builder is switched on, + yields a
    // proxy that refers to its operands. Returning QString makes the text before those temporaries
    // are gone.
    const auto notRecognised = [](int row, const QString &cell, const QString &label) -> QString {
        return u"Row "_s + QString::number(row) + u": '"_s + cell + u"' is not a recognised "_s + label
               + u" — left blank. Pick a value from the \"Skills for Care Codes\" sheet, or set it on the staff member's Skills for Care record in the app."_s;
    };
    EXPECT_EQ(r.warnings, (QStringList{notRecognised(3, u"2027"_s, u"Year of entry to the UK"_s),
                                       notRecognised(3, u"maybe"_s, u"Health and Care Worker visa"_s),
                                       notRecognised(4, u"32"_s, u"Ethnicity"_s),
                                       notRecognised(4, u"1899"_s, u"Year of entry to the UK"_s),
                                       notRecognised(5, u"2001.5"_s, u"Year of entry to the UK"_s)}));
    // Without code tables a coded cell is refused; the others still read.
    const StaffSheetReading bare = StaffRead{}(header, {{u"A"_s, u"White British"_s, u"2020"_s}});
    EXPECT_EQ(bare.warnings, QStringList{notRecognised(2, u"White British"_s, u"Ethnicity"_s)});
    EXPECT_EQ(bare.staff[0].ascWds()[u"year_of_entry"_s], DocValue(qint64(2020)));
}

TEST(StaffSheet, ATypedUserNameTakenAgainGetsTheFirstFreeNumberInAnyCase)
{
    StaffRead read;
    read.existing = {testsupport::employee(u"e1"_s, u"Old Hand"_s, u"Carer"_s,
                                           [](EmployeeModel::Fields &f) { f.username = u"jo"_s; }),
                     testsupport::employee(u"e2"_s, u"Older Hand"_s, u"Carer"_s,
                                           [](EmployeeModel::Fields &f) { f.username = u"Jo3"_s; })};
    // jo3 is taken from the start and jo5 by a row in between, so the numbers handed out skip both;
    // jo2 typed as such is itself taken by then.
    const QStringList typed{u"jo"_s, u"JO"_s, u"jo5"_s, u"Jo"_s, u"jo2"_s, u"jO"_s};
    QList<QStringList> rows;
    // Person i sits on row i + 2, since the header is row 1 and the count starts at 0.
    for (int i = 0; i < typed.size(); ++i)
        rows << QStringList{u"Person %1"_s.arg(i), typed[i]};
    const StaffSheetReading r = read({u"Name"_s, u"Username"_s}, rows);
    QStringList given;
    for (const EmployeeModel &e : r.staff)
        given << e.username();
    // The number is added to the whole typed text, starting at 2. Row 2 "jo" gets jo2. Row 3 "JO"
    // finds 2 and 3 taken and gets JO4. Row 4 "jo5" is free. Row 5 "Jo" passes 2 to 5 and gets
    // Jo6. Row 6 "jo2" becomes jo22, not jo3. Row 7 "jO" passes 2 to 6 and gets jO7.
    EXPECT_EQ(given, (QStringList{u"jo2"_s, u"JO4"_s, u"jo5"_s, u"Jo6"_s, u"jo22"_s, u"jO7"_s}));
    const auto changed = [](int row, const QString &from, const QString &to) -> QString {
        return u"Row "_s + QString::number(row) + u": username '"_s + from + u"' already used — changed to '"_s + to
               + u"'"_s;
    };
    // Row 4 is absent because its user name was free and stayed as typed.
    EXPECT_EQ(r.warnings,
              (QStringList{changed(2, u"jo"_s, u"jo2"_s), changed(3, u"JO"_s, u"JO4"_s), changed(5, u"Jo"_s, u"Jo6"_s),
                           changed(6, u"jo2"_s, u"jo22"_s), changed(7, u"jO"_s, u"jO7"_s)}));
}

TEST(StaffSheet, ACodedCellTakesTheFirstOptionWhoseCodeOrLabelItNames)
{
    StaffRead read;
    // "B" is the code of the third option and the label of the second; "b" only a label; "X1" a code
    // whose label comes later under another code.
    read.codes.tables.insert(u"ETHNICITY"_s, {AscWdsOption{u"X1"_s, u"First"_s, {}}, AscWdsOption{u"X2"_s, u"B"_s, {}},
                                              AscWdsOption{u"B"_s, u"Third"_s, {}}, AscWdsOption{u"X4"_s, u"x1"_s, {}},
                                              AscWdsOption{u"X5"_s, u"third"_s, {}}});
    const StaffSheetReading r = read({u"Name"_s, u"Ethnicity"_s}, {{u"A"_s, u"B"_s},
                                                                   {u"C"_s, u"b"_s},
                                                                   {u"D"_s, u"x1"_s},
                                                                   {u"E"_s, u"X1"_s},
                                                                   {u"F"_s, u"THIRD"_s},
                                                                   {u"G"_s, u"x2"_s}});
    ASSERT_EQ(r.staff.size(), 6);
    QList<DocValue> codes;
    for (const EmployeeModel &e : r.staff)
        codes << e.ascWds()[u"ethnicity_code"_s];
    // List order decides, not code before label: "B" stops at the second option, whose label it
    // is, before reaching the third, whose code it is. Codes must match in case and labels need
    // not, so "x1" misses code X1 and finds the label of X4, while "THIRD" finds the third option.
    // "x2" is neither a code in that case nor a label, so its value is missing.
    EXPECT_EQ(codes, (QList<DocValue>{DocValue(u"X2"_s), DocValue(u"X2"_s), DocValue(u"X4"_s), DocValue(u"X1"_s),
                                      DocValue(u"B"_s), DocValue()}));
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings.front().startsWith(u"Row 7: 'x2' is not a recognised Ethnicity"_s))
        << r.warnings.front().toStdString();
}

TEST(StaffImport, CreatesTheNewPeopleWithTheirBranchesAndReimportingCreatesNone)
{
    // The test and the service share this one object, so what the import writes can be read back
    // here.
    auto backend = std::make_shared<FakeImportBackend>();
    backend->staff = {testsupport::employee(u"e1"_s, u"Ann Lee"_s)};
    // Two branches are needed, because with one the Site column would be ignored.
    backend->siteList = {site(u"n"_s, u"North"_s), site(u"s"_s, u"South"_s, true)};
    ExcelService service(backend);
    // "Sheet1" says nothing about staff, so the import falls back on the first sheet of the book.
    const Workbook book = bookOf(
        {sheetOf(u"Sheet1"_s,
                 {{u"Full Name"_s, u"Site"_s}, {u"Ann Lee"_s, u"North"_s}, {u"Bo Ray"_s, u"South"_s}, {u"Cy Dee"_s}})});
    QList<int> ticks;
    const SheetImportResult r = runTask(service.importEmployees(book, [&ticks](int done, int) { ticks << done; }));
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(backend->writes, (QStringList{u"create staff Bo Ray"_s, u"create staff Cy Dee"_s}));
    // s2 is the id the backend gave to Bo Ray, so the South branch was set on the new record.
    EXPECT_EQ(backend->branchOf.value(u"s2"_s), u"s"_s);
    // The progress count reaches 3 although two people are created, so it must not be taken for
    // the number of creates.
    EXPECT_EQ(ticks, (QList<int>{1, 2, 3}));
    EXPECT_EQ(r.warnings.size(), 2); // the existing name, the blank site

    // Clearing the log leaves the second run's writes alone in it. The backend has kept Bo Ray and
    // Cy Dee, so now all three names exist and none is created.
    backend->writes.clear();
    EXPECT_EQ(runTask(service.importEmployees(book)).count, 0);
    EXPECT_TRUE(backend->writes.isEmpty());
}

// --- the clients sheet ----------------------------------------------------------------------------

ShiftPattern pattern(const QString &id, const QString &name)
{
    // The hours are the same for every pattern, because these tests look at ids and names alone.
    return ShiftPattern(
        ShiftPattern::Fields{id, name, u"08:00"_s, u"14:00"_s, ShiftPattern::defaultColorValue, u"standard"_s});
}

TEST(ClientsSheet, AmAndPmColumnsShiftStaffingAndTheirWarnings)
{
    auto backend = std::make_shared<FakeImportBackend>();
    // Afternoon is there to show that the PM column also finds a pattern by that name, not only by
    // "pm".
    backend->patterns = {pattern(u"am"_s, u"AM"_s), pattern(u"pm"_s, u"Afternoon"_s), pattern(u"n"_s, u"Night"_s)};
    ExcelService service(backend);
    // The count is asserted before the list is read, since front() needs a client to be there.
    ASSERT_EQ(
        runTask(service.importServiceUsers(bookOf({sheetOf(u"Clients"_s, {{u"Client Name"_s}, {u"Ivy"_s}})}))).count,
        1);
    // With no staffing columns in the sheet, AM and PM each get one member of staff, and Night
    // gets none.
    EXPECT_EQ(backend->clientList.front().shiftStaffingRequirements(),
              (QMap<QString, int>{{u"am"_s, 1}, {u"pm"_s, 1}}));

    // Emptied so that Ada is at index 0 and Bea at index 1 after the next import.
    backend->clientList.clear();
    const SheetImportResult r = runTask(service.importServiceUsers(bookOf({sheetOf(
        u"Service users"_s, {{u"Client Name"_s, u"AM Staff Required"_s, u"PM Staff Required"_s, u"Shift Staffing"_s},
                             {u"Ada"_s, QString(), u"2.9"_s, u"Night: 0; Night: two; Nights: 2; Sleep; AM: 3"_s},
                             {u"Bea"_s, u"-1"_s, u"x"_s, u"Night: 2"_s}})})));
    ASSERT_EQ(r.count, 2);
    // Ada's blank AM cell gives 0, and "AM: 3" in Shift Staffing then sets the requirement to 3.
    // Her PM figure of 2.9 is cut to 2, not rounded to 3. "Night: 0" is valid and gives no
    // warning, but it puts no entry in the map.
    EXPECT_EQ(backend->clientList[0].shiftStaffingRequirements(), (QMap<QString, int>{{u"am"_s, 3}, {u"pm"_s, 2}}));
    // Shift Staffing changes the map of requirements and not this field, which keeps what the AM
    // column said. The column is present but blank, so the value is 0 and not the 1 given when
    // there is no such column.
    EXPECT_EQ(backend->clientList[0].staffRequiredAm(), 0);
    EXPECT_EQ(backend->clientList[0].staffRequiredPm(), 2);
    // Bea's -1 and "x" both become 0, and a zero leaves no entry, so her map holds Night alone.
    EXPECT_EQ(backend->clientList[1].shiftStaffingRequirements(), (QMap<QString, int>{{u"n"_s, 2}}));
    // Each faulty entry of a Shift Staffing cell has its own warning, in the order typed, and the
    // good entries beside it still apply.
    EXPECT_EQ(
        r.warnings,
        (QStringList{
            u"Row 2 ('Ada'): 'Shift Staffing' entry 'Night: two' was ignored — \"two\" is not a number of staff."_s,
            u"Row 2 ('Ada'): 'Shift Staffing' names a shift \"Nights\" that does not exist, so it was not applied — import the Shifts sheet first, or check the name matches exactly."_s,
            u"Row 2 ('Ada'): 'Shift Staffing' entry 'Sleep' was ignored — write it as \"Shift name: number\", e.g. \"Night: 2\"."_s,
            u"Row 3: 'AM Staff Required' was negative (-1) — used the default of 0 instead."_s,
            u"Row 3: 'PM Staff Required' could not be read as a number ('x') — used the default of 0 instead."_s}));

    backend->patterns = {pattern(u"n"_s, u"Night"_s)};
    backend->clientList.clear();
    const SheetImportResult none = runTask(service.importServiceUsers(
        bookOf({sheetOf(u"Clients"_s, {{u"Client Name"_s, u"AM Staff Required"_s}, {u"Cal"_s, u"2"_s}})})));
    // The missing AM pattern is reported once for the column. PM has no pattern either, but the
    // sheet has no PM column, so nothing is said about it.
    EXPECT_EQ(
        none.warnings,
        QStringList{
            u"No shift pattern named \"am\" or \"morning\" exists, so the 'AM Staff Required' column was not applied to any client — import the Shifts sheet first, then assign these shifts from \"Configure Shifts\"."_s});
    // The number from the sheet is kept on the client even though no pattern could take it.
    EXPECT_EQ(backend->clientList.front().staffRequiredAm(), 2);
}

// Entries are separated by semicolons, and each one is a date or a range, then a type, then a
// requirement, split by bars. An entry whose first date cannot be read is left out. One with a bad
// range end is kept as a single day.
TEST(ClientsSheet, ImportantDatesGrammar)
{
    QStringList w;
    const QList<ImportantDateModel> dates = ExcelService::parseImportantDatesCell(
        u"2026-12-25 | Christmas | Nurse Only; ; 2026-08-01 TO 2026-08-14 | Holiday cover; 2026-08-14 to 2026-08-01; "
        u"25/12/2026; soon | x; 2026-09-01 to later"_s,
        u"imp_7_1"_s, 2, w);
    // Seven entries come in; the blank one and "soon | x" yield nothing.
    ASSERT_EQ(dates.size(), 5);
    EXPECT_EQ(dates[0].id(), u"imp_7_1_0"_s);
    // The second part of an entry fills both the type and the description.
    EXPECT_EQ(dates[0].type(), u"Christmas"_s);
    EXPECT_EQ(dates[0].description(), u"Christmas"_s);
    EXPECT_EQ(dates[0].requirement(), u"Nurse Only"_s);
    // The number at the end of the id is the entry's place in the cell, not in the result. The
    // blank second entry uses up 1, so this one is 2.
    EXPECT_EQ(dates[1].id(), u"imp_7_1_2"_s);
    EXPECT_EQ(dates[1].endDate()->date(), QDate(2026, 8, 14));
    // A range that runs backwards keeps its first date and loses its end. The two dates are not
    // swapped.
    EXPECT_EQ(dates[2].date().date(), QDate(2026, 8, 14));
    EXPECT_FALSE(dates[2].endDate().has_value());
    // An entry with no type gets this standard one, and its requirement stays empty.
    EXPECT_EQ(dates[3].type(), u"Important Date"_s);
    EXPECT_EQ(dates[3].requirement(), QString());
    EXPECT_FALSE(dates[4].endDate().has_value());
    EXPECT_EQ(
        w,
        (QStringList{
            u"Row 2: the Important Date '2026-08-14 to 2026-08-01' ends before it starts, so the end date was ignored."_s,
            u"Row 2: the Important Date 'soon | x' was left out — 'soon' is not a date. Use yyyy-MM-dd, or \"yyyy-MM-dd to yyyy-MM-dd\" for a range."_s,
            u"Row 2: the Important Date '2026-09-01 to later' was imported as a single day — 'later' is not a date, so the range end was ignored."_s}));
}

TEST(ClientsSheet, StaffNamesKeyWorkerRepeatsAndBranches)
{
    auto backend = std::make_shared<FakeImportBackend>();
    backend->staff = {testsupport::employee(u"e1"_s, u"Ann Lee"_s), testsupport::employee(u"e2"_s, u"Bo Ray"_s)};
    backend->clientList = {testsupport::client(u"c0"_s, u"Old Client"_s)};
    backend->siteList = {site(u"n"_s, u"North"_s), site(u"s"_s, u"South"_s, true)};
    ExcelService service(backend);
    const SheetImportResult r = runTask(service.importServiceUsers(bookOf({sheetOf(
        u"Clients"_s, {{u"Client Name"_s, u"Regular Staff"_s, u"Team Leader"_s, u"Key Worker"_s, u"Group"_s, u"Site"_s},
                       {u"Ivy"_s, u"Ann Lee; Zed"_s, u"Bo Ray"_s, u"Bo Ray"_s, u"Weekend"_s, u"West"_s},
                       {u"Jo"_s, u"Ann Lee"_s, u"Nobody"_s, u"Ann Lee"_s, u"VIP"_s},
                       {u"ivy "_s},
                       {u"old client"_s},
                       {QString(), QString(), QString(), QString(), u"General"_s}})})));
    // Ivy and Jo are created. Unlike staff, a client named twice in the sheet is imported once, so
    // "ivy " is skipped along with the client already on record.
    EXPECT_EQ(r.count, 2);
    // Index 0 is Old Client, which was there before the import, so the new clients start at 1.
    const ServiceUserModel &ivy = backend->clientList[1];
    EXPECT_EQ(ivy.assignedStaffIds(), QStringList{u"e1"_s});
    EXPECT_EQ(ivy.teamLeaderId(), std::optional<QString>(u"e2"_s));
    // A key worker must be one of the client's Regular Staff. Bo Ray is known but not among them,
    // so the field stays unset, while the same name is accepted as team leader, which has no such
    // rule.
    EXPECT_FALSE(ivy.keyWorkerStaffId().has_value());
    EXPECT_EQ(backend->clientList[2].keyWorkerStaffId(), std::optional<QString>(u"e1"_s));
    // An unknown group is kept as typed and only warned about.
    EXPECT_EQ(backend->clientList[2].group(), u"VIP"_s);
    // Neither the unknown West nor a blank cell leads to a branch being written. Such clients stay
    // where creating them put them, in the default branch.
    EXPECT_TRUE(backend->branchOf.isEmpty());
    // The count of blank sites is 1 and stands for Jo: the rows for "ivy " and "old client" leave
    // Site blank too, but skipped rows are not counted. As with staff, the summaries come after
    // the warnings for single rows.
    EXPECT_EQ(
        r.warnings,
        (QStringList{
            u"Row 2 ('Ivy'): these Regular Staff names are not in your staff list and were left off: Zed. Import the Staff sheet first (or use Import Full Workbook), and check the spelling matches."_s,
            u"Row 2 ('Ivy'): Key Worker 'Bo Ray' is not one of this client's Regular Staff, so they were not set as key worker. Add them to Regular Staff first."_s,
            u"Row 2 ('Ivy'): Site 'West' is not one of your branches, so this client was left in 'South', your default branch. Your branches are: 'North', 'South'."_s,
            u"Row 3 ('Jo'): Group 'VIP' is not one of the categories this app schedules by (General, Emergency, Specialist, Weekend, Night Shift, Community Outreach, Rehabilitation Support). It has been imported as typed, but Group matching will not use it."_s,
            u"Row 3: 'Team Leader' names 'Nobody', who is not in your staff list — left unset. Import the Staff sheet first, and check the spelling matches."_s,
            u"Row 6: skipped — it has data in it but no name in the 'Clients' sheet's Client Name column."_s,
            u"1 row(s) were skipped because a client with the same name already exists: old client. Nothing about those clients was changed."_s,
            u"1 row(s) were skipped because an EARLIER row of this sheet already names the same client: ivy. Only the first row was imported — check whether the sheet was pasted in twice, or whether these are genuinely different people who need telling apart."_s,
            u"1 client row(s) left Site blank, so they went into 'South', your default branch. A client always belongs to exactly one branch — move any that should be elsewhere from their own screen."_s}));

    // One branch: the Site column is ignored; an unreadable branch list says so.
    backend->siteList = {site(u"n"_s, u"North"_s)};
    const Workbook sited =
        bookOf({sheetOf(u"Clients"_s, {{u"Client Name"_s, u"Site"_s}, {u"Kay"_s, u"North"_s}, {u"Lu"_s, u"South"_s}})});
    // Kay names the one branch there is, so the count covers Lu alone.
    EXPECT_EQ(
        runTask(service.importServiceUsers(sited)).warnings,
        QStringList{
            u"The Site column on the Clients sheet was ignored — your organisation has one branch, 'North', so every client is provably in it already. 1 row(s) named a different site."_s});
    backend->sitesFail = true;
    // Kay and Lu were created by the run before, so without this they would be skipped as existing
    // and add a warning of their own.
    backend->clientList.clear();
    EXPECT_EQ(
        runTask(service.importServiceUsers(sited)).warnings,
        QStringList{
            u"The Site column on the Clients sheet was ignored — your branches could not be read, so every client was left in the branch Ostrail put it in. Set each client's branch from its own screen."_s});
}

// --- the two-store creates --------------------------------------------------------------------------

/// The store and server steps of the imports, answering from fields and recording the calls.
class ScriptedImports final : public StaffRecordsService
{
public:
    // The calls in the order they were made, which is what the tests compare. Employment details
    // are not logged here, so their absence from an expected list does not mean they were not
    // sent.
    QStringList calls;
    int idsShort = 0;         ///< ids the bulk create leaves out of its answer
    bool bridgeFails = false; ///< the identity bridge is down
    QSet<QString> termsFail;  ///< people whose employment details the server refuses
    // Clients saved by batchAddServiceUsers, now with ids, for fetchServiceUsers to return.
    QList<ServiceUserModel> stored;
    // Clients whose dates are refused, given by server id such as srv-doc-Jo.
    QSet<QString> datesFail;

    // Reports everyone as created even when ids are held back, since the people are saved either
    // way. The missing ids are cut from the end of the list.
    QCoro::Task<BulkCreatedEmployees> bulkCreateEmployees(QList<EmployeeModel> employees) override
    {
        calls << u"create "_s + QString::number(employees.size());
        BulkCreatedEmployees made;
        made.createdCount = employees.size();
        // The signed index type matters: if idsShort were larger than the list, the limit would be
        // negative and the loop would not run, where an unsigned one would wrap round.
        for (qsizetype i = 0; i < employees.size() - idsShort; ++i)
            made.ids << u"id-"_s + employees[i].name();
        co_return made;
    }
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel> employees, bool) override
    {
        calls << u"resolve "_s + QString::number(employees.size());
        // Thrown inside a coroutine, this reaches the caller when it awaits the task.
        if (bridgeFails)
            throw std::runtime_error("Connection refused");
        // It is the co_return that makes this body a coroutine, so it is needed even though there
        // is nothing to give back.
        co_return;
    }
    // The prefix lets the call log show that a server id was used and not the store's own.
    QString brokerStaffId(const QString &id) override { return u"srv-"_s + id; }
    QCoro::Task<void> updateStaffEmploymentDetails(EmployeeModel e) override
    {
        if (termsFail.contains(e.name()))
            throw std::runtime_error("refused");
        co_return;
    }
    QCoro::Task<void> updateStaffBranch(QString staffId, std::optional<QString> siteId) override
    {
        // An unset branch would be logged as nothing after the ">".
        calls << u"branch "_s + staffId + u">"_s + siteId.value_or(QString());
        co_return;
    }
    // Gives the caller no ids, so a caller that needs them has to read the clients back. The
    // "doc-" prefix marks an id given by the store.
    QCoro::Task<void> batchAddServiceUsers(QList<ServiceUserModel> clients) override
    {
        calls << u"batch "_s + QString::number(clients.size());
        for (const ServiceUserModel &c : clients) {
            ServiceUserModel::Fields f = c.fields();
            f.id = u"doc-"_s + c.name();
            stored << ServiceUserModel(f);
        }
        co_return;
    }
    QCoro::Task<QList<ServiceUserModel>> fetchServiceUsers() override
    {
        calls << u"read clients"_s;
        co_return stored;
    }
    // Logs how many clients it was asked to resolve, which shows that those without server fields
    // were left out.
    QCoro::Task<QList<ClientResolveWarning>> resolveClientIds(QList<ServiceUserModel> clients, QSet<QString>) override
    {
        calls << u"resolve clients "_s + QString::number(clients.size());
        co_return QList<ClientResolveWarning>{};
    }
    QString brokerClientId(const QString &id) override { return u"srv-"_s + id; }
    QCoro::Task<void> createImportantDate(QString siteId, ImportantDateModel date) override
    {
        // The siteId parameter carries the client's server id here. A refused date throws before
        // the log line, so it shows up in the warnings and not in the calls.
        if (datesFail.contains(siteId))
            throw std::runtime_error("date refused");
        calls << u"date "_s + siteId + u" "_s + date.date().date().toString(Qt::ISODate);
        co_return;
    }
    QCoro::Task<void> updateClientTeamLeader(QString siteId, std::optional<QString> staffId) override
    {
        calls << u"leader "_s + siteId + u">"_s + staffId.value_or(QString());
        co_return;
    }
    QCoro::Task<void> updateClientBranch(QString siteId, QString branch) override
    {
        calls << u"client branch "_s + siteId + u">"_s + branch;
        co_return;
    }
};

// Makes P1 to Pn with a name and no id, so that index i holds P(i+1).
QList<EmployeeModel> people(int n)
{
    QList<EmployeeModel> out;
    for (int i = 1; i <= n; ++i)
        out << EmployeeModel(EmployeeModel::Fields{.name = u"P"_s + QString::number(i)});
    return out;
}

TEST(ImportedStaffCreates, GoInCallsOf500EachPushedBeforeTheNext)
{
    ScriptedImports steps;
    // All 1001 entries start out null, meaning no branch.
    QList<std::optional<QString>> branches(1001);
    // Index 500 is P501, the first person of the second call. A branch looked up by position
    // within the call, not within the whole list, would miss it.
    branches[500] = u"north"_s;
    int lastTick = 0;
    const ImportedRecordsOutcome done =
        runTask(steps.createImportedEmployees(people(1001), branches, [&lastTick](int n) { lastTick = n; }));
    EXPECT_EQ(done.created, 1001);
    EXPECT_TRUE(done.warnings.isEmpty());
    EXPECT_EQ(lastTick, 1001);
    // 1001 people make calls of 500, 500 and 1, each resolved before the next create. The branch
    // is set after the resolve, because it is sent under the server id: the store's id-P501
    // becomes srv-id-P501.
    EXPECT_EQ(steps.calls, (QStringList{u"create 500"_s, u"resolve 500"_s, u"create 500"_s, u"resolve 500"_s,
                                        u"branch srv-id-P501>north"_s, u"create 1"_s, u"resolve 1"_s}));
}

TEST(ImportedStaffCreates, AShortAnswerABridgeDownAndRefusedTermsAreEachSaid)
{
    for (const int shortBy : {1, 3}) { // three of three: no ids at all warns as well
        ScriptedImports steps;
        steps.idsShort = shortBy;
        // An empty branch list is accepted and means that nobody has a branch.
        const ImportedRecordsOutcome done = runTask(steps.createImportedEmployees(people(3), {}));
        // The people were saved, so the count stays at 3 and the lost ids turn up only as a
        // warning.
        EXPECT_EQ(done.created, 3);
        EXPECT_EQ(
            done.warnings,
            QStringList{
                u"Imported staff were saved, but their pay and contract details could not be sent to Ostrail (the server returned "_s
                + QString::number(3 - shortBy)
                + u" ids for 3 employees). Open each employee and save them to sync those fields."_s});
        // With fewer ids than people, the run stops after the create, and not even the people
        // whose ids did arrive are resolved.
        EXPECT_EQ(steps.calls, QStringList{u"create 3"_s});
    }
    ScriptedImports down;
    down.bridgeFails = true;
    // The failure does not escape as an exception: it becomes one warning for the whole group,
    // without the error's own text.
    EXPECT_EQ(
        runTask(down.createImportedEmployees(people(2), {})).warnings,
        QStringList{
            u"Imported staff were saved, but none of their pay or contract details could be sent to Ostrail. Open each employee and save them to sync those fields."_s});

    ScriptedImports refusing;
    refusing.termsFail = {u"P2"_s};
    // One refusal does not stop the others. The warning counts and names P2 alone, so P1 and P3
    // need no retry.
    EXPECT_EQ(
        runTask(refusing.createImportedEmployees(people(3), {})).warnings,
        QStringList{
            u"Pay and contract details could not be sent to Ostrail for 1 imported employee(s): P2. Open each one and save them to retry."_s});
}

TEST(ImportedClientCreates, OnlyClientsWithServerFieldsArePushedAndNoneMeansNoReadBack)
{
    ScriptedImports plain;
    const ImportedRecordsOutcome quiet =
        runTask(plain.createImportedClients({testsupport::client(QString(), u"Ivy"_s)}, {}, {std::nullopt}));
    EXPECT_EQ(quiet.created, 1);
    // Ivy has no leader, no dates and no branch, so there is nothing to send to the server and the
    // clients are not read back.
    EXPECT_EQ(plain.calls, QStringList{u"batch 1"_s});

    ScriptedImports steps;
    // The id is built in two steps: batchAddServiceUsers adds "doc-" and brokerClientId adds
    // "srv-".
    steps.datesFail = {u"srv-doc-Jo"_s};
    const auto withDate = [](const QString &name, const std::optional<QString> &leader) {
        return testsupport::client(QString(), name, [&leader](ServiceUserModel::Fields &f) {
            f.teamLeaderId = leader;
            f.importantDates = {ImportantDateModel({.date = QDateTime(QDate(2026, 12, 25), QTime(0, 0))})};
        });
    };
    // Ivy has a leader, a date and a branch, Kay has none of these, and Jo has just a date. The
    // staff list is passed so that the leader's id can be resolved too.
    const ImportedRecordsOutcome done = runTask(steps.createImportedClients(
        {withDate(u"Ivy"_s, u"e1"_s), testsupport::client(QString(), u"Kay"_s), withDate(u"Jo"_s, std::nullopt)},
        {testsupport::employee(u"e1"_s)}, {u"north"_s, std::nullopt, std::nullopt}));
    EXPECT_EQ(done.created, 3);
    // Three clients are saved but two are resolved, as Kay has nothing to send. "resolve 1" is the
    // staff member who leads Ivy, and it must come before the leader is sent as srv-e1. Jo's date
    // is missing because it was refused.
    EXPECT_EQ(steps.calls, (QStringList{u"batch 3"_s, u"read clients"_s, u"resolve clients 2"_s, u"resolve 1"_s,
                                        u"date srv-doc-Ivy 2026-12-25"_s, u"leader srv-doc-Ivy>srv-e1"_s,
                                        u"client branch srv-doc-Ivy>north"_s}));
    // Jo stays saved and counted. The warning names the client and the date and ends with the
    // error's own text.
    EXPECT_EQ(done.warnings,
              QStringList{u"Client 'Jo': could not save the Important Date on 2026-12-25: date refused"_s});
}

} // namespace TAVRIN_UNIT
} // namespace
