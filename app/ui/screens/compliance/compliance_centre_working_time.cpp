/*
 * Fills the working-time cards and the opt-out register from one ComplianceCentreState, and runs
 * the dialogs that ask for an opt-out decision or an evidence period. A card is built once and
 * refilled by update(), which hides it while the state has no dashboard; the figure cards replace
 * their lines, the register deletes and rebuilds its rows. Button presses go to callbacks handed
 * in at construction, so the cards neither navigate nor save. The dialogs are awaited through
 * their static ask() coroutines, which copy the answer out on acceptance and return none
 * otherwise.
 */
#include "app/ui/screens/compliance/compliance_centre_working_time.h"

#include "app/base/app_clock.h"
#include "app/services/core/compliance/compliance_centre_texts.h"
#include "app/services/core/date_text.h"
#include "app/ui/theme/button_text.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/uk_date_edit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

const QString kWtSmall = u"centreSmall"_s;
const QString kWtMuted = u"centreSmallMuted"_s;

QString wtOneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

QString wtCardDate(const QDate &date)
{
    return DateText::format(date, DateText::Day, DateText::British);
}

/// The figure line, the unmeasured-shifts warning and the rationale of one assessed worker.
void wtAppendWorker(QList<CardLine> &lines, const WtrStaffAssessment &row, const QString &title)
{
    lines.append({title, u"centreBold"_s, 12});
    lines.append({wtOneDecimal(row.averageWeeklyHours) + u"h average vs "_s + QString::number(row.limitHours, 'f', 0)
                      + u"h limit"_s,
                  u"centreLarge"_s, 2});
    // Zero adds no line; 1 gives "1 shift" and 3 gives "3 shifts". The warning sits directly under
    // the average it qualifies.
    if (row.unmeasuredShifts > 0)
        lines.append({QString::number(row.unmeasuredShifts) + (row.unmeasuredShifts == 1 ? u" shift"_s : u" shifts"_s)
                          + u" with no recorded hours — counted in full, so this average is over-stated"_s,
                      u"centreError"_s, 2});
    if (!row.rationale.isEmpty())
        lines.append({row.rationale, kWtSmall, 2});
}

QString wtCancellationLabel(const QString &kind)
{
    if (kind == u"cancelled")
        return u"Cancelled"_s;
    if (kind == u"curtailed")
        return u"Curtailed (shortened)"_s;
    if (kind == u"moved")
        return u"Moved"_s;
    // A kind not known here is shown as the server sent it, so its count still appears on the card
    // instead of being dropped.
    return kind;
}

} // namespace

// The comparison is strict: an average of exactly 48 against a limit of 48 is left out, 48.5 is
// in. Rows marked as a breach are excluded first, so a worker cannot count as both a breach and a
// permitted excess.
bool isOptedOutAndOverLimit(const WtrStaffAssessment &row)
{
    return !row.breach && row.optedOut && row.averageWeeklyHours > row.limitHours;
}

// ---- the four figure cards ----

