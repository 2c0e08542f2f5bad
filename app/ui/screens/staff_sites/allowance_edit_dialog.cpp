/*
 * Builds a modal-style form for one shift type's allowance and turns what the user does into an
 * optional AllowanceEdit. The constructor fills the widgets from the given allowance and wires the
 * buttons. Save and Clear both store the answer first and then accept the dialog, while Cancel
 * rejects it and leaves the answer empty. The caller reads the answer through result() afterwards;
 * nothing is written to storage here.
 */
#include "app/ui/screens/staff_sites/allowance_edit_dialog.h"

#include "app/services/core/allowance_amount.h"
#include "app/services/core/date_text.h"
#include "app/services/core/money.h"
#include "app/ui/widgets/discard_guard.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/uk_date_edit.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString allowanceDialogDate(const QDate &date)
{
    return DateText::format(date, DateText::Day);
}

} // namespace

AllowanceEditDialog::AllowanceEditDialog(const ShiftTypeAllowance &allowance, QWidget *parent, QDate today)
    : QDialog(parent)
{
    setObjectName(u"allowanceEditDialog"_s);
    setWindowTitle(allowance.label);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);
    auto *heading = new QLabel(allowance.label, this);
    heading->setObjectName(u"allowanceDialogTitle"_s);
    heading->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(heading);
    if (!allowance.description.isEmpty()) {
        auto *description = new QLabel(allowance.description, this);
        description->setObjectName(u"allowanceDialogDescription"_s);
        description->setProperty("role", u"note"_s);
        description->setWordWrap(true);
        layout->addWidget(description);
        layout->addSpacing(4);
    }

    // The field wraps a line edit together with its help and error text. The field is kept for
    // showing errors and the inner edit for reading the amount.
    m_amountField = FormField::add(layout,
                                   {.label = u"Allowance per shift (\u00A3)"_s,
                                    .name = u"allowanceAmount"_s,
                                    .help = u"Leave blank to clear. 0 means no allowance is paid."_s},
                                   this);
    m_amount = m_amountField->edit();
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // This tests whether a rate is held, not whether it is above zero. A stored rate of 0 is
    // therefore prefilled, and a missing rate leaves the box blank.
    if (allowance.allowancePence)
        m_amount->setText(allowancePoundsText(*allowance.allowancePence));

    auto *dateRow = new QHBoxLayout();
    auto *dateLabel = new QLabel(u"Paid at this rate from"_s, this);
    dateLabel->setObjectName(u"allowanceDateLabel"_s);
    m_date = new UkDateEdit(today, this);
    m_date->setObjectName(u"allowanceDate"_s);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(DateText::editFormat(DateText::Day));
    // The C locale keeps any month or day names in English, whatever the machine's language.
    m_date->setLocale(QLocale::c());
    // The limits are the first of January two years back and two years ahead. For a today anywhere
    // in 2030 that is 1 January 2028 to 1 January 2032, so the starting date lies inside the
    // range.
    m_date->setMinimumDate(QDate(today.year() - 2, 1, 1));
    m_date->setMaximumDate(QDate(today.year() + 2, 1, 1));
    m_date->setMinimumWidth(150);
    dateRow->addWidget(dateLabel);
    dateRow->addStretch();
    dateRow->addWidget(m_date);
    layout->addLayout(dateRow);

    auto *note = new QLabel(u"Shifts are paid at the rate in force on the night they happened. Setting a new rate here "
                            "does not change what past shifts were worth."_s,
                            this);
    note->setObjectName(u"allowanceDialogNote"_s);
    note->setProperty("role", u"note"_s);
    note->setWordWrap(true);
    layout->addWidget(note);

    // A single rate with no scheduled change is already shown by the amount box, so the history
    // appears only when it would add something.
    if (allowance.history.size() > 1 || allowance.scheduledChange()) {
        auto *divider = dividerLine(this);
        layout->addWidget(divider);
        auto *historyHeading = new QLabel(u"Rate history"_s, this);
        historyHeading->setObjectName(u"allowanceHistoryHeading"_s);
        historyHeading->setProperty("role", u"semibold"_s);
        layout->addWidget(historyHeading);
        QStringList lines;
        // Walks the history backwards, so the last stored entry becomes the top line.
        for (auto it = allowance.history.crbegin(); it != allowance.history.crend(); ++it)
            lines << Money::format(it->allowancePence, u"GBP"_s, {.signAfterSymbol = true}) + u" from "_s
                         + allowanceDialogDate(it->effectiveFrom.date())
                         + (it->isCurrent ? u"  (current)"_s : QString());
        auto *history = new QLabel(lines.join(u'\n'), this);
        history->setObjectName(u"allowanceHistory"_s);
        layout->addWidget(history);
    }

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"allowanceCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    buttons->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Clear is offered only when there is a rate to remove.
    if (allowance.allowancePence) {
        auto *clear = new QPushButton(u"Clear"_s, this);
        clear->setObjectName(u"allowanceClear"_s);
        clear->setProperty("variant", u"dangerText"_s);
        buttons->addWidget(clear);
        connect(clear, &QPushButton::clicked, this, &AllowanceEditDialog::clearRate);
    }
    auto *save = new QPushButton(u"Save"_s, this);
    save->setObjectName(u"allowanceSave"_s);
    save->setProperty("variant", u"filled"_s);
    save->setDefault(true);
    buttons->addWidget(save);
    connect(save, &QPushButton::clicked, this, &AllowanceEditDialog::save);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Installed last, when the inputs exist and hold their starting values.
    DiscardGuard::install(this);
}

AllowanceEditDialog::~AllowanceEditDialog() = default;

void AllowanceEditDialog::save()
{
    // The reading has three outcomes: an error text, a clear for a blank box, or an amount in
    // pence. On an error the dialog stays open and m_result is left untouched.
    const AllowanceAmountReading reading = readAllowancePounds(m_amount->text());
    if (!reading.error.isEmpty()) {
        m_amountField->setError(reading.error);
        return;
    }
    m_amountField->setError({});
    // The pence value is dereferenced only when there is neither an error nor a clear, so the
    // reading must hold one in that case. The answer is stored before accept(), because the caller
    // may read it as soon as the dialog finishes.
    m_result = reading.clear ? AllowanceEdit{.clear = true, .pence = 0, .effectiveFrom = {}}
                             : AllowanceEdit{.clear = false, .pence = *reading.pence, .effectiveFrom = m_date->date()};
    accept();
}

// Skips reading the amount box, so an invalid or half-typed figure does not block clearing. The
// chosen date is dropped and effectiveFrom is a null date. Users of the answer must test the clear
// flag first, since pence is 0 both here and for a real rate of zero.
void AllowanceEditDialog::clearRate()
{
    m_result = AllowanceEdit{.clear = true, .pence = 0, .effectiveFrom = {}};
    accept();
}
