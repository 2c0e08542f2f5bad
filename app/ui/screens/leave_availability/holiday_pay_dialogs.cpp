/*
 * Works out, shows, withdraws and corrects the holiday pay of one leave request. The panel
 * previews a figure and keeps the user's method and wish to record it in a HolidayPayChoice shared
 * with its creator. The record dialog lists the stored calculations, withdraws the current one or
 * opens the correction dialog, then loads the list again. Panel and dialogs share one pattern: a
 * coroutine sets a state flag, calls refresh(), awaits the LeaveSource and, if the widget still
 * exists, stores the answer and calls refresh() again.
 */
#include "app/ui/screens/leave_availability/holiday_pay_dialogs.h"

#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/core/date_text.h"
#include "app/services/core/timesheets/timesheet_format.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/dialogs/typed_confirmation_dialog.h"
#include "app/ui/screens/leave_availability/leave_dialogs.h"
#include "app/ui/screens/leave_availability/leave_source.h"
#include "app/ui/screens/leave_availability/leave_texts.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace holidaypay {

// Compares the two figures in pence and names the larger one. Averaged 52000 against contracted
// 50000 gives d = 2000 and the "52-week average is ... more" sentence; the other way round d is
// -2000 and is negated, so the amount shown is never negative. A missing figure or a tie gives an
// empty text, which makes the panel hide the line.
QString differenceText(const HolidayPayCalculation &preview)
{
    if (!preview.averagedHolidayPayPence || !preview.contractedHolidayPayPence)
        return {};
    const qint64 d = *preview.averagedHolidayPayPence - *preview.contractedHolidayPayPence;
    if (d > 0)
        return u"The 52-week average is "_s + TimesheetFormat::money(d, preview.currency)
               + u" more than the contracted figure."_s;
    if (d < 0)
        return u"The contracted figure is "_s + TimesheetFormat::money(-d, preview.currency)
               + u" more than the 52-week average."_s;
    return {};
}

} // namespace holidaypay

namespace {

// The item data carries the method for the handlers, but both refresh() methods select by
// position, 0 for the average and 1 for contracted hours, so the order of the two items must not
// change on its own.
QComboBox *methodCombo(QWidget *parent, const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItem(u"52-week average"_s, int(HolidayPayMethod::averaged52Week));
    box->addItem(u"Contracted hours"_s, int(HolidayPayMethod::contracted));
    return box;
}

QProgressBar *thinProgress(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // An equal minimum and maximum of 0 makes Qt show a moving busy bar with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setProperty("role", u"thinProgress"_s);
    return bar;
}

/// A summary is neutral only for a complete preview with no unknown week.
bool summaryIsNeutral(const HolidayPayCalculation &c)
{
    return c.status == HolidayPayStatus::complete && c.referenceWeeksUnknown == 0;
}

// Converts to local time before taking the date, so the day is the one on the user's calendar:
// 23:30 UTC on 30 June reads as 1 July on a machine one hour ahead.
QString dayMonthYear(const QDateTime &at)
{
    return DateText::format(at.toLocalTime().date(), DateText::Day, DateText::British);
}

} // namespace

// --- the panel -----------------------------------------------------------------------------------

