/*
 * Carries one leave request from the review dialog to the server and reports the outcome.
 * runReview opens the dialog, whose edits go into a shared Values object that outlives it, then
 * sendReview writes the chosen dates, paid amount and note. An approval then asks for shift
 * conflicts, may show the conflict dialog, and approves; an amendment ends after the first write.
 * ReviewProgress carries what happened back to runReview, which may record holiday pay and then
 * shows a message. The anchor widget can disappear during any await, so it is checked again after
 * each one before it is used.
 */
#include "app/ui/screens/leave_availability/leave_review.h"

#include "app/services/core/date_text.h"
#include "app/ui/screens/leave_availability/holiday_pay_dialogs.h"
#include "app/ui/screens/leave_availability/leave_dialogs.h"
#include "app/ui/screens/leave_availability/leave_source.h"
#include "app/ui/screens/leave_availability/leave_texts.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

// --- the conflict preview ------------------------------------------------------------------------

bool LeaveConflictPreview::hasAnything() const
{
    // A failed check counts as something to show, because the manager must learn that the
    // conflicts are unknown. An answer with an empty list gives false, and the approval then goes
    // ahead without a dialog.
    return failure.has_value() || (answer && !answer->conflicts.isEmpty());
}

QList<LeaveShiftConflict> LeaveConflictPreview::releasable() const
{
    QList<LeaveShiftConflict> out;
    // With no answer the list stays empty, so an empty result alone does not mean there are no
    // conflicts; look at failure as well.
    if (answer)
        for (const LeaveShiftConflict &c : answer->conflicts)
            if (c.releasable)
                out.append(c);
    return out;
}

QList<LeaveShiftConflict> LeaveConflictPreview::nonReleasable() const
{
    // The complement of releasable(): each conflict of an answer lands in exactly one of the two
    // lists, in the server's order.
    QList<LeaveShiftConflict> out;
    if (answer)
        for (const LeaveShiftConflict &c : answer->conflicts)
            if (!c.releasable)
                out.append(c);
    return out;
}

