/*
 * Asks one employee, all staff or a chosen few for their availability in one month. For a single
 * person the form is ready at once; otherwise loadEmployees() reads the staff and setStaff() fills
 * the list. refresh() derives what is enabled and visible from the load state, m_sending, m_all
 * and the selection, so it has to run after a change to any of them. submit() locks the form and
 * sends, then closes the dialog on success or unlocks it on failure.
 */
#include "app/ui/screens/leave_availability/request_availability_dialog.h"

#include "app/base/app_clock.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/screens/leave_availability/availability_logic.h"
#include "app/ui/screens/leave_availability/availability_source.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Plain text, because the title holds an employee's name and Qt would otherwise read markup in it.
QLabel *requestLabel(const QString &text, QWidget *parent, const QString &role = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

} // namespace

// A valid `today` overrides the app clock. The parent is also kept as the anchor for the result
// message, which is shown after the dialog has closed.
RequestAvailabilityDialog::RequestAvailabilityDialog(AvailabilitySource &source, std::optional<EmployeeModel> single,
                                                     QWidget *parent, QDate today)
    : QDialog(parent)
    , m_source(source)
    , m_single(std::move(single))
    , m_messageAnchor(parent)
    , m_months(availabilitylogic::monthsFrom(today.isValid() ? today : AppClock::today(), 1, 6))
    , m_all(!m_single)
{
    setObjectName(u"requestAvailabilityDialog"_s);
    setWindowTitle(m_single ? u"Request availability from "_s + m_single->name() : u"Request Availability"_s);
    // At most 400 wide, at least 280, and otherwise 128 less than the parent's window: 1000 gives
    // 400, 500 gives 372, and 350 gives 222, which is raised to 280.
    const int width = parent && parent->window() ? std::min(400, parent->window()->width() - 128) : 400;
    setMinimumWidth(std::max(280, width));

    auto *layout = new QVBoxLayout(this);
    auto *title = requestLabel(windowTitle(), this, u"dialogTitle"_s);
    layout->addWidget(title);

    auto *form = new QWidget();
    m_load = new ScreenLoad(form, {}, this);
    m_load->setObjectName(u"requestAvailabilityLoad"_s);
    m_load->setRetry([this] { loadEmployees(); });
    layout->addWidget(m_load, 1);

    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(requestLabel(u"Month"_s, form, u"semibold"_s));
    m_month = new QComboBox(form);
    m_month->setObjectName(u"requestAvailabilityMonth"_s);
    for (const QDate &month : std::as_const(m_months))
        m_month->addItem(availabilitylogic::monthLabel(month));
    connect(m_month, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A combo box reports -1 when nothing is selected; the last valid month is then kept.
        if (index >= 0)
            m_selectedMonth = index;
    });
    formLayout->addWidget(m_month);

    // For a single person none of these widgets are made, and refresh() and setStaff() test m_list
    // to tell the two forms apart.
    if (!m_single) {
        formLayout->addWidget(requestLabel(u"Recipients"_s, form, u"semibold"_s));
        auto *choices = new QHBoxLayout();
        m_allChoice = new QRadioButton(form);
        m_allChoice->setObjectName(u"requestAvailabilityAll"_s);
        m_specificChoice = new QRadioButton(u"Specific"_s, form);
        m_specificChoice->setObjectName(u"requestAvailabilitySpecific"_s);
        auto *group = new QButtonGroup(this);
        group->addButton(m_allChoice);
        group->addButton(m_specificChoice);
        // Checked before the signal is connected: the handler calls refresh(), which uses the note
        // box and the buttons that are only created further down.
        m_allChoice->setChecked(true);
        // One connection serves both buttons, since they exclude each other: "Specific" being
        // chosen arrives here as `on` false.
        connect(m_allChoice, &QRadioButton::toggled, this, [this](bool on) {
            m_all = on;
            refresh();
        });
        choices->addWidget(m_allChoice);
        choices->addWidget(m_specificChoice);
        choices->addStretch();
        formLayout->addLayout(choices);
        m_model = new RecordTableModel<EmployeeModel>(
            [](const EmployeeModel &e) { return e.id(); },
            {{u"Name"_s, [](const EmployeeModel &e) { return QVariant(e.name()); }}}, this);
        // The ticks live in m_selected as ids, not in the model, so they survive a new set of
        // records and a switch to "All staff" and back. The check before append keeps an id from
        // being listed twice.
        m_model->setCheckable([this](const EmployeeModel &e) { return m_selected.contains(e.id()); },
                              [this](const EmployeeModel &e, bool on) {
                                  if (!on)
                                      m_selected.removeAll(e.id());
                                  else if (!m_selected.contains(e.id()))
                                      m_selected.append(e.id());
                                  refresh();
                              });
        m_list = new QListView(form);
        m_list->setObjectName(u"requestAvailabilityStaff"_s);
        m_list->setMaximumHeight(220);
        m_list->setModel(m_model);
        formLayout->addWidget(m_list);
        m_noStaff = requestLabel(u"No staff to select."_s, form, u"subdued"_s);
        formLayout->addWidget(m_noStaff);
    }

    formLayout->addWidget(requestLabel(u"Note (optional)"_s, form, u"semibold"_s));
    m_note = new QPlainTextEdit(form);
    m_note->setObjectName(u"requestAvailabilityNote"_s);
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 2 + 16);
    formLayout->addWidget(m_note);
    formLayout->addWidget(requestLabel(
        u"Only staff linked to Ostrail get a push notification. Others still get a pending request to fill in."_s, form,
        u"note"_s));

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setObjectName(u"requestAvailabilityCancel"_s);
    m_cancel->setProperty("variant", u"text"_s);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_send = new QPushButton(u"Send Request"_s, this);
    m_send->setObjectName(u"requestAvailabilitySend"_s);
    m_send->setProperty("variant", u"filled"_s);
    connect(m_send, &QPushButton::clicked, this, [this] { submit(); });
    m_spinner = new BusySpinner(this, 18);
    m_spinner->hide();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_spinner);
    buttons->addWidget(m_send);
    layout->addLayout(buttons);

    if (m_single) {
        // submit() sends m_selected for a single person too, so the id is placed there just as a
        // tick would do.
        m_selected = {m_single->id()};
        m_load->finish(m_load->beginQuiet(), true); // nothing to read: the one person is the list
        // After finish(), because the refresh() inside enables Send only once the form is in its
        // content state.
        setStaff({*m_single});
    } else {
        // loadEmployees() calls refresh() before its first wait, so this must stay below the
        // creation of every widget.
        loadEmployees();
    }
}