WorkingTimeCard::WorkingTimeCard(Kind kind, std::function<void(ComplianceEvidenceTab)> openEvidence, QWidget *parent)
    : CentreCard(kind == Kind::notice            ? u"schedule"_s
                 : kind == Kind::cancellations   ? u"event_note"_s
                 : kind == Kind::guaranteedHours ? u"how_to_reg"_s
                                                 : u"timer_off"_s,
                 kind == Kind::notice            ? u"Shift-offer notice (last 30 days)"_s
                 : kind == Kind::cancellations   ? u"Cancellation register (last 30 days)"_s
                 : kind == Kind::guaranteedHours ? u"Guaranteed hours"_s
                                                 : u"Working Time — 48-hour average"_s,
                 parent)
    , m_kind(kind)
    , m_lines(new CardLines(this))
{
    // Indexed by the numeric value of Kind, so the order must match the enum's declaration. A new
    // Kind needs its own entry here, or the lookup reads past the end of the array.
    static const char16_t *const names[] = {u"wt-notice-card", u"wt-cancellations-card", u"wt-guaranteed-hours-card",
                                            u"wt-average-card"};
    setObjectName(QString::fromUtf16(names[int(kind)]));
    content()->addWidget(m_lines);
    // The average card has no evidence tab, so it gets no button: m_view stays null, viewButton()
    // returns null for this kind, and openEvidence is dropped unused.
    if (kind == Kind::average)
        return;
    // Only three kinds reach this point, so the final branch stands for guaranteedHours here and
    // in the label below.
    const ComplianceEvidenceTab tab = kind == Kind::notice          ? ComplianceEvidenceTab::offers
                                      : kind == Kind::cancellations ? ComplianceEvidenceTab::cancellations
                                                                    : ComplianceEvidenceTab::guaranteedHours;
    const QString label = kind == Kind::notice          ? u"View offer records"_s
                          : kind == Kind::cancellations ? u"View cancellation records"_s
                                                        : u"Assessments & run a new one"_s;
    // The guaranteed-hours label contains an ampersand, which QPushButton reads as a shortcut
    // marker in raw text; that is why the label passes through buttonText.
    m_view =
        new QPushButton(ShellIcons::icon(u"checklist"_s, ShellTheme::current().primary, 18), buttonText(label), this);
    // Derived from the card's own name, for example "wt-notice-card-view", so setObjectName must
    // have run before this.
    m_view->setObjectName(objectName() + u"-view"_s);
    m_view->setProperty("variant", u"text"_s);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 8, 0, 0);
    row->addWidget(m_view);
    row->addStretch(1);
    content()->addLayout(row);
    connect(m_view, &QPushButton::clicked, this, [open = std::move(openEvidence), tab] {
        // Calling an empty std::function throws, so a card built without a callback simply ignores
        // the press.
        if (open)
            open(tab);
    });
}

// Without a dashboard the card is hidden and keeps its previous lines. The per-kind methods run
// only after this check, and updateAverage relies on it when it dereferences state.dashboard.
void WorkingTimeCard::update(const ComplianceCentreState &state)
{
    setVisible(state.dashboard.has_value());
    if (!state.dashboard)
        return;
    switch (m_kind) {
    case Kind::notice:
        updateNotice(*state.dashboard);
        break;
    case Kind::cancellations:
        updateCancellations(*state.dashboard);
        break;
    case Kind::guaranteedHours:
        updateGuaranteedHours(*state.dashboard);
        break;
    case Kind::average:
        updateAverage(state);
        break;
    }
}

// A missing rate and a rate of 0 are different results: none means there was nothing to measure
// and turns the card grey, while 0 is a measured figure and turns it orange.
void WorkingTimeCard::updateNotice(const ComplianceDashboard &dashboard)
{
    const std::optional<double> rate = dashboard.noticeComplianceRateLast30Days;
    if (!rate) {
        setAccent(CardAccent::grey);
        m_lines->setLines({{u"No shift offers recorded in this window"_s, u"centreLargeStrong"_s},
                           {u"That's not the same as a clean record — there is simply nothing to measure yet."_s,
                            u"centreItalic"_s, 4}});
        return;
    }
    // The threshold is tested on the unrounded rate: 95 is green, but 94.96 is orange even though
    // the line below prints it as "95.0%".
    setAccent(*rate >= 95 ? CardAccent::green : CardAccent::orange);
    m_lines->setLines({{wtOneDecimal(*rate) + u"% of offers met your notice threshold"_s, u"centreLargeStrong"_s}});
}

// The accent follows the dashboard's total, while the lines follow the entries per kind. An entry
// with a count of 0 still gets its own line; the "none recorded" sentence appears only when there
// are no entries.
void WorkingTimeCard::updateCancellations(const ComplianceDashboard &dashboard)
{
    setAccent(dashboard.totalCancellationsLast30Days() != 0 ? CardAccent::orange : CardAccent::green);
    QList<CardLine> lines;
    if (dashboard.cancellationCountsLast30Days.isEmpty())
        lines.append({u"No cancellations, curtailments or moves recorded"_s, u"centreLarge"_s});
    // The list is empty here only on the first turn, because the sentence above is added only when
    // this loop has nothing to walk. The first line thus gets 0 and the later ones 2.
    for (const auto &[kind, count] : dashboard.cancellationCountsLast30Days)
        lines.append(
            {wtCancellationLabel(kind) + u": "_s + QString::number(count), u"centreLarge"_s, lines.isEmpty() ? 0 : 2});
    m_lines->setLines(lines);
}

