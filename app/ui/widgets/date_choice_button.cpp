/*
 * Shows an optional date on a button and changes it through a calendar opened on a click. A picked
 * day goes through the same setter as one set from code, so both meet the bounds check, the new
 * wording and the change signal.
 */
#include "app/ui/widgets/date_choice_button.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/date_picker_dialog.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// With today 15/06/2024, 10 days back and 5 ahead, the span is 05/06 to 20/06. A `first` of 01/05
// moves the start there, while a `last` of 10/06 leaves the end alone: each date can only widen
// its own end.
DateBounds pickerBounds(const QDate &today, int daysBack, int daysAhead, const std::optional<QDate> &first,
                        const std::optional<QDate> &last)
{
    DateBounds bounds{today.addDays(-daysBack), today.addDays(daysAhead)};
    if (first)
        bounds.earliest = std::min(bounds.earliest, *first);
    if (last)
        bounds.latest = std::max(bounds.latest, *last);
    return bounds;
}

DateChoiceButton::DateChoiceButton(const QString &objectName, QWidget *parent) : QPushButton(parent)
{
    setObjectName(objectName);
    setProperty("variant", u"dateField"_s);
    // In a dialog a push button is auto-default, so Enter could open the calendar instead of
    // confirming the form.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &DateChoiceButton::pick);
    refresh();
}

bool DateChoiceButton::setDate(const std::optional<QDate> &date)
{
    // Both bounds are inclusive, an invalid bound leaves its side open, and clearing the date
    // skips the check.
    if (date && ((m_earliest.isValid() && *date < m_earliest) || (m_latest.isValid() && *date > m_latest)))
        return false;
    // Setting the date already held succeeds without a signal.
    if (date == m_date)
        return true;
    m_date = date;
    refresh();
    Q_EMIT dateChanged();
    return true;
}

// The date already held is not checked against the new bounds.
void DateChoiceButton::setBounds(const QDate &earliest, const QDate &latest)
{
    m_earliest = earliest;
    m_latest = latest;
}

void DateChoiceButton::setWording(std::function<QString(const std::optional<QDate> &)> wording)
{
    m_wording = std::move(wording);
    refresh();
}

void DateChoiceButton::refresh()
{
    if (m_wording)
        setText(m_wording(m_date));
    else
        setText(m_date ? DateText::format(*m_date, DateText::NumericDay) : u"Not set"_s);
    ShellTheme::setStyleProperty(this, "empty", !m_date.has_value());
}

void DateChoiceButton::pick()
{
    // The calendar opens on the held date, else a valid fallback, else today; the picker clamps
    // that day into the bounds.
    DatePickerDialog::Options options{.objectName = objectName() + u"Picker"_s,
                                      .initial = m_date.value_or(m_fallback.isValid() ? m_fallback : AppClock::today()),
                                      .minimum = m_earliest,
                                      .maximum = m_latest};
    auto *picker = new DatePickerDialog(options, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &DatePickerDialog::picked, this, [this](const QDate &day) { setDate(day); });
    picker->open();
}
