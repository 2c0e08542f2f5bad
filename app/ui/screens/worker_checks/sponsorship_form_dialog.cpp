/*
 * Provides the form that adds a sponsorship or corrects an existing one. ask() opens the dialog
 * and waits; the constructor fills the fields from the existing record or from defaults, and edits
 * to the text fields run refresh(), which shows errors and enables Save. Save goes to submit(),
 * which stores the collected values in m_result and accepts the dialog, and ask() picks them up
 * from there. Cancelling yields no result. Nothing is sent or stored by the form itself.
 */
#include "app/ui/screens/worker_checks/sponsorship_form_dialog.h"

#include "app/services/core/organisation_field_conversions.h"
#include "app/services/core/worker_checks/sponsorship_register.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/discard_guard.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/dialog_buttons.h"
#include "app/ui/widgets/form_field.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The keys in the order the picker lists them. "other" has to stay last, because the constructor
// shows the last entry for a route that is not in this list.
const QStringList &formRouteKeys()
{
    static const QStringList keys{u"health_and_care_worker"_s, u"skilled_worker"_s, u"gbm_senior_specialist"_s,
                                  u"temporary_worker"_s, u"other"_s};
    return keys;
}

QLabel *formCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", u"semibold"_s);
    return label;
}

/// A titled row with the day (or "Not recorded") on a button that opens the calendar.
DateChoiceButton *formDateRow(QVBoxLayout *layout, const QString &title, const QString &name, const QDate &today,
                              const std::optional<QDate> &initial, QWidget *parent)
{
    layout->addWidget(formCaption(title, parent));
    auto *button = new DateChoiceButton(name, parent);
    // The record's own day is held even outside the calendar's range; the bounds apply to picking.
    button->setDate(initial);
    // Twenty years either way, from 1 January: for a today in March 2026 the calendar runs from 1
    // January 2006 to 1 January 2046.
    button->setBounds(QDate(today.year() - 20, 1, 1), QDate(today.year() + 20, 1, 1));
    button->setFallback(today);
    // A missing day is a state of its own, so it gets words and not an empty button.
    button->setWording(
        [](const std::optional<QDate> &day) { return day ? SponsorshipRegister::day(*day) : u"Not recorded"_s; });
    button->setIcon(ShellIcons::icon(u"calendar_month"_s, ShellTheme::current().text, 18));
    layout->addWidget(button);
    layout->addSpacing(8);
    return button;
}

} // namespace

