/*
 * Carries a change to a published shift from the candidate picker's action to the scheduling
 * service. install() hooks showCancelShiftDialog into the picker; that flow finds the slot's date,
 * pattern, worker and published shift id, then opens CancelShiftDialog. The dialog keeps one kind
 * and two wall-clock times, and refresh() redraws the rows that depend on them after a change.
 * Confirm stores a decision before the dialog finishes, and the finished handler passes it to
 * recordCancellation, which sends it and reloads the rota. The screen can go away during a wait,
 * so it is held by QPointer and tested again after each one.
 */
#include "app/ui/screens/rota/shift_cancellation.h"

#include "app/models/rota/pre_publish_checks.h"
#include "app/services/core/date_text.h"
#include "app/ui/screens/rota/candidate_picker_wiring.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/screens/rota/open_shift_offers.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/screens/rota/rota_task_answers.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace ShiftCancellation {

// Three places depend on this one answer: whether the time rows show, whether the order of the
// times is checked, and whether the decision carries times at all. A new kind that needs times
// must be added here, or its times are neither shown nor sent.
bool requiresNewTimes(const QString &kind)
{
    return kind == u"curtailed"_s || kind == u"moved"_s;
}

QString explainer(const QString &kind)
{
    if (kind == u"curtailed"_s)
        return u"The shift still happens, but for less time. Its record keeps the same identity — nothing is deleted "
               "and re-created."_s;
    if (kind == u"moved"_s)
        return u"The shift still happens, at a different time. Its record keeps the same identity — nothing is "
               "deleted and re-created."_s;
    return u"The shift is called off. Its original times are kept on the record exactly as they were."_s;
}

// Reads hour and minute separately, so one bad part does not spoil the other: "22:xx" gives 22:00,
// "xx:30" gives 09:30, and an empty text gives 09:00. Text after a second colon is ignored.
UkWallClock seed(const QDate &day, const QString &time, int days)
{
    const QStringList parts = time.split(u':');
    bool ok = false;
    int hour = parts.value(0).trimmed().toInt(&ok);
    if (!ok)
        hour = 9;
    // A text without a colon has only an hour, so "7" reads as 07:00. The size is tested again
    // below because `ok` would otherwise still hold the hour's result.
    int minute = parts.size() > 1 ? parts[1].trimmed().toInt(&ok) : 0;
    if (parts.size() > 1 && !ok)
        minute = 0;
    // Out-of-range readings fall back like unreadable ones, so the value always reads.
    if (hour < 0 || hour > 23)
        hour = 9;
    if (minute < 0 || minute > 59)
        minute = 0;
    return UkWallClock::at(day.addDays(days), QTime(hour, minute));
}

// Compares the readings, date first and then time, not the UTC instants behind them. It is strict:
// two equal readings are not after each other, which is what makes a zero-length shift invalid.
bool isAfter(const UkWallClock &a, const UkWallClock &b)
{
    if (a.date() != b.date())
        return a.date() > b.date();
    return a.time() > b.time();
}

// Both times start on the shift's own day. For a 22:00 to 07:00 pattern the end first reads 07:00
// that same morning, which is not after the start, so it is seeded again one day later. Equal
// times, such as 09:00 to 09:00, also move the end on and give a span of a whole day.
std::pair<UkWallClock, UkWallClock> seededTimes(const QDate &day, const std::optional<ShiftPattern> &pattern)
{
    const QString startText = pattern ? pattern->startTime() : u"09:00"_s;
    const QString endText = pattern ? pattern->endTime() : u"17:00"_s;
    const UkWallClock start = seed(day, startText, 0);
    UkWallClock end = seed(day, endText, 0);
    if (!isAfter(end, start))
        end = seed(day, endText, 1);
    return {start, end};
}

