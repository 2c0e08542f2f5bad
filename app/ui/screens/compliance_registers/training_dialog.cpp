/*
 * Builds a form for one training session, either blank or filled from an existing record, and
 * writes it through the registers source. The dates, the assigned staff ids and the saving flag
 * live in members, and whatever changes them calls refresh(), which brings the widgets back into
 * line. The two pickers open over the form without blocking and hand their result back through
 * setRange() and setAssigned() only when accepted. The staff load starts at the end of the
 * constructor and the save starts from its button; both are coroutines that check the dialog still
 * exists after waiting.
 */
#include "app/ui/screens/compliance_registers/training_dialog.h"

#include "app/base/app_clock.h"
#include "app/services/core/compliance_registers/compliance_register_display.h"
#include "app/services/core/date_text.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/screens/compliance_registers/compliance_registers_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/address_autocomplete_field.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/dialog_buttons.h"
#include "app/ui/widgets/discard_guard.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/flow_layout.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/staff_list_widget.h"
#include "app/ui/widgets/uk_date_edit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The text is forced to plain because captions can carry loaded data such as an error message, and
// markup in it must show as typed.
QLabel *trainingCaption(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("role", role);
    return label;
}

/// Picks a first and a last day inside [earliest, latest]; the last day never before the first.
class TrainingRangeDialog final : public QDialog
{
public:
    TrainingRangeDialog(const QDate &start, const QDate &end, const QDate &earliest, const QDate &latest,
                        QWidget *parent)
        : QDialog(parent)
    {
        setObjectName(u"trainingRangeDialog"_s);
        setWindowTitle(u"Training dates"_s);
        auto *layout = new QVBoxLayout(this);
        // Captures latest by reference, which is sound because the lambda is only called inside
        // this constructor.
        const auto dayRow = [this, layout, &latest](const QString &caption, const QString &name, const QDate &day,
                                                    const QDate &first) {
            layout->addWidget(trainingCaption(caption, u"semibold"_s, this));
            auto *edit = new UkDateEdit(day, this);
            edit->setObjectName(name);
            edit->setDisplayFormat(DateText::editFormat(DateText::DayPadded));
            edit->setCalendarPopup(true);
            edit->setDateRange(first, latest);
            layout->addWidget(edit);
            return edit;
        };
        m_from = dayRow(u"First day"_s, u"trainingRangeFrom"_s, start, earliest);
        // The last day starts with the current first day as its minimum, so the pair is in order
        // before anything is edited.
        m_to = dayRow(u"Last day"_s, u"trainingRangeTo"_s, end, start);
        // Raising the minimum also moves a last day that has fallen behind. With 8 to 10 June
        // chosen, setting the first day to 12 June pushes the last day to 12 June; setting it back
        // to 5 June leaves the last day at 12 June and only widens what can be chosen.
        connect(m_from, &QDateEdit::dateChanged, this, [this](const QDate &day) { m_to->setMinimumDate(day); });
        const DialogButtons buttons = DialogButtons::add(
            layout, this, {.confirmText = u"OK"_s, .confirmName = u"trainingRangeOk"_s, .confirmOnEnter = true});
        connect(buttons.confirm, &QPushButton::clicked, this, &QDialog::accept);
    }

    QDate first() const { return m_from->date(); }
    QDate last() const { return m_to->date(); }

private:
    UkDateEdit *m_from;
    UkDateEdit *m_to;
};

} // namespace

