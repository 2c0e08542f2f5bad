#include "app/ui/widgets/uk_date_edit.h"

#include "app/services/core/date_text.h"
#include "app/ui/widgets/date_picker_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

/// Digits, "/" and blanks only: the typed form, never a display format's text with month names.
bool typedForm(const QString &text)
{
    static const QRegularExpression pattern(u"^[0-9/ ]*$"_s);
    return pattern.match(text).hasMatch();
}

} // namespace

// Month names in UK English whatever the machine's locale.
UkDateEdit::UkDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setLocale(DateText::editLocale());
}

UkDateEdit::UkDateEdit(QDate date, QWidget *parent) : QDateEdit(date, parent)
{
    setLocale(DateText::editLocale());
}

QValidator::State UkDateEdit::typedState(const QString &text) const
{
    if (const std::optional<QDate> day = DatePickerDialog::parseUkDate(text))
        return *day >= minimumDate() && *day <= maximumDate() ? QValidator::Acceptable : QValidator::Intermediate;
    static const QRegularExpression prefix(u"^\\s*\\d{0,2}\\s*(/\\s*\\d{0,2}\\s*(/\\s*\\d{0,4}\\s*)?)?$"_s);
    return prefix.match(text).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

QValidator::State UkDateEdit::validate(QString &text, int &pos) const
{
    if (typedForm(text))
        return typedState(text);
    return QDateEdit::validate(text, pos);
}

void UkDateEdit::fixup(QString &input) const
{
    if (!typedForm(input)) {
        QDateEdit::fixup(input);
        return;
    }
    if (const std::optional<QDate> day = DatePickerDialog::parseUkDate(input))
        input = locale().toString(*day, displayFormat());
}

QDateTime UkDateEdit::dateTimeFromText(const QString &text) const
{
    // The box's own value with the typed day: its time and time spec stay, so no zone moves the day.
    if (typedForm(text))
        if (const std::optional<QDate> day = DatePickerDialog::parseUkDate(text)) {
            QDateTime value = dateTime();
            value.setDate(*day);
            return value;
        }
    return QDateEdit::dateTimeFromText(text);
}

void UkDateEdit::keyPressEvent(QKeyEvent *event)
{
    // QDateEdit takes a digit into the current part and "/" as a step to the next part; a day typed whole
    // goes into the text as it stands instead, as long as it still reads as (the start of) d/M/yyyy.
    const QString key = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && key.size() == 1 && (key.front().isDigit() || key.front() == u'/')) {
        QLineEdit *edit = lineEdit();
        QString next = edit->text();
        const bool selected = edit->hasSelectedText();
        next.replace(selected ? edit->selectionStart() : edit->cursorPosition(),
                     selected ? int(edit->selectedText().size()) : 0, key);
        if (typedForm(next) && typedState(next) != QValidator::Invalid) {
            edit->insert(key);
            event->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}
