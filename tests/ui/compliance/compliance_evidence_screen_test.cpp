// The compliance evidence page: its five reads in order, what each tab shows, running an assessment,
// recording an offer (typed input, the body sent), printing the tab on screen, and a late answer after
// the page closed.
#include "app/base/app_clock.h"
#include "app/models/compliance/evidence_register_records.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/compliance/compliance_evidence_screen.h"
#include "app/ui/screens/compliance/compliance_evidence_source.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "platform/delivery/report_printer.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/ui/reports/poppler_tools.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// The dates span 84 days, which matches the 12 reference weeks. The qualifies flag is taken as
// given and never worked out from the average, so a test can pair any verdict with any figure.
// Leaving out the suggestion gives an assessment that has none.
GuaranteedHoursAssessment assessmentOf(const QString &id, const QString &staffId, bool qualifies, double average,
                                       std::optional<double> suggested = std::nullopt)
{
    GuaranteedHoursAssessment a;
    a.id = id;
    a.staffId = staffId;
    a.periodStart = QDate(2025, 12, 1);
    a.periodEnd = QDate(2026, 2, 23);
    a.referenceWeeks = 12;
    a.avgWeeklyHours = average;
    a.lowHoursThreshold = 16;
    a.qualifies = qualifies;
    a.assessedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    a.suggestedWeeklyHours = suggested;
    return a;
}

/// Answers are copies of the scripted members: GCC 12 moves from a member named in co_return.
class EvidenceScriptedServer final : public ComplianceEvidenceSource
{
public:
    QCoro::Task<NoticeSummary> noticeSummary(QDate from, QDate to) override
    {
        // Logged before any wait, so a test can see that the read has begun while its answer is
        // still held back.
        calls.append(u"notice "_s + from.toString(Qt::ISODate) + u".."_s + to.toString(Qt::ISODate));
        // Taking the gate out of the member makes it work once: this read waits until the object's
        // name changes, and later reads answer straight away unless a test sets a new gate.
        if (QPointer<QObject> held = std::exchange(gate, nullptr))
            co_await qCoro(held.data(), &QObject::objectNameChanged);
        co_return decltype(summary)(summary);
    }
    QCoro::Task<OfferLedgerReport> offerLedger(QDate from, QDate to) override
    {
        // Logged ahead of the throw, so a failed read still counts as a call that was made.
        calls.append(u"ledger "_s + from.toString(Qt::ISODate) + u".."_s + to.toString(Qt::ISODate));
        // The stored exception is not cleared, so each later ledger read fails too until the test
        // resets it.
        if (ledgerError)
            std::rethrow_exception(ledgerError);
        co_return decltype(ledger)(ledger);
    }
    QCoro::Task<CancellationRegisterReport> cancellationRegister(QDate from, QDate to) override
    {
        calls.append(u"cancellations "_s + from.toString(Qt::ISODate) + u".."_s + to.toString(Qt::ISODate));
        co_return decltype(cancellations)(cancellations);
    }
    QCoro::Task<GuaranteedHoursReport> guaranteedHoursReport() override
    {
        calls.append(u"report"_s);
        co_return decltype(report)(report);
    }
    QCoro::Task<QList<GuaranteedHoursOffer>> guaranteedHoursOffers() override
    {
        calls.append(u"offers"_s);
        co_return decltype(offers)(offers);
    }
    QCoro::Task<GuaranteedHoursAssessment> assessGuaranteedHours(QString employeeId) override
    {
        // The id is kept even when the assessment then fails, which lets a test count attempts and
        // not just successes.
        assessed.append(employeeId);
        if (assessError)
            std::rethrow_exception(assessError);
        co_return decltype(assessAnswer)(assessAnswer);
    }
    QCoro::Task<void> recordGuaranteedHoursOffer(QString assessmentId, QString employeeId, QString event, QString note,
                                                 std::optional<double> hours, QString recordedBy) override
    {
        // The arguments are stored exactly as they arrive, so what a test reads back is what the
        // screen passed on. The braces fill Recorded by position.
        recorded.append({assessmentId, employeeId, event, note, hours, recordedBy});
        co_return;
    }

