/*
 * Collects an account's name, password, role and two access flags and hands them to a coroutine
 * supplied by the caller. The constructor fills the form from the stored account or with defaults,
 * and whether m_existing holds an account decides between edit and add from then on. fields() is
 * the single reading of the form: it enables the confirm button and also builds what submitForm()
 * sends. ask() opens the dialog and waits for its result, which is Accepted only once the submit
 * has succeeded, so a failed write leaves the input in place.
 */
#include "app/ui/screens/admin/office_staff_dialog.h"

#include "app/services/rota_api/rota_api_office_staff.h"
#include "app/ui/screens/admin/admin_settings_support.h"
#include "app/ui/widgets/discard_guard.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_action.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The left margin of 28 sets the text in under its check box, and word wrap lets a long
// explanation grow downwards instead of widening the dialog.
QLabel *officeStaffBoxSubtitle(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setProperty("role", u"subdued"_s);
    label->setContentsMargins(28, 0, 0, 8);
    return label;
}

} // namespace

OfficeStaffDialog::OfficeStaffDialog(std::optional<OfficeStaffModel> existing, Submit submit, QWidget *parent)
    : QDialog(parent)
    , m_existing(std::move(existing))
    , m_submit(std::move(submit))
{
    // Read from m_existing, because the parameter was moved from in the initialiser list.
    const bool editing = m_existing.has_value();
    setObjectName(editing ? u"officeStaffEditDialog"_s : u"officeStaffAddDialog"_s);
    // An admin's account gives "Edit Admin Account", another one "Edit Staff Account". The title
    // follows the stored flag and does not change when the admin box is ticked.
    const QString title =
        editing ? u"Edit "_s + (m_existing->isAdmin ? u"Admin"_s : u"Staff"_s) + u" Account"_s : u"Add Office Staff"_s;
    setWindowTitle(title);
    setMinimumWidth(460);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(u"officeStaffDialogTitle"_s);
    heading->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(heading);

    m_username =
        FormField::add(layout, {.label = u"Username"_s, .name = u"staffFormUsernameField"_s, .required = true}, this);
    // Required only when adding; in an edit an empty password is a valid answer, and fields() then
    // leaves it out.
    m_password = FormField::add(layout,
                                {.label = editing ? u"New Password (leave blank to keep current)"_s : u"Password"_s,
                                 .name = u"staffFormPasswordField"_s,
                                 .required = !editing,
                                 .echo = FormField::Echo::passwordWithToggle},
                                this);
    m_role = FormField::add(layout, {.label = u"Role"_s, .name = u"staffFormRoleField"_s, .required = true}, this);

    m_admin = new QCheckBox(u"Grant Admin Access"_s, this);
    m_admin->setObjectName(u"staffFormAdminCheckbox"_s);
    layout->addWidget(m_admin);
    layout->addWidget(officeStaffBoxSubtitle(u"Admins can manage staff accounts and organisation settings."_s,
                                             u"staffFormAdminSubtitle"_s, this));
    m_sensitiveHr = new QCheckBox(u"Allow Sensitive HR Access"_s, this);
    m_sensitiveHr->setObjectName(u"staffFormSensitiveHrCheckbox"_s);
    layout->addWidget(m_sensitiveHr);
    // Created empty; followAdmin fills it in below, as its text depends on the admin box.
    m_sensitiveHrSubtitle = officeStaffBoxSubtitle(QString(), u"staffFormSensitiveHrSubtitle"_s, this);
    layout->addWidget(m_sensitiveHrSubtitle);

    // The starting values go in before the handlers below are connected, so followAdmin and
    // followFields are each called once by hand to match them.
    m_username->edit()->setText(editing ? m_existing->username : QString());
    m_role->edit()->setText(editing ? m_existing->role : u"Staff"_s);
    m_admin->setChecked(editing && m_existing->isAdmin);
    m_sensitiveHr->setChecked(editing && m_existing->canViewSensitiveHr);
    // The sensitive-HR box keeps its tick while the admin box is off, and that tick is still sent.
    const auto followAdmin = [this] {
        m_sensitiveHr->setEnabled(m_admin->isChecked());
        m_sensitiveHrSubtitle->setText(sensitiveHrSubtitle(m_admin->isChecked()));
    };
    connect(m_admin, &QCheckBox::toggled, this, followAdmin);
    followAdmin();

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"staffFormCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_confirm = new QPushButton(editing ? u"Save"_s : u"Add"_s, this);
    m_confirm->setObjectName(u"staffFormSubmit"_s);
    m_confirm->setProperty("variant", u"filled"_s);
    m_confirm->setDefault(true);
    // The returned task is dropped. A QCoro task starts at once and runs on without being held, so
    // submitForm() itself has to allow for the dialog going away.
    connect(m_confirm, &QPushButton::clicked, this, [this] { submitForm(); });
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    // The button says at once whether the form can be sent: it is usable only while the fields are complete.
    const auto followFields = [this] { m_confirm->setEnabled(fields().has_value()); };
    for (FormField *field : {m_username, m_password, m_role})
        connect(field->edit(), &QLineEdit::textChanged, this, followFields);
    // A new form has no name or password yet, so Add starts disabled; an edit starts enabled when
    // the stored name and role are not blank.
    followFields();
    DiscardGuard::install(this);
}

