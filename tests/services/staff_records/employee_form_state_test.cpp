// The employee dialog's rules that need no widget: typed numbers (C locale, finite), the Min/Max
// checks, holidays (a range across a clock change, the three-way merge), leaver badges and the past
// leaver on the UK calendar, the save's closing texts, the link-code and WhatsApp texts, role "Other",
// dial codes, and the register's filters and print subtitle.
#include "app/services/staff_records/employee_form_state.h"

#include "tests/support/record_builders.h"

#include <QTimeZone>

#include <ctime>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace EmployeeForm;

/// A permanent staff member in the General group, as the register lists one.
EmployeeModel person(const QString &id, const QString &name, const QString &role = u"Care Worker"_s)
{
    // The builder hands its default fields to this lambda, so what is set here is what the tests
    // below can rely on: 20 and 48 hours, permanent, General. No end date is set here, which is
    // why the leaver test can use this person as somebody who is staying.
    return testsupport::employee(id, name, role, [](EmployeeModel::Fields &f) {
        f.minHours = 20;
        f.maxHours = 48;
        f.employmentType = u"permanent"_s;
        f.assignedGroups = {u"General"_s};
    });
}

// Each text goes through readNumber, and anything that is not one complete finite number must give
// no value instead of a partial or infinite one. So "12abc" is refused outright rather than read
// as 12.
TEST(EmployeeFormNumbers, TypedNumbersAreReadInTheCLocaleAndMustBeFinite)
{
    struct Case
    {
        QString text;
        std::optional<double> read;
    };
    // Spaces around a number are accepted, so " 40 " reads as 40. A decimal comma is refused
    // because the C locale uses a point. "1e400" is well formed but lies beyond the range of a
    // double, so it must not come through as infinity. A blank text gives no value, not zero.
    const std::vector<Case> cases = {
        {u"37.5"_s, 37.5},          {u" 40 "_s, 40.0},         {u"1,5"_s, std::nullopt},
        {u"nan"_s, std::nullopt},   {u"inf"_s, std::nullopt},  {u"-inf"_s, std::nullopt},
        {u"1e400"_s, std::nullopt}, {QString(), std::nullopt}, {u"12abc"_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readNumber(c.text), c.read) << c.text.toStdString();
    EXPECT_EQ(fmtOptional(std::nullopt), QString());
    // fmtOptional drops an empty fraction, so 12.0 becomes "12" while 12.5 keeps its decimal.
    EXPECT_EQ(fmtOptional(12.0), u"12"_s);
    EXPECT_EQ(fmtOptional(12.5), u"12.5"_s);
    // Unlike fmtOptional, hoursText keeps one decimal place even for whole hours, so 40 is shown
    // as "40.0".
    EXPECT_EQ(hoursText(40), u"40.0"_s);
    EXPECT_EQ(hoursText(37.5), u"37.5"_s);
    // An entitlement of zero is shown as a blank, not as "0".
    EXPECT_EQ(entitlementText(0), QString());
    EXPECT_EQ(entitlementText(28), u"28"_s);
}

// Each field is first checked alone for being a number, not negative and within a week. The order
// check then compares the two, with defaults standing in for a blank field, and puts its error on
// Min.
TEST(EmployeeFormNumbers, MinAndMaxHoursAreCheckedLikeContractHoursAndInOrder)
{
    struct Case
    {
        QString min, max;
        std::optional<QString> minError, maxError;
    };
    const std::optional<QString> none;
    // In the last two rows one field is blank, yet the order check still applies. A Min of 50 is
    // compared with the default 48 and fails; a blank Min counts as 20, which is more than the Max
    // of 10. Both fields blank means 20 against 48, which passes.
    const std::vector<Case> cases = {
        {QString(), QString(), none, none},
        {u"16"_s, u"40"_s, none, none},
        {u"abc"_s, u"40"_s, u"Enter a number of hours, e.g. 37.5"_s, none},
        {u"nan"_s, u"40"_s, u"Enter a number of hours, e.g. 37.5"_s, none},
        {u"10"_s, u"inf"_s, none, u"Enter a number of hours, e.g. 37.5"_s},
        {u"-1"_s, u"40"_s, u"Enter a non-negative number"_s, none},
        {u"20"_s, u"170"_s, none, u"A week has 168 hours"_s},
        {u"41"_s, u"40"_s, u"Min Hrs cannot be more than Max Hrs"_s, none},
        {u"50"_s, QString(), u"Min Hrs cannot be more than Max Hrs"_s, none}, // blank Max is 48
        {QString(), u"10"_s, u"Min Hrs cannot be more than Max Hrs"_s, none}, // blank Min is 20
    };
    for (const Case &c : cases) {
        const auto [minError, maxError] = validateMinMax(c.min, c.max);
        EXPECT_EQ(minError, c.minError) << c.min.toStdString() << " / " << c.max.toStdString();
        EXPECT_EQ(maxError, c.maxError) << c.min.toStdString() << " / " << c.max.toStdString();
    }
}

// The range has to be walked by calendar date. 29 March 2026 has 23 hours in the UK, so stepping
// 24 hours at a time from local midnight would drift off midnight after that day.
TEST(EmployeeFormHolidays, ARangeAddsEachMissingCalendarDayOnceAcrossAClockChange)
{
    // The starting list is deliberately out of order, and 30 March already lies inside the range.
    // The result must come back sorted, with 28, 29 and 31 March added and 30 March still there
    // once.
    QList<QDate> holidays{QDate(2026, 3, 30), QDate(2026, 3, 27)};
    addHolidayRange(holidays, QDate(2026, 3, 28), QDate(2026, 3, 31)); // summer time starts on 29 March
    EXPECT_EQ(holidays, (QList<QDate>{QDate(2026, 3, 27), QDate(2026, 3, 28), QDate(2026, 3, 29), QDate(2026, 3, 30),
                                      QDate(2026, 3, 31)}));
    // Adding a day that is already held changes nothing, and a new early day goes to its sorted
    // place at the front. Five days plus one new one gives the six expected below.
    addHoliday(holidays, QDate(2026, 3, 29));
    addHoliday(holidays, QDate(2026, 3, 1));
    EXPECT_EQ(holidays.size(), 6);
    EXPECT_EQ(holidays.front(), QDate(2026, 3, 1));
}

TEST(EmployeeFormHolidays, TheMergeKeepsOthersChangesAndAppliesTheDialogs)
{
    // The arguments are the dialog's list, the list as it was when the dialog opened, and the list
    // stored now. The dialog's own additions and removals come from comparing the first two and
    // are applied to the third. In the first check that is "add c, remove b", so {b, d} becomes
    // {c, d}, and a stays gone although the dialog still lists it.
    const QDate a(2026, 5, 1), b(2026, 5, 2), c(2026, 5, 3), d(2026, 5, 4), e(2026, 5, 5);
    // Opened with a, b; the dialog removed b and added c; meanwhile someone else added d and removed a.
    EXPECT_EQ(mergeHolidays({a, c}, {a, b}, {b, d}), (QList<QDate>{c, d}));
    // Nothing changed meanwhile: the dialog's list.
    EXPECT_EQ(mergeHolidays({e, a}, {a}, {a}), (QList<QDate>{a, e}));
    // A day both the dialog and someone else added is kept once.
    EXPECT_EQ(mergeHolidays({a, c}, {a}, {a, c}), (QList<QDate>{a, c}));
}

// The same end dates must give the same badges whichever zone the machine runs in. Midnight UTC on
// 10 March is still the evening of 9 March in New York, so reading the local date there would turn
// somebody leaving today into somebody who has left.
TEST(EmployeeFormLeavers, BadgesAndPastLeaversFollowTheUkCalendar)
{
    const QByteArray zoneBefore = qgetenv("TZ");
    for (const char *zone : {"Europe/London", "UTC", "America/New_York"}) {
        qputenv("TZ", zone);
        tzset();
        SCOPED_TRACE(zone);
        // Today is passed to the functions under test, so the expected badges do not depend on
        // when the test runs.
        const QDate today(2026, 3, 10);
        struct Case
        {
            QDateTime end;
            std::optional<QString> badge;
            bool past;
        };
        // The list is built inside the loop, after tzset, so the dates given without a zone mean
        // midnight in the zone being tried. An end date equal to today still counts as leaving; a
        // person becomes a past leaver on the day after.
        const std::vector<Case> cases = {
            {QDateTime(QDate(2026, 3, 10), QTime(0, 0), QTimeZone::utc()), u"Leaving 10 Mar"_s, false},
            {QDateTime(QDate(2026, 3, 10), QTime(0, 0)), u"Leaving 10 Mar"_s, false}, // local midnight
            {QDateTime(QDate(2026, 4, 2), QTime(0, 0), QTimeZone::utc()), u"Leaving 2 Apr"_s, false},
            {QDateTime(QDate(2026, 3, 9), QTime(0, 0), QTimeZone::utc()), u"Left 9 Mar 2026"_s, true},
            {QDateTime(QDate(2025, 12, 31), QTime(0, 0)), u"Left 31 Dec 2025"_s, true},
        };
        for (const Case &c : cases) {
            EmployeeModel::Fields f;
            f.id = u"e"_s;
            f.name = u"Ann"_s;
            f.serviceEndDate = c.end;
            const EmployeeModel e(f);
            EXPECT_EQ(leaverBadge(e, today), c.badge) << c.end.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(isPastLeaver(e, today), c.past) << c.end.toString(Qt::ISODate).toStdString();
        }
        // With no end date there is no badge at all, rather than an empty one.
        EXPECT_FALSE(leaverBadge(person(u"x"_s, u"Ben"_s), today).has_value());
    }
    qputenv("TZ", zoneBefore);
    tzset();
}

// The name is marked "(a past leaver)" when the end date lies before the given day, here 31
// January 2025 against 10 March 2026. The matching value follows in brackets.
TEST(EmployeeFormTexts, DuplicateConfirmationNamesAPastLeaver)
{
    EmployeeModel::Fields f;
    f.id = u"old"_s;
    f.name = u"Ann Lee"_s;
    f.serviceEndDate = QDateTime(QDate(2025, 1, 31), QTime(0, 0), QTimeZone::utc());
    const DuplicateStaffMatch leaver{EmployeeModel(f), DuplicateStaffField::email, u"ann@example.org"_s};
    EXPECT_EQ(
        duplicateText(leaver, QDate(2026, 3, 10)),
        u"Ann Lee (a past leaver) already has the same email address (ann@example.org).\n\nIf this is the same person, "
        u"go "
        u"back and edit their existing record instead of adding a second one. If they really are two different people, "
        u"you can save this anyway."_s);
    // With no end date the leaver note is left out, and with an empty matched value the brackets
    // are left out too.
    const DuplicateStaffMatch current{person(u"b"_s, u"Ben Ray"_s), DuplicateStaffField::phone, QString()};
    EXPECT_TRUE(
        duplicateText(current, QDate(2026, 3, 10)).startsWith(u"Ben Ray already has the same mobile number.\n\n"_s));
}

// The text is put together from what failed. With no failure it is a plain success line; with one
// or more it names each and ends by asking for a re-save, and the warning flag is set.
TEST(EmployeeFormTexts, SaveReportsNameWhatDidNotReachTheServer)
{
    struct Case
    {
        // These are passed to saveReport in this order. The first picks "added" or "updated", the
        // second says whether the pay terms reached the server, and the third whether the save
        // carried an end date. With an end date, a failed push is reported as access still being
        // active instead of as missing pay details.
        bool added, pushed, endDate;
        // The name of the site that a refused move was aiming for; none means there is no failed
        // move to report.
        std::optional<QString> move;
        QString text;
        bool warning;
    };
    const std::vector<Case> cases = {
        {true, true, false, std::nullopt, u"Ann Lee added successfully"_s, false},
        {false, true, false, std::nullopt, u"Ann Lee updated successfully"_s, false},
        {false, false, false, std::nullopt,
         u"Ann Lee updated, but their pay and contract details could not be sent to Ostrail. Re-save to retry."_s,
         true},
        {false, false, true, std::nullopt,
         u"Ann Lee updated, but THIS PERSON HAS NOT BEEN OFFBOARDED — their Ostrail access is still active, because "
         u"the leaver "
         u"date did not reach the server. Re-save to retry."_s,
         true},
        {false, true, false, u"North Hub"_s,
         u"Ann Lee updated, but they could not be moved to North Hub and are still at their previous site. Re-save to retry."_s,
         true},
        {true, false, false, u"no site"_s,
         u"Ann Lee added, but they could not be moved to no site and are still at their previous site; and their pay "
         u"and contract "
         u"details could not be sent to Ostrail. Re-save to retry."_s,
         true},
    };
    for (const Case &c : cases) {
        const SaveReport r = saveReport(u"Ann Lee"_s, c.added, c.pushed, c.endDate, c.move);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.warning, c.warning);
    }
    // The three answers are no site chosen, a site found by its id, and an id that is not in the
    // list. The last gets a general phrase, so a raw id is not put in front of the user.
    const QList<SiteModel> sites{SiteModel(SiteModel::Fields{.id = u"s1"_s, .name = u"North Hub"_s})};
    EXPECT_EQ(branchNameFor(std::nullopt, sites), u"no site"_s);
    EXPECT_EQ(branchNameFor(u"s1"_s, sites), u"North Hub"_s);
    EXPECT_EQ(branchNameFor(u"gone"_s, sites), u"the site you chose"_s);
}

