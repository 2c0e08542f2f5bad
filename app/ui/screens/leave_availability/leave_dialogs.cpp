/*
 * Builds the leave manager's dialogs and the helper functions for their dates and paid amounts.
 * The range picker keeps its two calendars in order and hands the confirmed pair to a callback;
 * the Add Leave dialog opens that picker, takes the range through setRange() and checks its input
 * in add(). Only a passing check fills the shared Values and accepts the dialog, so whoever holds
 * that pointer must look at the dialog's result before reading it. The constructors finish by
 * running their own state check once, because the signals that normally drive it have not fired
 * yet.
 */
#include "app/ui/screens/leave_availability/leave_dialogs.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/ui/screens/leave_availability/leave_texts.h"
#include "app/ui/widgets/discard_guard.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/snack_bar.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;

namespace leaveui {

QLabel *dialogTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(u"leaveDialogTitle"_s);
    title->setTextFormat(Qt::PlainText);
    title->setProperty("role", u"dialogTitle"_s);
    return title;
}

QString rangeText(const QDate &start, const QDate &end)
{
    // Both ends count: 5 to 7 March is 3 days, and a range that starts and ends on one day is 1,
    // the only count that takes the singular.
    const qint64 days = inclusiveRangeDayCount(start, end);
    return DateText::format(start, DateText::DayPadded, DateText::British) + u" — "_s
           + DateText::format(end, DateText::DayPadded, DateText::British) + u" ("_s + QString::number(days)
           + (days == 1 ? u" day)"_s : u" days)"_s);
}

std::pair<QDate, QDate> pickerSpan(const QDate &today, const std::optional<std::pair<QDate, QDate>> &current)
{
    // With today at 1 March 2026 and no current range this gives 1 March 2025 to 29 February 2028.
    // The current range is passed in so that an older booking can still be selected in the
    // calendars.
    const DateBounds bounds =
        current ? pickerBounds(today, 365, 730, current->first, current->second) : pickerBounds(today, 365, 730);
    return {bounds.earliest, bounds.latest};
}

QString paidAmountHelp(const QString &unit, double minimumHours)
{
    return unit == u"hours" ? u"Must be a multiple of "_s + trimNum(minimumHours) + u" hours"_s
                            : u"Deducted from the holiday balance"_s;
}

// Returns the line edit beside the form field, since the caller needs the field to show or hide
// the whole row and the edit to read the text. The name is a stem: "addLeavePaid" names the
// children "addLeavePaidEdit" and "addLeavePaidUnit".
std::pair<FormField *, QLineEdit *> paidAmountField(const QString &unit, const QString &help, const QString &name,
                                                    QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(row);
    edit->setObjectName(name + u"Edit"_s);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    line->addWidget(edit, 1);
    auto *suffix = new QLabel(unit, row);
    suffix->setObjectName(name + u"Unit"_s);
    suffix->setProperty("role", u"subdued"_s);
    line->addWidget(suffix);
    return {new FormField(row, {.label = u"Paid amount"_s, .name = name, .help = help}, parent), edit};
}

std::optional<QString> paidAmountProblem(const QString &text, const QString &unit, double minimumHours)
{
    // The number check comes first because the multiple check needs a value. Zero passes the first
    // check. Only hours are held to the minimum: with a minimum of 4, 8 is accepted and 6 refused,
    // while in any other unit 6 is accepted.
    const std::optional<double> amount = parsePaidAmount(text);
    if (!amount || *amount < 0)
        return u"Enter a valid paid amount."_s;
    if (unit == u"hours" && !isMultipleOf(*amount, minimumHours))
        return u"Paid hours must be a multiple of "_s + trimNum(minimumHours) + u"."_s;
    return std::nullopt;
}

} // namespace leaveui

