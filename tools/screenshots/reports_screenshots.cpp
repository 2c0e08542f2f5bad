// Pictures of the Reports screen on the demo organisation, light and dark: each tab with its rows, the
// shifts rostered against an adjustment (the demo holds none, so the breaches come from a source of
// invented ones), the breaches tab empty and each tab failed (screenshot_support.h says how to run it). With
// TAVRIN_REPORT_PDF_DIR set, the printed reports are written there as PDF files instead of going to
// the print preview.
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
#include "app/ui/widgets/busy_action.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QDir>
#include <QFile>
#include <QTabBar>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// The shared source, with invented breaches, an empty rota or failures where asked; printing to files
/// when TAVRIN_REPORT_PDF_DIR is set.
class ShotReportsSource final : public ReportsSource
{
public:
    enum class Mode { real, invented, empty, failing };
    explicit ShotReportsSource(Mode mode) : m_mode(mode) {}

    LiveValue<OrganizationModel> *liveOrganization(QObject *owner) override
    {
        if (m_mode == Mode::failing) {
            auto *live = new LiveValue<OrganizationModel>(owner);
            live->fail(u"The organisation document could not be read."_s);
            return live;
        }
        return ReportsSource::instance().liveOrganization(owner);
    }
    QCoro::Task<QList<ShiftPattern>> shiftPatterns() override
    {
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
        return ReportsSource::instance().approvedTimesheets(from, to);
    }
    bool timesheetsTruncated() const override { return ReportsSource::instance().timesheetsTruncated(); }
    QCoro::Task<QList<AdjustmentBreach>> adjustmentBreaches(QDate from, QDate to) override
    {
        if (m_mode == Mode::failing)
            throw std::runtime_error("The rota server did not answer.");
        if (m_mode == Mode::empty)
            co_return QList<AdjustmentBreach>();
        if (m_mode != Mode::invented)
            co_return co_await ReportsSource::instance().adjustmentBreaches(from, to);
        QList<AdjustmentBreach> out;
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
        const QString dir = qEnvironmentVariable("TAVRIN_REPORT_PDF_DIR");
        if (dir.isEmpty()) {
            co_await ReportsSource::instance().printReport(std::move(request), std::move(fileName));
            co_return;
        }
        const QByteArray bytes = co_await PdfReportService::buildBytes(std::move(request));
        QDir().mkpath(dir);
        QFile file(dir + u'/' + fileName);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QCoro::Task<bool> exportCsv(QString fileName, CsvRow headings, QList<CsvRow> rows) override
    {
        return ReportsSource::instance().exportCsv(std::move(fileName), std::move(headings), std::move(rows));
    }

private:
    Mode m_mode;
};

template<typename Tab>
Tab *tabOf(ReportsScreen *screen)
{
    return qobject_cast<Tab *>(screen->currentTab());
}

/// The screen over `source` in a window of its own, on tab `tab`, settled.
void shootFramed(ShotReportsSource &source, int tab, const QString &name, const QString &suffix,
                 const std::function<void(ReportsScreen *)> &then = {})
{
    QWidget frame;
    frame.resize(1280, 720);
    auto *screen = new ReportsScreen(&frame, &source);
    screen->setMayLiveOutsideShell(true);
    screen->resize(frame.size());
    frame.show();
    screen->tabs()->setCurrentIndex(tab);
    screenshots::settle(2500);
    if (then)
        then(screen);
    screenshots::save(frame, name, suffix);
}

TEST(ReportsScreenshots, EachTabWithRowsEmptyAndFailed)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool dark, const QString &suffix) {
        for (const QSize size : {QSize(1280, 720), QSize(1600, 1000)}) {
            MainLayout layout;
            layout.setGeometry(0, 0, size.width(), size.height());
            layout.show();
            layout.navigateTo(AppScreen::reports);
            ReportsScreen *screen = screenshots::waitForChild<ReportsScreen>(layout);
            ASSERT_NE(screen, nullptr);
            const QString tag = size.width() > 1280 ? u"_large"_s : QString();
            screenshots::settle(2500);
            screenshots::save(layout, u"reports_leave_balances"_s + tag, suffix);
            screen->tabs()->setCurrentIndex(1);
            auto *hours = tabOf<HoursWorkedTab>(screen);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !hours->isLoading(); }, 30000));
            screenshots::settle(800);
            screenshots::save(layout, u"reports_hours_worked"_s + tag, suffix);
            if (!dark && tag.isEmpty())
                hours->print();
            screen->tabs()->setCurrentIndex(2);
            auto *breaches = tabOf<AdjustmentBreachesTab>(screen);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !breaches->isLoading(); }, 30000));
            screenshots::settle(800);
            screenshots::save(layout, u"reports_adjustments_demo"_s + tag, suffix);
            screen->tabs()->setCurrentIndex(0);
            screenshots::settle(1500);
            if (!dark && tag.isEmpty())
                tabOf<LeaveBalancesTab>(screen)->print();
            screenshots::settle(1500);
        }

        ShotReportsSource invented(ShotReportsSource::Mode::invented);
        shootFramed(invented, 2, u"reports_adjustments"_s, suffix, [&](ReportsScreen *screen) {
            if (!dark)
                tabOf<AdjustmentBreachesTab>(screen)->print();
            screenshots::settle(1500);
        });
        ShotReportsSource empty(ShotReportsSource::Mode::empty);
        shootFramed(empty, 2, u"reports_adjustments_empty"_s, suffix);
        ShotReportsSource failing(ShotReportsSource::Mode::failing);
        shootFramed(failing, 0, u"reports_leave_balances_error"_s, suffix);
        shootFramed(failing, 1, u"reports_hours_worked_error"_s, suffix);
        shootFramed(failing, 2, u"reports_adjustments_error"_s, suffix);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
