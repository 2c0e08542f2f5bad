// The compliance centre's working-time section (its figure cards, the opt-out register and its dialog)
// and the two evidence packs it exports as CSV files: what each card says, what an opt-out sends, and
// which files an export saves and how it counts them.
#include "app/base/app_clock.h"
#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/organisation/organisation_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/worker_checks/extended_liability_records.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/models/compliance/compliance_evidence.h"
#include "app/models/compliance/evidence_pack_records.h"
#include "app/models/compliance/fair_work_agency_pack.h"
#include "app/services/core/reports/evidence_register_rows.h"
#include "app/services/reports/file_delivery_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/compliance/compliance_centre_evidence_cards.h"
#include "app/ui/screens/compliance/compliance_centre_screen.h"
#include "app/ui/screens/compliance/compliance_centre_source.h"
#include "app/ui/screens/compliance/compliance_centre_working_time.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/delivery/share_step.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// A report row with the limit fixed at 48 hours. Breach and opt-out are given separately and not
// worked out from the average, so a test can also build the row where both are set.
WtrStaffAssessment assessed(const QString &name, double average, bool breach, bool optedOut, qint64 unmeasured = 0)
{
    WtrStaffAssessment row;
    row.fullName = name;
    row.averageWeeklyHours = average;
    row.limitHours = 48;
    row.breach = breach;
    row.optedOut = optedOut;
    row.unmeasuredShifts = unmeasured;
    return row;
}

// Builds a centre state in which both the dashboard and the report have loaded, with a 17-week
// reference period. The script changes the two before they are copied into the state, so a case
// names only the figures it is about.
ComplianceCentreState stateOf(std::function<void(ComplianceDashboard &, Wtr48hReport &)> script)
{
    ComplianceCentreState state;
    ComplianceDashboard dashboard;
    Wtr48hReport report;
    report.referencePeriodWeeks = 17;
    script(dashboard, report);
    state.dashboard = dashboard;
    state.wtrReport = report;
    return state;
}

