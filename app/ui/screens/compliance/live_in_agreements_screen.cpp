/*
 * Shows one worker's live-in daily average agreements, records new ones, gives one its last day
 * and prints the list. The first show starts load(), which fetches the list into m_agreements and
 * rebuilds the column. Recording and ending change the server first and then load again, so the
 * list on screen is not edited in place. An empty m_agreements means no list is held, which is
 * different from a loaded list without entries, and it blocks printing. The methods are
 * coroutines, and the screen or dialog may be destroyed while they wait, so each checks a QPointer
 * before touching members again.
 */
#include "app/ui/screens/compliance/live_in_agreements_screen.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/data_protection_report_rows.h"
#include "app/services/logger_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/compliance/data_protection_source.h"
#include "app/ui/screens/compliance/data_protection_widgets.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString liveInDay(const QDate &day)
{
    return DateText::format(day, DateText::NumericDay);
}

/// 1 January five years before and after the current year.
std::pair<QDate, QDate> liveInPickerSpan()
{
    // During 2025 this gives 1 January 2020 to 1 January 2030, so the rest of the last year lies
    // outside the span.
    const int year = AppClock::today().year();
    return {QDate(year - 5, 1, 1), QDate(year + 5, 1, 1)};
}

/// Gives the agreement its last day.
QCoro::Task<void> endAgreement(DataProtectionSource *source, QString agreementId, QDate lastDay)
{
    // Drops the returned agreement, turning the call into the Task<void> the screen action
    // expects. The id and day are taken by value so that they live in this coroutine's own frame.
    co_await source->endLiveInAgreement(std::move(agreementId), lastDay);
}

/// How a failed end is reported: the sentence and what the user may read about it, or the sentence alone.
ScreenAction::Report liveInEndFailure()
{
    return {.logText = u"Could not end the live-in agreement"_s,
            .messagePrefix = u"Could not end the agreement: "_s,
            .words = {.fallback = u"Could not end the agreement."_s},
            .fallbackAlone = true};
}

} // namespace

std::optional<qint64> liveinagreements::minutesFromHoursText(const QString &text)
{
    bool ok = false;
    const double hours = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(hours) || hours <= 0 || hours > 24)
        return std::nullopt;
    // Rounds to the nearest minute instead of cutting off: 7.33 hours is 439.8 minutes and becomes
    // 440, where a plain cast would give 439.
    return static_cast<qint64>(std::llround(hours * 60.0));
}

QString liveinagreements::dailyAverageText(qint64 minutes)
{
    // Two decimals are always shown: 450 minutes reads "7.50 hours a day" and 440 reads "7.33
    // hours a day".
    return QString::number(double(minutes) / 60.0, 'f', 2) + u" hours a day"_s;
}

QString liveinagreements::printSubtitle(const QString &name, const QList<LiveInAgreement> &agreements,
                                        const QDate &today)
{
    QString inForce = u"NONE in force today"_s;
    // The first agreement in list order that applies today supplies the figure; later ones are not
    // looked at. With two agreements, one of them for 480 minutes and in force, the subtitle ends
    // "2 agreements · in force today: 8.00h/day".
    for (const LiveInAgreement &a : agreements)
        if (a.appliesOn(today)) {
            inForce = u"in force today: "_s + QString::number(double(a.agreedDailyMinutes) / 60.0, 'f', 2) + u"h/day"_s;
            break;
        }
    return name + u" · "_s + QString::number(agreements.size()) + u" agreement"_s
           + (agreements.size() == 1 ? QString() : u"s"_s) + u" · "_s + inForce;
}

std::pair<QDate, QDate> liveinagreements::boundsHolding(QDate earliest, QDate latest, const std::optional<QDate> &held)
{
    // Only ever widens the span. With 1 January 2020 as the earliest day and 3 May 2018 held, the
    // span starts on 3 May 2018; a held day inside the span, a missing one or an invalid one
    // changes nothing.
    if (held && held->isValid()) {
        earliest = std::min(earliest, *held);
        latest = std::max(latest, *held);
    }
    return {earliest, latest};
}

// --- the record dialog -------------------------------------------------------------------------------

