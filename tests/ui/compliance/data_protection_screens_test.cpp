// The data protection, retention and regulatory update pages over a scripted source: what each shows
// from the records held, the adoption and the hold with their refusals, and what each prints.
#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/compliance/data_protection_screen.h"
#include "app/ui/screens/compliance/data_protection_source.h"
#include "app/ui/screens/compliance/data_protection_widgets.h"
#include "app/ui/screens/compliance/live_in_agreements_screen.h"
#include "app/ui/screens/compliance/policy_document_editor.h"
#include "app/ui/screens/compliance/regulatory_updates_screen.h"
#include "app/ui/screens/compliance/retention_screen.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

// The arguments of one adoption as the source received them, so a test can see what was trimmed on
// the way and what was not.
struct Adoption
{
    QString name, role, content;
};

// Answers from its fields and records the calls that change something. Reads return copies, so a
// test can alter a field and load again without touching what a screen already holds.
class ScriptedDataProtection final : public DataProtectionSource
{
public:
    DpiaFacts facts;
    QList<PolicyDocument> history;
    CareRecordDisposalReport disposals;
    PolicyDraft draft;
    RetentionSchedule schedule;
    OrgLegalHold hold;
    // `loadError` is shared by the facts and the retention schedule, so it fails the load of
    // whichever page is open. The others each belong to one step, and null means that the step
    // succeeds.
    std::exception_ptr loadError, draftError, adoptError, holdError;
    QList<Adoption> adoptions;
    QList<std::pair<bool, std::optional<QString>>> holdChanges;
    QList<PdfReportRequest> printed;
    QStringList printedNames;
    QList<LiveInAgreement> agreements;
    std::exception_ptr liveInError, createError, endError;
    // Staff ids of the list reads and of the attempts to record. The length of `liveInFor` also
    // tells whether a page loaded its list again.
    QStringList liveInFor, createdFor;
    QList<LiveInAgreement> created;
    QList<std::pair<QString, QDate>> ended;

    QCoro::Task<QList<LiveInAgreement>> liveInAgreements(QString staffId) override
    {
        liveInFor << staffId;
        failIf(liveInError);
        co_return QList<LiveInAgreement>(agreements);
    }
    QCoro::Task<LiveInAgreement> createLiveInAgreement(QString staffId, qint64 minutes, QDate agreedOn, QDate from,
                                                       std::optional<QDate> to, std::optional<QString> notes) override
    {
        // Recorded before the failure check, while `created` is filled after it. A refused attempt
        // therefore shows in `createdFor` only.
        createdFor << staffId;
        failIf(createError);
        LiveInAgreement made;
        // The made agreement needs some id, and the staff id serves.
        made.id = staffId;
        made.agreedDailyMinutes = minutes;
        made.agreedOn = agreedOn;
        made.effectiveFrom = from;
        made.effectiveTo = to;
        made.notes = notes;
        created.append(made);
        co_return created.last();
    }
    QCoro::Task<LiveInAgreement> endLiveInAgreement(QString agreementId, QDate lastDay) override
    {
        // The request is kept even if it is then refused.
        ended.append({agreementId, lastDay});
        failIf(endError);
        // The answer is blank and `agreements` is left as it was. The list after an end is
        // therefore again what the test put there.
        co_return LiveInAgreement{};
    }

    QCoro::Task<DpiaFacts> dpiaFacts() override
    {
        failIf(loadError);
        co_return DpiaFacts(facts);
    }
    QCoro::Task<QList<PolicyDocument>> policyHistory() override { co_return QList<PolicyDocument>(history); }
    QCoro::Task<CareRecordDisposalReport> careRecordDisposals() override
    {
        co_return CareRecordDisposalReport(disposals);
    }
    QCoro::Task<PolicyDraft> policyDraft() override
    {
        failIf(draftError);
        co_return PolicyDraft(draft);
    }
    QCoro::Task<PolicyDocument> adoptPolicyDocument(QString name, QString role, QString content) override
    {
        // Recorded before the failure check, so a test can examine what was sent in an adoption
        // that failed.
        adoptions.append({name, role, content});
        failIf(adoptError);
        PolicyDocument v;
        // Numbers the new version one past the history held, so 1 for an empty history. The
        // history itself is not extended.
        v.version = history.size() + 1;
        v.content = content;
        v.adoptedByName = name;
        co_return v;
    }
    QCoro::Task<RetentionSchedule> retentionSchedule() override
    {
        failIf(loadError);
        co_return RetentionSchedule(schedule);
    }
    // Answers from `hold`, which `setOrganisationHold` does not change. A screen that shows the
    // new state after placing a hold must have taken it from the answer to that call.
    QCoro::Task<OrgLegalHold> organisationHold() override { co_return OrgLegalHold(hold); }
    QCoro::Task<OrgLegalHold> setOrganisationHold(bool on, std::optional<QString> reason) override
    {
        // Refused changes are recorded too, so the index of a change counts attempts and not
        // successes.
        holdChanges.append({on, reason});
        failIf(holdError);
        co_return OrgLegalHold{on, reason};
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        printed.append(request);
        printedNames.append(fileName);
        co_return;
    }

private:
    // Called within the coroutines, so the exception is kept in the returned task and reaches the
    // screen where it awaits the step.
    static void failIf(const std::exception_ptr &e)
    {
        if (e)
            std::rethrow_exception(e);
    }
};

