// The shared report formatters and the people-register and rota row builders.
#include "app/models/employee_model.h"
#include "app/models/care_notes/care_note_records.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/shift_type_models.h"
#include "app/models/site_model.h"
#include "app/models/compliance/training_model.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/core/reports/report_format.h"
#include "app/services/core/reports/rota_report_rows.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace reportfmt;

TEST(ReportFormat, TextFormatters)
{
    // Each row holds a finished call and its expected text, so one loop serves all the formatters.
    // The edge cases are the point: "___" has no words and stays as it is, while a trailing
    // underscore vanishes. An unlisted leave type such as " compassionate " is trimmed and
    // capitalised. 7.26 rounds to one decimal, 7.3, and 40.0 loses its decimals. In
    // "max2ShiftsPerDay" only capitals start a new word, so the digit stays attached: "Max2 shifts
    // per day".
    const struct
    {
        QString got;
        QString want;
    } cases[] = {
        {orDash(u"  x  "_s), u"x"_s},
        {orDash(u"   "_s), u"-"_s},
        {orDash(std::nullopt), u"-"_s},
        {humaniseEnum(u"under_review"_s), u"Under review"_s},
        {humaniseEnum(u"___"_s), u"___"_s},
        {humaniseEnum(u"live_in_"_s), u"Live in"_s},
        {humaniseEnum(u"peerAccepted"_s), u"PeerAccepted"_s},
        {humaniseEnum(u" "_s), u"-"_s},
        {reportfmt::employmentTypeLabel(u"zero_hours"_s), u"Zero Hours"_s},
        {reportfmt::employmentTypeLabel(u"agency"_s), u"Agency"_s},
        {reportfmt::employmentTypeLabel(std::nullopt), u"-"_s},
        {leaveTypeLabel(u"annual"_s), u"Annual Leave"_s},
        {leaveTypeLabel(u"family"_s), u"Family / Parental Leave"_s},
        {leaveTypeLabel(u"Sick"_s), u"Sick"_s},
        {leaveTypeLabel(u" compassionate "_s), u"Compassionate"_s},
        {leaveTypeLabel(u""_s), u"Leave"_s},
        {formatReportNumber(37.5), u"37.5"_s},
        {formatReportNumber(40.0), u"40"_s},
        {formatReportNumber(7.26), u"7.3"_s},
        {formatReportNumber(-2), u"-2"_s},
        {plural(1, u"member"_s, u"members"_s), u"1 member"_s},
        {plural(0, u"member"_s, u"members"_s), u"0 members"_s},
        {prettyParam(u"minRestHours"_s), u"Min rest hours"_s},
        {prettyParam(u"max2ShiftsPerDay"_s), u"Max2 shifts per day"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(ReportFormat, DatesInEnglish)
{
    const QDate d(2026, 3, 5);
    // shortDate pads the day to two digits and screenDate does not, so the two are not
    // interchangeable in a report.
    EXPECT_EQ(shortDate(d), u"05 Mar"_s);
    EXPECT_EQ(screenDate(d), u"5 Mar 2026"_s);
    EXPECT_EQ(screenDayMonth(d), u"5 Mar"_s);
    EXPECT_EQ(dayAndDate(d), u"Thu 05 Mar"_s);
    EXPECT_EQ(screenTime(QTime(7, 30)), u"07:30"_s);
    // formatDateRangeLabel collapses equal ends into one date. dateOrRangeLabel, further down,
    // does not: it prints "5 Mar - 5 Mar 2026" and gives a single date only when there is no end.
    EXPECT_EQ(formatDateRangeLabel(d, d), u"05 Mar"_s);
    EXPECT_EQ(formatDateRangeLabel(d, QDate(2026, 3, 11)), u"05 Mar - 11 Mar"_s);
    // Dates are compared, not texts: a year apart is a range, and both ends carry their year.
    EXPECT_EQ(formatDateRangeLabel(d, QDate(2027, 3, 5)), u"05 Mar 2026 - 05 Mar 2027"_s);
    // Only six days apart, but the range crosses New Year, so both ends need their year. What
    // matters is whether the years differ, not how long the range is.
    EXPECT_EQ(formatDateRangeLabel(QDate(2025, 12, 28), QDate(2026, 1, 3)), u"28 Dec 2025 - 03 Jan 2026"_s);
    EXPECT_EQ(dateOrRangeLabel(d, std::nullopt), u"5 Mar 2026"_s);
    EXPECT_EQ(dateOrRangeLabel(d, d), u"5 Mar - 5 Mar 2026"_s);
    EXPECT_EQ(dateOrRangeLabel(d, QDate(2026, 3, 7)), u"5 Mar - 7 Mar 2026"_s);
}

TEST(ReportFormat, NumberedItems)
{
    // An empty list still yields one row, with "-" in place of a number, so the section shows the
    // given text instead of nothing.
    EXPECT_EQ(numberedItemRows({}, u"None"_s), (QList<ReportRow>{{u"-"_s, u"None"_s}}));
    EXPECT_EQ(numberedItemRows({u"a"_s, u"b"_s}, u"None"_s), (QList<ReportRow>{{u"1"_s, u"a"_s}, {u"2"_s, u"b"_s}}));
}

// Sets only id, name and role and leaves all else at the model's defaults. Several expectations
// rest on those defaults, such as "Still employed" for Bob.
EmployeeModel employee(const QString &id, const QString &name, const QString &role = {})
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.role = role;
    return EmployeeModel(f);
}

// An empty location matters to the tests: it decides the address text in the client rows and the
// section a client falls into on the rota grid.
ServiceUserModel client(const QString &id, const QString &name, const QString &location = {})
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = name;
    f.location = location;
    return ServiceUserModel(f);
}

ShiftPattern pattern(const QString &id, const QString &name, const QString &start = u"08:00"_s,
                     const QString &end = u"20:00"_s, const QString &type = u"standard"_s)
{
    // The fields are filled by position, so the arguments must keep the order in which Fields
    // declares them.
    return ShiftPattern(ShiftPattern::Fields{id, name, start, end, ShiftPattern::defaultColorValue, type});
}

TEST(PeopleRows, Staff)
{
    EmployeeModel::Fields f;
    f.name = u"Ann Hughes"_s;
    // A role of spaces only counts as missing and shows as "-".
    f.role = u"  "_s;
    f.employmentType = u"self_employed"_s;
    f.contractHours = 37.5;
    // Zero is a real value here, not an absent one: the hours column must read "0 / 48" and not
    // show a dash.
    f.minHours = 0;
    f.maxHours = 48;
    f.startDate = QDateTime(QDate(2024, 1, 5), QTime(0, 0));
    f.serviceEndDate = QDateTime(QDate(2026, 2, 28), QTime(0, 0));
    f.email = u"ann@example.org"_s;
    const auto rows = reportrows::buildStaffReportRows({EmployeeModel(f), employee(u"b"_s, u"Bob"_s, u"Nurse"_s)});
    ASSERT_EQ(rows.size(), 2);
    // The whole row is compared, which pins the column order. Having a leaving date changes that
    // one column to "LEFT 28 Feb 2026"; the last column still reads "Active".
    EXPECT_EQ(rows[0], (ReportRow{u"Ann Hughes"_s, u"-"_s, u"Self Employed"_s, u"37.5"_s, u"0 / 48"_s, u"05 Jan 2024"_s,
                                  u"LEFT 28 Feb 2026"_s, u"-"_s, u"ann@example.org"_s, u"-"_s, u"Active"_s}));
    // Bob has neither start nor end date. The missing start shows as "-", whereas the missing end
    // is spelled out as "Still employed".
    EXPECT_EQ(rows[1][5], u"-"_s);
    EXPECT_EQ(rows[1][6], u"Still employed"_s);
    EXPECT_TRUE(reportrows::buildStaffReportRows({}).isEmpty());
}

TEST(PeopleRows, ClientsGroupsAndTeamLeaders)
{
    ServiceUserModel::Fields f;
    f.id = u"c1"_s;
    f.name = u"Mrs Smith"_s;
    // The keys are shift pattern ids. "day" is found among the patterns passed below and shows its
    // name, while "gone" has no pattern and falls back to the bare id: "Day(2) · gone(1)". A
    // deleted pattern thus stays visible in the report.
    f.shiftStaffingRequirements = {{u"day"_s, 2}, {u"gone"_s, 1}};
    // "nobody" matches no employee in the staff list, to show what becomes of an id that can't be
    // resolved.
    f.assignedStaffIds = {u"e1"_s, u"nobody"_s};
    f.teamLeaderId = u"e1"_s;
    const ServiceUserModel withShifts(f);
    const ServiceUserModel bare = client(u"c2"_s, u"Mr Jones"_s, u"North"_s);
    const auto rows = reportrows::buildClientsReportRows({withShifts, bare}, {pattern(u"day"_s, u"Day"_s)});
    EXPECT_EQ(rows[0], (ReportRow{u"Mrs Smith"_s, u"No address provided"_s, u"General"_s, u"-"_s,
                                  u"Day(2) \u00B7 gone(1)"_s, u"2"_s}));
    EXPECT_EQ(rows[1][4], u"No shifts assigned"_s);

    const QList<EmployeeModel> staff{employee(u"e1"_s, u"Ann"_s, u"Carer"_s)};
    const auto sections = reportrows::buildGroupMembersSections({withShifts, bare}, staff);
    ASSERT_EQ(sections.size(), 2);
    // The count covers assigned ids, not employees found, so the unresolved id is included and the
    // title agrees with the two rows beneath it.
    EXPECT_EQ(sections[0].title, u"Mrs Smith \u2014 2 members"_s);
    EXPECT_EQ(sections[0].rows, (QList<ReportRow>{{u"Ann"_s, u"Carer"_s}, {u"Unknown staff member"_s, u"-"_s}}));
    EXPECT_EQ(sections[1].title, u"Mr Jones \u2014 0 members"_s);
    // A client without staff keeps its section, with a title saying 0 members and no rows.
    EXPECT_TRUE(sections[1].rows.isEmpty());

    const auto leaders = reportrows::buildTeamLeaderAssignmentRows({withShifts, bare}, staff);
    // The leader's name is looked up in the staff list through teamLeaderId: "e1" becomes Ann.
    // With no leader set, the column reads "None", not a dash.
    EXPECT_EQ(leaders[0], (ReportRow{u"Mrs Smith"_s, u"-"_s, u"Ann"_s}));
    EXPECT_EQ(leaders[1], (ReportRow{u"Mr Jones"_s, u"North"_s, u"None"_s}));
    EXPECT_EQ(reportrows::buildGeneralTeamLeaderRows(staff)[0], (ReportRow{u"Ann"_s, u"Carer"_s, u"No"_s}));
}

TEST(PeopleRows, SitesAndShiftPatterns)
{
    // This site has both coordinates and a radius, so its row shows six decimals and "150m". The
    // third site has neither and gets the warning text instead.
    SiteModel::Fields a{
        .id = u"1"_s, .name = u"b site"_s, .latitude = 53.8, .longitude = -1.55, .geofenceRadiusMeters = 150};
    SiteModel::Fields b{.id = u"2"_s, .name = u"A site"_s, .needsSetup = true};
    SiteModel::Fields c{.id = u"3"_s, .name = u"B site"_s};
    // The labels differ only by case or first letter, to pin the sort: A is 65, B is 66 and b is
    // 98, so "b site" comes last although it is passed first.
    const auto sites = reportrows::buildSiteRows({SiteModel(a), SiteModel(b), SiteModel(c)});
    EXPECT_EQ(sites[0][0], u"A site"_s);
    EXPECT_EQ(sites[0][7], u"NEEDS SETUP"_s);
    EXPECT_EQ(sites[1][0], u"B site"_s); // character-code order: upper case first
    EXPECT_EQ(sites[1][5], u"Not set \u2014 check-in is not location-checked"_s);
    EXPECT_EQ(sites[2], (ReportRow{u"b site"_s, u"-"_s, u"-"_s, u"53.800000"_s, u"-1.550000"_s, u"150m"_s, u"-"_s,
                                   u"Complete"_s}));

    // The patterns are passed as Night, Whole, Short and come back in order of start time: 09:00,
    // 10:00, 22:00. The map holds break minutes by pattern id; Whole has no entry, which shows as
    // "None".
    const auto patterns =
        reportrows::buildShiftPatternReportRows({pattern(u"n"_s, u"Night"_s, u"22:00"_s, u"07:00"_s, u"Sleep_In"_s),
                                                 pattern(u"w"_s, u"Whole"_s, u"09:00"_s, u"09:00"_s, u""_s),
                                                 pattern(u"s"_s, u"Short"_s, u"10:00"_s, u"10:15"_s, u"night_shift"_s)},
                                                {{u"n"_s, 30}, {u"s"_s, 45}});
    // Equal start and end mean 24 hours, not zero, and an empty type is shown as "Standard".
    EXPECT_EQ(patterns[0],
              (ReportRow{u"Whole"_s, u"09:00"_s, u"09:00"_s, u"24h"_s, u"None"_s, u"24h"_s, u"Standard"_s}));
    // The shift lasts 15 minutes and its break 45. The paid time stops at 0h instead of going to
    // -0.5h. The type has no label of its own, so it is printed raw.
    EXPECT_EQ(patterns[1],
              (ReportRow{u"Short"_s, u"10:00"_s, u"10:15"_s, u"0.25h"_s, u"45m"_s, u"0h"_s, u"night_shift"_s}));
    // 22:00 to 07:00 passes midnight and makes 9 hours; less 30 minutes that is 8.5, printed with
    // two decimals as "8.50h", while whole hours have none. The type matches despite its capitals.
    EXPECT_EQ(patterns[2],
              (ReportRow{u"Night"_s, u"22:00"_s, u"07:00"_s, u"9h"_s, u"30m"_s, u"8.50h"_s, u"Sleep-in"_s}));
}

TEST(PeopleRows, AllowancesTrainingRulesAndNoteTypes)
{
    // The fixed time lies between the second and third history entries, 1 January and 1 April
    // 2026. That makes the states depend on this value and not on the day the test runs.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    ShiftTypeAllowance withHistory;
    withHistory.shiftType = u"sleep_in"_s;
    withHistory.label = u"Sleep-in"_s;
    // Amounts are in pence: 5000 prints as £50.00 and 123450 as £1,234.50.
    withHistory.history = {{QDateTime(QDate(2025, 4, 1), QTime(0, 0)), 5000, false},
                           {QDateTime(QDate(2026, 1, 1), QTime(0, 0)), 123450, true},
                           {QDateTime(QDate(2026, 4, 1), QTime(0, 0)), 6000, false}};
    ShiftTypeAllowance expected;
    expected.shiftType = u"on_call"_s;
    expected.label = u"On call"_s;
    expected.allowanceExpected = true;
    ShiftTypeAllowance unexpected;
    unexpected.label = u"Standby"_s;
    const auto allowances = reportrows::buildShiftTypeAllowanceRows({withHistory, expected, unexpected}, now);
    // Three types give four rows: three from the history and one for the type that expects an
    // allowance but has none. The type that neither has nor expects one adds no row.
    ASSERT_EQ(allowances.size(), 4);
    EXPECT_EQ(allowances[0], (ReportRow{u"Sleep-in"_s, u"1 Apr 2025"_s, u"\u00A350.00"_s, u"Superseded"_s}));
    EXPECT_EQ(allowances[1], (ReportRow{u"Sleep-in"_s, u"1 Jan 2026"_s, u"\u00A31,234.50"_s, u"Current"_s}));
    EXPECT_EQ(allowances[2][3], u"Not yet in force"_s);
    EXPECT_EQ(allowances[3], (ReportRow{u"On call"_s, u"-"_s, u"Not configured \u2014 nobody has decided"_s, u"-"_s}));

    // Filled by position: id, name, start, end, a text left empty, which prints as "-", and a list
    // whose size, 1, ends the row.
    const TrainingModel training(TrainingModel::Fields{u"t"_s,
                                                       u"First aid"_s,
                                                       QDateTime(QDate(2026, 3, 5), QTime(9, 0)),
                                                       QDateTime(QDate(2026, 3, 7), QTime(9, 0)),
                                                       u""_s,
                                                       {u"a"_s}});
    EXPECT_EQ(reportrows::buildTrainingReportRows({training})[0],
              (ReportRow{u"First aid"_s, u"5 Mar - 7 Mar 2026"_s, u"-"_s, u"1"_s}));

    // No ruleKey is set, so the row uses the config's own category and description.
    PriorityConfig::Fields unknown;
    unknown.category = u"Legacy level"_s;
    unknown.description = u"Old rule"_s;
    unknown.isEnabled = false;
    // minRestHours is written first but printed second: the parameters come out by key, with aFlag
    // ahead of it.
    unknown.params = DocMap{{u"minRestHours"_s, DocValue(qint64(11))}, {u"aFlag"_s, DocValue(true)}};
    const auto rules = reportrows::buildPriorityRuleReportRows({PriorityConfig(unknown)}, true);
    EXPECT_EQ(rules[0], (ReportRow{u"1"_s, u"Legacy level"_s, u"Old rule"_s, u"Off"_s,
                                   u"A flag: true \u00B7 Min rest hours: 11"_s}));
    // Taking the first always-on rule from the catalogue, and the expected title and description
    // from the same entry, keeps the test valid when rule texts change.
    const SchedulingRule &always =
        *std::find_if(SchedulingRuleCatalog::all().cbegin(), SchedulingRuleCatalog::all().cend(),
                      [](const SchedulingRule &r) { return r.alwaysOn; });
    PriorityConfig::Fields known;
    known.ruleKey = always.key;
    // The stored switch is off on purpose. An always-on rule must ignore it and still report "On".
    known.isEnabled = false;
    EXPECT_EQ(
        reportrows::buildPriorityRuleReportRows({PriorityConfig(known)}, false)[0],
        (ReportRow{u"\u2014"_s, always.title, always.description, u"On \u2014 cannot be switched off"_s, u"\u2014"_s}));

    // The three options cover the three origins: not built in gives "Your own type", opted in
    // gives "Added by you", and the remaining one is "Built-in".
    NoteTypeOption own;
    own.key = u"k"_s;
    own.label = u"zeta"_s;
    own.description = u""_s;
    own.isBuiltin = false;
    NoteTypeOption opted;
    opted.key = u"k2"_s;
    opted.label = u"Alpha"_s;
    opted.description = u"For falls"_s;
    opted.basis = u"Reg 12"_s;
    opted.isOptedIn = true;
    NoteTypeOption elsewhere;
    elsewhere.key = u"k3"_s;
    elsewhere.label = u"aardvark"_s;
    elsewhere.description = u""_s;
    elsewhere.isOfferedToThisSector = false;
    const auto notes = reportrows::buildNoteTypeReportRows({own, elsewhere, opted});
    // Types in use come first, by label, and the rest follow. That is why "aardvark", not offered
    // to this sector, ends up last despite its spelling.
    EXPECT_EQ(notes[0], (ReportRow{u"Alpha"_s, u"Added by you"_s, u"Yes"_s, u"For falls"_s, u"Reg 12"_s}));
    EXPECT_EQ(notes[1], (ReportRow{u"zeta"_s, u"Your own type"_s, u"Yes"_s, u"-"_s, u"None stated"_s}));
    EXPECT_EQ(notes[2], (ReportRow{u"aardvark"_s, u"Built-in"_s, u"No"_s, u"-"_s, u"None stated"_s}));
}

TEST(RotaRows, GridHeadingsSectionsAndListRows)
{
    QList<QDate> week;
    for (int i = 0; i < 7; ++i)
        week.append(QDate(2026, 3, 2).addDays(i)); // Monday
    // The odd values are deliberate: " Sleep_In " has spaces and capitals to be normalised, and
    // the third pattern has no name to take a heading letter from.
    const QList<ShiftPattern> patterns{pattern(u"d"_s, u"Day"_s),
                                       pattern(u"n"_s, u"Night"_s, u"20:00"_s, u"08:00"_s, u" Sleep_In "_s),
                                       pattern(u"x"_s, u""_s, u"10:00"_s, u"14:00"_s, u"night_shift"_s)};
    const QStringList headers = rotareport::buildRotaGridHeaders(week, patterns);
    // One client column plus 7 days times 3 patterns makes 22. Each heading joins the weekday to
    // the first letter of the pattern name, or "?" when the name is empty.
    ASSERT_EQ(headers.size(), 22);
    EXPECT_EQ(headers.mid(0, 4), (QStringList{u"Service User"_s, u"Mon D"_s, u"Mon N"_s, u"Mon ?"_s}));
    EXPECT_EQ(headers.last(), u"Sun ?"_s);

    // The client without a location sits between two from North, so grouping has to gather the
    // North clients across it.
    const QList<ServiceUserModel> clients{client(u"c1"_s, u"North A"_s, u"North"_s), client(u"c2"_s, u"Nowhere"_s),
                                          client(u"c3"_s, u"North B"_s, u"North"_s)};
    RotaAssignments assignments;
    // Keys are client id, date and pattern id joined by underscores. The first position has no
    // suffix; later ones add _1, _2 and so on. Position 2 is inserted before position 1 to show
    // that insertion order doesn't matter.
    assignments.insert(u"c1_2026-03-02_d"_s, employee(u"e1"_s, u"Ann"_s));
    assignments.insert(u"c1_2026-03-02_d_2"_s, employee(u"e2"_s, u"Bob"_s));
    assignments.insert(u"c1_2026-03-02_d_1"_s, employee(u"e3"_s, u"Cat"_s));
    assignments.insert(u"c3_2026-03-03_n_1"_s, employee(u"e2"_s, u"Bob"_s)); // second position only
    // A slot that exists but has nobody in it. It must not turn into a list row.
    assignments.insert(u"c2_2026-03-04_x"_s, std::nullopt);
    const auto sections = rotareport::buildRotaGridSections(assignments, clients, week, patterns);
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].title, u"North"_s);
    ASSERT_EQ(sections[0].rows.size(), 2);
    EXPECT_EQ(sections[0].rows[0][0], u"North A"_s);
    EXPECT_EQ(sections[0].rows[0][1], u"Ann\nCat\nBob"_s); // every position, in position order
    EXPECT_EQ(sections[0].rows[1][0], u"North B"_s);
    // Column 5 is the client column, plus 3 for Monday's patterns, plus 1 for Day on Tuesday,
    // which leads to Tuesday night.
    EXPECT_EQ(sections[0].rows[1][5], u"Bob"_s);
    // Clients without a location go into a section with an empty title, placed after the named
    // one.
    EXPECT_EQ(sections[1].title, QString());
    // Rows keep the full width of the headings even when no one is assigned, or later cells would
    // slip under the wrong day.
    EXPECT_EQ(sections[1].rows[0].size(), 22);

    const auto list = rotareport::buildRotaListRows(assignments, clients, week, patterns);
    // Three people on Monday and one on Tuesday give four rows, one per person, where the grid
    // puts Monday's three into a single cell.
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0], (ReportRow{u"Mon 02 Mar"_s, u"North A"_s, u"Day"_s, u"Standard"_s, u"Ann"_s}));
    EXPECT_EQ(list[2][4], u"Bob"_s);
    EXPECT_EQ(list[3], (ReportRow{u"Tue 03 Mar"_s, u"North B"_s, u"Night"_s, u"Sleep-in"_s, u"Bob"_s}));
}

} // namespace TAVRIN_UNIT
} // namespace
