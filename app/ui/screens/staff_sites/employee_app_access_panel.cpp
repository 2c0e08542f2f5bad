/*
 * Shows the app access part of a saved staff member's record and runs its three requests: a link
 * code, a WhatsApp invitation and emailed connect instructions. The constructor works out from the
 * saved record and the last delivery which buttons are usable and what the status line says. Each
 * button starts a coroutine that first gets the server's id for the person, then sends the request
 * and shows the answer. The dialog may be destroyed during the wait, so the coroutines work on
 * copies and guarded pointers and leave the panel's members alone afterwards.
 */
#include "app/ui/screens/staff_sites/employee_app_access_panel.h"

#include "app/services/staff_records/employee_form_state.h"
#include "app/ui/screens/staff_sites/employee_dialog.h"
#include "app/ui/screens/staff_sites/staff_records_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace EmployeeForm;

namespace {

/// The rota server's id of `employee`, resolving them first when the server does not know them yet.
QCoro::Task<QString> appAccessServerId(StaffRecordsSource &source, EmployeeModel employee)
{
    // The employee is taken by value so that it lives in the coroutine across the wait. The
    // resolver takes a list, hence a list of one. The id is looked up only after resolving has
    // finished, since before that the source may not hold one.
    QList<EmployeeModel> one;
    one << employee;
    co_await source.resolveStaffIds(one, false);
    co_return source.brokerStaffId(employee.id());
}

// Two waits in a row: the code is issued against the server's id, not the record's own id. If
// resolving throws, no code is requested and the caller's attempt() receives the failure.
QCoro::Task<LinkCode> issueEmployeeLinkCode(StaffRecordsSource &source, EmployeeModel employee)
{
    const QString staffId = co_await appAccessServerId(source, employee);
    co_return co_await source.issueLinkCode(staffId);
}

QCoro::Task<QString> inviteEmployeeOnWhatsApp(StaffRecordsSource &source, EmployeeModel employee)
{
    const QString staffId = co_await appAccessServerId(source, employee);
    co_return co_await source.sendLinkCodeOverWhatsApp(staffId);
}

QCoro::Task<ConnectInstructionsResult> emailEmployeeConnectInstructions(StaffRecordsSource &source,
                                                                        EmployeeModel employee)
{
    const QString staffId = co_await appAccessServerId(source, employee);
    co_return co_await source.sendConnectInstructions(staffId);
}

QLabel *appAccessNote(const QString &text, QWidget *parent, const QString &role = u"note"_s)
{
    return roleLabel(text, role, parent);
}

/// The dialog holding `panel` while it is open, else the screen under it (what an answer shows on).
QWidget *answerAnchor(const QPointer<QWidget> &dialog, const QPointer<QWidget> &screen)
{
    return dialog ? dialog.data() : screen.data();
}

} // namespace