QString cancellationSummary(const CancelShiftResult &result, const QString &staffName)
{
    const QString verb = result.kind == u"curtailed"_s ? u"shortened"_s
                         : result.kind == u"moved"_s   ? u"moved"_s
                                                       : u"cancelled"_s;
    // NaN fails every comparison, so it needs a test of its own; without it a missing figure would
    // fall through to the "already started" text. Here it is shown as 0.0, while 47.5 reads "47.5
    // hours' notice". Only a negative figure means that the shift had begun.
    if (std::isnan(result.noticeHours) || result.noticeHours >= 0)
        return staffName + u"'s shift was "_s + verb + u" with "_s
               + QString::number(std::isnan(result.noticeHours) ? 0.0 : result.noticeHours, 'f', 1)
               + u" hours' notice. Recorded in the cancellation register."_s;
    return staffName + u"'s shift was "_s + verb
           + u" after it had already started. Recorded in the cancellation "
             "register."_s;
}

// Named, not anonymous: a coroutine frame holds its closure.
namespace shift_cancellation_detail {

// An absent time stays absent, so a plain cancellation sends no new start or end. A present one is
// converted from its UK reading only here, at the moment of sending.
std::optional<QDateTime> cancellationUtc(const std::optional<UkWallClock> &t)
{
    if (!t)
        return std::nullopt;
    return ukWallClockToUtc(*t);
}

/// Records the decision on the shift; a success says what was recorded and reloads the rota.
QCoro::Task<void> recordCancellation(QPointer<RotaScreen> screen, CancelShiftDecision decision, QString shiftId,
                                     QString staffName)
{
    // The caller must pass a live screen, as it is used here before any test. The other arguments
    // are taken by value because the coroutine outlives the dialog's handler that started it.
    screen->setBusy(true);
    // Shared between this frame and the task that fills it, so the storage stays valid for
    // whichever of the two ends last.
    auto result = std::make_shared<CancelShiftResult>();
    // A plain lambda that returns a task, not a coroutine itself. It captures copies, and the
    // request is made only when ScreenAction::run calls it.
    const std::function<QCoro::Task<void>()> cancel = [result, decision, shiftId] {
        return rotatask::keep(
            result, OpenShiftOffers::calls().cancelShift(decision.kind, cancellationUtc(decision.newStart),
                                                         cancellationUtc(decision.newEnd), decision.reason, shiftId));
    };
    const bool done = co_await ScreenAction::run(
        screen, cancel, OpenShiftOffers::problemReport(screen, u"Could not record the shift change"_s, {}));
    // The screen may have been destroyed while the request ran; there is then nothing left to
    // unblock, notify or reload.
    if (!screen)
        co_return;
    // On failure the result was never filled, so it must not be read. The busy state set above is
    // lifted so that the user can go on working with the screen.
    if (!done) {
        screen->setBusy(false);
        co_return;
    }
    SnackBar::show(screen, cancellationSummary(*result, staffName), SnackBar::Kind::success, 6000);
    co_await screen->reload();
}

} // namespace shift_cancellation_detail

