/*
 * Two window-modal pickers, one for a day and one for a time, built on the same frame helpers and
 * both reporting through `picked` just before they accept. In the day picker the calendar's
 * selection is the answer: valid typed text is copied into it, and a calendar choice is written
 * back to the box. The time picker has no second view, so it parses its box whenever the time is
 * needed. In both, typing decides whether OK is enabled, and Enter in the box obeys that state.
 */
#include "app/ui/widgets/date_picker_dialog.h"

#include "app/services/core/date_text.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The frame both pickers share: the heading (when titled), then the typed box and its error line, the
// dialog's own part between, and the Cancel and OK row.
void pickerFrameTop(QDialog *dialog, QVBoxLayout *layout, const QString &title)
{
    // The dialog deletes itself when it closes, so a caller takes the answer from the signal and
    // must not keep the pointer for later.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    if (title.isEmpty())
        return;
    dialog->setWindowTitle(title);
    auto *heading = new QLabel(title, dialog);
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(heading);
}

void pickerTypedBox(QLineEdit *typed, QLabel *error, QVBoxLayout *layout, const QString &name)
{
    typed->setObjectName(name + u"Typed"_s);
    typed->setMaxLength(16);
    layout->addWidget(typed);
    error->setObjectName(name + u"TypedError"_s);
    error->setProperty("role", u"fieldError"_s);
    error->setTextFormat(Qt::PlainText);
    error->hide();
    layout->addWidget(error);
}

// Only Cancel is connected here; each constructor connects OK to its own confirm(), which has a
// value to emit before accepting.
QPushButton *pickerButtons(QDialog *dialog, QVBoxLayout *layout, QPushButton *ok, const QString &name)
{
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setObjectName(name + u"Cancel"_s);
    cancel->setProperty("variant", u"text"_s);
    // An auto-default button becomes the default while it has focus; with that off, OK stays the
    // button Enter presses.
    cancel->setAutoDefault(false);
    ok->setObjectName(name + u"Ok"_s);
    ok->setProperty("variant", u"filled"_s);
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return cancel;
}

} // namespace

// The pattern checks only the shape and QDate checks the calendar: "5/3/1987" gives 5 March 1987,
// "31/2/2024" matches but is not a real day, and "5/3/87" fails because the year needs four
// digits.
std::optional<QDate> DatePickerDialog::parseUkDate(const QString &text)
{
    static const QRegularExpression pattern(u"^\\s*(\\d{1,2})\\s*/\\s*(\\d{1,2})\\s*/\\s*(\\d{4})\\s*$"_s);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!day.isValid())
        return std::nullopt;
    return day;
}

DatePickerDialog::DatePickerDialog(const Options &options, QWidget *parent)
    : QDialog(parent)
    , m_calendar(new QCalendarWidget(this))
    , m_typed(new QLineEdit(this))
    , m_typedError(new QLabel(this))
    , m_ok(new QPushButton(u"OK"_s, this))
{
    setObjectName(options.objectName);
    const QString name = options.partPrefix.isEmpty() ? options.objectName : options.partPrefix;
    auto *layout = new QVBoxLayout(this);
    pickerFrameTop(this, layout, options.title);

    // An invalid bound falls back to a wide default, and an invalid initial day to the minimum.
    // With a span of 01/01/2016 to 01/01/2036, an initial day in 2040 opens on 01/01/2036.
    // std::clamp needs the minimum not to be after the maximum, so callers must pass the bounds in
    // order.
    QDate minimum = options.minimum.isValid() ? options.minimum : QDate(1900, 1, 1);
    QDate maximum = options.maximum.isValid() ? options.maximum : QDate(2200, 12, 31);
    QDate initial = options.initial.isValid() ? options.initial : minimum;
    initial = std::clamp(initial, minimum, maximum);

    pickerTypedBox(m_typed, m_typedError, layout, name);
    m_typed->setPlaceholderText(DateText::typedDayHint());
    m_typed->setAccessibleName(u"Date, as day/month/year"_s);
    m_typed->setText(DateText::format(initial, DateText::NumericDay));

    m_calendar->setObjectName(name + u"Calendar"_s);
    // Digits typed go into the text box above, never the calendar's own pop-up date box (which read
    // "01/01/2020" as a year and a day and saved another date without a word).
    m_calendar->setDateEditEnabled(false);
    m_calendar->setDateRange(minimum, maximum);
    m_calendar->setSelectedDate(initial);
    m_calendar->setCurrentPage(initial.year(), initial.month());
    layout->addWidget(m_calendar);
    // The year box of the calendar's navigation bar: Enter there only moves the calendar (see keyPressEvent).
    if (auto *year = m_calendar->findChild<QSpinBox *>())
        year->installEventFilter(this);

    pickerButtons(this, layout, m_ok, name);
    connect(m_ok, &QPushButton::clicked, this, &DatePickerDialog::confirm);
    // The calendar emits `activated` on a double click or Enter on a day, so either confirms at
    // once without OK.
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePickerDialog::confirm);
    // Carries a calendar choice to the box. The text is rewritten only when it means another day,
    // so a typed "5/3/1987" is not reformatted while it already matches. The calendar can only
    // select days in range, so any earlier typing error is cleared and OK comes back.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        const QDate day = m_calendar->selectedDate();
        if (DatePickerDialog::parseUkDate(m_typed->text()) != day) {
            const QSignalBlocker quiet(m_typed);
            m_typed->setText(DateText::format(day, DateText::NumericDay));
        }
        m_typedError->hide();
        m_ok->setEnabled(true);
    });
    // textEdited fires for the user's edits but not for setText(), so the text written by the
    // handler above does not come back through typedChanged().
    connect(m_typed, &QLineEdit::textEdited, this, &DatePickerDialog::typedChanged);
    connect(m_typed, &QLineEdit::returnPressed, this, [this] {
        if (m_ok->isEnabled())
            confirm();
    });
    // Typing a date straight away replaces the one shown.
    m_typed->setFocus();
    m_typed->selectAll();
}