TEST(WorkingTimeCards, AccentsAndHeadlines)
{
    // One case gives the kind of card, the figures behind it, and the accent and full list of
    // lines it must show. The lines are compared whole, so an extra line fails as well as a
    // missing one.
    struct Case
    {
        const char *name;
        WorkingTimeCard::Kind kind;
        std::function<void(ComplianceDashboard &, Wtr48hReport &)> script;
        CardAccent accent;
        QStringList lines;
    };
    using K = WorkingTimeCard::Kind;
    // The headline when nobody is in breach but someone opted out is over the limit. It differs
    // from the plain "today" headline, which would hide those people.
    const QString noOptOutLine = u"No one is over the 48-hour average without an opt-out"_s;
    // The limits are tried from both sides. An opted-out average of 48.1 is over 48 and is listed,
    // while 48.0 is not. For notice, 94.99 prints as "95.0%" but is still orange, so the accent
    // must be chosen from the unrounded rate.
    const QList<Case> cases = {
        {"opted out at 48.1",
         K::average,
         [](ComplianceDashboard &, Wtr48hReport &r) { r.staff = {assessed(u"Ann Lee"_s, 48.1, false, true)}; },
         CardAccent::orange,
         {noOptOutLine, u"Reference period: 17 weeks"_s, u"Opted out of the 48-hour limit, and over it"_s,
          u"Not a breach — a signed opt-out removes the limit for these staff. Your duty to keep their hours under "
          u"review does not go away with it, which is why they are listed here rather than left out."_s,
          u"Ann Lee — opted out"_s, u"48.1h average vs 48h limit"_s}},
        {"opted out at exactly 48.0",
         K::average,
         [](ComplianceDashboard &, Wtr48hReport &r) { r.staff = {assessed(u"Ann Lee"_s, 48.0, false, true)}; },
         CardAccent::green,
         {u"No one is over the 48-hour average today"_s, u"Reference period: 17 weeks"_s}},
        {"two in breach today, none in the report",
         K::average,
         [](ComplianceDashboard &d, Wtr48hReport &r) {
             // The dashboard's count alone sets the headline and the red accent; the report lists
             // nobody here. The period's dates appear in brackets because both are given.
             d.wtrBreachCountToday = 2;
             r.periodStart = QDate(2025, 1, 5);
             r.periodEnd = QDate(2025, 7, 5);
         },
         CardAccent::red,
         {u"2 staff over the 48-hour average"_s, u"Reference period: 17 weeks (5 Jan 2025 — 5 Jul 2025)"_s}},
        {"in breach and opted out, unmeasured shifts",
         K::average,
         [](ComplianceDashboard &d, Wtr48hReport &r) {
             // Breach wins over opt-out: Bo Ray is listed under the breach headline without "opted
             // out", and Cy Dee, who is not in breach, goes into the opt-out block. The average
             // 52.34 prints as 52.3, and the unmeasured-shift line has a singular and a plural
             // form.
             d.wtrBreachCountToday = 1;
             r.staff = {assessed(u"Bo Ray"_s, 52.34, true, true, 1), assessed(u"Cy Dee"_s, 50, false, true, 3)};
         },
         CardAccent::red,
         {u"1 staff over the 48-hour average"_s, u"Reference period: 17 weeks"_s, u"Bo Ray"_s,
          u"52.3h average vs 48h limit"_s,
          u"1 shift with no recorded hours — counted in full, so this average is over-stated"_s,
          u"Opted out of the 48-hour limit, and over it"_s,
          u"Not a breach — a signed opt-out removes the limit for these staff. Your duty to keep their hours under "
          u"review does not go away with it, which is why they are listed here rather than left out."_s,
          u"Cy Dee — opted out"_s, u"50.0h average vs 48h limit"_s,
          u"3 shifts with no recorded hours — counted in full, so this average is over-stated"_s}},
        {"notice at 95.0",
         K::notice,
         [](ComplianceDashboard &d, Wtr48hReport &) { d.noticeComplianceRateLast30Days = 95.0; },
         CardAccent::green,
         {u"95.0% of offers met your notice threshold"_s}},
        {"notice at 94.99",
         K::notice,
         [](ComplianceDashboard &d, Wtr48hReport &) { d.noticeComplianceRateLast30Days = 94.99; },
         CardAccent::orange,
         {u"95.0% of offers met your notice threshold"_s}},
        {"no offers",
         K::notice,
         [](ComplianceDashboard &, Wtr48hReport &) {},
         CardAccent::grey,
         {u"No shift offers recorded in this window"_s,
          u"That's not the same as a clean record — there is simply nothing to measure yet."_s}},
        {"cancelled 0",
         K::cancellations,
         [](ComplianceDashboard &d, Wtr48hReport &) {
             // A kind present with a count of zero keeps its line but does not turn the card
             // orange.
             d.cancellationCountsLast30Days = {{u"cancelled"_s, 0}};
         },
         CardAccent::green,
         {u"Cancelled: 0"_s}},
        {"cancellations by kind",
         K::cancellations,
         [](ComplianceDashboard &d, Wtr48hReport &) {
             // Known kinds get a readable label. A kind the card does not know, "swapped", is
             // shown as received so that its count is not lost.
             d.cancellationCountsLast30Days = {{u"curtailed"_s, 2}, {u"moved"_s, 1}, {u"swapped"_s, 4}};
         },
         CardAccent::orange,
         {u"Curtailed (shortened): 2"_s, u"Moved: 1"_s, u"swapped: 4"_s}},
        {"never assessed, count 3",
         K::guaranteedHours,
         [](ComplianceDashboard &d, Wtr48hReport &) { d.guaranteedHoursQualifyingCount = 3; },
         CardAccent::orange,
         {u"No assessment has been run yet"_s,
          u"Nobody has been assessed against the guaranteed-hours threshold, so this is not a statement that "
          u"nobody qualifies."_s}},
        {"assessed, none qualify",
         K::guaranteedHours,
         [](ComplianceDashboard &d, Wtr48hReport &) {
             // A retention row for the assessments is what shows that assessments were run. With
             // it, a count of zero is a real answer; without it, as in the case before, even a
             // count of 3 is not shown.
             d.retentionStatus = {RetentionStatusRow{u"guaranteed_hours_assessments"_s, 5, std::nullopt}};
         },
         CardAccent::grey,
         {u"No staff currently qualify for a guaranteed-hours offer"_s}},
        {"assessed, two qualify",
         K::guaranteedHours,
         [](ComplianceDashboard &d, Wtr48hReport &) {
             d.retentionStatus = {RetentionStatusRow{u"guaranteed_hours_assessments"_s, 5, std::nullopt}};
             d.guaranteedHoursQualifyingCount = 2;
         },
         CardAccent::orange,
         {u"2 staff qualify for a guaranteed-hours offer"_s}},
    };
    for (const Case &c : cases) {
        // A fresh card for each case, so no accent or line can be left over from the one before.
        WorkingTimeCard card(c.kind, {});
        card.update(stateOf(c.script));
        EXPECT_EQ(card.accent(), c.accent) << c.name;
        EXPECT_EQ(card.lines()->texts(), c.lines) << c.name;
    }
}

