// Writes pictures of the compliance centre's working-time and evidence sections, the opt-out dialog, the
// evidence registers on their three tabs with the offer dialog, and a page of the printed regulator
// report, light and dark, on the demo organisation (screenshot_support.h says how to run it).
#include "app/models/compliance/evidence_register_records.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/compliance/compliance_centre_evidence_cards.h"
#include "app/ui/screens/compliance/compliance_centre_screen.h"
#include "app/ui/screens/compliance/compliance_centre_working_time.h"
#include "app/ui/screens/compliance/compliance_evidence_screen.h"
#include "app/ui/widgets/screen_load.h"
#include "platform/delivery/report_printer.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// Keeps the printed bytes instead of opening the preview.
class KeepPrinted final : public ReportPrinter
{
public:
    // Takes over the bytes and finishes without suspending, so last is filled as soon as the task
    // runs. The second argument is ignored.
    QCoro::Task<void> printPdf(QByteArray bytes, QString) override
    {
        last = std::move(bytes);
        co_return;
    }
    // Empty until a report has been printed, which is what the test polls for. A later print
    // replaces the earlier bytes.
    QByteArray last;
};

// Brings a card to the top of the centre's scrolling column. mapTo measures from the scrolled
// widget, so the answer doesn't depend on the current scroll position, and the card must sit
// somewhere inside that widget. A card at y 900 sets the bar to 884, leaving 16 pixels above it.
// The bar clamps to its range, so a card near the end of the page stays lower in the window.
void scrollTo(ComplianceCentreScreen *screen, QWidget *card)
{
    QScrollBar *bar = screen->column()->verticalScrollBar();
    bar->setValue(card->mapTo(screen->column()->widget(), QPoint(0, 0)).y() - 16);
    screenshots::settle(300);
}

// Each theme is pictured at two window sizes. Both sizes get the three section pictures, while the
// dialogs, the printed report and the evidence tabs are done at 1280 wide only.
TEST(ComplianceEvidenceScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        for (const auto &[width, height, name] : {std::tuple{1280, 720, u"compliance_evidence"_s},
                                                  std::tuple{1600, 1000, u"compliance_evidence_large"_s}}) {
            MainLayout layout;
            layout.setGeometry(0, 0, width, height);
            layout.show();
            layout.navigateTo(AppScreen::complianceCentre);
            auto *screen = screenshots::waitForChild<ComplianceCentreScreen>(layout);
            ASSERT_NE(screen, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }, 15000));
            // No longer loading isn't the same as loaded, so the state is checked before any card
            // is used.
            ASSERT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
            screenshots::settle(600);
            scrollTo(screen, screen->noticeCard());
            screenshots::save(layout, name + u"_working_time"_s, suffix);
            scrollTo(screen, screen->optOutCard());
            screenshots::save(layout, name + u"_opt_outs"_s, suffix);
            scrollTo(screen, screen->inspectionPackCard());
            screenshots::save(layout, name + u"_packs"_s, suffix);
            if (width != 1280)
                continue;

            // The opt-out dialog over the centre.
            screen->showOptOutDialog(std::nullopt);
            auto *optOut = screenshots::waitForChild<WtrOptOutDialog>(layout);
            ASSERT_NE(optOut, nullptr);
            screenshots::settle(400);
            screenshots::saveWithDialogs(layout, name + u"_opt_out_dialog"_s, suffix);
            optOut->reject();
            screenshots::settle(300);

            // The printed regulator report's first page.
            auto printer = std::make_unique<KeepPrinted>();
            // The plain pointer is taken before ownership moves to the holder. It is good only
            // while the holder keeps this printer, so kept must not be read after the reset()
            // below.
            KeepPrinted *kept = printer.get();
            ReportPrinter::holder().install(std::move(printer));
            // The bytes can arrive after this call returns, hence the wait. Its result is
            // discarded on purpose: a report that doesn't come within 15 seconds costs one picture
            // and doesn't fail the test.
            screen->cqcReportCard()->printReport();
            (void)testsupport::waitUntil([&] { return !kept->last.isEmpty(); }, 15000);
            if (!kept->last.isEmpty() && !screenshots::outputDir().isEmpty()) {
                const QString pdf = QDir::temp().filePath(u"cqc-report-shot.pdf"_s);
                QFile out(pdf);
                if (out.open(QIODevice::WriteOnly)) {
                    out.write(kept->last);
                    // Closed before the converter starts, so that buffered bytes are on disk when
                    // another process reads the file.
                    out.close();
                    // execute() blocks until pdftoppm has ended, and its result isn't checked, so
                    // a machine without that tool just gets no report picture. The page range 1 to
                    // 1 takes the first page, and -singlefile keeps a page number out of the name.
                    // pdftoppm adds .png itself, so the last four characters of the suffix are
                    // dropped: "_dark.png" would become "_dark".
                    QProcess::execute(u"pdftoppm"_s,
                                      {u"-png"_s, u"-r"_s, u"80"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-singlefile"_s,
                                       pdf, screenshots::outputDir() + u"/cqc_report_page"_s + suffix.chopped(4)});
                }
            }
            ReportPrinter::holder().reset();

            // The evidence registers on each tab, then the offer dialog.
            screen->openEvidence(ComplianceEvidenceTab::offers);
            auto *evidence = screenshots::waitForChild<ComplianceEvidenceScreen>(layout);
            ASSERT_NE(evidence, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !evidence->isLoading(); }, 15000));
            for (const auto &[tab, part] :
                 {std::pair{ComplianceEvidenceTab::offers, u"_tab_offers"_s},
                  std::pair{ComplianceEvidenceTab::cancellations, u"_tab_cancellations"_s},
                  std::pair{ComplianceEvidenceTab::guaranteedHours, u"_tab_guaranteed_hours"_s}}) {
                // The same screen is switched from tab to tab, after the single load awaited
                // above.
                evidence->setCurrentTab(tab);
                screenshots::settle(400);
                screenshots::save(layout, name + part, suffix);
            }
            // The assessment is made up here, so the offer dialog can be pictured whatever the
            // guaranteed hours register holds.
            GuaranteedHoursAssessment sample;
            sample.id = u"shot"_s;
            sample.avgWeeklyHours = 21.5;
            sample.qualifies = true;
            evidence->recordOffer(sample);
            auto *offer = screenshots::waitForChild<GuaranteedHoursOfferDialog>(layout);
            ASSERT_NE(offer, nullptr);
            screenshots::settle(400);
            screenshots::saveWithDialogs(layout, name + u"_offer_dialog"_s, suffix);
            offer->reject();
            screenshots::settle(300);
        }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
