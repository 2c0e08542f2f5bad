// The employee right-to-work card and the check wizard, driven offscreen with typed input and clicks over a
// scripted server: the wizard's share-code, date and body rules, the card's verdict lines, the supersede
// chain, withdrawals, overrides, failures and answers that arrive after the card has closed.
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/core/worker_checks/right_to_work_card_rules.h"
#include "app/services/core/worker_checks/right_to_work_labels.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/document_attachments_panel.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/worker_checks/employee_right_to_work_card.h"
#include "app/ui/widgets/worker_checks/right_to_work_check_wizard.h"
#include "app/ui/widgets/worker_checks/right_to_work_source.h"
#include "platform/delivery/file_picker.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Stands in for the current date across the tests: the wizards and cards take it as a constructor
// argument, and the scripted server stamps withdrawals with it. Expected texts are worked out from
// it, such as "2026-02-10" in the sent body, "From 10 Feb 2026" on the override dialog and a
// latest permission end of 1 January 2036, so moving this day means reworking those strings too.
const QDate kToday(2026, 2, 10);

/// A held answer goes through when the test opens its gate.
using Gate = std::shared_ptr<QTimer>;

// An in-memory server whose writes change the lists that its reads answer from. The card therefore
// sees a recorded, superseded or withdrawn check once it loads again, as it would with a real
// service. Each operation notes its call first and consults its failure afterwards, so a test can
// tell an attempt that failed from one that was not made.
class ScriptedRightToWork final : public RightToWorkSource
{
public:
    QList<RightToWorkCheckModel> checks;
    QList<RightToWorkOverrideRecord> overrides;
    QHash<QString, RightToWorkScopeFacts> facts;
    // Null means success. A pointer that is set is rethrown on each matching call until the test
    // clears it, because rethrowing does not use it up. `failWrites` covers recording,
    // superseding, withdrawing and creating an override; `revokeOverride` does not look at it.
    std::exception_ptr failChecks, failWrites, failFacts;
    Gate hold; ///< when set, the checks answer waits for it

    // One entry per operation, as a word and the id it was given, for example "supersede chk-1";
    // `scopeFacts` takes no id and notes just "facts". Tests wait on these entries, so changing a
    // word here means changing it in the waits as well.
    QStringList calls;
    QList<RightToWorkCheckDraft> drafts;
    // Withdrawals and revocations add the bare reason. A new override adds one joined line holding
    // the reason, author, start and end, so a single comparison covers the arguments that were
    // sent.
    QStringList reasons;

    QCoro::Task<QList<RightToWorkCheckModel>> checksOf(QString employeeId) override
    {
        calls << u"checks "_s + employeeId;
        if (hold) {
            // The local copy shares ownership of the timer, so it outlives the suspension even if
            // the test replaces or clears `hold` meanwhile. The failure and the list are read
            // after the wait, so the answer reflects the script as it stands when the gate opens,
            // not when the call was made.
            Gate gate = hold;
            co_await qCoro(gate.get(), &QTimer::timeout);
        }
        if (failChecks)
            std::rethrow_exception(failChecks);
        co_return QList<RightToWorkCheckModel>(checks); // a copy: the answer must not empty the script
    }
    QCoro::Task<QList<RightToWorkOverrideRecord>> overridesOf(QString employeeId) override
    {
        calls << u"overrides "_s + employeeId;
        co_return QList<RightToWorkOverrideRecord>(overrides);
    }
    QCoro::Task<QHash<QString, RightToWorkScopeFacts>> scopeFacts() override
    {
        calls << u"facts"_s;
        if (failFacts)
            std::rethrow_exception(failFacts);
        co_return QHash<QString, RightToWorkScopeFacts>(facts);
    }
    QCoro::Task<RightToWorkCheckModel> recordCheck(RightToWorkCheckDraft draft, QString employeeId) override
    {
        calls << u"record "_s + employeeId;
        drafts << draft;
        if (failWrites)
            std::rethrow_exception(failWrites);
        co_return addCheck(draft, std::nullopt);
    }
    // The older check is left untouched. Being superseded is known solely from the new check's
    // `supersedesId`, which is how the card's rules have to work it out from the list.
    QCoro::Task<RightToWorkCheckModel> supersedeCheck(QString checkId, RightToWorkCheckDraft draft) override
    {
        calls << u"supersede "_s + checkId;
        drafts << draft;
        if (failWrites)
            std::rethrow_exception(failWrites);
        co_return addCheck(draft, checkId);
    }
    QCoro::Task<RightToWorkCheckModel> withdrawCheck(QString checkId, QString reason) override
    {
        calls << u"withdraw "_s + checkId;
        reasons << reason;
        if (failWrites)
            std::rethrow_exception(failWrites);
        // The loop takes a reference so that the stored check is changed in place and the next
        // load shows it as withdrawn. The row stays in the list, which is what lets the card keep
        // it in the history.
        for (RightToWorkCheckModel &c : checks)
            if (c.id == checkId) {
                c.withdrawnAt = QDateTime(kToday, QTime(9, 0));
                c.withdrawnReason = reason;
                co_return RightToWorkCheckModel(c);
            }
        // An unknown id is answered with a blank model rather than an error, and the list stays as
        // it was.
        co_return RightToWorkCheckModel{};
    }
    QCoro::Task<RightToWorkOverrideRecord> createOverride(QString employeeId, QString reason, QString createdByName,
                                                          QDate effectiveFrom,
                                                          std::optional<QDate> effectiveTo) override
    {
        calls << u"override "_s + employeeId;
        // With an end date the last part is an ISO day, without one it is the word "open". An
        // override from 1 April 2026 with no end gives "reason | author | 2026-04-01 | open".
        reasons << reason + u" | "_s + createdByName + u" | "_s + effectiveFrom.toString(Qt::ISODate) + u" | "_s
                       + (effectiveTo ? effectiveTo->toString(Qt::ISODate) : u"open"_s);
        if (failWrites)
            std::rethrow_exception(failWrites);
        RightToWorkOverrideRecord o;
        // Numbered from the present size of the list, so the first override in an empty script is
        // "ov-1". Nothing here removes overrides, so a new number does not repeat an earlier
        // generated one.
        o.id = u"ov-"_s + QString::number(overrides.size() + 1);
        o.staffId = employeeId;
        o.reason = reason;
        o.createdByName = createdByName;
        o.effectiveFrom = effectiveFrom.startOfDay();
        if (effectiveTo)
            o.effectiveTo = effectiveTo->startOfDay();
        o.active = true;
        overrides.prepend(o);
        co_return o;
    }
    // Sets the revocation time on the stored record and answers with a blank one, so the change
    // can be seen through `overridesOf` and not through this answer.
    QCoro::Task<RightToWorkOverrideRecord> revokeOverride(QString overrideId, QString reason) override
    {
        calls << u"revoke "_s + overrideId;
        reasons << reason;
        for (RightToWorkOverrideRecord &o : overrides)
            if (o.id == overrideId)
                o.revokedAt = QDateTime(kToday, QTime(9, 0));
        co_return RightToWorkOverrideRecord{};
    }

private:
    // Shared by recording and superseding, which differ just in whether `supersedes` holds an id.
    // The share code is taken from the JSON body, so the stored check carries the code in the form
    // it is sent; the other values are copied from the draft's fields.
    RightToWorkCheckModel addCheck(const RightToWorkCheckDraft &draft, std::optional<QString> supersedes)
    {
        // The server's own reading of what it was sent.
        const nlohmann::ordered_json body = draft.toJson();
        RightToWorkCheckModel c;
        // Counts the checks already held: the first write to an empty script makes "chk-1" and the
        // repeat check "chk-2". Withdrawn checks stay in the list, so they go on counting and the
        // generated ids stay distinct.
        c.id = u"chk-"_s + QString::number(checks.size() + 1);
        c.staffId = u"emp-1"_s;
        c.checkType = draft.checkType;
        // A manual or digital check sends a JSON null here, and asking a null for a string would
        // throw. The body is const, so `operator[]` also needs the key to exist: the draft has to
        // write "share_code" even when it has no code.
        if (body["share_code"].is_string())
            c.shareCode = QString::fromStdString(body["share_code"].get<std::string>());
        c.checkedOn = draft.checkedOn;
        c.documentType = draft.documentType;
        c.permissionType = draft.permissionType;
        c.permissionExpiresOn = draft.permissionExpiresOn;
        c.outcome = draft.outcome;
        // Just the outcome "pass" earns the excuse, so a draft sent with "fail" is stored as a
        // check that gives none.
        c.statutoryExcuseEstablished = draft.outcome == u"pass"_s;
        c.supersedesId = supersedes;
        // Newest first, the same order the hand-written lists in the rule tests use.
        checks.prepend(c);
        return c;
    }
};