// A policy version that is in force when `superseded` is empty. The number also goes into the
// text, so versions can be told apart.
PolicyDocument version(qint64 n, std::optional<QDateTime> superseded, bool overdue = false)
{
    PolicyDocument v;
    v.version = n;
    v.templateVersion = 1;
    v.content = u"Policy text v"_s + QString::number(n);
    // Half past eleven at night UTC is chosen so that the local date can differ from the UTC one.
    // In UK summer time it is 00:30 on 1 April.
    v.adoptedAt = QDateTime(QDate(2026, 3, 31), QTime(23, 30), Qt::UTC).toLocalTime();
    // The markup in the name would turn bold, and its tags vanish, in a label that read it as rich
    // text.
    v.adoptedByName = u"Ann <b>Lee</b>"_s;
    v.reviewDueOn = QDate(2027, 3, 31);
    v.supersededAt = superseded;
    v.reviewOverdue = overdue;
    return v;
}

// Gives a log row that gets older as `i` grows: 0 is destroyed on 1 May 2026, 1 on 30 April, and
// so on. The id follows the index, and the record's own date is left out.
CareRecordDisposal disposal(int i)
{
    return CareRecordDisposal{u"handover_note"_s,
                              u"n-"_s + QString::number(i),
                              std::nullopt,
                              QDateTime(QDate(2026, 5, 1), QTime(9, 0)).addDays(-i),
                              u"organisation_deleted"_s,
                              std::nullopt};
}

// The smallest set of facts that fills the page. It has no policy warning and no special category
// data, so a test adds those when it wants them.
DpiaFacts someFacts()
{
    DpiaFacts f;
    f.organisationName = u"Acme Care"_s;
    f.asOf = QDateTime(QDate(2026, 7, 1), QTime(9, 0));
    f.whoIsResponsible = u"You, as controller."_s;
    f.lawfulBasisArticle6 = u"Contract"_s;
    f.lawfulBasisArticle9 = u"Health or social care"_s;
    f.dpaCondition = u"Schedule 1 paragraph 2"_s;
    f.figures = {DpiaFact{u"Staff records"_s, u"12"_s, u"Current staff"_s}};
    f.safeguards = {DpiaFact{u"Encryption"_s, u"In transit"_s, std::nullopt}};
    f.knownGaps = {DpiaFact{u"Pseudonymisation"_s, u"Not done"_s, std::nullopt}};
    return f;
}

class DataProtectionPagesTest : public testsupport::ScreenHostFixture
{
protected:
    const ScopedAppClock m_clock{testsupport::fixedNow()};
    testsupport::FakeOrgDirectory::Installed directory;
    ScriptedDataProtection source;

    // Finds widgets by object name at any depth below `root`. Labels are the default type, and
    // other kinds are asked for by template argument.
    template<typename W = QLabel>
    static QList<W *> all(QWidget *root, const QString &name)
    {
        return root->findChildren<W *>(name);
    }
    static QStringList texts(QWidget *root, const QString &name)
    {
        // Empty labels are left out, so a label that exists without text does not count as a line
        // shown.
        QStringList out;
        for (QLabel *l : all(root, name))
            if (!l->text().isEmpty())
                out << l->text();
        return out;
    }
    static bool hasText(QWidget *root, const QString &text)
    {
        // The text must match as a whole and the label must be visible within `root`. A hidden
        // label with the right words is not enough.
        for (QLabel *l : root->findChildren<QLabel *>())
            if (l->text() == text && l->isVisibleTo(root))
                return true;
        return false;
    }
    DataProtectionScreen *openDataProtection()
    {
        auto *screen = show(new DataProtectionScreen(host.get(), &source));
        // Waits only for loading to end, so a page that failed to load also gets through and tests
        // of failure can use this helper. `EXPECT` is used because a fatal assertion cannot stand
        // in a function that returns a value.
        EXPECT_TRUE(waitUntil([screen] { return screen->screenLoad()->state() != ScreenLoad::State::loading; }));
        settle();
        return screen;
    }
    RetentionScreen *openRetention()
    {
        auto *screen = show(new RetentionScreen(host.get(), &source));
        EXPECT_TRUE(waitUntil([screen] { return screen->screenLoad()->state() != ScreenLoad::State::loading; }));
        settle();
        return screen;
    }
};

