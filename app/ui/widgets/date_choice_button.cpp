#include "app/ui/widgets/date_choice_button.h"

#include "app/ui/theme/shell_theme.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DateChoiceButton::DateChoiceButton(const QString &objectName, QWidget *parent) : QPushButton(parent)
{
    setObjectName(objectName);
    setProperty("variant", u"dateField"_s);
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &DateChoiceButton::pick);
    refresh();
}

bool DateChoiceButton::setDate(const std::optional<QDate> &date)
{
    if (date && ((m_earliest.isValid() && *date < m_earliest) || (m_latest.isValid() && *date > m_latest)))
        return false;
    if (date == m_date)
        return true;
    m_date = date;
    refresh();
    Q_EMIT dateChanged();
    return true;
}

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
        setText(m_date ? m_date->toString(u"dd/MM/yyyy"_s) : u"Not set"_s);
    ShellTheme::setStyleProperty(this, "empty", !m_date.has_value());
}

void DateChoiceButton::pick()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(objectName() + u"Picker"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(objectName() + u"Calendar"_s);
    if (m_earliest.isValid())
        calendar->setMinimumDate(m_earliest);
    if (m_latest.isValid())
        calendar->setMaximumDate(m_latest);
    calendar->setSelectedDate(m_date.value_or(m_fallback.isValid() ? m_fallback : QDate::currentDate()));
    layout->addWidget(calendar);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setProperty("variant", u"text"_s);
    auto *ok = new QPushButton(u"OK"_s, dialog);
    ok->setObjectName(objectName() + u"PickerOk"_s);
    ok->setProperty("variant", u"filled"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    QPointer<QCalendarWidget> picked(calendar);
    connect(dialog, &QDialog::accepted, this, [this, picked] {
        if (picked)
            setDate(picked->selectedDate());
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}