/// The centre's server: an empty but valid load, and the packs and opt-out writes scripted. Answers are copies of
/// the scripted members: GCC 12 moves from a member named in co_return.
class EvidenceScriptedSource final : public ComplianceCentreSource
{
public:
    QCoro::Task<ComplianceDashboard> dashboard() override
    {
        ComplianceDashboard d;
        d.asOf = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
        co_return d;
    }
    QCoro::Task<Wtr48hReport> wtr48hReport() override { co_return Wtr48hReport{}; }
    // The first read, made as the screen opens, always succeeds. The scripted error starts with
    // the second read, so a test can have the refresh after a save fail while the screen itself
    // loaded normally.
    QCoro::Task<QList<WtrOptOutEntry>> optOutRegister() override
    {
        ++registerReads;
        if (registerError && registerReads > 1)
            std::rethrow_exception(registerError);
        co_return decltype(optOuts)(optOuts);
    }
    QCoro::Task<OrgFeatureToggles> featureToggles() override { co_return OrgFeatureToggles{}; }
    QCoro::Task<TravelTimeNmwReport> travelTimeReport(QDate, QDate) override { co_return TravelTimeNmwReport{}; }
    QCoro::Task<OrganisationModel> organisation() override { co_return OrganisationModel{}; }
    QCoro::Task<QList<ComplianceRecordModel>> complianceRecords() override { co_return QList<ComplianceRecordModel>{}; }
    QCoro::Task<QList<RightToWorkCheckModel>> currentRightToWorkChecks() override
    {
        co_return QList<RightToWorkCheckModel>{};
    }
    QCoro::Task<QList<DocumentModel>> documents() override { co_return QList<DocumentModel>{}; }
    QCoro::Task<ExtendedLiabilitySummary> extendedLiabilitySummary() override
    {
        throw RotaApiException(404, u"none"_s);
        // Not reached, but the keyword makes this function a coroutine. The exception is then
        // stored in the task and comes out where the task is awaited, as a failed request would.
        co_return ExtendedLiabilitySummary{};
    }
    QCoro::Task<Schedule3Status> schedule3Status() override { co_return Schedule3Status{}; }
    QCoro::Task<InspectionPack> inspectionPack(QDate from, QDate to) override
    {
        // Kept before any wait or failure, so the range asked for can be checked whatever the
        // answer is.
        asked = {from, to};
        // Taking the gate out of the member means it holds one request and later ones pass
        // straight through. The request resumes when the gate object is given a new name, since
        // that emits the signal awaited here.
        if (QPointer<QObject> held = std::exchange(gate, nullptr))
            co_await qCoro(held.data(), &QObject::objectNameChanged);
        // Looked at after the gate, so a test can decide that a request fails while it is already
        // on its way. The same error member serves all three packs.
        if (packError)
            std::rethrow_exception(packError);
        co_return decltype(inspection)(inspection);
    }
    QCoro::Task<FairWorkAgencyPack> fairWorkAgencyPack(QDate, QDate) override
    {
        if (packError)
            std::rethrow_exception(packError);
        co_return decltype(fwa)(fwa);
    }
    QCoro::Task<CqcInspectionReport> cqcInspectionReport(QDate, QDate) override
    {
        if (packError)
            std::rethrow_exception(packError);
        co_return decltype(cqc)(cqc);
    }
    QCoro::Task<CqcNarrativeResponse> cqcNarrative(QDate, QDate) override
    {
        // Counted before the error is thrown, so refused requests are included.
        ++narrativeRequests;
        if (narrativeError)
            std::rethrow_exception(narrativeError);
        co_return decltype(narrative)(narrative);
    }
    QCoro::Task<void> setWtrOptOut(QString employeeId, bool optedOut, std::optional<QDate> signedDate,
                                   std::optional<QDate> endDate) override
    {
        // Recorded before the scripted refusal, so a test can wait for a refused save by watching
        // this list grow.
        sent.append({employeeId, optedOut, signedDate, endDate});
        if (saveError)
            std::rethrow_exception(saveError);
        co_return;
    }

    // The arguments of one opt-out write as they arrived. An empty date means that the screen sent
    // none, which is different from sending today.
    struct Sent
    {
        QString employeeId;
        bool optedOut;
        std::optional<QDate> signedDate;
        std::optional<QDate> endDate;
    };
    QList<WtrOptOutEntry> optOuts;
    CqcInspectionReport cqc;
    CqcNarrativeResponse narrative;
    std::exception_ptr narrativeError;
    int narrativeRequests = 0;
    InspectionPack inspection;
    FairWorkAgencyPack fwa;
    QPair<QDate, QDate> asked;
    QList<Sent> sent;
    std::exception_ptr packError, saveError, registerError;
    QPointer<QObject> gate;
    int registerReads = 0;
};