TEST(EmployeeFormTexts, LinkCodeAndWhatsAppLines)
{
    EXPECT_EQ(linkCodeValidity(std::nullopt),
              u"Connects one device. Valid until it expires or you generate a new one."_s);
    const QDateTime expiry(QDate(2026, 3, 11), QTime(9, 5));
    EXPECT_EQ(linkCodeValidity(expiry),
              u"Connects one device. Valid until 11 Mar 2026, 09:05 or until you generate a new one."_s);
    // The first argument has three states: none is "not stated", false is "no WhatsApp", and true
    // leads on to the last message.
    EXPECT_EQ(deliveryStatusLine(std::nullopt, std::nullopt, std::nullopt), u"WhatsApp not stated"_s);
    EXPECT_EQ(deliveryStatusLine(false, std::nullopt, std::nullopt), u"No WhatsApp on this number"_s);
    const QString line = deliveryStatusLine(true, u"FAILED"_s, QDateTime(QDate(2026, 3, 2), QTime(14, 30)));
    // The checks cover how the line begins and ends, leaving the wording of the status in the
    // middle open.
    EXPECT_TRUE(line.startsWith(u"Has WhatsApp · last message "_s)) << line.toStdString();
    EXPECT_TRUE(line.endsWith(u" 2 Mar 14:30"_s)) << line.toStdString();
}