// A qualifying count of 0 is ambiguous: nobody qualifies, or nobody was assessed. The retention
// row of the assessments table settles it, and the count is shown only if that table has rows. A
// dashboard that lacks the row is treated as not assessed.
void WorkingTimeCard::updateGuaranteedHours(const ComplianceDashboard &dashboard)
{
    bool assessed = false;
    for (const RetentionStatusRow &row : dashboard.retentionStatus)
        if (row.table == u"guaranteed_hours_assessments") {
            assessed = row.rowCount != 0;
            break;
        }
    const qint64 count = dashboard.guaranteedHoursQualifyingCount;
    if (!assessed) {
        setAccent(CardAccent::orange);
        m_lines->setLines({{u"No assessment has been run yet"_s, u"centreLargeStrong"_s},
                           {u"Nobody has been assessed against the guaranteed-hours threshold, so this is not a "
                            u"statement that nobody qualifies."_s,
                            kWtSmall, 4}});
        return;
    }
    // After an assessment, 3 qualifying staff give orange because offers are due attention, and 0
    // gives a neutral grey.
    setAccent(count != 0 ? CardAccent::orange : CardAccent::grey);
    m_lines->setLines({{count != 0 ? QString::number(count) + u" staff qualify for a guaranteed-hours offer"_s
                                   : u"No staff currently qualify for a guaranteed-hours offer"_s,
                        u"centreLargeStrong"_s}});
}

// Two sources meet here: the headline number comes from the dashboard's breach count, the named
// workers and the reference period from the report. The report is optional; without it the card
// shows the headline alone and the opted-out list stays empty.
void WorkingTimeCard::updateAverage(const ComplianceCentreState &state)
{
    const qint64 breachCount = state.dashboard->wtrBreachCountToday;
    // These lists point into state.wtrReport->staff rather than copying rows. They must not
    // outlive this call, since the caller owns the state.
    QList<const WtrStaffAssessment *> breaches;
    QList<const WtrStaffAssessment *> optedOutOver;
    if (state.wtrReport)
        for (const WtrStaffAssessment &row : state.wtrReport->staff) {
            if (row.breach)
                breaches.append(&row);
            else if (isOptedOutAndOverLimit(row))
                optedOutOver.append(&row);
        }
    // A breach outranks everything: with 1 breach and 4 opted-out workers over the limit the card
    // is red. Orange is left for the case where the only excess is covered by opt-outs.
    if (breachCount != 0)
        setAccent(CardAccent::red);
    else
        setAccent(optedOutOver.isEmpty() ? CardAccent::green : CardAccent::orange);

    QList<CardLine> lines;
    // The wording without breaches depends on the opted-out list, so that the headline does not
    // claim nobody is over the average when such workers are listed further down.
    if (breachCount != 0)
        lines.append({QString::number(breachCount) + u" staff over the 48-hour average"_s, u"centreLargeStrong"_s});
    else
        lines.append({optedOutOver.isEmpty() ? u"No one is over the 48-hour average today"_s
                                             : u"No one is over the 48-hour average without an opt-out"_s,
                      u"centreLargeStrong"_s});
    if (state.wtrReport) {
        QString period = u"Reference period: "_s + QString::number(state.wtrReport->referencePeriodWeeks) + u" weeks"_s;
        // The dates are added only when both ends are known; otherwise the line stops after the
        // number of weeks, as in "Reference period: 17 weeks".
        if (state.wtrReport->periodStart && state.wtrReport->periodEnd)
            period += u" ("_s + wtCardDate(*state.wtrReport->periodStart) + u" — "_s
                      + wtCardDate(*state.wtrReport->periodEnd) + u")"_s;
        lines.append({period, kWtSmall, 4});
    }
    // std::as_const keeps the range-for from detaching the QList. Breaches come first, so the
    // opted-out section below cannot be read as part of them.
    for (const WtrStaffAssessment *row : std::as_const(breaches))
        wtAppendWorker(lines, *row, row->fullName);
    if (!optedOutOver.isEmpty()) {
        lines.append({u"Opted out of the 48-hour limit, and over it"_s, u"centreBold"_s, 16});
        lines.append({u"Not a breach — a signed opt-out removes the limit for these staff. Your duty to keep their "
                      u"hours under review does not go away with it, which is why they are listed here rather than "
                      u"left out."_s,
                      kWtSmall, 2});
        for (const WtrStaffAssessment *row : std::as_const(optedOutOver))
            wtAppendWorker(lines, *row, row->fullName + u" — opted out"_s);
    }
    m_lines->setLines(lines);
}