namespace {

QPushButton *dialogButton(const QString &text, const QString &name, const QString &variant, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("variant", variant);
    // Push buttons in a QDialog are auto-default, so Enter in a line edit would press one of them.
    // Turned off here, Enter in the paid amount neither adds nor cancels.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// --- the range picker ----------------------------------------------------------------------------

LeaveRangePickerDialog::LeaveRangePickerDialog(std::optional<std::pair<QDate, QDate>> current,
                                               std::function<void(QDate, QDate)> picked, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"leaveRangePicker"_s);
    setWindowTitle(u"Choose dates"_s);
    const auto span = leaveui::pickerSpan(AppClock::today(), current);
    const QDate first = span.first;
    const QDate last = span.second;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(leaveui::dialogTitle(u"Choose dates"_s, this));
    auto *row = new QHBoxLayout();
    // Captures the constructor's locals by reference, so it may only be called while the
    // constructor runs.
    auto column = [&](const QString &caption, const QString &name, const QDate &selected) {
        auto *box = new QVBoxLayout();
        auto *label = new QLabel(caption, this);
        label->setProperty("role", u"semibold"_s);
        box->addWidget(label);
        auto *calendar = new QCalendarWidget(this);
        calendar->setObjectName(name);
        // The range is set before the selection, because a calendar moves a selected date that
        // lies outside its range to the nearest end.
        calendar->setDateRange(first, last);
        calendar->setSelectedDate(selected);
        box->addWidget(calendar);
        row->addLayout(box);
        return calendar;
    };
    const QDate today = AppClock::today();
    m_first = column(u"First day"_s, u"leaveRangeFirst"_s, current ? current->first : today);
    m_last = column(u"Last day"_s, u"leaveRangeLast"_s, current ? current->second : today);
    layout->addLayout(row);
    auto *hint = new QLabel(this);
    hint->setObjectName(u"leaveRangeHint"_s);
    hint->setProperty("role", u"fieldError"_s);
    layout->addWidget(hint);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = dialogButton(u"Cancel"_s, u"leaveRangeCancel"_s, u"text"_s, this);
    m_ok = dialogButton(u"OK"_s, u"leaveRangeOk"_s, u"filled"_s, this);
    buttons->addWidget(cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    // Captures by value, unlike the column helper, because copies of it live on in the signal
    // connections after the constructor has returned.
    auto check = [this, hint] {
        const bool ordered = m_first->selectedDate() <= m_last->selectedDate();
        m_ok->setEnabled(ordered);
        hint->setText(ordered ? QString() : u"The last day is before the first."_s);
    };
    // Moving the first day past the last pulls the last day along: with 10 to 12 March shown,
    // choosing 15 as the first day gives 15 to 15. The other way round nothing is corrected; a
    // last day before the first turns OK off and shows the hint.
    connect(m_first, &QCalendarWidget::selectionChanged, this, [this, check] {
        if (m_last->selectedDate() < m_first->selectedDate())
            m_last->setSelectedDate(m_first->selectedDate());
        check();
    });
    connect(m_last, &QCalendarWidget::selectionChanged, this, check);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Tied to accepted, so Cancel and Esc never reach the callback. The dates are read at that
    // moment from the calendars, and an empty callback is allowed.
    connect(this, &QDialog::accepted, this, [this, picked = std::move(picked)] {
        if (picked)
            picked(m_first->selectedDate(), m_last->selectedDate());
    });
    // Sets OK and the hint for the dates the dialog opens with, which may have come from the
    // caller.
    check();
}

LeaveRangePickerDialog *LeaveRangePickerDialog::pick(QWidget *parent, std::optional<std::pair<QDate, QDate>> current,
                                                     std::function<void(QDate, QDate)> picked)
{
    // The dialog deletes itself on closing, so the returned pointer is good only while it is open.
    // open() returns at once; the answer arrives through the callback.
    auto *dialog = new LeaveRangePickerDialog(std::move(current), std::move(picked), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

// --- Add Leave -----------------------------------------------------------------------------------

AddLeaveDialog::AddLeaveDialog(QString unit, double minimumHours, QWidget *parent)
    : QDialog(parent)
    , m_values(std::make_shared<Values>())
    , m_unit(std::move(unit))
    , m_minimumHours(minimumHours)
{
    setObjectName(u"addLeaveDialog"_s);
    setWindowTitle(u"Add Leave"_s);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(leaveui::dialogTitle(u"Add Leave"_s, this));

    m_type = new QComboBox(this);
    // The first text is shown, the second is stored as item data and is what refresh() and add()
    // compare and send. Annual stands first and so is the choice at opening.
    const QList<std::pair<QString, QString>> types = {{u"Annual (holiday)"_s, u"annual"_s},
                                                      {u"Sick"_s, u"sick"_s},
                                                      {u"Unpaid"_s, u"unpaid"_s},
                                                      {u"Family / parental"_s, u"family"_s},
                                                      {u"Other"_s, u"other"_s}};
    for (const auto &[label, value] : types)
        m_type->addItem(label, value);
    layout->addWidget(new FormField(m_type, {.label = u"Leave type"_s, .name = u"addLeaveType"_s}, this));

    auto *datesRow = new QWidget(this);
    auto *dates = new QHBoxLayout(datesRow);
    dates->setContentsMargins(0, 0, 0, 0);
    m_dates = new QLabel(u"No dates selected"_s, datesRow);
    m_dates->setObjectName(u"addLeaveDates"_s);
    m_dates->setTextFormat(Qt::PlainText);
    dates->addWidget(m_dates, 1);
    m_pick = dialogButton(u"Pick"_s, u"addLeavePick"_s, u"text"_s, datesRow);
    dates->addWidget(m_pick);
    layout->addWidget(new FormField(datesRow, {.label = u"Dates"_s, .name = u"addLeaveDatesRow"_s}, this));

    // Reads m_unit, since the parameter was moved into it in the initialiser list.
    std::tie(m_paidField, m_paid) =
        leaveui::paidAmountField(m_unit, leaveui::paidAmountHelp(m_unit, minimumHours), u"addLeavePaid"_s, this);
    layout->addWidget(m_paidField);

    m_trackedOnly = new QLabel(u"Tracked only — not deducted from the holiday balance."_s, this);
    m_trackedOnly->setObjectName(u"addLeaveTrackedOnly"_s);
    m_trackedOnly->setProperty("role", u"subdued"_s);
    layout->addWidget(m_trackedOnly);

    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(u"addLeaveNote"_s);
    // Room for two lines of text plus 16 pixels for the frame and margins.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 2 + 16);
    layout->addWidget(new FormField(m_note, {.label = u"Note (optional)"_s, .name = u"addLeaveNoteField"_s}, this));

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = dialogButton(u"Cancel"_s, u"addLeaveCancel"_s, u"text"_s, this);
    m_add = dialogButton(u"Add"_s, u"addLeaveAdd"_s, u"filled"_s, this);
    buttons->addWidget(cancel);
    buttons->addWidget(m_add);
    layout->addLayout(buttons);

    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // The picker gets a current range only once both days are set, and otherwise starts on today.
    // It is a child of this dialog, so its callback cannot outlive the object it captures.
    connect(m_pick, &QPushButton::clicked, this, [this] {
        std::optional<std::pair<QDate, QDate>> current;
        if (m_start && m_end)
            current = std::pair(*m_start, *m_end);
        LeaveRangePickerDialog::pick(this, current, [this](QDate a, QDate b) { setRange(a, b); });
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &AddLeaveDialog::add);
    // Filling the type box changed its index before the signal was connected, so the first
    // visibility of the paid field has to be set by hand.
    refresh();
    // The guard is given the two dates as its state, with an empty string for a day not yet
    // picked.
    DiscardGuard::install(this, [this] {
        return QStringList{m_start ? m_start->toString(Qt::ISODate) : QString(),
                           m_end ? m_end->toString(Qt::ISODate) : QString()};
    });
}

void AddLeaveDialog::setRange(const QDate &start, const QDate &end)
{
    // Takes the range as given; the order of the days is ensured by the picker, which offers OK
    // only for an ordered pair.
    m_start = start;
    m_end = end;
    m_dates->setText(leaveui::rangeText(start, end));
}

void AddLeaveDialog::refresh()
{
    // Exactly one of the two lines shows. Text typed in the paid field stays there while hidden,
    // and add() ignores it for the other types.
    const bool annual = m_type->currentData().toString() == u"annual";
    m_paidField->setVisible(annual);
    m_trackedOnly->setVisible(!annual);
}

void AddLeaveDialog::add()
{
    // The dates are checked before the amount, so one message shows at a time and the dialog stays
    // open with its input.
    if (!m_start || !m_end) {
        SnackBar::show(this, u"Please pick a date range."_s);
        return;
    }
    const QString type = m_type->currentData().toString();
    // Stays unset for types other than annual, which tells the receiver that nothing is to be
    // deducted.
    std::optional<double> paid;
    if (type == u"annual") {
        if (const std::optional<QString> problem = leaveui::paidAmountProblem(m_paid->text(), m_unit, m_minimumHours)) {
            SnackBar::show(this, *problem);
            return;
        }
        paid = leaveui::parsePaidAmount(m_paid->text());
    }
    *m_values = Values{type, *m_start, *m_end, paid, m_note->toPlainText().trimmed()};
    // Comes after the values are written, because accepting is what lets the waiting caller read
    // them.
    accept();
}
