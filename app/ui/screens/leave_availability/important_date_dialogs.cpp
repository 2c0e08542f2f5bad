/*
 * Builds three dialogs for important dates: one that collects a day or range with a requirement
 * and staff, one that changes the staff assigned to a date, and a full form that saves through a
 * callback. The first two leave their result in shared objects for the caller and do no saving
 * themselves. The full form stays open while its callback runs and closes when that succeeds. They
 * share the staff picker and the small widget builders, and the two dialogs with a date field
 * choose days through pickOneDate(), which returns at once and reports later, so its callbacks
 * check that their dialog still exists.
 */
#include "app/ui/screens/leave_availability/important_date_dialogs.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/ui/widgets/discard_guard.h"
#include "app/ui/widgets/date_picker_dialog.h"

#include "app/services/live/live_value.h"
#include "app/ui/screens/leave_availability/important_dates_manager_screen.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/staff_list_widget.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace importantdates {

// The order matters: ImportantDateDialog fills its type box from this list and turns a chosen
// index back into a type with at(), so box and list must keep the same positions.
const QStringList &typeOptions()
{
    static const QStringList types{u"Appointment"_s, u"Family Visit"_s, u"Authority Visit"_s, u"Birthday"_s,
                                   u"Other"_s};
    return types;
}

// A text that matches none of the four names gets the "event" icon, which is also how "Other" gets
// its icon.
QString typeIcon(const QString &type)
{
    if (type == u"Appointment"_s)
        return u"calendar_month"_s;
    if (type == u"Family Visit"_s)
        return u"people"_s;
    if (type == u"Authority Visit"_s)
        return u"shield"_s;
    if (type == u"Birthday"_s)
        return u"cake"_s;
    return u"event"_s;
}

} // namespace importantdates

namespace {

// The callback receives a list of ids that the dialogs store as the whole selection, replacing the
// one before. `selected` fills the picker at the start and does not pass through `changed` here,
// so a caller must set its own copy to the same ids.
StaffListWidget *importantDatePicker(const QStringList &selected, std::function<void(const QStringList &)> changed,
                                     QWidget *parent)
{
    StaffListWidget::Options options;
    options.selectionMode = true;
    options.initialSelectedIds = selected;
    options.onSelectionChanged = std::move(changed);
    options.feed = [](QObject *owner) { return OrgDirectory::instance().liveEmployees(owner); };
    auto *picker = new StaffListWidget(options, parent);
    return picker;
}

QPushButton *importantDateButton(const QString &text, const QString &name, const QString &variant, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("variant", variant);
    return button;
}

QLabel *importantDateTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(u"importantDateDialogTitle"_s);
    title->setTextFormat(Qt::PlainText);
    title->setProperty("role", u"dialogTitle"_s);
    return title;
}

/// Opens a calendar limited to [first, last] on `current` (window-modal, no nested event loop); `picked`
/// runs with the chosen day when the user confirms one, never when the calendar is cancelled.
void pickOneDate(QWidget *parent, const QString &title, const QDate &current, const QDate &first, const QDate &last,
                 std::function<void(const QDate &)> picked)
{
    // An invalid current day falls back to the first allowed one. A valid day is passed on as it
    // is, so callers should give one inside the limits.
    auto *dialog = new DatePickerDialog({.objectName = u"importantDateCalendarDialog"_s,
                                         .partPrefix = u"importantDateCalendar"_s,
                                         .title = title,
                                         .initial = current.isValid() ? current : first,
                                         .minimum = first,
                                         .maximum = last},
                                        parent);
    QObject::connect(dialog, &DatePickerDialog::picked, dialog,
                     [picked = std::move(picked)](const QDate &day) { picked(day); });
    // open() returns before a day is chosen, so code after a pickOneDate() call cannot rely on a
    // result; whatever depends on the day belongs in `picked`.
    dialog->open();
}

} // namespace

// --- the range dialog ----------------------------------------------------------------------------