TEST_F(DataProtectionPagesTest, TheFactsShowTheWarningTheBasisAndTheDisposalLog)
{
    source.facts = someFacts();
    source.facts.policyDocumentWarning = u"No policy is in force."_s;
    source.disposals.total = 1;
    source.disposals.rows = {disposal(0)};
    // Turns the standard row into one with a record date and another reason, so that both the date
    // after the type and the wording of the reason can be checked.
    source.disposals.rows[0].recordType = u"care_plan_review"_s;
    source.disposals.rows[0].recordDated = QDate(2026, 2, 3);
    source.disposals.rows[0].disposalReason = u"retention_expired"_s;
    source.disposals.byRecordType = {
        {u"handover_note"_s, 1}, {u"duty_of_candour_record"_s, 4}, {u"regulatory_notification"_s, 1}};
    DataProtectionScreen *screen = openDataProtection();

    ASSERT_NE(screen->findChild<QWidget *>(u"dpPolicyWarning"_s), nullptr);
    EXPECT_TRUE(hasText(screen, u"Read this alongside the warning above."_s));
    ASSERT_NE(screen->findChild<QLabel *>(u"dpSpecialCategoryNone"_s), nullptr);
    EXPECT_TRUE(screen->findChild<QLabel *>(u"dpSpecialCategoryNone"_s)->text().startsWith(u"None. "_s));
    EXPECT_TRUE(all(screen, u"dpSpecialCategoryLine"_s).isEmpty());
    // A single record takes the singular "has been", while the plural is checked where two rows
    // are held.
    EXPECT_EQ(texts(screen, u"dpDisposalsTotal"_s), QStringList{u"1 care record has been destroyed."_s});
    // Known types get a title of their own here, so `handover_note` reads "Care note". The row
    // checked next shows its type with the underscores turned into blanks.
    EXPECT_EQ(texts(screen, u"dpDisposalType"_s),
              (QStringList{u"4 × Duty of candour record"_s, u"1 × Care note"_s, u"1 × Regulatory notification"_s}));
    EXPECT_EQ(texts(screen, u"dpDisposalRow"_s), QStringList{u"care plan review · 3 February 2026"_s});
    EXPECT_TRUE(hasText(screen, u"Destroyed 1 May 2026 — retention expired."_s));
    EXPECT_TRUE(hasText(screen, u"As at 1 July 2026 for Acme Care."_s));

    // Without a warning nor the disposals the sections go; held entries keep the bullet lines.
    source.facts.policyDocumentWarning.reset();
    source.facts.specialCategoryDataHeld = {u"Health"_s, u"Religion"_s};
    source.disposals = {};
    // Loads the same screen again and waits for the task, which shows that a reload removes
    // sections that no longer apply. `findChild` must return null: hiding them would not pass.
    testsupport::runTask(screen->load());
    settle();
    EXPECT_EQ(screen->findChild<QWidget *>(u"dpPolicyWarning"_s), nullptr);
    EXPECT_EQ(screen->findChild<QWidget *>(u"dpDisposals"_s), nullptr);
    EXPECT_EQ(texts(screen, u"dpSpecialCategoryLine"_s), (QStringList{u"•  Health"_s, u"•  Religion"_s}));
    EXPECT_EQ(screen->findChild<QLabel *>(u"dpSpecialCategoryNone"_s), nullptr);
}

TEST_F(DataProtectionPagesTest, TheLogShowsFiftyRowsAndSaysSoOnlyPastFifty)
{
    source.facts = someFacts();
    DataProtectionScreen *screen = openDataProtection();
    // The larger list comes first, so the second pass also shows that the "more" line goes away on
    // a reload.
    for (const int rows : {51, 50}) {
        SCOPED_TRACE(rows);
        source.disposals = {};
        for (int i = 0; i < rows; ++i)
            source.disposals.rows << disposal(i);
        source.disposals.total = rows; // as the reader gives it when the server sends no total
        testsupport::runTask(screen->load());
        settle();
        // Both lengths give 50 rows. With 51 one row is cut and the line says so; with exactly 50
        // nothing is missing and there must be no line.
        EXPECT_EQ(all(screen, u"dpDisposalRow"_s).size(), 50);
        EXPECT_EQ(texts(screen, u"dpDisposalsMore"_s),
                  rows == 51 ? QStringList{u"Showing the 50 most recent of 51."_s} : QStringList{});
    }
}