// The order matters towards the end: refresh() touches the date button, the chips layout and both
// dialog buttons, so they must all exist first. That first refresh() shows the loading bar, since
// no staff have arrived yet.
TrainingDialog::TrainingDialog(std::optional<TrainingModel> training, ComplianceRegistersSource &source,
                               QWidget *parent)
    : QDialog(parent)
    , m_training(std::move(training))
    , m_source(source)
{
    setObjectName(u"trainingDialog"_s);
    setWindowTitle(m_training ? u"Edit Training"_s : u"New Training"_s);
    // A new training, or one whose stored date is invalid, starts on today, so m_start holds a
    // usable day for the pickers and for save().
    m_start = m_training && m_training->date().isValid() ? m_training->date().date() : AppClock::today();
    if (m_training && m_training->endDate())
        m_end = m_training->endDate()->date();
    if (m_training)
        m_assigned = m_training->assignedStaffIds();

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(trainingCaption(windowTitle(), u"dialogTitle"_s, this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 8, 0);

    form->addWidget(trainingCaption(u"Training Name"_s, u"semibold"_s, content));
    m_name = new QLineEdit(m_training ? m_training->name() : QString(), content);
    m_name->setObjectName(u"trainingName"_s);
    form->addWidget(m_name);

    form->addWidget(trainingCaption(u"Date Range"_s, u"semibold"_s, content));
    m_dates = new QPushButton(content);
    m_dates->setObjectName(u"trainingDates"_s);
    m_dates->setProperty("variant", u"dateField"_s);
    m_dates->setIcon(ShellIcons::icon(u"date_range"_s, ShellTheme::current().subdued, 18));
    // Push buttons in a dialog are auto-default, so without this Enter in the name field could
    // open the date picker.
    m_dates->setAutoDefault(false);
    connect(m_dates, &QPushButton::clicked, this, &TrainingDialog::pickRange);
    form->addWidget(m_dates);

    form->addWidget(trainingCaption(u"Location"_s, u"semibold"_s, content));
    m_location = new AddressAutocompleteField({.initialValue = m_training ? m_training->location() : QString(),
                                               .maxLines = 1,
                                               .name = u"training-form-location"_s},
                                              content);
    form->addWidget(m_location);

    form->addWidget(trainingCaption(u"Assign Staff"_s, u"bold"_s, content));
    m_staffArea = new QWidget(content);
    m_chips = new FlowLayout(6, 6, m_staffArea);
    m_chips->setContentsMargins(0, 0, 0, 0);
    form->addWidget(m_staffArea);
    form->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    const DialogButtons buttons =
        DialogButtons::add(outer, this, {.cancelName = u"trainingCancel"_s, .confirmName = u"trainingSave"_s});
    m_cancel = buttons.cancel;
    m_save = buttons.confirm;
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // The width is the parent window's less 128, held between 320 and 500: a 1000 wide window
    // gives 500, a 500 wide one 372, and a 400 wide one 320. Only the width is fixed; the height
    // can still be changed.
    if (parent)
        setFixedWidth(std::clamp(parent->window()->width() - 128, 320, 500));
    resize(width(), 560);
    refresh();
    // The dates and the people live outside the fields, so the guard is told them as well.
    DiscardGuard::install(this, [this] {
        // A single day gives an empty second entry. The ids are joined in list order, so the same
        // people in another order produce a different text.
        return QStringList{m_start.toString(Qt::ISODate), m_end ? m_end->toString(Qt::ISODate) : QString(),
                           m_assigned.join(u',')};
    });
    loadStaff();
}

QCoro::Task<void> TrainingDialog::loadStaff()
{
    // The dialog may be closed and destroyed while the request is pending, so the members are
    // touched only after this pointer is checked.
    QPointer<TrainingDialog> self(this);
    OrgDirectory &directory = OrgDirectory::instance();
    const Partial<QList<EmployeeModel>> staff =
        co_await attempt(directory.fetchResolvedEmployees(), u"Could not load the staff for a training"_s);
    if (!self)
        co_return;
    // Only the staff list and its error are set here. The assigned ids stay as they are, so people
    // picked or removed during the load are kept.
    m_staff = staff.value();
    m_staffError = staff ? std::nullopt : std::optional<QString>(staff.error());
    refresh();
}

// Safe to call repeatedly: the fields keep their contents and only the staff area is rebuilt. That
// area shows one of three states, tested in this order: the load error, the loading bar, or the
// chips with the add button. In the first two the assigned ids are not shown but remain in
// m_assigned, and save() still sends them.
void TrainingDialog::refresh()
{
    m_dates->setText(complianceregister::trainingDates(m_start, m_end, true));
    m_name->setEnabled(!m_saving);
    m_dates->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? u"Saving…"_s : u"Save"_s);
    // The chips and the add button are made again from the assigned list.
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        // takeAt() gives up the layout item but not its widget, so each is disposed of separately.
        // The widget's deletion is deferred because refresh() can run from the click of a remove
        // button inside the very chip being cleared.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (m_staffError) {
        QLabel *failed = trainingCaption(u"Couldn't load the staff list — "_s + *m_staffError, u"error"_s, m_staffArea);
        failed->setObjectName(u"trainingStaffFailed"_s);
        m_chips->addWidget(failed);
        return;
    }
    if (!m_staff) {
        auto *bar = new QProgressBar(m_staffArea);
        bar->setObjectName(u"trainingStaffLoading"_s);
        // Equal minimum and maximum of zero make Qt show a busy indicator rather than a
        // percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(4);
        bar->setMinimumWidth(200);
        m_chips->addWidget(bar);
        return;
    }
    for (const QString &id : std::as_const(m_assigned)) {
        // An assigned id missing from the loaded staff still gets a chip, so it can be seen and
        // removed; it is not dropped from the training.
        QString name = u"Unknown"_s;
        for (const EmployeeModel &e : std::as_const(*m_staff))
            if (e.id() == id) {
                name = e.name();
                break;
            }
        auto *chip = new QFrame(m_staffArea);
        chip->setObjectName(u"trainingChip-"_s + id);
        chip->setProperty("role", u"stateChip"_s);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 2, 4, 2);
        row->setSpacing(2);
        auto *label = new QLabel(name, chip);
        label->setTextFormat(Qt::PlainText);
        row->addWidget(label);
        if (!m_saving) {
            auto *remove = new QPushButton(chip);
            remove->setObjectName(u"trainingChip-"_s + id + u"-remove"_s);
            remove->setIcon(ShellIcons::icon(u"close"_s, ShellTheme::current().subdued, 14));
            remove->setToolTip(u"Remove"_s);
            remove->setProperty("variant", u"text"_s);
            remove->setAutoDefault(false);
            remove->setFixedSize(22, 22);
            // The id is captured by value, since the loop's reference points into the list that
            // this handler changes. removeAll() also clears repeats: a, b, a without a leaves b.
            connect(remove, &QPushButton::clicked, this, [this, id] {
                m_assigned.removeAll(id);
                refresh();
            });
            row->addWidget(remove);
        }
        m_chips->addWidget(chip);
    }
    auto *add = new QPushButton(m_staffArea);
    add->setObjectName(u"trainingAddStaff"_s);
    add->setIcon(ShellIcons::icon(u"add_circle_outline"_s, ShellTheme::current().primary, 22));
    add->setToolTip(u"Assign staff"_s);
    add->setProperty("variant", u"text"_s);
    add->setAutoDefault(false);
    add->setEnabled(!m_saving);
    connect(add, &QPushButton::clicked, this, &TrainingDialog::pickStaff);
    m_chips->addWidget(add);
}