namespace leavereview {

// Turns the outcome into data: either the answer or the failure text is filled in. The id is taken
// by value so that it lives in the coroutine across the await, while the source is a reference and
// must outlive the call.
QCoro::Task<LeaveConflictPreview> fetchLeaveConflictPreview(QString requestId, LeaveSource &source)
{
    LeaveConflictPreview preview;
    Partial<LeaveShiftConflicts> answer = co_await attempt(
        source.getLeaveShiftConflicts(requestId), u"Leave shift-conflict preview failed for request "_s + requestId);
    if (answer)
        preview.answer = std::move(*answer.get());
    else
        preview.failure = answer.error();
    co_return preview;
}

QString shiftLine(const LeaveShiftConflict &shift)
{
    // Times are shown in the local zone. The end carries a time but no day, so a shift that runs
    // past midnight reads with its starting day alone.
    QString line = DateText::format(shift.startsAt.toLocalTime(), DateText::WeekdayDayMonthTime, DateText::British)
                   + u"-"_s + DateText::format(shift.endsAt.toLocalTime(), DateText::Time, DateText::British);
    // A missing site name and a blank one are treated alike, so the line never ends in a bare " at
    // ".
    const QString site = shift.siteName.value_or(QString()).trimmed();
    if (!site.isEmpty())
        line += u" at "_s + site;
    return line;
}

QString successMessage(bool isAmendment, const QList<LeaveShiftConflict> &released)
{
    // Each shift by its day, times and client, so that two shifts of one day can be told apart.
    QStringList shifts;
    for (const LeaveShiftConflict &c : released)
        shifts << shiftLine(c);
    // The approval text is built for amendments too, because its tail about the released shifts is
    // reused below.
    const QString approval = leaveui::approvalMessage(shifts);
    if (!isAmendment)
        return approval;
    // Without released shifts there is no tail worth keeping, so a fixed sentence is enough.
    if (released.isEmpty())
        return u"Leave amended."_s;
    // Swaps the opening words and keeps the rest: the first 16 characters, the length of "Request
    // approved", are cut off. This relies on approvalMessage starting with exactly those words; if
    // its wording changes, change it here too.
    return u"Leave amended"_s + approval.mid(QStringLiteral("Request approved").size());
}

int successDurationMs(const QList<LeaveShiftConflict> &released)
{
    // A message that lists released shifts takes longer to read, so it stays for 8 seconds instead
    // of 4.
    return released.isEmpty() ? 4000 : 8000;
}

/// How far a review's writes went: whether the chosen values reached the server, the shifts the decision
/// released, and whether the review stopped there (the anchor went away, or the conflicts were not accepted).
struct ReviewProgress
{
    // Filled by the amend call first; on an approval the list from approveLeave replaces it.
    QList<LeaveShiftConflict> released;
    // Stays true if a later step fails, which is how runReview knows that the server already holds
    // changed values.
    bool sent = false;
    bool stopped = false;
};

namespace {

/// True to go on with the approval.
QCoro::Task<bool> confirmShiftConflicts(QWidget *anchor, QString requestId, LeaveSource &source)
{
    // The await below can last while the page is closed, so the widget is watched through a
    // QPointer and not used through the raw pointer until it has been checked.
    QPointer<QWidget> self(anchor);
    const LeaveConflictPreview preview = co_await fetchLeaveConflictPreview(requestId, source);
    if (!self)
        co_return false;
    if (!preview.hasAnything())
        co_return true;
    auto *dialog = new LeaveConflictDialog(preview, anchor);
    const int result = co_await DialogAwait::openAndAwait(dialog);
    // Closing by "Back" and losing the anchor both give false; sendReview tells them apart by
    // checking its own anchor first.
    co_return self &&result == QDialog::Accepted;
}

void say(const QPointer<QWidget> &anchor, const QString &text, SnackBar::Kind kind, int ms = 4000)
{
    // With the anchor gone there is nowhere to show the message, so it is dropped.
    if (anchor)
        SnackBar::show(anchor, text, kind, ms);
}

// Runs the writes in a fixed order: amend, conflict check, approve. Everything but the source is
// passed by value, so the coroutine owns its copies across the awaits. A failure from either write
// is left to the caller's ScreenAction.
QCoro::Task<void> sendReview(QPointer<QWidget> anchor, LeaveSource &source, QString id,
                             std::shared_ptr<LeaveReviewDialog::Values> values, std::optional<double> paid,
                             QString note, bool isAmendment, std::shared_ptr<ReviewProgress> progress)
{
    // The chosen values first, without a notification on an approval, so that the check, the release
    // and the staff member's notice all follow them.
    progress->released = co_await source.amendLeave(id, values->start, values->end, paid, note, !isAmendment);
    // Set straight after the first write and before any further await, so that a failure during
    // the approval cannot hide that the request was changed.
    progress->sent = true;
    // An approval needs the manager's view of the conflicts, and without a window there is nobody
    // to ask, so it ends here unapproved.
    if (!anchor) {
        progress->stopped = true;
        co_return;
    }
    // An amendment needs neither the conflict question nor an approval. Its released shifts are
    // those amendLeave returned.
    if (isAmendment)
        co_return;
    // Asked after the amend, so the check runs against the dates just chosen and not those first
    // requested.
    const bool go = co_await confirmShiftConflicts(anchor, id, source);
    if (!anchor) {
        progress->stopped = true;
        co_return;
    }
    if (!go) {
        // The chosen values were already sent: say so rather than pretend nothing changed.
        say(anchor, u"Not approved — the request stays pending with the dates and paid amount you chose."_s,
            SnackBar::Kind::neutral);
        progress->stopped = true;
        co_return;
    }
    // Overwrites the amend's list, so the success message names the shifts returned by the
    // approval.
    progress->released = co_await source.approveLeave(id);
    // The approval itself has gone through here; stopped merely makes runReview skip the
    // holiday-pay record and the message.
    if (!anchor)
        progress->stopped = true;
}

} // namespace

// The result says whether the server's data changed, not whether the leave was approved. It is
// false when the dialog is cancelled or the first write fails, and true once the chosen values
// were sent, even if the manager then goes back at the conflicts.
QCoro::Task<bool> runReview(ReviewContext context)
{
    const QPointer<QWidget> anchor(context.anchor);
    auto *dialog = new LeaveReviewDialog(context, context.anchor);
    // Taken before the await, so the choices can still be read whatever becomes of the dialog
    // afterwards.
    const std::shared_ptr<LeaveReviewDialog::Values> values = dialog->values();
    const int result = co_await DialogAwait::openAndAwait(dialog);
    if (!anchor || result != QDialog::Accepted)
        co_return false;

    LeaveSource &source = context.source;
    const QString id = context.request.id;
    const bool annual = context.request.leaveType == u"annual";
    // Other leave types send no paid amount, even though the dialog may have filled one in: a
    // three-day sick request in an organisation that counts days has the text "3" but sends
    // nothing.
    const std::optional<double> paid = annual ? leaveui::parsePaidAmount(values->paidText) : std::nullopt;
    const QString note = values->responseNote.trimmed();
    const QString verb = context.isAmendment ? u"amend"_s : u"approve"_s;
    const auto progress = std::make_shared<ReviewProgress>();
    const bool isAmendment = context.isAmendment;
    // The lambda is not a coroutine itself. It copies its captures into sendReview's parameters,
    // so the running coroutine does not depend on the lambda staying alive.
    const std::function<QCoro::Task<void>()> send = [anchor, &source, id, values, paid, note, isAmendment, progress] {
        return sendReview(anchor, source, id, values, paid, note, isAmendment, progress);
    };
    // A named report: GCC 12 destroys the computed strings of a braced one inside co_await twice.
    ScreenAction::Report report{.logText = u"Could not "_s + verb + u" a leave request"_s,
                                .messagePrefix = u"Failed to "_s + verb + u": "_s};
    const bool sent = co_await ScreenAction::run(anchor.data(), send, std::move(report));
    // After a failure, progress tells the two cases apart: false if the amend did not complete,
    // true if the approval failed after it.
    if (!sent)
        co_return progress->sent;
    // Each stop comes after the first write, so the result is true although no success message
    // follows.
    if (progress->stopped)
        co_return true;
    const QList<LeaveShiftConflict> released = progress->released;

    const std::shared_ptr<HolidayPayChoice> choice = values->choice;
    // Holiday pay is recorded after the leave itself is stored, and just for annual leave where
    // the manager asked for it and the panel's choice allows it.
    if (context.recordsHolidayPay && annual && choice && choice->record && choice->canRecord) {
        // A failure here does not undo the leave, so it becomes a warning and the review still
        // counts as done.
        const Partial<HolidayPayCalculation> recorded =
            co_await attempt(source.saveHolidayPayCalculation(id, values->start, values->end, paid, choice->method),
                             u"Failed to record holiday pay calculation"_s);
        if (!recorded) {
            // The failure's own words when it has some for people.
            QString why = recorded.error() == rotaapi::genericFailureText() ? QString() : u": "_s + recorded.error();
            // A full stop follows in the sentence below, so one at the end of the reason is
            // removed to avoid two.
            if (why.endsWith(u'.'))
                why.chop(1);
            say(anchor,
                u"Leave saved, but the holiday-pay calculation could not be recorded"_s + why
                    + u". Reopen the request to try again."_s,
                SnackBar::Kind::warning, 8000);
            // The success message follows once the warning has been read (one bar per window).
            const QString success = successMessage(context.isAmendment, released);
            const int ms = successDurationMs(released);
            // The delay equals the warning's 8 seconds. With the anchor as context object, Qt
            // drops the call if the window is destroyed before then.
            if (anchor)
                QTimer::singleShot(8000, anchor,
                                   [anchor, success, ms] { say(anchor, success, SnackBar::Kind::success, ms); });
            co_return true;
        }
    }
    say(anchor, successMessage(context.isAmendment, released), SnackBar::Kind::success, successDurationMs(released));
    co_return true;
}

} // namespace leavereview

