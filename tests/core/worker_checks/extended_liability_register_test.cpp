// The extended liability register's wording without a window: the arrangement card's date and missing
// lines, the printed subtitle and rows (their order and every cell), the scope-answer title with an answer
// the register does not know, the requirement form's interval and its checks, and the agency-worker rows.
#include "app/services/core/reports/worker_check_liability_rows.h"
#include "app/services/core/worker_checks/extended_liability_register.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

namespace reg = ExtendedLiabilityRegister;

// Builds an arrangement with just an id, a name, the labour supplier role and an optional list of
// missing requirement keys. Status, dates, description and notes stay at their defaults, so a test
// sets the fields it checks and can rely on the others being empty.
ExtendedLiabilityArrangement registerArrangement(const QString &id, const QString &name,
                                                 const QStringList &missing = {})
{
    ExtendedLiabilityArrangement a;
    a.id = id;
    a.counterpartyName = name;
    a.counterpartyRole = u"labour_supplier"_s;
    a.missingRequirements = missing;
    return a;
}

// An end date takes over the card's date line: the third case has both dates and expects only
// "Ended 30 Nov 2026", and the fourth shows that no start date is needed for it.
TEST(ExtendedLiabilityRegister, CardDateLineAndMissingLine)
{
    struct Case
    {
        std::optional<QDate> started, ended;
        QString expected;
    };
    const QList<Case> cases{
        {std::nullopt, std::nullopt, u"No start date recorded"_s},
        {QDate(2026, 3, 5), std::nullopt, u"Started 05 Mar 2026"_s},
        {QDate(2026, 3, 5), QDate(2026, 11, 30), u"Ended 30 Nov 2026"_s},
        {std::nullopt, QDate(2026, 1, 2), u"Ended 02 Jan 2026"_s},
    };
    // A default-constructed QLocale copies the current default, which is shared by the whole
    // process. It has to be put back after the loop or later tests would run in French. The loop
    // uses EXPECT rather than ASSERT, so a failed case still reaches the restore.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); // months stay English
    for (const Case &c : cases) {
        ExtendedLiabilityArrangement a = registerArrangement(u"a"_s, u"Agency"_s);
        a.startedOn = c.started;
        a.endedOn = c.ended;
        EXPECT_EQ(reg::cardDateLine(a), c.expected);
    }
    QLocale::setDefault(before);

    ExtendedLiabilityArrangement a = registerArrangement(u"a"_s, u"Agency"_s);
    // With nothing missing the result is nullopt, which is distinct from an empty line.
    EXPECT_EQ(reg::missingLine(a), std::nullopt);
    // Labels follow the order of the list, and a key without a label is shown as it stands, so a
    // new requirement still appears on the card. The card uses longer labels than the printed
    // rows, which say just "Written statement".
    a.missingRequirements = {u"written_statement"_s, u"identity_verification"_s, u"something_new"_s};
    EXPECT_EQ(reg::missingLine(a), u"No current record: Written statement of contractual terms, Identity "
                                   u"verification systems, something_new"_s);
}