// The delivery map is read only while the panel is built and is not kept. The employee is a
// constant copy, so the buttons and texts describe the record as last saved; typing a phone number
// or email in the dialog does not change them.
EmployeeAppAccessPanel::EmployeeAppAccessPanel(EmployeeModel employee,
                                               const QHash<QString, WhatsAppDeliveryEntry> &latestDelivery,
                                               StaffRecordsSource &source, QWidget *parent)
    : QWidget(parent)
    , m_employee(std::move(employee))
    , m_source(source)
{
    const EmployeeModel &e = m_employee;
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    const QColor tint = ShellTheme::current().primary;
    const auto button = [&](const QString &name, const QString &icon, const QString &text) {
        auto *b = new QPushButton(ShellIcons::icon(icon, tint, 18), text, this);
        b->setObjectName(name);
        form->addWidget(b);
        return b;
    };
    auto *generate = button(u"generateLinkCode"_s, u"qr_code"_s, u"Generate Ostrail Link Code"_s);
    connect(generate, &QPushButton::clicked, this, [this] { generateLinkCode(); });

    // What is known of their WhatsApp: the record's statement and the last message sent.
    std::optional<QString> outcome;
    std::optional<QDateTime> at;
    // Not resolved yet: only the statement shows.
    const Partial<QString> staffId = attemptNow<QString>([this, &e] { return m_source.brokerStaffId(e.id()); },
                                                         u"A staff member not resolved yet shows no delivery"_s);
    // An unresolved staff id and an id without a delivery both end up at cend(), so the one test
    // below covers them. In either case outcome and at stay empty and the line rests on the
    // record's WhatsApp statement alone.
    const auto found = staffId ? latestDelivery.constFind(*staffId.get()) : latestDelivery.cend();
    if (found != latestDelivery.cend()) {
        outcome = found->outcome;
        at = found->createdAt;
    }
    // The case is ignored, so "failed" and "FAILED" both count. No outcome at all is not a failure
    // and gets the neutral icon and note style.
    const bool failed = outcome && outcome->compare(u"failed"_s, Qt::CaseInsensitive) == 0;
    auto *statusRow = new QWidget(this);
    auto *sr = new QHBoxLayout(statusRow);
    sr->setContentsMargins(0, 0, 0, 0);
    auto *statusIcon = new QLabel(statusRow);
    statusIcon->setPixmap(ShellIcons::pixmap(failed ? u"error_outline"_s : u"info_outline"_s,
                                             failed ? ShellTheme::current().error : ShellTheme::current().subdued, 16,
                                             devicePixelRatioF()));
    auto *statusText = appAccessNote(deliveryStatusLine(e.hasWhatsapp(), outcome, at), statusRow,
                                     failed ? u"fieldError"_s : u"note"_s);
    statusText->setObjectName(u"deliveryStatus"_s);
    sr->addWidget(statusIcon);
    sr->addWidget(statusText, 1);
    form->addWidget(statusRow);
    form->addWidget(
        appAccessNote(u"Signs them in to the Ostrail app. Give it to them in person or by email — it is their login. "
                      u"Generating a new one signs them out of the app."_s,
                      this));

    // A number made only of spaces counts as missing. The missing number is named before the
    // WhatsApp switch in the text below, so a person lacking both is told to add the number first.
    const bool hasPhone = !e.phone().value_or(QString()).trimmed().isEmpty();
    const bool whatsappOn = e.whatsappNotificationsEnabledByAdmin().value_or(false);
    auto *whatsapp = button(u"sendLinkCodeWhatsApp"_s, u"chat"_s, u"Send Link Code on WhatsApp"_s);
    whatsapp->setEnabled(hasPhone && whatsappOn);
    connect(whatsapp, &QPushButton::clicked, this, [this] { sendLinkCodeOnWhatsApp(); });
    auto *whatsappText = appAccessNote(
        !hasPhone ? u"Add a mobile number and save to send this on WhatsApp."_s
        : !whatsappOn
            ? u"Turn on WhatsApp for this person and save to use this."_s
            : u"They'll be asked to reply, then sent a WhatsApp connect code — a different code that lets them book "
              u"holiday and report sickness here. It does NOT sign them in to the app, and does not affect their app "
              u"login. Never sent unprompted."_s,
        this);
    whatsappText->setObjectName(u"whatsAppLinkText"_s);
    form->addWidget(whatsappText);

    const bool hasEmail = !e.email().value_or(QString()).trimmed().isEmpty();
    auto *mail = button(u"emailConnectInstructions"_s, u"forward_to_inbox"_s, u"Email Connect Instructions"_s);
    mail->setEnabled(hasEmail);
    connect(mail, &QPushButton::clicked, this, [this] { sendConnectInstructions(); });
    // The hint is created only when the address is missing; with one on record the enabled button
    // stands alone.
    if (!hasEmail) {
        auto *mailText = appAccessNote(
            u"Add an email address above and save to email this staff member their connect instructions."_s, this);
        mailText->setObjectName(u"emailConnectText"_s);
        form->addWidget(mailText);
    }
}

