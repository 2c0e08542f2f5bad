// The admin settings page over the program's own back end: the organisation of LocalServicesFixture with
// its manager signed in, the page in a window with the shell's app-bar scope, polls every few tens of
// milliseconds instead of every 12 seconds, and a source that records printed reports instead of
// opening the print preview.
#pragma once

#include "app/models/office_staff_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/organization_model.h"
#include "app/models/staff_client_results.h"
#include "app/services/firestore_service/admin_mixin.h"
#include "app/services/org_admin/organisation_deletion.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/poll_timer.h"
#include "app/services/rota_api/rota_api_office_staff.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/screens/admin/admin_settings_screen.h"
#include "app/ui/screens/admin/admin_settings_source.h"
#include "app/ui/widgets/snack_bar.h"
#include "tests/support/local_services_fixture.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>

namespace admintest {

/// A poll timer that ticks every 40 ms whatever interval it is asked for.
class QuickPollTimer final : public PollTimer
{
public:
    // The requested interval has no parameter name because it is ignored. Ticks go on every 40 ms
    // until `stop`.
    void start(std::chrono::milliseconds, std::function<void()> tick) override
    {
        m_tick = std::move(tick);
        m_timer.setInterval(40);
        // `m_timer` is also the context object, so the connection ends with the timer and the
        // lambda cannot run on a destroyed QuickPollTimer.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // `stop` leaves the function empty, and calling an empty std::function throws.
            if (m_tick)
                m_tick();
        });
        m_timer.start();
    }
    // Besides ending the ticks it drops the callback, which releases whatever the callback had
    // captured.
    void stop() override
    {
        m_timer.stop();
        m_tick = nullptr;
    }

private:
    QTimer m_timer;
    std::function<void()> m_tick;
};

/// The services' source with the admin flag set by the test and printing recorded.
class RecordingAdminSource final : public AdminSettingsSource
{
public:
    // Runs while the fixture is being constructed, so the inner source is made before `SetUp` has
    // signed in to the services.
    RecordingAdminSource() : m_inner(makeServicesAdminSettingsSource()) {}