HolidayPayPanel::HolidayPayPanel(QString requestId, QDate first, QDate last,
                                 std::function<std::optional<double>()> paidAmount,
                                 std::shared_ptr<HolidayPayChoice> choice, LeaveSource &source, QWidget *parent)
    : QFrame(parent)
    , m_requestId(std::move(requestId))
    , m_first(first)
    , m_last(last)
    , m_paidAmount(std::move(paidAmount))
    , m_choice(std::move(choice))
    , m_source(source)
{
    setProperty("role", u"card"_s);
    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout();
    head->addWidget(roleLabel(u"Holiday pay"_s, u"bold"_s, this), 1);
    m_recalculate = new QPushButton(u"Recalculate"_s, this);
    m_recalculate->setObjectName(u"holidayPayRecalculate"_s);
    m_recalculate->setProperty("variant", u"text"_s);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    m_recalculate->setAutoDefault(false);
    head->addWidget(m_recalculate);
    layout->addLayout(head);
    m_progress = thinProgress(this);
    layout->addWidget(m_progress);
    m_failure = roleLabel(QString(), u"fieldError"_s, this, u"holidayPayFailure"_s);
    layout->addWidget(m_failure);

    // Everything that depends on a preview sits under this one widget, so refresh() can hide it in
    // a single step while loading or after a failure.
    m_result = new QWidget(this);
    auto *result = new QVBoxLayout(m_result);
    result->setContentsMargins(0, 0, 0, 0);
    // The label pointers are taken by reference, so one call builds a row and also fills the two
    // members that refresh() later writes to.
    auto figureRow = [&](const QString &label, QLabel *&caption, QLabel *&amount, const QString &name) {
        auto *row = new QHBoxLayout();
        caption = roleLabel(label, QString(), m_result);
        amount = roleLabel(QString(), QString(), m_result, name);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(caption, 1);
        row->addWidget(amount);
        result->addLayout(row);
    };
    figureRow(u"52-week average (Harpur Trust)"_s, m_averagedLabel, m_averaged, u"holidayPayAveraged"_s);
    figureRow(u"Contracted hours"_s, m_contractedLabel, m_contracted, u"holidayPayContracted"_s);
    m_difference = roleLabel(QString(), u"note"_s, m_result, u"holidayPayDifference"_s);
    result->addWidget(m_difference);
    m_summary = roleLabel(QString(), u"note"_s, m_result, u"holidayPaySummary"_s);
    result->addWidget(m_summary);
    m_suggestion = roleLabel(QString(), u"warningNote"_s, m_result, u"holidayPaySuggestion"_s);
    result->addWidget(m_suggestion);
    auto *apply = new QHBoxLayout();
    apply->addWidget(roleLabel(u"Apply"_s, u"semibold"_s, m_result));
    m_method = methodCombo(m_result, u"holidayPayMethod"_s);
    apply->addWidget(m_method, 1);
    result->addLayout(apply);
    m_record = new QCheckBox(u"Record this calculation with the leave"_s, m_result);
    m_record->setObjectName(u"holidayPayRecord"_s);
    result->addWidget(m_record);
    m_recordLine = roleLabel(QString(), u"note"_s, m_result, u"holidayPayRecordLine"_s);
    result->addWidget(m_recordLine);
    m_stale = roleLabel(
        u"The paid amount has changed since this figure was worked out. Recalculate to record it with the leave."_s,
        u"warningNote"_s, m_result, u"holidayPayStale"_s);
    result->addWidget(m_stale);
    layout->addWidget(m_result);

    connect(m_recalculate, &QPushButton::clicked, this, [this] { fetch(); });
    // `activated` fires only when the user picks an item, not when refresh() calls
    // setCurrentIndex(). With currentIndexChanged, an answer that moved the box would start
    // another fetch.
    connect(m_method, &QComboBox::activated, this, [this](int index) {
        m_choice->method = static_cast<HolidayPayMethod>(m_method->itemData(index).toInt());
        fetch();
    });
    // Only a tick made while the box is usable changes the shared choice. When refresh() clears
    // and disables the box, the user's wish stays in m_choice->record and the tick returns once a
    // recordable figure is back.
    connect(m_record, &QCheckBox::toggled, this, [this](bool on) {
        if (m_record->isEnabled())
            m_choice->record = on;
    });
    // Must stay last: a QCoro task starts running at once, so fetch() calls refresh() before the
    // constructor ends, and refresh() touches the widgets made above.
    fetch();
}

HolidayPayPanel::~HolidayPayPanel() = default;

// Compares the amount now entered with the one the shown preview was asked for. Previewed at 5 and
// changed to 4.5, the figure is stale; changed back to 5, it is current again without a new
// request. Two absent amounts are equal, and without a callback or a preview nothing is stale.
bool HolidayPayPanel::isStale() const
{
    return m_preview.has_value() && m_paidAmount && m_paidAmount() != m_previewedAmount;
}

