/*
 * Shows one timesheet with its shifts and lets the office adjust hours, approve, reject and print.
 * load() and each successful decision end in present(), which replaces m_timesheet; the labels,
 * row buttons and action buttons are all derived from that copy. The three decisions pass their
 * server call to runDecision(), which holds m_busy until the answer is in. Printing has its own
 * flag, m_printing, and leaves the decisions usable. A coroutine that touches the dialog after a
 * wait first checks a QPointer, because the dialog may have been destroyed meanwhile.
 */
#include "app/ui/screens/timesheets/timesheet_detail_dialog.h"

#include "app/services/core/date_text.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/core/reports/time_pay_report_rows.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/core/text_notifier.h"
#include "app/services/core/timesheets/timesheet_format.h"
#include "app/services/core/timesheets/timesheet_texts.h"
#include "app/ui/screens/timesheets/adjust_hours_dialog.h"
#include "app/ui/screens/timesheets/timesheets_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/reason_dialog.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

QString detailFullDay(const QDate &date)
{
    return DateText::format(date, DateText::Day, DateText::British);
}

// Only the start's date is shown, so a shift from Monday evening to Tuesday morning is titled with
// Monday and two times.
QString detailEntryTitle(const TimesheetEntry &e)
{
    return DateText::format(e.shiftStartsAt.date(), DateText::WeekdayDayMonth, DateText::British) + u' '
           + DateText::format(e.shiftStartsAt, DateText::Time) + u'–' + DateText::format(e.shiftEndsAt, DateText::Time);
}

// Asks the vocabulary at each call, so a changed word is picked up the next time a row or dialog
// needs it. An empty word falls back to the neutral wording.
QString detailWorker()
{
    const QString word = SectorVocabulary::instance().worker().value();
    return word.isEmpty() ? u"Staff member"_s : word;
}

} // namespace