// Builds a passed online check with unlimited permission and no follow-up date, which the rules
// read as valid. Tests vary one thing at a time from there: the id, the check it supersedes, or a
// withdrawal. A withdrawn one gets a time but no reason.
RightToWorkCheckModel check(const QString &id, std::optional<QString> supersedes = std::nullopt, bool withdrawn = false)
{
    RightToWorkCheckModel c;
    c.id = id;
    c.staffId = u"emp-1"_s;
    c.checkType = u"online_share_code"_s;
    c.shareCode = u"W12345678"_s;
    c.checkedOn = QDate(2025, 6, 2);
    c.permissionType = u"unlimited"_s;
    c.outcome = u"pass"_s;
    c.statutoryExcuseEstablished = true;
    c.supersedesId = supersedes;
    if (withdrawn)
        c.withdrawnAt = QDateTime(QDate(2025, 7, 1), QTime(10, 0));
    return c;
}

// Open-ended from 1 January 2026 and not revoked, so it covers both `kToday` and the December day
// used in the verdict cases.
RightToWorkOverrideRecord liveOverride()
{
    RightToWorkOverrideRecord o;
    o.id = u"ov-9"_s;
    o.staffId = u"emp-1"_s;
    o.reason = u"Paper check held from the previous provider"_s;
    o.createdByName = u"Dana"_s;
    o.effectiveFrom = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    o.active = true;
    return o;
}

// Turns a tile list into one string of "title | subtitle" rows so that a whole view can be
// compared at once. A subtitle may contain a line break of its own, as "Superseded by a later
// check" does, so a break in an expected text does not necessarily start a new row.
QString subtitles(QListView *view)
{
    QStringList rows;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        rows << view->model()->index(r, 0).data().toString() + u" | "_s
                    + view->model()->index(r, 0).data(TileRoles::subtitle).toString();
    return rows.join(u"\n"_s);
}

// --- the wizard -------------------------------------------------------------------------------------------

class RightToWorkWizardTest : public ::testing::Test
{
protected:
    RightToWorkCheckWizard wizard{u"Sam Patel"_s, u"Record check"_s, u"Record a right to work check"_s, kToday};

    // The dialog is shown without entering a modal loop, so the test body keeps control between
    // clicks. It has to be on show for `isVisible()` to mean anything, since a child of a hidden
    // window reports itself as not visible.
    void SetUp() override { wizard.show(); }
    QLineEdit *line(const QString &name) { return wizard.findChild<QLineEdit *>(name); }
    QLabel *label(const QString &name) { return wizard.findChild<QLabel *>(name); }
    // Looks the button up as a `QAbstractButton` so that the same helper serves the radio buttons
    // and the submit button. The assertion leaves this helper but not the calling test, which goes
    // on with its next statement after a missing name.
    void click(const QString &name)
    {
        auto *button = wizard.findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        // A radio button answers a click on its indicator and label, not on the rest of its row.
        QTest::mouseClick(button, Qt::LeftButton, {},
                          qobject_cast<QRadioButton *>(button) ? QPoint(6, button->height() / 2) : QPoint());
    }
    // Answers the message shown beside a field, or an empty string when its label is hidden or not
    // found. `isVisibleTo` asks whether the label would show if the wizard did, so the answer does
    // not depend on the dialog still being open.
    QString fieldError(const QString &name)
    {
        QLabel *l = label(name + u"Error"_s);
        return l && l->isVisibleTo(&wizard) ? l->text() : QString();
    }
};