// --- the review dialog ---------------------------------------------------------------------------

namespace {

/// A warning banner of the theme: its icon in the theme's warning colour beside a wrapping plain-text line.
std::pair<QFrame *, QLabel *> warningBanner(const QString &name, const QString &textName, QWidget *parent)
{
    // The parent owns the banner through Qt, so the returned pointers are for later updates and
    // not for deleting. Whether it shows is left to the refresh methods.
    auto *banner = new QFrame(parent);
    banner->setObjectName(name);
    banner->setProperty("role", u"warningBanner"_s);
    auto *row = new QHBoxLayout(banner);
    auto *icon = new QLabel(banner);
    icon->setPixmap(ShellIcons::icon(u"warning"_s, ShellTheme::current().warning).pixmap(18, 18));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QLabel(banner);
    text->setObjectName(textName);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return {banner, text};
}

} // namespace

// Fills the shared values first, then builds the widgets from them, and calls replacePanel and
// refresh last because both need the finished layout and values.
LeaveReviewDialog::LeaveReviewDialog(const leavereview::ReviewContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_annual(context.request.leaveType == u"annual")
    , m_values(std::make_shared<Values>())
{
    setObjectName(u"leaveReviewDialog"_s);
    const TimeOffRequestModel &r = m_context.request;
    const QString title = (m_context.isAmendment ? u"Amend"_s : u"Approve"_s) + u" "_s
                          + leaveui::leaveTypeLabel(r.leaveType) + u" Leave"_s;
    setWindowTitle(title);
    m_values->start = r.startDate.date();
    m_values->end = r.endDate.date();
    // With no paid amount yet and a unit of days, the length of the range is suggested: a count of
    // 3 gives "3". It is remembered as autoFilled so that setRange can pass it on when deciding
    // whether to refresh the amount. Any other unit starts empty.
    if (!r.paidDays && m_context.unit == u"days")
        m_values->autoFilled = leaveui::trimNum(r.rangeDayCount());
    m_values->paidText = r.paidDays ? leaveui::trimNum(*r.paidDays) : m_values->autoFilled.value_or(QString());
    m_values->responseNote = r.responseNote;
    m_values->choice = std::make_shared<HolidayPayChoice>();

    auto *outer = new QVBoxLayout(this);
    m_title = leaveui::dialogTitle(title, this);
    outer->addWidget(m_title);
    auto *content = new QWidget(this);
    content->setMinimumWidth(520);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *datesRow = new QWidget(content);
    auto *dates = new QHBoxLayout(datesRow);
    dates->setContentsMargins(0, 0, 0, 0);
    m_dates = new QLabel(datesRow);
    m_dates->setObjectName(u"reviewDates"_s);
    m_dates->setTextFormat(Qt::PlainText);
    dates->addWidget(m_dates, 1);
    m_change = new QPushButton(u"Change"_s, datesRow);
    m_change->setObjectName(u"reviewChangeDates"_s);
    m_change->setProperty("variant", u"text"_s);
    m_change->setAutoDefault(false);
    dates->addWidget(m_change);
    layout->addWidget(new FormField(datesRow, {.label = u"Dates"_s, .name = u"reviewDatesRow"_s}, content));

    std::tie(m_cover, m_coverText) = warningBanner(u"reviewCoverWarning"_s, u"reviewCoverText"_s, content);
    layout->addWidget(m_cover);

    if (m_annual) {
        FormField *field = nullptr;
        std::tie(field, m_paid) = leaveui::paidAmountField(
            m_context.unit, leaveui::paidAmountHelp(m_context.unit, m_context.minimumHours), u"reviewPaid"_s, content);
        // Set before the signal is connected, so this first fill does not run the handler while
        // the panel is still missing.
        m_paid->setText(m_values->paidText);
        layout->addWidget(field);
        std::tie(m_balanceWarning, m_balanceText) =
            warningBanner(u"reviewBalanceWarning"_s, u"reviewBalanceText"_s, content);
        layout->addWidget(m_balanceWarning);
        // Typing and the refill in setRange both arrive here, which keeps the shared text, the
        // holiday-pay panel and the balance warning in step.
        connect(m_paid, &QLineEdit::textChanged, this, [this](const QString &text) {
            m_values->paidText = text;
            if (m_panel)
                m_panel->paidAmountChanged();
            refreshBalanceWarning();
        });
    } else {
        m_trackedOnly = new QLabel(
            u"This leave type is tracked only — it books the days but is not deducted from the holiday balance."_s,
            content);
        m_trackedOnly->setObjectName(u"reviewTrackedOnly"_s);
        m_trackedOnly->setProperty("role", u"subdued"_s);
        m_trackedOnly->setWordWrap(true);
        layout->addWidget(m_trackedOnly);
    }

    // An empty slot that holds the panel's place above the note, so a replacement appears in the
    // same position.
    m_panelSlot = new QVBoxLayout();
    m_panelSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_panelSlot);

    m_note = new QPlainTextEdit(content);
    m_note->setObjectName(u"reviewResponseNote"_s);
    m_note->setPlainText(m_values->responseNote);
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 2 + 16);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] { m_values->responseNote = m_note->toPlainText(); });
    layout->addWidget(
        new FormField(m_note, {.label = u"Response note (optional)"_s, .name = u"reviewResponseNoteField"_s}, content));
    outer->addWidget(content);
    outer->setSizeConstraint(QLayout::SetFixedSize); // the dialog follows its content as the panel comes and goes

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"reviewCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    cancel->setAutoDefault(false);
    m_confirm = new QPushButton(m_context.isAmendment ? u"Save"_s : u"Approve"_s, this);
    m_confirm->setObjectName(u"reviewConfirm"_s);
    m_confirm->setProperty("variant", u"filled"_s);
    // Keeps Enter in the amount field from pressing this button by itself; approving takes a
    // deliberate press.
    m_confirm->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    outer->addLayout(buttons);

    connect(m_change, &QPushButton::clicked, this, &LeaveReviewDialog::changeDates);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &LeaveReviewDialog::confirm);
    replacePanel();
    refresh();
}

