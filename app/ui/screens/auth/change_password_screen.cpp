/*
 * Builds the forced password-change form and runs its two ways out: changing the password, or
 * signing out without a change. Both handlers hand ScreenAction::run a function that starts the
 * work and a report that says how to show busy state and failures. The work itself sits in free
 * coroutines that hold their own copies of the texts and touch no widget. A successful change ends
 * the staff session, while signing out instead ends that session and the organisation's account
 * too.
 */
#include "app/ui/screens/auth/change_password_screen.h"

#include "app/services/auth_service.h"
#include "app/services/session_service.h"
#include "app/ui/screens/auth/auth_gateway.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/snack_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

ChangePasswordScreen::ChangePasswordScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"changePasswordScreen"_s);
    QFrame *card = nullptr;
    QVBoxLayout *form = AuthForm::buildCard(this, u"key"_s, u"Set a New Password"_s,
                                            u"For security, you must set a new password before continuing."_s, &card);
    m_current = FormField::add(form,
                               {.label = u"Current Password"_s,
                                .name = u"changePasswordCurrent"_s,
                                .icon = u"lock"_s,
                                .echo = FormField::Echo::password},
                               card);
    m_new = FormField::add(form,
                           {.label = u"New Password"_s,
                            .name = u"changePasswordNew"_s,
                            .icon = u"lock"_s,
                            .echo = FormField::Echo::password},
                           card);
    m_confirm = FormField::add(form,
                               {.label = u"Confirm New Password"_s,
                                .name = u"changePasswordConfirm"_s,
                                .icon = u"lock"_s,
                                .echo = FormField::Echo::password},
                               card);
    form->addSpacing(10);
    m_change = new BusyButton(u"Change Password"_s, card);
    m_change->setObjectName(u"changePasswordButton"_s);
    form->addWidget(m_change);
    m_signOut = new QPushButton(u"Sign Out Instead"_s, card);
    m_signOut->setObjectName(u"changePasswordSignOut"_s);
    m_signOut->setProperty("variant", u"text"_s);
    form->addSpacing(6);
    form->addWidget(m_signOut, 0, Qt::AlignHCenter);

    connect(m_change, &QPushButton::clicked, this, [this] { handleChangePassword(); });
    connect(m_signOut, &QPushButton::clicked, this, [this] { handleSignOutInstead(); });
    AuthForm::submitOnEnter({m_current->edit(), m_new->edit(), m_confirm->edit()}, m_change);
}

// The flag is what the handlers test before starting, and the buttons show the same state. Both
// change here together so that one action locks out the other.
void ChangePasswordScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_change->setBusy(busy);
    m_signOut->setEnabled(!busy);
}

// Sets the error of all three fields on every call, with an empty string for a field that passes,
// so a corrected field loses its old message. The current password is checked only for being
// present; whether it is right is known only once the change is attempted.
bool ChangePasswordScreen::validate()
{
    const QString current = m_current->edit()->text();
    const QString fresh = m_new->edit()->text();
    const QString confirm = m_confirm->edit()->text();
    m_current->setError(current.isEmpty() ? u"Required"_s : QString());
    QString newError;
    // The first rule that fails gives the message, so a new password of 7 characters that also
    // equals the current one is reported as too short. One of 8 characters passes this rule and
    // goes on to the next two.
    if (fresh.size() < 8)
        newError = u"Must be at least 8 characters"_s;
    else if (fresh != fresh.trimmed())
        // Both sign-in screens trim the password they send, so a password that begins or ends with
        // a blank could never be used to sign in.
        newError = u"Must not begin or end with a space"_s;
    else if (fresh == current)
        // The one-time password would otherwise stay in use for good.
        newError = u"Must differ from the current password"_s;
    m_new->setError(newError);
    m_confirm->setError(confirm != fresh ? u"Passwords do not match"_s : QString());
    return !current.isEmpty() && newError.isEmpty() && confirm == fresh;
}

namespace {

/// The change itself, then the end of the staff session, so that the member signs in again with it.
QCoro::Task<void> changePasswordThenSignOut(QString current, QString fresh)
{
    // The order matters: a refused change throws here, the logout below is then skipped, and the
    // member stays on this screen with the session intact.
    co_await AuthGateway::instance().changeOwnPassword(current, fresh);
    co_await SessionService::instance().logoutStaff(SessionService::passwordChangedReason());
}

/// The staff session ended, then the organisation's account signed out.
QCoro::Task<void> changePasswordSignOut()
{
    co_await SessionService::instance().logoutStaff();
    // Lives in the coroutine's frame, so it outlasts the wait for the sign-out below.
    AuthService auth;
    co_await auth.signOut();
}

} // namespace

QCoro::Task<void> ChangePasswordScreen::handleChangePassword()
{
    // Busy is tested first, so a second press during a running change neither starts another nor
    // alters the errors on show.
    if (m_busy || !validate())
        co_return;
    co_await ScreenAction::run(this, passwordChange(),
                               actionReport(u"Could not change the password"_s, u"Failed to change password: "_s));
}

QCoro::Task<void> ChangePasswordScreen::handleSignOutInstead()
{
    if (m_busy)
        co_return;
    co_await ScreenAction::run(this, signOut(), actionReport(u"Could not sign out"_s, u"Failed to sign out: "_s));
}

// Reads the fields at the moment of the call and keeps copies, so later typing does not change
// what is sent.
std::function<QCoro::Task<void>()> ChangePasswordScreen::passwordChange()
{
    const QString current = m_current->edit()->text();
    const QString fresh = m_new->edit()->text();
    // The lambda is not a coroutine itself: it passes its captures by value to one that is. The
    // texts then live in that coroutine's frame and stay valid even if the lambda is destroyed
    // before the change finishes.
    return [current, fresh] { return changePasswordThenSignOut(current, fresh); };
}

std::function<QCoro::Task<void>()> ChangePasswordScreen::signOut()
{
    return [] { return changePasswordSignOut(); };
}

// Requires a failurePrefix that ends in a colon and a blank, because the last two characters are
// cut off: "Failed to sign out: " becomes "Failed to sign out. Please try again.".
ScreenAction::Report ChangePasswordScreen::actionReport(const QString &logText, const QString &failurePrefix)
{
    // A failure with words for people (a wrong current password, no network) shows them alone; anything
    // else reads "Failed to .... Please try again.".
    return {.logText = logText,
            .kind = SnackBar::Kind::neutral,
            .words = {.fallback = failurePrefix.chopped(2) + u". Please try again."_s},
            .busy = {.held = [this] { return m_busy; }, .set = [this](bool busy) { setBusy(busy); }}};
}