ImportantDateRangeDialog::ImportantDateRangeDialog(QSize windowSize, QWidget *parent)
    : QDialog(parent)
    , m_values(std::make_shared<Values>())
{
    // m_values exists from the start but is filled only by add(), so after a cancel it still holds
    // its default values.
    setObjectName(u"addImportantDateDialog"_s);
    setWindowTitle(u"Add Important Date"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(importantDateTitle(u"Add Important Date"_s, this));

    m_range = new QLineEdit(this);
    m_range->setReadOnly(true);
    m_range->setPlaceholderText(u"Select date or range"_s);
    m_range->addAction(ShellIcons::icon(u"calendar_month"_s, palette().color(QPalette::Text)),
                       QLineEdit::LeadingPosition);
    m_range->setCursor(Qt::PointingHandCursor);
    // The field is read-only and works as a button: eventFilter() turns a mouse press on it into
    // pickRange().
    m_range->installEventFilter(this);
    m_rangeField = new FormField(m_range, {.label = u"Date Range"_s, .name = u"importantDateRange"_s}, this);
    layout->addWidget(m_rangeField);

    m_requirement = new QPlainTextEdit(this);
    m_requirement->setPlaceholderText(
        u"e.g., \"Nurse Only\" restricts this date to staff with that job title. Leave blank for no restriction."_s);
    // Room for two lines of text plus 18 pixels: a line spacing of 16 gives a height of 50.
    m_requirement->setFixedHeight(m_requirement->fontMetrics().lineSpacing() * 2 + 18);
    // Tab moves on to the next widget instead of putting a tab character into the text.
    m_requirement->setTabChangesFocus(true);
    layout->addWidget(new FormField(
        m_requirement, {.label = u"Special Requirement (optional)"_s, .name = u"importantDateRequirement"_s}, this));

    auto *staffLabel = new QLabel(u"Assign staff (optional)"_s, this);
    staffLabel->setProperty("role", u"bold"_s);
    layout->addWidget(staffLabel);
    m_picker = importantDatePicker(
        {}, [this](const QStringList &ids) { m_selection = ids; }, this);
    layout->addWidget(m_picker, 1);

    auto *row = new QHBoxLayout();
    row->addStretch();
    auto *cancel = importantDateButton(u"Cancel"_s, u"importantDateCancel"_s, u"text"_s, this);
    m_add = importantDateButton(u"Add"_s, u"importantDateAdd"_s, u"filled"_s, this);
    row->addWidget(cancel);
    row->addWidget(m_add);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, [this] { add(); });
    // The size follows the window less 128 pixels, within 320 to 500 wide and 360 to 560 high. A
    // window of 1000 by 600 gives 500 by 472; one 400 wide would leave 272, which is raised to
    // 320.
    resize(qMax(320, qMin(windowSize.width() - 128, 500)), qMax(360, qMin(windowSize.height() - 128, 560)));
}