// Whether a record was passed decides the mode for the dialog's whole life: m_adding selects the
// title, the worker row, the validity rule and whether an employee id is returned. The staff list
// is read only when adding.
SponsorshipFormDialog::SponsorshipFormDialog(const QList<EmployeeModel> &staff, const QDate &today,
                                             const std::optional<SponsorshipModel> &existing, QWidget *parent)
    : QDialog(parent)
    , m_adding(!existing)
{
    setObjectName(u"sponsorshipFormDialog"_s);
    const QString title = m_adding ? u"Add a sponsorship"_s : u"Correct the record"_s;
    setWindowTitle(title);
    setMinimumWidth(480);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    heading->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(heading);

    if (m_adding) {
        m_staff = new QComboBox(this);
        m_staff->setObjectName(u"sponsorshipStaffPicker"_s);
        // Sizes the box for 24 characters, whatever the names are, so that one long name cannot
        // widen the dialog; the popup shortens such names with an ellipsis.
        m_staff->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_staff->setMinimumContentsLength(24);
        m_staff->view()->setTextElideMode(Qt::ElideRight);
        for (const EmployeeModel &e : staff)
            m_staff->addItem(e.name(), e.id());
        // The box shows its first worker from the start, but activated fires only on a user's
        // choice, so the matching id is set here. With no staff the id stays unset and Save stays
        // disabled.
        if (!staff.isEmpty())
            m_employeeId = staff.first().id();
        connect(m_staff, &QComboBox::activated, this, [this](int index) {
            m_employeeId = m_staff->itemData(index).toString();
            refresh();
        });
        layout->addWidget(new FormField(m_staff, {.label = u"Worker"_s, .name = u"sponsorshipStaffPicker"_s}, this));
    } else {
        auto *name = new QLabel(SponsorshipRegister::workerName(existing->staffName), this);
        name->setTextFormat(Qt::PlainText);
        name->setProperty("role", u"bold"_s);
        layout->addWidget(name);
    }

    m_route = existing ? existing->route : u"health_and_care_worker"_s;
    m_routes = new QComboBox(this);
    m_routes->setObjectName(u"sponsorshipRoutePicker"_s);
    for (const QString &key : formRouteKeys())
        m_routes->addItem(sponsorshipRouteLabel(key), key);
    // Position 2, for example, is "gbm_senior_specialist". A key not listed gives -1 and shows
    // index 4, "other", while m_route keeps the record's key.
    const qsizetype shown = formRouteKeys().indexOf(m_route);
    m_routes->setCurrentIndex(shown < 0 ? int(formRouteKeys().size() - 1) : int(shown));
    // Only a choice the user makes changes the route: a record of another route keeps its own key.
    connect(m_routes, &QComboBox::activated, this,
            [this](int index) { m_route = m_routes->itemData(index).toString(); });
    layout->addWidget(new FormField(m_routes, {.label = u"Route"_s, .name = u"sponsorshipRoutePicker"_s}, this));

    FormField *cos =
        FormField::add(layout, {.label = u"Certificate of Sponsorship number"_s, .name = u"cosNumberField"_s}, this);
    m_cos = cos->edit();
    m_cos->setMaxLength(64);
    m_cos->setText(existing ? existing->cosNumber : QString());

    // A new record starts with today as its first day, whereas its expiry starts unset and reads
    // "Not recorded".
    m_start = formDateRow(layout, u"Sponsored since"_s, u"sponsorshipStartField"_s, today,
                          existing ? existing->sponsorshipStartedOn : today, this);
    m_expiry = formDateRow(layout, u"Permission expires"_s, u"visaExpiryField"_s, today,
                           existing ? existing->visaExpiresOn : std::nullopt, this);

    m_salary =
        FormField::add(layout, {.label = u"Salary stated on the CoS (a year)"_s, .name = u"cosSalaryField"_s}, this);
    // The pound sign is a label laid over the field, so it is not part of the text that is
    // validated and converted. The left text margin moves the typed figure clear of it.
    auto *pound = new QLabel(u"£ "_s, m_salary->edit());
    pound->setProperty("role", u"subdued"_s);
    m_salary->edit()->setTextMargins(QFontMetrics(m_salary->edit()->font()).horizontalAdvance(u"£ "_s) + 4, 0, 0, 0);
    pound->move(8, 0);
    pound->setFixedHeight(m_salary->edit()->sizeHint().height());
    m_salary->edit()->setMaxLength(32);
    m_salary->edit()->setText(existing ? salaryText(existing->cosSalaryPence) : QString());
    m_hours =
        FormField::add(layout, {.label = u"Hours stated on the CoS (a week)"_s, .name = u"cosHoursField"_s}, this);
    m_hours->edit()->setMaxLength(32);
    m_hours->edit()->setText(existing ? hoursText(existing->cosHoursPerWeek) : QString());

    layout->addWidget(formCaption(u"Notes"_s, this));
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(u"sponsorshipNotesField"_s);
    m_notes->setTabChangesFocus(true);
    const int line = QFontMetrics(m_notes->font()).lineSpacing();
    m_notes->setMinimumHeight(2 * line + 16);
    m_notes->setMaximumHeight(3 * line + 16);
    m_notes->setPlainText(existing ? existing->notes : QString());
    layout->addWidget(m_notes);

    m_save =
        DialogButtons::add(layout, this, {.cancelName = u"cancelSponsorship"_s, .confirmName = u"saveSponsorship"_s})
            .confirm;
    connect(m_save, &QPushButton::clicked, this, &SponsorshipFormDialog::submit);
    // Connected after the starting texts are set, so filling the form does not run refresh() on
    // half-built fields; the single call below sets the first state.
    for (QLineEdit *edit : {m_cos, m_salary->edit(), m_hours->edit()})
        connect(edit, &QLineEdit::textChanged, this, &SponsorshipFormDialog::refresh);
    refresh();
    // Comes last, when the fields and their starting values are all in place.
    DiscardGuard::install(this);
}

