// The right-to-work register's rules over a small organisation: each worker's verdict today, the five
// counts, the employment-type filter, the order of the rows and the printed subtitle.
#include "app/models/employee_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/core/worker_checks/right_to_work_register.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using RightToWorkCard::Tone;

// Checks the rules behind the right-to-work register on records built in memory, comparing exact
// texts, tones, counts and row order. organisation() makes ten workers in different positions, and
// buildRows joins them with checks, overrides and server facts; verdict, tiles, filtered and
// sortRows then work on those rows. Today is fixed at 1 December 2026, so wordings that depend on
// the day do not change with the clock. The printing tests call printSubtitle and printedRows
// directly, without the organisation.
const QDate kToday(2026, 12, 1);

EmployeeModel staff(const QString &id, const QString &name, std::optional<QString> type)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.employmentType = std::move(type);
    return EmployeeModel(f);
}

// A passed passport check. The follow-up date alone decides the permission type, time_limited with
// one and unlimited without, so the two fields cannot disagree.
RightToWorkCheckModel validCheck(const QString &staffId, std::optional<QDate> followUp = std::nullopt)
{
    RightToWorkCheckModel c;
    c.id = u"chk-"_s + staffId;
    c.staffId = staffId;
    c.checkType = u"manual_document"_s;
    c.documentType = u"uk_passport"_s;
    c.checkedOn = QDate(2025, 3, 3);
    c.permissionType = followUp ? u"time_limited"_s : u"unlimited"_s;
    c.outcome = u"pass"_s;
    c.statutoryExcuseEstablished = true;
    c.followUpDueOn = followUp;
    return c;
}

// The server's side of a worker, where nullopt leaves a fact unknown. The start is held as a
// date-time, so a given day becomes its first moment in local time.
RightToWorkScopeFacts facts(std::optional<QString> basis, std::optional<QString> type, std::optional<QDate> start)
{
    RightToWorkScopeFacts f;
    f.rtwContractBasis = std::move(basis);
    f.employmentType = std::move(type);
    if (start)
        f.startDate = start->startOfDay();
    return f;
}

// The four inputs of buildRows; facts is keyed by staff id, and a worker without an entry has no
// server facts.
struct Organisation
{
    QList<EmployeeModel> employees;
    QList<RightToWorkCheckModel> checks;
    QList<RightToWorkOverrideRecord> overrides;
    QHash<QString, RightToWorkScopeFacts> facts;
};

// The order of the workers matters: the verdict test pairs row i with expected line i, so a worker
// added or moved here needs the same change there, and in the tile counts and sorted order.
Organisation organisation()
{
    Organisation o;
    o.employees = {
        staff(u"own"_s, u"Olu Own"_s, u"permanent"_s),      staff(u"free"_s, u"Fran Free"_s, u"permanent"_s),
        staff(u"early"_s, u"Ezra Early"_s, u"permanent"_s), staff(u"soon"_s, u"Sian Soon"_s, u"permanent"_s),
        staff(u"later"_s, u"Leo Later"_s, u"permanent"_s),  staff(u"over"_s, u"Omar Over"_s, u"permanent"_s),
        staff(u"gap"_s, u"gail Gap"_s, u"permanent"_s),     staff(u"differs"_s, u"Dee Differs"_s, u"permanent"_s),
        staff(u"plain"_s, u"Pat Plain"_s, u"permanent"_s),  staff(u"none"_s, u"Nia None"_s, std::nullopt),
    };
    // early and differs carry a server type that clashes with the permanent of their staff record.
    // For early the server's agency type and September start decide the verdict; for differs the
    // clash itself is the verdict.
    o.facts.insert(u"own"_s, facts(u"own_account"_s, std::nullopt, std::nullopt));
    o.facts.insert(u"free"_s, facts(u"freelance"_s, std::nullopt, std::nullopt));
    o.facts.insert(u"early"_s, facts(std::nullopt, u"agency"_s, QDate(2026, 9, 15)));
    o.facts.insert(u"differs"_s, facts(std::nullopt, u"fixed_term"_s, std::nullopt));
    // The two follow-ups sit on either side of the warning limit: 60 days gives 30 January 2027, a
    // warning, and 61 days gives 31 January 2027, still a success.
    o.checks = {validCheck(u"soon"_s, kToday.addDays(60)), validCheck(u"later"_s, kToday.addDays(61)),
                validCheck(u"plain"_s)};
    RightToWorkOverrideRecord ov;
    ov.id = u"ov-1"_s;
    ov.staffId = u"over"_s;
    ov.reason = u"Paper check before the move"_s;
    ov.effectiveFrom = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    o.overrides = {ov};
    return o;
}