TEST_F(DataProtectionPagesTest, TheCurrentVersionIsTheHighestInForceOnScreenAndInPrint)
{
    source.facts = someFacts();
    const QDateTime later(QDate(2026, 6, 1), QTime(8, 0));
    // Deliberately out of order, with two versions in force. Neither the first nor the last entry
    // is the current one, so only a comparison of version numbers finds version 3.
    source.history = {version(1, later), version(3, std::nullopt, true), version(2, std::nullopt)};
    DataProtectionScreen *screen = openDataProtection();

    EXPECT_EQ(dataprotection::currentVersion(source.history)->version, 3);
    EXPECT_NE(screen->findChild<QLabel *>(u"dpReviewOverdueLine"_s), nullptr);
    // The chips follow the order of the history: version 1, then 3, then 2. For version 3 the
    // overdue review takes the place of "In force".
    EXPECT_EQ(texts(screen, u"dpPolicyChip"_s), (QStringList{u"Superseded"_s, u"Review overdue"_s, u"In force"_s}));
    // Data texts stay plain text; 23:30 UTC on 31 March is 1 April in UK summer time.
    const QStringList adopted = texts(screen, u"dpPolicyAdopted"_s);
    // Fatal, because the entries are indexed below.
    ASSERT_EQ(adopted.size(), 3);
    for (QLabel *l : all(screen, u"dpPolicyAdopted"_s))
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    EXPECT_EQ(texts(screen, u"dpPolicyReview"_s)[0], u"Next review due 31 March 2027"_s);
    // The local date depends on the machine's time zone, so the exact line is checked only where
    // the environment names London.
    if (qEnvironmentVariable("TZ") == u"Europe/London") {
        EXPECT_EQ(adopted[0], u"Adopted 1 April 2026 by Ann <b>Lee</b>"_s);
    }

    screen->printAction()->trigger();
    ASSERT_TRUE(waitUntil([this] { return !source.printed.isEmpty(); }));
    settle();
    // The page prints the history and, when there are disposal rows, a second report for them.
    // This test holds no rows, so a second report here would be an empty one.
    ASSERT_EQ(source.printed.size(), 1); // no disposal rows: no second report
    const PdfReportRequest &report = source.printed[0];
    EXPECT_EQ(report.title, u"Data Protection Policy History"_s);
    EXPECT_EQ(report.subtitle,
              u"3 versions · current version adopted "_s + source.history[1].adoptedAt.toString(u"d MMM yyyy"_s));
    EXPECT_TRUE(report.landscape);
    EXPECT_EQ(report.emptyMessage, u"No policy has been adopted yet."_s);
    EXPECT_EQ(source.printedNames[0], u"dp-policy-history-2026-07-01.pdf"_s);
    ASSERT_EQ(report.sections.size(), 1);
    // Version 3 stands second in the history given, but the mark is looked for in the third
    // printed row. The check would fail if it were printed in the received order.
    EXPECT_EQ(report.sections[0].rows[2][4], u"CURRENT"_s);

    // Only superseded versions: no current part, no overdue line.
    EXPECT_EQ(dataprotection::policySubtitle({version(1, later)}), u"1 version"_s);
    EXPECT_EQ(dataprotection::policySubtitle({}), u"0 versions"_s);
}

TEST_F(DataProtectionPagesTest, PrintIsOffUntilALoadSucceedsAndTheLogCountsItsRows)
{
    source.loadError = std::make_exception_ptr(std::runtime_error("down"));
    DataProtectionScreen *screen = openDataProtection();
    EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::failed);
    EXPECT_EQ(screen->screenLoad()->errorPage()->message(), u"Could not load your data protection record."_s);
    // A page that failed to load has no records to put on paper, so printing has to stay off until
    // a load succeeds.
    EXPECT_FALSE(screen->printAction()->isEnabled());

    source.loadError = nullptr;
    source.facts = someFacts();
    // The total and the rows disagree on purpose. The larger number, the two rows actually held,
    // must be given on screen and in print, or the page would deny rows it is showing.
    source.disposals.total = 0; // fewer than the rows received
    source.disposals.rows = {disposal(0), disposal(1)};
    testsupport::runTask(screen->load());
    settle();
    EXPECT_TRUE(screen->printAction()->isEnabled());
    EXPECT_EQ(texts(screen, u"dpDisposalsTotal"_s), QStringList{u"2 care records have been destroyed."_s});
    screen->printAction()->trigger();
    // With rows held, one click prints two reports: the policy history first and the disposal log
    // second.
    ASSERT_TRUE(waitUntil([this] { return source.printed.size() == 2; }));
    EXPECT_EQ(source.printed[1].title, u"Care Record Disposals"_s);
    EXPECT_EQ(source.printed[1].subtitle, u"2 records disposed of"_s);
    EXPECT_EQ(source.printed[1].headers, (QStringList{u"Disposed"_s, u"Record type"_s, u"Record dated"_s, u"Reason"_s,
                                                      u"Note"_s, u"Record id"_s}));
    EXPECT_EQ(source.printedNames[1], u"care-record-disposals-2026-07-01.pdf"_s);
}

