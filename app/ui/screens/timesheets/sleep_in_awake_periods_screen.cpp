/*
 * Shows the awake periods or call-outs of one night and lets the user add, correct, delete and
 * print them. load() puts the source's answer in m_summary or m_error, and rebuild() draws the
 * whole page again from those two. A change asks the user first, then goes to ScreenAction as a
 * job, with load() as its follow-up, so the list is redrawn from the source and not patched here.
 * setBusy() holds the buttons back while a job runs. A coroutine that uses the screen after a wait
 * first checks through a QPointer that it still exists.
 */
#include "app/ui/screens/timesheets/sleep_in_awake_periods_screen.h"

#include "app/services/core/date_text.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/core/timesheets/awake_period_texts.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/timesheets/awake_period_dialog.h"
#include "app/ui/screens/timesheets/sleep_in_source.h"
#include "app/ui/screens/timesheets/timesheets_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Used both for the empty list and for the empty printed report, so the two say the same.
const QString kNothingRecorded = u"Nothing recorded for this night. That is not the same as the carer having slept "
                                 u"through — it means no period was entered."_s;

// Makes a wrapping, plain-text label. An empty role or name is left unset, so a caller can pass an
// empty string for whichever it does not need.
QLabel *sleepInLabel(const QString &text, const QString &role, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

// A null source means the shared one. The constructor starts the first load itself, so a caller
// need not call load().
SleepInAwakePeriodsScreen::SleepInAwakePeriodsScreen(SleepInNight night, QWidget *parent, SleepInSource *source)
    : ShellScreen(parent)
    , m_night(std::move(night))
    , m_source(source ? *source : SleepInSource::shared())
    , m_pages(new QStackedWidget(this))
{
    setObjectName(u"sleepInAwakePeriodsScreen"_s);
    setMayLiveOutsideShell(true);
    setScreenTitle(m_night.callOuts ? u"Call-outs"_s : u"Awake periods"_s);
    const QColor ink = palette().color(QPalette::WindowText);
    m_print = new QAction(ShellIcons::icon(u"print"_s, ink), u"Print this night"_s, this);
    m_print->setObjectName(u"printAwakePeriodsButton"_s);
    m_print->setToolTip(u"Print this night"_s);
    // The call starts the coroutine, and it runs on although its task is dropped here. Nobody
    // awaits it, so it has to report its own failures; the same goes for the other buttons.
    connect(m_print, &QAction::triggered, this, [this] { printNight(); });
    m_add = new QAction(ShellIcons::icon(u"add"_s, ink), u"Add an awake period"_s, this);
    m_add->setObjectName(u"addAwakePeriodButton"_s);
    m_add->setToolTip(u"Add an awake period"_s);
    connect(m_add, &QAction::triggered, this, [this] { editPeriod(std::nullopt); });
    setScreenActions({m_print, m_add});

    // The failed load, with a way to try again.
    auto *errorPage = new QWidget;
    auto *errorColumn = new QVBoxLayout(errorPage);
    errorColumn->addStretch(1);
    m_errorLabel = sleepInLabel(QString(), u"error"_s, u"awakePeriodsError"_s, errorPage);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(m_errorLabel);
    auto *retry = new QPushButton(u"Try again"_s, errorPage);
    retry->setObjectName(u"awakePeriodsRetry"_s);
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    auto *retryRow = new QHBoxLayout;
    retryRow->addStretch(1);
    retryRow->addWidget(retry);
    retryRow->addStretch(1);
    errorColumn->addLayout(retryRow);
    errorColumn->addStretch(2);

    auto *loadingPage = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loadingPage);
    auto *progress = new QLabel(loadingPage);
    progress->setProperty("role", u"thinProgress"_s);
    loadingColumn->addWidget(progress);
    loadingColumn->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listPage = new QWidget;
    m_listPage->setObjectName(u"awakePeriodsList"_s);
    m_list = new QVBoxLayout(m_listPage);
    m_list->setContentsMargins(24, 16, 24, 16);
    m_list->setSpacing(8);
    // The scroll area now owns m_listPage. rebuild() empties and refills its layout, while the
    // page itself stays for the life of the screen.
    scroll->setWidget(m_listPage);

    // rebuild() picks a page by number, so the order matters: 0 is the error, 1 the loading page,
    // 2 the list.
    m_pages->addWidget(errorPage);
    m_pages->addWidget(loadingPage);
    m_pages->addWidget(scroll);
    bodyLayout()->addWidget(m_pages, 1);
    // With no summary and no error yet, this picks the loading page and turns both actions off.
    rebuild();
    load();
}