// Typing nothing but the code also pins the wizard's defaults: an online check, both dates today,
// a pass and unlimited permission. "w12 345 678" loses its spaces and gains a capital to become
// "W12345678", while "X12345678" has nine characters and is still refused for its first letter,
// with the same message.
TEST_F(RightToWorkWizardTest, ShareCodesAreJudgedAsTypedAndSentNormalised)
{
    struct Case
    {
        QString typed;
        bool accepted;
        QString sent;
    };
    const Case cases[] = {
        {u"w12 345 678"_s, true, u"W12345678"_s},
        {u"W12345678"_s, true, u"W12345678"_s},
        {u"W12-345-678"_s, false, {}}, // hyphens normalise to nine characters but are not allowed as typed
        {u"X12345678"_s, false, {}},
        {u"W1234567"_s, false, {}},
        {u""_s, false, {}},
    };
    for (const Case &c : cases) {
        // Each case gets a wizard of its own, because an accepted result or a half-typed code
        // would otherwise carry over into the next case.
        RightToWorkCheckWizard w(u"Sam Patel"_s, u"Record check"_s, u"Record a right to work check"_s, kToday);
        w.show();
        auto *code = w.findChild<QLineEdit *>(u"rtwShareCode"_s);
        QTest::keyClicks(code, c.typed);
        QTest::mouseClick(w.findChild<QPushButton *>(u"rtwWizardSubmit"_s), Qt::LeftButton);
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(w.result().has_value(), c.accepted);
        EXPECT_EQ(w.findChild<QLabel *>(u"rtwShareCodeError"_s)->isVisibleTo(&w), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(w.findChild<QLabel *>(u"rtwShareCodeError"_s)->text(), u"A share code is nine characters."_s);
            // A refused code leaves `result()` empty, so the body checks below must not be
            // reached: they would dereference an empty optional.
            continue;
        }
        const nlohmann::ordered_json body = w.result()->toJson();
        EXPECT_EQ(body["share_code"], c.sent.toStdString());
        EXPECT_EQ(body["check_type"], "online_share_code");
        EXPECT_EQ(body["checked_on"], "2026-02-10");
        EXPECT_EQ(body["share_code_generated_on"], "2026-02-10");
        EXPECT_EQ(body["outcome"], "pass");
        EXPECT_EQ(body["permission_type"], "unlimited");
        EXPECT_EQ(body["notes"], "");
        EXPECT_TRUE(body["document_id"].is_null());
        EXPECT_TRUE(body["migrated_from_compliance_record_id"].is_null());
    }
}

// Counts 90 days on from the chosen day. From 1 December 2025, 30 days reach the end of December,
// 31 more the end of January and 28 more the end of February, 89 in all, so the ninetieth is 1
// March 2026. Both sample days lie before `kToday`, as the button refuses a later one.
TEST_F(RightToWorkWizardTest, TheGeneratedDateSaysUntilWhenTheCodeLapses)
{
    auto *generated = wizard.findChild<DateChoiceButton *>(u"rtwShareCodeGeneratedOn"_s);
    const std::pair<QDate, QString> cases[] = {
        {QDate(2025, 12, 1), u"The code is valid for 90 days from this date — until 01/03/2026."_s},
        {QDate(2026, 1, 31), u"The code is valid for 90 days from this date — until 01/05/2026."_s},
    };
    for (const auto &[day, text] : cases) {
        ASSERT_TRUE(generated->setDate(day));
        EXPECT_EQ(label(u"rtwShareCodeGeneratedOnHelp"_s)->text(), text);
        EXPECT_EQ(generated->text(), day.toString(u"dd/MM/yyyy"_s));
    }
}

// The bounds are inclusive and a refused day leaves the old one standing: `setDate` answers false
// for tomorrow and the button still holds today. For the end of permission, 1 January 2036 is
// taken and the day after it is refused.
TEST_F(RightToWorkWizardTest, DatesStayWithinTheirBounds)
{
    auto *checked = wizard.findChild<DateChoiceButton *>(u"rtwCheckedOn"_s);
    auto *generated = wizard.findChild<DateChoiceButton *>(u"rtwShareCodeGeneratedOn"_s);
    auto *ends = wizard.findChild<DateChoiceButton *>(u"rtwPermissionEndsOn"_s);
    for (DateChoiceButton *past : {checked, generated}) {
        EXPECT_EQ(past->earliest(), QDate(2016, 1, 1));
        EXPECT_EQ(past->latest(), kToday);
        EXPECT_FALSE(past->setDate(kToday.addDays(1)));
        EXPECT_EQ(past->date(), kToday);
    }
    // A five-year grant made in June fits: the end reaches 1 January ten years ahead.
    EXPECT_EQ(ends->latest(), QDate(2036, 1, 1));
    click(u"rtwPermission-time_limited"_s);
    EXPECT_TRUE(ends->setDate(QDate(2031, 6, 30)));
    EXPECT_TRUE(ends->setDate(QDate(2036, 1, 1)));
    EXPECT_FALSE(ends->setDate(QDate(2036, 1, 2)));
    // Choosing "Unlimited" clears the end; "Time-limited" again shows "Not set".
    click(u"rtwPermission-unlimited"_s);
    click(u"rtwPermission-time_limited"_s);
    // The button held 1 January 2036 before the switch to "Unlimited", so this text shows that the
    // date was really dropped and not just hidden.
    EXPECT_EQ(ends->text(), u"Not set"_s);
}