// Each early return leaves the shift untouched, since nothing is sent before the dialog is
// confirmed. The ids are taken by value because they are still needed after the waits.
QCoro::Task<void> showCancelShiftDialog(QPointer<RotaScreen> screen, QString slotId, QString clientId)
{
    if (!screen)
        co_return;
    const std::optional<QDate> day = OpenShiftOffers::slotDateOf(slotId);
    if (!day) {
        OpenShiftOffers::showProblem(screen, u"This slot's date couldn't be read, so the shift can't be identified "
                                             "to the scheduling service."_s);
        co_return;
    }
    // The third part of the slot id, split at underscores, is matched against the pattern ids. If
    // there are fewer parts or no match, `pattern` stays empty and the dialog starts from 09:00 to
    // 17:00.
    const QStringList parts = slotId.split(u'_');
    std::optional<ShiftPattern> pattern;
    if (parts.size() >= 3)
        for (const ShiftPattern &p : screen->state().shiftPatterns)
            if (p.id() == parts[2]) {
                // Copied out of the screen's state, as that state may be replaced during the waits
                // below. The worker's name is copied for the same reason.
                pattern = p;
                break;
            }
    // Stays empty when the slot has no entry or the entry holds no one; the dialog still opens,
    // with a blank name line.
    QString staffName;
    if (const auto it = screen->state().assignments.constFind(slotId);
        it != screen->state().assignments.cend() && it.value())
        staffName = it.value()->name();

    const std::optional<QMap<QString, QString>> ids =
        co_await OpenShiftOffers::publishedShiftIds(screen, clientId, *day);
    if (!screen || !ids)
        co_return;
    // The service knows the shift by its published id, not by the slot id. A slot that exists only
    // in the draft has none, so there is nothing to record a change against.
    if (!ids->contains(slotId)) {
        OpenShiftOffers::showProblem(screen, u"This shift isn't published yet, so there is no notice to record. "
                                             "Publish the rota first, or remove the assignment from the draft."_s);
        co_return;
    }
    const QString shiftId = ids->value(slotId);
    // The change ends in a reload: unsaved edits are given up only when the user says so.
    if (!screen || !co_await screen->askDiscardUnsaved() || !screen)
        co_return;

    // The parent is the window, not the screen, so the dialog can outlive the screen. The handler
    // below therefore uses the screen as its connection context and tests its QPointer as well.
    auto *dialog = new CancelShiftDialog(screen->slotLabel(slotId), staffName, *day, pattern, screen->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Runs for a dismissal too. What tells the two apart is the stored decision, not the result
    // code: Back or closing the window leaves it empty. The decision is copied into the
    // coroutine's parameters, because the dialog deletes itself after closing.
    QObject::connect(dialog, &QDialog::finished, screen, [screen, dialog, shiftId, staffName](int) {
        if (!screen || !dialog->decision())
            return;
        shift_cancellation_detail::recordCancellation(screen, *dialog->decision(), shiftId, staffName);
    });
    // Returns at once, so this coroutine ends while the dialog is still open; the rest of the flow
    // starts from the finished handler.
    dialog->open();
}

void install()
{
    using Action = CandidatePickerDialog::Action;
    // The raw screen pointer becomes a QPointer as the call is made, which is what lets the flow
    // notice a screen destroyed later. The returned task is not awaited: a QCoro task starts
    // immediately and runs on by itself.
    CandidatePickerWiring::setSlotActionHandler(Action::cancelShift,
                                                [](RotaScreen *screen, Action, QString slotId, QString clientId) {
                                                    showCancelShiftDialog(screen, slotId, clientId);
                                                });
}

} // namespace ShiftCancellation

namespace {

QString shown(const UkWallClock &t)
{
    return DateText::format(t.date(), DateText::WeekdayDayMonthPadded) + u", "_s
           + DateText::format(t.time(), DateText::Time);
}

} // namespace