// Only redraws and sends no request, so it suits a call on every edit; the user asks for the new
// figure with Recalculate.
void HolidayPayPanel::paidAmountChanged()
{
    refresh();
}

QCoro::Task<void> HolidayPayPanel::fetch()
{
    QPointer<HolidayPayPanel> self(this);
    // Each fetch takes the next number. If fetch 2 starts while fetch 1 is waiting, m_generation
    // is 2 when answer 1 arrives, and that answer is dropped whatever order the two finish in.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_failureText.reset();
    refresh();
    // The amount is read once, before the wait, and stored with the answer. An edit made during
    // the request then differs from m_previewedAmount and shows as stale, instead of passing for
    // the amount that was priced.
    const std::optional<double> amount = m_paidAmount ? m_paidAmount() : std::nullopt;
    Partial<HolidayPayCalculation> result =
        co_await attempt(m_source.previewHolidayPay(m_requestId, m_first, m_last, amount, m_choice->method),
                         u"Holiday pay preview failed"_s);
    // The panel may be destroyed during the wait, so `self` has to be tested before any member is
    // read. A superseded fetch also leaves m_loading alone, because the newer one still needs it.
    if (!self || generation != m_generation)
        co_return;
    if (HolidayPayCalculation *preview = result.get()) {
        m_preview = std::move(*preview);
        m_previewedAmount = amount;
    } else {
        // The earlier preview stays in m_preview; it is the failure text that hides it and blocks
        // recording.
        m_failureText = result.error();
    }
    m_loading = false;
    refresh();
}

void HolidayPayPanel::refresh()
{
    const bool stale = isStale();
    // This is what tells the panel's creator whether a figure may be recorded. It is recomputed on
    // every redraw, so it turns false as soon as a fetch starts, and stays false after a failure,
    // without a figure, or when the paid amount has moved on.
    m_choice->canRecord = !m_loading && !m_failureText && m_preview && m_preview->holidayPayPence.has_value() && !stale;
    m_recalculate->setEnabled(!m_loading);
    m_progress->setVisible(m_loading);
    m_failure->setVisible(!m_loading && m_failureText);
    if (m_failureText)
        m_failure->setText(u"Could not work out holiday pay: "_s + *m_failureText
                           + u". You can still approve this request."_s);
    m_result->setVisible(!m_loading && !m_failureText && m_preview);
    // Nothing has been worked out yet, and the lines below read the preview. Recording is already
    // switched off above.
    if (!m_preview)
        return;
    const HolidayPayCalculation &p = *m_preview;
    m_averaged->setText(p.averagedLabel());
    m_contracted->setText(p.contractedLabel());
    const bool contracted = p.method == HolidayPayMethod::contracted;
    // Both pairs are set on every pass, because the same labels are reused and the pair that was
    // bold before must lose its role when the method changes.
    for (QLabel *l : {m_averagedLabel, m_averaged})
        ShellTheme::setStyleProperty(l, "role", contracted ? QString() : u"bold"_s);
    for (QLabel *l : {m_contractedLabel, m_contracted})
        ShellTheme::setStyleProperty(l, "role", contracted ? u"bold"_s : QString());
    const QString difference = holidaypay::differenceText(p);
    m_difference->setText(difference);
    m_difference->setVisible(!difference.isEmpty());
    m_summary->setText(p.referenceSummary());
    ShellTheme::setStyleProperty(m_summary, "role", summaryIsNeutral(p) ? u"note"_s : u"warningNote"_s);
    m_suggestion->setVisible(p.methodIsOnlyASuggestion());
    // The type is shown by its label ("Zero-hours"), never as the stored key.
    m_suggestion->setText(u"Suggested from this employee's type ("_s + employmentTypeLabel(p.employmentType)
                          + u"). Term-time-only and part-year staff are often on permanent contracts and still need "
                            "the 52-week average — check before you approve."_s);
    // Shows the method the answer was worked out with, which need not be one the user picked.
    // m_choice->method is left as it is.
    m_method->setCurrentIndex(contracted ? 1 : 0);
    const bool figure = p.holidayPayPence.has_value() && !stale;
    m_record->setEnabled(figure);
    {
        // Signals are blocked because the box is already enabled when a figure exists, so the
        // toggled handler would take this setChecked() for the user's own click and overwrite
        // m_choice->record.
        const QSignalBlocker quiet(m_record);
        m_record->setChecked(m_choice->record && m_choice->canRecord);
    }
    m_recordLine->setText(p.holidayPayPence ? u"Keeps the weeks it was averaged over, so the figure can be explained "
                                              "later."_s
                                            : u"Nothing to record — no figure could be worked out."_s);
    m_stale->setVisible(stale);
}