// One submit judges everything at once: the missing end date is reported in the dialog's general
// message, while the empty share code is reported beside its field. The same dialog then accepts
// the corrected values, which shows that a refusal does not leave it stuck.
TEST_F(RightToWorkWizardTest, TimeLimitedWithoutAnEndKeepsTheDialogOpenBesideTheFieldMessages)
{
    click(u"rtwPermission-time_limited"_s);
    click(u"rtwWizardSubmit"_s);
    EXPECT_FALSE(wizard.result());
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(label(u"rtwWizardError"_s)->text(),
              u"Time-limited permission must say when it ends — that date is what the follow-up check is scheduled "
              u"against."_s);
    EXPECT_EQ(fieldError(u"rtwShareCode"_s), u"A share code is nine characters."_s);

    QTest::keyClicks(line(u"rtwShareCode"_s), u"W12 345 678"_s);
    wizard.findChild<DateChoiceButton *>(u"rtwPermissionEndsOn"_s)->setDate(QDate(2028, 3, 1));
    click(u"rtwWizardSubmit"_s);
    ASSERT_TRUE(wizard.result());
    EXPECT_EQ(wizard.result()->toJson()["permission_expires_on"], "2028-03-01");
    EXPECT_EQ(wizard.result()->toJson()["permission_type"], "time_limited");
}

// Switching the type hides the fields of the others and leaves their content out of the body. The
// code typed first is complete and would have been accepted, so its null in the final body comes
// from the change of type alone.
TEST_F(RightToWorkWizardTest, EachCheckTypeSendsOnlyItsOwnEvidence)
{
    // A code typed before the type changed is not sent.
    QTest::keyClicks(line(u"rtwShareCode"_s), u"W12345678"_s);
    click(u"rtwCheckType-manual_document"_s);
    EXPECT_FALSE(line(u"rtwShareCode"_s)->isVisible());
    click(u"rtwWizardSubmit"_s);
    EXPECT_EQ(fieldError(u"rtwDocumentType"_s),
              u"Say which document was seen — it is the whole content of a manual check."_s);
    EXPECT_FALSE(wizard.result());

    auto *document = wizard.findChild<QComboBox *>(u"rtwDocumentType"_s);
    // Positions in the lists matter here: index 2 of the documents is sent as "evisa" and index 1
    // of the outcomes as "fail". Reordering either list changes the expected body.
    document->setCurrentIndex(2);
    auto *outcome = wizard.findChild<QComboBox *>(u"rtwOutcome"_s);
    outcome->setCurrentIndex(1);
    QTest::keyClicks(wizard.findChild<QPlainTextEdit *>(u"rtwNotes"_s), u"  Seen in person  "_s);
    click(u"rtwWizardSubmit"_s);
    ASSERT_TRUE(wizard.result());
    const nlohmann::ordered_json body = wizard.result()->toJson();
    // Compares the whole text, not single fields. `ordered_json` keeps keys in the order they were
    // added, so this pins the order, the presence of each unused key as null, and the trimming of
    // the notes from "  Seen in person  ".
    EXPECT_EQ(body.dump(),
              R"({"check_type":"manual_document","outcome":"fail","permission_type":"unlimited",)"
              R"("checked_on":"2026-02-10","share_code":null,"share_code_generated_on":null,)"
              R"("document_type":"evisa","permission_expires_on":null,"idsp_name":null,"idsp_reference":null,)"
              R"("document_id":null,"notes":"Seen in person","migrated_from_compliance_record_id":null})");
}

// A name of three spaces counts as missing. Those spaces stay in the field after the refusal, so
// the second attempt types after them, and the body must come out with the blanks trimmed from
// both ends.
TEST_F(RightToWorkWizardTest, ADigitalCheckNeedsTheProviderAndItsReference)
{
    click(u"rtwCheckType-idsp_digital"_s);
    QTest::keyClicks(line(u"rtwIdspName"_s), u"   "_s);
    click(u"rtwWizardSubmit"_s);
    EXPECT_EQ(fieldError(u"rtwIdspName"_s), u"Name the registered provider that carried out the check."_s);
    EXPECT_EQ(fieldError(u"rtwIdspReference"_s), u"Record the reference the provider gave you."_s);
    EXPECT_EQ(fieldError(u"rtwShareCode"_s), QString()); // hidden fields are not judged

    QTest::keyClicks(line(u"rtwIdspName"_s), u"TrustID "_s);
    QTest::keyClicks(line(u"rtwIdspReference"_s), u" REF-77"_s);
    click(u"rtwWizardSubmit"_s);
    ASSERT_TRUE(wizard.result());
    const nlohmann::ordered_json body = wizard.result()->toJson();
    EXPECT_EQ(body["idsp_name"], "TrustID");
    EXPECT_EQ(body["idsp_reference"], "REF-77");
    EXPECT_TRUE(body["share_code"].is_null());
    EXPECT_TRUE(body["document_type"].is_null());
}

// --- the verdict line -------------------------------------------------------------------------------------