TEST(ExtendedLiabilityRegister, PrintSubtitleCountsArrangementsAndGaps)
{
    // The id doubles as the name, because the subtitle depends only on how many arrangements there
    // are and how many of them have gaps.
    const auto a = [](const QString &id, bool missing) {
        return registerArrangement(id, id, missing ? QStringList{u"written_statement"_s} : QStringList{});
    };
    struct Case
    {
        QList<ExtendedLiabilityArrangement> held;
        QString expected;
    };
    // Exactly one arrangement takes the singular, while zero and three take the plural. The second
    // part counts arrangements with a gap, not missing requirements, and is left out when there
    // are none: of the last three, 1 and 3 have gaps, giving 2.
    const QList<Case> cases{
        {{}, u"0 arrangements"_s},
        {{a(u"1"_s, false)}, u"1 arrangement"_s},
        {{a(u"1"_s, true)}, u"1 arrangement · 1 with requirements NOT yet evidenced"_s},
        {{a(u"1"_s, true), a(u"2"_s, false), a(u"3"_s, true)},
         u"3 arrangements · 2 with requirements NOT yet evidenced"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reg::printSubtitle(c.held), c.expected);
}

TEST(ExtendedLiabilityRegister, PrintedRowsLeadWithTheMostMissingThenByName)
{
    ExtendedLiabilityArrangement full = registerArrangement(u"1"_s, u"Able Staffing"_s);
    full.status = u"all_requirements_recorded"_s;
    // The spaces around the note must be gone when it is joined to the status label with a dash in
    // the last expected row.
    full.statusNote = u"  All three recorded.  "_s;
    full.description = u"Night cover"_s;
    full.startedOn = QDate(2026, 3, 5);
    full.recordedRequirements = {u"written_statement"_s, u"substitution_controls"_s, u"identity_verification"_s};
    // By name this one would come last, but its two missing requirements put it first, which
    // proves that the count outranks the name.
    ExtendedLiabilityArrangement gaps =
        registerArrangement(u"2"_s, u"Zed Agency"_s, {u"written_statement"_s, u"identity_verification"_s});
    gaps.counterpartyRole = u"client_in_chain"_s;
    gaps.endedOn = QDate(2026, 6, 30);
    // A note of spaces counts as no note, so the status cell ends after its label with no dash.
    gaps.statusNote = u"   "_s;
    gaps.status = u"requirements_incomplete"_s;
    ExtendedLiabilityArrangement oneGap = registerArrangement(u"3"_s, u"Bee Bank"_s, {u"substitution_controls"_s});
    ExtendedLiabilityArrangement nameless = registerArrangement(u"4"_s, QString(), {u"substitution_controls"_s});

    EXPECT_EQ(reportrows::extendedLiabilityHeaders(),
              (QStringList{u"Counterparty"_s, u"Role"_s, u"Description"_s, u"Status"_s, u"Started"_s, u"Ended"_s,
                           u"Evidenced"_s, u"STILL MISSING"_s}));
    // The input order differs from the expected one. Missing counts of 0, 1, 2 and 1 must come out
    // as Zed Agency, the nameless one, Bee Bank, Able Staffing. The date format is handed in,
    // which is why the cells read "5 Mar 2026" where the card reads "05 Mar 2026".
    const QList<ReportRow> rows =
        reportrows::buildExtendedLiabilityRows({full, oneGap, gaps, nameless}, u"d MMM yyyy"_s);
    // ASSERT stops the test here, since the checks below index into the rows.
    ASSERT_EQ(rows.size(), 4);
    // An empty description and an unset start print as a dash, but an empty recorded list is
    // spelled out as "Nothing recorded". Several requirements share one cell, one to a line.
    EXPECT_EQ(rows[0],
              (ReportRow{u"Zed Agency"_s, u"Client in chain"_s, u"-"_s, u"Requirements incomplete"_s, u"-"_s,
                         u"30 Jun 2026"_s, u"Nothing recorded"_s, u"Written statement\nIdentity verification"_s}));
    EXPECT_EQ(rows[1][0], u"-"_s); // "" sorts before "Bee Bank"
    EXPECT_EQ(rows[2][0], u"Bee Bank"_s);
    // An unset end date reads "Still current" rather than a dash, and an empty missing list reads
    // "Nothing missing", so neither can be taken for an unfilled cell.
    EXPECT_EQ(rows[3],
              (ReportRow{u"Able Staffing"_s, u"Labour supplier"_s, u"Night cover"_s,
                         u"All requirements recorded — All three recorded."_s, u"5 Mar 2026"_s, u"Still current"_s,
                         u"Written statement\nSubstitution controls\nIdentity verification"_s, u"Nothing missing"_s}));
}

// Only the two known answers get a statement of their own. Anything else quotes the raw answer and
// sets the flag, and an empty answer is quoted as "(none)", so neither can pass for an end-user
// answer.
TEST(ExtendedLiabilityRegister, AnAnswerOutsideTheTwoIsNotReadAsEndUserOnly)
{
    struct Case
    {
        QString answer;
        QString text;
        bool unrecognised;
    };
    const QList<Case> cases{
        {u"in_chain_of_contracts"_s, u"Recorded as part of a chain of contracts"_s, false},
        {u"end_user_only"_s, u"Recorded as an end-user or client only"_s, false},
        {u"not_sure"_s, u"Answer not recognised: not_sure"_s, true},
        {QString(), u"Answer not recognised: (none)"_s, true},
    };
    for (const Case &c : cases) {
        const reg::AnswerTitle title = reg::answerTitle(c.answer);
        EXPECT_EQ(title.text, c.text) << c.answer.toStdString();
        EXPECT_EQ(title.unrecognised, c.unrecognised) << c.answer.toStdString();
    }
    EXPECT_EQ(reg::substitutionLabel(u"unanswered"_s), u"Not answered"_s);
    EXPECT_EQ(reg::substitutionLabel(u"not_permitted"_s), u"The contract does not permit substitution"_s);
    // An unknown key comes back unchanged, whereas "unanswered" is a known key with its own label.
    EXPECT_EQ(reg::substitutionLabel(u"sometimes"_s), u"sometimes"_s);
}

TEST(ExtendedLiabilityRegister, RequirementFormChecksTheMethodAndTheInterval)
{
    // Fixes the requirement, its text and the person, leaving the method and interval to vary. The
    // draft is filled by position, so reordering its fields would put these values in the wrong
    // places.
    const auto idv = [](std::optional<QString> method, const QString &interval) {
        return reg::RequirementDraft{u"identity_verification"_s, u"Passes"_s, u"Sam"_s, QString(),
                                     std::move(method),          interval};
    };
    const QString periodic = u"periodic_reverification"_s;
    struct Case
    {
        reg::RequirementDraft draft;
        bool valid;
        // The parsed interval is checked apart from validity, because the two can differ: "0" and
        // "-1" parse to numbers yet make the draft invalid, while "1.5" and "abc" do not parse at
        // all.
        std::optional<qint64> interval;
    };
    // The interval matters only for periodic re-verification. With "id_pass" the text "24" is
    // ignored: the draft is valid and the interval is nullopt. For the periodic method " 48 " is
    // trimmed to 48, and 1 is the smallest value accepted here. Texts made only of spaces count as
    // empty.
    const QList<Case> cases{
        {idv(std::nullopt, u"24"_s), false, std::nullopt},
        {idv(u"id_pass"_s, u"24"_s), true, std::nullopt},
        {idv(periodic, u""_s), false, std::nullopt},
        {idv(periodic, u"0"_s), false, 0},
        {idv(periodic, u"-1"_s), false, -1},
        {idv(periodic, u"1.5"_s), false, std::nullopt},
        {idv(periodic, u"abc"_s), false, std::nullopt},
        {idv(periodic, u" 48 "_s), true, 48},
        {idv(periodic, u"1"_s), true, 1},
        {{u"written_statement"_s, u"Terms"_s, u"Sam"_s, QString(), std::nullopt, QString()}, true, std::nullopt},
        {{u"written_statement"_s, u"   "_s, u"Sam"_s, QString(), std::nullopt, QString()}, false, std::nullopt},
        {{u"substitution_controls"_s, u"Checks"_s, u"  "_s, QString(), std::nullopt, QString()}, false, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(reg::requirementValid(c.draft), c.valid) << c.draft.intervalText.toStdString();
        EXPECT_EQ(reg::intervalValue(c.draft.intervalText, c.draft.method), c.interval)
            << c.draft.intervalText.toStdString();
    }
    EXPECT_TRUE(reg::scopeValid({u"end_user_only"_s, u"Clause 4"_s, u"Sam"_s}));
    // A scope draft needs a chosen answer, and the next line shows that blank text in the second
    // field fails too.
    EXPECT_FALSE(reg::scopeValid({std::nullopt, u"Clause 4"_s, u"Sam"_s}));
    EXPECT_FALSE(reg::scopeValid({u"end_user_only"_s, u"  "_s, u"Sam"_s}));
}

TEST(ExtendedLiabilityRegister, WorkerRowsKeepTheStoreOrderAndLeaveOutTheUnresolved)
{
    const QList<EmployeeModel> staff{testsupport::employee(u"e1"_s, u"Amara"_s),
                                     testsupport::employee(u"e2"_s, u"Ben"_s),
                                     testsupport::employee(u"e3"_s, u"Cara"_s)};
    // A row takes two lookups: the employee id gives a staff id, and that gives the basis, as in
    // e1 to s1 to "supplied_by_employment_business". Ben's e2 has no staff id here, so he gets no
    // row.
    const QHash<QString, QString> ids{{u"e1"_s, u"s1"_s}, {u"e3"_s, u"s3"_s}};
    // s3 is present with a null basis, which keeps Cara's row and leaves the basis unset. An
    // unrecorded basis is not a reason to drop a worker.
    const QMap<QString, std::optional<QString>> bases{{u"s1"_s, u"supplied_by_employment_business"_s},
                                                      {u"s3"_s, std::nullopt}};
    const QList<reg::WorkerRow> rows = reg::workerRows(
        staff, [&](const QString &id) { return ids.contains(id) ? std::optional(ids.value(id)) : std::nullopt; },
        bases);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].name, u"Amara"_s);
    EXPECT_EQ(rows[0].basis, u"supplied_by_employment_business"_s);
    // The row carries the resolved staff id, s3, and not the employee id e3.
    EXPECT_EQ(rows[1].staffId, u"s3"_s);
    EXPECT_EQ(rows[1].basis, std::nullopt);
    EXPECT_EQ(reg::basisLabel(std::nullopt), u"Not recorded"_s);
    EXPECT_EQ(reg::basisLabel(u"own_account"_s), u"Working on their own account"_s);
    EXPECT_EQ(reg::basisLabel(u"zero_hours_pool"_s), u"zero_hours_pool"_s);
    EXPECT_EQ(reg::suppliedCountLine(0), u"0 recorded as supplied by an employment business."_s);
}

} // namespace TAVRIN_UNIT
} // namespace