/// Answers each save as scripted (confirmed unless told otherwise) and keeps what it was given.
class ScriptedShare final : public ShareStep
{
public:
    // Goes through the confirmed form and drops its answer, so both ways of saving are recorded in
    // the same list.
    QCoro::Task<void> share(QString path, QString subject) override
    {
        co_await shareConfirmed(std::move(path), std::move(subject));
    }
    QCoro::Task<bool> shareConfirmed(QString path, QString) override
    {
        // The content is read at once and kept as bytes, so the checks do not depend on the file
        // still being there later.
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        saved.append({QFileInfo(path).fileName(), file.readAll()});
        // Scripted answers are used up from the front, one for each save; when none are left, the
        // save counts as confirmed.
        co_return confirms.isEmpty() ? true : confirms.takeFirst();
    }
    // Holds each file that was offered for saving, including those answered with "not confirmed".
    QList<QPair<QString, QByteArray>> saved;
    QList<bool> confirms;
};

// Runs the whole centre screen on a scripted server, a two-person staff list, a fixed clock and a
// share step that records instead of saving. An export therefore runs from the card's button,
// through the pack and its CSV files, to the recorded share.
class CentreEvidenceTest : public testsupport::ScreenHostFixture
{
protected:
    void SetUp() override
    {
        ScreenHostFixture::SetUp();
        directory->employees = {testsupport::employee(u"e1"_s, u"Ann Lee"_s),
                                testsupport::employee(u"e2"_s, u"Bo Ray"_s)};
        auto fake = std::make_unique<ScriptedShare>();
        // The raw pointer is taken before ownership moves to the holder. It stays usable until
        // TearDown resets the holder.
        share = fake.get();
        ShareStep::holder().install(std::move(fake));
        FileDeliveryService::setExportFolderForTests(dir.path());
    }
    void TearDown() override
    {
        // The share step and the export folder are shared by the whole process, so both are put
        // back here; otherwise a later test would save through this fixture's recorder or into its
        // deleted folder.
        ShareStep::holder().reset();
        FileDeliveryService::setExportFolderForTests({});
        ScreenHostFixture::TearDown();
    }

    // Waits for the first load to end and then lets the remaining events run. The result of the
    // wait is ignored, so a load that never ends shows up as a failure in the test's own checks.
    ComplianceCentreScreen *open()
    {
        auto *screen = show(new ComplianceCentreScreen({}, host.get(), &source));
        (void)testsupport::waitUntil([&] { return !screen->isLoading(); });
        settle();
        return screen;
    }

    // Waits for a visible opt-out dialog and returns null if none appears in time. Checking
    // visibility matters because a dialog closed earlier may still be a child of the host.
    WtrOptOutDialog *openDialog()
    {
        WtrOptOutDialog *dialog = nullptr;
        (void)testsupport::waitUntil([&] {
            for (WtrOptOutDialog *d : host->findChildren<WtrOptOutDialog *>())
                if (d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        });
        return dialog;
    }

    // An otherwise empty pack carrying its own dates. Those dates name the exported files, for
    // example 20250101-20250331, and can differ from the range picked on the card.
    static InspectionPack packFor(QDate from, QDate to)
    {
        InspectionPack pack;
        pack.fromDate = QDateTime(from, QTime(0, 0));
        pack.toDate = QDateTime(to, QTime(0, 0));
        pack.disclaimer = u"Server figures."_s;
        return pack;
    }

    // Fixes today as 16 December 2026. The default export range and the bounds of the dates rest
    // on it, and as the first member it is in place before the ones declared after it.
    ScopedAppClock appClock{QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC)};
    testsupport::FakeOrgDirectory::Installed directory;
    EvidenceScriptedSource source;
    ScriptedShare *share = nullptr;
    QTemporaryDir dir;
};