TEST(RightToWorkCardRules, TheVerdictLineFollowsScopeChecksAndOverrides)
{
    using RightToWorkCard::Tone;
    // The declared return type wraps the record in an optional, so a case can pass either facts or
    // `std::nullopt` for an answer without any. An absent start leaves `startDate` unset.
    const auto facts = [](std::optional<QString> basis, std::optional<QString> type,
                          std::optional<QDate> start) -> std::optional<RightToWorkScopeFacts> {
        RightToWorkScopeFacts f;
        f.rtwContractBasis = std::move(basis);
        f.employmentType = std::move(type);
        if (start)
            f.startDate = start->startOfDay();
        return f;
    };
    RightToWorkCheckModel withFollowUp = check(u"c1"_s);
    withFollowUp.followUpDueOn = QDate(2027, 1, 30);
    RightToWorkCheckModel noExcuse = check(u"c1"_s);
    // The outcome is still "pass" here, so the case shows that the verdict depends on the
    // statutory excuse and not on the outcome.
    noExcuse.statutoryExcuseEstablished = false;

    struct Case
    {
        const char *what;
        std::optional<QString> recordType;
        std::optional<RightToWorkScopeFacts> facts;
        std::optional<RightToWorkCheckModel> current;
        QList<RightToWorkOverrideRecord> overrides;
        QDate today;
        Tone tone;
        QString text;
    };
    // Falls after 1 October 2026, when casual and agency workers come into scope, and 60 days
    // before the follow-up of 30 January 2027: 30 days to the end of December and 30 more in
    // January.
    const QDate autumn(2026, 12, 1);
    // The order of questions shows in these cases. Scope comes first: an "own_account" basis or an
    // "agency" type in the facts wins over "permanent" on the staff record. Then come the check,
    // its excuse and its follow-up, which is an error from the due day itself. An override softens
    // a missing check from error to warning. Values without a rule stay muted, so an unknown basis
    // is not shown as a success.
    const Case cases[] = {
        {"no type",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {},
         autumn,
         Tone::muted,
         u"No employment type recorded, so this app cannot say whether a check is required. Set one on the staff "
         u"record."_s},
        {"type without rule",
         u"term_time"_s,
         std::nullopt,
         std::nullopt,
         {},
         autumn,
         Tone::muted,
         u"This app has no scope rule for the employment type \"term time\"."_s},
        {"own account",
         u"permanent"_s,
         facts(u"own_account"_s, std::nullopt, std::nullopt),
         std::nullopt,
         {},
         autumn,
         Tone::muted,
         u"Recorded as \"Working on their own account\", so this organisation owes no right to work check for them "
         u"under the Scheme. Any exposure for an agency worker is recorded on the Extended Liability screen "
         u"instead."_s},
        {"basis without rule names the basis, never green",
         u"permanent"_s,
         facts(u"freelance"_s, std::nullopt, std::nullopt),
         std::nullopt,
         {},
         autumn,
         Tone::muted,
         u"This app has no scope rule for the contract basis \"freelance\"."_s},
        {"casual before the expansion",
         u"casual"_s,
         std::nullopt,
         std::nullopt,
         {},
         QDate(2026, 9, 1),
         Tone::muted,
         u"Casual workers come into scope on 01 Oct 2026."_s},
        {"agency engaged before the expansion",
         u"permanent"_s,
         facts(std::nullopt, u"agency"_s, QDate(2026, 9, 15)),
         std::nullopt,
         {},
         autumn,
         Tone::muted,
         u"Engaged on 15 Sep 2026, before this category came into scope on 01 Oct 2026, so no civil penalty can be "
         u"imposed for this engagement."_s},
        {"never checked",
         u"permanent"_s,
         std::nullopt,
         std::nullopt,
         {},
         autumn,
         Tone::error,
         u"No check recorded yet"_s},
        {"never checked, override",
         u"permanent"_s,
         std::nullopt,
         std::nullopt,
         {liveOverride()},
         autumn,
         Tone::warning,
         u"No check recorded yet An override is on record, so shifts are not blocked."_s},
        {"no excuse",
         u"permanent"_s,
         std::nullopt,
         noExcuse,
         {},
         autumn,
         Tone::error,
         u"A check is recorded, but not the evidence of a statutory excuse"_s},
        {"valid",
         u"permanent"_s,
         std::nullopt,
         check(u"c1"_s),
         {},
         autumn,
         Tone::success,
         u"A valid check is on record, with no follow-up date."_s},
        {"follow-up in 60 days",
         u"permanent"_s,
         std::nullopt,
         withFollowUp,
         {},
         QDate(2026, 12, 1),
         Tone::success,
         u"A valid check is on record. The follow-up check falls due on 30 Jan 2027."_s},
        {"follow-up due",
         u"permanent"_s,
         std::nullopt,
         withFollowUp,
         {},
         QDate(2027, 1, 30),
         Tone::error,
         u"A follow-up check is due"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The day is passed in, so the verdict does not depend on the machine's clock and one
        // worker can be judged before and after a change of scope.
        const RightToWorkCard::StatusLine line =
            RightToWorkCard::statusLine(c.recordType, c.facts, c.current, c.overrides, c.today);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.tone, c.tone);
    }
}

