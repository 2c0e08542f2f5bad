/*
 * Builds a simple page with the app-lock card as its one working control, between a heading and a
 * note, and registers a factory that creates the page on demand. The whole layout is made once in
 * the constructor.
 */
#include "app/ui/screens/admin/app_lock_settings_host_screen.h"

#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/app_lock_settings_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AppLockSettingsHostScreen::AppLockSettingsHostScreen(QWidget *parent) : ShellScreen(parent)
{
    setObjectName(u"appLockSettingsHostScreen"_s);
    setScreenTitle(u"Admin Settings"_s);

    auto *column = new QWidget(this);
    column->setMaximumWidth(720);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(16);

    auto *heading = new QLabel(u"Security"_s, column);
    heading->setProperty("role", u"strong"_s);
    layout->addWidget(heading);
    layout->addWidget(new AppLockSettingsTile(nullptr, column));

    auto *note = new QLabel(u"The other admin settings (office staff accounts, optional features, compliance "
                            "thresholds, travel time, data tools, account deletion) are not available yet."_s,
                            column);
    note->setWordWrap(true);
    note->setProperty("role", u"subdued"_s);
    layout->addWidget(note);
    // Takes up the spare height, so the card and the note stay at the top.
    layout->addStretch(1);

    // Centred by stretches: an aligned item would shrink to its size hint and wrap the card's texts.
    auto *row = new QHBoxLayout();
    // The stretches share the width 1:4:1 until the column reaches its maximum: about 900 pixels
    // give it 600, and from about 1080 on it stays at 720.
    row->addStretch(1);
    row->addWidget(column, 4);
    row->addStretch(1);
    bodyLayout()->addLayout(row, 1);
}

void AppLockSettingsHostScreen::registerForAdminSettings()
{
    // The parent passed in owns the new page.
    ScreenRegistry::registerScreen(AppScreen::adminSettings, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new AppLockSettingsHostScreen(parent);
    });
}
