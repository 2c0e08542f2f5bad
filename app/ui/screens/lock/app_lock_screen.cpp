/*
 * Asks for the PIN and turns the outcome into text on the pad. A completed entry goes to submit(),
 * which awaits the service and records the result in m_submitting, m_lastAttemptFailed and
 * m_errorText; refresh() then redraws everything from those fields and the service's state. During
 * a lockout a one-second timer repeats refresh() so the remaining time counts down. The way out
 * for a forgotten PIN is a confirmation followed by disabling the lock and signing out. Both
 * coroutines may outlive the widget, so they check a QPointer after waiting.
 */
#include "app/ui/screens/lock/app_lock_screen.h"

#include "app/services/app_lock/app_lock_service.h"
#include "app/services/logger_service.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/pin_entry_pad.h"
#include "app/ui/theme/shell_icon_label.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDebug>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int lockScreenMaxWidth = 360;

} // namespace

QString forgottenPinReason()
{
    return QStringLiteral("The app lock was turned off because the PIN was forgotten. Sign in again, then set a "
                          "new PIN in Admin Settings.");
}

// The lock is disabled before the sign-out starts, and the sign-out is awaited in turn. signOut is
// taken by value, so the coroutine keeps its own copy across the suspensions, while service is a
// reference and must outlive them. An empty signOut leaves just the disabling.
QCoro::Task<void> forgottenPinSignOut(AppLockService &service, StaffSignOut signOut)
{
    co_await service.disable();
    if (signOut)
        co_await signOut(forgottenPinReason());
}

