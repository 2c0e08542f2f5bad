#include "app/ui/screens/auth/login_screen.h"

#include "app/services/app_settings.h"
#include "app/services/auth_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/widgets/first_frame.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/snack_bar.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

QString LoginScreen::incorrectCredentialsMessage()
{
    return u"Incorrect email or password. Please try again."_s;
}

rotaapi::FailureWords LoginScreen::signInWords()
{
    // Whatever carries no words of its own (a wrong password, a disabled account) is the same sentence.
    return {.fallback = incorrectCredentialsMessage()};
}

namespace {

/// The sign-in, then the remember-me choice as the box shows it the moment the sign-in succeeded.
QCoro::Task<void> loginSignIn(QString email, QString password, QPointer<QCheckBox> remember, bool rememberNow)
{
    AuthService auth;
    co_await auth.signInWithEmail(email, password);
    AppSettings::rememberMe.set(remember ? remember->isChecked() : rememberNow);
}

QCoro::Task<void> loginSendReset(QString email)
{
    AuthService auth;
    co_await auth.sendPasswordResetEmail(email);
}

} // namespace

QString LoginScreen::localPasswordResetText(const QString &dataFolder, const QString &email)
{
    return u"No e-mail is sent from here: this organisation's account is kept on this computer. To choose a new "
           "password, run this on this computer, then sign in with it:\ntavrin-server set-password --data \""_s
           + dataFolder + u"\" --email "_s + email;
}

LoginScreen::LoginScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"loginScreen"_s);
    m_backdrop = AuthForm::buildBackdrop(this);
    // The card fades in from nothing, so a frame drawn before its entrance shows the backdrop alone: the card
    // is made (and its style matched, its fonts loaded) right after the window's first frame.
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(0.0);
    m_backdrop->setGraphicsEffect(m_fade);
    m_sinceMade.start();
    FirstFrame::afterDrawn(this, [this] { buildCard(); });
}

void LoginScreen::buildCard()
{
    QFrame *card = nullptr;
    QVBoxLayout *form =
        AuthForm::buildCardOn(m_backdrop, u"shield"_s, u"Welcome Back"_s, u"Login to manage your team's rota"_s, &card);
    m_email = FormField::add(form, {.label = u"Email Address"_s, .name = u"loginEmail"_s, .icon = u"email"_s}, card);
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_password = FormField::add(form,
                                {.label = u"Password"_s,
                                 .name = u"loginPassword"_s,
                                 .icon = u"lock"_s,
                                 .echo = FormField::Echo::passwordWithToggle},
                                card);

    auto *row = new QHBoxLayout();
    m_rememberMe = new QCheckBox(u"Remember me"_s, card);
    m_rememberMe->setObjectName(u"loginRememberMe"_s);
    m_rememberMe->setChecked(true);
    row->addWidget(m_rememberMe);
    row->addStretch();
    m_forgot = new QPushButton(u"Forgot Password?"_s, card);
    m_forgot->setObjectName(u"loginForgotPassword"_s);
    m_forgot->setProperty("variant", u"text"_s);
    row->addWidget(m_forgot);
    form->addLayout(row);
    form->addSpacing(12);
    m_login = new BusyButton(u"LOGIN"_s, card);
    m_login->setObjectName(u"loginButton"_s);
    form->addWidget(m_login);

    // Made on a backdrop already on screen (after the first frame), the card is shown and laid out now, so
    // that the input which may have asked for it lands in it.
    if (m_backdrop->isVisible()) {
        card->show();
        m_backdrop->layout()->activate();
    }
    connect(m_login, &QPushButton::clicked, this, [this] { handleAuth(); });
    AuthForm::submitOnEnter({m_email->edit(), m_password->edit()}, m_login, AuthForm::FirstFocus::now);
    connect(m_forgot, &QPushButton::clicked, this, [this] { handleForgotPassword(); });

    // Entrance: the card fades in while the remember-me preference is read. It counts from when the screen
    // was made, so a card made after the first frame is fully shown no later than one made with the screen.
    constexpr int entranceMs = 1200;
    const int sinceMade = int(qMin<qint64>(m_sinceMade.elapsed(), entranceMs));
    QWidget *cardHost = m_backdrop;
    auto *animation = new QPropertyAnimation(m_fade, "opacity", this);
    animation->setDuration(entranceMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InQuad);
    connect(animation, &QPropertyAnimation::finished, cardHost, [cardHost] { cardHost->setGraphicsEffect(nullptr); });
    animation->start();
    animation->setCurrentTime(sinceMade);
    // ... and rises from a tenth of its height below its place, overshooting a little. The card is
    // centred between stretches, so adding twice the offset to the top margin moves it by the offset.
    if (QLayout *centre = cardHost->layout(); centre && sinceMade < entranceMs) {
        const QMargins rest = centre->contentsMargins();
        auto *slide = new QVariantAnimation(this);
        slide->setDuration(entranceMs);
        slide->setStartValue(card->sizeHint().height() / 10.0);
        slide->setEndValue(0.0);
        slide->setEasingCurve(QEasingCurve::OutBack);
        connect(slide, &QVariantAnimation::valueChanged, centre, [centre, rest](const QVariant &value) {
            const int offset = qRound(value.toDouble());
            centre->setContentsMargins(rest.left(), qMax(0, rest.top() + 2 * offset), rest.right(), rest.bottom());
        });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
        slide->setCurrentTime(sinceMade);
    }

    loadRememberMe();
}

