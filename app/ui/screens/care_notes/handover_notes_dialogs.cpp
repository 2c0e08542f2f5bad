/*
 * Implements two modal forms that hand their result to the caller by signal and write nothing
 * themselves. The range dialog closes and then emits the two dates. The interval dialog stays open
 * after emitting: it locks itself in a saving state until the caller ends it with finish(). Both
 * delete themselves on closing, so a caller that holds on to one needs a guarded pointer.
 */
#include "app/ui/screens/care_notes/handover_notes_dialogs.h"

#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/uk_date_edit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

NotesRangeDialog::NotesRangeDialog(const handover_log::DateRange &current, const QDate &first, const QDate &last,
                                   QWidget *parent)
    : QDialog(parent)
    , m_start(new UkDateEdit(current.start))
    , m_end(new UkDateEdit(current.end))
    , m_ok(new QPushButton(u"OK"_s))
{
    setObjectName(u"notesRangeDialog"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Date range"_s);
    setMinimumWidth(320);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(u"Date range"_s);
    heading->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(heading);
    // Both fields share the same bounds, but neither limits the other: a start later than the end
    // can be picked and is passed on as it is.
    for (QDateEdit *edit : {m_start, m_end}) {
        edit->setMinimumDate(first);
        edit->setMaximumDate(last);
        edit->setCalendarPopup(true);
    }
    m_start->setObjectName(u"notesRangeStart"_s);
    m_end->setObjectName(u"notesRangeEnd"_s);
    layout->addWidget(new FormField(m_start, {.label = u"From"_s, .name = u"notesRangeFrom"_s}));
    layout->addWidget(new FormField(m_end, {.label = u"To"_s, .name = u"notesRangeTo"_s}));
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"notesRangeCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    m_ok->setObjectName(u"notesRangeOk"_s);
    m_ok->setProperty("variant", u"filled"_s);
    m_ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dates are read before the dialog closes. Deletion on close is deferred to the event
    // loop, so emitting after accept() still runs on a live object, and the receiver can show its
    // own message with this dialog already out of the way.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        const handover_log::DateRange range{m_start->date(), m_end->date()};
        accept();
        Q_EMIT picked(range);
    });
}

IntervalDialog::IntervalDialog(qint64 minutes, QWidget *parent)
    : QDialog(parent)
    , m_save(new QPushButton(u"Save"_s))
    , m_cancel(new QPushButton(u"Cancel"_s))
{
    setObjectName(u"intervalDialog"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Periodic check-in interval"_s);
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(u"Periodic check-in interval"_s);
    heading->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(heading);
    m_field = FormField::add(
        layout, {.label = u"Minutes"_s, .name = u"intervalMinutes"_s, .help = u"Whole number between 5 and 1440."_s},
        this);
    m_field->edit()->setText(QString::number(minutes));
    m_field->edit()->setFocus();
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel->setObjectName(u"intervalCancel"_s);
    m_cancel->setProperty("variant", u"text"_s);
    m_save->setObjectName(u"intervalSave"_s);
    m_save->setProperty("variant", u"filled"_s);
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { trySave(); });
}

void IntervalDialog::trySave()
{
    if (m_saving)
        return;
    // No value means the text was refused: the error goes on the field and the dialog stays open
    // for another try.
    const auto minutes = handover_log::intervalMinutes(m_field->edit()->text());
    if (!minutes) {
        m_field->setError(handover_log::kIntervalError);
        return;
    }
    m_field->setError({});
    // Set before the signal goes out, so a second press or an Esc during the save finds the flag
    // and does nothing.
    m_saving = true;
    m_field->edit()->setEnabled(false);
    m_cancel->setEnabled(false);
    m_save->setEnabled(false);
    m_save->setText(QString());
    // The spinner takes the place of the button's text and is centred by hand: on a button 80 wide
    // it sits at (80 - 16) / 2 = 32.
    auto *spinner = new BusySpinner(m_save, 16);
    spinner->move((m_save->width() - 16) / 2, (m_save->height() - 16) / 2);
    spinner->show();
    Q_EMIT saveRequested(*minutes);
}

// Closes through accept() whether the save worked or not; the caller reports a failure itself.
void IntervalDialog::finish()
{
    m_saving = false;
    accept();
}

// QDialog also sends the window's close button through here, so that too is held back until
// finish() clears the flag.
void IntervalDialog::reject()
{
    if (!m_saving)
        QDialog::reject();
}
