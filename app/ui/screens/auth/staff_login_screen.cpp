/*
 * Signs office staff in with organisation code, username and password, and helps the owner through
 * the first login. The form is built at once, while the first-login credentials are read in the
 * background; if some arrive, a card showing them is inserted above the fields and can fill them
 * in. Signing in checks the fields, asks the gateway, and starts a staff session from the answer.
 * Both paths can overlap, so the busy state and the late card have to agree with each other.
 */
#include "app/ui/screens/auth/staff_login_screen.h"

#include "app/base/app_clock.h"
#include "app/models/staff_user_model.h"
#include "app/services/auth_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/session_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

StaffLoginScreen::StaffLoginScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"staffLoginScreen"_s);
    // Fetched before the form is built, because it decides whether a notice stands above the
    // fields.
    m_reason = SessionService::instance().takeSignInAgainReason();

    m_form = AuthForm::buildCard(this, u"admin_panel_settings"_s, u"STAFF LOGIN"_s, u"Sign in to your office account"_s,
                                 &m_card);
    const ShellColors c = ShellTheme::current();
    if (m_reason) {
        auto *notice = new QFrame(m_card);
        notice->setObjectName(u"staffLoginSignInAgainNotice"_s);
        notice->setProperty("role", u"notice"_s);
        auto *row = new QHBoxLayout(notice);
        row->setContentsMargins(12, 10, 12, 10);
        auto *icon = new QLabel(notice);
        icon->setPixmap(ShellIcons::pixmap(u"check_circle"_s, c.primary, 20, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon);
        auto *text = new QLabel(*m_reason, notice);
        text->setObjectName(u"staffLoginSignInAgainText"_s);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        m_form->addWidget(notice);
        m_form->addSpacing(12);
    }
    // Remembers the place just above the first field for the credentials card, which may come
    // later. Counting the layout's items keeps this right in both cases: with a notice the index
    // is two higher, one for the notice and one for the spacing after it.
    m_cardInsertIndex = m_form->count();

    m_orgCode = FormField::add(
        m_form, {.label = u"Organisation Code"_s, .name = u"staffLoginOrgCode"_s, .icon = u"business"_s}, m_card);
    m_username =
        FormField::add(m_form, {.label = u"Username"_s, .name = u"staffLoginUsername"_s, .icon = u"person"_s}, m_card);
    m_password = FormField::add(m_form,
                                {.label = u"Password"_s,
                                 .name = u"staffLoginPassword"_s,
                                 .icon = u"lock"_s,
                                 .echo = FormField::Echo::passwordWithToggle},
                                m_card);
    m_form->addSpacing(10);
    m_signIn = new BusyButton(u"SIGN IN"_s, m_card);
    m_signIn->setObjectName(u"staffLoginButton"_s);
    m_form->addWidget(m_signIn);
    m_logoutOrganisation = new QPushButton(u"Logout Organization"_s, m_card);
    m_logoutOrganisation->setObjectName(u"staffLoginLogoutOrganization"_s);
    m_logoutOrganisation->setProperty("variant", u"text"_s);
    m_form->addSpacing(6);
    m_form->addWidget(m_logoutOrganisation, 0, Qt::AlignHCenter);

    connect(m_signIn, &QPushButton::clicked, this, [this] { handleStaffLogin(); });
    AuthForm::submitOnEnter({m_orgCode->edit(), m_username->edit(), m_password->edit()}, m_signIn);
    connect(m_logoutOrganisation, &QPushButton::clicked, this, [] {
        AuthService auth;
        auth.signOut();
    });

    // Has to stay last: the coroutine starts running at once and, if the answer is ready without a
    // wait, builds the card straight away, which needs m_form, m_card and m_cardInsertIndex.
    // Nobody waits for the task, so the form is usable meanwhile.
    loadBootstrapCredentials();
}

QCoro::Task<void> StaffLoginScreen::loadBootstrapCredentials()
{
    // The screen can be destroyed while the read is pending. After the wait, this pointer must be
    // tested before any member is touched.
    QPointer<StaffLoginScreen> self(this);
    // Every session but the owner's is refused the document: the card simply stays away.
    const Partial<std::optional<FirstLoginCredentials>> read = co_await attempt(
        AuthGateway::instance().fetchBootstrapCredentials(), u"Could not read the first-login credentials"_s);
    // The order of the tests matters: the screen still exists, the read succeeded, it found
    // credentials, and their password is not empty. Each test makes the next one valid to
    // evaluate.
    if (!self || !read || !*read.get() || (*read.get())->password.isEmpty())
        co_return;
    m_credentials = *read.get();
    buildBootstrapCard();
}

