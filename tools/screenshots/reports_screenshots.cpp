// Pictures of the Reports screen on the demo organisation, light and dark: each tab with its rows inside the
// main layout at 1280x720, at 1600x1000 and compact; the shifts rostered against an adjustment (the demo holds
// none, so the breaches come from a source of invented ones); an export and a print while they run; the
// first page of each tab's printed report (through pdftoppm); the breaches tab empty and each tab failed
// (screenshot_support.h says how to run it). Nothing is shared or sent to a printer: the exports are held
// and dropped, the printed reports kept as bytes.
#include "app/models/attendance/timesheet_records.h"
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/live/live_value.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/reports/adjustment_breaches_tab.h"
#include "app/ui/screens/reports/hours_worked_tab.h"
#include "app/ui/screens/reports/leave_balances_tab.h"
#include "app/ui/screens/reports/reports_screen.h"
#include "app/ui/screens/reports/reports_source.h"
#include "app/ui/screens/reports/reports_tab_kit.h"
#include "app/ui/widgets/busy_action.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// The shared source, with invented breaches, an empty rota or failures where asked. A print is laid out
/// and kept as bytes, an export dropped; each waits while it is held.
class ShotReportsSource final : public ReportsSource
{
public:
    // `real` passes every query on to the shared source. `invented` replaces only the breaches.
    // `empty` replaces the rota and the breaches. `failing` breaks the organisation, the shift
    // patterns and the breaches, while timesheets and the rota still come from the shared source.
    // Prints and exports behave alike in all four.
    enum class Mode { real, invented, empty, failing };
    explicit ShotReportsSource(Mode mode) : m_mode(mode) {}

    LiveValue<OrganizationModel> *liveOrganization(QObject *owner) override
    {
        if (m_mode == Mode::failing) {
            auto *live = new LiveValue<OrganizationModel>(owner);
            // The failure is set before the caller receives the object, so it is there to be read
            // at once and does not depend on a signal the caller could not yet have connected to.
            live->fail(u"The organisation document could not be read."_s);
            return live;
        }
        return ReportsSource::instance().liveOrganization(owner);
    }
    QCoro::Task<QList<ShiftPattern>> shiftPatterns() override
    {
        // This is a coroutine, so the exception is stored in the task and reaches the caller when
        // it awaits the result, as a failed service call would.
        if (m_mode == Mode::failing)
            throw std::runtime_error("The rota server did not answer.");
        co_return co_await ReportsSource::instance().shiftPatterns();
    }
    QCoro::Task<RotaAssignments> rotaForAllSites(QList<ServiceUserModel> clients, QDate from,
                                                 QList<EmployeeModel> staff, QDate to) override
    {
        if (m_mode == Mode::empty)
            co_return RotaAssignments();
        co_return co_await ReportsSource::instance().rotaForAllSites(std::move(clients), from, std::move(staff), to);
    }
    QCoro::Task<QList<TimesheetPeriod>> approvedTimesheets(QDate from, QDate to) override
    {
        // No mode changes this query, so the shared source's task is returned directly, without a
        // coroutine around it.
        return ReportsSource::instance().approvedTimesheets(from, to);
    }
    bool timesheetsTruncated() const override { return ReportsSource::instance().timesheetsTruncated(); }
    QCoro::Task<QList<AdjustmentBreach>> adjustmentBreaches(QDate from, QDate to) override
    {
        if (m_mode == Mode::failing)
            throw std::runtime_error("The rota server did not answer.");
        if (m_mode == Mode::empty)
            co_return QList<AdjustmentBreach>();
        // Failing and empty have been dealt with above, so only `real` gets here and is passed on.
        // What follows is for `invented` alone.
        if (m_mode != Mode::invented)
            co_return co_await ReportsSource::instance().adjustmentBreaches(from, to);
        QList<AdjustmentBreach> out;
        // Dates count from the start of the requested range and `to` is not looked at, so a range
        // shorter than 13 days would get rows beyond its end. The hour is 9 + day % 8, which stays
        // between 9 and 16: day 12 gives 13:15. The staff id is built from the row id, so the two
        // rows for Amara Okafor have different staff ids.
        const auto add = [&](const QString &id, int day, const QString &name, const QString &type, bool overridden,
                             std::optional<QString> reason) {
            AdjustmentBreach b;
            b.id = id;
            b.staffId = u"staff-"_s + id;
            b.staffName = name;
            b.constraintType = type;
            b.detectedAt = QDateTime(from.addDays(day), QTime(9 + day % 8, 15));
            b.wasOverridden = overridden;
            b.overrideReason = std::move(reason);
            out.append(b);
        };
        // The five rows mix overridden breaches, with short and long reasons, and ones that were
        // not overridden and have no reason. The last reason is the longest, to show how the table
        // copes with it.
        add(u"b1"_s, 1, u"Amara Okafor"_s, u"no_night_shifts"_s, true,
            u"Only trained carer available after a sickness call-off; agreed with Amara by phone"_s);
        add(u"b2"_s, 3, u"Ben Hughes"_s, u"max_shift_hours"_s, false, std::nullopt);
        add(u"b3"_s, 6, u"Chloe Davies"_s, u"min_rest_hours"_s, true, u"Swap requested by Chloe"_s);
        add(u"b4"_s, 9, u"Amara Okafor"_s, u"no_night_shifts"_s, false, std::nullopt);
        add(u"b5"_s, 12, u"Daniel Price"_s, u"permitted_sites_only"_s, true,
            u"Emergency cover at the Riverside site for one shift, reviewed with the team leader the next "
            u"morning and recorded on the adjustment file"_s);
        co_return out;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // Sleeping in short steps returns to the event loop, so the window can paint its busy
        // state and the test can clear the flag. The loop reads a member after each sleep, so this
        // source must outlive a print that is held.
        while (holdPrint)
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        const QByteArray bytes = co_await PdfReportService::buildBytes(std::move(request));
        // Appended only once the PDF is complete, so a longer list tells the test that a print has
        // finished.
        printed.append({fileName, bytes});
    }
    QCoro::Task<bool> exportCsv(QString, CsvRow, QList<CsvRow> rows) override
    {
        while (holdExport)
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        // Nothing is written. The answer is true when there were rows to export and false when
        // there were none.
        co_return !rows.isEmpty();
    }