// Builds the widgets, sets the buttons to their not-loaded state and starts the first load. The
// source is kept by reference, so it must outlive the dialog.
TimesheetDetailDialog::TimesheetDetailDialog(QString timesheetId, TimesheetsSource &source, QWidget *parent)
    : QDialog(parent)
    , m_id(std::move(timesheetId))
    , m_source(source)
{
    setObjectName(u"timesheetDetail"_s);
    setWindowTitle(u"Timesheet"_s);
    resize(760, 620);
    auto *outer = new QVBoxLayout(this);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QLabel(content);
    m_progress->setProperty("role", u"thinProgress"_s);
    m_progress->hide();
    layout->addWidget(m_progress);
    m_name = new QLabel(u"Timesheet"_s, content);
    m_name->setObjectName(u"timesheet-name"_s);
    m_name->setProperty("role", u"dialogTitle"_s);
    // A label left on automatic format would render a staff name containing tags as rich text;
    // plain text shows it literally. The other labels filled from the timesheet do the same.
    m_name->setTextFormat(Qt::PlainText);
    layout->addWidget(m_name);
    m_header = new QLabel(content);
    m_header->setObjectName(u"timesheet-header"_s);
    m_header->setProperty("role", u"heading"_s);
    m_header->setTextFormat(Qt::PlainText);
    layout->addWidget(m_header);
    m_figures = new QLabel(content);
    m_figures->setObjectName(u"timesheet-figures"_s);
    m_figures->setTextFormat(Qt::PlainText);
    layout->addWidget(m_figures);
    m_note = new QLabel(content);
    m_note->setObjectName(u"timesheet-note"_s);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    m_model = new RecordTableModel<TimesheetEntry>(
        [](const TimesheetEntry &e) { return e.id; },
        {{u"Shift"_s, [](const TimesheetEntry &e) { return QVariant(detailEntryTitle(e)); }}});
    m_model->setParent(this);
    m_model->setRoleData(TileRoles::subtitle, [](const TimesheetEntry &e) {
        return QVariant(e.siteName.value_or(u"Unknown site"_s) + u'\n' + u"Scheduled "_s
                        + TimesheetFormat::duration(e.scheduledMinutes) + u" · Clocked "_s
                        + TimesheetFormat::duration(e.actualMinutes));
    });
    // Accent lines and their tones: shift type and allowance, the office's adjustment, the hours missing.
    const auto accents = [this](const TimesheetEntry &e) {
        // The two lists run in parallel: each line appended gets one tone at the same position. A
        // new kind of line must append to both, or the tones after it shift onto the wrong lines.
        QStringList lines, tones;
        QStringList kind;
        if (e.shiftType != "standard"_L1)
            kind << timesheet_texts::shiftTypeLabel(e.shiftType);
        // The currency belongs to the timesheet, not the entry, hence the look at m_timesheet.
        // Type and allowance share one line: a non-standard shift with an allowance reads "type ·
        // amount allowance paid", while a standard shift without one adds no line.
        if (e.allowancePence > 0)
            kind << TimesheetFormat::money(e.allowancePence, m_timesheet ? m_timesheet->currency : u"GBP"_s)
                        + u" allowance paid"_s;
        if (!kind.isEmpty()) {
            lines << kind.join(u" · "_s);
            tones << u"warning"_s;
        }
        if (e.adjustedMinutes) {
            lines << u"Adjusted to "_s + TimesheetFormat::duration(e.adjustedMinutes) + u" (system computed "_s
                         + TimesheetFormat::duration(e.computedPayableMinutes) + u')';
            tones << u"primary"_s;
            // A missing or empty reason adds nothing, which avoids a blank accent line under the
            // adjusted hours.
            if (e.adjustmentReason && !e.adjustmentReason->isEmpty()) {
                lines << *e.adjustmentReason;
                tones << u"subdued"_s;
            }
        }
        if (e.needsManualEntry) {
            lines << timesheet_texts::manualEntryText(e, detailWorker());
            tones << u"error"_s;
        }
        return std::pair{lines, tones};
    };
    // Lines and tones go out under separate roles but come from the same function, so both
    // describe the same entry state.
    m_model->setRoleData(TileRoles::accent,
                         [accents](const TimesheetEntry &e) { return QVariant(accents(e).first.join(u'\n')); });
    m_model->setRoleData(TileRoles::accentTones,
                         [accents](const TimesheetEntry &e) { return QVariant(accents(e).second); });
    m_model->setRoleData(TileRoles::trailing,
                         [](const TimesheetEntry &e) { return QVariant(TimesheetFormat::duration(e.payableMinutes)); });
    // Read from m_timesheet at each request, so the edit button disappears from the rows once the
    // status leaves draft. Before the first load there is no timesheet and no button.
    m_model->setRoleData(TileRoles::buttons, [this](const TimesheetEntry &) {
        const bool draft = m_timesheet && m_timesheet->status == TimesheetStatus::draft;
        return QVariant(draft ? QStringList{u"edit"_s} : QStringList{});
    });
    m_model->setRoleData(TileRoles::buttonTips,
                         [](const TimesheetEntry &) { return QVariant(QStringList{u"Adjust hours"_s}); });
    // The model does not know when m_busy changes; setBusy() has to announce it for the rows to be
    // redrawn.
    m_model->setRoleData(TileRoles::disabled, [this](const TimesheetEntry &) { return QVariant(m_busy); });
    m_entries = tileListView(u"timesheet-entries"_s, m_model, content);
    auto *delegate = qobject_cast<TileRowDelegate *>(m_entries->itemDelegate());
    // The button number is ignored because a row offers at most one button, the edit one.
    if (delegate)
        connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int) {
            if (!m_busy && index.isValid())
                adjust(m_model->at(index.row()));
        });
    layout->addWidget(m_entries, 1);

    m_load = new ScreenLoad(
        content, {.emptyIcon = u"receipt_long"_s, .emptyTitle = u"No shifts in this period."_s, .errorMessage = {}},
        this);
    // A retry runs the same load() as the constructor, so it fills the dialog in the same way.
    m_load->setRetry([this] { load(); });
    outer->addWidget(m_load, 1);

    m_attention = new QLabel(this);
    m_attention->setObjectName(u"timesheet-attention"_s);
    m_attention->setProperty("role", u"error"_s);
    m_attention->setTextFormat(Qt::PlainText);
    m_attention->hide();
    outer->addWidget(m_attention);
    auto *bar = new QHBoxLayout;
    m_print = new QPushButton(ShellIcons::icon(u"print"_s, palette().color(QPalette::ButtonText)), u"Print"_s, this);
    m_print->setObjectName(u"print-timesheet"_s);
    m_print->setToolTip(u"Print timesheet"_s);
    m_print->setProperty("variant", u"text"_s);
    bar->addWidget(m_print);
    bar->addStretch(1);
    m_reject = new QPushButton(u"Reject"_s, this);
    m_reject->setObjectName(u"timesheet-reject"_s);
    m_reject->setProperty("variant", u"dangerText"_s);
    m_approve = new QPushButton(u"Approve"_s, this);
    m_approve->setObjectName(u"timesheet-approve"_s);
    m_approve->setProperty("variant", u"filled"_s);
    auto *close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"timesheet-close"_s);
    bar->addWidget(close);
    bar->addWidget(m_reject);
    bar->addWidget(m_approve);
    outer->addLayout(bar);
    // The result code tells whether a decision went through, but only for this button: Escape ends
    // a QDialog as rejected whatever happened before.
    connect(close, &QPushButton::clicked, this, [this] { done(m_changed ? QDialog::Accepted : QDialog::Rejected); });
    connect(m_reject, &QPushButton::clicked, this, [this] { rejectTimesheet(); });
    connect(m_approve, &QPushButton::clicked, this, [this] { approveTimesheet(); });
    connect(m_print, &QPushButton::clicked, this, [this] { printTimesheet(); });
    // Must come before load(): until an answer arrives, Reject and Approve stay hidden and Print
    // is disabled.
    refreshButtons();
    // The returned task is dropped on purpose of layout: a QCoro task starts at once and runs on
    // without its handle.
    load();
}