CancelShiftDialog::CancelShiftDialog(const QString &slotLabel, const QString &staffName, const QDate &shiftDate,
                                     const std::optional<ShiftPattern> &pattern, QWidget *parent)
    : QDialog(parent)
    , m_date(shiftDate)
{
    setObjectName(u"cancelShiftDialog"_s);
    setWindowTitle(u"Cancel, shorten or move shift"_s);
    // Seeded even though the dialog opens on "cancelled", so switching to another kind shows
    // usable times straight away.
    std::tie(m_newStart, m_newEnd) = ShiftCancellation::seededTimes(shiftDate, pattern);
    setMinimumWidth(460);
    auto *col = new QVBoxLayout(this);
    auto *label = new QLabel(slotLabel, this);
    label->setProperty("role", u"strong"_s);
    col->addWidget(label);
    col->addWidget(new QLabel(staffName, this));

    auto *kinds = new QWidget(this);
    kinds->setObjectName(u"cancel-shift-kind"_s);
    auto *kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(this);
    const QList<std::pair<QString, QString>> options{
        {u"cancelled"_s, u"Cancelled"_s}, {u"curtailed"_s, u"Shortened"_s}, {u"moved"_s, u"Moved"_s}};
    for (const auto &[kind, text] : options) {
        auto *radio = new QRadioButton(text, kinds);
        radio->setObjectName(u"cancel-shift-kind-"_s + kind);
        // Set before the toggled signal is connected. Otherwise the initial check would call
        // setKind() and so refresh(), which uses labels and buttons that are still null at this
        // point.
        radio->setChecked(kind == m_kind);
        group->addButton(radio);
        kindRow->addWidget(radio);
        // Switching options fires this signal twice, once for the radio turned off and once for
        // the one turned on; only the latter sets the kind. The key is copied because the list it
        // comes from is local to the constructor.
        connect(radio, &QRadioButton::toggled, this, [this, k = kind](bool on) {
            if (on)
                setKind(k);
        });
    }
    kindRow->addStretch(1);
    col->addWidget(kinds);
    m_explainer = new QLabel(this);
    m_explainer->setObjectName(u"cancel-shift-explainer"_s);
    m_explainer->setWordWrap(true);
    m_explainer->setProperty("role", u"muted"_s);
    col->addWidget(m_explainer);

    m_times = new QWidget(this);
    auto *form = new QFormLayout(m_times);
    form->setContentsMargins(0, 0, 0, 0);
    // Builds one row and stores its value label through the `text` reference, which is how
    // m_startText and m_endText get set. The `start` flag is captured by value and later tells
    // pick() which time to change.
    const auto timeRow = [this, form](const QString &key, const QString &title, QLabel *&text, bool start) {
        auto *row = new QWidget(m_times);
        row->setObjectName(key);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        text = new QLabel(row);
        text->setObjectName(key + u"-value"_s);
        auto *change = new QPushButton(u"Change"_s, row);
        change->setObjectName(key + u"-change"_s);
        change->setProperty("variant", u"text"_s);
        h->addWidget(text, 1);
        h->addWidget(change);
        form->addRow(title, row);
        connect(change, &QPushButton::clicked, this, [this, start] { pick(start); });
    };
    timeRow(u"cancel-shift-new-start"_s, u"New start"_s, m_startText, true);
    timeRow(u"cancel-shift-new-end"_s, u"New end"_s, m_endText, false);
    // Placed inside m_times, so it disappears with the time rows when the kind needs no times.
    m_timesError = new QLabel(u"The new end must be after the new start."_s, m_times);
    m_timesError->setObjectName(u"cancel-shift-times-error"_s);
    m_timesError->setProperty("role", u"error"_s);
    form->addRow(m_timesError);
    col->addWidget(m_times);

    m_reason = new QPlainTextEdit(this);
    m_reason->setObjectName(u"cancel-shift-reason"_s);
    m_reason->setPlaceholderText(u"Reason (optional)"_s);
    m_reason->setMaximumHeight(m_reason->fontMetrics().lineSpacing() * 2 + 16);
    col->addWidget(new QLabel(u"Reason (optional)"_s, this));
    col->addWidget(m_reason);
    auto *help = new QLabel(
        u"Goes on the register alongside the notice given. Optional, but it is the part an inspector reads."_s, this);
    help->setWordWrap(true);
    help->setProperty("role", u"muted"_s);
    col->addWidget(help);
    auto *permanent = new QLabel(
        u"This is recorded permanently and cannot be edited or removed — that is what makes it evidence."_s, this);
    permanent->setWordWrap(true);
    permanent->setProperty("role", u"muted"_s);
    col->addWidget(permanent);

    auto *box = new QDialogButtonBox(this);
    auto *back = box->addButton(u"Back"_s, QDialogButtonBox::RejectRole);
    back->setObjectName(u"cancel-shift-back"_s);
    m_confirm = box->addButton(u"Confirm"_s, QDialogButtonBox::AcceptRole);
    m_confirm->setObjectName(u"cancel-shift-confirm"_s);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The box's accepted signal is left unconnected, so a press of Confirm closes the dialog only
    // through this handler. The decision must be stored before accept(), because the finished
    // handler reads it during that call.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!timesValid())
            return;
        CancelShiftDecision d;
        d.kind = m_kind;
        // The seeded times stay in the members for a plain cancellation too, so they are copied
        // only when the kind needs them. This keeps both optionals empty or both set.
        if (ShiftCancellation::requiresNewTimes(m_kind)) {
            d.newStart = m_newStart;
            d.newEnd = m_newEnd;
        }
        d.reason = m_reason->toPlainText().trimmed();
        m_decision = d;
        accept();
    });
    col->addWidget(box);
    // Comes last because it touches widgets created all the way through the constructor.
    refresh();
}