// Needs m_credentials to be set, since the rows read it without a check. The finished box goes
// into the existing form at the remembered index, which pushes the fields down.
void StaffLoginScreen::buildBootstrapCard()
{
    const ShellColors c = ShellTheme::current();
    auto *box = new QFrame(m_card);
    box->setObjectName(u"staffLoginBootstrapCard"_s);
    box->setProperty("role", u"notice"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 12, 14, 10);
    layout->setSpacing(6);
    auto *heading = new QHBoxLayout();
    auto *key = new QLabel(box);
    key->setPixmap(ShellIcons::pixmap(u"key"_s, c.primary, 20, devicePixelRatioF()));
    heading->addWidget(key);
    auto *headingText = new QLabel(u"Your first-time admin password"_s, box);
    headingText->setProperty("role", u"bold"_s);
    heading->addWidget(headingText, 1);
    layout->addLayout(heading);
    auto *explain = new QLabel(
        u"Shown only until you change it. Copy it somewhere safe now \u2014 it cannot be retrieved again afterwards."_s,
        box);
    explain->setWordWrap(true);
    explain->setProperty("role", u"subdued"_s);
    layout->addWidget(explain);

    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Captures by reference, which holds because it is called only within this method. The
    // handlers connected inside it run later and therefore capture their values by copy.
    const auto addRow = [&](const QString &label, const QString &value, bool secret) {
        auto *row = new QHBoxLayout();
        auto *caption = new QLabel(label, box);
        caption->setMinimumWidth(130);
        row->addWidget(caption);
        // A secret starts as eight dots whatever its length, so the mask does not tell how long
        // the password is.
        auto *shown = new QLabel(secret ? u"\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"_s : value, box);
        // The caption without its blanks completes the object name: "Organisation Code" gives
        // "staffLoginBootstrapValueOrganisationCode". Two rows with the same caption would share a
        // name.
        shown->setObjectName(u"staffLoginBootstrapValue"_s + label.simplified().remove(u' '));
        shown->setFont(mono);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(shown, 1);
        if (secret) {
            auto *reveal = new QToolButton(box);
            reveal->setObjectName(u"staffLoginBootstrapReveal"_s);
            reveal->setCheckable(true);
            reveal->setToolTip(u"Show password"_s);
            reveal->setIcon(ShellIcons::icon(u"visibility"_s, c.subdued, 18));
            // The label is the context object, so the connection ends with it. The real text is
            // kept in the capture because the label holds only dots while hidden.
            connect(reveal, &QToolButton::toggled, shown, [shown, reveal, value, c](bool on) {
                shown->setText(on ? value : u"\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"_s);
                reveal->setToolTip(on ? u"Hide password"_s : u"Show password"_s);
                reveal->setIcon(ShellIcons::icon(on ? u"visibility_off"_s : u"visibility"_s, c.subdued, 18));
            });
            row->addWidget(reveal);
        }
        auto *copyButton = new QToolButton(box);
        copyButton->setObjectName(u"staffLoginBootstrapCopy"_s + label.simplified().remove(u' '));
        copyButton->setToolTip(u"Copy "_s + label);
        copyButton->setIcon(ShellIcons::icon(u"content_copy"_s, c.subdued, 18));
        // Copies the captured value and not the label's text, so the password can be copied while
        // it is still masked.
        connect(copyButton, &QToolButton::clicked, this, [this, label, value] { copy(label, value); });
        row->addWidget(copyButton);
        layout->addLayout(row);
    };
    // The organisation code may be empty; its row is then left out.
    if (!m_credentials->organisationCode.isEmpty())
        addRow(u"Organisation Code"_s, m_credentials->organisationCode, false);
    addRow(u"Username"_s, m_credentials->username, false);
    addRow(u"Password"_s, m_credentials->password, true);

    m_useBootstrap = new QPushButton(u"Fill in below"_s, box);
    m_useBootstrap->setObjectName(u"staffLoginUseBootstrapCredentials"_s);
    m_useBootstrap->setProperty("variant", u"text"_s);
    // The card can arrive while a sign-in is already running. setBusy had no button to disable at
    // that time, so the present state is applied here.
    m_useBootstrap->setEnabled(!m_busy);
    connect(m_useBootstrap, &QPushButton::clicked, this, &StaffLoginScreen::useBootstrapCredentials);
    layout->addWidget(m_useBootstrap, 0, Qt::AlignRight);
    // The box takes the remembered index and the gap goes one place after it, between the box and
    // the first field. Swapping the two lines or the indexes would put the gap in the wrong place.
    m_form->insertWidget(m_cardInsertIndex, box);
    m_form->insertSpacing(m_cardInsertIndex + 1, 12);
}

