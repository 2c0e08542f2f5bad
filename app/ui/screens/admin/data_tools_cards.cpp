/*
 * Turns presses on the card rows into coroutines that question the user stage by stage and then
 * call the admin settings source. A destructive action fetches the organisation to get the phrase
 * to type, asks for that phrase, then for the password, and giving up at one stage ends it before
 * the next. The cleanup checks the password in a dialog of its own, while the account deletion
 * passes it to a shared OrganisationDeletion whose steps the dialog redraws when told of a change.
 * A card or dialog can be destroyed during an awaited call, so the coroutines keep a QPointer to
 * it and test that before touching members again.
 */
#include "app/ui/screens/admin/data_tools_cards.h"

#include "app/models/organization_model.h"
#include "app/services/firestore_service/admin_mixin.h"
#include "app/services/logger_service.h"
#include "app/services/org_admin/organisation_deletion.h"
#include "app/ui/dialogs/typed_confirmation_dialog.h"
#include "app/ui/screens/admin/admin_settings_source.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

/// How a destructive tool's failure is reported: `lead` and what the user may read, a refused password in
/// words rather than the sign-in service's code.
ScreenAction::Report dataToolsReport(const QString &logText, const QString &lead)
{
    const QString wrong = u"The password is not correct."_s;
    return {.logText = logText,
            .messagePrefix = lead,
            .words = {.byCode = {{u"INVALID_PASSWORD"_s, wrong}, {u"INVALID_LOGIN_CREDENTIALS"_s, wrong}}}};
}

/// The password checked again before a cleanup.
std::function<QCoro::Task<void>()> dataToolsReauthentication(OrganisationDeletionCalls *calls, QString password)
{
    // The closure, not the coroutine's frame, holds `calls` and `password`, so the returned
    // function has to stay alive until its task has finished. `calls` is a bare pointer and must
    // outlive the task too.
    return [calls, password]() -> QCoro::Task<void> { co_await calls->reauthenticate(password); };
}

/// The phrase a destructive tool asks to be typed (the organisation's name), read into `into`.
std::function<QCoro::Task<void>()> dataToolsPhraseRead(std::shared_ptr<QString> into)
{
    // The string is shared, so the write below still has a target if the page that asked has gone
    // in the meantime.
    return [into]() -> QCoro::Task<void> {
        const OrganizationModel organization = co_await OrgDirectory::instance().fetchOrganization();
        *into = datatools::confirmationPhrase(organization);
    };
}

/// A row of a tools card that acts when pressed anywhere (or with Space or Return when focused).
class DataToolTile final : public QFrame
{
public:
    DataToolTile(const QString &title, const QString &subtitle, const QString &icon, ShellIconLabel::ColorRole color,
                 const QString &trailing, std::function<void()> act, QWidget *parent)
        : QFrame(parent)
        , m_act(std::move(act))
    {
        setProperty("role", u"toolTile"_s);
        setCursor(Qt::PointingHandCursor);
        // Lets the row take focus by Tab as well as by click; a plain frame takes none, and the
        // key handler below would not be reached.
        setFocusPolicy(Qt::StrongFocus);
        // The texts sit in child labels, so the row itself needs a name and description for a
        // screen reader to announce when it has focus.
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(16);
        row->addWidget(new ShellIconLabel(icon, color, 28, this));
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto *heading = new QLabel(title, this);
        heading->setProperty("role", u"semibold"_s);
        auto *line = new QLabel(subtitle, this);
        line->setProperty("role", u"subdued"_s);
        line->setWordWrap(true);
        texts->addWidget(heading);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        m_spinner = new BusySpinner(this, 18);
        m_spinner->setColor(ShellTheme::current().primary);
        m_spinner->hide();
        row->addWidget(m_spinner);
        if (!trailing.isEmpty())
            row->addWidget(new ShellIconLabel(trailing, &ShellColors::subdued, 20, this));
    }