TEST(EmployeeFormState, OpeningFillsRoleChoiceDialCodesAndDefaults)
{
    const QStringList roles{u"Care Worker"_s, u"Senior Carer"_s, u"Other"_s};
    const EmployeeFormState fresh = EmployeeFormState::forNew(roles);
    // A new form takes the first role in the list and the default hours, but leaves the employment
    // type unset so that it has to be chosen.
    EXPECT_EQ(fresh.role, u"Care Worker"_s);
    EXPECT_EQ(fresh.minHours, 20);
    EXPECT_EQ(fresh.maxHours, 48);
    EXPECT_EQ(fresh.groups, QStringList{u"General"_s});
    EXPECT_FALSE(fresh.employmentType.has_value());

    EmployeeModel::Fields f = person(u"a"_s, u"Ann"_s, u"Night Concierge"_s).fields();
    f.phone = u"+447700900456"_s;
    // A stored record without an employment type opens as "permanent", whereas a new form leaves
    // it empty.
    f.employmentType.reset();
    const EmployeeFormState opened = EmployeeFormState::forExisting(EmployeeModel(f), roles, u"s1"_s);
    // The stored role is not in the list, so the choice falls to "Other" while the role keeps its
    // own text. Both are needed: the one selects the entry, the other fills the free text.
    EXPECT_EQ(opened.roleChoice, u"Other"_s);
    EXPECT_EQ(opened.role, u"Night Concierge"_s);
    EXPECT_EQ(opened.dialCode.isoCode, u"GB"_s);
    EXPECT_EQ(opened.nationalNumber, u"7700900456"_s);
    EXPECT_EQ(opened.employmentType, std::optional<QString>(u"permanent"_s));
    EXPECT_EQ(opened.chosenBranch, std::optional<QString>(u"s1"_s));

    // Ireland: the national number's leading 0 is dropped.
    DialCode ireland;
    for (const DialCode &code : dialCodes())
        if (code.isoCode == u"IE"_s)
            ireland = code;
    // The spaces are removed as well, so "085 123 4567" becomes 851234567 behind +353. If the loop
    // found no Irish entry, this check would fail on the empty dial code.
    EXPECT_EQ(composeE164(ireland, u"085 123 4567"_s), u"+353851234567"_s);
}