TimesheetDetailDialog::~TimesheetDetailDialog() = default;

// Opens the dialog and returns, once it has closed, whether the timesheet was changed, so the
// caller knows whether its own list is out of date.
QCoro::Task<bool> TimesheetDetailDialog::openFor(QWidget *parent, QString timesheetId, TimesheetsSource &source)
{
    QPointer<TimesheetDetailDialog> dialog = new TimesheetDetailDialog(std::move(timesheetId), source, parent);
    bool changed = false;
    // Takes the flag while the dialog still exists, as it may be gone when the wait returns. It
    // asks changed() and not the result code, so a change followed by Escape is still reported.
    // The captured reference is valid because this coroutine's frame stays suspended during the
    // wait.
    connect(dialog, &QDialog::finished, dialog, [&changed, dialog] { changed = dialog->changed(); });
    co_await DialogAwait::openAndAwait(dialog);
    co_return changed;
}

// The second function shows the period and then answers whether there are shifts to list. A period
// without entries is still presented, so m_timesheet is set and the action buttons work, while
// false selects the empty state.
QCoro::Task<void> TimesheetDetailDialog::load()
{
    return m_load->load<TimesheetPeriod>([this] { return m_source.timesheet(m_id); },
                                         [this](TimesheetPeriod period) {
                                             present(period);
                                             return !period.entries.isEmpty();
                                         },
                                         {.logText = u"TimesheetDetailDialog: could not load a timesheet"_s,
                                          .words = {.fallback = u"Could not load this timesheet."_s}});
}

void TimesheetDetailDialog::present(const TimesheetPeriod &period)
{
    // Stored first: the row roles and refreshButtons() below read m_timesheet, and would otherwise
    // combine the new records with the old status and currency.
    m_timesheet = period;
    setWindowTitle(period.staffName && !period.staffName->isEmpty() ? *period.staffName : u"Timesheet"_s);
    m_name->setText(windowTitle());
    m_header->setText(detailFullDay(period.periodStart) + u" – "_s + detailFullDay(period.periodEnd) + u" · "_s
                      + timesheet_status::label(period.status));
    m_figures->setText(u"Scheduled "_s + TimesheetFormat::duration(period.scheduledMinutes) + u"    Clocked "_s
                       + TimesheetFormat::duration(period.actualMinutes) + u"    Payable "_s
                       + TimesheetFormat::duration(period.payableMinutes) + u"    Variance "_s
                       + TimesheetFormat::signedDuration(period.varianceMinutes));
    m_note->setText(period.decisionNote ? u"Note: "_s + *period.decisionNote : QString());
    m_note->setVisible(period.decisionNote.has_value());
    m_model->setRecords(period.entries);
    refreshButtons();
}

