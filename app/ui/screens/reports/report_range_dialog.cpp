/*
 * Asks for two days in a dialog and hands them back once confirmed. Callers use ask(), which opens
 * the dialog, waits without blocking and reads range() after OK. Each change of either day runs
 * check(), which alone decides whether OK can be pressed, so an accepted range is complete and in
 * order.
 */
#include "app/ui/screens/reports/report_range_dialog.h"

#include "app/services/core/reports/report_format.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/dialog_await.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

ReportRangeDialog::ReportRangeDialog(std::pair<QDate, QDate> range, QDate earliest, QDate latest, QWidget *parent)
    : QDialog(parent)
    , m_first(new DateChoiceButton(u"reportRangeFirst"_s, this))
    , m_last(new DateChoiceButton(u"reportRangeLast"_s, this))
    , m_ok(nullptr)
{
    setObjectName(u"reportRangeDialog"_s);
    setWindowTitle(u"Choose the report's dates"_s);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"Choose the report's dates"_s, this);
    title->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(title);
    auto *form = new QFormLayout();
    const auto wording = [](const std::optional<QDate> &day) {
        return day ? reportfmt::screenDate(*day) : u"Not set"_s;
    };
    // Both buttons get the same bounds and wording; neither limits the other, so a reversed pair
    // can be picked and is held back by check().
    for (DateChoiceButton *b : {m_first, m_last}) {
        b->setBounds(earliest, latest);
        b->setWording(wording);
        connect(b, &DateChoiceButton::dateChanged, this, [this] { check(); });
    }
    m_first->setDate(range.first);
    m_last->setDate(range.second);
    form->addRow(u"From"_s, m_first);
    form->addRow(u"To"_s, m_last);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(u"reportRangeOk"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"reportRangeCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Sets OK for the range the dialog opens with, before the user has changed a day.
    check();
}

std::pair<QDate, QDate> ReportRangeDialog::range() const
{
    // A day not set comes back as an invalid QDate, which check() turns down.
    return {m_first->date().value_or(QDate()), m_last->date().value_or(QDate())};
}

void ReportRangeDialog::check()
{
    const auto [first, last] = range();
    // Validity is tested apart from the order because an invalid QDate sorts before real days and
    // would pass as a first day. 5 to 5 March is accepted as a range of one day; 6 to 5 March is
    // not.
    m_ok->setEnabled(first.isValid() && last.isValid() && first <= last);
}

QCoro::Task<std::optional<std::pair<QDate, QDate>>>
ReportRangeDialog::ask(QWidget *parent, std::pair<QDate, QDate> range, QDate earliest, QDate latest)
{
    // The dialog goes with its parent if that is destroyed during the wait; the QPointer then
    // reads null and the answer is the same as for a cancel.
    QPointer<ReportRangeDialog> dialog = new ReportRangeDialog(range, earliest, latest, parent);
    const int result = co_await DialogAwait::openAndAwait(dialog);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->range();
}