LiveInAgreementDialog::LiveInAgreementDialog(DataProtectionSource &source, QString staffId, QWidget *parent)
    : QDialog(parent)
    , m_source(source)
    , m_staffId(std::move(staffId))
{
    setObjectName(u"liveInAgreementDialog"_s);
    setWindowTitle(u"Record an agreement"_s);
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dpui::text(u"Record an agreement"_s, u"dialogTitle"_s));
    layout->addWidget(dpui::text(u"A daily average agreement must be made in writing before the period it covers, and "
                                 u"must state a realistic average of the hours the worker is likely to work."_s));
    m_hours = FormField::add(
        layout,
        {.label = u"Agreed daily average (hours)"_s, .name = u"liveInHours"_s, .help = u"For example 8, or 7.5"_s},
        this);
    m_hours->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_hours->edit()->setMaxLength(10);
    const QDate today = AppClock::today();
    m_agreed = new DateChoiceButton(u"liveInAgreedOn"_s, this);
    m_from = new DateChoiceButton(u"liveInEffectiveFrom"_s, this);
    m_to = new DateChoiceButton(u"liveInEndsOn"_s, this);
    m_to->setWording([](const std::optional<QDate> &day) -> QString {
        return day ? liveInDay(*day) + u" (this day is included)"_s : u"No end date — stays in force"_s;
    });
    // Runs before the pickers get their dates. Today lies inside the span, and without a start
    // date the end's span begins today, so these bounds already suit the dates set next. The
    // change signals are connected only after that.
    rebound();
    m_agreed->setDate(today);
    m_from->setDate(today);
    for (const auto &[label, button] :
         {std::pair{u"Date agreed"_s, m_agreed}, std::pair{u"Takes effect from"_s, m_from},
          std::pair{u"Ends on (optional)"_s, m_to}}) {
        layout->addWidget(dpui::text(label, u"dpLabel"_s));
        layout->addWidget(button);
        connect(button, &DateChoiceButton::dateChanged, this, &LiveInAgreementDialog::rebound);
    }
    layout->addWidget(dpui::text(u"Notes"_s, u"dpLabel"_s));
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(u"liveInNotes"_s);
    m_notes->setPlaceholderText(u"Where the signed agreement is kept, who witnessed it"_s);
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 16);
    layout->addWidget(m_notes);
    m_error = dpui::text(QString(), u"dpError"_s);
    m_error->setObjectName(u"liveInDialogError"_s);
    m_error->hide();
    layout->addWidget(m_error);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"liveInCancel"_s);
    // Pressing Save does not close the dialog: save() does so through accept(), once the server
    // has taken the agreement. Until then the input stays on screen for correction.
    m_save = buttons->addButton(u"Save"_s, QDialogButtonBox::ActionRole);
    m_save->setObjectName(u"liveInSave"_s);
    m_save->setProperty("variant", u"filled"_s);
    // Push buttons in a dialog are auto-default unless told otherwise; with this off, Enter in the
    // hours field presses neither button.
    cancel->setAutoDefault(false);
    m_save->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(buttons);
}

void LiveInAgreementDialog::rebound()
{
    // Each picker's span widens to hold the day it starts on; the end's earliest day is the start date.
    const auto [first, last] = liveInPickerSpan();
    for (DateChoiceButton *b : {m_agreed, m_from}) {
        const auto [lo, hi] = liveinagreements::boundsHolding(first, last, b->date());
        b->setBounds(lo, hi);
    }
    // The inner std::max keeps the latest day from falling before the start. An end date already
    // chosen stays within bounds even when the start moves past it: with the end on 10 June and
    // the start moved to 20 June, the span still begins on 10 June. Whether the dates fit together
    // is left to validateAgreementDates() in save().
    const QDate start = m_from->date().value_or(AppClock::today());
    const auto [lo, hi] = liveinagreements::boundsHolding(start, std::max(last, start), m_to->date());
    m_to->setBounds(lo, hi);
    m_to->setFallback(start);
}

void LiveInAgreementDialog::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