TEST_F(CentreEvidenceTest, OptOutRegisterRowsAndTheBodiesSent)
{
    // The register names people by the server's ids, "srv-e1" and "srv-e2", while the staff list
    // has "e1" and "e2". The dialog has to match the two, and the save below must carry the staff
    // list's id.
    WtrOptOutEntry standing{u"srv-e1"_s, u"Ann Lee"_s, true, std::nullopt, std::nullopt};
    WtrOptOutEntry withdrawn{u"srv-e2"_s, u"Bo Ray"_s, false, QDate(2024, 1, 5), QDate(2025, 3, 1)};
    source.optOuts = {standing, withdrawn};
    ComplianceCentreScreen *screen = open();
    // Standing opt-outs come first with their "Amend" button, then the heading for the withdrawn
    // ones.
    EXPECT_EQ(screen->optOutCard()->shownTexts().mid(0, 3),
              (QStringList{u"Ann Lee — opted out"_s, u"Amend"_s, u"Withdrawn"_s}));
    EXPECT_TRUE(
        screen->optOutCard()->shownTexts().contains(u"Bo Ray — opt-out ended on 1 Mar 2025 (signed 5 Jan 2024)"_s));
    ASSERT_EQ(screen->optOutCard()->rowButtons().size(), 2);

    // Re-open: the dialog opens on "Withdrawn" with the end date; switching clears the date; no date is sent.
    screen->optOutCard()->rowButtons()[1]->click();
    WtrOptOutDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->withdrawnButton()->isChecked());
    EXPECT_EQ(dialog->employeeBox()->currentText(), u"Bo Ray"_s);
    EXPECT_EQ(dialog->dateValue()->text(), u"1 March 2025"_s);
    // The date held so far is the end of the old opt-out. It must not become the signing date of
    // the new one, so the switch leaves the date unset.
    dialog->optedOutButton()->click();
    EXPECT_EQ(dialog->dateTitle()->text(), u"Date signed"_s);
    EXPECT_EQ(dialog->dateValue()->text(), u"Not set — today's date will be recorded"_s);
    dialog->recordButton()->click();
    // Both conditions are needed: "not saving" is also true before the save has begun, and the
    // request is recorded before the save has finished.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isSavingOptOut() && !source.sent.isEmpty(); }));
    settle();
    ASSERT_EQ(source.sent.size(), 1);
    EXPECT_EQ(source.sent[0].employeeId, u"e2"_s);
    EXPECT_TRUE(source.sent[0].optedOut);
    EXPECT_FALSE(source.sent[0].signedDate);
    EXPECT_FALSE(source.sent[0].endDate);
    EXPECT_EQ(bar(), u"Opt-out recorded."_s);

    // A withdrawal dated 1 March 2025 sends the end date only.
    screen->optOutCard()->rowButtons()[0]->click();
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->optedOutButton()->isChecked());
    // Amending starts on "opted out"; switching to "withdrawn" makes the chosen date an end date,
    // and the signing date is left out of the request.
    dialog->withdrawnButton()->click();
    dialog->setChosenDate(QDate(2025, 3, 1));
    dialog->recordButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.sent.size() == 2 && !screen->isSavingOptOut(); }));
    EXPECT_EQ(source.sent[1].employeeId, u"e1"_s);
    EXPECT_FALSE(source.sent[1].optedOut);
    EXPECT_FALSE(source.sent[1].signedDate);
    EXPECT_EQ(source.sent[1].endDate, QDate(2025, 3, 1));
    EXPECT_EQ(bar(), u"Opt-out withdrawal recorded."_s);
}

TEST_F(CentreEvidenceTest, OptOutFailuresAndAStaffIdNobodyHas)
{
    // The id "srv-gone" matches nobody on the staff list, which is what leaves the dialog without
    // a choice in the second half.
    source.optOuts = {WtrOptOutEntry{u"srv-gone"_s, u"Left Long Ago"_s, true, QDate(2023, 2, 1), std::nullopt}};
    ComplianceCentreScreen *screen = open();

    // Saved, but the register could not be read again: not a failed save.
    source.registerError = std::make_exception_ptr(RotaApiException(503, u"busy"_s));
    screen->optOutCard()->recordButton()->click();
    WtrOptOutDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->recordButton()->isEnabled()); // nobody chosen yet
    dialog->employeeBox()->setCurrentIndex(0);
    ASSERT_TRUE(dialog->recordButton()->isEnabled());
    dialog->recordButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.sent.size() == 1 && !screen->isSavingOptOut(); }));
    settle();
    EXPECT_EQ(bar(), u"Opt-out recorded. The register could not be refreshed."_s);
    // The opt-out was stored, so the message must not look like a failure; a user who sees red
    // might record it a second time.
    EXPECT_NE(SnackBar::current(host.get())->kind(), SnackBar::Kind::error);

    // A refused save: the server's detail, in red; an unresolved staff member: "Failed to record. Please try again.".
    const struct
    {
        // The server's own detail is meant for the user and is shown as it stands. An internal
        // error is not, so its text is replaced by the general message.
        std::exception_ptr error;
        QString text;
    } failures[] = {
        {std::make_exception_ptr(RotaApiException(422, u"Signed date is in the future"_s)),
         u"Signed date is in the future"_s},
        {std::make_exception_ptr(std::logic_error("No broker staff id resolved for Firestore employee \"e1\"")),
         u"Failed to record. Please try again."_s},
    };
    for (const auto &f : failures) {
        source.saveError = f.error;
        // The entry's staff id belongs to nobody on the list: the dialog opens with no one chosen.
        screen->optOutCard()->rowButtons()[0]->click();
        dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        // The box must stay empty and not fall back to its first entry, or the change could be
        // recorded against the wrong person.
        EXPECT_EQ(dialog->employeeBox()->currentIndex(), -1);
        dialog->employeeBox()->setCurrentIndex(0);
        // The source records a request before refusing it, so one more entry shows that the save
        // was tried, and the second condition shows that it has ended.
        const qsizetype before = source.sent.size();
        dialog->recordButton()->click();
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return source.sent.size() == before + 1 && !screen->isSavingOptOut(); }));
        settle();
        EXPECT_EQ(bar(), f.text);
        EXPECT_EQ(SnackBar::current(host.get())->kind(), SnackBar::Kind::error);
    }
}