// ---- the opt-out register ----

OptOutRegisterCard::OptOutRegisterCard(std::function<void(std::optional<WtrOptOutEntry>)> openDialog, QWidget *parent)
    : CentreCard(u"assignment"_s, u"WTR opt-out register"_s, parent)
    , m_openDialog(std::move(openDialog))
    , m_rows(new QVBoxLayout())
    , m_record(
          new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().primary, 18), u"Record an opt-out"_s, this))
    , m_noStaff(new QLabel(u"The staff list couldn't be loaded, so there is nobody to record an opt-out against. "
                           u"Refresh to try again."_s,
                           this))
{
    setObjectName(u"wt-opt-out-card"_s);
    setAccent(CardAccent::none);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    content()->addLayout(m_rows);
    m_record->setObjectName(u"record-opt-out"_s);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 12, 0, 0);
    row->addWidget(m_record);
    row->addStretch(1);
    content()->addLayout(row);
    m_noStaff->setWordWrap(true);
    m_noStaff->setProperty("role", kWtMuted);
    m_noStaff->setObjectName(u"opt-out-no-staff"_s);
    content()->addWidget(m_noStaff);
    auto *footnote = new QLabel(u"An opt-out must be a written agreement the worker signed, and the worker may "
                                u"withdraw it. Recording it here evidences the date; it does not create the "
                                u"agreement."_s,
                                this);
    footnote->setWordWrap(true);
    footnote->setProperty("role", kWtMuted);
    content()->addSpacing(12);
    content()->addWidget(footnote);
    // None tells the callback that no existing entry is being changed, unlike the row buttons,
    // which hand over theirs.
    connect(m_record, &QPushButton::clicked, this, [this] {
        if (m_openDialog)
            m_openDialog(std::nullopt);
    });
}

// Rebuilds the rows from scratch on each call. `saving` disables the row buttons and the record
// button alike, so no second decision can be started from this card while one is being stored;
// call it again with false to release them.
void OptOutRegisterCard::update(const ComplianceCentreState &state, bool saving)
{
    setVisible(state.dashboard.has_value());
    // The row buttons are children of the row widgets and die with them, so m_rowButtons is only
    // cleared, not deleted again. Pointers obtained from rowButtons() are dead after the next
    // update().
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    m_rowButtons.clear();

    auto addLine = [this](const QString &text, const QString &role) {
        auto *label = new QLabel(text, this);
        // QLabel guesses the format by default; plain text makes a name containing markup
        // characters appear literally.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setProperty("role", role);
        m_rows->addWidget(label);
        m_rowWidgets.append(label);
    };
    auto addRow = [this, saving](const WtrOptOutEntry &entry, const QString &text, const QString &buttonText) {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(text, row);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setProperty("role", u"centreLarge"_s);
        auto *button = new QPushButton(buttonText, row);
        button->setProperty("variant", u"text"_s);
        button->setEnabled(!saving);
        layout->addWidget(label, 1);
        layout->addWidget(button);
        // The entry is captured by value, because the state passed to update() may be gone by the
        // time the button is pressed.
        connect(button, &QPushButton::clicked, this, [this, entry] {
            if (m_openDialog)
                m_openDialog(entry);
        });
        m_rows->addWidget(row);
        m_rowWidgets.append(row);
        m_rowButtons.append(button);
    };

    QList<const WtrOptOutEntry *> standing;
    QList<const WtrOptOutEntry *> withdrawn;
    // The current flag alone decides the group, not the dates: a withdrawn entry can still carry
    // its signed date, and that is shown further down.
    for (const WtrOptOutEntry &entry : state.optOutRegister)
        (entry.wtrOptOut ? standing : withdrawn).append(&entry);
    // Tests only the standing opt-outs, so this sentence can appear above a filled "Withdrawn"
    // section.
    if (standing.isEmpty())
        addLine(u"No staff have opted out of the 48-hour limit"_s, u"centreLarge"_s);
    for (const WtrOptOutEntry *entry : std::as_const(standing)) {
        QString text = entry->fullName + u" — opted out"_s;
        if (entry->wtrOptOutDate)
            text += u" on "_s + wtCardDate(*entry->wtrOptOutDate);
        addRow(*entry, text, u"Amend"_s);
    }
    if (!withdrawn.isEmpty()) {
        addLine(u"Withdrawn"_s, u"centreSubheading"_s);
        for (const WtrOptOutEntry *entry : std::as_const(withdrawn)) {
            QString text = entry->fullName + u" — opt-out ended"_s;
            if (entry->wtrOptOutEndDate)
                text += u" on "_s + wtCardDate(*entry->wtrOptOutEndDate);
            if (entry->wtrOptOutDate)
                text += u" (signed "_s + wtCardDate(*entry->wtrOptOutDate) + u")"_s;
            addRow(*entry, text, u"Re-open"_s);
        }
    }
    // A new opt-out needs a staff list to choose from, so an empty list disables the button and
    // shows the note explaining why. Amend and Re-open depend on `saving` alone.
    m_record->setEnabled(!state.employees.isEmpty() && !saving);
    m_noStaff->setVisible(state.employees.isEmpty());
}