QCoro::Task<void> LiveInAgreementDialog::save()
{
    // The hours and dates are checked before the button is disabled and before anything is sent,
    // so these early returns leave the dialog ready for another try.
    const std::optional<qint64> minutes = liveinagreements::minutesFromHoursText(m_hours->edit()->text());
    if (!minutes) {
        showError(u"Enter the agreed daily average in hours, e.g. 8."_s);
        co_return;
    }
    const QDate agreedOn = m_agreed->date().value_or(AppClock::today());
    const QDate from = m_from->date().value_or(AppClock::today());
    const std::optional<QDate> to = m_to->date();
    if (const std::optional<QString> problem = validateAgreementDates(agreedOn, from, to)) {
        showError(*problem);
        co_return;
    }
    const QString trimmedNotes = m_notes->toPlainText().trimmed();
    // Blank notes are sent as no value, not as an empty string.
    const std::optional<QString> notes = trimmedNotes.isEmpty() ? std::nullopt : std::optional<QString>(trimmedNotes);
    QPointer<LiveInAgreementDialog> self(this);
    const QString staffId = m_staffId;
    // Stays disabled while the request runs, so a second click cannot create a second agreement.
    m_save->setEnabled(false);
    DataProtectionSource &source = m_source;
    const Partial<LiveInAgreement> saved =
        co_await attempt(source.createLiveInAgreement(staffId, *minutes, agreedOn, from, to, notes),
                         u"Could not save the live-in agreement"_s, {.fallback = u"Could not save the agreement."_s});
    // The dialog may be gone by now, so even the button must not be touched before this test.
    if (!self)
        co_return;
    m_save->setEnabled(true);
    if (!saved) {
        showError(saved.error());
        co_return;
    }
    // The Accepted result is what makes record() reload the list.
    accept();
}

// --- the screen --------------------------------------------------------------------------------------

LiveInAgreementsScreen::LiveInAgreementsScreen(QString staffId, QString staffName, QWidget *parent,
                                               DataProtectionSource *source)
    : ShellScreen(parent)
    , m_staffId(std::move(staffId))
    , m_staffName(std::move(staffName))
    , m_source(source ? *source : DataProtectionSource::instance())
    , m_print(new QAction(this))
{
    setObjectName(u"liveInAgreementsScreen"_s);
    setScreenTitle(u"Live-in agreements — "_s + m_staffName);
    m_print->setObjectName(u"liveInPrint"_s);
    m_print->setIcon(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 20));
    m_print->setText(u"Print agreements"_s);
    m_print->setToolTip(u"Print agreements"_s);
    connect(m_print, &QAction::triggered, this, [this] { print(); });
    setScreenActions({m_print});

    // No fixed error text: the failed page says why the server refused, or "Could not load agreements.".
    m_load = dpui::addScrollingLoad(this, &m_column, u"liveInColumn"_s, QString(), [this] { load(); });
    m_load->errorPage()->setObjectName(u"liveInLoadError"_s);
    // The button is found by type, so the text changes on the first push button the error page
    // holds, and nothing happens if there is none.
    if (auto *retry = m_load->errorPage()->findChild<QPushButton *>())
        retry->setText(u"Try again"_s);

    // Belongs to no layout: resizeEvent() gives it its place, and raise() keeps it above the
    // scrolling body.
    m_add = new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().onPrimary, 24), QString(), this);
    m_add->setObjectName(u"liveInAdd"_s);
    m_add->setToolTip(u"Record an agreement"_s);
    m_add->setAccessibleName(u"Record an agreement"_s);
    m_add->setProperty("role", u"rotaFab"_s);
    m_add->setFixedSize(56, 56);
    connect(m_add, &QPushButton::clicked, this, [this] { record(); });
    refreshActions();
}

LiveInAgreementsScreen::~LiveInAgreementsScreen() = default;

void LiveInAgreementsScreen::showEvent(QShowEvent *event)
{
    ShellScreen::showEvent(event);
    m_add->raise();
    // A show event comes each time the screen reappears; the flag limits this automatic load to
    // the first.
    if (!m_started) {
        m_started = true;
        load();
    }
}

void LiveInAgreementsScreen::resizeEvent(QResizeEvent *event)
{
    ShellScreen::resizeEvent(event);
    // Keeps the button 24 pixels from the right and bottom edges. In a screen of 800 by 600 the
    // 56-pixel button goes to 720, 520.
    m_add->move(width() - m_add->width() - 24, height() - m_add->height() - 24);
    m_add->raise();
}

void LiveInAgreementsScreen::refreshActions()
{
    m_print->setEnabled(m_agreements.has_value() && !m_printing);
}