// Returning true ends the handling of the press, so the line edit does not also react to it. Other
// events go on to QDialog.
bool ImportantDateRangeDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_range && event->type() == QEvent::MouseButtonPress) {
        pickRange();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// A single day is stored without an end: an invalid end, or one equal to the start, becomes
// nullopt. From 3 to 3 June leaves m_end empty, from 3 to 5 June keeps the 5th. Setting a range
// also clears the "Please select a date" error that add() may have shown.
void ImportantDateRangeDialog::setRange(const QDate &start, const QDate &end)
{
    m_start = start;
    m_end = end.isValid() && end != start ? std::optional(end) : std::nullopt;
    m_range->setText(importantdates::dateRangeLabel(m_start, m_end));
    m_rangeField->setError(QString());
}

void ImportantDateRangeDialog::pickRange()
{
    // The first day, then the last (the same day again for a single day).
    const QDate today = AppClock::today();
    // The calendars report after this method has returned, so the callbacks hold a QPointer and
    // stop if the dialog has gone. `today` is captured once so that both calendars end on the same
    // day, even if midnight passes between them.
    QPointer<ImportantDateRangeDialog> self(this);
    pickOneDate(
        this, u"First day"_s, m_start.value_or(today), today, today.addDays(365), [self, today](const QDate &start) {
            if (!self)
                return;
            // The last day cannot lie before the first. The calendar opens on the earlier end if
            // that still fits, otherwise on the new start: with an old end of 14 June, a start on
            // the 12th opens on the 14th and a start on the 20th opens on the 20th. The dialog
            // changes only when this second calendar is confirmed, so cancelling it keeps the
            // previous range whole.
            pickOneDate(self, u"Last day (the same day for one day)"_s, qMax(self->m_end.value_or(start), start), start,
                        today.addDays(365), [self, start](const QDate &end) {
                            if (self)
                                self->setRange(start, end);
                        });
        });
}

void ImportantDateRangeDialog::add()
{
    // The start day is the one required entry; an empty requirement or staff selection is
    // accepted.
    if (!m_start) {
        m_rangeField->setError(u"Please select a date"_s);
        return;
    }
    *m_values = Values{m_start, m_end, m_requirement->toPlainText(), m_selection};
    // Comes after the values are stored, because accept() emits the signals on which a caller may
    // read them.
    accept();
}

// --- the nomination dialog -----------------------------------------------------------------------

AssignStaffDialog::AssignStaffDialog(const ImportantDateModel &date, int windowWidth, QWidget *parent)
    : QDialog(parent)
    , m_selection(std::make_shared<QStringList>(date.assignedStaffIds()))
{
    setObjectName(u"assignStaffDialog"_s);
    setWindowTitle(u"Assign Staff"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(importantDateTitle(u"Assign Staff"_s, this));
    auto *line = new QLabel(date.type() + u": "_s + date.description(), this);
    line->setObjectName(u"assignStaffDate"_s);
    // The description is free text, so plain text format keeps something like "<b>" from being
    // read as markup.
    line->setTextFormat(Qt::PlainText);
    line->setProperty("role", u"bold"_s);
    layout->addWidget(line);
    // The picker's callback holds the shared list itself and not the dialog. It overwrites the
    // list at each change of selection, not on Save, so after a cancel the list can differ from
    // the assigned staff: a caller must use it only when the dialog was accepted.
    std::shared_ptr<QStringList> selection = m_selection;
    m_picker = importantDatePicker(
        *m_selection, [selection](const QStringList &ids) { *selection = ids; }, this);
    m_picker->setFixedHeight(400);
    layout->addWidget(m_picker, 1);
    auto *row = new QHBoxLayout();
    row->addStretch();
    auto *cancel = importantDateButton(u"Cancel"_s, u"assignStaffCancel"_s, u"text"_s, this);
    auto *save = importantDateButton(u"Save"_s, u"assignStaffSave"_s, u"filled"_s, this);
    row->addWidget(cancel);
    row->addWidget(save);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    setFixedWidth(qMax(320, qMin(windowWidth - 128, 500)));
}

// --- the full dialog -----------------------------------------------------------------------------

ImportantDateDialog::ImportantDateDialog(std::optional<ImportantDateModel> date, Save save, QWidget *parent)
    : QDialog(parent)
    , m_saveCallback(std::move(save))
    , m_id(date ? date->id() : QString())
    , m_type(date ? date->type() : u"Appointment"_s)
    , m_date(date ? date->date().date() : AppClock::today())
    , m_end(date && date->endDate() ? std::optional(date->endDate()->date()) : std::nullopt)
    , m_selection(date ? date->assignedStaffIds() : QStringList())
{
    // Without a date the form starts as a new entry: empty id, type "Appointment", today and no
    // end. The id is carried unchanged into the saved model, where an empty one marks an entry
    // that had none before.
    setObjectName(u"importantDateDialog"_s);
    const QString title = date ? u"Edit Date"_s : u"Add Important Date"_s;
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(importantDateTitle(title, this));

    m_typeBox = new QComboBox(this);
    for (const QString &type : importantdates::typeOptions())
        m_typeBox->addItem(ShellIcons::icon(importantdates::typeIcon(type), palette().color(QPalette::Text)), type);
    m_typeBox->setCurrentIndex(int(importantdates::typeOptions().indexOf(m_type))); // -1 keeps another type shown blank
    // activated fires on a choice by the user, not on setCurrentIndex(), so a type outside the
    // list stays in m_type and is saved unchanged unless another one is picked.
    connect(m_typeBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_type = importantdates::typeOptions().at(index);
    });
    layout->addWidget(new FormField(m_typeBox, {.label = u"Type"_s, .name = u"importantDateType"_s}, this));

    m_description = FormField::add(layout,
                                   {.label = u"Description"_s,
                                    .name = u"importantDateDescription"_s,
                                    .required = true,
                                    .help = u"Free text — shown on the rota grid star icon"_s},
                                   this);
    m_description->edit()->setText(date ? date->description() : QString());
    m_requirement =
        FormField::add(layout,
                       {.label = u"Staffing Requirement"_s,
                        .name = u"importantDateStaffing"_s,
                        .help = u"Optional. Write \"<Job title> Only\" (e.g. \"Nurse Only\", \"Security Guard Only\") "
                                u"and Auto-Fill will only "
                                "schedule staff with that role on this date. Any other text is a note, not a rule."_s},
                       this);
    m_requirement->edit()->setText(date ? date->requirement() : QString());

    m_dateButton = importantDateButton(QString(), u"importantDateDay"_s, u"text"_s, this);
    m_dateButton->setIcon(ShellIcons::icon(u"calendar_month"_s, palette().color(QPalette::ButtonText)));
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(); });
    layout->addWidget(new FormField(m_dateButton, {.label = u"Date"_s, .name = u"importantDateDayField"_s}, this));
    // Called for the button's text, which was created empty; it therefore has to come after
    // m_dateButton exists.
    setDate(m_date);

    auto *staffLabel = new QLabel(u"Assigned Staff (Optional)"_s, this);
    staffLabel->setProperty("role", u"bold"_s);
    layout->addWidget(staffLabel);
    m_picker = importantDatePicker(
        m_selection, [this](const QStringList &ids) { m_selection = ids; }, this);
    m_picker->setFixedHeight(200);
    layout->addWidget(m_picker);

    auto *row = new QHBoxLayout();
    row->addStretch();
    m_cancel = importantDateButton(u"Cancel"_s, u"importantDateDialogCancel"_s, u"text"_s, this);
    m_save = importantDateButton(u"Save"_s, u"importantDateDialogSave"_s, u"filled"_s, this);
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    layout->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // `this->` is needed because the constructor's parameter `save` hides the method of the same
    // name, and that parameter has already been moved into m_saveCallback.
    connect(m_save, &QPushButton::clicked, this, [this] { this->save(); });
    setFixedWidth(500);
    // The day, the end and the assigned staff are kept in members and not in an edit field, so
    // they are given to the guard as text. A missing end becomes an empty string, which keeps the
    // list at three entries.
    DiscardGuard::install(this, [this] {
        return QStringList{m_date.toString(Qt::ISODate), m_end ? m_end->toString(Qt::ISODate) : QString(),
                           m_selection.join(u',')};
    });
}

