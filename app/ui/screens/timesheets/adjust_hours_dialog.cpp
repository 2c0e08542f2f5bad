/*
 * Builds a small form that turns hours, minutes and a reason into an AdjustmentResult. ask() opens
 * it and waits; Save runs submit(), which checks the three fields and either shows an error in
 * place or stores m_result and accepts. Removal stores an empty result and accepts, while Cancel
 * rejects and leaves m_result unset. m_result must therefore be set before accept(), because ask()
 * reads it when the accepted signal arrives.
 */
#include "app/ui/screens/timesheets/adjust_hours_dialog.h"

#include "app/services/core/timesheets/timesheet_format.h"
#include "app/services/core/timesheets/timesheet_texts.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/dialog_fit.h"
#include "app/ui/widgets/form_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

AdjustHoursDialog::AdjustHoursDialog(const TimesheetEntry &entry, const QString &worker, QWidget *parent)
    : QDialog(parent)
    , m_worker(worker)
{
    setObjectName(u"adjustHoursDialog"_s);
    setWindowTitle(u"Adjust hours"_s);
    // The title and buttons stay put; what lies between scrolls once the dialog has grown to the screen.
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(u"Adjust hours"_s, this);
    title->setProperty("role", u"dialogTitle"_s);
    outer->addWidget(title);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"adjust-scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(scroll);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(page);
    // The page sits on the dialog's own surface.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns background filling on for the widget it is given.
    page->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    auto *text = new QLabel(u"The system computed "_s + TimesheetFormat::duration(entry.computedPayableMinutes)
                                + u" for this shift. That figure is kept whatever you enter here."_s,
                            page);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);

    auto *numbers = new QHBoxLayout;
    auto *hoursColumn = new QVBoxLayout, *minutesColumn = new QVBoxLayout;
    FormField *hours = FormField::add(hoursColumn, {.label = u"Hours"_s, .name = u"adjust-hours"_s}, page);
    FormField *minutes = FormField::add(minutesColumn, {.label = u"Minutes"_s, .name = u"adjust-minutes"_s}, page);
    numbers->addLayout(hoursColumn);
    numbers->addLayout(minutesColumn);
    layout->addLayout(numbers);
    m_hours = hours->edit();
    m_minutes = minutes->edit();
    // The hint only steers on-screen keyboards towards digits; it does not stop other text, so
    // submit() still checks what was typed.
    for (QLineEdit *edit : {m_hours, m_minutes})
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
    FormField *reason = FormField::add(layout, {.label = u"Reason"_s, .name = u"adjust-reason"_s}, page);
    m_reason = reason->edit();
    m_reason->setPlaceholderText(u"e.g. "_s + worker + u" confirmed they left at 14:30"_s);
    m_reason->setMaxLength(2000);

    // An earlier adjustment wins over the computed figure as the starting value. For example 455
    // minutes fills in 7 hours and 35 minutes. With neither figure, or a negative one, both fields
    // stay blank.
    const std::optional<qint64> start = entry.adjustedMinutes ? entry.adjustedMinutes : entry.computedPayableMinutes;
    if (start && *start >= 0) {
        m_hours->setText(QString::number(*start / 60));
        m_minutes->setText(QString::number(*start % 60));
    }
    m_reason->setText(entry.adjustmentReason.value_or(QString()));

    m_error = new QLabel(page);
    m_error->setObjectName(u"adjust-error"_s);
    m_error->setProperty("role", u"error"_s);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->hide();
    layout->addWidget(m_error);
    layout->addStretch(1);

    // Cancel, then the removal when there is something to remove, then Save: the order people read them.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"adjust-cancel"_s);
    buttons->addWidget(cancel);
    // The button exists only when the entry already carries an adjustment; otherwise m_remove
    // stays null, so users of removeButton() must check it.
    if (entry.adjustedMinutes) {
        m_remove = new QPushButton(u"Remove adjustment"_s, this);
        m_remove->setObjectName(u"adjust-remove"_s);
        m_remove->setProperty("variant", u"dangerText"_s);
        buttons->addWidget(m_remove);
        connect(m_remove, &QPushButton::clicked, this, [this] {
            // A result that is present but holds neither minutes nor reason means "remove". That
            // differs from no result at all, which means the dialog was cancelled.
            m_result = AdjustmentResult{};
            accept();
        });
    }
    m_save = new QPushButton(u"Save"_s, this);
    m_save->setObjectName(u"adjust-save"_s);
    m_save->setProperty("variant", u"filled"_s);
    m_save->setDefault(true);
    buttons->addWidget(m_save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { submit(); });
    outer->addLayout(buttons);
    // A width to start from, not a floor: a minimum width here would also stop the layout's minimum height.
    resize(440, 0);
    DialogFit::growToContent(this);
}

QCoro::Task<std::optional<AdjustmentResult>> AdjustHoursDialog::ask(QWidget *parent, TimesheetEntry entry,
                                                                    QString worker)
{
    QPointer<AdjustHoursDialog> dialog = new AdjustHoursDialog(entry, worker, parent);
    std::optional<AdjustmentResult> answer;
    // The answer is copied out as the dialog is accepted, so nothing has to be read from the
    // dialog after the await. Capturing it by reference works because this coroutine's frame stays
    // alive while it waits. On cancel the lambda never runs and the answer stays none.
    connect(dialog, &QDialog::accepted, dialog, [&answer, dialog] { answer = dialog->result(); });
    co_await DialogAwait::openAndAwait(dialog);
    co_return answer;
}

QCoro::Task<void> AdjustHoursDialog::submit()
{
    // Ignores a second Save while the zero-hours question is still open, which would otherwise ask
    // it twice.
    if (m_asking)
        co_return;
    // The check returns either an error text or the parsed answer, and the text alternative is
    // tested first.
    const auto checked = timesheet_texts::checkAdjustment(m_hours->text(), m_minutes->text(), m_reason->text());
    if (const auto *error = std::get_if<QString>(&checked)) {
        m_error->setText(*error);
        m_error->show();
        DialogFit::growToContent(this);
        co_return;
    }
    m_error->hide();
    // Copied before the question is asked, so what gets stored is exactly what passed the checks.
    const auto answer = std::get<timesheet_texts::AdjustAnswer>(checked);
    if (answer.needsZeroConfirmation) {
        // The dialog can be destroyed while the question is open, so no member may be touched
        // after the await until this pointer has been tested.
        QPointer<AdjustHoursDialog> self(this);
        m_asking = true;
        ConfirmDialogOptions question;
        question.title = u"Record zero hours?"_s;
        question.text =
            u"This records that the "_s + m_worker.toLower()
            + u" worked no time on this shift, so nothing will be paid for it. Save only if that is right."_s;
        question.cancelLabel = u"Go back"_s;
        question.confirmLabel = u"Yes, zero hours"_s;
        const bool yes = co_await ConfirmDialog::ask(this, question);
        if (!self)
            co_return;
        // Cleared before the answer is looked at, so that "Go back" leaves a dialog whose Save
        // works again.
        m_asking = false;
        if (!yes)
            co_return;
    }
    m_result = AdjustmentResult{answer.minutes, answer.reason};
    accept();
}