    // The member order must match the braces in recordGuaranteedHoursOffer. The leading fields are
    // all strings, so swapping two of them would still compile and quietly mix up the values.
    struct Recorded
    {
        QString assessmentId, employeeId, event, note;
        std::optional<double> hours;
        QString recordedBy;
    };
    NoticeSummary summary;
    OfferLedgerReport ledger;
    CancellationRegisterReport cancellations;
    GuaranteedHoursReport report;
    QList<GuaranteedHoursOffer> offers;
    GuaranteedHoursAssessment assessAnswer;
    std::exception_ptr ledgerError, assessError;
    // Not owned. The pointer turns null if the test's object is destroyed first, and a null gate
    // means the notice read does not wait.
    QPointer<QObject> gate;
    QStringList calls;
    QStringList assessed;
    QList<Recorded> recorded;
};

// Stands in for the real printer by keeping each document in memory, so a test can check the name
// and open the PDF bytes.
class CapturingPrinter final : public ReportPrinter
{
public:
    QCoro::Task<void> printPdf(QByteArray bytes, QString documentName) override
    {
        printed.append({documentName, bytes});
        co_return;
    }
    // Name first, then bytes, which is the reverse of the order in printPdf's parameters.
    QList<QPair<QString, QByteArray>> printed;
};

// Each test gets a fixed clock, a fake directory, the scripted server, two staff members and a
// capturing printer. Tests script the server before opening a screen, or before a refresh, because
// the answers are copied when a read runs.
class EvidenceScreenTest : public testsupport::ScreenHostFixture
{
protected:
    void SetUp() override
    {
        ScreenHostFixture::SetUp();
        staff = {testsupport::employee(u"e1"_s, u"Ann Lee"_s), testsupport::employee(u"e2"_s, u"Bo Ray"_s)};
        auto fake = std::make_unique<CapturingPrinter>();
        // The raw pointer is taken before ownership moves into the holder. It is only for looking
        // at the printed documents and must not be used once TearDown has reset the holder.
        printer = fake.get();
        ReportPrinter::holder().install(std::move(fake));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the printer goes before the host fixture is taken
        // down.
        ReportPrinter::holder().reset();
        ScreenHostFixture::TearDown();
    }

    // Shows a screen and waits for its first load to end, whether it succeeded or not. The result
    // of the wait is dropped, so a timeout does not fail here but in the caller's own
    // expectations. A test that holds a read back cannot use this.
    ComplianceEvidenceScreen *open(ComplianceEvidenceTab tab = ComplianceEvidenceTab::offers)
    {
        auto *screen = show(new ComplianceEvidenceScreen(tab, staff, host.get(), &server));
        (void)testsupport::waitUntil([&] { return !screen->isLoading(); });
        settle();
        return screen;
    }

    // Waits for a visible dialog of the given type anywhere under the host. Returns null if none
    // appears in time, so callers assert on the result before using it.
    template<typename D>
    D *dialog()
    {
        D *found = nullptr;
        (void)testsupport::waitUntil([&] {
            // Hidden dialogs left from earlier steps are passed over. The loop does not stop at
            // the first match, so with several visible the last one found is returned.
            for (D *d : host->findChildren<D *>())
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    // Fixes today as 31 March 2026. The expected ranges, which start on 31 December 2025, and the
    // dates in the printed file names all follow from this value.
    ScopedAppClock appClock{QDateTime(QDate(2026, 3, 31), QTime(11, 0), Qt::UTC)};
    testsupport::FakeOrgDirectory::Installed directory;
    EvidenceScriptedServer server;
    QList<EmployeeModel> staff;
    CapturingPrinter *printer = nullptr;
};

TEST_F(EvidenceScreenTest, FiveReadsInOrderForTheLastNinetyOneDaysAndAStopAtTheFirstFailure)
{
    ComplianceEvidenceScreen *screen = open(ComplianceEvidenceTab::cancellations);
    EXPECT_EQ(screen->currentTab(), ComplianceEvidenceTab::cancellations);
    // The range is 91 days with both ends counted: 1 in December, 31 in January, 28 in February
    // and 31 in March. The last two reads take no dates.
    EXPECT_EQ(server.calls, (QStringList{u"notice 2025-12-31..2026-03-31"_s, u"ledger 2025-12-31..2026-03-31"_s,
                                         u"cancellations 2025-12-31..2026-03-31"_s, u"report"_s, u"offers"_s}));
    EXPECT_EQ(screen->shownTexts().first(), u"31 Dec 2025 — 31 Mar 2026"_s);

    // Emptied so that the next comparison sees only the reads made by the refresh.
    server.calls.clear();
    server.ledgerError = std::make_exception_ptr(RotaApiException(500, u"Ledger offline"_s));
    screen->refreshAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->screenLoad()->state() == ScreenLoad::State::failed; }));
    // The ledger is the second read, so its failure must leave the remaining three unasked.
    EXPECT_EQ(server.calls, (QStringList{u"notice 2025-12-31..2026-03-31"_s, u"ledger 2025-12-31..2026-03-31"_s}));
    EXPECT_EQ(screen->screenLoad()->errorPage()->message(), u"Couldn't load compliance evidence — Ledger offline"_s);
    // The action has to stay usable after a failure, or the user could not try again from it.
    EXPECT_TRUE(screen->refreshAction()->isEnabled());
}