// An end before the new day is dropped, since the range would run backwards. For 10 to 14 June,
// moving the day to the 12th leaves 12 to 14 June, while moving it to the 20th leaves a single
// day.
void ImportantDateDialog::setDate(const QDate &date)
{
    m_date = date;
    if (m_end && *m_end < date)
        m_end.reset();
    m_dateButton->setText(DateText::format(date, DateText::DayPadded, DateText::British));
}

void ImportantDateDialog::pickDate()
{
    // Past days can be chosen here, unlike in the range dialog, so an existing entry can keep or
    // get an earlier day. A day confirmed while a save is running is ignored, because the model
    // being saved was already built with the old one.
    QPointer<ImportantDateDialog> self(this);
    pickOneDate(this, u"Date"_s, m_date, QDate(2000, 1, 1), QDate(2100, 1, 1), [self](const QDate &picked) {
        if (self && !self->m_saving)
            self->setDate(picked);
    });
}

// Sets the flag that save() and pickDate() test, along with the state of the inputs, so both must
// change through this method. It is called with false only after a failed save; after a successful
// one the dialog closes.
void ImportantDateDialog::setSaving(bool saving)
{
    m_saving = saving;
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_typeBox, m_description, m_requirement, m_dateButton, m_cancel, m_save})
        w->setEnabled(!saving);
    m_save->setText(saving ? u"Saving…"_s : u"Save"_s);
}

QCoro::Task<void> ImportantDateDialog::save()
{
    // A second call while the first is waiting ends here, so one form cannot start two saves at
    // once.
    if (m_saving)
        co_return;
    const QString description = m_description->edit()->text().trimmed();
    // Also clears the error of an earlier attempt once there is a description. Text made only of
    // spaces is trimmed to nothing and counts as missing.
    m_description->setError(description.isEmpty() ? u"Required"_s : QString());
    if (description.isEmpty())
        co_return;
    QPointer<ImportantDateDialog> self(this);
    setSaving(true);
    // The model is a copy of the form at this moment, with days stored as midnight, so later
    // changes in the dialog do not reach the running save.
    const ImportantDateModel built({.id = m_id,
                                    .date = QDateTime(m_date, QTime(0, 0)),
                                    .endDate = m_end ? std::optional(QDateTime(*m_end, QTime(0, 0))) : std::nullopt,
                                    .type = m_type,
                                    .description = description,
                                    .requirement = m_requirement->edit()->text().trimmed(),
                                    .assignedStaffIds = m_selection});
    // A coroutine lambda reads its captures from the lambda object, not from its own frame.
    // Keeping it in a local of save() makes `this` and `built` last across the co_await below.
    const std::function<QCoro::Task<void>()> saving = [this, built]() -> QCoro::Task<void> {
        QPointer<ImportantDateDialog> alive(this);
        co_await m_saveCallback(built);
        // The dialog may have been destroyed while the callback ran. accept() is reached only if
        // the callback finished without throwing, so a failed save leaves the form open.
        if (alive)
            accept();
    };
    const bool saved = co_await ScreenAction::run(
        this, saving,
        {.logText = u"Could not save an important date"_s, .messagePrefix = u"Failed to save important date: "_s});
    // After a failure the inputs are enabled again with their contents kept, so the user can
    // retry. `self` is tested first because the dialog may be gone by now.
    if (self && !saved)
        setSaving(false);
}
