// Writes pictures of the app lock's screens, light and dark, when TAVRIN_SCREENSHOT_DIR names a folder;
// otherwise skipped. Used to look at them, not to check them. Run under a real display (Xvfb) to see
// the PIN page over the settings page as the user does.
#include "app/services/theme_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/lock/app_lock_screen.h"
#include "app/ui/widgets/app_lock_settings_tile.h"

#include "tests/platform/stores/wait_task.h"
#include "tests/services/app_lock/app_lock_fixture.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

class AppLockScreenshots : public AppLockFixture
{};

TEST_F(AppLockScreenshots, WritesPicturesWhenAsked)
{
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    const QString oldSheet = app->styleSheet();
    const QPalette oldPalette = app->palette();
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ThemeService::holder().install(std::make_unique<ThemeService>());
    AppLockService::holder().install(makeService());
    AppLockService &service = AppLockService::instance();

    for (const bool dark : {false, true}) {
        if (ThemeService::instance().isDark() != dark)
            testwait::wait(ThemeService::instance().toggle());
        ShellTheme::apply(*app, dark);
        const QString suffix = dark ? u"_dark.png"_s : u"_light.png"_s;

        // The tile alone, as the admin settings page holds it under "Security (this device)".
        QWidget settings;
        auto *column = new QVBoxLayout(&settings);
        column->setContentsMargins(24, 16, 24, 24);
        column->addWidget(new AppLockSettingsTile(nullptr, &settings));
        column->addStretch(1);
        settings.resize(1280, 720);
        settings.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
        QCoreApplication::processEvents();
        settings.grab().save(dir + u"/app_lock_settings"_s + suffix);

        // The PIN page over the settings page, as the screen shows it.
        settings.findChild<QCheckBox *>(u"app-lock-switch"_s)->click();
        QDialog *page = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            page = settings.findChild<QDialog *>(u"app-lock-set-pin-page"_s);
            return page && page->isVisible();
        }));
        QTest::qWait(300);
        page->grab().save(dir + u"/app_lock_pin_page"_s + suffix);
        if (QGuiApplication::platformName() != u"offscreen"_s)
            QGuiApplication::primaryScreen()->grabWindow(0).save(dir + u"/app_lock_pin_page_over_settings"_s + suffix);
        page->reject();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !settings.findChild<QDialog *>(u"app-lock-set-pin-page"_s); }));

        testwait::wait(service.enable(u"123456"_s));
        QCoreApplication::processEvents();
        settings.grab().save(dir + u"/app_lock_settings_on"_s + suffix);
        AppLockScreen lock(service, [](QString) -> QCoro::Task<void> { co_return; });
        lock.resize(1280, 720);
        lock.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&lock));
        QCoreApplication::processEvents();
        lock.grab().save(dir + u"/app_lock_screen"_s + suffix);
        testwait::wait(service.disable());
    }

    AppLockService::holder().reset();
    ThemeService::holder().reset();
    PreferenceStore::install(nullptr);
    app->setStyleSheet(oldSheet);
    app->setPalette(oldPalette);
}

} // namespace TAVRIN_UNIT
} // namespace