TEST(RightToWorkRegisterRules, EachWorkerGetsTheVerdictOfTheirPosition)
{
    const Organisation o = organisation();
    const QList<RightToWorkRegisterRow> rows =
        RightToWorkRegister::buildRows(o.employees, o.checks, o.overrides, o.facts, kToday);
    const std::pair<Tone, QString> expected[] = {
        {Tone::muted, u"Recorded as \"Working on their own account\" — this organisation owes no right to work check "
                      u"for them under the Scheme."_s},
        {Tone::muted, u"This app has no scope rule for this employment type."_s},
        {Tone::muted, u"Engaged on 15 Sep 2026, before this category came into scope on 01 Oct 2026."_s},
        {Tone::warning, u"Follow-up check due 30 Jan 2027."_s},
        {Tone::success, u"A valid check is on record. Follow-up due 31 Jan 2027."_s},
        {Tone::warning, u"No check recorded yet An override is on record, so shifts are not blocked."_s},
        {Tone::error, u"No check recorded yet"_s},
        // No basis, the server's type differs and there is no check: neither valid nor a gap.
        {Tone::muted, u"The employment type on the server differs from the staff record, so this app cannot say "
                      u"whether a check is required."_s},
        {Tone::success, u"A valid check is on record."_s},
        {Tone::muted, u"No employment type recorded — this app cannot say whether a check is required."_s},
    };
    // Stops here if the sizes differ, because the loop indexes the expected array by row number.
    ASSERT_EQ(rows.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows.at(i).employee.name().toStdString());
        const RightToWorkCard::StatusLine line = RightToWorkRegister::verdict(rows.at(i), kToday);
        EXPECT_EQ(line.text, expected[i].second);
        EXPECT_EQ(line.tone, expected[i].first);
    }

    // An agency worker without an engagement date, seen in 2025.
    Organisation before;
    // No facts are passed, so the staff record's own agency type decides.
    before.employees = {staff(u"a"_s, u"Ann Agency"_s, u"agency"_s)};
    const auto early = RightToWorkRegister::buildRows(before.employees, {}, {}, {}, QDate(2025, 6, 1));
    EXPECT_EQ(RightToWorkRegister::verdict(early.first(), QDate(2025, 6, 1)).text,
              u"Comes into scope on 01 Oct 2026."_s);
}

TEST(RightToWorkRegisterRules, TilesFiltersAndOrder)
{
    const Organisation o = organisation();
    // Six in scope and four out make the ten workers. differs is in scope but neither valid nor a
    // gap, so 3 valid and 2 without make only five; over counts as a gap despite its override.
    QList<RightToWorkRegisterRow> rows =
        RightToWorkRegister::buildRows(o.employees, o.checks, o.overrides, o.facts, kToday);

    // In scope: soon, later, over, gap, differs, plain. Valid: soon, later, plain (a check is needed).
    EXPECT_EQ(RightToWorkRegister::tiles(rows, kToday),
              (RightToWorkTiles{.inScope = 6, .validCheck = 3, .expiringSoon = 1, .noValidCheck = 2, .outOfScope = 4}));
    const auto bank = RightToWorkRegister::filtered(rows, u"bank"_s);
    EXPECT_TRUE(bank.isEmpty());
    EXPECT_EQ(RightToWorkRegister::tiles(bank, kToday), RightToWorkTiles{});
    // Only early matches, and by the server's type, as its staff record says permanent.
    EXPECT_EQ(RightToWorkRegister::filtered(rows, u"agency"_s).size(), 1);

    // Sorts in place: gap first, then over and soon, then the others in scope by name (Dee, Leo,
    // Pat), then those out of scope by name (Ezra, Fran, Nia, Olu).
    RightToWorkRegister::sortRows(rows, kToday);
    QStringList order;
    for (const auto &row : rows)
        order << row.employee.id();
    EXPECT_EQ(order, (QStringList{u"gap"_s, u"over"_s, u"soon"_s, u"differs"_s, u"later"_s, u"plain"_s, u"early"_s,
                                  u"free"_s, u"none"_s, u"own"_s}));
}