LeaveReviewDialog::~LeaveReviewDialog() = default;

void LeaveReviewDialog::refresh()
{
    m_dates->setText(leaveui::rangeText(m_values->start, m_values->end));
    // Cover depends on the range, so it is worked out again at each change. Thin days are a
    // warning and do not block confirm().
    const QList<leaveui::DayCoverageWarning> thin = leaveui::thinDays(leaveui::computeCoverageWarnings(
        m_context.allStaff, m_values->start, m_values->end, m_context.request.staffId));
    m_cover->setVisible(!thin.isEmpty());
    m_coverText->setText(thin.isEmpty() ? QString() : leaveui::coverageWarningText(thin));
    refreshBalanceWarning();
}

void LeaveReviewDialog::refreshBalanceWarning()
{
    // The banner exists for annual leave alone; for other types there is no balance to compare
    // with.
    if (!m_balanceWarning)
        return;
    // Paying more than is left is allowed (the balance goes below zero), but never without a word.
    const std::optional<double> paid = leaveui::parsePaidAmount(m_values->paidText);
    const std::optional<double> left = m_context.balanceLeft;
    // The small margin absorbs rounding: 0.1 + 0.2 against 0.3 left does not warn, while 5.5
    // against 5 does. An unreadable amount or an unknown balance gives no warning.
    const bool over = paid && left && *paid > *left + 1e-9;
    m_balanceWarning->setVisible(over);
    m_balanceText->setText(over ? leaveui::overBalanceWarning(*left, *paid, m_context.unit, m_context.isAmendment)
                                : QString());
}