// ---- the opt-out dialog ----

WtrOptOutDialog::WtrOptOutDialog(const QList<EmployeeModel> &staff, const std::optional<QString> &preselect,
                                 bool optedOut, std::optional<QDate> signedDate, std::optional<QDate> endDate,
                                 QWidget *parent)
    : QDialog(parent)
    , m_isOptedOut(optedOut)
    , m_date(optedOut ? signedDate : endDate)
    , m_employee(new QComboBox(this))
    , m_optedOut(new QRadioButton(u"Opted out"_s, this))
    , m_withdrawn(new QRadioButton(u"Withdrawn"_s, this))
    , m_dateTitle(new QLabel(this))
    , m_dateValue(new QLabel(this))
    , m_choose(new QPushButton(u"Choose"_s, this))
    , m_explanation(new QLabel(this))
    , m_record(new QPushButton(u"Record"_s, this))
{
    setObjectName(u"wtrOptOutDialog"_s);
    setWindowTitle(u"WTR 48-hour opt-out"_s);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"WTR 48-hour opt-out"_s, this);
    title->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(title);

    auto *staffLabel = new QLabel(u"Staff member"_s, this);
    layout->addWidget(staffLabel);
    m_employee->setObjectName(u"opt-out-employee"_s);
    // The id travels as item data behind the displayed name; decision() reads it back, so two
    // people with the same name stay distinct.
    for (const EmployeeModel &employee : staff)
        m_employee->addItem(employee.name(), employee.id());
    // findData returns -1 for an id that is not in the staff list, which leaves nothing selected,
    // and refresh() then keeps Record disabled until someone is chosen.
    m_employee->setCurrentIndex(preselect ? m_employee->findData(*preselect) : -1);
    if (!preselect)
        m_employee->setCurrentIndex(-1);
    m_employee->setPlaceholderText(u"Choose a staff member"_s);
    staffLabel->setBuddy(m_employee);
    layout->addWidget(m_employee);

    auto *state = new QWidget(this);
    state->setObjectName(u"opt-out-state"_s);
    auto *stateLayout = new QHBoxLayout(state);
    stateLayout->setContentsMargins(0, 8, 0, 8);
    auto *group = new QButtonGroup(this);
    group->addButton(m_optedOut);
    group->addButton(m_withdrawn);
    m_optedOut->setChecked(optedOut);
    m_withdrawn->setChecked(!optedOut);
    stateLayout->addWidget(m_optedOut);
    stateLayout->addWidget(m_withdrawn);
    stateLayout->addStretch(1);
    layout->addWidget(state);

    auto *dateRow = new QWidget(this);
    dateRow->setObjectName(u"opt-out-date"_s);
    auto *dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    auto *dateTexts = new QVBoxLayout();
    m_dateTitle->setProperty("role", u"semibold"_s);
    dateTexts->addWidget(m_dateTitle);
    dateTexts->addWidget(m_dateValue);
    dateLayout->addLayout(dateTexts, 1);
    m_choose->setObjectName(u"opt-out-date-choose"_s);
    dateLayout->addWidget(m_choose);
    layout->addWidget(dateRow);

    m_explanation->setWordWrap(true);
    m_explanation->setProperty("role", u"note"_s);
    layout->addWidget(m_explanation);

    auto *buttons = new QDialogButtonBox(this);
    auto *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(u"opt-out-cancel"_s);
    m_record->setObjectName(u"opt-out-confirm"_s);
    m_record->setProperty("variant", u"filled"_s);
    buttons->addButton(m_record, QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_record, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_employee, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // Listening to one button is enough, since the pair is exclusive. The comparison filters out
    // the signal caused by setOptedOut() itself, which updates m_isOptedOut before it moves the
    // buttons; without it that method would re-enter.
    connect(m_optedOut, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked != m_isOptedOut)
            setOptedOut(checked);
    });
    // The returned task is dropped on purpose: a QCoro task starts at once and continues without
    // its handle.
    connect(m_choose, &QPushButton::clicked, this, [this] { pickDate(); });

    // Starts at 420, shrinks to leave 128 beside the parent's window, and stops at 240. A window
    // 500 wide gives 372; one 300 wide would give 172 and so gets 240.
    int width = 420;
    if (QWidget *window = parent ? parent->window() : nullptr)
        width = qMin(width, window->width() - 128);
    setFixedWidth(qMax(width, 240));
    // The date title, date text and explanation were created empty; this first call fills them and
    // sets the state of Record.
    refresh();
}

