// The admin settings card that switches the app lock on and off on this device, changes the PIN and
// locks at once. It reads the lock's state each time it redraws and redraws after each of its actions.
#pragma once

#include "app/ui/widgets/screen_action.h"

#include <QWidget>

#include <functional>
#include <optional>

class AppLockService;
class QCheckBox;
class QPushButton;
class QFrame;
namespace QCoro {
template<typename T>
class Task;
}

class AppLockSettingsTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLockSettingsTile)

public:
    /// Null means the shared service.
    explicit AppLockSettingsTile(AppLockService *service = nullptr, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }

    /// The actions behind the switch and the two rows; each does nothing while another runs. A failure of
    /// the service clears the busy flag and is logged; they never throw.
    QCoro::Task<void> toggle(bool on);
    QCoro::Task<void> changePin();
    void lockNow();

private:
    /// How the actions run: busy meanwhile, a failure logged.
    ScreenAction::Report actionReport();
    std::function<QCoro::Task<void>()> toggling(bool on);
    std::function<QCoro::Task<void>()> pinChange();
    QCoro::Task<void> switchLock(bool on);
    QCoro::Task<void> replacePin();
    QCoro::Task<std::optional<QString>> askForNewPin();
    QCoro::Task<bool> askForCurrentPin();
    void setBusy(bool busy);
    void refresh();

    AppLockService &m_service;
    bool m_busy = false;
    QCheckBox *m_switch = nullptr;
    QFrame *m_firstDivider = nullptr;
    QPushButton *m_changePin = nullptr;
    QFrame *m_secondDivider = nullptr;
    QPushButton *m_lockNow = nullptr;
};
