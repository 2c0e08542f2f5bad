/*
 * Builds an admin settings page that offers only the app lock tile, under a "Security" heading,
 * with a note on the settings that are not available. registerForAdminSettings() gives the screen
 * registry a factory for AppScreen::adminSettings, which creates a new page under the parent it is
 * handed.
 */
#include "app/ui/screens/app_lock_settings_host_screen.h"

#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/app_lock_settings_tile.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AppLockSettingsHostScreen::AppLockSettingsHostScreen(QWidget *parent)
    : ShellScreen(parent)
{
    setObjectName(u"appLockSettingsHostScreen"_s);
    setScreenTitle(u"Admin Settings"_s);

    auto *column = new QWidget(this);
    column->setMaximumWidth(720);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(16);

    auto *heading = new QLabel(u"Security"_s, column);
    QFont font = heading->font();
    font.setBold(true);
    // Scales the inherited size instead of fixing one, so the heading follows the application
    // font: 10 pt becomes 11.5 pt.
    font.setPointSizeF(font.pointSizeF() * 1.15);
    heading->setFont(font);
    layout->addWidget(heading);
    layout->addWidget(new AppLockSettingsTile(nullptr, column));

    auto *note = new QLabel(u"The other admin settings (office staff accounts, optional features, compliance "
                            "thresholds, travel time, data tools, account deletion) are not available yet."_s,
                            column);
    note->setWordWrap(true);
    // Disabled only to show the text greyed out; a label has nothing to operate.
    note->setEnabled(false);
    layout->addWidget(note);
    layout->addStretch(1);

    bodyLayout()->addWidget(column, 1, Qt::AlignHCenter);
}

void AppLockSettingsHostScreen::registerForAdminSettings()
{
    ScreenRegistry::registerScreen(AppScreen::adminSettings, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new AppLockSettingsHostScreen(parent);
    });
}