SleepInAwakePeriodsScreen::~SleepInAwakePeriodsScreen() = default;

// Print and Add need a loaded night as well as an idle screen, so the end of a job does not enable
// them when there is no summary. The row buttons exist only for a loaded night and follow the busy
// state alone.
void SleepInAwakePeriodsScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_print->setEnabled(m_summary && !m_busy);
    m_add->setEnabled(m_summary && !m_busy);
    for (QPushButton *b : std::as_const(m_rowButtons))
        b->setEnabled(!m_busy);
}

// Throws the old rows away and draws the page from m_error and m_summary. Call it after either
// changes, since nothing else brings the page up to date.
void SleepInAwakePeriodsScreen::rebuild()
{
    // An error hides even a summary that is present. A reload of a loaded night stays on page 2,
    // since load() clears the error but keeps the summary until the answer comes; the loading page
    // shows only when there is neither.
    m_pages->setCurrentIndex(m_error ? 0 : !m_summary ? 1 : 2);
    if (m_error)
        m_errorLabel->setText(*m_error);
    // The old rows go after the current event: one of their buttons may be the one being clicked.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        // The stretch at the end of the list is an item without a widget, and then only the item
        // is deleted.
        if (QWidget *w = item->widget()) {
            // Nameless until it goes, so nothing looks it up by name meanwhile.
            w->hide();
            w->setObjectName(QString());
            // The children lose their names too, because the new rows reuse them: a period that is
            // still there gets the same edit and delete button names again.
            for (QObject *child : w->findChildren<QObject *>())
                child->setObjectName(QString());
            w->deleteLater();
        }
        // takeAt() hands the item to the caller, and deleting it does not delete its widget, which
        // is why the widget is dealt with separately above.
        delete item;
    }
    // These pointers belong to rows about to be deleted, so they must be gone before setBusy()
    // walks the list at the end.
    m_rowButtons.clear();
    if (m_summary && !m_error) {
        const AwakeSummary &s = *m_summary;
        m_list->addWidget(sleepInLabel(m_night.title, u"heading"_s, u"awakeTitle"_s, m_listPage));
        m_list->addWidget(sleepInLabel(awake_texts::countableLine(s), u"semibold"_s, u"awakeCountable"_s, m_listPage));
        // An empty text means there is nothing to say, and then no label is added; the excluded
        // line and the pay banner follow the same rule.
        if (const QString open = awake_texts::openLine(s); !open.isEmpty())
            m_list->addWidget(sleepInLabel(open, u"warningNote"_s, u"awakeOpenLine"_s, m_listPage));
        if (const QString excluded = awake_texts::excludedLine(s); !excluded.isEmpty())
            m_list->addWidget(sleepInLabel(excluded, u"subdued"_s, u"awakeExcludedLine"_s, m_listPage));
        bool drift = false;
        // payBanner() also sets drift, which chooses the row's name, role and icon: a warning when
        // it is true, a lock when it is false. It is therefore read only after this call.
        if (const QString banner = awake_texts::payBanner(s, &drift); !banner.isEmpty()) {
            auto *row = new QFrame(m_listPage);
            row->setObjectName(drift ? u"awakePayDrift"_s : u"awakePaySettled"_s);
            row->setProperty("role", drift ? u"errorBox"_s : u"notice"_s);
            auto *line = new QHBoxLayout(row);
            auto *icon = new QLabel(row);
            const ShellColors colors = ShellTheme::current();
            icon->setPixmap(ShellIcons::pixmap(drift ? u"warning"_s : u"lock"_s,
                                               drift ? colors.onErrorContainer : colors.subdued, 20));
            line->addWidget(icon, 0, Qt::AlignTop);
            // The label is named after its row, for example awakePayDriftText inside
            // awakePayDrift.
            line->addWidget(sleepInLabel(banner, QString(), row->objectName() + u"Text"_s, row), 1);
            m_list->addWidget(row);
        }
        auto *divider = dividerLine(m_listPage);
        m_list->addWidget(divider);
        if (s.periods.isEmpty())
            m_list->addWidget(sleepInLabel(kNothingRecorded, u"subdued"_s, u"awakeNothingRecorded"_s, m_listPage));
        for (const AwakePeriod &p : s.periods) {
            auto *row = new QFrame(m_listPage);
            row->setObjectName(u"awakePeriod-"_s + p.id);
            row->setProperty("role", u"card"_s);
            auto *line = new QHBoxLayout(row);
            auto *texts = new QVBoxLayout;
            texts->addWidget(sleepInLabel(awake_texts::periodTitle(p), u"semibold"_s, u"awakePeriodTitle"_s, row));
            texts->addWidget(sleepInLabel(awake_texts::periodLine(p), u"subdued"_s, u"awakePeriodLine"_s, row));
            line->addLayout(texts, 1);
            auto *edit = new QPushButton(u"Correct this period"_s, row);
            edit->setObjectName(u"editAwakePeriod-"_s + p.id);
            edit->setProperty("variant", u"text"_s);
            // The period is captured as a copy, because p refers into m_summary, which the next
            // load replaces while the button may still exist.
            connect(edit, &QPushButton::clicked, this, [this, p] { editPeriod(p); });
            auto *remove = new QPushButton(u"Delete this period"_s, row);
            remove->setObjectName(u"deleteAwakePeriod-"_s + p.id);
            remove->setProperty("variant", u"dangerText"_s);
            connect(remove, &QPushButton::clicked, this, [this, p] { confirmDelete(p); });
            line->addWidget(edit);
            line->addWidget(remove);
            m_rowButtons << edit << remove;
            m_list->addWidget(row);
        }
        m_list->addStretch(1);
    }
    // New buttons start enabled, so the current busy state is applied again; otherwise a rebuild
    // during a job would free the rows too early.
    setBusy(m_busy);
}