QCoro::Task<std::optional<SponsorshipFormResult>> SponsorshipFormDialog::ask(QWidget *parent,
                                                                             QList<EmployeeModel> staff, QDate today,
                                                                             std::optional<SponsorshipModel> existing)
{
    QPointer<SponsorshipFormDialog> dialog = new SponsorshipFormDialog(staff, today, existing, parent);
    std::optional<SponsorshipFormResult> answer;
    // The handler writes into the coroutine's frame, which is still alive during the wait.
    // submit() fills the result before it accepts, so the value is ready when this runs.
    connect(dialog, &QDialog::accepted, dialog, [&answer, dialog] { answer = dialog->result(); });
    co_await DialogAwait::openAndAwait(dialog);
    co_return answer;
}

QString SponsorshipFormDialog::salaryText(const std::optional<qint64> &pence)
{
    return penceToDecimalCurrency(pence);
}

QString SponsorshipFormDialog::hoursText(const std::optional<double> &hours)
{
    if (!hours)
        return QString();
    // The shortest form that reads back as the same number, with ".0" added to whole ones: 40
    // becomes "40.0" and 37.5 stays "37.5". Text with an exponent, inf or nan is left as it is,
    // since a suffix would spoil it.
    QString text = QString::number(*hours, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf"_s) && !text.contains(u"nan"_s))
        text += u".0"_s;
    return text;
}

std::optional<QString> SponsorshipFormDialog::salaryError() const
{
    return validateOptionalPayField(m_salary->edit()->text());
}

std::optional<QString> SponsorshipFormDialog::hoursError() const
{
    return validateOptionalHoursField(m_hours->edit()->text());
}

bool SponsorshipFormDialog::isValid() const
{
    // The certificate number is the one text that must be filled in. The dates, route and notes
    // play no part, and the worker counts only when adding, as a correction cannot change it.
    return !m_cos->text().trimmed().isEmpty() && !salaryError() && !hoursError() && (!m_adding || m_employeeId);
}

SponsorshipFormResult SponsorshipFormDialog::currentResult() const
{
    const QString salary = m_salary->edit()->text().trimmed();
    const QString hours = m_hours->edit()->text().trimmed();
    SponsorshipFormResult r;
    // Left empty for a correction, whose worker is fixed.
    r.employeeId = m_adding ? m_employeeId : std::nullopt;
    r.route = m_route;
    r.cosNumber = m_cos->text().trimmed();
    // With no day chosen this is a null QDate, while the expiry stays an empty optional.
    r.startedOn = m_start->date().value_or(QDate());
    r.visaExpiresOn = m_expiry->date();
    // A blank field means not stated, so it becomes no value and not zero; the hours below follow
    // the same rule.
    r.salaryPence = salary.isEmpty() ? std::nullopt : decimalCurrencyToPence(salary);
    if (!hours.isEmpty())
        r.hoursPerWeek = hours.toDouble();
    r.notes = m_notes->toPlainText().trimmed();
    return r;
}

void SponsorshipFormDialog::refresh()
{
    // No error is passed on as an empty string, so a message goes away once its field is
    // corrected.
    m_salary->setError(salaryError().value_or(QString()));
    m_hours->setError(hoursError().value_or(QString()));
    m_save->setEnabled(isValid());
}

void SponsorshipFormDialog::submit()
{
    // The button is disabled while the form is invalid; the test is repeated so that a call by
    // another way cannot accept such a form.
    if (!isValid())
        return;
    // Has to come before accept(), which emits accepted at once and so runs the handler in ask()
    // that reads the result.
    m_result = currentResult();
    accept();
}