TEST_F(DataProtectionPagesTest, TheEditorRefusesABlankAdopterAndKeepsItsFieldsAfterAFailure)
{
    // Set before the editor is made, since it asks for the draft as it opens.
    source.draftError = std::make_exception_ptr(std::runtime_error("no draft"));
    auto *editor = show(new PolicyDocumentEditor(source, host.get()));
    ASSERT_TRUE(waitUntil([editor] { return !editor->isLoading(); }));
    EXPECT_TRUE(editor->loadError()->isVisible());
    EXPECT_EQ(editor->loadError()->message(), u"Could not prepare your draft policy document."_s);
    source.draftError = nullptr;
    source.draft.content = u"Draft for [ORGANISATION]"_s;
    // Presses the button of the error view after the failure is lifted, so the same editor must
    // recover without being opened again.
    editor->loadError()->findChild<QPushButton *>()->click();
    ASSERT_TRUE(waitUntil([editor] { return editor->content()->isVisible(); }));
    EXPECT_EQ(editor->content()->toPlainText(), u"Draft for [ORGANISATION]"_s);

    // Blanks only. The name counts as missing once trimmed, and nothing may reach the source.
    QTest::keyClicks(editor->nameField()->edit(), u"   "_s);
    editor->adoptButton()->click();
    settle();
    EXPECT_TRUE(source.adoptions.isEmpty());
    EXPECT_EQ(editor->adoptError()->text(),
              u"Name the person adopting this document. The record has to show who adopted it and when."_s);

    editor->nameField()->edit()->clear();
    QTest::keyClicks(editor->nameField()->edit(), u"  Ann Lee "_s);
    // `appendPlainText` starts a new paragraph, which gives the line break in the expected
    // content. The blanks around the word must survive, since the adopted text is the document
    // itself.
    editor->content()->appendPlainText(u"  edited  "_s);
    source.adoptError = std::make_exception_ptr(RotaApiException(422, u"The content is empty."_s));
    editor->adoptButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !source.adoptions.isEmpty(); }));
    settle();
    ASSERT_EQ(source.adoptions.size(), 1);
    EXPECT_EQ(source.adoptions[0].name, u"Ann Lee"_s);
    EXPECT_EQ(source.adoptions[0].role, QString()); // the blank role goes as null from the client
    EXPECT_EQ(source.adoptions[0].content, u"Draft for [ORGANISATION]\n  edited  "_s); // untrimmed
    // An error from the rota server carries an explanation meant for the user and is shown as it
    // is. Another kind of failure, tried below, gets a fixed sentence instead.
    EXPECT_EQ(editor->adoptError()->text(), u"The content is empty."_s);
    // The field keeps what was typed, blanks included, although the trimmed name was sent. Only
    // the outgoing copy is trimmed.
    EXPECT_EQ(editor->nameField()->edit()->text(), u"  Ann Lee "_s);
    EXPECT_TRUE(editor->adoptButton()->isEnabled());

    source.adoptError = std::make_exception_ptr(std::runtime_error("socket closed"));
    editor->adoptButton()->click();
    // Both attempts are recorded, the failed first one included, so the second makes two.
    ASSERT_TRUE(waitUntil([this] { return source.adoptions.size() == 2; }));
    settle();
    EXPECT_EQ(editor->adoptError()->text(), u"Could not record the adoption."_s);
}

TEST_F(DataProtectionPagesTest, RetentionTilesRulesAndPrintedSubtitle)
{
    source.schedule.asOf = QDateTime(QDate(2026, 9, 5), QTime(10, 0), Qt::UTC);
    source.schedule.horizonDays = 90;
    source.schedule.totalDocuments = 120;
    source.schedule.totalBytes = 2'500'000;
    source.schedule.dueNow = 3;
    source.schedule.awaitingAnchor = 4;
    // The last two numbers are the documents held and those due. The rules cover the singular, the
    // plural and zero, and a basis of "contract_term", which is expected to read as common
    // practice just as "practice" does.
    source.schedule.rules = {{u"rtw"_s, u"Right to work checks"_s, u"statute"_s, 1, 2},
                             {u"misc"_s, u"Other"_s, u"practice"_s, 5, 0},
                             {u"c"_s, u"Contracts"_s, u"contract_term"_s, 0, 0}};
    RetentionScreen *screen = openRetention();

    EXPECT_EQ(texts(screen, u"retentionRuleCount"_s),
              (QStringList{u"1 document"_s, u"5 documents"_s, u"0 documents"_s}));
    EXPECT_EQ(texts(screen, u"retentionRuleBasis"_s),
              (QStringList{u"Statutory"_s, u"Common practice"_s, u"Common practice"_s}));
    // Only the first rule has documents due, so one line is expected for three rules: a count of
    // zero gives no line.
    EXPECT_EQ(texts(screen, u"retentionRuleDue"_s), QStringList{u"2 due for disposal within 90 days"_s});
    EXPECT_EQ(texts(screen, u"tileHeldNumber"_s), QStringList{u"120"_s});
    EXPECT_EQ(screen->printSubtitle(), u"As at 5 Sep 2026 · 120 documents · 3 due for disposal now · 4 awaiting a "
                                       u"retention anchor"_s);
    // Compact: two tiles share a row.
    host->resize(420, 1600);
    settle();
    QWidget *tile = screen->findChild<QWidget *>(u"tileHeld"_s);
    ASSERT_NE(tile, nullptr);
    // The 44 pixels are what the two tiles do not cover. For a window 420 wide each tile gets (420
    // - 44) / 2 = 188.
    EXPECT_EQ(tile->width(), (host->window()->width() - 44) / 2);
    // An equal height position shows that the tiles are side by side and not stacked.
    EXPECT_EQ(screen->findChild<QWidget *>(u"tileDue"_s)->y(), tile->y());

    source.schedule.rules.clear();
    testsupport::runTask(screen->load());
    settle();
    EXPECT_EQ(texts(screen, u"retentionNoRules"_s), QStringList{u"No documents are being retained yet."_s});
    screen->printAction()->trigger();
    ASSERT_TRUE(waitUntil([this] { return !source.printed.isEmpty(); }));
    EXPECT_EQ(source.printed[0].title, u"Retention Schedule"_s);
    EXPECT_EQ(source.printed[0].emptyMessage, u"No retention rules are in use yet."_s);
    EXPECT_FALSE(source.printed[0].landscape);
    // The file is named after the app's day, 1 July, although the schedule itself is dated 5
    // September.
    EXPECT_EQ(source.printedNames[0], u"retention-schedule-2026-07-01.pdf"_s);
}