TEST_F(EvidenceScreenTest, WhatTheTabsShow)
{
    // 450 minutes is 7h 30m. Without a revised length the shift counts as cancelled; with 240
    // minutes it was shortened to 4h 0m, and the zero minutes are still written out.
    const struct
    {
        std::optional<qint64> revised;
        const char16_t *text;
    } durations[] = {{std::nullopt, u"7h 30m cancelled"}, {240, u"7h 30m shortened to 4h 0m"}};
    for (const auto &d : durations) {
        CancellationRegisterEntry e;
        e.originalMinutes = 450;
        e.revisedMinutes = d.revised;
        EXPECT_EQ(ComplianceEvidenceScreen::durationLabelFor(e), QString::fromUtf16(d.text));
    }

    // The two disclaimers differ so that the exact lists below tell them apart: the offers tab
    // shows the notice one, and the empty cancellations tab shows neither.
    server.cancellations.disclaimer = u"Register disclaimer"_s;
    server.summary.disclaimer = u"Notice disclaimer"_s;
    server.report.rows = {assessmentOf(u"g1"_s, u"srv-gone"_s, true, 20)};
    ComplianceEvidenceScreen *screen = open();
    EXPECT_EQ(screen->shownTexts(),
              (QStringList{u"31 Dec 2025 — 31 Mar 2026"_s, u"No shift offers in this period"_s,
                           u"0 offers · 0 met · 0 short notice"_s, u"0 delivered · 0 not delivered"_s,
                           u"No shift-offer records in this date range."_s, u"Notice disclaimer"_s}));
    screen->setCurrentTab(ComplianceEvidenceTab::cancellations);
    EXPECT_EQ(screen->shownTexts(), (QStringList{u"31 Dec 2025 — 31 Mar 2026"_s,
                                                 u"No cancellations, curtailments or moves in this date range."_s}));
    // Somebody who has left the list shows by the server's id.
    EXPECT_EQ(screen->assessmentsList()->model()->index(0, 0).data().toString(), u"srv-gone"_s);

    // An offer's stored channel reads as words: nothing leaves this machine, so it was not delivered.
    OfferLedgerEntry offer;
    offer.id = u"o1"_s;
    offer.staffId = u"srv-gone"_s;
    offer.noticeHours = 48;
    offer.outcome = u"offered"_s;
    offer.channel = u"not_delivered"_s;
    offer.recordedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    // The screen has already loaded, so the new row appears only after the refresh reads the
    // ledger again.
    server.ledger.rows = {offer};
    screen->refreshAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    ASSERT_EQ(screen->offersList()->model()->rowCount(), 1);
    // Only the first line of the subtitle is checked, up to and including its line break. The 48
    // notice hours are shown with one decimal.
    EXPECT_TRUE(screen->offersList()
                    ->model()
                    ->index(0, 0)
                    .data(TileRoles::subtitle)
                    .toString()
                    .startsWith(u"48.0h notice · offered · not delivered\n"_s));
    EXPECT_EQ(offerChannelLabel(u"sms_and_email"_s), u"sms and email"_s);
}

