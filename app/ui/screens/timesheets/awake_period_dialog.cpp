/*
 * Builds the form for one awake period or call-out and turns what was typed into an AwakeEdit. The
 * constructor fills the fields from an existing period or with defaults, and the date button keeps
 * m_night up to date. submit() reads the two times against m_night: a good reading sets m_edit and
 * accepts, a bad one shows its error and leaves the dialog open. ask() wraps this for a coroutine,
 * copying the edit out at the moment of acceptance.
 */
#include "app/ui/screens/timesheets/awake_period_dialog.h"

#include "app/services/core/date_text.h"
#include "app/services/core/timesheets/awake_period_texts.h"
#include "app/services/core/uk_wall_clock.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Gives the UK reading of a stored instant, so 22:30 UTC in July shows as 23:30. An instant
// without a valid reading gives an empty text, which leaves its field blank.
QString awakeDialogTime(const QDateTime &instant)
{
    const UkWallClock wall = ukWallClockOf(instant);
    return wall.isValid() ? DateText::format(wall.time(), DateText::Time) : QString();
}

QLabel *awakeDialogLine(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps any markup in the words from being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

} // namespace

// A correction takes its night from the period's own start, through awake_texts::nightOf, and
// shiftDate is then ignored; only a new period begins on shiftDate.
AwakePeriodDialog::AwakePeriodDialog(bool callOuts, const QDate &shiftDate, const std::optional<AwakePeriod> &existing,
                                     QWidget *parent)
    : QDialog(parent)
    , m_callOuts(callOuts)
    , m_night(existing ? awake_texts::nightOf(existing->startedAt, callOuts) : shiftDate)
{
    const bool correcting = existing.has_value();
    setObjectName(u"awakePeriodDialog"_s);
    setWindowTitle(correcting ? u"Correct this awake period"_s : u"Add an awake period"_s);
    setFixedWidth(420);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(awakeDialogLine(windowTitle(), u"dialogTitle"_s, this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *form = new QVBoxLayout(page);
    form->setContentsMargins(0, 0, 0, 0);

    m_date = new DateChoiceButton(u"awakeDateField"_s);
    // The limits are counted from the night the dialog opened on and do not move when another date
    // is picked.
    m_date->setBounds(m_night.addDays(-365), m_night.addDays(365));
    m_date->setWording([](const std::optional<QDate> &d) {
        return d ? DateText::format(*d, DateText::Day, DateText::British) : QString();
    });
    m_date->setDate(m_night);
    // A cleared date leaves m_night at the last one chosen, so submit() still has a night to read
    // the times against.
    connect(m_date, &DateChoiceButton::dateChanged, this, [this] {
        if (m_date->date())
            m_night = *m_date->date();
    });
    form->addWidget(new FormField(
        m_date,
        {.label = callOuts ? u"Date"_s : u"Night of"_s, .name = u"awakeDateField"_s, .icon = u"calendar_month"_s},
        page));
    m_start = FormField::add(form, {.label = u"Awake from (HH:mm)"_s, .name = u"awakeStartField"_s}, page);
    m_end = FormField::add(form,
                           {.label = u"Awake until (HH:mm)"_s,
                            .name = u"awakeEndField"_s,
                            .help = u"An earlier time than the start is taken as the next morning."_s},
                           page);
    // A period still running has no end, so its end field starts empty.
    if (existing) {
        m_start->edit()->setText(awakeDialogTime(existing->startedAt));
        if (existing->endedAt)
            m_end->edit()->setText(awakeDialogTime(*existing->endedAt));
    }
    m_working = new QCheckBox(u"The worker was working"_s, page);
    m_working->setObjectName(u"awakeIsWorkingField"_s);
    m_working->setChecked(existing ? existing->isWorking : true);
    form->addWidget(m_working);
    form->addWidget(awakeDialogLine(
        u"Awake and working are not the same thing, and only one of them counts towards pay."_s, u"subdued"_s, page));
    m_reason = FormField::add(form, {.label = u"Reason (optional)"_s, .name = u"awakeReasonField"_s}, page);
    if (existing)
        m_reason->edit()->setText(existing->reason);
    if (correcting)
        form->addWidget(awakeDialogLine(
            u"A closed period cannot be reopened. Delete it and record it again if the night is genuinely still "
            u"running — that leaves a visible trail, where a silent reopen would not."_s,
            u"note"_s, page));
    m_message = awakeDialogLine(QString(), u"error"_s, page);
    m_message->setObjectName(u"awakePeriodMessage"_s);
    m_message->hide();
    form->addWidget(m_message);
    form->addStretch(1);
    // The page was made without a parent; the scroll area owns it from here.
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"cancelAwakePeriodButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *save = new QPushButton(correcting ? u"Save"_s : u"Add"_s, this);
    save->setObjectName(u"saveAwakePeriodButton"_s);
    save->setProperty("variant", u"filled"_s);
    // As the default button, it lets Enter in a text field submit the form.
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &AwakePeriodDialog::submit);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    outer->addLayout(buttons);
    resize(420, 560);
}

// A label counts as not visible while its dialog is off screen, so the text is tested too; the
// error can then be read from a dialog that was never opened.
QString AwakePeriodDialog::message() const
{
    return m_message->isVisible() || !m_message->text().isEmpty() ? m_message->text() : QString();
}

void AwakePeriodDialog::submit()
{
    // The texts mean nothing without the night: 23:00 until 01:30 is to end on the morning after
    // m_night, as the end field's help says.
    const awake_texts::AwakeTimesResult result =
        awake_texts::readTimes(m_start->edit()->text(), m_end->edit()->text(), m_night, m_callOuts);
    if (!result.times) {
        m_message->setText(result.error);
        m_message->show();
        return;
    }
    const QString reason = m_reason->edit()->text().trimmed();
    // A reason of spaces alone is stored as no reason, not as an empty one.
    m_edit = AwakeEdit{result.times->start, result.times->end, m_working->isChecked(),
                       reason.isEmpty() ? std::nullopt : std::optional<QString>(reason)};
    // m_edit must be set before this, because accept() emits the signal on which ask() copies it.
    accept();
}

// The arguments are taken by value because the coroutine outlives the call that started it, and a
// reference could dangle.
QCoro::Task<std::optional<AwakeEdit>> AwakePeriodDialog::ask(QWidget *parent, bool callOuts, QDate shiftDate,
                                                             std::optional<AwakePeriod> existing)
{
    QPointer<AwakePeriodDialog> dialog(new AwakePeriodDialog(callOuts, shiftDate, existing, parent));
    std::optional<AwakeEdit> edit;
    // The edit is copied into this coroutine while the dialog surely exists, so nothing is read
    // from the dialog after the wait.
    connect(dialog.data(), &QDialog::accepted, dialog.data(), [&edit, d = dialog.data()] { edit = d->edit(); });
    const int answer = co_await DialogAwait::openAndAwait(dialog.data());
    if (answer != QDialog::Accepted)
        co_return std::optional<AwakeEdit>();
    co_return edit;
}