TEST(WtrOptOutDialogBounds, WidenToHoldTheEntrysDate)
{
    const QDate today(2026, 12, 16);
    // With today in 2026 the plain bounds run from 1 January 2016 to 1 January 2028. A date of 30
    // June 2012 moves only the first bound, and one of 1 February 2029 only the last, so an old
    // entry's date can still be shown and kept.
    const struct
    {
        std::optional<QDate> date;
        QDate first, last;
    } cases[] = {
        {std::nullopt, QDate(2016, 1, 1), QDate(2028, 1, 1)},
        {QDate(2012, 6, 30), QDate(2012, 6, 30), QDate(2028, 1, 1)},
        {QDate(2029, 2, 1), QDate(2016, 1, 1), QDate(2029, 2, 1)},
    };
    for (const auto &c : cases) {
        const QPair<QDate, QDate> bounds = WtrOptOutDialog::pickBounds(today, c.date);
        EXPECT_EQ(bounds.first, c.first);
        EXPECT_EQ(bounds.second, c.last);
    }
}

TEST_F(CentreEvidenceTest, InspectionPackExportCountsConfirmedSavesOnly)
{
    ComplianceCentreScreen *screen = open();
    EvidencePackCard *card = screen->inspectionPackCard();
    // The default range ends today and starts 90 days earlier: 13 days left in September, then 31,
    // 30 and 16 make 90.
    EXPECT_EQ(card->rangeText(), u"17 Sept 2026 — 16 Dec 2026"_s);

    // The expected names are those handed to the share step, while the message counts only the
    // saves confirmed there.
    struct Case
    {
        const char *name;
        std::function<void(InspectionPack &)> fill;
        QList<bool> confirms;
        QString message;
        QStringList saved;
    };
    // The total is always the pack's four files, and a file without rows is not offered. In the
    // cancelled case the one file with rows is offered but not confirmed, so the message says 0 of
    // 4 files while still giving the 2 records the pack held.
    const QList<Case> cases = {
        {"empty", [](InspectionPack &) {}, {}, u"No compliance records in that date range — nothing to export."_s, {}},
        {"candour only",
         [](InspectionPack &p) { p.dutyOfCandourRecords = {InspectionCandourRow{}}; },
         {},
         u"Exported 1 of 4 evidence files (1 records)."_s,
         {u"duty-of-candour-20250101-20250331.csv"_s}},
        {"travel only, save cancelled",
         [](InspectionPack &p) {
             p.travelTimeNmw = {TravelTimeNmwRow{}, TravelTimeNmwRow{}};
         },
         {false},
         u"Exported 0 of 4 evidence files (2 records)."_s,
         {u"travel-time-nmw-20250101-20250331.csv"_s}},
    };
    for (const Case &c : cases) {
        source.inspection = packFor(QDate(2025, 1, 1), QDate(2025, 3, 31)); // not the picked range
        c.fill(source.inspection);
        share->saved.clear();
        share->confirms = c.confirms;
        // An old message would end the wait below at once and be compared in place of the new one.
        clearBar();
        card->exportButton()->click();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isExporting() && !bar().isEmpty(); })) << c.name;
        EXPECT_EQ(bar(), c.message) << c.name;
        QStringList names;
        for (const auto &s : std::as_const(share->saved))
            names.append(s.first);
        EXPECT_EQ(names, c.saved) << c.name;
    }
    // The request carries the dates picked on the card even though the file names above came from
    // the dates inside the pack.
    EXPECT_EQ(source.asked, (QPair<QDate, QDate>{QDate(2026, 9, 17), QDate(2026, 12, 16)}));

    // Busy while the pack is on its way: both buttons off, "Exporting…".
    QObject gate;
    source.gate = &gate;
    card->exportButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return card->isExporting(); }));
    EXPECT_EQ(card->exportButton()->text(), u"Exporting…"_s);
    EXPECT_FALSE(card->exportButton()->isEnabled());
    EXPECT_FALSE(card->changeDatesButton()->isEnabled());
    // Set while the request is held at the gate, so it is this request that fails once the gate
    // opens.
    source.packError = std::make_exception_ptr(RotaApiException(500, u"Pack builder down"_s));
    // The name changes from empty to "open", which emits the signal the held request is waiting
    // for.
    gate.setObjectName(u"open"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isExporting(); }));
    settle();
    EXPECT_EQ(bar(), u"Pack builder down"_s);
    // A failed export must leave the card usable again, with its label and both buttons back.
    EXPECT_EQ(card->exportButton()->text(), u"Export"_s);
    EXPECT_TRUE(card->changeDatesButton()->isEnabled());
}