TEST_F(EvidenceScreenTest, AssessmentMessagesAndTheSecondInAPeriod)
{
    ComplianceEvidenceScreen *screen = open(ComplianceEvidenceTab::guaranteedHours);
    // Covers both verdicts and both kinds of failure. Averages are rounded to one decimal, so
    // 22.26 reads as 22.3. A 409 means the period already has an assessment, while any other error
    // here gives the general message.
    const struct
    {
        std::exception_ptr error;
        GuaranteedHoursAssessment answer;
        QString message;
    } cases[] = {
        {nullptr, assessmentOf(u"g2"_s, u"srv-e1"_s, true, 22.26),
         u"Ann Lee qualifies for a guaranteed-hours offer (22.3h/week average)."_s},
        {nullptr, assessmentOf(u"g3"_s, u"srv-e1"_s, false, 30),
         u"Ann Lee does not currently qualify (30.0h/week average)."_s},
        {std::make_exception_ptr(RotaApiException(409, u"exists"_s)),
         {},
         u"An assessment for Ann Lee's current reference period has already been recorded."_s},
        {std::make_exception_ptr(std::runtime_error("no server id")),
         {},
         u"Could not run the assessment. Please try again."_s},
    };
    for (const auto &c : cases) {
        server.assessError = c.error;
        server.assessAnswer = c.answer;
        // Without this the wait further down could be met by the message from the previous case.
        clearBar();
        screen->assessButton()->click();
        // The list is looked up only once a dialog is visible. If none opens, the null is caught
        // by the assertion below.
        auto *list = dialog<QDialog>() ? host->findChild<QListWidget *>(u"assessStaffList"_s) : nullptr;
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 2);
        // Emitting the signal picks Ann Lee without depending on where the row is drawn.
        Q_EMIT list->itemClicked(list->item(0));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !bar().isEmpty() && !screen->isAssessing(); }));
        EXPECT_EQ(bar(), c.message);
        (void)testsupport::waitUntil([&] { return !screen->isLoading(); });
    }
    // All four attempts are here, the two failed ones included, and each carries the roster id e1
    // and not the srv-e1 found in the answers.
    EXPECT_EQ(server.assessed, (QStringList{u"e1"_s, u"e1"_s, u"e1"_s, u"e1"_s}));

    // Must come before the next screen is built, since the staff list is handed over in its
    // constructor.
    staff.clear();
    ComplianceEvidenceScreen *noStaff = open(ComplianceEvidenceTab::guaranteedHours);
    EXPECT_FALSE(noStaff->assessButton()->isEnabled());
    EXPECT_TRUE(noStaff->shownTexts().contains(
        u"No staff roster was available to this screen, so there is nobody to assess."_s));
}

TEST_F(EvidenceScreenTest, RecordingAnOffer)
{
    // The rows cover a suggestion that differs from the average, no suggestion at all, and a
    // person who is not on the staff list.
    server.report.rows = {assessmentOf(u"g1"_s, u"srv-e1"_s, true, 20, 22),
                          assessmentOf(u"g2"_s, u"srv-e2"_s, true, 18.26),
                          assessmentOf(u"g3"_s, u"srv-gone"_s, true, 19)};
    ComplianceEvidenceScreen *screen = open(ComplianceEvidenceTab::guaranteedHours);

    // Prefilled from the suggestion, else the average; typed "37,5" is refused under the field.
    const struct
    {
        int row;
        const char16_t *prefilled;
    } prefills[] = {{0, u"22.0"}, {1, u"18.3"}};
    for (const auto &p : prefills) {
        screen->recordOffer(server.report.rows[p.row]);
        auto *d = dialog<GuaranteedHoursOfferDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->hoursField()->text(), QString::fromUtf16(p.prefilled));
        // Closed before the next pass, so that dialog() cannot return this one again.
        d->reject();
        settle();
    }

    screen->recordOffer(server.report.rows[0]);
    auto *d = dialog<GuaranteedHoursOfferDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), u"Record an offer — Ann Lee"_s);
    // Removes the prefilled 22.0, which the typed keys would otherwise be added to.
    d->hoursField()->clear();
    // Typed key by key because setText would bypass any validator on the field.
    QTest::keyClicks(d->hoursField(), u"37,5"_s);
    d->recordButton()->click();
    settle();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->hoursError()->isVisibleTo(d));
    EXPECT_TRUE(server.recorded.isEmpty());
    d->hoursField()->clear();
    QTest::keyClicks(d->hoursField(), u"24"_s);
    QTest::keyClicks(d->recordedByField(), u"  Jo Office "_s);
    QTest::keyClicks(d->noteField(), u"Posted letter"_s);
    d->recordButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.recorded.isEmpty() && !screen->isRecordingOffer(); }));
    EXPECT_EQ(server.recorded[0].assessmentId, u"g1"_s);
    // The roster id is sent, although the assessment itself names the person as srv-e1.
    EXPECT_EQ(server.recorded[0].employeeId, u"e1"_s);
    EXPECT_EQ(server.recorded[0].event, u"offered"_s);
    EXPECT_EQ(server.recorded[0].hours, 24.0);
    EXPECT_EQ(server.recorded[0].recordedBy, u"  Jo Office "_s); // trimmed by the server client
    EXPECT_EQ(server.recorded[0].note, u"Posted letter"_s);
    EXPECT_EQ(bar(), u"Recorded."_s);
    (void)testsupport::waitUntil([&] { return !screen->isLoading(); });

    // An acceptance needs no hours: a blank field sends none.
    screen->recordOffer(server.report.rows[0]);
    // Fetched again because each recording opens its own dialog; the earlier pointer must not be
    // reused.
    d = dialog<GuaranteedHoursOfferDialog>();
    ASSERT_NE(d, nullptr);
    d->eventBox()->setCurrentIndex(1);
    d->hoursField()->clear();
    d->recordButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.recorded.size() == 2 && !screen->isRecordingOffer(); }));
    EXPECT_EQ(server.recorded[1].event, u"accepted"_s);
    // Checks that the value is absent, which is different from sending zero hours.
    EXPECT_FALSE(server.recorded[1].hours);
    (void)testsupport::waitUntil([&] { return !screen->isLoading(); });

    // Not on the staff list: nothing is sent.
    clearBar();
    screen->recordOffer(server.report.rows[2]);
    d = dialog<GuaranteedHoursOfferDialog>();
    ASSERT_NE(d, nullptr);
    // The dialog still opens for someone who cannot be matched. The refusal comes only when the
    // offer is recorded, and it shows in the bar.
    d->recordButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"This staff member could not be matched to a roster record."_s);
    EXPECT_EQ(server.recorded.size(), 2);
}