    // Set before the action starts, to freeze it in its running state, and cleared afterwards to
    // let it finish.
    bool holdPrint = false;
    bool holdExport = false;
    // File name and PDF bytes of each finished print, in the order they finished.
    QList<std::pair<QString, QByteArray>> printed;

private:
    Mode m_mode;
};

template<typename Tab>
Tab *tabOf(ReportsScreen *screen)
{
    // Null when the current tab is of another type, so callers use it both to ask which tab is
    // open and to reach it.
    return qobject_cast<Tab *>(screen->currentTab());
}

bool tabLoaded(ReportsScreen *screen)
{
    if (auto *hours = tabOf<HoursWorkedTab>(screen))
        return !hours->isLoading();
    if (auto *breaches = tabOf<AdjustmentBreachesTab>(screen))
        return !breaches->isLoading();
    // A tab of any other type, such as leave balances, counts as loaded at once. For those the
    // callers depend on the settling time that follows.
    return true;
}

/// The screen over `source` in a window of its own, on tab `tab`, loaded; `then` runs before the grab (none
/// for an empty `name`).
void shootFramed(ShotReportsSource &source, int tab, const QString &name, const QString &suffix,
                 const std::function<void(ReportsScreen *)> &then = {})
{
    QWidget frame;
    frame.resize(1280, 720);
    // The frame owns the screen and destroys it on return, while the screen keeps using `source`
    // until then. The source must therefore be declared outside this call.
    auto *screen = new ReportsScreen(&frame, &source);
    screen->setMayLiveOutsideShell(true);
    screen->resize(frame.size());
    frame.show();
    // The result of the wait below is ignored, so a tab still loading after 30 seconds is pictured
    // as it stands instead of failing the test.
    screen->tabs()->setCurrentIndex(tab);
    (void)testsupport::waitUntil([&] { return tabLoaded(screen); }, 30000);
    screenshots::settle(1500);
    // Runs after loading, so an export or print started here has the tab's rows to work on, and
    // before the grab, so the picture shows its effect.
    if (then)
        then(screen);
    if (!name.isEmpty())
        screenshots::save(frame, name, suffix);
}

/// The first page of the kept PDF as `name` + suffix (a PNG beside the screen pictures).
void savePrintedPage(const QByteArray &pdf, const QString &name, const QString &suffix)
{
    if (pdf.isEmpty() || screenshots::outputDir().isEmpty())
        return;
    const QString file = QDir::temp().filePath(name + u".pdf"_s);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(pdf);
    // Closing flushes the bytes to disk before the other process opens the file.
    out.close();
    // With -singlefile, pdftoppm adds .png to the given name and no page number. The suffix
    // therefore loses its last four characters first and has to end in .png: a plain ".png"
    // becomes empty, and the result is name.png.
    QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"80"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-singlefile"_s,
                                      file, screenshots::outputDir() + u'/' + name + suffix.chopped(4)});
}

/// "hours-worked-2026-03-01.pdf" as "hours_worked": the picture keeps its name from one run to the next.
QString printedStem(const QString &fileName)
{
    // The day is optional, so a name ending in -2026-03.pdf is shortened in the same way. A name
    // without such a date keeps its .pdf ending and only has its dashes replaced.
    static const QRegularExpression dated(u"-\\d{4}-\\d{2}(-\\d{2})?\\.pdf$"_s);
    return QString(fileName).remove(dated).replace(u'-', u'_');
}