TEST_F(DataProtectionPagesTest, TheHoldIsPlacedWithAReasonAndLiftedAfterTheQuestion)
{
    source.schedule.asOf = QDateTime(QDate(2026, 9, 5), QTime(10, 0), Qt::UTC);
    RetentionScreen *screen = openRetention();
    // Looks the button up afresh on each use. Its text and what it does change with the hold, and
    // a pointer kept from before a change might no longer be the button on screen.
    const auto toggle = [screen] { return screen->findChild<QPushButton *>(u"orgHoldToggle"_s); };
    ASSERT_NE(toggle(), nullptr);
    EXPECT_EQ(toggle()->text(), u"Place hold"_s);

    // Cancel sends nothing; a reason of blanks is refused and the dialog stays.
    toggle()->click();
    auto *dialog = dialogNamed<OrgLegalHoldDialog>(u"orgLegalHoldDialog"_s);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton *>(u"orgHoldCancel"_s)->click();
    settle();
    EXPECT_TRUE(source.holdChanges.isEmpty());
    toggle()->click();
    // Cancelling ended the first dialog, so the pointer is taken again before it is used.
    dialog = dialogNamed<OrgLegalHoldDialog>(u"orgLegalHoldDialog"_s);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->reasonField()->edit(), u"   "_s);
    dialog->placeButton()->click();
    settle();
    EXPECT_EQ(dialog->reasonField()->errorText(), u"Give a reason."_s);
    EXPECT_TRUE(dialog->isVisible());
    // The three blanks from the refused try are still in the field, so it now holds "   Claim
    // received ". The reason recorded below has neither the leading nor the trailing blanks.
    QTest::keyClicks(dialog->reasonField()->edit(), u"Claim received "_s);
    dialog->placeButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !source.holdChanges.isEmpty(); }));
    settle();
    // One change only: the cancelled dialog and the refused reason left no trace.
    EXPECT_EQ(source.holdChanges[0], (std::pair<bool, std::optional<QString>>{true, u"Claim received"_s}));
    EXPECT_TRUE(screen->holdOn());
    EXPECT_EQ(texts(screen, u"orgHoldTitle"_s), QStringList{u"Every document is on legal hold"_s});
    EXPECT_EQ(texts(screen, u"orgHoldReason"_s), QStringList{u"Reason: Claim received"_s});
    EXPECT_TRUE(screen->printSubtitle().endsWith(
        u" · ORGANISATION-WIDE LEGAL HOLD IS ACTIVE — no disposal is taking place (Claim received)"_s));

    // A failed lift keeps the card and shows the server's explanation.
    source.holdError = std::make_exception_ptr(RotaApiException(409, u"Hold is locked."_s));
    // While the hold is on, the same button leads to a confirmation and not to the reason dialog.
    toggle()->click();
    QDialog *confirm = dialogNamed(u"confirmDialog"_s);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel *>(u"confirmDialogTitle"_s)->text(), u"Lift the organisation-wide hold?"_s);
    confirm->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->click();
    // The refused lift was still asked for, so it is the second change recorded.
    ASSERT_TRUE(waitUntil([this] { return source.holdChanges.size() == 2; }));
    settle();
    EXPECT_EQ(bar(), u"Hold is locked."_s);
    // The state changes only once the server has agreed. Showing the hold as lifted here would
    // suggest that disposals had started again.
    EXPECT_TRUE(screen->holdOn());
    EXPECT_EQ(texts(screen, u"orgHoldReason"_s), QStringList{u"Reason: Claim received"_s});

    source.holdError = nullptr;
    toggle()->click();
    confirm = dialogNamed(u"confirmDialog"_s);
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->click();
    ASSERT_TRUE(waitUntil([this] { return source.holdChanges.size() == 3; }));
    settle();
    // A lift carries no reason. It is sent as an empty optional, not as an empty string.
    EXPECT_EQ(source.holdChanges[2], (std::pair<bool, std::optional<QString>>{false, std::nullopt}));
    EXPECT_FALSE(screen->holdOn());
    EXPECT_EQ(toggle()->text(), u"Place hold"_s);
}

TEST_F(DataProtectionPagesTest, RegulatoryUpdatesJudgeTheDayTheScreenOpened)
{
    // Takes over from the fixture's clock and stands ten minutes before midnight, so the day can
    // change while the screen is open.
    ScopedAppClock clock(QDateTime(QDate(2026, 12, 14), QTime(23, 50)));
    auto *screen = show(new RegulatoryUpdatesScreen(AppClock::now(), host.get(), &source));
    settle();
    QStringList toCome, inForce;
    for (QWidget *card : screen->findChildren<QWidget *>(u"regulatoryNotice"_s)) {
        // Each card carries its group as a property, so the titles can be sorted into the two
        // groups without relying on their position.
        const QString title = card->findChild<QLabel *>(u"regulatoryNoticeTitle"_s)->text();
        (card->property("group").toString() == u"regulatoryStillToCome"_s ? toCome : inForce) << title;
    }
    EXPECT_EQ(toCome, QStringList{u"Guaranteed hours: coming in 2027, threshold not yet set"_s});
    EXPECT_EQ(inForce,
              (QStringList{u"The right-to-work duty reaches more workers"_s, u"The Fair Work Agency began inspecting"_s,
                           u"Annual leave records became a statutory duty"_s}));
    EXPECT_EQ(screen->findChild<QLabel *>(u"regulatoryUpdatesAsAt"_s)->text(), u"Judged as at 14 December 2026."_s);
    EXPECT_NE(screen->findChild<QWidget *>(u"regulatoryAboutThisList"_s), nullptr);

    clock.set(QDateTime(QDate(2026, 12, 15), QTime(0, 20))); // past midnight: still judged on the 14th
    screen->printAction()->trigger();
    ASSERT_TRUE(waitUntil([this] { return !source.printed.isEmpty(); }));
    // The name and the subtitle keep the opening day. If they used the clock at the time of
    // printing, the paper would carry a later date than the judgements on it.
    EXPECT_EQ(source.printedNames[0], u"regulatory-updates-2026-12-14.pdf"_s);
    EXPECT_EQ(source.printed[0].title, u"Regulatory Updates"_s);
    EXPECT_TRUE(source.printed[0].subtitle.startsWith(u"Judged as at 14 December 2026 · Statuses are relative"_s));
    EXPECT_TRUE(source.printed[0].landscape);
    EXPECT_EQ(source.printed[0].headers,
              (QStringList{u"Change"_s, u"Status"_s, u"When"_s, u"Instrument"_s, u"What it asks of an employer"_s}));
    EXPECT_EQ(source.printed[0].sections[0].rows[0][1], u"Expected — details not settled"_s);
}

