/*
 * Builds a settings card that turns the app lock on or off, replaces its PIN and locks at once,
 * together with the two PIN pages it opens over the window. The switch and "Change PIN" go through
 * ScreenAction::run, which is given the work as a function and access to m_busy; the work awaits a
 * page and hands the outcome to the service. Turning on asks for a new PIN, turning off for the
 * current one, and a change for the current one and then a new one. The service holds the truth:
 * refresh() copies its state into the widgets, so a cancelled page needs no undoing.
 */
#include "app/ui/widgets/app_lock_settings_tile.h"

#include "app/services/app_lock/app_lock_service.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/pin_entry_pad.h"
#include "app/ui/theme/shell_theme.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QCoroTask>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The pages live in a named namespace: coroutine frames of the tile hold pointers to them, and GCC
// refuses frames of external functions holding types of an anonymous namespace.
namespace lock_tile_detail {

/// The shared frame of the two PIN pages: the window dimmed behind a centred card (the look of the
/// sign-in cards) holding the title with "Cancel", the explanation and the pad, which takes the
/// keyboard focus. It lives inside the window, over the page, and follows the window's size.
class LockTilePinPage : public QDialog
{
public:
    // `parent` must not be null. The page becomes a child of the parent's window so that it can
    // cover all of it; it therefore does not die with the widget that opened it, and whoever opens
    // it has to delete it.
    explicit LockTilePinPage(QWidget *parent) : QDialog(parent->window())
    {
        setWindowFlags(Qt::Widget); // a child of the window, not a window of its own (QDialog's default)
        setProperty("role", QStringLiteral("scrimPage"));
        setAttribute(Qt::WA_StyledBackground);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(24, 24, 24, 24);
        // The stretches on all four sides keep the card centred at its fixed width however large
        // the window is.
        outer->addStretch(1);
        auto *card = new QFrame(this);
        card->setProperty("role", QStringLiteral("card"));
        card->setFixedWidth(420);
        auto *shadow = new QGraphicsDropShadowEffect(card);
        shadow->setBlurRadius(36);
        shadow->setOffset(0, 8);
        shadow->setColor(ShellTheme::current().shadow);
        card->setGraphicsEffect(shadow);
        auto *row = new QHBoxLayout();
        row->addStretch(1);
        row->addWidget(card);
        row->addStretch(1);
        outer->addLayout(row);
        outer->addStretch(1);

        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(28, 20, 20, 28);
        layout->setSpacing(12);
        auto *bar = new QHBoxLayout();
        m_title = new QLabel(card);
        m_title->setObjectName(QStringLiteral("app-lock-page-title"));
        m_title->setProperty("role", QStringLiteral("dialogTitle"));
        bar->addWidget(m_title, 1);
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), card);
        cancel->setObjectName(QStringLiteral("app-lock-page-cancel"));
        cancel->setProperty("variant", QStringLiteral("text"));
        // Push buttons inside a QDialog are auto-default, so without this the Enter key could
        // press "Cancel".
        cancel->setAutoDefault(false);
        // reject() emits finished() with Rejected, which is what the tile's coroutines wait for.
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        bar->addWidget(cancel);
        layout->addLayout(bar);

        m_explanation = new QLabel(card);
        m_explanation->setObjectName(QStringLiteral("app-lock-page-explanation"));
        m_explanation->setProperty("role", QStringLiteral("subdued"));
        m_explanation->setWordWrap(true);
        m_explanation->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_explanation);
        pad = new PinEntryPad(card);
        pad->setObjectName(QStringLiteral("app-lock-page-pad"));
        layout->addWidget(pad, 0, Qt::AlignHCenter);

        // A child widget is not told when its parent is resized, so the page watches the window's
        // events itself.
        parentWidget()->installEventFilter(this);
        setGeometry(parentWidget()->rect());
    }

    void setTexts(const QString &title, const QString &explanation)
    {
        m_title->setText(title);
        setWindowTitle(title);
        m_explanation->setText(explanation);
    }

    // Made by the base constructor, so a derived constructor can already connect to it.
    PinEntryPad *pad = nullptr;

