/*
 * Lists staff with their contract status, and edits and prints one member's contract terms on a
 * page opened over the list. Opening a row gives the manager page a copy of the employee and the
 * list's own source; the page holds the edited status, hours and end date apart from the employee
 * as opened. Saving validates the form and sends the edited values, while printing uses the
 * employee as opened. Both are coroutines that set a busy flag, call refresh(), and check after
 * the wait that the page still exists. Once the page closes, the list puts its title back on the
 * shell's bar.
 */
#include "app/ui/screens/compliance/contracts_list_screen.h"

#include "app/base/app_clock.h"
#include "app/base/user_facing_error.h"
#include "app/services/core/date_text.h"
#include "app/services/core/money.h"
#include "app/services/core/organisation_field_conversions.h"
#include "app/services/core/reports/data_protection_report_rows.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/logger_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/staff_records/employee_form_state.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/screens/compliance/contracts_source.h"
#include "app/ui/screens/compliance/data_protection_widgets.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/staff_list_widget.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Days either side of today that the end date picker offers. With today at 1 July 2025 they reach
// from 1 July 2024 to 30 June 2030: 1825 is five times 365, so a leap day in between takes one day
// off the five years.
constexpr int kContractPickerDaysBack = 365;
constexpr int kContractPickerDaysAhead = 1825;
constexpr int kContractPushWarningMs = 6000;

QString contractEndWording(const std::optional<QDate> &day)
{
    return day ? DateText::format(*day, DateText::NumericDay) : u"Not Set (Indefinite)"_s;
}

QString contractMoney(double pounds)
{
    // Rounds to whole pence rather than truncating, because the product can fall just under the
    // true value: 19.99 * 100.0 is slightly below 1999 in binary, and a plain cast would give
    // 1998.
    return Money::format(std::llround(pounds * 100.0), u"GBP"_s);
}

using ContractOutcomeSlot = std::shared_ptr<std::optional<ContractSaveOutcome>>;

/// The save as the message bar's action runs it: a save that wrote nothing fails with the outcome's words.
QCoro::Task<void> contractSaving(ContractsSource *source, ContractTerms terms, ContractOutcomeSlot outcome)
{
    *outcome = co_await source->saveContract(std::move(terms));
    // The outcome is stored before this check, so the shared slot is filled even when the save is
    // reported as a failure by the throw.
    if ((*outcome)->status != ContractSaveOutcome::Status::saved)
        throw UserFacingError((*outcome)->message);
}

std::function<QCoro::Task<void>()> contractSaveTask(ContractsSource *source, ContractTerms terms,
                                                    ContractOutcomeSlot outcome)
{
    // The lambda is not a coroutine; it copies its captures into the parameters of
    // contractSaving(), so a running save does not depend on the function object staying alive.
    // The source is held as a bare pointer and must outlive the save.
    return [source, terms, outcome] { return contractSaving(source, terms, outcome); };
}

/// A save that wrote nothing is shown in the outcome's own words (the failure carries them).
ScreenAction::Report contractSaveReport()
{
    return {.logText = u"Could not save the contract details"_s};
}

ScreenAction::Printer contractPrinter(ContractsSource *source)
{
    return [source](PdfReportRequest r, QString fileName) {
        return source->printReport(std::move(r), std::move(fileName));
    };
}

} // namespace

// The order matters within a run: the combo box is filled from this list and its index is turned
// back into a status through the same list. The list screen also compares with the exact word
// "Active".
const QStringList &contracts::statuses()
{
    static const QStringList list{u"Active"_s, u"Expired"_s, u"Suspended"_s, u"Notice Period"_s};
    return list;
}