QCoro::Task<void> LiveInAgreementsScreen::load()
{
    QPointer<LiveInAgreementsScreen> self(this);
    // A reload after a change keeps the agreements in view while it runs.
    const ScreenLoad::Ticket ticket = m_agreements ? m_load->beginQuiet() : m_load->begin();
    m_loading = true;
    DataProtectionSource &source = m_source;
    const Partial<QList<LiveInAgreement>> list =
        co_await attempt(source.liveInAgreements(m_staffId), u"Could not load the live-in agreements"_s,
                         {.fallback = u"Could not load agreements."_s});
    // When the ticket is no longer current, this result is dropped without touching m_loading, the
    // list or the page, so a late answer cannot overwrite a newer load's state.
    if (!self || !ticket.current())
        co_return;
    m_loading = false;
    if (!list) {
        // A failed reload also discards the list held before. Printing is then disabled, and the
        // next attempt starts with begin() instead of beginQuiet().
        m_agreements.reset();
        m_load->fail(ticket, list.error());
    } else {
        // Must be stored before showAgreements(), which reads the member and takes no argument.
        m_agreements = list.value();
        showAgreements();
        m_load->finish(ticket, true);
    }
    refreshActions();
}

void LiveInAgreementsScreen::showAgreements()
{
    dpui::clear(m_column);
    m_column->addWidget(
        dpui::text(u"Live-in workers are entitled to the National Minimum Wage — the residential exemption was "
                   u"removed on 1 April 2024. A written daily average agreement, made before the period it covers, "
                   u"is what allows hours to be averaged rather than counted from the clock."_s));
    const QList<LiveInAgreement> agreements = m_agreements.value_or(QList<LiveInAgreement>());
    if (agreements.isEmpty()) {
        QLabel *none = dpui::text(
            u"No agreements recorded. Live-in shifts for this person cannot be priced until one is."_s, u"dpMuted"_s);
        none->setObjectName(u"liveInNone"_s);
        m_column->addWidget(none);
    }
    const QDate today = AppClock::today();
    for (const LiveInAgreement &a : agreements) {
        QFrame *row = dpui::card();
        row->setObjectName(u"liveInRow"_s);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 10, 16, 10);
        auto *texts = new QVBoxLayout();
        QLabel *title = dpui::text(liveinagreements::dailyAverageText(a.agreedDailyMinutes), u"dpTitle"_s);
        title->setObjectName(u"liveInRowTitle"_s);
        texts->addWidget(title);
        QString subtitle = u"Agreed "_s + liveInDay(a.agreedOn) + u" · from "_s + liveInDay(a.effectiveFrom)
                           + (a.effectiveTo ? u" to "_s + liveInDay(*a.effectiveTo) : u" · no end date"_s);
        if (a.notes && !a.notes->isEmpty())
            subtitle += u'\n' + *a.notes;
        QLabel *sub = dpui::text(subtitle, u"dpMuted"_s);
        sub->setObjectName(u"liveInRowSubtitle"_s);
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        // Picks one of three endings for the row. If today is 10 June, an agreement from 1 May
        // without an end gets the outlined End button, one whose last day was 9 June gets the
        // "Ended" chip, and one from 1 July gets "Not yet in force" with a plain End button. The
        // comparison with today is strict, so a last day of today does not count as ended.
        if (a.appliesOn(today)) {
            auto *endButton = new QPushButton(u"End"_s, row);
            endButton->setObjectName(u"liveInEnd"_s);
            endButton->setProperty("variant", u"outlined"_s);
            // Captures a copy of the agreement, because a reload replaces the list the loop
            // variable refers to.
            connect(endButton, &QPushButton::clicked, this, [this, a] { end(a); });
            layout->addWidget(endButton);
        } else if (a.effectiveTo && *a.effectiveTo < today) {
            QLabel *ended = dpui::chip(u"Ended"_s);
            ended->setObjectName(u"liveInEnded"_s);
            layout->addWidget(ended);
        } else {
            // Takes effect after today: it can still be given a last day.
            auto *endButton = new QPushButton(u"End"_s, row);
            endButton->setObjectName(u"liveInEnd"_s);
            endButton->setProperty("variant", u"text"_s);
            connect(endButton, &QPushButton::clicked, this, [this, a] { end(a); });
            QLabel *upcoming = dpui::chip(u"Not yet in force"_s);
            upcoming->setObjectName(u"liveInUpcoming"_s);
            layout->addWidget(upcoming);
            layout->addWidget(endButton);
        }
        m_column->addWidget(row);
    }
    // Together with the column's bottom margin of 16 this leaves at least 88 pixels, more than the
    // 80 that the button and its gap take up (56 + 24), so the last row can be scrolled clear of
    // it. The stretch after it keeps a short list at the top.
    m_column->addSpacing(72); // room above the floating button
    m_column->addStretch(1);
}