protected:
    void showEvent(QShowEvent *event) override
    {
        setGeometry(parentWidget()->rect());
        // Puts the page above siblings that were added to the window after it.
        raise();
        QDialog::showEvent(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // Resize events are observed, not consumed: the window still has to handle them.
        return QDialog::eventFilter(watched, event);
    }

private:
    QLabel *m_title = nullptr;
    QLabel *m_explanation = nullptr;
};

/// Chooses a new PIN in two entries; `chosen` holds it once both entries matched.
class LockTileSetPinPage final : public LockTilePinPage
{
public:
    explicit LockTileSetPinPage(QWidget *parent) : LockTilePinPage(parent)
    {
        setObjectName(QStringLiteral("app-lock-set-pin-page"));
        connect(pad, &PinEntryPad::completed, this, [this](const QString &pin) { onCompleted(pin); });
        showStep();
    }

    // Set before accept(), so it is ready when finished() is emitted; it stays empty when the page
    // is cancelled.
    std::optional<QString> chosen;

private:
    void showStep()
    {
        if (m_firstEntry)
            setTexts(QStringLiteral("Confirm your PIN"), QStringLiteral("Enter the same PIN again."));
        else
            setTexts(QStringLiteral("Set your 6-digit PIN"),
                     QStringLiteral("Choose a 6-digit PIN. It is stored only on this device, as a salted hash \u2014 "
                                    "nobody, including Cadrelle, can read it back."));
    }

    // Whether m_firstEntry holds a value decides the step. Entering 123456 twice sets `chosen` and
    // accepts; 123456 followed by 123457 forgets both entries and the next one counts as a first
    // entry again.
    void onCompleted(const QString &pin)
    {
        if (!m_firstEntry) {
            m_firstEntry = pin;
            // Removes the mismatch message that an earlier round may have left.
            pad->setErrorText(std::nullopt);
            pad->clear();
        } else if (pin == *m_firstEntry) {
            chosen = pin;
            accept();
            return;
        } else {
            // The first entry is dropped as well, since either of the two may be the mistyped one.
            m_firstEntry.reset();
            pad->setErrorText(QStringLiteral("Those PINs didn't match. Start again."));
            pad->clear();
        }
        showStep();
    }

    // Empty while the first entry is awaited; showStep() picks its texts by it too, so it must be
    // updated before that call.
    std::optional<QString> m_firstEntry;
};

/// Proves the current PIN on the lock's own attempt ladder; accepted once confirmed.
class LockTileConfirmPinPage final : public LockTilePinPage
{
public:
    LockTileConfirmPinPage(AppLockService &service, QWidget *parent) : LockTilePinPage(parent), m_service(service)
    {
        setObjectName(QStringLiteral("app-lock-confirm-pin-page"));
        setTexts(QStringLiteral("Enter your 6-digit PIN"),
                 QStringLiteral("Confirm it is you before changing the app lock."));
        connect(pad, &PinEntryPad::completed, this, [this](const QString &pin) { onCompleted(pin); });
        // Decided when the page is drawn; the page has no countdown of its own.
        pad->setPadEnabled(!m_service.isLockedOut());
    }

private:
    // Takes the PIN by value: the coroutine's frame needs a copy of its own, because the signal's
    // argument may be gone once the wait begins. The caller drops the returned task, which does
    // not stop the work.
    QCoro::Task<void> onCompleted(QString pin)
    {
        // The page can be destroyed while the service checks the PIN, so no member may be touched
        // after the wait until `self` has been tested.
        QPointer<LockTileConfirmPinPage> self(this);
        AppLockService &service = m_service;
        const bool confirmed = co_await service.confirmPin(pin);
        if (!self)
            co_return;
        if (confirmed) {
            accept();
            co_return;
        }
        // Asked again after the wrong PIN, since that very attempt may have started a lockout. In
        // that case the pad is switched off, while "Cancel" still works.
        const bool lockedOut = service.isLockedOut();
        pad->setErrorText(lockedOut ? QStringLiteral("Too many attempts. Try again later.")
                                    : QStringLiteral("Incorrect PIN."));
        pad->setPadEnabled(!lockedOut);
        pad->clear();
    }