// Fetches the night and shows it, or the reason it could not be fetched. It serves the first load,
// Try again and the refresh after a change.
QCoro::Task<void> SleepInAwakePeriodsScreen::load()
{
    QPointer<SleepInAwakePeriodsScreen> self(this);
    // Cleared before the rebuild, so that Try again leaves the error page at once and does not
    // keep the old message up during the wait.
    m_error.reset();
    rebuild();
    // A failure is shown in place of the list, with Try again.
    const Partial<AwakeSummary> summary =
        co_await attempt(m_source.summary(m_night.shiftId), u"SleepInAwakePeriodsScreen: could not load the night"_s,
                         {.fallback = u"Could not load the awake periods for this shift."_s});
    // The screen may have been closed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    // The summary is assigned on failure as well; m_error is then set too, and rebuild() looks at
    // that first.
    m_summary = summary.value();
    if (!summary)
        m_error = summary.error();
    rebuild();
}

// Describes how a save or a delete is reported: the fallback words serve both the log and the
// user, load() is the step to follow, and setBusy() blocks the buttons meanwhile.
ScreenAction::Report SleepInAwakePeriodsScreen::changeReport(const QString &fallback)
{
    // A failure is said in the bar; the list keeps what the last load showed.
    return {.logText = u"SleepInAwakePeriodsScreen: "_s + fallback,
            .words = {.fallback = fallback},
            .then = [this] { return load(); },
            .busy = {.set = [this](bool busy) { setBusy(busy); }}};
}

// Builds the save as a job that holds the source and copies of its data but not the screen, so
// running it touches no member. The source must outlive the job. With an existing period it amends
// that one by its id; without one it creates a new period, which also needs the staff id.
std::function<QCoro::Task<void>()> SleepInAwakePeriodsScreen::periodSave(std::optional<AwakePeriod> existing,
                                                                         AwakeEdit edit)
{
    SleepInSource *source = &m_source;
    const QString shiftId = m_night.shiftId;
    const QString staffId = m_night.staffId;
    return [source, shiftId, staffId, existing, edit]() -> QCoro::Task<void> {
        if (existing)
            return source->amend(shiftId, existing->id, edit.start, edit.end, edit.isWorking, edit.reason);
        return source->create(shiftId, staffId, edit.start, edit.end, edit.isWorking, edit.reason);
    };
}

// Holds the source and copies of the ids, as periodSave() does; the shift and the period are
// enough to name what is removed.
std::function<QCoro::Task<void>()> SleepInAwakePeriodsScreen::periodRemoval(QString periodId)
{
    SleepInSource *source = &m_source;
    const QString shiftId = m_night.shiftId;
    return [source, shiftId, periodId] { return source->remove(shiftId, periodId); };
}