void LoginScreen::loadRememberMe()
{
    // An unreadable preference counts as missing: the box starts ticked.
    m_rememberMe->setChecked(AppSettings::rememberMe.valueOrDefault());
}

void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_login->setBusy(busy);
    m_forgot->setEnabled(!busy);
}

bool LoginScreen::validate()
{
    const bool emailOk = m_email->edit()->text().contains(u'@');
    m_email->setError(emailOk ? QString() : u"Enter a valid email"_s);
    const bool passwordOk = m_password->edit()->text().size() >= 6;
    m_password->setError(passwordOk ? QString() : u"Password too short"_s);
    return emailOk && passwordOk;
}

QCoro::Task<void> LoginScreen::handleAuth()
{
    if (!m_login || m_busy || !validate())
        co_return;
    co_await ScreenAction::run(this, signIn(),
                               actionReport(u"The organisation sign-in failed"_s, QString(), signInWords()));
}

QCoro::Task<void> LoginScreen::handleForgotPassword()
{
    if (!m_login || m_busy)
        co_return;
    const QString email = m_email->edit()->text().trimmed();
    if (email.isEmpty()) {
        SnackBar::show(this, u"Please enter your email address first"_s, SnackBar::Kind::warning, 4000);
        co_return;
    }
    // The local back end keeps the account on this computer and has no way to send mail.
    if (const QString folder = AuthService::localDataFolder(); !folder.isEmpty()) {
        SnackBar::show(this, localPasswordResetText(folder, email), SnackBar::Kind::neutral, 0);
        co_return;
    }
    co_await ScreenAction::run(this, resetEmail(email),
                               actionReport(u"Could not send the password reset e-mail"_s,
                                            u"Failed to send reset email: "_s, {}, u"Password reset email sent!"_s));
}

std::function<QCoro::Task<void>()> LoginScreen::signIn()
{
    const QString email = m_email->edit()->text().trimmed();
    const QString password = m_password->edit()->text().trimmed();
    const QPointer<QCheckBox> remember(m_rememberMe);
    const bool rememberNow = m_rememberMe->isChecked();
    return [email, password, remember, rememberNow] { return loginSignIn(email, password, remember, rememberNow); };
}

std::function<QCoro::Task<void>()> LoginScreen::resetEmail(QString email)
{
    return [email]() -> QCoro::Task<void> { return loginSendReset(email); };
}

ScreenAction::Report LoginScreen::actionReport(const QString &logText, const QString &failurePrefix,
                                               rotaapi::FailureWords words, const QString &successText)
{
    return {.logText = logText,
            .messagePrefix = failurePrefix,
            .words = std::move(words),
            .successText = successText,
            .successKind = SnackBar::Kind::success,
            .busy = {.set = [this](bool busy) { setBusy(busy); }}};
}