TEST_F(CentreEvidenceTest, APackMadeOnTheWorkerSavesTheFilesItsRowsMake)
{
    ComplianceCentreScreen *screen = open();
    // A reference to the source's own pack, so everything added below is what the export will
    // receive.
    InspectionPack &pack = source.inspection;
    pack = packFor(QDate(2025, 1, 1), QDate(2025, 3, 31));
    // Enough varied rows for a mix-up in order or content to show: seven staff ids in turn, every
    // third offer below the threshold, a notice time that differs in each row, and times one
    // minute apart.
    for (int i = 0; i < 300; ++i) {
        OfferLedgerEntry offer;
        offer.id = u"offer-%1"_s.arg(i);
        offer.staffId = u"staff-%1"_s.arg(i % 7);
        offer.outcome = u"delivered"_s;
        offer.noticeHours = 24.5 + i;
        offer.metThreshold = i % 3 != 0;
        offer.payloadHash = u"=HYPERLINK(\"x\")"_s; // neutralised in the file
        offer.recordedAt = QDateTime(QDate(2025, 2, 1), QTime(9, 0)).addSecs(i * 60);
        pack.offerLedger.append(offer);
    }
    CancellationRegisterEntry cancelled;
    cancelled.id = u"c-1"_s;
    cancelled.kind = u"curtailed"_s;
    cancelled.noticeHours = 6.5;
    pack.cancellationRegister = {cancelled};
    pack.dutyOfCandourRecords = {InspectionCandourRow{}};
    // What the rows of the same pack make on this thread: the files the export must save, byte for byte.
    QList<QPair<QString, QByteArray>> expected;
    // Files without bytes are left out, as the export leaves them out. The travel-time part has no
    // rows here, so three of the four files remain.
    for (const evidencerows::EncodedFile &file :
         evidencerows::encodeItems(evidencerows::inspectionPackItems(source.inspection)))
        if (!file.bytes.isEmpty())
            expected.append({file.fileName, file.bytes});
    ASSERT_EQ(expected.size(), 3);

    EvidencePackCard *card = screen->inspectionPackCard();
    card->exportButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isExporting() && !bar().isEmpty(); }));
    // The records are 300 offers, one cancellation and one candour row, 302 in all.
    EXPECT_EQ(bar(), u"Exported 3 of 4 evidence files (302 records)."_s);
    // Compares the names, the bytes and the order of the files together.
    EXPECT_EQ(share->saved, expected);
}

TEST_F(CentreEvidenceTest, FairWorkAgencyExportCountsFilesWithRowsAndStatesUnevidencedLeave)
{
    ComplianceCentreScreen *screen = open();
    EvidencePackCard *card = screen->fairWorkAgencyCard();

    struct Case
    {
        const char *name;
        std::function<void(FairWorkAgencyPack &)> fill;
        QString message;
        int files;
    };
    // Here the total counts only the files that have rows, so an empty pack reads "0 of 0" and not
    // "0 of 4". It also has no separate "nothing to export" message.
    const QList<Case> cases = {
        {"empty pack", [](FairWorkAgencyPack &) {}, u"Exported 0 of 0 evidence files (0 records)."_s, 0},
        {"leave with unevidenced weeks, offers and notes",
         [](FairWorkAgencyPack &p) {
             FairWorkAgencyLeaveRecordRow leave;
             // The weeks are added up over the rows: 0 + 2 + 1 gives the 3 in the message. Three
             // leave rows, one offer and one cancellation make 5 records; the two coverage notes
             // fill the fourth file but are not counted as records.
             for (qint64 weeks : {0, 2, 1}) {
                 leave.id = u"l"_s + QString::number(weeks);
                 leave.unevidencedWeeks = weeks;
                 p.annualLeaveRecords.append(leave);
             }
             p.offerLedger = {OfferLedgerEntry{}};
             p.cancellationRegister = {CancellationRegisterEntry{}};
             p.coverageNotes = {u"Timesheets not held"_s, u"Pay not held"_s};
         },
         u"Exported 4 of 4 evidence files (5 records) — 3 period(s) of approved leave have no holiday-pay calculation "
         u"behind them."_s,
         4},
    };
    for (const Case &c : cases) {
        // Started afresh for each case, because the fill steps append to the pack.
        source.fwa = FairWorkAgencyPack{};
        source.fwa.fromDate = QDate(2025, 4, 1);
        source.fwa.toDate = QDate(2026, 3, 31);
        c.fill(source.fwa);
        share->saved.clear();
        clearBar();
        card->exportButton()->click();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isExporting() && !bar().isEmpty(); })) << c.name;
        EXPECT_EQ(bar(), c.message) << c.name;
        EXPECT_EQ(share->saved.size(), c.files) << c.name;
    }
    // The list was cleared at the start of each case, so these are the files of the last one. The
    // check comes before first() is used, which needs a list that is not empty.
    ASSERT_FALSE(share->saved.isEmpty());
    EXPECT_EQ(share->saved.first().first, u"fwa-annual-leave-records-20250401-20260331.csv"_s);
    // The file opens with the UTF-8 byte order mark, directly followed by the header row.
    EXPECT_TRUE(share->saved.first().second.startsWith("\xEF\xBB\xBF"
                                                       "Staff id,Staff name,"));

    source.packError = std::make_exception_ptr(std::runtime_error("disk full"));
    clearBar();
    card->exportButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isExporting() && !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"Could not export the Fair Work Agency pack. Please try again."_s); // "disk full" is the log's
}