// A check is current when no other names it in `supersedesId` and it is not withdrawn itself. In
// the second case "b" supersedes "a" and is then withdrawn: "b" is out as withdrawn, and "a" stays
// superseded instead of coming back, so there is no current check and both are listed as earlier,
// in their original order.
TEST(RightToWorkCardRules, TheCurrentCheckIsTheOneNothingSupersedes)
{
    struct Case
    {
        const char *what;
        QList<RightToWorkCheckModel> checks;
        std::optional<QString> current;
        QStringList earlier;
    };
    const Case cases[] = {
        {"a repeat check replaces the first", {check(u"b"_s, u"a"_s), check(u"a"_s)}, u"b"_s, {u"a"_s}},
        {"a withdrawn superseder leaves no current check",
         {check(u"b"_s, u"a"_s, true), check(u"a"_s)},
         std::nullopt,
         {u"b"_s, u"a"_s}},
        {"a withdrawn first check", {check(u"a"_s, std::nullopt, true)}, std::nullopt, {u"a"_s}},
        {"none", {}, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto current = RightToWorkCard::currentCheck(c.checks);
        EXPECT_EQ(current ? std::optional<QString>(current->id) : std::nullopt, c.current);
        QStringList earlier;
        for (const auto &e : RightToWorkCard::earlierChecks(c.checks))
            earlier << e.id;
        EXPECT_EQ(earlier, c.earlier);
    }
}

// The code is normalised before masking: "w12 345 678" has eleven characters as typed but shows
// six asterisks and "678", just like the plain form. A code too short to keep three characters
// back, such as "W1", is masked completely, and an absent code shows as nothing.
TEST(RightToWorkCardRules, ShareCodesAreShownByTheirLastThreeCharacters)
{
    const std::pair<std::optional<QString>, QString> cases[] = {
        {u"W12345678"_s, u"******678"_s},
        {u"w12 345 678"_s, u"******678"_s},
        {u""_s, u""_s},
        {std::nullopt, u""_s},
        {u"W1"_s, u"**"_s},
    };
    for (const auto &[code, shown] : cases)
        EXPECT_EQ(maskedShareCode(code), shown);
}

// The text is looked for in "detail.message", then shown from a plain "message", and a body that
// is not JSON is shown as it came. An empty body, or an exception that did not come from the API,
// gives the general sentence, so "socket closed" does not reach the user.
TEST(RightToWorkCardRules, FailuresAreWordedFromTheServersMessage)
{
    const std::pair<std::exception_ptr, QString> cases[] = {
        {std::make_exception_ptr(RotaApiException(409, uR"({"detail":{"message":"A newer check exists"}})"_s)),
         u"A newer check exists"_s},
        {std::make_exception_ptr(RotaApiException(400, uR"({"message":"Bad date"})"_s)), u"Bad date"_s},
        {std::make_exception_ptr(RotaApiException(502, u"Bad gateway"_s)), u"Bad gateway"_s},
        {std::make_exception_ptr(RotaApiException(500, u""_s)), u"Something went wrong. Please try again."_s},
        {std::make_exception_ptr(std::runtime_error("socket closed")), u"Something went wrong. Please try again."_s},
    };
    for (const auto &[failure, text] : cases)
        EXPECT_EQ(rotaapi::userText(failure), text);
}

// --- the card ---------------------------------------------------------------------------------------------

/// The evidence panel's vault: every check's list is empty, and the owners asked for are noted.
class EvidenceVault final : public DocumentAttachmentsSource
{
public:
    // Records the owner type and id of each listing, which lets a test show which check the
    // evidence panel asked about and how many times.
    QStringList owners;
    QCoro::Task<QList<DocumentModel>> documentsOf(QString ownerType, QString ownerId) override
    {
        owners << ownerType + u" "_s + ownerId;
        co_return QList<DocumentModel>();
    }
    QCoro::Task<void> upload(QString, QByteArray, QString, QString, QString, QString, QString) override { co_return; }
    QCoro::Task<void> setLegalHold(QString, bool, std::optional<QString>) override { co_return; }
    QCoro::Task<void> dispose(QString) override { co_return; }
    QCoro::Task<void> erase(QString, QString) override { co_return; }
    QCoro::Task<std::optional<PickedFile>> pickFile(QStringList, qint64) override { co_return std::nullopt; }
};

class RightToWorkCardTest : public ::testing::Test
{
protected:
    // Borrowed pointers: the source holders own both objects, and the pointers are good until
    // `TearDown` resets the holders. Tests script their data through `server` before opening a
    // card, or reload the card afterwards.
    ScriptedRightToWork *server = nullptr;
    EvidenceVault *vault = nullptr;

    void SetUp() override
    {
        auto made = std::make_unique<ScriptedRightToWork>();
        // Taken before the move, since the `unique_ptr` is empty once it has been handed to the
        // holder.
        server = made.get();
        RightToWorkSource::holder().install(std::move(made));
        auto documents = std::make_unique<EvidenceVault>();
        vault = documents.get();
        DocumentAttachmentsSource::holder().install(std::move(documents));
    }
    void TearDown() override
    {
        // Clears dialogs a test left open, so that `dialog()` cannot find them in the next test.
        // Deletion is deferred because one listed dialog may own another, and deleting directly
        // could leave a dangling pointer in the list being walked.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(top))
                top->deleteLater();
        // Carries out the deferred deletions now, as no event loop is waiting to do it. This comes
        // before the holders are reset, so the dialogs go while the sources still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RightToWorkSource::holder().reset();
        DocumentAttachmentsSource::holder().reset();
    }

    // Returns a card whose first load has ended, so the script must be ready beforehand. The wait
    // uses `EXPECT_TRUE` because a fatal assertion cannot be used in a function that returns a
    // value.
    std::unique_ptr<EmployeeRightToWorkCard> open(std::optional<QString> type = u"permanent"_s)
    {
        auto card = std::make_unique<EmployeeRightToWorkCard>(u"emp-1"_s, u"Sam Patel"_s, type, kToday);
        card->resize(720, 900);
        card->show();
        EXPECT_TRUE(testsupport::waitUntil([&] { return !card->isLoading(); }));
        return card;
    }
    static QString text(QWidget *root, const QString &name)
    {
        auto *w = root->findChild<QLabel *>(name);
        return w ? w->text() : QString();
    }
    static QPushButton *button(QWidget *root, const QString &name) { return root->findChild<QPushButton *>(name); }

    /// Waits for a dialog of that object name to open.
    static QDialog *dialog(const QString &name)
    {
        QDialog *found = nullptr;
        // Searches the top-level windows first and then their children, in case the dialog is not
        // a window of its own. Visibility is required so that a closed dialog of the same name,
        // still awaiting deletion, is not taken for the new one. A timeout leaves `found` null,
        // which callers check before using it.
        testsupport::waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == name && top->isVisible())
                    found = qobject_cast<QDialog *>(top);
            if (!found)
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *d = top->findChild<QDialog *>(name); d && d->isVisible())
                        found = d;
            return found != nullptr;
        });
        return found;
    }
    // Emits the delegate's signal for button 0 of the row directly, so the test does not depend on
    // where that button is drawn.
    static void clickTileButton(EmployeeRightToWorkCard &card, QListView *view, int row)
    {
        Q_EMIT card.delegateOf(view)->buttonClicked(view->model()->index(row, 0), 0);
    }
};