QString contracts::hoursText(double hours)
{
    // The shortest form that reads back as the same number: 37.5 stays "37.5", while 40 comes out
    // as "40" and gets ".0" to read "40.0". Exponent forms, infinity and NaN are left as they are,
    // since a suffix would spoil them.
    QString text = QString::number(hours, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(hours) && !text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

QString contracts::statusLine(const EmployeeModel &employee)
{
    return u"Status: "_s + employee.contractStatus();
}

QString contracts::documentName(const QString &name, const QDate &day)
{
    return u"contract-"_s + dpui::fileNamePart(name) + u'-' + DateText::format(day, DateText::IsoDay) + u".pdf"_s;
}

// --- the contract manager -------------------------------------------------------------------------------

ContractManager::ContractManager(EmployeeModel employee, ContractsSource &source, QWidget *parent)
    : ShellScreen(parent)
    , m_opened(std::move(employee))
    , m_source(source)
    , m_status(m_opened.contractStatus())
    , m_hours(m_opened.contractHours())
    , m_print(new QAction(this))
{
    // The initialisers above read the status and hours from m_opened, not from the parameter,
    // which has been moved from by then.
    setObjectName(u"contractManager"_s);
    setScreenTitle(m_opened.name() + u" - Contract"_s);
    // A missing or invalid stored date leaves m_endDate empty, which the button words as not set.
    if (m_opened.serviceEndDate() && m_opened.serviceEndDate()->isValid())
        m_endDate = EmployeeForm::storedDate(*m_opened.serviceEndDate());

    m_print->setObjectName(u"contractPrint"_s);
    m_print->setIcon(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 20));
    m_print->setText(u"Print particulars"_s);
    m_print->setToolTip(u"Print particulars"_s);
    connect(m_print, &QAction::triggered, this, [this] { print(); });
    setScreenActions({m_print});

    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = dpui::scrollingColumn(&column, u"contractColumn"_s);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(4);
    auto *form = new QWidget();
    form->setObjectName(u"contractForm"_s);
    form->setMaximumWidth(640);
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(4);

    // Contract status: a stored value outside the four is named, and nothing is chosen until one is.
    m_statusBox = new QComboBox();
    m_statusBox->addItems(contracts::statuses());
    m_statusBox->setPlaceholderText(u"Choose a contract status"_s);
    // indexOf gives -1 for a status outside the list, and index -1 makes the combo box show its
    // placeholder. m_status still holds the stored text then, but validate() refuses the form
    // until a listed status is chosen.
    const qsizetype chosen = contracts::statuses().indexOf(m_status);
    m_statusBox->setCurrentIndex(int(chosen));
    m_statusField = new FormField(
        m_statusBox,
        {.label = u"Contract Status"_s,
         .name = u"contractStatus"_s,
         .help = chosen < 0 ? u"Stored as \""_s + m_status + u"\". Choose a contract status."_s : QString()},
        form);
    // Caps the help note at two lines of text plus 2 pixels, so a long stored status cannot
    // stretch the form. With a line spacing of 16 the cap is 34.
    if (auto *note = m_statusField->findChild<QLabel *>(u"contractStatusHelp"_s)) {
        note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 2);
    }
    // Connected after the first index is set, so filling the box does not count as a choice. A
    // choice replaces the stored status and hides the note about it.
    connect(m_statusBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_status = contracts::statuses().value(index);
        if (auto *note = m_statusField->findChild<QLabel *>(u"contractStatusHelp"_s))
            note->hide();
    });
    fields->addWidget(m_statusField);
    fields->addSpacing(12);

    m_hoursField = FormField::add(fields, {.label = u"Contracted Hours"_s, .name = u"contractHours"_s}, form);
    m_hoursField->edit()->setText(contracts::hoursText(m_hours));
    m_hoursField->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_hoursField->edit()->setMaxLength(12);

    // End of service: a calendar a year back and five years on, reaching far enough to hold the held day.
    auto *endRow = new QWidget();
    auto *endLayout = new QHBoxLayout(endRow);
    endLayout->setContentsMargins(0, 0, 0, 0);
    endLayout->setSpacing(8);
    m_endButton = new DateChoiceButton(u"contractEndDate"_s, endRow);
    m_endButton->setIcon(ShellIcons::icon(u"calendar_month"_s, ShellTheme::current().subdued, 20));
    m_endButton->setWording(contractEndWording);
    m_endButton->setFallback(AppClock::today());
    // The bounds are set before the date, so that a stored day outside the usual window is already
    // allowed for when the button receives it.
    rebound();
    m_endButton->setDate(m_endDate);
    endLayout->addWidget(m_endButton, 1);
    m_clearEnd = new QPushButton(u"Clear End Date"_s, endRow);
    m_clearEnd->setObjectName(u"contractClearEndDate"_s);
    m_clearEnd->setProperty("variant", u"text"_s);
    m_clearEnd->setAutoDefault(false);
    endLayout->addWidget(m_clearEnd);
    // The button's date is the source for m_endDate: each change is copied over, then the bounds
    // and the controls that depend on it are brought up to date.
    connect(m_endButton, &DateChoiceButton::dateChanged, this, [this] {
        m_endDate = m_endButton->date();
        rebound();
        refresh();
    });
    // Clearing only empties the button; the dateChanged handler above does the rest, including
    // hiding this button.
    connect(m_clearEnd, &QPushButton::clicked, this, [this] { m_endButton->setDate(std::nullopt); });
    fields->addWidget(new FormField(endRow, {.label = u"End of Service Date"_s, .name = u"contractEndDateField"_s}));
    fields->addSpacing(20);

    m_save = new QPushButton(u"Save Contract Details"_s, form);
    m_save->setObjectName(u"contractSave"_s);
    m_save->setProperty("variant", u"filled"_s);
    m_save->setAutoDefault(false);
    m_save->setMinimumHeight(44);
    // The spinner lies inside the save button and takes the place of its words while a save runs;
    // refresh() switches between the two.
    auto *saveLayout = new QHBoxLayout(m_save);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    m_saveSpinner = new BusySpinner(m_save, 18);
    saveLayout->addWidget(m_saveSpinner, 0, Qt::AlignCenter);
    m_saveSpinner->hide();
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    fields->addWidget(m_save);

    // The form fills the column up to its 640 px and sits in the middle of a wider window.
    auto *centre = new QHBoxLayout();
    // The 1:100:1 stretch gives the form nearly all of a narrow column: of 510 pixels, about 500
    // go to the form and 5 to each side. Beyond the form's maximum width the surplus goes to the
    // sides in equal parts.
    centre->addStretch(1);
    centre->addWidget(form, 100);
    centre->addStretch(1);
    column->addLayout(centre);
    column->addStretch(1);
    bodyLayout()->addWidget(scroll, 1);
    // Comes last because refresh() touches the clear button, the print action, the save button and
    // the spinner, which must all exist.
    refresh();
}