TEST(RightToWorkRegisterRules, ThePrintedSubtitleCountsChecksAndGaps)
{
    RightToWorkGapsSummary summary;
    summary.gaps = 2;
    summary.workersInScope = 5;
    // Without a summary the subtitle holds the number of checks alone; with one, the gaps are
    // added even when there are no checks.
    EXPECT_EQ(RightToWorkRegister::printSubtitle(1, std::nullopt), u"1 check"_s);
    EXPECT_EQ(RightToWorkRegister::printSubtitle(3, std::nullopt), u"3 checks"_s);
    EXPECT_EQ(RightToWorkRegister::printSubtitle(0, summary),
              u"0 checks · 2 of 5 workers in scope without a valid check"_s);
}

TEST(RightToWorkRegisterRules, PrintedChecksGoNewestFirstWithDashesAndTheExcuseSpelledOut)
{
    RightToWorkCheckModel older = validCheck(u"e1"_s);
    RightToWorkCheckModel share = validCheck(u"e2"_s, QDate(2027, 1, 5));
    share.checkType = u"online_share_code"_s;
    share.documentType.reset();
    // Printed as ******678: without its spaces the code has nine characters, and all but the last
    // three are starred.
    share.shareCode = u"W12 345 678"_s;
    share.shareCodeGeneratedOn = QDate(2026, 5, 1);
    share.checkedOn = QDate(2026, 5, 2);
    share.statutoryExcuseEstablished = false;
    RightToWorkCheckModel idsp = validCheck(u"gone"_s);
    idsp.checkType = u"idsp_digital"_s;
    idsp.documentType.reset();
    idsp.idspName = u"TrustID"_s;
    idsp.idspReference = u"T-9"_s;
    idsp.checkedOn = QDate(2025, 9, 9);
    const QHash<QString, QString> names{{u"e1"_s, u"Ann"_s}, {u"e2"_s, u"Bo"_s}};
    const QList<QStringList> rows = RightToWorkRegister::printedRows({older, share, idsp}, names);
    ASSERT_EQ(rows.size(), 3);
    struct Case
    {
        int row;
        int column;
        QString text;
    };
    // Row numbers count printed rows, not the input: 0 is share (May 2026), 1 is idsp (September
    // 2025), 2 is older (March 2025).
    const Case cases[] = {
        {0, 0, u"Bo"_s},          {0, 3, u"******678 (generated 01 May 2026)"_s},
        {0, 6, u"05 Jan 2027"_s}, {0, 9, u"NOT established"_s},
        {1, 0, u"-"_s}, // a staff id that names nobody
        {1, 3, u"-"_s},           {1, 7, u"TrustID / T-9"_s},
        {2, 0, u"Ann"_s},         {2, 2, u"03 Mar 2025"_s},
        {2, 5, u"-"_s},           {2, 7, u"-"_s},
        {2, 9, u"Established"_s},
    };
    // value() gives an empty string for an absent column, so a short row shows up as a mismatch.
    for (const Case &c : cases)
        EXPECT_EQ(rows[c.row].value(c.column), c.text) << c.row << "," << c.column;
    for (const QStringList &row : rows)
        EXPECT_EQ(row.size(), 10);
}

} // namespace TAVRIN_UNIT
} // namespace
