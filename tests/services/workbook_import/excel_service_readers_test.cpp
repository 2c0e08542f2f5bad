// The workbook import's shared readers: columns, cells, times, numbers, dates and names.
#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/services/workbook_import/excel_service.h"

#include "tests/support/record_builders.h"

#include <gtest/gtest.h>

namespace {

// Builds a header as row 1, where a text's place in the list is its column number. A null QString
// leaves a gap with no cell at all, while a non-null blank such as " " still makes a text cell, so
// the tests can tell a missing cell from an empty one.
WorkbookRow headerOf(const QStringList &texts)
{
    WorkbookRow row{1, {}};
    for (int i = 0; i < texts.size(); ++i)
        if (!texts[i].isNull())
            row.cells.push_back(WorkbookCell{i, WorkbookCellKind::Text, texts[i]});
    return row;
}

SiteModel site(const QString &id, const QString &name, bool isDefault = false)
{
    SiteModel::Fields f;
    f.id = id;
    f.name = name;
    f.isDefault = isDefault;
    return SiteModel(f);
}

} // namespace

// Length decides how a candidate is matched. The three-letter "min", "dob" and "end" must stand as
// a word of their own, so "Administrator" and "Weekend" are refused although they contain the
// letters. The five-letter "start" is accepted inside "Restart". Case and outer spaces do not
// count.
TEST(ExcelServiceReaders, HeaderMatchesShortCandidatesOnlyAsWholeWords)
{
    const struct
    {
        const char *header, *candidate;
        bool matches;
    } cases[] = {
        {"Min Hours", "min", true},   {"Administrator", "min", false},
        {"DOB", "dob", true},         {"Doberman", "dob", false},
        {"Restart", "start", true},   {"  Contract Hours ", "CONTRACT HOURS", true},
        {"End Time", "end", true},    {"Weekend", "end", false},
        {"ot rate", "ot rate", true}, {"Spend", "end", false},
        {"", "name", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExcelService::headerMatches(QString::fromUtf8(c.header), QString::fromUtf8(c.candidate)), c.matches)
            << c.header << " / " << c.candidate;

    // The columns are 0 "User Name", 1 absent, 2 blank, 3 "Full Name" and 4 "Name".
    const WorkbookRow header = headerOf({QStringLiteral("User Name"), QString(), QStringLiteral(" "),
                                         QStringLiteral("Full Name"), QStringLiteral("Name")});
    // The leftmost matching header wins, so column 0 is returned although column 4 is exactly
    // "Name".
    EXPECT_EQ(ExcelService::findColumn(header, {QStringLiteral("name")}), 0);
    // The last argument lists words that rule a header out. "user" removes column 0, and the
    // search goes on to column 3, still not to the exact match in column 4.
    EXPECT_EQ(ExcelService::findColumn(header, {QStringLiteral("name")}, {QStringLiteral("user")}), 3);
    EXPECT_EQ(ExcelService::findColumn(header, {QStringLiteral("email")}), -1);
}

// -1 is what findColumn gives when nothing matches, and it is turned into an error that names the
// sheet so the user knows where to look.
TEST(ExcelServiceReaders, MissingNameColumnNamesTheSheet)
{
    try {
        ExcelService::requireNameColumnFound(-1, QStringLiteral("Shifts"));
        // FAIL leaves the test by returning, not by throwing, so the catch below cannot swallow
        // it.
        FAIL() << "no error";
    } catch (const WorkbookImportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not find a 'Name' column in the 'Shifts' sheet. Please check the "
                                              "file matches the template format."));
    }
    // Column 0 is a real column, so the check must be for a negative index and not for zero.
    EXPECT_NO_THROW(ExcelService::requireNameColumnFound(0, QStringLiteral("Shifts")));
}