TEST(LiveInAgreementHours, TheDailyAverageReadsAsWholeMinutes)
{
    const struct
    {
        QString text;
        // An empty optional means that the text is refused.
        std::optional<qint64> minutes;
    } cases[] = {{u"7.5"_s, 450},        {u" 7.99 "_s, 479},      {u"24"_s, 1440},           {u"8"_s, 480},
                 {u"0"_s, std::nullopt}, {u"-1"_s, std::nullopt}, {u"24.5"_s, std::nullopt}, {u"abc"_s, std::nullopt},
                 {u""_s, std::nullopt},  {u"nan"_s, std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(liveinagreements::minutesFromHoursText(c.text), c.minutes) << c.text.toStdString();
    EXPECT_EQ(liveinagreements::dailyAverageText(450), u"7.50 hours a day"_s);
    // A picker's span widens to hold the day it starts on.
    EXPECT_EQ(liveinagreements::boundsHolding(QDate(2021, 1, 1), QDate(2031, 1, 1), QDate(2019, 5, 1)),
              (std::pair{QDate(2019, 5, 1), QDate(2031, 1, 1)}));
}

TEST_F(DataProtectionPagesTest, LiveInAgreementsShowEndAndEndedAndPrintWhatApplies)
{
    const QDate today = AppClock::today();
    // The two agreements sit on either side of the boundary: the first ends today and the second
    // ended yesterday. An agreement applies through its last day, so only the first can still be
    // ended.
    source.agreements = {
        LiveInAgreement{u"a1"_s, 450, today.addDays(-40), today.addDays(-30), today, u"Kept in the <i>safe</i>"_s},
        LiveInAgreement{u"a2"_s, 600, today.addDays(-90), today.addDays(-80), today.addDays(-1), std::nullopt},
    };
    auto *screen = show(new LiveInAgreementsScreen(u"emp-7"_s, u"Jo O'Neil"_s, host.get(), &source));
    ASSERT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));
    settle();
    EXPECT_EQ(source.liveInFor, QStringList{u"emp-7"_s}); // the id it was given, unchanged
    // 450 minutes is 7.50 hours and 600 is 10.00, with two decimal places in both.
    EXPECT_EQ(texts(screen, u"liveInRowTitle"_s), (QStringList{u"7.50 hours a day"_s, u"10.00 hours a day"_s}));
    EXPECT_EQ(texts(screen, u"liveInRowSubtitle"_s)[0],
              u"Agreed "_s + today.addDays(-40).toString(u"dd/MM/yyyy"_s) + u" · from "_s
                  + today.addDays(-30).toString(u"dd/MM/yyyy"_s) + u" to "_s + today.toString(u"dd/MM/yyyy"_s)
                  + u"\nKept in the <i>safe</i>"_s);
    EXPECT_EQ(all<QPushButton>(screen, u"liveInEnd"_s).size(), 1); // the last day is today: still in force
    EXPECT_EQ(all(screen, u"liveInEnded"_s).size(), 1);

    screen->printAction()->trigger();
    ASSERT_TRUE(waitUntil([this] { return !source.printed.isEmpty(); }));
    // Both agreements are counted, but only the one that applies today gives its hours.
    EXPECT_EQ(source.printed[0].subtitle, u"Jo O'Neil · 2 agreements · in force today: 7.50h/day"_s);
    EXPECT_EQ(source.printed[0].title, u"Live-in Daily Average Agreements"_s);
    EXPECT_EQ(source.printedNames[0], u"live-in-agreements-Jo-O-Neil-"_s + today.toString(u"yyyy-MM-dd"_s) + u".pdf"_s);
    // The agreement in force is first in the list given, yet it is looked for in the second
    // printed row.
    EXPECT_EQ(source.printed[0].sections[0].rows[1][5], u"In force"_s);

    // End: the picker starts on today and the chosen day goes to the server, then the list reloads.
    all<QPushButton>(screen, u"liveInEnd"_s)[0]->click();
    auto *picker = dialogNamed<DatePickerDialog>(u"liveInEndPicker"_s);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->selectedDate(), today);
    picker->findChild<QPushButton *>(u"liveInEndPickerOk"_s)->click();
    ASSERT_TRUE(waitUntil([this] { return !source.ended.isEmpty(); }));
    EXPECT_EQ(source.ended[0], (std::pair{u"a1"_s, today}));
    // The second read is the reload after the end. Its answer still holds the first agreement,
    // because the scripted source does not change its list, and the refused attempt below relies
    // on that.
    ASSERT_TRUE(waitUntil([this] { return source.liveInFor.size() == 2; }));

    // A refused end keeps the list and says why in red.
    source.endError = std::make_exception_ptr(RotaApiException(409, u"Already ended."_s));
    // Lets the reloaded rows take their place before the button is looked up again.
    settle();
    all<QPushButton>(screen, u"liveInEnd"_s)[0]->click();
    picker = dialogNamed<DatePickerDialog>(u"liveInEndPicker"_s);
    ASSERT_NE(picker, nullptr);
    picker->findChild<QPushButton *>(u"liveInEndPickerOk"_s)->click();
    ASSERT_TRUE(waitUntil([this] { return bar() == u"Could not end the agreement: Already ended."_s; }));
    // Still the first load and the one reload: a refusal changed nothing on the server, so the
    // list is not read again.
    EXPECT_EQ(source.liveInFor.size(), 2);
}