CancelShiftDialog::~CancelShiftDialog() = default;

// Serves both the radios and callers from code. Checking the radio fires toggled and enters this
// method once more, but by then the radio is checked, so it stops there. A kind with no radio is
// still stored and leaves the current selection as it is.
void CancelShiftDialog::setKind(const QString &kind)
{
    m_kind = kind;
    if (auto *radio = findChild<QRadioButton *>(u"cancel-shift-kind-"_s + kind); radio && !radio->isChecked())
        radio->setChecked(true);
    refresh();
}

// Takes any pair without correcting it; an end that is not after the start shows the error and
// disables Confirm when the kind needs times.
void CancelShiftDialog::setTimes(const UkWallClock &start, const UkWallClock &end)
{
    m_newStart = start;
    m_newEnd = end;
    refresh();
}

bool CancelShiftDialog::timesValid() const
{
    return !ShiftCancellation::requiresNewTimes(m_kind) || ShiftCancellation::isAfter(m_newEnd, m_newStart);
}

void CancelShiftDialog::refresh()
{
    m_explainer->setText(ShiftCancellation::explainer(m_kind));
    m_times->setVisible(ShiftCancellation::requiresNewTimes(m_kind));
    // The times appear after the dialog first showed: it grows to hold them rather than squeezing every row.
    if (isVisible()) {
        // The layout is recalculated first so that the size hint counts the rows just shown.
        // expandedTo() only enlarges, so going back to "cancelled" keeps the larger size.
        layout()->activate();
        resize(size().expandedTo(sizeHint()));
    }
    m_startText->setText(shown(m_newStart));
    m_endText->setText(shown(m_newEnd));
    m_timesError->setVisible(!timesValid());
    m_confirm->setEnabled(timesValid());
}

// Chains two pickers, and nothing is stored until the time is picked: a day chosen before the time
// picker is dismissed is dropped. The end does not follow a moved start, so moving the start past
// it makes the times invalid until the end is changed too.
void CancelShiftDialog::pick(bool start)
{
    // The day, then the time, each in the picker of its own: typed (d/M/yyyy, then HH:mm) or picked.
    // Dismissing either leaves the value as it was.
    const UkWallClock current = start ? m_newStart : m_newEnd;
    const QString title = start ? u"New start"_s : u"New end"_s;
    // The limits count from the shift's original date, not from the current value, so repeated
    // picks cannot drift further away. For a shift on 10 June they are 3 June and 9 August.
    auto *days = new DatePickerDialog({.objectName = u"cancel-shift-picker"_s,
                                       .partPrefix = u"cancel-shift-pick-day"_s,
                                       .title = title,
                                       .initial = current.date(),
                                       .minimum = m_date.addDays(-7),
                                       .maximum = m_date.addDays(60)},
                                      this);
    connect(days, &DatePickerDialog::picked, this, [this, start, title, current](const QDate &day) {
        // After the day's picker has closed.
        QTimer::singleShot(0, this, [this, start, title, current, day] {
            auto *times = new TimePickerDialog({.objectName = u"cancel-shift-time-picker"_s,
                                                .partPrefix = u"cancel-shift-pick-time"_s,
                                                .title = title,
                                                .initial = current.time()},
                                               this);
            connect(times, &TimePickerDialog::picked, this, [this, start, day](const QTime &time) {
                // Rebuilt from hour and minute alone, which drops any seconds the picker's time
                // might carry.
                const UkWallClock chosen = UkWallClock::at(day, QTime(time.hour(), time.minute()));
                if (start)
                    m_newStart = chosen;
                else
                    m_newEnd = chosen;
                refresh();
            });
            times->open();
        });
    });
    days->open();
}