TEST_F(CentreEvidenceTest, RegulatorReportFilesAndTheNarrativeBlock)
{
    ComplianceCentreScreen *screen = open();
    CqcReportCard *card = screen->cqcReportCard();
    EXPECT_FALSE(card->narrativeBlock()->isVisibleTo(card)); // the feature is off

    source.cqc.fromDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    source.cqc.toDate = QDateTime(QDate(2025, 3, 31), QTime(0, 0));
    card->exportButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isBusy() && !bar().isEmpty(); }));
    // A report without any rows still makes its summary file; the second file is left out of the
    // count of saved ones.
    EXPECT_EQ(bar(), u"Exported 1 of 2 CQC report files."_s);
    ASSERT_EQ(share->saved.size(), 1);
    EXPECT_EQ(share->saved[0].first, u"cqc-report-summary-20250101-20250331.csv"_s);

    // The narrative: refused by the server, then written; its text is plain; a new range drops it.
    card->setAiNarrativeEnabled(true);
    ASSERT_TRUE(card->generateButton()->isVisibleTo(card));
    source.narrativeError = std::make_exception_ptr(RotaApiException(403, u"Narratives are not available here"_s));
    clearBar();
    card->generateButton()->click();
    // Waiting for the message as well as the idle state matters, because the card is also idle
    // before the request starts.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isGeneratingNarrative() && !bar().isEmpty(); }));
    EXPECT_FALSE(bar().isEmpty());
    EXPECT_FALSE(card->narrative());
    source.narrativeError = nullptr;
    // The text contains tags on purpose: the label must show them as typed characters, since the
    // narrative comes from outside the program.
    source.narrative.narrative = u"<b>Staffing</b> held steady."_s;
    card->generateButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return card->narrative().has_value(); }));
    EXPECT_EQ(card->narrativeText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card->narrativeText()->text(), u"<b>Staffing</b> held steady."_s);
    // Once a text exists the button is withdrawn, so the same range is not generated twice.
    EXPECT_FALSE(card->generateButton()->isVisibleTo(card));
    // The text was written for the earlier dates, so it must not stand beside the new ones; the
    // button comes back for a new request.
    card->setRange({QDate(2025, 2, 1), QDate(2025, 2, 28)});
    EXPECT_FALSE(card->narrative());
    EXPECT_TRUE(card->generateButton()->isVisibleTo(card));
}

TEST_F(CentreEvidenceTest, ALateExportAnswerAfterTheScreenClosedTouchesNothing)
{
    ComplianceCentreScreen *screen = open();
    source.inspection = packFor(QDate(2025, 1, 1), QDate(2025, 3, 31));
    // One row, so the export would have a file to save if it went on after the screen closed. With
    // an empty pack the final check would prove nothing.
    source.inspection.offerLedger = {OfferLedgerEntry{}};
    QObject gate;
    source.gate = &gate;
    screen->inspectionPackCard()->exportButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->inspectionPackCard()->isExporting(); }));
    // Deleted while its request is still held, so the answer arrives for a card that no longer
    // exists. The export must stop there and not reach the card, the share step or the message
    // bar.
    delete screen;
    gate.setObjectName(u"open"_s);
    settle();
    EXPECT_TRUE(share->saved.isEmpty());
    EXPECT_EQ(bar(), QString());
}

} // namespace TAVRIN_UNIT
} // namespace