TEST_F(DataProtectionPagesTest, TheRecordDialogRefusesBadHoursAndDatesAndSendsMinutes)
{
    host->show();
    // The dialog is made directly, without the agreements page, so what it sends can be checked
    // with no list behind it.
    auto *dialog = new LiveInAgreementDialog(source, u"emp-7"_s, host.get());
    dialog->show();
    settle();
    const QString hoursMessage = u"Enter the agreed daily average in hours, e.g. 8."_s;
    // One value for each way the hours can be wrong: zero, negative, more than a day, and not a
    // number. All four get the same message.
    for (const QString &typed : {u"0"_s, u"-1"_s, u"24.5"_s, u"eight"_s}) {
        dialog->hoursField()->edit()->clear();
        QTest::keyClicks(dialog->hoursField()->edit(), typed);
        dialog->saveButton()->click();
        settle();
        EXPECT_EQ(dialog->errorLabel()->text(), hoursMessage) << typed.toStdString();
    }
    EXPECT_TRUE(source.created.isEmpty());

    const QDate today = AppClock::today();
    dialog->hoursField()->edit()->clear();
    QTest::keyClicks(dialog->hoursField()->edit(), u"24"_s);
    // The test leaves the day of agreement alone, and it is today, as the record sent at the end
    // confirms. A start yesterday is therefore before it.
    dialog->effectiveFrom()->setDate(today.addDays(-1)); // before the day it was agreed
    dialog->saveButton()->click();
    settle();
    EXPECT_TRUE(dialog->errorLabel()->text().startsWith(u"An agreement cannot take effect before it was made."_s));
    dialog->effectiveFrom()->setDate(today);
    // The start and the end may be the same day because the last day is included.
    dialog->endsOn()->setDate(today); // a one-day agreement
    EXPECT_EQ(dialog->endsOn()->text(), today.toString(u"dd/MM/yyyy"_s) + u" (this day is included)"_s);
    // Notes made only of blanks must go as none, which is checked on the record sent.
    QTest::keyClicks(dialog->notes(), u"   "_s);
    source.createError = std::make_exception_ptr(RotaApiException(422, u"Overlaps another agreement."_s));
    dialog->saveButton()->click();
    settle();
    // The server can know of a clash that the dialog cannot see, so its explanation is shown. The
    // typed hours stay, and the same dialog can save again once the clash is gone.
    EXPECT_EQ(dialog->errorLabel()->text(), u"Overlaps another agreement."_s);
    EXPECT_EQ(dialog->hoursField()->edit()->text(), u"24"_s);
    source.createError = nullptr;
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !source.created.isEmpty(); }));
    const LiveInAgreement &sent = source.created[0];
    EXPECT_EQ(source.createdFor, (QStringList{u"emp-7"_s, u"emp-7"_s})); // the refused save, then this one
    // 24 × 60: the dialog takes hours and sends minutes.
    EXPECT_EQ(sent.agreedDailyMinutes, 1440);
    EXPECT_EQ(sent.agreedOn, today);
    EXPECT_EQ(sent.effectiveFrom, today);
    EXPECT_EQ(sent.effectiveTo, std::optional<QDate>(today));
    EXPECT_EQ(sent.notes, std::nullopt);
}

TEST(DataProtectionNames, FileNamesTurnRunsOfOtherCharactersIntoOneHyphen)
{
    const struct
    {
        QString name, want;
    } cases[] = {{u"Jo O'Neil"_s, u"Jo-O-Neil"_s}, {u"Ann  -- Lee"_s, u"Ann-Lee"_s}, {u"Zoë"_s, u"Zo-"_s}};
    for (const auto &c : cases)
        EXPECT_EQ(dpui::fileNamePart(c.name), c.want) << c.name.toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