TEST_F(EvidenceScreenTest, EachTabPrintsLandscapeWithItsRowCount)
{
    if (!poppler::available())
        GTEST_SKIP();
    OfferLedgerEntry offer;
    offer.id = u"o1"_s;
    offer.staffId = u"srv-e1"_s;
    offer.noticeHours = 48;
    offer.recordedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    server.ledger.rows = {offer};
    server.report.rows = {assessmentOf(u"g1"_s, u"srv-e1"_s, true, 20)};
    ComplianceEvidenceScreen *screen = open();

    // File names carry the fixed date. The first two tabs print the date range and the third does
    // not, and the count reads "1 row" but "0 rows".
    const struct
    {
        ComplianceEvidenceTab tab;
        QString name;
        QString subtitle;
    } cases[] = {
        {ComplianceEvidenceTab::offers, u"offer-ledger-2026-03-31.pdf"_s, u"31 Dec 2025 - 31 Mar 2026 · 1 row"_s},
        {ComplianceEvidenceTab::cancellations, u"cancellation-register-2026-03-31.pdf"_s,
         u"31 Dec 2025 - 31 Mar 2026 · 0 rows"_s},
        {ComplianceEvidenceTab::guaranteedHours, u"guaranteed-hours-2026-03-31.pdf"_s,
         u"All recorded assessments · 1 row"_s},
    };
    for (const auto &c : cases) {
        screen->setCurrentTab(c.tab);
        // Emptied so that the wait ends on this tab's document and index 0 is the one just
        // printed.
        printer->printed.clear();
        screen->printAction()->trigger();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !printer->printed.isEmpty() && !screen->isPrinting(); }));
        EXPECT_EQ(printer->printed[0].first, c.name);
        // Runs of spaces and line breaks are collapsed, so a subtitle that wraps on the page still
        // matches.
        const QString text = poppler::pageText(printer->printed[0].second, 1).simplified();
        EXPECT_TRUE(text.contains(c.subtitle)) << text.toStdString();
        const QStringList size = poppler::pageSizeLine(printer->printed[0].second).split(u' ');
        // Guards the indexing below, which reads the width from the first part and the height from
        // the third.
        ASSERT_GE(size.size(), 3);
        EXPECT_GT(size[0].toDouble(), size[2].toDouble()) << size.join(u' ').toStdString(); // landscape
    }
}

TEST_F(EvidenceScreenTest, ALateAnswerAfterThePageClosedTouchesNothing)
{
    QObject gate;
    server.gate = &gate;
    // Shown directly and not through open(), which would wait for a load that cannot finish while
    // the gate is closed.
    auto *screen = show(new ComplianceEvidenceScreen(ComplianceEvidenceTab::offers, staff, host.get(), &server));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.calls.isEmpty(); }));
    // The notice read is still waiting at this point, so its answer arrives when the screen no
    // longer exists.
    delete screen;
    // The signal fires only when the name really changes; here it goes from empty to "open" and
    // lets the read continue.
    gate.setObjectName(u"open"_s);
    settle();
    // Still a single call: the late answer did not lead on to the ledger read.
    EXPECT_EQ(server.calls, QStringList{u"notice 2025-12-31..2026-03-31"_s});
}

} // namespace TAVRIN_UNIT
} // namespace