TEST(ReportsScreenshots, EachTabWithRowsEmptyAndFailed)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool dark, const QString &suffix) {
        // The tag goes between the picture's name and the theme suffix. The first size has none,
        // so its pictures carry the plain names.
        const QList<std::pair<QSize, QString>> sizes = {
            {QSize(1280, 720), QString()}, {QSize(1600, 1000), u"_large"_s}, {QSize(560, 900), u"_compact"_s}};
        for (const auto &[size, tag] : sizes) {
            MainLayout layout;
            layout.setGeometry(0, 0, size.width(), size.height());
            layout.show();
            layout.navigateTo(AppScreen::reports);
            ReportsScreen *screen = screenshots::waitForChild<ReportsScreen>(layout);
            ASSERT_NE(screen, nullptr);
            // The first tab is leave balances, for which tabLoaded has nothing to wait on, so it
            // gets a longer pause than the other two.
            screenshots::settle(2500);
            screenshots::save(layout, u"reports_leave_balances"_s + tag, suffix);
            screen->tabs()->setCurrentIndex(1);
            // Unlike in shootFramed, a tab that does not load in time ends this theme's run here.
            ASSERT_TRUE(testsupport::waitUntil([&] { return tabLoaded(screen); }, 30000));
            screenshots::settle(800);
            screenshots::save(layout, u"reports_hours_worked"_s + tag, suffix);
            screen->tabs()->setCurrentIndex(2);
            ASSERT_TRUE(testsupport::waitUntil([&] { return tabLoaded(screen); }, 30000));
            screenshots::settle(800);
            screenshots::save(layout, u"reports_adjustments_demo"_s + tag, suffix);
        }

        // An export and a print while they run, then each tab's printed first page.
        ShotReportsSource real(ShotReportsSource::Mode::real);
        // The flag must be up before shootFramed, because the export starts inside it and would
        // otherwise be over before the grab.
        real.holdExport = true;
        shootFramed(real, 1, u"reports_hours_worked_exporting"_s, suffix, [](ReportsScreen *screen) {
            tabOf<HoursWorkedTab>(screen)->exportCsv();
            screenshots::settle(300);
        });
        // The held export goes on at its next check, at most about 20 ms after the event loop runs
        // again. Its window is already gone by then, but `real` lives until the end of the theme.
        real.holdExport = false;
        real.holdPrint = true;
        shootFramed(real, 0, u"reports_leave_balances_printing"_s, suffix, [](ReportsScreen *screen) {
            tabOf<LeaveBalancesTab>(screen)->print();
            screenshots::settle(300);
        });
        real.holdPrint = false;
        // Gives the released print time to be laid out and added to real.printed before the later
        // prints are counted.
        screenshots::settle(1500);
        ShotReportsSource invented(ShotReportsSource::Mode::invented);
        shootFramed(invented, 2, u"reports_adjustments"_s, suffix);
        // The printed pages are written in the light pass only, so their names need no theme in
        // them.
        if (!dark) {
            const auto printAndWait = [](ShotReportsSource &source, int tab) {
                // Taken before the print starts, so that any growth means a new print has arrived.
                // The wait runs inside the callback, which keeps the screen alive until then. Only
                // the hours and breaches tabs are handled: on another tab nothing would print and
                // the wait would run out.
                const qsizetype before = source.printed.size();
                shootFramed(source, tab, QString(), QString(), [&](ReportsScreen *screen) {
                    if (auto *hours = tabOf<HoursWorkedTab>(screen))
                        hours->print();
                    else if (auto *breaches = tabOf<AdjustmentBreachesTab>(screen))
                        breaches->print();
                    (void)testsupport::waitUntil([&] { return source.printed.size() > before; }, 30000);
                });
            };
            // After this, `real` should hold two prints: leave balances, from the held print
            // above, and hours worked. The wait for two below covers a held print that was slow to
            // finish.
            printAndWait(real, 1);
            printAndWait(invented, 2);
            (void)testsupport::waitUntil([&] { return real.printed.size() >= 2; }, 30000);
            // Each kept print becomes one picture named after its file, such as
            // report_hours_worked_page1.png.
            for (const ShotReportsSource *source : {&real, &invented})
                for (const auto &[file, bytes] : source->printed)
                    savePrintedPage(bytes, u"report_"_s + printedStem(file) + u"_page1"_s, u".png"_s);
        }

        ShotReportsSource empty(ShotReportsSource::Mode::empty);
        shootFramed(empty, 2, u"reports_adjustments_empty"_s, suffix);
        // One source serves all three error pictures, because failing depends only on its mode and
        // nothing carries over from one tab to the next.
        ShotReportsSource failing(ShotReportsSource::Mode::failing);
        shootFramed(failing, 0, u"reports_leave_balances_error"_s, suffix);
        shootFramed(failing, 1, u"reports_hours_worked_error"_s, suffix);
        shootFramed(failing, 2, u"reports_adjustments_error"_s, suffix);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