// `staff` is read only by the constructor, before the first suspension, so the caller's list need
// not last for the whole await.
QCoro::Task<std::optional<OptOutDecision>> WtrOptOutDialog::ask(QWidget *parent, const QList<EmployeeModel> &staff,
                                                                std::optional<QString> preselect, bool optedOut,
                                                                std::optional<QDate> signedDate,
                                                                std::optional<QDate> endDate)
{
    QPointer<WtrOptOutDialog> dialog = new WtrOptOutDialog(staff, preselect, optedOut, signedDate, endDate, parent);
    std::optional<OptOutDecision> decision;
    // The answer is copied while the dialog is being accepted, so nothing has to touch the dialog
    // after the await. The reference to the local stays valid because the coroutine frame holds it
    // during suspension.
    connect(dialog.data(), &QDialog::accepted, dialog.data(), [&decision, dialog] { decision = dialog->decision(); });
    const int result = co_await DialogAwait::openAndAwait(dialog.data());
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return decision;
}

// A missing date is passed on as none instead of being replaced by today here. With nobody
// selected the id would be an empty string; Record is disabled in that state.
OptOutDecision WtrOptOutDialog::decision() const
{
    return {m_employee->currentData().toString(), m_isOptedOut, m_date};
}

// With today in 2030 the span runs from 1 January 2020 to 1 January 2032; a recorded date in 2017
// moves the first bound back to that very day. The widening keeps pickDate()'s initial value
// within its own limits. An invalid date is ignored.
QPair<QDate, QDate> WtrOptOutDialog::pickBounds(const QDate &today, const std::optional<QDate> &date)
{
    QDate first(today.year() - 10, 1, 1);
    QDate last(today.year() + 2, 1, 1);
    if (date && date->isValid()) {
        first = qMin(first, *date);
        last = qMax(last, *date);
    }
    return {first, last};
}

void WtrOptOutDialog::setChosenDate(std::optional<QDate> date)
{
    m_date = date;
    refresh();
}

// The date is discarded because it means the signing day in one state and the end day in the
// other; carrying it over would record it under the wrong meaning. This also happens when the
// state passed in is the current one.
void WtrOptOutDialog::setOptedOut(bool optedOut)
{
    // Must precede the setChecked calls, whose toggled signal is compared against this field.
    m_isOptedOut = optedOut;
    m_date.reset();
    m_optedOut->setChecked(optedOut);
    // Qt does not let the checked button of an exclusive group be unchecked directly, so for a
    // withdrawal the switch happens here, when the other button is checked.
    m_withdrawn->setChecked(!optedOut);
    refresh();
}

// Derives the texts and the Record button from m_isOptedOut, m_date and the selected person. Run
// it after changing one of these, or the dialog shows the old state.
void WtrOptOutDialog::refresh()
{
    m_dateTitle->setText(m_isOptedOut ? u"Date signed"_s : u"Date the opt-out ended"_s);
    m_dateValue->setText(m_date ? DateText::format(*m_date, DateText::LongDay, DateText::British)
                                : u"Not set — today's date will be recorded"_s);
    m_explanation->setText(m_isOptedOut ? u"Recording an opt-out clears any previous end date — a fresh opt-out is "
                                          u"not still-ended."_s
                                        : u"Withdrawing keeps the original signed date on the record. Erasing it "
                                          u"would erase the evidence that the opt-out ever existed."_s);
    m_record->setEnabled(m_employee->currentIndex() >= 0);
}