ContractManager::~ContractManager() = default;

// Works out the picker's range again from today and the held end date. Call it whenever m_endDate
// changes, or the range still follows the previous day.
void ContractManager::rebound()
{
    m_endButton->setBounds(
        pickerBounds(AppClock::today(), kContractPickerDaysBack, kContractPickerDaysAhead, m_endDate, m_endDate));
}

// Derives the state of the controls from m_endDate, m_saving and m_printing, so it has to run
// after a change to any of them. A running save blocks both actions; a running print blocks only
// another print.
void ContractManager::refresh()
{
    m_clearEnd->setVisible(m_endDate.has_value());
    m_print->setEnabled(!m_saving && !m_printing);
    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QString() : u"Save Contract Details"_s);
    m_saveSpinner->setVisible(m_saving);
}

// Checks both fields before returning, so both errors show at once, and clears the error of a
// field that has become valid. validateContractedHours() gives a message for bad hours and nothing
// for good ones.
bool ContractManager::validate()
{
    m_statusField->setError(m_statusBox->currentIndex() < 0 ? u"Choose a contract status"_s : QString());
    const std::optional<QString> hours = validateContractedHours(m_hoursField->edit()->text());
    m_hoursField->setError(hours.value_or(QString()));
    return m_statusBox->currentIndex() >= 0 && !hours;
}

// Moves the typed hours into m_hours, but only once the whole form is valid; the status and end
// date are already kept current by their signal handlers.
bool ContractManager::takeForm()
{
    if (!validate()) {
        FormField::refuseSave(this, [this] { validate(); });
        return false;
    }
    bool read = false;
    const double hours = m_hoursField->edit()->text().trimmed().toDouble(&read);
    // Text that passes validation but does not parse as a number is held as 0 hours.
    m_hours = read ? hours : 0;
    return true;
}

QCoro::Task<void> ContractManager::save()
{
    if (m_saving)
        co_return;
    if (!takeForm())
        co_return;

    // The page can be destroyed while the save is awaited, so no member may be touched afterwards
    // until this pointer has been checked.
    QPointer<ContractManager> self(this);
    m_saving = true;
    refresh();
    // The terms are a snapshot: edits made while the save runs do not reach it.
    const ContractTerms terms{
        .employeeId = m_opened.id(), .contractStatus = m_status, .contractHours = m_hours, .serviceEndDate = m_endDate};
    // Shared between this coroutine and the save task, because run() only reports success or
    // failure and the pushed flag is needed afterwards.
    const auto outcome = std::make_shared<std::optional<ContractSaveOutcome>>();
    const bool saved =
        co_await ScreenAction::run(this, contractSaveTask(&m_source, terms, outcome), contractSaveReport(), m_save);
    if (!self)
        co_return;
    m_saving = false;
    refresh();
    // After a failed save the page stays open with the entries in place, so the user can try
    // again.
    if (!saved || !*outcome)
        co_return;
    // Here the contract itself is saved and only the push to the other system did not go through,
    // so this is a warning and not a failure.
    if (!(*outcome)->pushed)
        SnackBar::show(this,
                       u"Saved in Tavrin, but Ostrail could not be updated. Their app access and billing still "
                       u"reflect the previous contract — please try again."_s,
                       SnackBar::Kind::warning, kContractPushWarningMs);
    PageOver::closeContaining(this);
}