void TrainingDialog::setRange(const QDate &start, const QDate &end)
{
    m_start = start;
    // A one-day training is held as no end date: 3 to 3 March leaves m_end empty, while 3 to 5
    // March sets it to 5 March.
    m_end = end == start ? std::nullopt : std::optional<QDate>(end);
    refresh();
}

void TrainingDialog::setAssigned(const QStringList &ids)
{
    m_assigned = ids;
    refresh();
}

void TrainingDialog::pickRange()
{
    // The picker reaches far enough to hold the training's own dates.
    const QDate today = AppClock::today();
    const QDate last = m_end.value_or(m_start);
    const DateBounds bounds = pickerBounds(today, 365, 730, m_start, last);
    auto *picker = new TrainingRangeDialog(m_start, last, bounds.earliest, bounds.latest, this);
    // The dates are read while the accepted signal is being handled, when the picker still exists;
    // it deletes itself once closed. Dismissing it leaves the current range alone.
    connect(picker, &QDialog::accepted, this, [this, picker] { setRange(picker->first(), picker->last()); });
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->open();
}

void TrainingDialog::pickStaff()
{
    auto *picker = new QDialog(this);
    picker->setObjectName(u"trainingStaffPicker"_s);
    picker->setWindowTitle(u"Assign Staff"_s);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->resize(420, 500);
    auto *layout = new QVBoxLayout(picker);
    // Shared by the list's callback and the accepted handler, both of which run after this
    // function has returned. It starts as the current assignment, so Done without a change keeps
    // the same people, and closing the picker any other way discards the ticks.
    auto chosen = std::make_shared<QStringList>(m_assigned);
    layout->addWidget(
        new StaffListWidget({.selectionMode = true,
                             .initialSelectedIds = m_assigned,
                             .onSelectionChanged = [chosen](const QStringList &ids) { *chosen = ids; },
                             .feed = [](QObject *owner) { return OrgDirectory::instance().liveEmployees(owner); }},
                            picker),
        1);
    auto *done = new QPushButton(u"Done"_s, picker);
    done->setObjectName(u"trainingStaffDone"_s);
    done->setProperty("variant", u"filled"_s);
    connect(done, &QPushButton::clicked, picker, &QDialog::accept);
    layout->addWidget(done, 0, Qt::AlignRight);
    connect(picker, &QDialog::accepted, this, [this, chosen] { setAssigned(*chosen); });
    picker->open();
}

void TrainingDialog::setSaving(bool saving)
{
    m_saving = saving;
    refresh();
}

// QDialog sends Escape and the window's close button through reject() too, so this one check
// covers them along with the disabled Cancel button.
void TrainingDialog::reject()
{
    if (m_saving)
        return; // a save in flight decides how the dialog ends
    QDialog::reject();
}

QCoro::Task<void> TrainingDialog::save()
{
    // Ignores a second call while a write is running, and leaves the form open and unchanged when
    // the name is empty.
    if (m_saving || m_name->text().isEmpty())
        co_return;
    // The record is built before the wait, so the write carries the values as they stood at this
    // moment. A new training has an empty id, and days are sent as the start of that day.
    TrainingModel training({.id = m_training ? m_training->id() : QString(),
                            .name = m_name->text(),
                            .date = m_start.startOfDay(),
                            .endDate = m_end ? std::optional<QDateTime>(m_end->startOfDay()) : std::nullopt,
                            .location = m_location->text(),
                            .assignedStaffIds = m_assigned});
    QPointer<TrainingDialog> self(this);
    // Captures the source, the record and the mode by value rather than the dialog, so calling it
    // does not depend on the dialog's members.
    const std::function<QCoro::Task<void>()> write = [source = &m_source, training, editing = m_training.has_value()] {
        return editing ? source->updateTraining(training) : source->createTraining(training);
    };
    setSaving(true);
    const ScreenAction::Report report{.logText = u"Could not save a training session"_s,
                                      .messagePrefix = u"Failed to save training: "_s,
                                      .words = {.fallback = rotaapi::genericFailureText()}};
    const bool saved = co_await ScreenAction::run(this, write, report);
    if (!self)
        co_return;
    // Unlocks the form on either outcome. After a failure the dialog stays open with its entries
    // intact, ready for another try; after a success it closes as accepted.
    setSaving(false);
    if (saved)
        accept();
}