EmployeeAppAccessPanel::~EmployeeAppAccessPanel() = default;

QCoro::Task<void> EmployeeAppAccessPanel::generateLinkCode()
{
    // Everything needed after the wait is copied or bound here, while the panel surely exists. The
    // source is held by reference and has to outlive the request. The button's handler drops the
    // returned task, which does not stop it: the coroutine runs on even if the dialog closes.
    const EmployeeModel e = m_employee;
    StaffRecordsSource &source = m_source;
    QPointer<QWidget> dialog = window();
    QPointer<QWidget> screen = window()->parentWidget();
    const Partial<LinkCode> issued =
        co_await attempt(issueEmployeeLinkCode(source, e), u"Could not generate a link code"_s);
    // The anchor is chosen after the wait, because the dialog may have gone meanwhile. With the
    // screen gone too there is nowhere to show an answer, and the coroutine ends quietly.
    QWidget *anchor = answerAnchor(dialog, screen);
    if (!anchor)
        co_return;
    if (!issued) {
        SnackBar::show(anchor, u"Failed to generate link code: "_s + issued.error());
        co_return;
    }
    const LinkCode code = *issued.get();
    // An empty code is not shown, as the code dialog would have nothing to give out.
    if (code.code.isEmpty())
        co_return;
    EmployeeDialogs::showLinkCode(anchor, code);
}

QCoro::Task<void> EmployeeAppAccessPanel::sendLinkCodeOnWhatsApp()
{
    // Same pattern as generateLinkCode: copies and guarded pointers first, then the wait, then the
    // choice of anchor.
    const EmployeeModel e = m_employee;
    StaffRecordsSource &source = m_source;
    QPointer<QWidget> dialog = window();
    QPointer<QWidget> screen = window()->parentWidget();
    const Partial<QString> sent =
        co_await attempt(inviteEmployeeOnWhatsApp(source, e), u"Could not send a link code on WhatsApp"_s);
    QWidget *anchor = answerAnchor(dialog, screen);
    if (!anchor)
        co_return;
    if (!sent) {
        // The server's refusal says why in its own words; anything else is worded here.
        SnackBar::show(anchor, sent.refusalStatus() ? sent.error() : u"Could not send on WhatsApp: "_s + sent.error(),
                       SnackBar::Kind::error, 6000);
        co_return;
    }
    // The server's own answer is preferred; the fixed sentence stands in only when that answer is
    // empty.
    const QString answer = *sent.get();
    SnackBar::show(anchor,
                   answer.isEmpty() ? u"Invited them on WhatsApp. They will get their code when they reply."_s : answer,
                   SnackBar::Kind::neutral, 6000);
}

QCoro::Task<void> EmployeeAppAccessPanel::sendConnectInstructions()
{
    // The button is disabled without an email, but the dialog can also call this directly, so the
    // outcome rests on what the server answers.
    const EmployeeModel e = m_employee;
    StaffRecordsSource &source = m_source;
    QPointer<QWidget> dialog = window();
    QPointer<QWidget> screen = window()->parentWidget();
    const Partial<ConnectInstructionsResult> sent =
        co_await attempt(emailEmployeeConnectInstructions(source, e), u"Could not send connect instructions"_s);
    QWidget *anchor = answerAnchor(dialog, screen);
    if (!anchor)
        co_return;
    if (!sent) {
        SnackBar::show(anchor, u"Could not send connect instructions: "_s + sent.error(), SnackBar::Kind::error, 6000);
        co_return;
    }
    // The message repeats the link code as well as the address, so the office can read the code
    // out if the email does not arrive.
    const ConnectInstructionsResult result = *sent.get();
    SnackBar::show(
        anchor,
        u"Connect instructions sent to "_s + result.sentTo + u". Their link code is "_s + result.linkCode
            + u" — they must use it within 24 hours, and it works once. If they reinstall or change phone, generate a new one."_s,
        SnackBar::Kind::neutral, 6000);
}