// Prints m_opened, so edits on the form that are not saved do not appear on paper. The flags are
// checked first because a print may not start during a save or another print.
QCoro::Task<void> ContractManager::print()
{
    if (m_saving || m_printing)
        co_return;
    QPointer<ContractManager> self(this);
    m_printing = true;
    refresh();
    PdfReportRequest request;
    request.title = u"Contractual Particulars"_s;
    request.subtitle =
        m_opened.name() + u" · This is a statement of what Tavrin holds. It is not a contract of employment."_s;
    request.headers = {u"Item"_s, u"Recorded as"_s};
    request.landscape = false;
    request.emptyMessage = u"Nothing recorded for this employee."_s;
    // The rows are built once the organisation is read for the letterhead: the leave entitlement is in
    // its holiday unit (hours or days).
    const ScreenAction::Printer printer = [source = &m_source, opened = m_opened](PdfReportRequest r, QString name) {
        // Without an organisation the leave entitlement is worded in days. The lambda holds its
        // own copy of the employee and does not use the page, which may close while the report is
        // being made.
        const QString unit = r.organization ? r.organization->holidayUnit() : u"days"_s;
        r.sections = {PdfReportSection{QString(), reportrows::buildContractParticularsRows(
                                                      opened, DateText::pattern(DateText::Day), contractMoney, unit)}};
        return contractPrinter(source)(std::move(r), std::move(name));
    };
    co_await ScreenAction::printReport(
        this, request, contracts::documentName(m_opened.name(), AppClock::today()), printer,
        {.logText = u"Could not print the particulars"_s, .messagePrefix = u"Could not print the particulars - "_s},
        m_print);
    // A save can finish and close the page during a print, so the page is checked before its flag
    // is reset.
    if (!self)
        co_return;
    m_printing = false;
    refresh();
}

// --- the list -------------------------------------------------------------------------------------------

ContractsListScreen::ContractsListScreen(QWidget *parent, ContractsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : ContractsSource::instance())
{
    // A source passed in is used in place of the shared one. It is kept by reference and handed on
    // to each manager page, so it must outlive both.
    setObjectName(u"contractsListScreen"_s);
    setScreenTitle(u"Contracts"_s);
    m_list = new StaffListWidget({.subtitleBuilder = [](const EmployeeModel &e) { return contracts::statusLine(e); },
                                  .subtitleTone =
                                      [](const EmployeeModel &e) {
                                          // The match is exact: any other text, an empty status
                                          // included, gets the error tone.
                                          return e.contractStatus() == u"Active"_s
                                                     ? StaffListWidget::SubtitleTone::success
                                                     : StaffListWidget::SubtitleTone::error;
                                      },
                                  .onOpen = [this](const EmployeeModel &e) { openManager(e); },
                                  .selectionMode = false,
                                  .initialSelectedIds = {},
                                  .feed = [](QObject *owner) { return OrgDirectory::instance().liveEmployees(owner); }},
                                 this);
    bodyLayout()->addWidget(m_list, 1);
}

ContractsListScreen::~ContractsListScreen() = default;

// Must run before the contracts screen is asked for by its key. Screens made this way get no
// source of their own and use the shared one.
void ContractsListScreen::registerForContracts()
{
    ScreenRegistry::registerScreen(AppScreen::contracts, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new ContractsListScreen(parent);
    });
}

// Takes the employee by value, so the page does not depend on the list's row, which a live update
// may replace while the page is open.
QCoro::Task<void> ContractsListScreen::openManager(EmployeeModel employee)
{
    QPointer<ContractsListScreen> self(this);
    co_await PageOver::open(this, new ContractManager(std::move(employee), m_source), u"Contracts"_s);
    if (!self)
        co_return;
    self->restoreAppBar();
}

void ContractsListScreen::restoreAppBar()
{
    // The page published its own title to the shell's bar on a narrow window; once it has gone (after the
    // current event), the list's title and actions go back there.
    QTimer::singleShot(0, this, [this] {
        // The timer is bound to this screen, so nothing runs if the screen goes first. The bar is
        // cleared before the title is set, as clearing afterwards would wipe what the list has
        // just published; with no controller in scope there is nothing to restore.
        if (ShellAppBarController *controller = ShellAppBarScope::maybeOf(this)) {
            controller->clear();
            setScreenTitle(u"Contracts"_s);
        }
    });
}