RequestAvailabilityDialog::~RequestAvailabilityDialog() = default;

// Returns at once, as open() does not block. The dialog deletes itself when closed, so no pointer
// to it is kept.
void RequestAvailabilityDialog::showFor(QWidget *context, AvailabilitySource *source,
                                        std::optional<EmployeeModel> single)
{
    auto *dialog =
        new RequestAvailabilityDialog(source ? *source : AvailabilitySource::instance(), std::move(single), context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

QString RequestAvailabilityDialog::periodKey() const
{
    return availabilitylogic::monthKey(m_months.value(m_selectedMonth));
}

// The number of people asked, used for the outcome message. For all staff it is the size of the
// loaded list, or 0 while none is loaded.
qint64 RequestAvailabilityDialog::targetCount() const
{
    if (m_single)
        return 1;
    if (m_all)
        return m_staff ? m_staff->size() : 0;
    return m_selected.size();
}

bool RequestAvailabilityDialog::canSubmit() const
{
    if (m_sending)
        return false;
    // Only the "Specific" choice needs a ticked person; the other two already say whom to ask.
    // Whether the form is shown at all is added by refresh().
    return m_single || m_all || !m_selected.isEmpty();
}

QCoro::Task<void> RequestAvailabilityDialog::loadEmployees()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    // begin() has left the content state, so this turns Send off during the read, a retry
    // included.
    refresh();
    Partial<QList<EmployeeModel>> staff =
        co_await attempt(OrgDirectory::instance().fetchEmployees(), u"Could not load staff"_s);
    if (!ticket.current())
        co_return; // the dialog went, or a newer read began: that one decides
    if (staff) {
        // finish() comes before setStaff(), whose refresh() reads the new state; the other way
        // round Send would stay disabled.
        m_load->finish(ticket, true);
        setStaff(std::move(*staff.get()));
    } else {
        m_load->fail(ticket, u"Could not load staff: "_s + staff.error());
        refresh();
    }
}

void RequestAvailabilityDialog::setStaff(QList<EmployeeModel> staff)
{
    m_staff = std::move(staff);
    if (m_list) {
        m_model->setRecords(*m_staff);
        m_allChoice->setText(u"All staff ("_s + QString::number(m_staff->size()) + u")"_s);
    }
    refresh();
}

void RequestAvailabilityDialog::refresh()
{
    const bool formShown = m_load->state() == ScreenLoad::State::content;
    m_send->setEnabled(formShown && canSubmit());
    m_send->setVisible(!m_sending);
    m_spinner->setVisible(m_sending);
    m_cancel->setEnabled(!m_sending);
    m_month->setEnabled(!m_sending);
    m_note->setEnabled(!m_sending);
    if (m_list) {
        m_allChoice->setEnabled(!m_sending);
        m_specificChoice->setEnabled(!m_sending);
        const bool specific = !m_all;
        // m_staff without a value means not read yet, which differs from an empty list: "No staff
        // to select." appears only for the latter.
        const bool none = m_staff && m_staff->isEmpty();
        m_list->setVisible(specific && !none);
        m_list->setEnabled(!m_sending);
        m_noStaff->setVisible(specific && none);
    }
    // Showing or hiding the staff list changes the height needed, and the dialog does not shrink
    // by itself.
    adjustSize();
}

QCoro::Task<void> RequestAvailabilityDialog::submit()
{
    if (!canSubmit())
        co_return;
    QPointer<RequestAvailabilityDialog> self(this);
    // A copy outside the dialog's members, as the message is shown after accept(), when the dialog
    // may be gone.
    const QPointer<QWidget> anchor = m_messageAnchor;
    m_sending = true;
    refresh();
    const qint64 target = targetCount();
    const QString note = m_note->toPlainText().trimmed();
    AvailabilityMixin::EmployeeSelection recipients = AvailabilityMixin::AllEmployees{};
    // "All staff" is sent as its own kind of selection and not as a list of ids, so ticks left
    // over from "Specific" have no effect.
    if (m_single || !m_all)
        recipients = m_selected;
    const QString period = periodKey();
    // A note of only spaces counts as no note.
    const std::optional<QString> sentNote = note.isEmpty() ? std::nullopt : std::optional(note);
    // A lambda coroutine reads its captures from the lambda object, not from its own frame. Naming
    // the function here keeps that object alive in submit()'s frame until the run has ended.
    const std::function<QCoro::Task<void>()> send = [this, anchor, recipients, period, sentNote,
                                                     target]() -> QCoro::Task<void> {
        QPointer<RequestAvailabilityDialog> alive(this);
        const AvailabilityRequestOutcome outcome = co_await m_source.requestAvailability(recipients, period, sentNote);
        const QString message =
            availabilitylogic::requestOutcomeMessage(outcome.notified, outcome.queuedForRetry, target);
        // An exception from the request skips both steps and leaves the dialog open. After a
        // success the message is shown even if the dialog has gone meanwhile, as long as the
        // anchor still exists.
        if (alive)
            accept();
        if (anchor)
            SnackBar::show(anchor, message, SnackBar::Kind::success);
    };
    const bool sent = co_await ScreenAction::run(
        this, send, {.logText = u"Could not request availability"_s, .messagePrefix = u"Could not send request: "_s});
    // After a success m_sending stays true, so the accepted dialog cannot send a second time.
    if (!self || sent)
        co_return;
    // The month, recipients and note are untouched, so the user can send again without filling
    // them in anew.
    m_sending = false;
    refresh();
}