// A field cleared in the dialog must be written as none and not fall back to the stored value.
// Fields the dialog does not show must be taken over from the record passed to buildRecord.
TEST(EmployeeFormState, AnEditWritesNoneOverStoredPayAndKeepsWhatTheDialogDoesNotShow)
{
    EmployeeModel::Fields f = person(u"a"_s, u"Ann"_s).fields();
    f.hourlyRate = 12.5;
    f.colorValue = 0xFF112233;
    f.isGeneralTeamLeader = true;
    const EmployeeModel stored(f);
    EmployeeFormState s = EmployeeFormState::forExisting(stored, {u"Care Worker"_s}, std::nullopt);
    s.hourlyRate.reset();
    s.name = u"Ann Lee"_s;
    // The holidays are passed separately from the form, which lets a caller merge them with the
    // stored days first.
    const EmployeeModel written = s.buildRecord(stored, {QDate(2026, 6, 1)});
    EXPECT_FALSE(written.hourlyRate().has_value());
    EXPECT_EQ(written.name(), u"Ann Lee"_s);
    EXPECT_EQ(written.colorValue(), 0xFF112233);
    EXPECT_TRUE(written.isGeneralTeamLeader());
    ASSERT_EQ(written.holidays().size(), 1);
    EXPECT_EQ(storedDate(written.holidays().front()), QDate(2026, 6, 1));
}