// Sets the flag, then brings everything that depends on it up to date: the progress bar, the
// buttons and the rows.
void TimesheetDetailDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(busy);
    refreshButtons();
    // Announces all rows as changed so that their disabled role is read again. With no rows, the
    // last index would be row -1, which is not a valid range.
    if (m_model->rowCount() > 0)
        Q_EMIT m_model->dataChanged(m_model->index(0), m_model->index(m_model->rowCount() - 1));
}

// Derives the button states from m_timesheet, m_busy and m_printing alone, so whoever changes one
// of them must call this afterwards.
void TimesheetDetailDialog::refreshButtons()
{
    const bool loaded = m_timesheet.has_value();
    const qint64 needing = loaded ? m_timesheet->entriesNeedingAttention : 0;
    m_attention->setText(QString::number(needing) + u" shift(s) still need hours before this can be approved."_s);
    m_attention->setVisible(loaded && needing > 0);
    m_reject->setVisible(loaded);
    m_approve->setVisible(loaded);
    m_reject->setEnabled(loaded && !m_busy);
    // Approval needs a sheet that is not yet approved and has no shift lacking hours. With two
    // such shifts the attention line shows 2 and Approve is off, while Reject stays available.
    m_approve->setEnabled(loaded && !m_busy && m_timesheet->status != TimesheetStatus::approved && needing == 0);
    m_print->setEnabled(loaded && !m_busy && !m_printing);
}

// Common path of approve, reject and adjust. The callers create the call and come straight here
// without a wait between, so m_busy is set before the event loop can deliver another click.
QCoro::Task<void> TimesheetDetailDialog::runDecision(QCoro::Task<TimesheetPeriod> call)
{
    // A suspended coroutine does not keep its dialog alive; this pointer turns null when the
    // dialog is destroyed, and no member may be touched then.
    QPointer<TimesheetDetailDialog> self(this);
    setBusy(true);
    Partial<TimesheetPeriod> answer = co_await attempt(std::move(call), u"TimesheetDetailDialog: a decision failed"_s);
    if (!self)
        co_return;
    // Released before the outcome is looked at, so the dialog is usable again after a failure as
    // well as a success.
    setBusy(false);
    if (!answer) {
        // Said in the message bar; the timesheet stays as it was.
        SnackBar::show(this, answer.error(), SnackBar::Kind::error);
        co_return;
    }
    // Set only after a successful answer and not reset here, so one success among several attempts
    // is enough for openFor() to report a change.
    m_changed = true;
    present(*answer.get());
    // The answer is the whole timesheet, so nothing is fetched again; the load widget is only told
    // whether there are entries, by the same test load() uses.
    m_load->finish(m_load->beginQuiet(), !answer.get()->entries.isEmpty());
}

QCoro::Task<void> TimesheetDetailDialog::approveTimesheet()
{
    if (m_busy || !m_timesheet)
        co_return;
    QPointer<TimesheetDetailDialog> self(this);
    const std::optional<QString> note = co_await ReasonDialog::ask(
        this, u"Approve timesheet"_s, u"Confirm"_s, u"timesheetApprove"_s, QString(), ReasonDialog::Tone::approval);
    // No value means the question was cancelled and nothing is sent. An empty note is a valid
    // answer here, since approval needs no reason.
    if (!self || !note)
        co_return;
    const QString trimmed = note->trimmed();
    // A note of spaces only is sent as no note at all, while "  fine " is sent as "fine".
    const std::optional<QString> sent = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    QCoro::Task<TimesheetPeriod> call = m_source.approve(m_id, sent);
    co_await runDecision(std::move(call));
}