QCoro::Task<void> WtrOptOutDialog::pickDate()
{
    // The dialog may be destroyed while the picker is awaited, and the coroutine resumes
    // regardless; the guarded pointer lets it notice.
    QPointer<WtrOptOutDialog> self(this);
    const QDate today = AppClock::today();
    const QPair<QDate, QDate> bounds = pickBounds(today, m_date);
    // The title repeats the current date title, so the picker asks for the signing day or the end
    // day to match the chosen state. Without a date yet, it opens on today.
    DatePickerDialog::Options options{.objectName = u"optOutDatePicker"_s,
                                      .title = m_dateTitle->text(),
                                      .initial = m_date.value_or(today),
                                      .minimum = bounds.first,
                                      .maximum = bounds.second};
    auto *picker = new DatePickerDialog(options, this);
    std::optional<QDate> picked;
    connect(picker, &DatePickerDialog::picked, picker, [&picked](const QDate &day) { picked = day; });
    const int result = co_await DialogAwait::openAndAwait(picker);
    // `self` is tested before any member is used; cancelling leaves the earlier date untouched.
    if (!self || result != QDialog::Accepted || !picked)
        co_return;
    setChosenDate(*picked);
}

// ---- the evidence period ----

EvidenceRangeDialog::EvidenceRangeDialog(QPair<QDate, QDate> range, QDate earliest, QDate latest, QWidget *parent)
    : QDialog(parent)
    , m_first(new UkDateEdit(range.first))
    , m_last(new UkDateEdit(range.second))
{
    setObjectName(u"evidenceRangeDialog"_s);
    setWindowTitle(u"Choose dates"_s);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"Choose dates"_s, this);
    title->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(title);
    m_first->setObjectName(u"evidenceRangeFirst"_s);
    m_last->setObjectName(u"evidenceRangeLast"_s);
    // Both fields get the same limits, and Qt pulls a starting date outside them to the nearest
    // bound. Neither field restricts the other, so the order is settled in range().
    for (QDateEdit *edit : {m_first, m_last}) {
        edit->setDateRange(earliest, latest);
        edit->setCalendarPopup(true);
    }
    layout->addWidget(new FormField(m_first, {.label = u"First day"_s, .name = u"evidenceRangeFirstField"_s}, this));
    layout->addWidget(new FormField(m_last, {.label = u"Last day"_s, .name = u"evidenceRangeLastField"_s}, this));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(u"evidenceRangeCancel"_s);
    QPushButton *ok = buttons->addButton(u"Use these dates"_s, QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"evidenceRangeOk"_s);
    ok->setProperty("variant", u"filled"_s);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    setMinimumWidth(360);
}

// First day 20 March with last day 5 March yields 5 to 20 March. Equal days are kept as a one-day
// period.
QPair<QDate, QDate> EvidenceRangeDialog::range() const
{
    const QDate first = m_first->date();
    const QDate last = m_last->date();
    return last < first ? QPair<QDate, QDate>{last, first} : QPair<QDate, QDate>{first, last};
}

// The order is not checked here; range() sorts the pair when it is read.
void EvidenceRangeDialog::setRange(const QDate &first, const QDate &last)
{
    m_first->setDate(first);
    m_last->setDate(last);
}

QCoro::Task<std::optional<QPair<QDate, QDate>>> EvidenceRangeDialog::ask(QWidget *parent, QPair<QDate, QDate> range,
                                                                         QDate earliest, QDate latest)
{
    QPointer<EvidenceRangeDialog> dialog = new EvidenceRangeDialog(range, earliest, latest, parent);
    std::optional<QPair<QDate, QDate>> picked;
    // Reads range() during acceptance, so callers receive the sorted pair and the dialog is not
    // needed after the await.
    connect(dialog.data(), &QDialog::accepted, dialog.data(), [&picked, dialog] { picked = dialog->range(); });
    const int result = co_await DialogAwait::openAndAwait(dialog.data());
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return picked;
}
