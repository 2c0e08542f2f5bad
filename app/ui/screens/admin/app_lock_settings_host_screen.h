// The admin settings destination while the full admin settings screen does not exist: it hosts the
// app-lock card so that an admin can switch the lock on and off, and says plainly that the rest is to come.
#pragma once

#include "app/ui/layout/shell_screen.h"

class AppLockSettingsHostScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLockSettingsHostScreen)

public:
    explicit AppLockSettingsHostScreen(QWidget *parent = nullptr);

    /// Registers this screen for the admin settings destination.
    static void registerForAdminSettings();
};