QCoro::Task<void> TimesheetDetailDialog::rejectTimesheet()
{
    if (m_busy || !m_timesheet)
        co_return;
    QPointer<TimesheetDetailDialog> self(this);
    const QString message = u"Why are these hours not being signed off?"_s;
    const std::optional<QString> note =
        co_await ReasonDialog::ask(this, u"Reject timesheet"_s, u"Confirm"_s, u"timesheetReject"_s, message);
    if (!self || !note)
        co_return;
    const QString trimmed = note->trimmed();
    // Tested after trimming, so spaces alone do not count as a reason. The user has to press
    // Reject again to give one.
    if (trimmed.isEmpty()) {
        // A rejection always says why: nothing is sent without a note.
        SnackBar::show(this, u"Say why these hours are not being signed off."_s, SnackBar::Kind::warning);
        co_return;
    }
    QCoro::Task<TimesheetPeriod> call = m_source.reject(m_id, trimmed);
    co_await runDecision(std::move(call));
}

// Takes the entry by value: the coroutine keeps its own copy while the question is open, even if
// the model's records are replaced.
QCoro::Task<void> TimesheetDetailDialog::adjust(TimesheetEntry entry)
{
    // Repeats the draft condition of the row's edit button, so the rule also holds for a call that
    // does not come from a freshly drawn row.
    if (m_busy || !m_timesheet || m_timesheet->status != TimesheetStatus::draft)
        co_return;
    QPointer<TimesheetDetailDialog> self(this);
    const QString worker = detailWorker();
    const std::optional<AdjustmentResult> answer = co_await AdjustHoursDialog::ask(this, entry, worker);
    if (!self || !answer)
        co_return;
    // Only the shift's new minutes and reason are sent; the totals and the count of shifts needing
    // attention come back in the answer and are not computed here.
    QCoro::Task<TimesheetPeriod> call = m_source.adjust(m_id, entry.id, answer->minutes, answer->reason);
    co_await runDecision(std::move(call));
}

QCoro::Task<void> TimesheetDetailDialog::printTimesheet()
{
    if (!m_timesheet || m_busy || m_printing)
        co_return;
    QPointer<TimesheetDetailDialog> self(this);
    // One copy feeds the title, the rows and the file name, so they describe the same state of the
    // timesheet.
    const TimesheetPeriod sheet = *m_timesheet;
    // Kept apart from m_busy so that only Print is blocked while a report is under way; rows and
    // decisions remain usable.
    m_printing = true;
    refreshButtons();
    PdfReportRequest request;
    request.title = u"Timesheet — "_s + sheet.staffName.value_or(u"Staff member"_s);
    request.subtitle = timesheet_texts::timesheetPrintSubtitle(sheet);
    // The twelve headings stand over the cells of buildTimesheetEntryRows() by position, so adding
    // or moving a column means changing both together.
    request.headers = {u"Date"_s,    u"Site"_s,     u"Shift type"_s, u"Scheduled"_s,
                       u"Break"_s,   u"Actual"_s,   u"Computed"_s,   u"Adjusted"_s,
                       u"Payable"_s, u"Variance"_s, u"Allowance"_s,  u"Reason / note"_s};
    request.sections = {{QString(), buildTimesheetEntryRows(sheet.entries, DateText::pattern(DateText::WeekdayDay),
                                                            EntryMoneyFormat::forCurrency(sheet.currency))}};
    request.landscape = true;
    request.emptyMessage = u"This timesheet has no entries."_s;
    // Printing goes through the dialog's own source, so a substituted source receives the report
    // too.
    const ScreenAction::Printer printer = ScreenAction::printerOf(m_source);
    co_await ScreenAction::printReport(
        this, std::move(request), timesheet_texts::timesheetFileName(sheet.staffName, sheet.periodStart), printer,
        {.logText = u"Could not print this timesheet"_s, .messagePrefix = u"Could not print this timesheet - "_s});
    // The print may outlast the dialog, in which case there is no flag or button left to reset.
    if (!self)
        co_return;
    m_printing = false;
    refreshButtons();
}