QCoro::Task<void> LiveInAgreementsScreen::record()
{
    QPointer<LiveInAgreementsScreen> self(this);
    auto *dialog = new LiveInAgreementDialog(m_source, m_staffId, this);
    const int result = co_await DialogAwait::openAndAwait(dialog);
    // `self` is tested first, and the dialog pointer is not used after the wait.
    if (self && result == QDialog::Accepted)
        co_await self->load();
}

QCoro::Task<void> LiveInAgreementsScreen::end(LiveInAgreement agreement)
{
    QPointer<LiveInAgreementsScreen> self(this);
    const QDate today = AppClock::today();
    const QDate latest(today.year() + 5, 1, 1);
    // The last day may be as early as the first, but not before it. With today 10 June 2025 and a
    // start of 1 July 2025, the picker opens on 1 July and runs to 1 January 2030; with a start of
    // 1 May 2025 it opens on 10 June and allows days back to 1 May. Taking the later date for the
    // maximum keeps the range valid for a start beyond five years.
    auto *picker = new DatePickerDialog({.objectName = u"liveInEndPicker"_s,
                                         .title = u"Last day this agreement applies"_s,
                                         .initial = std::max(today, agreement.effectiveFrom),
                                         .minimum = agreement.effectiveFrom,
                                         .maximum = std::max(latest, agreement.effectiveFrom)},
                                        this);
    std::optional<QDate> chosen;
    // `chosen` lives in this coroutine's frame, which survives the suspension, so the reference
    // stays valid while the picker is open. Closing it without a choice leaves `chosen` empty and
    // ends the method below.
    connect(picker, &DatePickerDialog::picked, picker, [&chosen](const QDate &day) { chosen = day; });
    co_await DialogAwait::openAndAwait(picker);
    if (!self || !chosen)
        co_return;
    // Captures the source, id and day but not the screen, so the request does not depend on the
    // screen's members. The lambda is no coroutine itself: it copies its captures into
    // endAgreement()'s parameters, so the running task does not refer back to the lambda.
    const std::function<QCoro::Task<void>()> finish = [source = &m_source, id = agreement.id, day = *chosen] {
        return endAgreement(source, id, day);
    };
    const bool ended = co_await ScreenAction::run(this, finish, liveInEndFailure());
    // The list is reloaded only after a successful end; otherwise the rows stay as they were.
    if (!self || !ended)
        co_return;
    co_await self->load();
}

QCoro::Task<void> LiveInAgreementsScreen::print()
{
    if (!m_agreements) {
        SnackBar::show(this, u"Cannot print - the agreements have not loaded yet."_s);
        co_return;
    }
    if (m_printing)
        co_return;
    QPointer<LiveInAgreementsScreen> self(this);
    // Set before the first wait, so another call during printing returns at the check above.
    m_printing = true;
    refreshActions();
    // Works on a copy, so a reload while printing is under way cannot change the rows.
    const QList<LiveInAgreement> agreements = *m_agreements;
    // One reading of the clock serves the subtitle, the status rows and the file name, so a print
    // started around midnight cannot mix two days.
    const QDateTime now = AppClock::now();
    PdfReportRequest request;
    request.title = u"Live-in Daily Average Agreements"_s;
    request.subtitle = liveinagreements::printSubtitle(m_staffName, agreements, now.date());
    request.headers = {u"Agreed on"_s, u"Effective from"_s, u"Effective to"_s, u"Agreed daily average"_s,
                       u"Notes"_s,     u"Status"_s};
    request.sections = {PdfReportSection{
        QString(), reportrows::buildLiveInAgreementRows(agreements, DateText::pattern(DateText::DayPadded), now)}};
    request.landscape = false;
    request.emptyMessage = u"No live-in agreement has been recorded for this worker."_s;
    const QString fileName = u"live-in-agreements-"_s + dpui::fileNamePart(m_staffName) + u'-'
                             + DateText::format(now.date(), DateText::IsoDay) + u".pdf"_s;
    co_await ScreenAction::printReport(this, std::move(request), fileName, ScreenAction::printerOf(m_source),
                                       {.logText = u"Could not print the live-in agreements"_s,
                                        .messagePrefix = u"Could not print the agreements - "_s});
    if (!self)
        co_return;
    // Cleared once the print call has returned, without asking for its outcome; until then the
    // print action stays disabled.
    m_printing = false;
    refreshActions();
}