// Follows a check through the wizard, the source, the reload and the views, twice. The first goes
// to `recordCheck` as nothing is current; the second goes to `supersedeCheck` with the id the
// first was given. Title, button text and evidence owner must change along with it.
TEST_F(RightToWorkCardTest, AFirstCheckThroughTheWizardTurnsTheLineGreenAndARepeatSupersedesIt)
{
    auto card = open();
    EXPECT_EQ(text(card.get(), u"rtw-status-line"_s), u"No check recorded yet"_s);
    EXPECT_TRUE(card->findChild<QLabel *>(u"rtw-no-check"_s)->isVisible());
    EXPECT_EQ(button(card.get(), u"rtw-record-check"_s)->text(), u"Record a check"_s);

    QTest::mouseClick(button(card.get(), u"rtw-record-check"_s), Qt::LeftButton);
    QDialog *wizard = dialog(u"rightToWorkCheckWizard"_s);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->windowTitle(), u"Record a right to work check"_s);
    EXPECT_EQ(wizard->findChild<QPushButton *>(u"rtwWizardSubmit"_s)->text(), u"Record check"_s);
    QTest::keyClicks(wizard->findChild<QLineEdit *>(u"rtwShareCode"_s), u"w12 345 678"_s);
    QTest::mouseClick(wizard->findChild<QPushButton *>(u"rtwWizardSubmit"_s), Qt::LeftButton);

    // Two waits are needed: one for the write to be sent and finished, the next for the reload
    // that brings the new list. Reading the card between them could show the old state.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server->calls.contains(u"record emp-1"_s) && !card->isBusy(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isLoading(); }));
    // `value(0)` gives a default draft if none was sent, so a missing write shows up as a failed
    // comparison rather than an out-of-range access.
    EXPECT_EQ(server->drafts.value(0).toJson()["share_code"], "W12345678");
    EXPECT_EQ(text(card.get(), u"rtw-status-line"_s), u"A valid check is on record, with no follow-up date."_s);
    EXPECT_EQ(button(card.get(), u"rtw-record-check"_s)->text(), u"Record a repeat check"_s);
    EXPECT_EQ(subtitles(card->currentView()),
              u"Online check (share code) | Checked 10 Feb 2026 · Passed · Code ******678"_s);
    // The evidence under it belongs to this check.
    ASSERT_NE(card->evidencePanel(), nullptr);
    EXPECT_EQ(card->evidencePanel()->ownerType(), u"right_to_work_check"_s);
    EXPECT_EQ(card->evidencePanel()->ownerId(), u"chk-1"_s);
    EXPECT_EQ(card->evidencePanel()->docTypes(), (QStringList{u"rtw_evidence"_s, u"proof_of_identity"_s}));
    EXPECT_EQ(card->evidencePanel()->findChild<QLabel *>(u"documents-title"_s)->text(), u"Evidence for this check"_s);

    // The repeat check goes to the supersede operation of the current check.
    QTest::mouseClick(button(card.get(), u"rtw-record-check"_s), Qt::LeftButton);
    wizard = dialog(u"rightToWorkCheckWizard"_s);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->windowTitle(), u"Record a repeat check"_s);
    EXPECT_EQ(wizard->findChild<QPushButton *>(u"rtwWizardSubmit"_s)->text(), u"Record repeat check"_s);
    QTest::keyClicks(wizard->findChild<QLineEdit *>(u"rtwShareCode"_s), u"W98 765 432"_s);
    QTest::mouseClick(wizard->findChild<QPushButton *>(u"rtwWizardSubmit"_s), Qt::LeftButton);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return server->calls.contains(u"supersede chk-1"_s) && !card->isBusy(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isLoading(); }));
    EXPECT_EQ(subtitles(card->currentView()),
              u"Online check (share code) | Checked 10 Feb 2026 · Passed · Code ******432"_s);
    EXPECT_EQ(subtitles(card->historyView()),
              u"Online check (share code) | Checked 10 Feb 2026 · Passed · Code ******678\nSuperseded by a later "
              u"check"_s);
    // The new current check has its own evidence; the old panel has gone.
    ASSERT_NE(card->evidencePanel(), nullptr);
    EXPECT_EQ(card->evidencePanel()->ownerId(), u"chk-2"_s);
    // Counts the panels under the card, so an old one that was hidden but not removed would be
    // noticed. The vault's list below adds that each check's evidence was asked for once.
    EXPECT_EQ(card->findChildren<DocumentAttachmentsPanel *>().size(), 1);
    EXPECT_EQ(vault->owners, (QStringList{u"right_to_work_check chk-1"_s, u"right_to_work_check chk-2"_s}));
}

TEST_F(RightToWorkCardTest, WithdrawingNeedsAReasonAndLeavesTheRowStanding)
{
    server->checks = {check(u"a"_s)};
    auto card = open();
    ASSERT_EQ(card->currentView()->model()->rowCount(), 1);

    // A blank reason does nothing.
    clickTileButton(*card, card->currentView(), 0);
    QDialog *ask = dialog(u"rtwWithdrawCheckDialog"_s);
    ASSERT_NE(ask, nullptr);
    QTest::keyClicks(ask->findChild<QLineEdit *>(u"rtw-withdraw-reason"_s), u"   "_s);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"rtw-withdraw-confirm"_s), Qt::LeftButton);
    // Nothing is expected to happen, so there is no condition to wait for. Running the pending
    // events gives a wrongly sent withdrawal its chance to appear before the check that it did
    // not.
    QCoreApplication::processEvents();
    EXPECT_FALSE(server->calls.contains(u"withdraw a"_s));

    // The dialog is opened afresh, as the blank attempt ended the first one. The single entry
    // expected in `reasons` later confirms that just this second attempt reached the server.
    clickTileButton(*card, card->currentView(), 0);
    ask = dialog(u"rtwWithdrawCheckDialog"_s);
    ASSERT_NE(ask, nullptr);
    QTest::keyClicks(ask->findChild<QLineEdit *>(u"rtw-withdraw-reason"_s), u"Wrong person"_s);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"rtw-withdraw-confirm"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server->calls.contains(u"withdraw a"_s) && !card->isBusy(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isLoading(); }));
    EXPECT_EQ(server->reasons, QStringList{u"Wrong person"_s});

    // Withdrawing the sole check leaves none current, so the next one is offered as a first check
    // and not as a repeat.
    EXPECT_EQ(button(card.get(), u"rtw-record-check"_s)->text(), u"Record a check"_s);
    EXPECT_EQ(card->evidencePanel(), nullptr); // no current check, no evidence panel
    EXPECT_EQ(subtitles(card->historyView()),
              u"Online check (share code) | Checked 02 Jun 2025 · Passed · Code ******678\nWithdrawn — entered in "
              u"error: Wrong person"_s);
    // A withdrawn check offers no withdraw button.
    EXPECT_TRUE(card->historyView()->model()->index(0, 0).data(TileRoles::buttons).toStringList().isEmpty());
}