void LeaveReviewDialog::replacePanel()
{
    if (!m_context.recordsHolidayPay || !m_annual)
        return;
    // The panel belongs to one fixed range, so a new range needs a new one. On the first call
    // there is none, and deleting null does nothing.
    delete m_panel.data();
    // A new choice for a new range: what the old preview allowed says nothing about the new one.
    const std::optional<HolidayPayMethod> method = m_values->choice->method;
    m_values->choice->canRecord = false;
    m_values->choice->method = method;
    // The panel's callback holds the shared values and not the dialog, and reads the text at each
    // call, so it sees the latest amount. The same choice object goes to each panel, so runReview
    // reads the decision made in the last one.
    const std::shared_ptr<Values> values = m_values;
    auto *panel = new HolidayPayPanel(
        m_context.request.id, m_values->start, m_values->end,
        [values] { return leaveui::parsePaidAmount(values->paidText); }, m_values->choice, m_context.source, this);
    // The name has the form id|start|end with ISO dates, so panels for different ranges can be
    // told apart.
    panel->setObjectName(m_context.request.id + u"|"_s + m_values->start.toString(Qt::ISODate) + u"|"_s
                         + m_values->end.toString(Qt::ISODate));
    m_panel = panel;
    m_panelSlot->addWidget(panel);
}

void LeaveReviewDialog::setRange(const QDate &start, const QDate &end)
{
    // The order matters: dates, then the suggested amount, then the panel, so that the new panel
    // starts with the new range and the amount that goes with it.
    m_values->start = start;
    m_values->end = end;
    if (m_paid
        && leaveui::shouldAutoRefreshPaidAmount(m_values->paidText, m_annual, m_values->autoFilled, m_context.unit)) {
        // Both end days count, so a range of one day gives "1". If "3" was suggested and five days
        // are now chosen, the field becomes "5".
        const QString count = QString::number(leaveui::inclusiveRangeDayCount(start, end));
        m_values->autoFilled = count;
        m_paid->setText(count);
    }
    replacePanel();
    refresh();
}