TEST(ExcelServiceReaders, TimesTakeOneOrTwoDigitHoursAndTwoDigitMinutes)
{
    // A colon or a dot may separate the parts, and the result is padded to HH:mm, so "8.30"
    // becomes "08:30". Hours stop at 23 and minutes at 59. A text with seconds is refused even
    // when they are zero, and so is a one-digit minute, as in "7:5".
    const struct
    {
        const char *text;
        std::optional<QString> time;
    } cases[] = {
        {"8:30", QStringLiteral("08:30")},
        {"8.30", QStringLiteral("08:30")},
        {" 23:59 ", QStringLiteral("23:59")},
        {"00:00", QStringLiteral("00:00")},
        {"24:00", std::nullopt},
        {"12:60", std::nullopt},
        {"08:00:00", std::nullopt},
        {"7:5", std::nullopt},
        {"8am", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExcelService::parseTimeString(QString::fromUtf8(c.text)), c.time) << c.text;
    EXPECT_EQ(ExcelService::parseTimeString(std::nullopt), std::nullopt);

    // A time-of-day cell on a whole minute (a typed 08:00 saved as a time) reads as that time.
    WorkbookRow row{2,
                    {WorkbookCell{0, WorkbookCellKind::TimeOfDay, QStringLiteral("08:00:00"), 0.3333},
                     WorkbookCell{1, WorkbookCellKind::TimeOfDay, QStringLiteral("08:00:30"), 0.3337},
                     WorkbookCell{2, WorkbookCellKind::Text, QStringLiteral("08:00:00")}}};
    // 0.3333 of a day is about 28,797 seconds, a little short of 08:00, so cutting the number down
    // to whole minutes would give 07:59.
    EXPECT_EQ(ExcelService::timeCell(row, 0), QStringLiteral("08:00"));
    // Thirty seconds past the minute is refused, not rounded.
    EXPECT_EQ(ExcelService::timeCell(row, 1), std::nullopt);
    // This is the same text as column 0 but in a text cell, so it falls under the typed-time rule,
    // which takes no seconds.
    EXPECT_EQ(ExcelService::timeCell(row, 2), std::nullopt);
    // The row has no cell in column 3, which reads as no time and not as an error.
    EXPECT_EQ(ExcelService::timeCell(row, 3), std::nullopt);
}

TEST(ExcelServiceReaders, NumbersReadInTheCLocaleAndRefuseWhatIsNotFinite)
{
    // The default here is 20. A blank cell takes it silently, while a cell with unreadable content
    // takes it with a warning. "nan" and "inf" are refused, as is "1e999", which is too large for
    // a double. A comma is refused both as a decimal mark and as a thousands mark, so "37,5"
    // cannot turn into 375.
    const struct
    {
        const char *text;
        double value;
        bool warns;
    } cases[] = {
        {"37.5", 37.5, false}, {"20.0", 20, false}, {" -4 ", -4, false},  {"1e3", 1000, false},
        {"+2", 2, false},      {"", 20, false},     {"twenty", 20, true}, {"nan", 20, true},
        {"inf", 20, true},     {"1e999", 20, true}, {"37,5", 20, true},   {"1,000", 20, true},
    };
    for (const auto &c : cases) {
        // A fresh list for each case, so that a warning from one text cannot count for the next.
        QStringList warnings;
        EXPECT_EQ(
            ExcelService::parseNumOrDefault(QString::fromUtf8(c.text), QStringLiteral("Min Hours"), 4, warnings, 20),
            c.value)
            << c.text;
        EXPECT_EQ(!warnings.isEmpty(), c.warns) << c.text;
    }
    QStringList warnings;
    // The warning quotes the cell without its outer spaces and writes the default as 48, with no
    // trailing ".0".
    ExcelService::parseNumOrDefault(QStringLiteral(" twenty "), QStringLiteral("Max Hours"), 7, warnings, 48);
    EXPECT_EQ(warnings, QStringList(QStringLiteral("Row 7: 'Max Hours' could not be read as a number ('twenty') — used "
                                                   "the default of 48 instead.")));
    // A whole number loses its decimal part, and other numbers keep theirs.
    EXPECT_EQ(ExcelService::_trimNum(20), QStringLiteral("20"));
    EXPECT_EQ(ExcelService::_trimNum(37.5), QStringLiteral("37.5"));
    EXPECT_EQ(ExcelService::_trimNum(0), QStringLiteral("0"));
}

TEST(ExcelServiceReaders, DatesReadAsIsoOrDayMonthYear)
{
    // Slashed dates are read day first, so "5/9/2026" is 5 September. A trailing Z gives a UTC
    // date-time, and the other readable texts give local ones. Days that do not exist, such as
    // 31/02, are refused and not rolled on into March.
    const struct
    {
        const char *text;
        std::optional<QDate> date;
        Qt::TimeSpec spec;
    } cases[] = {
        {"2026-12-31", QDate(2026, 12, 31), Qt::LocalTime},
        {"31/12/2026", QDate(2026, 12, 31), Qt::LocalTime},
        {"5/9/2026", QDate(2026, 9, 5), Qt::LocalTime},
        {"2026-04-30 09:00", QDate(2026, 4, 30), Qt::LocalTime},
        {"2026-09-05T00:00:00.000Z", QDate(2026, 9, 5), Qt::UTC},
        {"31/02/2026", std::nullopt, Qt::LocalTime},
        {"2026-02-30", std::nullopt, Qt::LocalTime},
        {"end of May", std::nullopt, Qt::LocalTime},
        {"  ", std::nullopt, Qt::LocalTime},
    };
    for (const auto &c : cases) {
        const auto parsed = ExcelService::parseDateString(QString::fromUtf8(c.text));
        // A failed parse becomes an empty optional, so one comparison covers both the readable and
        // the refused texts.
        EXPECT_EQ(parsed ? std::optional<QDate>(parsed->date()) : std::nullopt, c.date) << c.text;
        // The time zone can be checked only when there is a date, so the spec listed beside a
        // refused text is not used.
        if (parsed) {
            EXPECT_EQ(parsed->timeSpec(), c.spec) << c.text;
        }
    }
    QStringList warnings;
    EXPECT_EQ(ExcelService::parseDateCell(QStringLiteral(" end of May "), QStringLiteral("Start Date"), 3, warnings),
              std::nullopt);
    // A blank cell gives no date and no warning, which is why the list below holds row 3 alone.
    EXPECT_EQ(ExcelService::parseDateCell(QStringLiteral(" "), QStringLiteral("Start Date"), 4, warnings),
              std::nullopt);
    EXPECT_EQ(warnings,
              QStringList(QStringLiteral("Row 3: 'Start Date' could not be read as a date ('end of May') — left "
                                         "blank. Use yyyy-MM-dd (e.g. 2026-04-30) or dd/MM/yyyy.")));
}

TEST(ExcelServiceReaders, ListsYesNoAndBlanks)
{
    // Entries are split at semicolons and trimmed, and the ones left empty by a doubled or
    // trailing semicolon are dropped.
    EXPECT_EQ(ExcelService::parseListCell(QStringLiteral(" Ann ; ;Bob;")),
              QStringList({QStringLiteral("Ann"), QStringLiteral("Bob")}));
    EXPECT_TRUE(ExcelService::parseListCell(std::nullopt).isEmpty());
    for (const char *yes : {"yes", " Y ", "TRUE", "1"})
        EXPECT_TRUE(ExcelService::parseYesNo(QString::fromUtf8(yes))) << yes;
    // What is not recognised as a yes counts as no, including "yep" and "2", and the bool result
    // cannot tell a blank from a stated no.
    for (const char *no : {"no", "", "2", "yep"})
        EXPECT_FALSE(ExcelService::parseYesNo(QString::fromUtf8(no))) << no;
    // Outer whitespace goes and inner spaces stay. A cell of whitespace alone becomes null, so
    // callers have one form of blank to test for.
    EXPECT_EQ(ExcelService::blankToNull(QStringLiteral("  a b ")), QStringLiteral("a b"));
    EXPECT_EQ(ExcelService::blankToNull(QStringLiteral(" \t")), std::nullopt);
    EXPECT_EQ(ExcelService::blankToNull(std::nullopt), std::nullopt);
}

TEST(ExcelServiceReaders, NameKeysFoldTypographyButNotSpacing)
{
    // Curly quotes, the en dash, the no-break space and the ellipsis fold to their plain typed
    // forms, and case and outer spaces are ignored. A doubled inner space is kept, so "Jo  Smith"
    // and "Jo Smith" count as two people.
    const struct
    {
        QString a, b;
        bool same;
    } cases[] = {
        {QStringLiteral("Mary O\u2019Neil "), QStringLiteral("mary o'neil"), true},
        {QStringLiteral("Anne\u2013Marie"), QStringLiteral("anne-marie"), true},
        {QStringLiteral("Jo\u00A0Smith"), QStringLiteral("jo smith"), true},
        {QStringLiteral("\u201CBig\u201D Tom\u2026"), QStringLiteral("\"big\" tom..."), true},
        {QStringLiteral("Jo  Smith"), QStringLiteral("Jo Smith"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExcelService::nameMatchKey(c.a) == ExcelService::nameMatchKey(c.b), c.same) << c.a.toStdString();
}

TEST(ExcelServiceReaders, StaffNamesResolveToOneIdOrAreReported)
{
    // e2 and e3 differ only in letter case, so they share one match key.
    const QList<EmployeeModel> staff{testsupport::employee(QStringLiteral("e1"), QStringLiteral("Ann Lee")),
                                     testsupport::employee(QStringLiteral("e2"), QStringLiteral("Sam Roy")),
                                     testsupport::employee(QStringLiteral("e3"), QStringLiteral("sam roy"))};
    // "Sam Roy" is spelled exactly as e2 is, yet it goes to the ambiguous list because e3 has the
    // same key. Ambiguous and unknown names are reported as they were typed.
    const StaffNameResolution r = ExcelService::resolveStaffIds(
        {QStringLiteral("ann lee"), QStringLiteral("Sam Roy"), QStringLiteral("Zed")}, staff);
    EXPECT_EQ(r.ids, QStringList(QStringLiteral("e1")));
    EXPECT_EQ(r.ambiguous, QStringList(QStringLiteral("Sam Roy")));
    EXPECT_EQ(r.unknown, QStringList(QStringLiteral("Zed")));

    QStringList warnings;
    EXPECT_EQ(ExcelService::_resolveOneStaffName(QStringLiteral(" Ann Lee "), staff, QStringLiteral("Key Worker"), 5,
                                                 warnings),
              QStringLiteral("e1"));
    EXPECT_EQ(
        ExcelService::_resolveOneStaffName(QStringLiteral("Sam Roy"), staff, QStringLiteral("Key Worker"), 6, warnings),
        std::nullopt);
    EXPECT_EQ(
        ExcelService::_resolveOneStaffName(QStringLiteral("Zed"), staff, QStringLiteral("Key Worker"), 7, warnings),
        std::nullopt);
    // A blank name means nobody was asked for, so it adds no warning, and the list below holds
    // rows 6 and 7 alone.
    EXPECT_EQ(ExcelService::_resolveOneStaffName(QStringLiteral(""), staff, QStringLiteral("Key Worker"), 8, warnings),
              std::nullopt);
    EXPECT_EQ(
        warnings,
        QStringList({QStringLiteral("More than one person in your staff list is called 'Sam Roy', so row 6's 'Key "
                                    "Worker' could not be matched to one of them and was left unset. Rename them so "
                                    "they can be told apart, or set this by hand."),
                     QStringLiteral("Row 7: 'Key Worker' names 'Zed', who is not in your staff list — left unset. "
                                    "Import the Staff sheet first, and check the spelling matches.")}));
    // With no ambiguous names there is no sentence to build, so callers get null and not an empty
    // warning.
    EXPECT_EQ(ExcelService::staffNameAmbiguityWarning({}, QStringLiteral("row 2's Regular Staff")), std::nullopt);
}

TEST(ExcelServiceReaders, PatternsAndBranchesByName)
{
    const QList<ShiftPattern> patterns{
        ShiftPattern(ShiftPattern::Fields{QStringLiteral("p1"), QStringLiteral("AM"), QStringLiteral("08:00"),
                                          QStringLiteral("14:00")}),
        ShiftPattern(ShiftPattern::Fields{QStringLiteral("p2"), QStringLiteral("am"), QStringLiteral("07:00"),
                                          QStringLiteral("13:00")}),
        ShiftPattern(ShiftPattern::Fields{QStringLiteral("p3"), QStringLiteral("Afternoon"), QStringLiteral("14:00"),
                                          QStringLiteral("20:00")})};
    // p1 and p2 differ only in case and the later one is returned. A search that ignored case and
    // stopped at its first hit would give p1.
    EXPECT_EQ(ExcelService::resolveShiftPatternIdByName(patterns, {QStringLiteral("am"), QStringLiteral("morning")}),
              QStringLiteral("p2"));
    // No pattern is called "pm", so the alternative name finds p3.
    EXPECT_EQ(ExcelService::resolveShiftPatternIdByName(patterns, {QStringLiteral("pm"), QStringLiteral("afternoon")}),
              QStringLiteral("p3"));
    EXPECT_EQ(ExcelService::resolveShiftPatternIdByName(patterns, {QStringLiteral("night")}), std::nullopt);

    // Once case and the trailing space are ignored, s2 and s3 have the same name.
    const QList<SiteModel> sites{site(QStringLiteral("s1"), QStringLiteral("North")),
                                 site(QStringLiteral("s2"), QStringLiteral("South"), true),
                                 site(QStringLiteral("s3"), QStringLiteral("south "))};
    using Match = QPair<std::optional<QString>, BranchNameMatch>;
    EXPECT_EQ(ExcelService::resolveBranchIdByName(sites, QStringLiteral("north")),
              Match(QStringLiteral("s1"), BranchNameMatch::matched));
    // Neither the exact spelling nor the default flag of s2 settles the tie, so no id is returned.
    EXPECT_EQ(ExcelService::resolveBranchIdByName(sites, QStringLiteral("South")),
              Match(std::nullopt, BranchNameMatch::ambiguous));
    EXPECT_EQ(ExcelService::resolveBranchIdByName(sites, QStringLiteral("West")),
              Match(std::nullopt, BranchNameMatch::unknown));
    // The flagged branch wins over the one that comes first in the list.
    EXPECT_EQ(ExcelService::_defaultBranch(sites)->id(), QStringLiteral("s2"));
    // North alone carries no default flag, and it is still returned. An empty list gives null, so
    // a caller must check before using the result.
    EXPECT_EQ(ExcelService::_defaultBranch(sites.mid(0, 1))->id(), QStringLiteral("s1"));
    EXPECT_EQ(ExcelService::_defaultBranch({}), std::nullopt);
    // Names are shown as stored, so the trailing space of "south " stays visible.
    EXPECT_EQ(ExcelService::_branchNameList(sites), QStringLiteral("'North', 'South', 'south '"));
    // The name is trimmed and lower-cased, but the month and day are not padded. A key built
    // elsewhere with "2026-09-05" would not match this one.
    EXPECT_EQ(ExcelService::_trainingSessionKey(QStringLiteral(" First Aid"), QDate(2026, 9, 5)),
              QStringLiteral("first aid|2026-9-5"));
}

TEST(ExcelServiceReaders, SheetsAreChosenByWordsInTheirNames)
{
    Workbook book;
    for (const char *name : {"Sheet1", "Shift staff rota", "Service users", "Training 2026"})
        book.sheets.push_back(WorkbookSheet{QString::fromUtf8(name), true, {}});
    // "shift" and "staff" both lead to the same sheet, because its name contains both words.
    EXPECT_EQ(ExcelService::sheetNamed(book, {QStringLiteral("shift")})->name, QStringLiteral("Shift staff rota"));
    EXPECT_EQ(ExcelService::sheetNamed(book, {QStringLiteral("staff")})->name, QStringLiteral("Shift staff rota"));
    // No sheet name contains "client", so the search falls through to the next word.
    EXPECT_EQ(ExcelService::sheetNamed(book, {QStringLiteral("client"), QStringLiteral("service")})->name,
              QStringLiteral("Service users"));
    // A missing sheet is a null pointer, so real callers must test it before reading the name.
    EXPECT_EQ(ExcelService::sheetNamed(book, {QStringLiteral("rates")}), nullptr);
    // The first sheet counts whatever it is called. Later ones need a known word in their name, in
    // any case.
    EXPECT_TRUE(ExcelService::isImportSheet(QStringLiteral("Notes"), 0));
    EXPECT_FALSE(ExcelService::isImportSheet(QStringLiteral("Notes"), 1));
    EXPECT_TRUE(ExcelService::isImportSheet(QStringLiteral("TRAINING"), 3));
}