// The blank reason is reported on the card after the dialog has been submitted, unlike the wizard,
// which stays open with its messages. The second attempt then tries the link between the dates
// before sending.
TEST_F(RightToWorkCardTest, OverridesNeedAReasonAndTheirEndFollowsTheStart)
{
    auto card = open();
    // A blank reason is refused on the card and nothing is sent.
    QTest::mouseClick(button(card.get(), u"rtw-record-override"_s), Qt::LeftButton);
    QDialog *ask = dialog(u"rtwOverrideDialog"_s);
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"rtw-override-submit"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->errorText().isEmpty(); }));
    EXPECT_EQ(card->errorText(), u"An override must say why this worker may be scheduled. Without a reason it is "
                                 u"indistinguishable from switching the check off."_s);
    EXPECT_FALSE(server->calls.contains(u"override emp-1"_s));

    QTest::mouseClick(button(card.get(), u"rtw-record-override"_s), Qt::LeftButton);
    ask = dialog(u"rtwOverrideDialog"_s);
    ASSERT_NE(ask, nullptr);
    auto *from = ask->findChild<DateChoiceButton *>(u"rtw-override-from"_s);
    auto *to = ask->findChild<DateChoiceButton *>(u"rtw-override-to"_s);
    EXPECT_EQ(from->text(), u"From 10 Feb 2026"_s);
    EXPECT_EQ(to->text(), u"No end date"_s);
    ASSERT_TRUE(to->setDate(QDate(2026, 3, 1)));
    EXPECT_EQ(to->text(), u"Until 01 Mar 2026"_s);
    // A start after the end would make an override that never applies: the end goes.
    ASSERT_TRUE(from->setDate(QDate(2026, 4, 1)));
    EXPECT_EQ(to->text(), u"No end date"_s);
    // Once the start is 1 April, the day before it is refused as an end, so the two dates cannot
    // be put the wrong way round from either side.
    EXPECT_FALSE(to->setDate(QDate(2026, 3, 31)));
    QTest::keyClicks(ask->findChild<QPlainTextEdit *>(u"rtw-override-reason"_s), u"TUPE transfer, paper check held"_s);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"rtw-override-submit"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server->calls.contains(u"override emp-1"_s) && !card->isBusy(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isLoading(); }));
    EXPECT_EQ(server->reasons,
              QStringList{u"TUPE transfer, paper check held | Recorded by an administrator | 2026-04-01 | open"_s});
    EXPECT_EQ(subtitles(card->overridesView()),
              u"TUPE transfer, paper check held | Recorded by Recorded by an administrator · From 01 Apr 2026, no end "
              u"date"_s);
}

// A failed reload reports the server's message but leaves the row and the verdict from the last
// good load in place. A failed withdrawal does the same: the script throws before it touches the
// check, so the row is still there.
TEST_F(RightToWorkCardTest, AFailedLoadShowsTheServersTextAndKeepsTheLists)
{
    server->checks = {check(u"a"_s)};
    auto card = open();
    server->failChecks =
        std::make_exception_ptr(RotaApiException(503, uR"({"detail":{"message":"Down for upkeep"}})"_s));
    card->reload();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isLoading(); }));
    EXPECT_EQ(card->errorText(), u"Down for upkeep"_s);
    EXPECT_EQ(card->currentView()->model()->rowCount(), 1);
    EXPECT_EQ(text(card.get(), u"rtw-status-line"_s), u"A valid check is on record, with no follow-up date."_s);

    // A failed write keeps the lists and says why.
    server->failChecks = nullptr;
    server->failWrites = std::make_exception_ptr(RotaApiException(409, uR"({"message":"Already withdrawn"})"_s));
    // A good load comes between the two failures, so that the error awaited after the withdrawal
    // belongs to the write and not to the earlier load.
    card->reload();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isLoading(); }));
    clickTileButton(*card, card->currentView(), 0);
    QDialog *ask = dialog(u"rtwWithdrawCheckDialog"_s);
    ASSERT_NE(ask, nullptr);
    QTest::keyClicks(ask->findChild<QLineEdit *>(u"rtw-withdraw-reason"_s), u"Duplicate"_s);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"rtw-withdraw-confirm"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->errorText().isEmpty() && !card->isBusy(); }));
    EXPECT_EQ(card->errorText(), u"Already withdrawn"_s);
    EXPECT_EQ(card->currentView()->model()->rowCount(), 1);
}

// The facts refine the scope but are not needed for a verdict: with no answer, the type given to
// the card, "casual", is judged instead, and the failure is not shown as an error.
TEST_F(RightToWorkCardTest, ScopeFactsThatFailOnlyFallBackToTheStaffRecord)
{
    server->failFacts = std::make_exception_ptr(std::runtime_error("staff list unreadable"));
    auto card = open(u"casual"_s);
    EXPECT_EQ(card->errorText(), QString());
    // Today (10 Feb 2026) a casual worker is not yet in scope.
    EXPECT_EQ(text(card.get(), u"rtw-status-line"_s), u"Casual workers come into scope on 01 Oct 2026."_s);
}

TEST_F(RightToWorkCardTest, AnAnswerAfterTheCardClosedChangesNothing)
{
    server->hold = std::make_shared<QTimer>();
    server->hold->setSingleShot(true);
    server->hold->setInterval(0);
    server->checks = {check(u"a"_s)};
    // Built directly because `open()` waits for loading to end, which the closed gate prevents.
    auto card = std::make_unique<EmployeeRightToWorkCard>(u"emp-1"_s, u"Sam Patel"_s, u"permanent"_s, kToday);
    card->show();
    ASSERT_TRUE(card->isLoading());
    // Destroys the card while its request is suspended at the gate. The timer starts only after
    // this, so the answer is certain to arrive with the card already gone.
    card.reset();
    bool released = false;
    QObject::connect(server->hold.get(), &QTimer::timeout, [&released] { released = true; });
    server->hold->start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return released; }));
    // One more round of events lets a resumption that is still queued behind the timeout run
    // before the calls are examined. Without it the check below could pass simply by looking too
    // early.
    QCoreApplication::processEvents();
    // The card is gone: the rest of its load never ran.
    EXPECT_FALSE(server->calls.contains(u"overrides emp-1"_s));
}

} // namespace TAVRIN_UNIT
} // namespace