QString OfficeStaffDialog::sensitiveHrSubtitle(bool admin)
{
    return admin ? u"Lets this account open sponsorship and immigration records, and the detail of a reasonable "
                   u"adjustment. Health and immigration data \u2014 grant it only to whoever handles HR."_s
                 : u"Has no effect without Admin Access. Every screen this covers is admin-only, so a non-admin "
                   u"account is refused whether this is on or off."_s;
}

// Reads the widgets afresh on each call and keeps no state. The two modes test differently: adding
// needs a name, a password and a role, while an edit needs only a name and a role that are not
// blank. What is sent is trimmed in both, so " anna " goes out as "anna".
std::optional<OfficeStaffFields> OfficeStaffDialog::fields() const
{
    // Name and password are kept as typed here because the add branch tests them untrimmed; the
    // role is trimmed at once, so a role of blanks counts as missing in both modes.
    const QString username = m_username->edit()->text();
    const QString password = m_password->edit()->text();
    const QString role = m_role->edit()->text().trimmed();
    OfficeStaffFields out;
    out.role = role;
    out.isAdmin = m_admin->isChecked();
    out.canViewSensitiveHr = m_sensitiveHr->isChecked();
    if (!m_existing) {
        // As typed: a name of blanks passes here and the server words its refusal.
        if (username.isEmpty() || password.isEmpty() || role.isEmpty())
            return std::nullopt;
        out.username = username.trimmed();
        out.password = password.trimmed();
        return out;
    }
    if (username.trimmed().isEmpty() || role.isEmpty())
        return std::nullopt;
    out.username = username.trimmed();
    // A blank password keeps the current one.
    if (!password.trimmed().isEmpty())
        out.password = password.trimmed();
    return out;
}

QCoro::Task<void> OfficeStaffDialog::submitForm()
{
    // Read again rather than relying on the button's state; an incomplete form or an empty Submit
    // ends the call with nothing sent.
    const std::optional<OfficeStaffFields> form = fields();
    if (!form || !m_submit)
        co_return;
    // The dialog can be deleted while the write is awaited; the QPointer turns null then.
    QPointer<OfficeStaffDialog> self(this);
    // Submit and fields are copied so that the work reads nothing from the dialog, and edits made
    // while it runs do not alter what is sent.
    const Submit submit = m_submit;
    const OfficeStaffFields sent = *form;
    const adminsettings::Work work = [submit, sent] { return submit(sent); };
    const QString failure = m_existing ? u"Failed to update account"_s : u"Failed to add staff"_s;
    const bool written = co_await ScreenAction::run(this, work, failure, m_confirm);
    // After a failure the dialog is not accepted, so it stays open; when self is null there is
    // nothing left to close.
    if (written && self)
        self->accept();
}

QCoro::Task<bool> OfficeStaffDialog::ask(QWidget *parent, std::optional<OfficeStaffModel> existing, Submit submit)
{
    auto *dialog = new OfficeStaffDialog(std::move(existing), std::move(submit), parent);
    // accept() is called only after a successful write, so Accepted means the account was written.
    // Cancel goes through reject() and gives false.
    const int result = co_await DialogAwait::openAndAwait(dialog);
    co_return result == QDialog::Accepted;
}