    /// Shows the progress mark and ignores presses while `busy`.
    void setBusy(bool busy)
    {
        m_busy = busy;
        m_spinner->setVisible(busy);
    }

protected:
    // Acts on release and only inside the row, so a press can be taken back by dragging off before
    // letting go. The action runs before the base handler, so it must not delete the row before it
    // returns.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !m_busy)
            m_act();
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return is the main key and Enter the one on the number pad; both are needed for the two
        // to behave alike.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // A busy row still swallows the key rather than handing it to its parent, where Return
            // could set off something else.
            if (!m_busy)
                m_act();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    // Called without a check, so it must hold a callable.
    std::function<void()> m_act;
    BusySpinner *m_spinner;
    bool m_busy = false;
};

// Takes a plain widget so that coroutines can keep the row without naming its type. The cast is
// unchecked: `tile` must be a DataToolTile.
void dataToolsTileBusy(QWidget *tile, bool busy)
{
    static_cast<DataToolTile *>(tile)->setBusy(busy);
}

// Installs the dialog's column layout and puts the heading in it. The heading's object name is the
// dialog's plus "Title", so the dialog must be named before this is called:
// "organisationDeletionDialog" gives "organisationDeletionDialogTitle", which its constructor
// looks up.
QVBoxLayout *dataToolsDialogColumn(QDialog *dialog, const QString &title, const QString &titleRole)
{
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(dialog->objectName() + u"Title"_s);
    heading->setProperty("role", titleRole);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    return layout;
}

QLabel *dataToolsText(const QString &text, QWidget *parent, const QString &role = QString())
{
    auto *label = new QLabel(text, parent);
    // A label left to itself guesses whether a text is rich; report lines and server errors may
    // hold angle brackets and have to appear as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

/// A scrolling column of report lines and an "OK" button that closes the dialog.
QDialog *dataToolsReportDialog(QWidget *parent, const QString &name, const QString &title,
                               const std::function<void(QVBoxLayout *, QWidget *)> &fill)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(480);
    QVBoxLayout *layout = dataToolsDialogColumn(dialog, title, u"dialogTitle"_s);
    auto *scroll = new QScrollArea(dialog);
    // The content follows the width of the view, so long report lines wrap; with the horizontal
    // bar switched off there would be no other way to reach their ends.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setObjectName(name + u"Content"_s);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // `fill` runs here, once, before the dialog is returned, so callers may let it capture their
    // locals by reference.
    fill(column, content);
    // Takes up the spare height, so a short report stays at the top instead of being spread over
    // the view.
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *ok = new QPushButton(u"OK"_s, dialog);
    ok->setObjectName(name + u"Ok"_s);
    ok->setProperty("variant", u"filled"_s);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    dialog->resize(520, 360);
    return dialog;
}