// Focus and selection are set again on each show, after the base class has done its own work, so
// the first key typed replaces the whole text.
void DatePickerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_typed->setFocus(Qt::OtherFocusReason);
    m_typed->selectAll();
}

QDate DatePickerDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

// Carries the typed text to the calendar. Text that is no date, or a day outside the calendar's
// range, leaves the selection on the last accepted day and disables OK, so that older day cannot
// be confirmed from the box by mistake.
void DatePickerDialog::typedChanged()
{
    const std::optional<QDate> day = parseUkDate(m_typed->text());
    QString error;
    if (!day)
        error = u"Type the date as day/month/year, e.g. 5/3/1987"_s;
    else if (*day < m_calendar->minimumDate() || *day > m_calendar->maximumDate())
        error = u"Choose a date from %1 to %2"_s.arg(DateText::format(m_calendar->minimumDate(), DateText::NumericDay),
                                                     DateText::format(m_calendar->maximumDate(), DateText::NumericDay));
    m_typedError->setText(error);
    // A blank box shows no message, since the user may be about to type, but OK stays disabled
    // because `error` is still set.
    m_typedError->setVisible(!error.isEmpty() && !m_typed->text().trimmed().isEmpty());
    m_ok->setEnabled(error.isEmpty());
    if (error.isEmpty()) {
        // Keeps the selection handler from running in answer to the typing. Code that listens to
        // the calendar through calendar() is not told of typed days either.
        const QSignalBlocker quiet(m_calendar);
        m_calendar->setSelectedDate(*day);
        m_calendar->setCurrentPage(day->year(), day->month());
    }
}

// Reads the calendar and not the box, which is enough because typedChanged() has already moved the
// selection to a valid typed day. The signal goes out first, while the dialog is still open.
void DatePickerDialog::confirm()
{
    Q_EMIT picked(m_calendar->selectedDate());
    accept();
}

// Watches the year box without consuming anything. The address of the Enter event is remembered
// because Qt offers the same event object to the parent widgets when the box does not accept it,
// which lets keyPressEvent() recognise it.
bool DatePickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_yearKey = event; // the box takes the year, then passes the key up to us
    }
    return QDialog::eventFilter(watched, event);
}

void DatePickerDialog::keyPressEvent(QKeyEvent *event)
{
    // Accepting the key here keeps QDialog from pressing OK, its default button. The pointer is
    // only compared, never followed, since the event it names may be gone.
    if (event == m_yearKey) {
        m_yearKey = nullptr;
        event->accept();
        return;
    }
    // Forgotten on every other key that arrives, so that an old address cannot match a later event
    // that happens to reuse it.
    m_yearKey = nullptr;
    QDialog::keyPressEvent(event);
}

TimePickerDialog::TimePickerDialog(const Options &options, QWidget *parent)
    : QDialog(parent)
    , m_typed(new QLineEdit(this))
    , m_typedError(new QLabel(this))
    , m_ok(new QPushButton(u"OK"_s, this))
{
    setObjectName(options.objectName);
    const QString name = options.partPrefix.isEmpty() ? options.objectName : options.partPrefix;
    auto *layout = new QVBoxLayout(this);
    pickerFrameTop(this, layout, options.title);
    pickerTypedBox(m_typed, m_typedError, layout, name);
    const QTime initial = options.initial.isValid() ? options.initial : QTime(0, 0);
    m_typed->setPlaceholderText(DateText::pattern(DateText::Time));
    m_typed->setAccessibleName(u"Time, as hours:minutes"_s);
    m_typed->setText(DateText::format(initial, DateText::Time));
    m_typed->setMinimumWidth(m_typed->fontMetrics().horizontalAdvance(u"00:00"_s) * 4);
    pickerButtons(this, layout, m_ok, name);
    connect(m_ok, &QPushButton::clicked, this, &TimePickerDialog::confirm);
    connect(m_typed, &QLineEdit::textEdited, this, &TimePickerDialog::typedChanged);
    connect(m_typed, &QLineEdit::returnPressed, this, [this] {
        if (m_ok->isEnabled())
            confirm();
    });
    // Typing a time straight away replaces the one shown.
    m_typed->setFocus();
    m_typed->selectAll();
}

// The separator is optional and the minutes need two digits, so "940" is read as 9 and 40 after
// the hour gives back a digit, and "2140" as 21 and 40. "9.5" does not match, and "24:00" matches
// but is not a valid QTime.
std::optional<QTime> TimePickerDialog::parseTime(const QString &text)
{
    static const QRegularExpression pattern(u"^\\s*(\\d{1,2})\\s*[:.]?\\s*(\\d{2})\\s*$"_s);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

std::optional<QTime> TimePickerDialog::time() const
{
    return parseTime(m_typed->text());
}

void TimePickerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_typed->setFocus(Qt::OtherFocusReason);
    m_typed->selectAll();
}

// As with the date, a blank box disables OK without showing the message.
void TimePickerDialog::typedChanged()
{
    const bool valid = time().has_value();
    m_typedError->setText(valid ? QString() : u"Type the time as hours:minutes, e.g. 21:40"_s);
    m_typedError->setVisible(!valid && !m_typed->text().trimmed().isEmpty());
    m_ok->setEnabled(valid);
}

// Parses the text afresh; if it holds no time, nothing is emitted and the dialog stays open.
void TimePickerDialog::confirm()
{
    const std::optional<QTime> chosen = time();
    if (!chosen)
        return;
    Q_EMIT picked(*chosen);
    accept();
}