// --- the record dialog ---------------------------------------------------------------------------

HolidayPayRecordDialog::HolidayPayRecordDialog(TimeOffRequestModel request, QString staffName, LeaveSource &source,
                                               QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
    , m_staffName(std::move(staffName))
    , m_source(source)
    , m_changed(std::make_shared<bool>(false))
{
    setObjectName(u"holidayPayRecordDialog"_s);
    setWindowTitle(u"Holiday pay record"_s);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(leaveui::dialogTitle(u"Holiday pay record"_s, this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false); // the dialog's own surface shows through
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    content->setFixedWidth(460);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical scroll bar gets room of its own beside the 460 pixels of content; with the
    // horizontal bar off, text under it could not be scrolled into view.
    scroll->setFixedWidth(460 + scroll->verticalScrollBar()->sizeHint().width());
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(roleLabel(
        u"Holiday-pay figures are kept as a record, not edited. Withdrawing one stops it being the figure your "
        "organisation is paying; correcting one records a fresh calculation in its place. Either way the record "
        "grows — it never removes what was calculated before."_s,
        u"note"_s, content));
    m_progress = thinProgress(content);
    layout->addWidget(m_progress);
    m_failure = roleLabel(QString(), u"error"_s, content, u"holidayPayRecordFailure"_s);
    layout->addWidget(m_failure);
    // Holds only the entry cards, so refresh() can empty and refill it without touching the text
    // above or the foot line below.
    m_entries = new QWidget(content);
    m_entries->setObjectName(u"holidayPayRecordEntries"_s);
    m_entryLayout = new QVBoxLayout(m_entries);
    m_entryLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_entries);
    m_foot = roleLabel(QString(), QString(), content, u"holidayPayRecordFoot"_s);
    layout->addWidget(m_foot);
    layout->addStretch();
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on
    outer->addWidget(scroll, 1);
    m_busyBar = thinProgress(this);
    outer->addWidget(m_busyBar);

    auto *buttons = new QHBoxLayout();
    m_correct = new QPushButton(u"Correct figure"_s, this);
    m_correct->setObjectName(u"holidayPayCorrect"_s);
    m_correct->setProperty("variant", u"text"_s);
    m_withdraw = new QPushButton(u"Withdraw figure"_s, this);
    m_withdraw->setObjectName(u"holidayPayWithdraw"_s);
    m_withdraw->setProperty("variant", u"dangerText"_s);
    m_close = new QPushButton(u"Close"_s, this);
    m_close->setObjectName(u"holidayPayClose"_s);
    m_close->setProperty("variant", u"filled"_s);
    for (QPushButton *b : {m_correct, m_withdraw, m_close})
        b->setAutoDefault(false);
    buttons->addWidget(m_correct);
    buttons->addWidget(m_withdraw);
    buttons->addStretch();
    buttons->addWidget(m_close);
    outer->addLayout(buttons);
    connect(m_correct, &QPushButton::clicked, this, [this] { correct(); });
    connect(m_withdraw, &QPushButton::clicked, this, [this] { withdraw(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    resize(520, 560);
    // Last for the same reason as the panel's fetch(): it redraws at once and needs every widget
    // in place.
    load();
}

HolidayPayRecordDialog::~HolidayPayRecordDialog() = default;

// Returns a copy taken from the chain loaded last, so a caller can keep it across a wait even
// though load() may replace m_chain. Empty before the first load and when no calculation is in
// force.
std::optional<HolidayPayCalculation> HolidayPayRecordDialog::operative() const
{
    return m_chain ? operativeHolidayPay(*m_chain) : std::nullopt;
}

QCoro::Task<void> HolidayPayRecordDialog::load()
{
    QPointer<HolidayPayRecordDialog> self(this);
    m_loading = true;
    m_failureText.reset();
    refresh();
    // Widens the search by 400 days (34,560,000 seconds) on each side of the leave: a start of 1
    // March 2025 searches from 26 January 2024. The request id passed below is what ties the
    // result to this leave.
    const qint64 span = qint64(400) * 24 * 3600;
    const QDate from = QDateTime(m_request.startDate.date(), QTime(0, 0)).addSecs(-span).date();
    const QDate to = QDateTime(m_request.endDate.date(), QTime(0, 0)).addSecs(span).date();
    const Partial<QList<HolidayPayCalculation>> list =
        co_await attempt(m_source.getHolidayPayCalculations(from, to, std::nullopt, m_request.id),
                         u"Could not load the holiday pay record"_s);
    if (!self)
        co_return;
    // A failure leaves m_chain as it was; refresh() hides the entries for as long as m_failureText
    // is set.
    if (list)
        m_chain = orderHolidayPayChain(*list.get());
    else
        m_failureText = list.error();
    m_loading = false;
    refresh();
}

void HolidayPayRecordDialog::refresh()
{
    m_progress->setVisible(m_loading);
    m_failure->setVisible(!m_loading && m_failureText);
    if (m_failureText)
        m_failure->setText(u"Could not load the record: "_s + *m_failureText);
    // The cards are rebuilt from scratch on each redraw. Taking an item out of a layout deletes
    // neither the item nor its widget, so both are deleted here. The cards hold only labels, so no
    // click handler can be running inside one.
    while (QLayoutItem *item = m_entryLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<HolidayPayCalculation> live = operative();
    const bool show = !m_loading && !m_failureText && m_chain;
    m_entries->setVisible(show);
    m_foot->setVisible(false);
    if (show) {
        for (const HolidayPayCalculation &c : *m_chain) {
            // A matching id alone is not enough: a calculation with a withdrawal date is never
            // shown as current.
            const bool isOperative = live && live->id == c.id && !c.voidedAt;
            auto *entry = new QFrame(m_entries);
            entry->setProperty("role", u"card"_s);
            auto *v = new QVBoxLayout(entry);
            auto *figure = roleLabel(c.holidayPayLabel() + u" · "_s + holidayPayMethodLabel(c.method),
                                     isOperative ? u"semibold"_s : u"subdued"_s, entry, u"holidayPayEntryFigure"_s);
            // Figures not in force are struck through as well as subdued, so the difference does
            // not rest on colour alone.
            if (!isOperative) {
                QFont struck = figure->font();
                struck.setStrikeOut(true);
                figure->setFont(struck);
            }
            v->addWidget(figure);
            if (c.generatedAt)
                v->addWidget(roleLabel(u"Recorded "_s + dayMonthYear(*c.generatedAt), u"note"_s, entry));
            // Each card gets exactly one status, and withdrawal is tested first. What is neither
            // withdrawn nor current counts as superseded.
            if (c.voidedAt)
                v->addWidget(roleLabel(u"Withdrawn "_s + dayMonthYear(*c.voidedAt), u"error"_s, entry,
                                       u"holidayPayEntryStatus"_s));
            else if (isOperative)
                v->addWidget(roleLabel(u"Current figure"_s, u"bold"_s, entry, u"holidayPayEntryStatus"_s));
            else
                v->addWidget(
                    roleLabel(u"Superseded by a later calculation"_s, u"subdued"_s, entry, u"holidayPayEntryStatus"_s));
            if (c.supersedesId)
                v->addWidget(roleLabel(u"Replaced an earlier figure"_s, u"note"_s, entry));
            v->addWidget(roleLabel(c.referenceSummary(), u"note"_s, entry));
            m_entryLayout->addWidget(entry);
        }
        // Tells apart a leave that never had a calculation from one whose calculations are no
        // longer in force; with a current figure the foot line stays hidden.
        if (m_chain->isEmpty()) {
            m_foot->setText(u"No holiday pay has been calculated for this leave."_s);
            ShellTheme::setStyleProperty(m_foot, "role", u"subdued"_s);
            m_foot->show();
        } else if (!live) {
            m_foot->setText(u"No current figure — every calculation for this leave has been withdrawn."_s);
            ShellTheme::setStyleProperty(m_foot, "role", u"error"_s);
            m_foot->show();
        }
    }
    m_busyBar->setVisible(m_busy);
    // There is nothing to correct or withdraw without a current figure, so both buttons go; during
    // a withdrawal they stay in place but are disabled.
    m_correct->setVisible(live.has_value());
    m_withdraw->setVisible(live.has_value());
    m_correct->setEnabled(!m_busy);
    m_withdraw->setEnabled(!m_busy);
}

// Asks for a typed confirmation, voids the current calculation and loads the chain again. The
// figure is copied at the start, so the id that is voided belongs to the figure named in the
// confirmation.
QCoro::Task<void> HolidayPayRecordDialog::withdraw()
{
    QPointer<HolidayPayRecordDialog> self(this);
    const std::optional<HolidayPayCalculation> live = operative();
    if (!live || m_busy)
        co_return;
    TypedConfirmationOptions options;
    options.title = u"Withdraw this holiday-pay figure?"_s;
    options.paragraphs = {
        live->holidayPayLabel() + u" ("_s + holidayPayMethodLabel(live->method)
            + u") stops being the figure your organisation is paying for this leave."_s,
        u"It is not deleted. The calculation, the weeks it was averaged over and the date you withdrew it are all "
        "kept, because a holiday-pay figure is pay evidence and a dispute is usually about a figure somebody has "
        "already withdrawn."_s,
        u"There will be no current figure for this leave until you record a new one."_s};
    options.prompt = u"To confirm, type the staff member's name below exactly as shown."_s;
    // The user has to type this name before the withdrawal goes ahead.
    options.requiredText = m_staffName;
    options.confirmLabel = u"Withdraw figure"_s;
    const bool confirmed = co_await showTypedConfirmationDialog(this, options);
    if (!self || !confirmed)
        co_return;
    const QString id = live->id.value_or(QString());
    // A lambda coroutine reads its captures from the function object, not from its own frame, so
    // the object is a named local that lives until the run below has finished. m_changed belongs
    // to the dialog, hence the check after the wait; it is set only if the call did not throw.
    const std::function<QCoro::Task<void>()> withdrawal = [this, id]() -> QCoro::Task<void> {
        QPointer<HolidayPayRecordDialog> alive(this);
        co_await m_source.voidHolidayPayCalculation(id);
        if (alive)
            *m_changed = true;
    };
    const ScreenAction::Report report{.logText = u"Could not withdraw holiday pay"_s,
                                      .messagePrefix = u"Could not withdraw the figure: "_s,
                                      .successText = u"Holiday pay figure withdrawn."_s,
                                      .successKind = SnackBar::Kind::success,
                                      .busy = {.set = [this](bool busy) {
                                          // Redraws on both changes, so the busy bar and the two
                                          // buttons follow the action from start to end.
                                          m_busy = busy;
                                          refresh();
                                      }}};
    co_await ScreenAction::run(this, withdrawal, report);
    // Loads again whether or not the withdrawal succeeded, so the list shows what is stored now.
    if (self)
        load();
}

// Opens the correction dialog on a copy of the current figure and, if a correction was recorded,
// reports it and loads the chain again.
QCoro::Task<void> HolidayPayRecordDialog::correct()
{
    QPointer<HolidayPayRecordDialog> self(this);
    const std::optional<HolidayPayCalculation> live = operative();
    if (!live || m_busy)
        co_return;
    auto *dialog = new HolidayPayCorrectionDialog(m_request, *live, m_source, this);
    // The shared result is taken before the dialog opens, so it can be read after the wait without
    // touching a dialog that may be gone by then.
    const auto result = dialog->result();
    co_await DialogAwait::openAndAwait(dialog);
    // Cancelling leaves the result empty, and then nothing is reported, marked as changed or
    // loaded again.
    if (!self || !result->has_value())
        co_return;
    *m_changed = true;
    // The amount comes from the recorded answer, not from the preview, so it is the figure that
    // was stored.
    SnackBar::show(this, u"Correction recorded — "_s + (*result)->holidayPayLabel() + u" now applies."_s,
                   SnackBar::Kind::success);
    load();
}

// --- the correction dialog -----------------------------------------------------------------------

HolidayPayCorrectionDialog::HolidayPayCorrectionDialog(TimeOffRequestModel request, HolidayPayCalculation current,
                                                       LeaveSource &source, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
    , m_current(std::move(current))
    , m_source(source)
    , m_result(std::make_shared<std::optional<HolidayPayCalculation>>())
{
    setObjectName(u"holidayPayCorrectionDialog"_s);
    setWindowTitle(u"Correct this holiday-pay figure?"_s);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(leaveui::dialogTitle(u"Correct this holiday-pay figure?"_s, this));
    auto *content = new QWidget(this);
    content->setFixedWidth(460);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(roleLabel(u"Correcting recalculates holiday pay now, from today’s pay rates and approved "
                                "timesheets. It does not edit the figure below."_s,
                                QString(), content));
    layout->addWidget(roleLabel(u"The current figure is kept, marked as withdrawn and linked to its replacement, so "
                                "the chain of what was calculated, withdrawn and recalculated is still readable years "
                                "from now."_s,
                                u"note"_s, content));
    layout->addWidget(roleLabel(u"Current: "_s + m_current.holidayPayLabel() + u" ("_s
                                    + holidayPayMethodLabel(m_current.method) + u")"_s,
                                u"semibold"_s, content, u"correctionCurrent"_s));
    m_progress = thinProgress(content);
    layout->addWidget(m_progress);
    m_failure = roleLabel(QString(), u"error"_s, content, u"correctionFailure"_s);
    layout->addWidget(m_failure);
    m_corrected = roleLabel(QString(), u"semibold"_s, content, u"correctionCorrected"_s);
    layout->addWidget(m_corrected);
    m_summary = roleLabel(QString(), u"note"_s, content, u"correctionSummary"_s);
    layout->addWidget(m_summary);
    m_noFigure =
        roleLabel(u"No figure could be worked out, so there is nothing to record in place of the current one."_s,
                  u"error"_s, content, u"correctionNoFigure"_s);
    layout->addWidget(m_noFigure);
    m_methodRow = new QWidget(content);
    auto *apply = new QHBoxLayout(m_methodRow);
    apply->setContentsMargins(0, 0, 0, 0);
    apply->addWidget(roleLabel(u"Apply"_s, u"semibold"_s, m_methodRow));
    m_method = methodCombo(m_methodRow, u"correctionMethod"_s);
    apply->addWidget(m_method, 1);
    layout->addWidget(m_methodRow);
    m_submitError = roleLabel(QString(), u"error"_s, content, u"correctionSubmitError"_s);
    layout->addWidget(m_submitError);
    outer->addWidget(content, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setObjectName(u"correctionCancel"_s);
    m_cancel->setProperty("variant", u"text"_s);
    m_record = new QPushButton(u"Record correction"_s, this);
    m_record->setObjectName(u"correctionRecord"_s);
    m_record->setProperty("variant", u"filled"_s);
    for (QPushButton *b : {m_cancel, m_record}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_record, &QPushButton::clicked, this, [this] { submit(); });
    // Keeps the user's pick in m_chosen, which both the preview and the recording send, and works
    // the figure out again.
    connect(m_method, &QComboBox::activated, this, [this](int index) {
        m_chosen = static_cast<HolidayPayMethod>(m_method->itemData(index).toInt());
        preview();
    });
    // Starts the first preview as soon as the dialog is built; the widgets that refresh() uses
    // must exist by now.
    preview();
}

HolidayPayCorrectionDialog::~HolidayPayCorrectionDialog() = default;

// Asks for a trial figure with the request's dates and paid days and stores nothing. The panel's
// counter has no counterpart here: refresh() hides the method row while m_previewing is set, so
// the user cannot start a second preview meanwhile.
QCoro::Task<void> HolidayPayCorrectionDialog::preview()
{
    QPointer<HolidayPayCorrectionDialog> self(this);
    m_previewing = true;
    m_failureText.reset();
    refresh();
    Partial<HolidayPayCalculation> result =
        co_await attempt(m_source.previewHolidayPay(m_request.id, m_request.startDate.date(), m_request.endDate.date(),
                                                    m_request.paidDays, m_chosen),
                         u"Holiday pay correction preview failed"_s);
    if (!self)
        co_return;
    if (HolidayPayCalculation *preview = result.get())
        m_preview = std::move(*preview);
    else
        m_failureText = result.error();
    m_previewing = false;
    refresh();
}

// Records the correction in place of m_current. The figure is calculated afresh by this call, so
// the answer, not the preview, is what the dialog returns.
QCoro::Task<void> HolidayPayCorrectionDialog::submit()
{
    QPointer<HolidayPayCorrectionDialog> self(this);
    // Repeats the conditions of the Record button, so a second call during a running one, or a
    // call without a figure, does nothing.
    if (m_previewing || m_submitting || !m_preview || !m_preview->holidayPayPence)
        co_return;
    m_submitting = true;
    m_submitErrorText.clear();
    refresh();
    Partial<HolidayPayCalculation> recorded =
        co_await attempt(m_source.correctHolidayPayCalculation(m_current.id.value_or(QString()), m_request.id,
                                                               m_request.startDate.date(), m_request.endDate.date(),
                                                               m_request.paidDays, m_chosen),
                         u"Could not correct holiday pay"_s);
    if (!self)
        co_return;
    // The result is filled before accept(), because closing the dialog lets correct() go on and
    // read it. m_submitting stays true on this path, so the buttons are not enabled again on a
    // dialog that is closing.
    if (HolidayPayCalculation *answer = recorded.get()) {
        *m_result = std::move(*answer);
        accept();
        co_return;
    }
    // After a failure the dialog stays open with the reason shown, and the user can try again or
    // cancel.
    m_submitErrorText = recorded.error();
    m_submitting = false;
    refresh();
}

void HolidayPayCorrectionDialog::refresh()
{
    m_progress->setVisible(m_previewing);
    m_failure->setVisible(!m_previewing && m_failureText);
    if (m_failureText)
        m_failure->setText(u"Could not work out the corrected figure: "_s + *m_failureText);
    // An earlier preview is kept while a new one runs, so having one is not enough to show these
    // rows.
    const bool shown = !m_previewing && m_preview;
    m_corrected->setVisible(shown);
    m_summary->setVisible(shown);
    m_methodRow->setVisible(shown);
    // `shown` is tested first and implies a preview, which makes the access after it valid. The
    // method row stays visible without a figure, so the other method can still be tried.
    m_noFigure->setVisible(shown && !m_preview->holidayPayPence);
    if (m_preview) {
        m_corrected->setText(u"Corrected: "_s + m_preview->holidayPayLabel() + u" ("_s
                             + holidayPayMethodLabel(m_preview->method) + u")"_s);
        m_summary->setText(m_preview->referenceSummary());
        // Follows the method of the answer. The handler listens to `activated`, so this does not
        // start another preview.
        m_method->setCurrentIndex(m_preview->method == HolidayPayMethod::contracted ? 1 : 0);
    }
    m_method->setEnabled(!m_submitting);
    m_submitError->setVisible(!m_submitErrorText.isEmpty());
    m_submitError->setText(m_submitErrorText);
    m_cancel->setEnabled(!m_submitting);
    // Needs a finished preview with an actual amount: a preview can arrive without one, and then
    // there is nothing to put in place of the current figure.
    m_record->setEnabled(!m_previewing && !m_submitting && m_preview && m_preview->holidayPayPence.has_value());
}