// Serves both Add, with no period, and Correct. The period is taken by value, so it outlasts the
// row whose button was clicked, even if the list is rebuilt while the dialog is open.
QCoro::Task<void> SleepInAwakePeriodsScreen::editPeriod(std::optional<AwakePeriod> existing)
{
    if (m_busy || !m_summary)
        co_return;
    QPointer<SleepInAwakePeriodsScreen> self(this);
    const std::optional<AwakeEdit> edit =
        co_await AwakePeriodDialog::ask(this, m_night.callOuts, m_night.date, existing);
    // Nothing is saved if the screen was closed, the dialog was cancelled, or the screen was
    // hidden in the meantime. The order matters: self is tested before isVisible() is called on
    // the screen.
    if (!self || !edit || !isVisible())
        co_return;
    co_await ScreenAction::run(this, periodSave(existing, *edit), changeReport(u"Could not save that period."_s));
}

// Asks before deleting and sends nothing unless the answer is yes. Like editPeriod(), it keeps its
// own copy of the period across the wait.
QCoro::Task<void> SleepInAwakePeriodsScreen::confirmDelete(AwakePeriod period)
{
    if (m_busy)
        co_return;
    QPointer<SleepInAwakePeriodsScreen> self(this);
    ConfirmDialogOptions question;
    question.title = m_night.callOuts ? u"Delete this call-out?"_s : u"Delete this awake period?"_s;
    question.text =
        u"This removes it from the night entirely, and with it from the countable awake time. Use it for a "
        u"period recorded against the wrong shift or the wrong night — to fix a time, correct it instead."_s;
    // Pay may be absent, so it is tested before its settled flag. A paid night gets this extra
    // paragraph, but the deletion can still be confirmed.
    if (m_summary && m_summary->pay && m_summary->pay->isSettled)
        question.text += u"\n\nThis night has already been paid. Removing this will not change the payslip — the pay "
                         u"record has to be deleted and the timesheet generated again."_s;
    question.confirmLabel = u"Delete"_s;
    question.destructive = true;
    const bool yes = co_await ConfirmDialog::ask(this, question);
    // As after the edit dialog, a closed or hidden screen drops the change even when the user said
    // yes.
    if (!self || !yes || !isVisible())
        co_return;
    co_await ScreenAction::run(this, periodRemoval(period.id), changeReport(u"Could not delete that period."_s));
}

// Prints the night as last loaded, without fetching it again.
QCoro::Task<void> SleepInAwakePeriodsScreen::printNight()
{
    // The Print action is off while there is no summary, so this message answers a call that did
    // not come through the action.
    if (!m_summary) {
        SnackBar::show(this, u"Cannot print - this night has not loaded yet."_s, SnackBar::Kind::error);
        co_return;
    }
    if (m_busy)
        co_return;
    // This refers into m_summary, which a load may replace, so it is used only to build the
    // request, before the wait below.
    const AwakeSummary &summary = *m_summary;
    PdfReportRequest request;
    request.title = m_night.callOuts ? u"Call-outs"_s : u"Awake Periods"_s;
    request.subtitle = awake_texts::printSubtitle(m_night.title, summary);
    // The headings must match, in number and order, the cells that buildAwakePeriodRows() gives
    // for a period.
    request.headers = {u"Started"_s, u"Ended"_s, u"Minutes"_s, u"Working"_s, u"Reason"_s, u"Recorded by"_s};
    // One section with no title of its own holds all the periods.
    request.sections = {
        {QString(), awake_texts::buildAwakePeriodRows(summary.periods, DateText::pattern(DateText::DayMonthTime))}};
    request.emptyMessage = kNothingRecorded;
    co_await ScreenAction::printReport(
        this, std::move(request), u"awake-periods-"_s + DateText::format(m_night.date, DateText::IsoDay) + u".pdf"_s,
        ScreenAction::printerOf(m_source), printReportOfNight());
}

// Unlike changeReport(), this names no step to follow, because printing changes nothing that would
// need loading again.
ScreenAction::Report SleepInAwakePeriodsScreen::printReportOfNight()
{
    return {.logText = u"SleepInAwakePeriodsScreen: could not print the night"_s,
            .words = {.fallback = u"Could not print this night."_s},
            .busy = {.set = [this](bool busy) { setBusy(busy); }}};
}