AppLockScreen::AppLockScreen(AppLockService &service, StaffSignOut signOut, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_signOut(std::move(signOut))
{
    setObjectName(QStringLiteral("app-lock-screen"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The page grows with the viewport, so the stretches above and below centre the column
    // vertically; a window too short for it scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *page = new QWidget(scroll);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addStretch(1);
    auto *column = new QWidget(page);
    column->setMaximumWidth(lockScreenMaxWidth);
    pageLayout->addWidget(column, 0, Qt::AlignHCenter);
    pageLayout->addStretch(1);
    scroll->setWidget(page);

    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(16);
    auto *icon = new ShellIconLabel(QStringLiteral("lock"), &ShellColors::primary, 48, column);
    icon->setObjectName(QStringLiteral("app-lock-icon"));
    layout->addWidget(icon);

    auto *title = new QLabel(QStringLiteral("Tavrin is locked"), column);
    title->setObjectName(QStringLiteral("app-lock-title"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    m_body = new QLabel(column);
    m_body->setObjectName(QStringLiteral("app-lock-body"));
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setWordWrap(true);
    layout->addWidget(m_body);

    m_pad = new PinEntryPad(column);
    m_pad->setObjectName(QStringLiteral("app-lock-pad"));
    layout->addWidget(m_pad, 0, Qt::AlignHCenter);
    connect(m_pad, &PinEntryPad::completed, this, [this](const QString &pin) { submit(pin); });

    m_forgotten = new QPushButton(column);
    m_forgotten->setObjectName(QStringLiteral("app-lock-forgotten"));
    m_forgotten->setProperty("variant", QStringLiteral("dangerText"));
    connect(m_forgotten, &QPushButton::clicked, this, [this] { confirmForgottenPin(); });
    layout->addWidget(m_forgotten, 0, Qt::AlignHCenter);

    connect(&m_service, &AppLockService::changed, this, [this] { refresh(); });
    refresh();
    syncCountdown(); // a lockout that outlived a restart counts down at once
}

AppLockScreen::~AppLockScreen() = default;

QString AppLockScreen::checkFailedText()
{
    return QStringLiteral("Something went wrong checking your PIN, so it could not be confirmed. Try again \u2014 if "
                          "it keeps happening, use \"Forgotten your PIN?\" below to sign in again.");
}

// Rounds up at both steps so the text never promises less time than is left. 1 ms gives "1
// second"; 59,001 ms becomes 60 seconds and so "1 minute"; 61,000 ms becomes 61 seconds, then (61
// + 59) / 60 = 2 minutes.
QString AppLockScreen::formatRemaining(std::chrono::milliseconds remaining)
{
    const qint64 seconds = (remaining.count() + 999) / 1000;
    if (seconds < 60)
        return seconds == 1 ? QStringLiteral("1 second") : QString::number(seconds) + QStringLiteral(" seconds");
    const qint64 minutes = (seconds + 59) / 60;
    return minutes == 1 ? QStringLiteral("1 minute") : QString::number(minutes) + QStringLiteral(" minutes");
}

// Picks one message by priority: a failed check, then a running lockout, then a wrong PIN. No
// value means there is nothing to report. With failedAttempts one below kFreeAttempts, left is 1
// and the text says "1 try"; at or past the limit the count is dropped, so zero or a negative
// number is never shown.
std::optional<QString> AppLockScreen::message(const std::optional<QString> &errorText,
                                              std::optional<std::chrono::milliseconds> remainingLockout,
                                              bool lastAttemptFailed, int failedAttempts)
{
    if (errorText)
        return errorText;
    if (remainingLockout)
        return QStringLiteral("Too many attempts. Try again in ") + formatRemaining(*remainingLockout) + u'.';
    if (!lastAttemptFailed)
        return std::nullopt;
    const int left = AppLockService::kFreeAttempts - failedAttempts;
    if (left <= 0)
        return QStringLiteral("Incorrect PIN.");
    return QStringLiteral("Incorrect PIN. ") + QString::number(left) + u' '
           + (left == 1 ? QStringLiteral("try") : QStringLiteral("tries")) + QStringLiteral(" left before a delay.");
}

// Rebuilds the visible state from scratch and changes no field, so it can be called at any time
// and repeatedly. With an unreadable PIN the pad is hidden and the button below, relabelled,
// remains as the way on; it opens the same confirmation as before.
void AppLockScreen::refresh()
{
    const bool unreadable = m_service.pinUnreadable();
    m_body->setText(unreadable ? QStringLiteral("Your PIN could not be read on this device. The lock is still on, so "
                                                "nothing here is unlocked. Sign in again to carry on.")
                               : QStringLiteral("You're still signed in \u2014 enter your 6-digit PIN to carry on."));
    m_pad->setVisible(!unreadable);
    m_pad->setPadEnabled(!m_service.isLockedOut() && !m_submitting);
    m_pad->setErrorText(
        message(m_errorText, m_service.remainingLockout(), m_lastAttemptFailed, m_service.failedAttempts()));
    m_forgotten->setText(unreadable ? QStringLiteral("Sign in again") : QStringLiteral("Forgotten your PIN?"));
}

// Brings the timer in line with the lockout: creates it when one is running, removes it when none
// is, and does nothing if they already agree. Calling it again therefore never starts a second
// timer.
void AppLockScreen::syncCountdown()
{
    if (!m_service.isLockedOut()) {
        if (m_countdown) {
            m_countdown->stop();
            m_countdown->deleteLater();
            m_countdown = nullptr;
        }
        return;
    }
    if (m_countdown)
        return;
    m_countdown = new QTimer(this);
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, [this] {
        refresh();
        // The last tick refreshes first, which enables the pad again, and then removes the timer.
        // That happens inside the timer's own signal, which is why it is released with
        // deleteLater().
        if (!m_service.isLockedOut())
            syncCountdown();
    });
    m_countdown->start();
}

QCoro::Task<void> AppLockScreen::submit(QString pin)
{
    // One check at a time: an entry completed while another is awaited is dropped. The refresh()
    // below disables the pad before the coroutine suspends and removes the previous error.
    if (m_submitting)
        co_return;
    m_submitting = true;
    m_errorText.reset();
    refresh();

    // A successful unlock can make the gate remove this screen before the coroutine resumes, so no
    // member may be touched until self has been checked.
    QPointer<AppLockScreen> self(this);
    AppLockService &service = m_service;
    const Partial<bool> checked = co_await attempt(
        service.unlock(pin), QStringLiteral("App lock: an unlock attempt failed before it could be checked"));
    if (!self)
        co_return;
    // Separates three outcomes. A check that could not be completed sets m_errorText and does not
    // count as a wrong PIN; a completed check that returned false sets m_lastAttemptFailed; true
    // sets neither.
    const bool failed = !checked;
    const bool unlocked = checked.valueOr(false);
    m_submitting = false;
    m_lastAttemptFailed = !failed && !unlocked;
    m_errorText = failed ? std::optional<QString>(checkFailedText()) : std::nullopt;
    // Clears the rejected digits for the next try and starts the countdown if this attempt brought
    // on a lockout.
    if (!unlocked) {
        m_pad->clear();
        syncCountdown();
    }
    refresh();
}

QCoro::Task<void> AppLockScreen::confirmForgottenPin()
{
    QPointer<AppLockScreen> self(this);
    QPointer<QMessageBox> box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("app-lock-forgotten-dialog"));
    box->setWindowTitle(QStringLiteral("Forgotten your PIN?"));
    box->setText(QStringLiteral("Forgotten your PIN?"));
    box->setInformativeText(
        QStringLiteral("There is no way to reset the PIN from this device \u2014 anything this screen could offer, "
                       "whoever is holding the device could use too.\n\nSo this will turn the app lock off and sign "
                       "you out. Sign in again with your username and password, then set a new PIN in Admin "
                       "Settings."));
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("app-lock-forgotten-cancel"));
    QPushButton *signOut = box->addButton(QStringLiteral("Sign Out"), QMessageBox::DestructiveRole);
    signOut->setObjectName(QStringLiteral("app-lock-forgotten-sign-out"));
    signOut->setProperty("variant", QStringLiteral("danger"));
    // Cancel is the default, so pressing Enter in the dialog does not sign anyone out.
    box->setDefaultButton(cancel);
    // open() returns immediately, and the wait for finished suspends this coroutine while the
    // event loop keeps running. The screen, and with it the dialog as its child, can be destroyed
    // in that time, so both pointers are checked before use.
    box->open();
    co_await qCoro(box.data(), &QDialog::finished);
    if (!self || !box)
        co_return;
    // Sign out proceeds on that one button; closing the dialog in another way counts as
    // cancelling.
    const bool confirmed = box->clickedButton() == signOut;
    box->deleteLater();
    if (!confirmed)
        co_return;
    // Taken into locals because disabling the lock can remove this screen while the sign-out is
    // still being awaited. No member is used after this point.
    AppLockService &service = m_service;
    const StaffSignOut staffSignOut = m_signOut;
    co_await forgottenPinSignOut(service, staffSignOut);
}