/// Asks the organisation account's password again; accepts once it has been checked.
class DataToolsPasswordDialog final : public QDialog
{
public:
    DataToolsPasswordDialog(OrganisationDeletionCalls &calls, const QString &title, const QString &confirmLabel,
                            QWidget *parent)
        : QDialog(parent)
        , m_calls(calls)
    {
        setObjectName(u"dataToolsPasswordDialog"_s);
        setWindowTitle(title);
        setMinimumWidth(420);
        QVBoxLayout *layout = dataToolsDialogColumn(this, title, u"dialogTitle"_s);
        layout->addWidget(dataToolsText(u"Please enter your password to confirm:"_s, this));
        m_password = FormField::add(
            layout,
            {.label = u"Password"_s, .name = u"dataToolsPasswordField"_s, .echo = FormField::Echo::passwordWithToggle},
            this);
        m_spinner = new BusySpinner(this, 18);
        m_spinner->setColor(ShellTheme::current().primary);
        m_spinner->hide();
        layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
        auto *buttons = new QHBoxLayout();
        buttons->addStretch(1);
        m_cancel = new QPushButton(u"Cancel"_s, this);
        m_cancel->setObjectName(u"dataToolsPasswordCancel"_s);
        m_cancel->setProperty("variant", u"text"_s);
        // Return in the field is already handled by returnPressed below. An auto-default button
        // would be clicked by the same key press, and Cancel could close the dialog just as the
        // check begins.
        m_cancel->setAutoDefault(false);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        m_confirm = new QPushButton(confirmLabel, this);
        m_confirm->setObjectName(u"dataToolsPasswordConfirm"_s);
        m_confirm->setProperty("variant", u"danger"_s);
        m_confirm->setAutoDefault(false);
        // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
        // without being awaited.
        connect(m_confirm, &QPushButton::clicked, this, [this] { check(); });
        // The confirm button is disabled during a check, so testing it keeps Return from starting
        // a second one.
        connect(m_password->edit(), &QLineEdit::returnPressed, this, [this] {
            if (m_confirm->isEnabled())
                check();
        });
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_confirm);
        layout->addLayout(buttons);
    }

    // Checks the password with the account service and accepts on success. After a failure the
    // dialog stays open with its field and buttons enabled again, so the user can try once more;
    // callers therefore see Accepted only for a password that has passed.
    QCoro::Task<void> check()
    {
        // Spaces at both ends are dropped, so a text of nothing but spaces counts as empty and is
        // refused without a call.
        const QString password = m_password->edit()->text().trimmed();
        if (password.isEmpty()) {
            SnackBar::show(this, u"Password is required"_s, SnackBar::Kind::error);
            co_return;
        }
        QPointer<DataToolsPasswordDialog> self(this);
        OrganisationDeletionCalls &calls = m_calls;
        setBusy(true);
        const bool confirmed = co_await ScreenAction::run(
            this, dataToolsReauthentication(&calls, password),
            dataToolsReport(u"Could not confirm the password for the cleanup"_s, u"Cleanup Failed: "_s));
        if (!self)
            co_return;
        // accept() does not pass through reject(), so the dialog closes although it is still
        // marked busy.
        if (confirmed)
            accept();
        else
            setBusy(false);
    }

protected:
    // Escape, the window's close button and Cancel all arrive here, so this one test keeps the
    // dialog open until the running check has answered.
    void reject() override
    {
        if (!m_busy)
            QDialog::reject();
    }

private:
    void setBusy(bool busy)
    {
        m_busy = busy;
        m_spinner->setVisible(busy);
        m_cancel->setEnabled(!busy);
        m_confirm->setEnabled(!busy);
        m_password->edit()->setEnabled(!busy);
    }

    // Held by reference: the calls object must outlive the dialog.
    OrganisationDeletionCalls &m_calls;
    FormField *m_password;
    BusySpinner *m_spinner;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    bool m_busy = false;
};

/// The prompt above the phrase of a typed confirmation.
QString dataToolsPrompt(const QString &phrase, const QString &purpose)
{
    // "DELETE" is what confirmationPhrase gives for an organisation without a name, and it is
    // spelled out because the user could not guess it. With the purpose "proceed" it reads "Type
    // DELETE to proceed:". An organisation really named DELETE gets the same prompt, which is
    // still right for it.
    return phrase == u"DELETE"_s ? u"Type DELETE to "_s + purpose + u':'
                                 : u"Type the organisation's name to "_s + purpose + u':';
}

/// Holds the deletion for as long as it runs, whatever happens to the page and the dialog meanwhile
/// (signing the account out takes the page away before the session step has run).
QCoro::Task<bool> dataToolsRunDeletion(std::shared_ptr<OrganisationDeletion> deletion, QString password)
{
    // The shared pointer is a parameter by value and so is copied into this coroutine's frame;
    // that copy is what keeps the deletion alive until run() returns. A reference would not.
    const bool done = co_await deletion->run(std::move(password));
    co_return done;
}

/// The deletion's run; whether it finished goes to `done`.
std::function<QCoro::Task<void>()> dataToolsDeletion(std::shared_ptr<OrganisationDeletion> deletion, QString password,
                                                     std::shared_ptr<bool> done)
{
    // The runner takes tasks without a result, so the outcome leaves through `done`. If run()
    // throws, nothing is assigned and `done` keeps the value the caller gave it.
    return [deletion, password, done]() -> QCoro::Task<void> {
        *done = co_await dataToolsRunDeletion(deletion, password);
    };
}

} // namespace