    // Held by reference: the service must outlive the page.
    AppLockService &m_service;
};

/// A row of the card: a title over a subdued line, the whole width of the card whatever its state.
QPushButton *lockTileRow(const QString &title, const QString &subtitle, const QString &name, QWidget *parent)
{
    // Both lines are the text of a single button, so a click on either of them triggers the row.
    auto *row = new QPushButton(title + u'\n' + subtitle, parent);
    row->setObjectName(name);
    row->setProperty("role", QStringLiteral("listRow"));
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setCursor(Qt::PointingHandCursor);
    return row;
}

} // namespace lock_tile_detail

using lock_tile_detail::LockTileConfirmPinPage;
using lock_tile_detail::lockTileRow;
using lock_tile_detail::LockTileSetPinPage;

// A service passed in is kept by reference and must outlive the tile. The closing refresh() gives
// the widgets their first state; until then the switch is unticked whatever the service says.
AppLockSettingsTile::AppLockSettingsTile(AppLockService *service, QWidget *parent)
    : QWidget(parent)
    , m_service(service ? *service : AppLockService::instance())
{
    setObjectName(QStringLiteral("app-lock-settings-tile"));
    auto *card = new QFrame(this);
    card->setProperty("role", QStringLiteral("card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);

    m_switch = new QCheckBox(QStringLiteral("App Lock (this device only)"), card);
    m_switch->setObjectName(QStringLiteral("app-lock-switch"));
    layout->addWidget(m_switch);
    auto *subtitle = new QLabel(QStringLiteral("Ask for a 6-digit PIN after 60 seconds with no activity. You stay "
                                               "signed in \u2014 this is not a second login."),
                                card);
    subtitle->setProperty("role", QStringLiteral("subdued"));
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    // `clicked` only fires for the user's own clicks, never for refresh() setting the state.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool on) { toggle(on); });

    m_firstDivider = dividerLine(card);
    layout->addWidget(m_firstDivider);
    m_changePin = lockTileRow(QStringLiteral("Change PIN"), QStringLiteral("Asks for the current PIN first"),
                              QStringLiteral("app-lock-change-pin"), card);
    // The returned task is dropped here: a QCoro task starts when called and runs on without its
    // handle.
    connect(m_changePin, &QPushButton::clicked, this, [this] { changePin(); });
    layout->addWidget(m_changePin);
    m_secondDivider = dividerLine(card);
    layout->addWidget(m_secondDivider);
    m_lockNow = lockTileRow(QStringLiteral("Lock now"),
                            QStringLiteral("Don't wait for the timeout \u2014 lock before you walk away"),
                            QStringLiteral("app-lock-lock-now"), card);
    connect(m_lockNow, &QPushButton::clicked, this, [this] { lockNow(); });
    layout->addWidget(m_lockNow);
    // The lock can change elsewhere too (the lock screen's "Forgotten your PIN?" turns it off).
    connect(&m_service, &AppLockService::changed, this, &AppLockSettingsTile::refresh);
    refresh();
}

// Brings every control in line with the service and m_busy. A click has already flipped the check
// box by itself, so this call is also what puts it back: with the lock off, a click ticks the box,
// and it is unticked again until the service reports the lock as enabled.
void AppLockSettingsTile::refresh()
{
    const bool on = m_service.isEnabled();
    m_switch->setChecked(on);
    m_switch->setEnabled(!m_busy);
    // The rows make sense only for a lock that is on, and their dividers go with them so that no
    // stray lines remain.
    for (QWidget *w : {static_cast<QWidget *>(m_firstDivider), static_cast<QWidget *>(m_changePin),
                       static_cast<QWidget *>(m_secondDivider), static_cast<QWidget *>(m_lockNow)})
        w->setVisible(on);
    m_changePin->setEnabled(!m_busy);
    m_lockNow->setEnabled(!m_busy);
}

// Changes to m_busy go through here, so that the controls are enabled or disabled along with the
// flag.
void AppLockSettingsTile::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// Lends m_busy to the runner: `held` lets it see that an action is already running, `set` lets it
// mark the start and the end. Both capture the tile itself.
ScreenAction::Report AppLockSettingsTile::actionReport()
{
    // Nothing is said in the bar: the dialogs have said what went wrong with a PIN; the rest is the log's.
    return {.logText = u"AppLockSettingsTile: the action failed"_s,
            .inBar = false,
            .busy = {.held = [this] { return m_busy; }, .set = [this](bool busy) { setBusy(busy); }}};
}

// Returns a function and not a task, because calling switchLock() would start it at once, before
// the runner could look at the busy flag. The lambda is no coroutine itself: `on` is copied into
// switchLock()'s own frame, so the lambda need not live through the wait.
std::function<QCoro::Task<void>()> AppLockSettingsTile::toggling(bool on)
{
    return [this, on] { return switchLock(on); };
}

std::function<QCoro::Task<void>()> AppLockSettingsTile::pinChange()
{
    return [this] { return replacePin(); };
}

// Gives the PIN entered twice alike, or nothing when the page was cancelled or went away with its
// window.
QCoro::Task<std::optional<QString>> AppLockSettingsTile::askForNewPin()
{
    QPointer<LockTileSetPinPage> page = new LockTileSetPinPage(this);
    // open() returns at once, unlike exec(), so the event loop keeps running and the co_await
    // below does the waiting. No event is handled between the two, so a finished() caused by the
    // user cannot be missed.
    page->open();
    co_await qCoro(page.data(), &QDialog::finished);
    if (!page)
        co_return std::optional<QString>{};
    std::optional<QString> chosen = page->chosen;
    // The page is a child of the window and would otherwise stay there, hidden, until the window
    // closes.
    page->deleteLater();
    co_return chosen;
}

// The answer comes from the signal's argument, not from the page, so it can be read even if the
// page has gone. Accepted is emitted only after the service confirmed the PIN; "Cancel" gives
// false.
QCoro::Task<bool> AppLockSettingsTile::askForCurrentPin()
{
    QPointer<LockTileConfirmPinPage> page = new LockTileConfirmPinPage(m_service, this);
    page->open();
    const int result = co_await qCoro(page.data(), &QDialog::finished);
    if (page)
        page->deleteLater();
    co_return result == QDialog::Accepted;
}

QCoro::Task<void> AppLockSettingsTile::toggle(bool on)
{
    co_await ScreenAction::run(this, toggling(on), actionReport());
}

QCoro::Task<void> AppLockSettingsTile::changePin()
{
    co_await ScreenAction::run(this, pinChange(), actionReport());
}

// Leaving a page without an answer ends the work with no call to the service, so the lock stays as
// it was.
QCoro::Task<void> AppLockSettingsTile::switchLock(bool on)
{
    // Taken before the wait: the page belongs to the window and can outlast the tile, so nothing
    // after a co_await here reads a member.
    AppLockService &service = m_service;
    if (on) {
        const std::optional<QString> pin = co_await askForNewPin();
        if (pin)
            co_await service.enable(*pin);
        co_return;
    }
    const bool current = co_await askForCurrentPin();
    if (current)
        co_await service.disable();
}

// Two pages in a row, the current PIN first. The new PIN is set through enable(), called while the
// lock is already on; giving up on either page keeps the old PIN.
QCoro::Task<void> AppLockSettingsTile::replacePin()
{
    // Needed here and not in switchLock(), because the second page is opened through `this` after
    // a wait during which the tile may have been destroyed.
    QPointer<AppLockSettingsTile> self(this);
    AppLockService &service = m_service;
    const bool current = co_await askForCurrentPin();
    if (!current || !self)
        co_return;
    const std::optional<QString> pin = co_await askForNewPin();
    if (pin)
        co_await service.enable(*pin);
}

void AppLockSettingsTile::lockNow()
{
    // Runs without a wait and so bypasses ScreenAction::run, which means it has to test the flag
    // itself; the method is public, and the disabled button guards only clicks.
    if (m_busy)
        return;
    m_service.lockNow();
    refresh();
}