    // Answers from the test's field and not from the signed-in account. This decides only what the
    // page shows; the server still applies its own rules to the calls passed on.
    bool isAdmin() const override { return admin; }
    // Gives the services' own stream, which ticks quickly because the fixture has set
    // QuickPollTimer on the service.
    std::unique_ptr<PollStream<QList<OfficeStaffModel>>> streamOfficeStaff() override
    {
        return m_inner->streamOfficeStaff();
    }
    // Not a coroutine itself: it moves the arguments on and hands back the inner source's task.
    // The other forwarding methods work in the same way.
    QCoro::Task<OfficeStaffModel> createOfficeStaff(OfficeStaffFields fields) override
    {
        return m_inner->createOfficeStaff(std::move(fields));
    }
    QCoro::Task<OfficeStaffModel> updateOfficeStaff(QString accountId, OfficeStaffFields fields) override
    {
        return m_inner->updateOfficeStaff(std::move(accountId), std::move(fields));
    }
    QCoro::Task<void> deleteOfficeStaff(QString accountId) override
    {
        return m_inner->deleteOfficeStaff(std::move(accountId));
    }
    QCoro::Task<void> cleanupOrphanedStaffPushDocs(QString accountId, QString username) override
    {
        return m_inner->cleanupOrphanedStaffPushDocs(std::move(accountId), std::move(username));
    }
    QCoro::Task<OrgFeatureToggles> getOrgFeatureToggles() override { return m_inner->getOrgFeatureToggles(); }
    QCoro::Task<OrgFeatureToggles> updateOrgFeatureToggles(OrgFeatureToggles toggles) override
    {
        return m_inner->updateOrgFeatureToggles(std::move(toggles));
    }
    // Only the reading can be replaced. Updates still go to the server, so a test can load a value
    // the server would refuse and then check what a save really stored.
    QCoro::Task<ComplianceSettings> getComplianceSettings() override
    {
        if (complianceAnswer)
            return answer(*complianceAnswer);
        return m_inner->getComplianceSettings();
    }
    QCoro::Task<ComplianceSettings> updateComplianceSettings(ComplianceSettingsPatch patch) override
    {
        return m_inner->updateComplianceSettings(std::move(patch));
    }
    QCoro::Task<TravelTimeSettings> getTravelTimeSettings() override { return m_inner->getTravelTimeSettings(); }
    QCoro::Task<TravelTimeSettings> updateTravelTimeSettings(std::optional<bool> enabled, std::optional<qint64> minutes,
                                                             bool clearDefault) override
    {
        return m_inner->updateTravelTimeSettings(enabled, minutes, clearDefault);
    }
    QCoro::Task<QList<SiteTravelTime>> getSiteTravelTimes() override { return m_inner->getSiteTravelTimes(); }
    QCoro::Task<SiteTravelTime> upsertSiteTravelTime(QString siteAId, QString siteBId, qint64 minutes) override
    {
        return m_inner->upsertSiteTravelTime(std::move(siteAId), std::move(siteBId), minutes);
    }
    QCoro::Task<void> deleteSiteTravelTime(QString travelTimeId) override
    {
        return m_inner->deleteSiteTravelTime(std::move(travelTimeId));
    }
    QCoro::Task<WhatsAppDeliveryLog> whatsAppDeliveryLog() override { return m_inner->whatsAppDeliveryLog(); }
    // Records the request and finishes without suspending, so the page sees a print that
    // succeeded. Both lists grow together: entry i of `printedNames` belongs to entry i of
    // `printed`.
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        printed.push_back(request);
        printedNames.push_back(fileName);
        co_return;
    }

    QCoro::Task<IntegrityReport> verifyDataIntegrity() override { return m_inner->verifyDataIntegrity(); }
    QCoro::Task<LegacyCleanupReport> cleanupLegacyRootData() override { return m_inner->cleanupLegacyRootData(); }
    // The override is a plain pointer that is not owned here, so the test has to keep its object
    // alive for as long as the page may call it.
    OrganisationDeletionCalls &deletionCalls() override
    {
        return deletionCallsOverride ? *deletionCallsOverride : m_inner->deletionCalls();
    }
    // Counts the request and opens nothing, so the test leaves no window or browser behind.
    void openPrivacyPolicy() override { ++privacyPolicyOpened; }

    // Wraps a ready value in a finished task. The value is taken by copy so that it lives in the
    // coroutine's own frame.
    template<typename T>
    static QCoro::Task<T> answer(T value)
    {
        co_return value;
    }

    // Set it before the page is constructed, as the access test does.
    bool admin = true;
    /// Answered instead of the server's settings (values the server itself would refuse to store).
    std::optional<ComplianceSettings> complianceAnswer;
    std::vector<PdfReportRequest> printed;
    QStringList printedNames;
    /// The deletion's calls instead of the services' (a test that fails one step).
    OrganisationDeletionCalls *deletionCallsOverride = nullptr;
    int privacyPolicyOpened = 0;

private:
    std::unique_ptr<AdminSettingsSource> m_inner;
};

// Joins the local back end with the window host. GoogleTest makes a new fixture for each test, so
// the recorded reports and the overrides start empty every time.
class AdminSettingsFixture : public testsupport::LocalServicesFixture, public testsupport::ScreenHost
{
protected:
    // Set in the constructor because `setUpHost` comes later. At this width the page shows its own
    // title bar; the compact test shrinks the window from here.
    AdminSettingsFixture() { hostSize = QSize(1300, 900); }

    void SetUp() override
    {
        LocalServicesFixture::SetUp();
        // A failed ASSERT in the base's `SetUp` leaves only that function, so without this check
        // the sign-in would go on with services that never started.
        if (HasFatalFailure())
            return;
        signInServices();
        // Has to happen before a page opens its stream. Each stream gets a timer of its own, so
        // stopping one does not silence another.
        RotaApiService::instance().setStreamTimers([] { return std::make_unique<QuickPollTimer>(); });
        setUpHost();
    }
    // Takes down in the reverse order of `SetUp`: the window goes first, so no page is still
    // polling when the services end.
    void TearDown() override
    {
        tearDownHost();
        LocalServicesFixture::TearDown();
    }

    /// The page in the window, once its first poll has been answered.
    AdminSettingsScreen *showPage()
    {
        // The page gets a pointer to the fixture's member, which outlives it because `TearDown`
        // removes the window before the fixture is destroyed.
        auto *screen = show(new AdminSettingsScreen(nullptr, &source));
        EXPECT_TRUE(testsupport::waitUntil([&] { return screen->showsSections(); }, 10000));
        return screen;
    }

    // An empty string means that no bar is showing over `w`, which is why tests wait for it to
    // become non-empty.
    QString barOver(const QWidget *w) const
    {
        const SnackBar *b = SnackBar::current(w);
        return b ? b->text() : QString();
    }

    RecordingAdminSource source;
};

} // namespace admintest