// The result is trimmed and is not empty: "  Oak House " gives "Oak House" and a name of spaces
// gives "DELETE". The confirmation thus has something to ask for in either case.
QString datatools::confirmationPhrase(const OrganizationModel &organization)
{
    const QString name = organization.name().trimmed();
    return name.isEmpty() ? u"DELETE"_s : name;
}

// A section without messages gives one healthy line; one with messages gives a heading with their
// number and then a line for each. Two sections, the first without messages and the second with
// two, come to 1 + 1 + 2 = 4 lines.
QList<datatools::ReportLine> datatools::healthReportLines(const IntegrityReport &report)
{
    QList<ReportLine> lines;
    for (const QString &section : report.sections()) {
        const QStringList problems = report.messages(section);
        if (problems.isEmpty()) {
            lines.append({ReportLine::Kind::healthy, u"\u2705 "_s + section + u": Healthy"_s});
            continue;
        }
        lines.append({ReportLine::Kind::problems,
                      u"\u274c "_s + section + u": "_s + QString::number(problems.size()) + u" Issues"_s});
        for (const QString &problem : problems)
            lines.append({ReportLine::Kind::item, u"\u2022 "_s + problem});
    }
    return lines;
}

// The lines follow the order of `report.collections`, with the totals as the last line. runCleanup
// finds the collection of a line by its index, so an extra line put in between would mark the
// wrong ones. Without collections the totals line stands alone.
QStringList datatools::cleanupReportLines(const LegacyCleanupReport &report)
{
    QStringList lines;
    for (const LegacyCleanupReport::Collection &c : report.collections) {
        QString line =
            c.name + u": "_s + QString::number(c.deleted) + u" deleted, "_s + QString::number(c.failed) + u" failed"_s;
        // Tested apart from the failed count, because a collection can carry an error while that
        // count is 0.
        if (!c.error.isEmpty())
            line += u" \u2014 "_s + c.error;
        lines.append(line);
    }
    lines.append(u"In all: "_s + QString::number(report.deletedTotal()) + u" deleted, "_s
                 + QString::number(report.failedTotal()) + u" failed."_s);
    return lines;
}