void LeaveReviewDialog::changeDates()
{
    // The picker opens on the range currently held, which may already differ from the one
    // requested.
    LeaveRangePickerDialog::pick(this, std::pair(m_values->start, m_values->end),
                                 [this](QDate a, QDate b) { setRange(a, b); });
}

void LeaveReviewDialog::confirm()
{
    if (m_annual) {
        // A problem with the amount keeps the dialog open with a message. Accepting sends nothing
        // by itself; the values are already shared and runReview sends them afterwards.
        if (const std::optional<QString> problem =
                leaveui::paidAmountProblem(m_values->paidText, m_context.unit, m_context.minimumHours)) {
            SnackBar::show(this, *problem);
            return;
        }
    }
    accept();
}

// --- the conflict dialog -------------------------------------------------------------------------

LeaveConflictDialog::LeaveConflictDialog(const LeaveConflictPreview &preview, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"leaveConflictDialog"_s);
    setWindowTitle(u"Before you approve"_s);
    // Without a close button the manager has to answer with "Back", "Approve anyway" or Escape,
    // which counts as "Back".
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *outer = new QVBoxLayout(this);
    auto *head = new QHBoxLayout();
    auto *icon = new QLabel(this);
    icon->setPixmap(ShellIcons::icon(u"warning"_s, ShellTheme::current().warning).pixmap(22, 22));
    head->addWidget(icon);
    head->addWidget(leaveui::dialogTitle(u"Before you approve"_s, this), 1);
    outer->addLayout(head);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false); // the dialog's own surface shows through
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    content->setObjectName(u"leaveConflictContent"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    // Appends directly to the layout, so the order of the calls is the order on screen. Plain text
    // keeps site names from being read as markup.
    auto text = [&](const QString &t, const QString &role, const QString &name) {
        auto *label = new QLabel(t, content);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        if (!role.isEmpty())
            label->setProperty("role", role);
        layout->addWidget(label);
    };
    auto group = [&](const QList<LeaveShiftConflict> &shifts, const QString &one, const QString &many,
                     const QString &explain, const QString &name) {
        if (shifts.isEmpty())
            return;
        // One shift uses the ready sentence; more put the number before `many`, which therefore
        // begins with a space: "3 rostered shifts will be released".
        text(shifts.size() == 1 ? one : QString::number(shifts.size()) + many, u"bold"_s, name + u"Heading"_s);
        text(explain, QString(), name + u"Explain"_s);
        QStringList lines;
        for (const LeaveShiftConflict &s : shifts)
            lines << leavereview::shiftLine(s);
        text(lines.join(u'\n'), QString(), name + u"Lines"_s);
    };
    group(preview.releasable(), u"1 rostered shift will be released"_s, u" rostered shifts will be released"_s,
          u"Approving unassigns these, so each one becomes an open shift that still needs covering."_s,
          u"conflictReleasable"_s);
    group(preview.nonReleasable(), u"1 shift will NOT be changed"_s, u" shifts will NOT be changed"_s,
          u"These have already started, so approving leaves them on the rota — sort them out through timesheets."_s,
          u"conflictKept"_s);
    // After a failed check both groups above are empty, so this note is all the dialog shows.
    if (preview.failure)
        text(u"The shift check could not be run, so nothing is known either way about what this leave collides "
             "with. You can still approve."_s,
             u"warningNote"_s, u"conflictUnknown"_s);
    layout->addStretch();
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    m_back = new QPushButton(u"Back"_s, this);
    m_back->setObjectName(u"leave-conflict-back"_s);
    m_back->setProperty("variant", u"text"_s);
    m_back->setAutoDefault(false);
    m_continue = new QPushButton(u"Approve anyway"_s, this);
    m_continue->setObjectName(u"leave-conflict-continue"_s);
    m_continue->setProperty("variant", u"filled"_s);
    m_continue->setAutoDefault(false);
    buttons->addWidget(m_back);
    buttons->addWidget(m_continue);
    outer->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_continue, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(520);
    // The height follows the content up to 620 pixels: a hint of 400 gives 440, a hint of 700
    // gives 620 and the text scrolls.
    resize(560, std::min(620, sizeHint().height() + 40));
}

void LeaveConflictDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape is a choice of "Back", never a silent close.
    if (event->key() == Qt::Key_Escape) {
        // Ends the await in confirmShiftConflicts with a result other than Accepted, so the
        // request stays pending and the manager is told so.
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