void StaffLoginScreen::useBootstrapCredentials()
{
    if (!m_credentials)
        return;
    // An empty code leaves what the user has typed in that field, while username and password are
    // overwritten.
    if (!m_credentials->organisationCode.isEmpty())
        m_orgCode->edit()->setText(m_credentials->organisationCode);
    m_username->edit()->setText(m_credentials->username);
    m_password->edit()->setText(m_credentials->password);
    // Ready to send with Enter; nothing is submitted here.
    m_password->edit()->setFocus(Qt::OtherFocusReason);
}

void StaffLoginScreen::copy(const QString &label, const QString &value)
{
    QApplication::clipboard()->setText(value);
    // The message names the caption only, so a copied password does not appear on screen.
    SnackBar::show(this, label + u" copied"_s, SnackBar::Kind::neutral, 2000);
}

void StaffLoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_signIn->setBusy(busy);
    // The button exists only once the credentials card has been built, which for many sessions
    // does not happen.
    if (m_useBootstrap)
        m_useBootstrap->setEnabled(!busy);
}

namespace {

/// The sign-in itself: the server's answer, then the staff session it starts.
QCoro::Task<void> staffLoginSignIn(QString code, QString username, QString password)
{
    // A refusal throws here, so no staff session is started without an answer from the server.
    const OfficeStaffLoginResult result = co_await AuthGateway::instance().loginOfficeStaff(code, username, password);
    // The session's user combines both sides: id, admin flag and role come from the server, the
    // name is the trimmed one that was typed, and the time is the app clock's at this moment.
    StaffUserModel user(result.staffId, username, result.isAdmin, result.role, AppClock::now());
    // The demand for a new password travels with the session and is not acted on here.
    co_await SessionService::instance().loginStaff(user, result.isAdmin, result.mustChangePassword);
}

} // namespace

rotaapi::FailureWords StaffLoginScreen::loginWords()
{
    // The server's refusal as it gave it, the transport failures in their own sentences; anything else (the
    // cloud sign-in with the server's token, the sign-in's own checks) carries no words for people.
    return {.fallback = u"Login error. Please try again."_s};
}

std::function<QCoro::Task<void>()> StaffLoginScreen::login(QString code, QString username, QString password)
{
    // The captures are passed by value into staffLoginSignIn, whose frame then owns them. Turning
    // this lambda into a coroutine would tie the texts to the lambda's own lifetime.
    return [code, username, password]() -> QCoro::Task<void> { return staffLoginSignIn(code, username, password); };
}

QCoro::Task<void> StaffLoginScreen::handleStaffLogin()
{
    if (m_busy)
        co_return;
    bool ok = true;
    // Goes through all the fields without stopping at the first empty one, so each gets its mark
    // in one press. With code and password empty and a username typed, two fields read "Required",
    // the username's error is cleared, and ok ends false.
    for (FormField *field : {m_orgCode, m_username, m_password}) {
        const bool empty = field->edit()->text().isEmpty();
        field->setError(empty ? u"Required"_s : QString());
        ok = ok && !empty;
    }
    if (!ok)
        co_return;
    // The texts are read before the action starts, so typing during the sign-in does not change
    // what is sent.
    const QString code = m_orgCode->edit()->text().trimmed();
    const QString username = m_username->edit()->text().trimmed();
    const QString password = m_password->edit()->text().trimmed();
    co_await ScreenAction::run(this, login(code, username, password), loginReport());
}

// ScreenAction::run reaches the button and the busy flag through this callback. It captures the
// screen itself, so it is valid only while the screen exists.
ScreenAction::Report StaffLoginScreen::loginReport()
{
    return {.logText = u"The office-staff sign-in failed"_s, .words = loginWords(), .busy = {.set = [this](bool busy) {
                                                                                        setBusy(busy);
                                                                                    }}};
}