MaintenanceCard::MaintenanceCard(AdminSettingsSource &source, QWidget *parent) : QFrame(parent), m_source(source)
{
    setObjectName(u"adminMaintenanceCard"_s);
    setProperty("role", u"card"_s);
    setProperty("tone", u"danger"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    // The handlers capture the card itself; the rows are its children and go with it, so they
    // cannot call a card that has been destroyed.
    auto *cleanup = new DataToolTile(
        u"Cleanup Legacy Data"_s, u"Remove invalid root collections"_s, u"auto_awesome"_s, &ShellColors::error,
        QString(), [this] { runCleanup(); }, this);
    // runCleanup looks the row up by this name to show its progress mark; the two must stay the
    // same.
    cleanup->setObjectName(u"adminCleanupLegacyData"_s);
    auto *health = new DataToolTile(
        u"Verify Data Health"_s, u"Check for data inconsistencies"_s, u"checklist"_s, &ShellColors::primary, QString(),
        [this] { verifyHealth(); }, this);
    health->setObjectName(u"adminVerifyDataHealth"_s);
    column->addWidget(cleanup);
    column->addWidget(dividerLine(this));
    column->addWidget(health);
}

QCoro::Task<void> MaintenanceCard::verifyHealth()
{
    QPointer<MaintenanceCard> self(this);
    // A guarded pointer, since the message may have gone by itself before the report arrives.
    QPointer<SnackBar> waiting = SnackBar::show(this, u"Verifying data... please wait."_s);
    const IntegrityReport report = co_await m_source.verifyDataIntegrity();
    // When the user has moved to another page meanwhile the report is dropped, rather than opened
    // over a page that did not ask for it.
    if (!self || !self->isVisible())
        co_return;
    // The report answers the message; it does not stay over it.
    if (waiting)
        waiting->close();
    const QList<datatools::ReportLine> lines = datatools::healthReportLines(report);
    QDialog *dialog = dataToolsReportDialog(window(), u"dataVerificationReport"_s, u"Data Verification Report"_s,
                                            [&lines](QVBoxLayout *column, QWidget *content) {
                                                for (const datatools::ReportLine &line : lines) {
                                                    QLabel *label = dataToolsText(line.text, content);
                                                    switch (line.kind) {
                                                    case datatools::ReportLine::Kind::healthy:
                                                        label->setProperty("role", u"statusLine"_s);
                                                        label->setProperty("tone", u"success"_s);
                                                        break;
                                                    case datatools::ReportLine::Kind::problems:
                                                        label->setProperty("role", u"statusLine"_s);
                                                        label->setProperty("tone", u"error"_s);
                                                        // A little room above sets a section with problems
                                                        // apart from the lines before it; its items are
                                                        // indented below.
                                                        label->setContentsMargins(0, 6, 0, 0);
                                                        break;
                                                    case datatools::ReportLine::Kind::item:
                                                        label->setProperty("role", u"note"_s);
                                                        label->setContentsMargins(16, 0, 0, 0);
                                                        break;
                                                    }
                                                    label->setObjectName(u"dataVerificationLine"_s);
                                                    column->addWidget(label);
                                                }
                                            });
    co_await DialogAwait::openAndAwait(dialog);
}

// Passes three gates before anything is deleted: the organisation is read, its phrase typed and
// the password checked. Each gate is awaited and a negative answer ends the coroutine, so the
// cleanup call is reached only after all three. The result is then shown line by line.
QCoro::Task<void> MaintenanceCard::runCleanup()
{
    if (m_cleaning)
        co_return;
    QPointer<MaintenanceCard> self(this);
    AdminSettingsSource &source = m_source;
    // Kept as plain widgets: this coroutine's frame may hold no type of this file's own.
    QWidget *tile = findChild<QWidget *>(u"adminCleanupLegacyData"_s);
    const auto phrase = std::make_shared<QString>();
    // False means the read failed and `phrase` was not filled, so going on would ask the user to
    // type an empty text.
    const bool read = co_await ScreenAction::run(
        this, dataToolsPhraseRead(phrase),
        dataToolsReport(u"Could not read the organisation for the cleanup"_s, u"Cleanup Failed: "_s));
    if (!self || !read)
        co_return;
    TypedConfirmationOptions options;
    options.title = u"Run Cleanup?"_s;
    options.paragraphs = {u"This will attempt to delete legacy root collections (employees, locations, etc). Only "
                          u"proceed if you are sure these are not being used."_s};
    options.requiredText = *phrase;
    options.confirmLabel = u"PROCEED"_s;
    options.prompt = dataToolsPrompt(*phrase, u"proceed"_s);
    const bool confirmed = co_await showTypedConfirmationDialog(this, options);
    if (!confirmed || !self)
        co_return;
    // The password dialog belongs to the window and not to the card, so it is not destroyed along
    // with the card.
    QDialog *password = new DataToolsPasswordDialog(source.deletionCalls(), u"Run Cleanup?"_s, u"PROCEED"_s, window());
    const int checked = co_await DialogAwait::openAndAwait(password);
    if (checked != QDialog::Accepted || !self)
        co_return;

    // Set together with the row's progress mark, with no way out between here and the reset below
    // except the card's own destruction. An early return added in between would leave the row
    // ignoring presses.
    m_cleaning = true;
    dataToolsTileBusy(tile, true);
    const LegacyCleanupReport report = co_await source.cleanupLegacyRootData();
    // The row is a child of the card, so `tile` dangles once the card has gone; this test must
    // come before the reset.
    if (!self)
        co_return;
    // Cleared before the report opens, so the card does not count as cleaning while the user is
    // reading.
    m_cleaning = false;
    dataToolsTileBusy(tile, false);
    const QStringList lines = datatools::cleanupReportLines(report);
    QDialog *dialog = dataToolsReportDialog(
        window(), u"cleanupReport"_s, u"Cleanup Report"_s, [&lines, &report](QVBoxLayout *column, QWidget *content) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // The last line is the totals and has no collection behind it: with two
                // collections there are three lines, and i = 2 is the totals.
                const bool total = i == lines.size() - 1;
                // `!total` has to come first: it stops the evaluation before `report.collections`
                // is read one past its end.
                const bool failed = !total
                                    && (report.collections[std::size_t(i)].failed > 0
                                        || !report.collections[std::size_t(i)].error.isEmpty());
                QLabel *label = dataToolsText(lines[i], content);
                label->setObjectName(u"cleanupReportLine"_s);
                label->setProperty("role", u"statusLine"_s);
                if (failed)
                    label->setProperty("tone", u"error"_s);
                if (total)
                    label->setContentsMargins(0, 8, 0, 0);
                column->addWidget(label);
            }
        });
    co_await DialogAwait::openAndAwait(dialog);
}