TEST(EmployeeFormFilters, SearchStatusAndGroupAndThePrintSubtitle)
{
    EmployeeModel::Fields jo = person(u"1"_s, u"Joanne Hill"_s).fields();
    EmployeeModel::Fields anna = person(u"2"_s, u"ANNA Shah"_s).fields();
    // Status is compared with its case: the lower-case "active" does not match the filter
    // "Active", so this person is missing from that result. The name search ignores case.
    anna.contractStatus = u"active"_s;
    anna.assignedGroups = {u"Night Shift"_s};
    const QList<EmployeeModel> staff{EmployeeModel(jo), EmployeeModel(anna), person(u"3"_s, u"Ben Ray"_s)};
    const auto ids = [](const QList<EmployeeModel> &list) {
        QStringList out;
        for (const auto &e : list)
            out << e.id();
        return out;
    };
    EXPECT_EQ(ids(applyFilters(staff, u"ann"_s, std::nullopt, std::nullopt)), (QStringList{u"1"_s, u"2"_s}));
    // The search text is used as typed, trailing space included. Both names have a further letter
    // after "ann", so "ann " matches neither.
    EXPECT_EQ(ids(applyFilters(staff, u"ann "_s, std::nullopt, std::nullopt)), QStringList{});
    EXPECT_EQ(ids(applyFilters(staff, QString(), u"Active"_s, std::nullopt)), (QStringList{u"1"_s, u"3"_s}));
    EXPECT_EQ(ids(applyFilters(staff, QString(), std::nullopt, u"Night Shift"_s)), QStringList{u"2"_s});
    EXPECT_EQ(reportSubtitle(3, QString(), std::nullopt, std::nullopt), u"3 staff"_s);
    // The subtitle trims the search text before quoting it, and lists the active filters in the
    // order search, status, group.
    EXPECT_EQ(reportSubtitle(1, u" ann "_s, u"Active"_s, u"Weekend"_s),
              u"1 staff · filtered by search \"ann\", status Active, group Weekend"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