LegalCard::LegalCard(AdminSettingsSource &source, QWidget *parent) : QFrame(parent), m_source(source)
{
    setObjectName(u"adminLegalCard"_s);
    setProperty("role", u"card"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    // The row's handler keeps this address, so the source must outlive the card.
    AdminSettingsSource *src = &m_source;
    auto *privacy = new DataToolTile(
        u"Privacy Policy"_s, u"Read our data protection commitment"_s, u"shield"_s, &ShellColors::primary,
        u"open_in_new"_s, [src] { src->openPrivacyPolicy(); }, this);
    privacy->setObjectName(u"adminPrivacyPolicy"_s);
    auto *remove = new DataToolTile(
        u"Delete Account"_s, u"Request permanent data removal"_s, u"delete"_s, &ShellColors::subdued, QString(),
        [this] { requestDeletion(); }, this);
    remove->setObjectName(u"adminDeleteAccount"_s);
    column->addWidget(privacy);
    column->addWidget(dividerLine(this));
    column->addWidget(remove);
}

// Asks for the organisation's phrase and then hands over to the deletion dialog, which takes the
// password itself; the separate password dialog of the cleanup is not used here.
QCoro::Task<void> LegalCard::requestDeletion()
{
    QPointer<LegalCard> self(this);
    AdminSettingsSource &source = m_source;
    const auto phrase = std::make_shared<QString>();
    const bool read = co_await ScreenAction::run(
        this, dataToolsPhraseRead(phrase),
        dataToolsReport(u"Could not read the organisation for its deletion"_s, u"Deletion Failed: "_s));
    if (!self || !read)
        co_return;
    TypedConfirmationOptions options;
    options.title = u"Permanently Delete Account?"_s;
    options.paragraphs = {u"This action is irreversible."_s,
                          u"All organization data, employees, rotas, and client records will be permanently deleted "
                          u"immediately."_s};
    options.requiredText = *phrase;
    options.confirmLabel = u"CONTINUE"_s;
    options.prompt = dataToolsPrompt(*phrase, u"confirm"_s);
    const bool confirmed = co_await showTypedConfirmationDialog(this, options);
    if (!confirmed || !self)
        co_return;
    // Shared because two sides hold it: the dialog while it is open and the running coroutine
    // until the run ends, whichever lasts longer.
    auto deletion = std::make_shared<OrganisationDeletion>(&source.deletionCalls());
    auto *dialog = new OrganisationDeletionDialog(std::move(deletion), window());
    co_await DialogAwait::openAndAwait(dialog);
}

// `deletion` must not be null: the constructor and the destructor both use it unchecked.
OrganisationDeletionDialog::OrganisationDeletionDialog(std::shared_ptr<OrganisationDeletion> deletion, QWidget *parent)
    : QDialog(parent)
    , m_deletion(std::move(deletion))
{
    setObjectName(u"organisationDeletionDialog"_s);
    setWindowTitle(u"Permanently Delete Account?"_s);
    setMinimumWidth(560);
    // Room from the start for the step lines that arrive as it runs, wrapped at this width.
    resize(620, 560);
    QVBoxLayout *layout = dataToolsDialogColumn(this, u"Permanently Delete Account?"_s, u"dialogTitle"_s);
    // Finds the heading by the name made from the dialog's own, so setObjectName has to stay ahead
    // of dataToolsDialogColumn; the result is used without a test.
    findChild<QLabel *>(u"organisationDeletionDialogTitle"_s)->setProperty("tone", u"error"_s);
    layout->addWidget(dataToolsText(u"This action is irreversible."_s, this, u"bold"_s));
    layout->addWidget(dataToolsText(
        u"All organization data, employees, rotas, and client records will be permanently deleted immediately."_s,
        this));
    layout->addWidget(dataToolsText(u"Please enter your password to confirm:"_s, this));
    m_password = FormField::add(layout,
                                {.label = u"Password"_s,
                                 .name = u"organisationDeletionPassword"_s,
                                 .echo = FormField::Echo::passwordWithToggle},
                                this);
    m_spinner = new BusySpinner(this, 20);
    m_spinner->setColor(ShellTheme::current().error);
    m_spinner->hide();
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_stepColumn = new QVBoxLayout();
    m_stepColumn->setSpacing(4);
    layout->addLayout(m_stepColumn);
    // Stays empty and hidden until showSteps finds logo files that were left behind.
    m_logoFiles = dataToolsText(QString(), this, u"warningNote"_s);
    m_logoFiles->setObjectName(u"organisationDeletionLogoFilesLeft"_s);
    m_logoFiles->hide();
    layout->addWidget(m_logoFiles);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setObjectName(u"organisationDeletionCancel"_s);
    m_cancel->setProperty("variant", u"text"_s);
    // Neither button is auto-default and nothing here is tied to Return, so pressing it in the
    // password field does not start the deletion by accident.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_confirm = new QPushButton(u"DELETE ACCOUNT"_s, this);
    m_confirm->setObjectName(u"organisationDeletionConfirm"_s);
    m_confirm->setProperty("variant", u"danger"_s);
    m_confirm->setAutoDefault(false);
    connect(m_confirm, &QPushButton::clicked, this, [this] { submit(); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    // The deletion can outlive the dialog, so its callback holds a guarded pointer instead of
    // `this`.
    QPointer<OrganisationDeletionDialog> self(this);
    m_deletion->changed = [self] {
        if (self)
            self->showSteps();
    };
    // Shows the state the deletion is in already and sets the confirm button's text. It touches
    // the step column, the logo note and the button, so it has to come after all of them are made.
    showSteps();
}

// A run still in progress keeps the deletion alive and goes on reporting; clearing the callback
// cuts it off from the dialog being destroyed.
OrganisationDeletionDialog::~OrganisationDeletionDialog()
{
    m_deletion->changed = nullptr;
}

// Reads the labels and not the deletion, so it gives what was shown at the last showSteps call.
QStringList OrganisationDeletionDialog::stepTexts() const
{
    QStringList out;
    for (const QLabel *line : m_stepLines)
        out.append(line->text());
    return out;
}

void OrganisationDeletionDialog::reject()
{
    // Neither Escape nor the window's close button ends the dialog in the middle of a step.
    if (!m_busy)
        QDialog::reject();
}

void OrganisationDeletionDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_spinner->setVisible(busy);
    m_cancel->setEnabled(!busy);
    m_confirm->setEnabled(!busy);
    // Once something is gone the password is no longer asked again, only the steps that are left.
    m_password->edit()->setEnabled(!busy && !m_deletion->anythingDeleted());
}

// Brings the labels into line with the deletion's steps and is called for each reported change and
// again after a run. Labels are reused and only the difference is added or removed: with three
// labels and five steps, two are added at the end.
void OrganisationDeletionDialog::showSteps()
{
    const QList<OrganisationDeletion::Step> &steps = m_deletion->steps();
    // Deleting a label also takes it out of its layout. After this loop and the next there is one
    // label for each step, which the indexing below relies on.
    while (m_stepLines.size() > steps.size())
        delete m_stepLines.takeLast();
    while (m_stepLines.size() < steps.size()) {
        QLabel *line = dataToolsText(QString(), this, u"statusLine"_s);
        line->setObjectName(u"organisationDeletionStep"_s);
        m_stepColumn->addWidget(line);
        m_stepLines.append(line);
    }
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const OrganisationDeletion::Step &step = steps[i];
        QString text = OrganisationDeletion::stepLabel(step.kind);
        QString tone;
        switch (step.state) {
        case OrganisationDeletion::StepState::notReached:
            text += u" \u2014 not reached"_s;
            break;
        case OrganisationDeletion::StepState::running:
            text += u" \u2014 in progress\u2026"_s;
            break;
        case OrganisationDeletion::StepState::done:
            text += u" \u2014 done"_s;
            tone = u"success"_s;
            break;
        case OrganisationDeletion::StepState::failed:
            text += u" \u2014 failed: "_s + step.error;
            tone = u"error"_s;
            break;
        }
        QLabel *line = m_stepLines[i];
        line->setText(text);
        // A style sheet rule that depends on a property is not applied again when the property
        // changes, so the label has to be unpolished and polished. Unchanged tones skip that work;
        // a new label has no tone, which reads as empty and matches a step that is not reached or
        // running.
        if (line->property("tone").toString() != tone) {
            line->setProperty("tone", tone);
            line->style()->unpolish(line);
            line->style()->polish(line);
        }
    }
    const QStringList left = m_deletion->logoFilesLeft();
    m_logoFiles->setVisible(!left.isEmpty());
    m_logoFiles->setText(left.isEmpty() ? QString() : u"Logo files left behind: "_s + left.join(u", "_s));
    m_confirm->setText(m_deletion->anythingDeleted() ? u"RETRY"_s : u"DELETE ACCOUNT"_s);
    // The step lines wrap: the dialog grows to the height they need at its width.
    QLayout *column = layout();
    // The texts have just changed, so the layout must drop its cached sizes and work them out anew
    // before it is measured.
    column->invalidate();
    column->activate();
    // Wrapped labels make the height depend on the width, which the minimum size alone does not
    // tell; the larger of the two is taken.
    const int needed = std::max(column->hasHeightForWidth() ? column->totalHeightForWidth(width()) : 0,
                                column->minimumSize().height());
    // Grows and does not shrink: at 620 by 560, a need of 700 gives 620 by 700, while a need of
    // 500 changes nothing, so the dialog does not jump as the steps change.
    if (needed > height())
        resize(width(), needed);
}

// Runs the deletion, or what is left of it, and handles three outcomes: the run threw, it
// finished, or it returned with a step that failed. Only the second closes the dialog; after the
// others it stays open for another try.
QCoro::Task<void> OrganisationDeletionDialog::submit()
{
    // The disabled button already stops a second press, but this method is public and can be
    // called directly. No await lies between this test and setBusy(true), so two runs cannot both
    // get past it.
    if (m_busy)
        co_return;
    const QString password = m_password->edit()->text().trimmed();
    // An empty password is let through once something has been deleted, because the field is then
    // locked and the user could not fill it in.
    if (password.isEmpty() && !m_deletion->anythingDeleted()) {
        SnackBar::show(this, u"Password is required"_s, SnackBar::Kind::error);
        co_return;
    }
    QPointer<OrganisationDeletionDialog> self(this);
    // A reference of the coroutine's own, so the steps read at the end belong to the deletion that
    // was run.
    std::shared_ptr<OrganisationDeletion> deletion = m_deletion;
    setBusy(true);
    const auto done = std::make_shared<bool>(false);
    // A failure here is the password's or the lookup's: nothing was deleted.
    const bool ran =
        co_await ScreenAction::run(this, dataToolsDeletion(deletion, password, done),
                                   dataToolsReport(u"Could not delete the organisation"_s, u"Deletion Failed: "_s));
    if (!self)
        co_return;
    // Comes after the run so that anythingDeleted() is asked afresh: the password field opens
    // again only if nothing has gone yet.
    setBusy(false);
    showSteps();
    // The runner was given the error words and handles the report of this failure, so there is no
    // second message here.
    if (!ran)
        co_return;
    if (*done) {
        accept();
        co_return;
    }
    // The run came back without throwing but unfinished, so the reasons are in the steps; each
    // failed one gets its own message in addition to its line in the dialog.
    for (const OrganisationDeletion::Step &step : deletion->steps())
        if (step.state == OrganisationDeletion::StepState::failed)
            SnackBar::show(this, u"Deletion Failed: "_s + step.error, SnackBar::Kind::error);
}
