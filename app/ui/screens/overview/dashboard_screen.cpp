/*
 * Fills a scrolling column of two count tiles and five cards from the callables in m_sources. The
 * first show, F5, a pull-down and the retry button run loadBaseData, which reads through readBase,
 * stores the results in members, draws them through showAll and then starts loadUnfilledShifts for
 * the one card that has its own load. The show methods draw from those members and read nothing
 * themselves, so the midnight timer can redraw the dated cards without a request. An answer
 * overtaken by a newer load is dropped before it reaches a member. Tiles and rows leave the screen
 * through navigate.
 */
#include "app/ui/screens/overview/dashboard_screen.h"

#include "app/base/app_clock.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/compliance_status.h"
#include "app/services/core/date_text.h"
#include "app/services/core/text_notifier.h"
#include "app/services/logger_service.h"
#include "app/ui/layout/placeholder_screen.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/screens/overview/dashboard_widgets.h"
#include "app/ui/widgets/screen_load.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

/// How far a drag must pull the column down past its top to reload.
constexpr int dashPullDistance = 80;

/// Dates in English whatever the machine's locale.
QString dashDate(const QDate &date, DateText::Style style)
{
    return DateText::format(date, style);
}

// Converts to local time before taking the date, because the day can differ: 23:30 UTC on 30 June
// is already 1 July in a zone one hour ahead.
QString dashDay(const QDateTime &dateTime)
{
    return dashDate(dateTime.toLocalTime().date(), DateText::WeekdayCommaDayMonth);
}
// Takes a plain date, so a caller holding an instant must convert it to local time first.
QString dashDayYear(const QDate &date)
{
    return dashDate(date, DateText::WeekdayCommaDay);
}

// Shown by the cards whose source callable is empty, which is a different state from a read that
// failed or found nothing.
QString dashUnavailableLine()
{
    return u"This information is not available yet. It will appear here in a later version."_s;
}

} // namespace

// The widgets are created without a parent and get one when a layout, the scroll area or the load
// frame takes them in. The timer and the reload action belong to the screen itself.
DashboardScreen::DashboardScreen(Navigate onNavigate, QWidget *parent, DashboardSources sources)
    : ShellScreen(parent)
    , m_onNavigate(std::move(onNavigate))
    , m_sources(std::move(sources))
    , m_scroll(new QScrollArea())
    , m_staffTile(new DashboardStatTile(u"people"_s))
    , m_clientsTile(new DashboardStatTile(u"accessible"_s))
    , m_unfilledCard(new DashboardCard(u"event_note"_s, u"Unfilled Shifts (This Week)"_s))
    , m_endDatesCard(new DashboardCard(u"event"_s, u"Upcoming Contract/Service End Dates"_s))
    , m_importantCard(new DashboardCard(u"star"_s, u"Upcoming Important Dates Needing Staff"_s))
    , m_complianceCard(new DashboardCard(u"verified_user"_s, u"Expiring Compliance Checks"_s))
    , m_leaveCard(new DashboardCard(u"beach_access"_s, u"Pending Time Off Requests"_s))
    , m_midnight(new QTimer(this))
{
    setObjectName(u"dashboardScreen"_s);
    setScreenTitle(u"Dashboard"_s);
    // Every date window and the midnight timer call this clock without testing it, so an empty one
    // is replaced before anything can use it.
    if (!m_sources.now)
        m_sources.now = [] { return AppClock::now(); };

    m_staffTile->setObjectName(u"activeStaffTile"_s);
    m_clientsTile->setObjectName(u"clientsTile"_s);
    m_unfilledCard->setObjectName(u"unfilledShiftsCard"_s);
    m_endDatesCard->setObjectName(u"endDatesCard"_s);
    m_importantCard->setObjectName(u"importantDatesCard"_s);
    m_complianceCard->setObjectName(u"complianceCard"_s);
    m_leaveCard->setObjectName(u"pendingLeaveCard"_s);

    auto *column = new QWidget();
    column->setObjectName(u"dashboardColumn"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);
    m_tiles = new QBoxLayout(QBoxLayout::LeftToRight);
    m_tiles->setSpacing(16);
    m_tiles->addWidget(m_staffTile, 1);
    m_tiles->addWidget(m_clientsTile, 1);
    layout->addLayout(m_tiles);
    // The same list sets the order on screen and connects each card, so a card left out of it
    // would be neither visible nor able to navigate.
    for (DashboardCard *card : {m_unfilledCard, m_endDatesCard, m_importantCard, m_complianceCard, m_leaveCard}) {
        layout->addWidget(card);
        connect(card, &DashboardCard::rowChosen, this, &DashboardScreen::navigate);
    }
    layout->addStretch(1);

    m_scroll->setObjectName(u"dashboardScroll"_s);
    m_scroll->setWidget(column);
    // The column follows the viewport's width. With the horizontal bar switched off, content that
    // is too wide could not be reached by scrolling.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The mouse may be over the column or over bare viewport, so both are watched for the
    // pull-down.
    m_scroll->viewport()->installEventFilter(this);
    column->installEventFilter(this);

    connect(m_staffTile, &QPushButton::clicked, this, [this] {
        navigate(DashboardNavigation{AppScreen::employees, std::nullopt, std::nullopt, std::nullopt});
    });
    connect(m_clientsTile, &QPushButton::clicked, this, [this] {
        navigate(DashboardNavigation{AppScreen::clients, std::nullopt, std::nullopt, std::nullopt});
    });
    // The word for clients can change while the screen is open. showCounts returns early until a
    // load has succeeded, so an early change draws no false zeros.
    connect(&ChildEntityLabel::instance().plural(), &TextNotifier::changed, this, [this] { showCounts(); });

    m_load = new ScreenLoad(m_scroll, {}, this);
    m_load->setRetry([this] { loadBaseData(); });
    bodyLayout()->addWidget(m_load, 1);

    auto *reload = new QAction(u"Reload"_s, this);
    reload->setObjectName(u"dashboardReload"_s);
    reload->setShortcut(Qt::Key_F5);
    // F5 acts only while the focus is in this screen or one of its children, so it does not reload
    // the dashboard from elsewhere in the window.
    reload->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QAction::triggered, this, [this] { loadBaseData(); });
    addAction(reload);

    // Fires once per arming because the time to the next midnight differs on each occasion.
    // refreshDay arms it again.
    m_midnight->setSingleShot(true);
    m_midnight->setTimerType(Qt::VeryCoarseTimer);
    connect(m_midnight, &QTimer::timeout, this, &DashboardScreen::refreshDay);
    placeTiles();
}

DashboardScreen::~DashboardScreen() = default;

// The factory passes no sources, so screens built through the registry use the constructor's
// default, DashboardSources::live().
void DashboardScreen::registerForDashboard()
{
    ScreenRegistry::registerScreen(AppScreen::dashboard,
                                   [](const ScreenContext &context, QWidget *parent) -> QWidget * {
                                       return new DashboardScreen(context.dashboardNavigate, parent);
                                   });
}

// Show events also come when the user returns to the screen. m_started limits the automatic load
// to the first one, and a screen that is built but never shown reads nothing.
void DashboardScreen::showEvent(QShowEvent *event)
{
    ShellScreen::showEvent(event);
    placeTiles();
    if (!m_started) {
        m_started = true;
        loadBaseData();
    }
}

void DashboardScreen::resizeEvent(QResizeEvent *event)
{
    ShellScreen::resizeEvent(event);
    placeTiles();
}

// Turns the one tile layout instead of rebuilding it, so the tiles keep their values. It runs on
// construction, show and resize, since each can bring a different size class.
void DashboardScreen::placeTiles()
{
    const bool compact = ScreenSizeOf::of(this) == ScreenSize::compact;
    m_tiles->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Reads the layout's direction rather than the current size, so it reports what placeTiles last
// applied.
bool DashboardScreen::tilesStacked() const
{
    return m_tiles->direction() == QBoxLayout::TopToBottom;
}

// Only observes: each event goes on to the base class, so scrolling and clicks work as usual.
// m_dragStartY holds the screen height of an armed press, or -1 when no pull-down is possible.
bool DashboardScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The pull-down: a drag that starts with the column at its top and pulls it further down.
    if (watched == m_scroll->viewport() || watched == m_scroll->widget()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            m_dragFired = false;
            // A press with another button, or with the column already scrolled, disarms the
            // gesture. Global coordinates give the same start whether the column or the viewport
            // reports the press.
            m_dragStartY = (mouse->button() == Qt::LeftButton && m_scroll->verticalScrollBar()->value() == 0)
                               ? qRound(mouse->globalPosition().y())
                               : -1;
            break;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A press at y 300 fires once the pointer reaches 380. Clearing the start and setting
            // m_dragFired allows one reload per drag, however far it continues.
            if (m_dragStartY >= 0 && !m_dragFired && (mouse->buttons() & Qt::LeftButton)
                && qRound(mouse->globalPosition().y()) - m_dragStartY >= dashPullDistance) {
                m_dragFired = true;
                m_dragStartY = -1;
                // Waits for the event loop, so the load does not change the visible page while the
                // mouse event is still being delivered.
                QTimer::singleShot(0, this, [this] { loadBaseData(); });
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            m_dragStartY = -1;
            break;
        default:
            break;
        }
    }
    return ShellScreen::eventFilter(watched, event);
}

// Shared exit for tiles and rows. Without a callback a choice does nothing. The local copy keeps
// the callable alive while it runs, even if it destroys this screen and m_onNavigate with it.
void DashboardScreen::navigate(const DashboardNavigation &target)
{
    if (!m_onNavigate)
        return;
    // The callback may replace this screen; nothing of it is touched afterwards.
    const Navigate navigate = m_onNavigate;
    navigate(target);
}

// Works on its parameters alone and writes no member of the screen, so a half-finished or outdated
// read leaves the shown values alone. A failed required read leaves as an exception, which
// loadBaseData turns into the error page.
QCoro::Task<DashboardScreen::Base> DashboardScreen::readBase(DashboardSources sources, ScreenLoad::Ticket ticket)
{
    Base read;
    // The staff are awaited alone before the other requests start, because later answers rely on
    // the id pairing made here.
    read.staff = co_await sources.staff();
    // The incomplete result returned here is never shown: loadBaseData checks the same ticket
    // before it looks at the value.
    if (!ticket.current())
        co_return read;

    // The five at once; the first failure of the first four fails the load once all have ended.
    QCoro::Task<QList<ServiceUserModel>> clientsTask = sources.clients();
    // A QCoro task starts running when it is called, not when it is awaited, so these requests
    // overlap although they are collected one after another below.
    QCoro::Task<QList<ShiftPattern>> patternsTask = sources.shiftPatterns();
    std::optional<QCoro::Task<QList<ComplianceRecordModel>>> recordsTask;
    if (sources.complianceRecords)
        recordsTask.emplace(sources.complianceRecords());
    std::optional<QCoro::Task<QList<TimeOffRequestModel>>> leaveTask;
    if (sources.pendingLeave)
        leaveTask.emplace(sources.pendingLeave());
    std::optional<QCoro::Task<QList<ExpiringCredential>>> credentialsTask;
    // Credentials are requested only together with the records, since the compliance card shows
    // just the unavailable line when the records source is empty.
    if (sources.complianceRecords && sources.expiringCredentials)
        credentialsTask.emplace(sources.expiringCredentials());

    // attempt keeps a failure as a value, so one failed read does not leave the function while the
    // others are still running.
    const Partial<QList<ServiceUserModel>> clients =
        co_await attempt(std::move(clientsTask), u"Could not read the clients"_s);
    const Partial<QList<ShiftPattern>> patterns =
        co_await attempt(std::move(patternsTask), u"Could not read the shift patterns"_s);
    // A source that is not offered counts as a successful empty list, which lets the rethrow and
    // the dereference below treat all four alike.
    Partial<QList<ComplianceRecordModel>> records = QList<ComplianceRecordModel>();
    if (recordsTask)
        records = co_await attempt(std::move(*recordsTask), u"Could not read the compliance records"_s);
    Partial<QList<TimeOffRequestModel>> pending = QList<TimeOffRequestModel>();
    if (leaveTask)
        pending = co_await attempt(std::move(*leaveTask), u"Could not read the pending leave"_s);
    // Unread, the compliance card falls back to the records.
    if (credentialsTask) {
        const Partial<QList<ExpiringCredential>> credentials =
            co_await attempt(std::move(*credentialsTask), u"Could not read the expiring credentials"_s);
        read.credentials = credentials.value();
    }
    if (!ticket.current())
        co_return read;
    // If several reads failed, this order decides which message the user sees: clients, then
    // patterns, records and leave.
    clients.rethrowIfFailed();
    patterns.rethrowIfFailed();
    records.rethrowIfFailed();
    pending.rethrowIfFailed();
    read.clients = *clients.get();
    read.patterns = *patterns.get();
    read.records = *records.get();
    read.pending = *pending.get();

    // Important dates: a failure only marks their card.
    if (sources.importantDates) {
        // Has to follow the client read because it takes that list as input. It is handed a copy,
        // so after a failure read.clients still holds the plain clients for the count and the
        // rota.
        const Partial<QList<ServiceUserModel>> dated = co_await attempt(
            sources.importantDates(read.clients, sources.now().date()), u"Could not read the important dates"_s);
        if (dated)
            read.clients = *dated.get();
        read.importantFailed = !dated;
    }
    co_return read;
}

// Callers drop the returned task. A QCoro task keeps running without its handle, and the ticket
// decides whether its result still counts.
QCoro::Task<void> DashboardScreen::loadBaseData()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    // The frame keeps its own copy of the callables.
    Partial<Base> read = co_await attempt(readBase(m_sources, ticket), u"Could not load the dashboard"_s);
    if (!ticket.current())
        co_return;
    // A failed load leaves the members untouched, so the values of the last successful load
    // survive a failed reload.
    if (!read) {
        m_load->fail(ticket, u"Failed to load dashboard: "_s + read.error());
        co_return;
    }
    Base &base = *read.get();
    m_staff = std::move(base.staff);
    m_clients = std::move(base.clients);
    m_patterns = std::move(base.patterns);
    m_records = std::move(base.records);
    m_pending = std::move(base.pending);
    m_credentials = std::move(base.credentials);
    m_importantDatesFailed = base.importantFailed;
    // Must be set before showAll, because showCounts draws nothing while it is false.
    m_loaded = true;
    showAll();
    m_load->finish(ticket, true);
    armMidnight();
    // Started last because it copies the clients, staff and patterns just stored. It is not
    // awaited, so the rest of the page is usable while the rota is still being read.
    loadUnfilledShifts();
}

// Each call takes a new generation number. If call 1 is still waiting when a reload starts call 2,
// the answer to call 1 no longer matches and is dropped, so a slow old answer cannot overwrite a
// newer one.
QCoro::Task<void> DashboardScreen::loadUnfilledShifts()
{
    const quint64 generation = ++m_unfilledGeneration;
    QPointer<DashboardScreen> self(this);
    m_unfilledLoading = true;
    m_unfilledError.reset();
    showUnfilled();

    const QDateTime now = m_sources.now();
    const QDate today = now.date();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday. A Wednesday adds 7 - 3 = 4 days and lists
    // five dates; a Sunday adds none and lists only itself. Days already past are left out.
    const QDate sunday = today.addDays(7 - today.dayOfWeek());
    QList<QDate> days;
    for (QDate day = today; day <= sunday; day = day.addDays(1))
        days << day;
    // Copies, not references: the members may be replaced by another load, or destroyed with the
    // screen, while the rota is awaited. The copied callable also keeps its captures alive for the
    // coroutine it starts.
    const QList<ServiceUserModel> clients = m_clients;
    const QList<EmployeeModel> staff = m_staff;
    const QList<ShiftPattern> patterns = m_patterns;
    const auto weekRota = m_sources.weekRota;
    const Partial<DashboardService::Assignments> assignments =
        co_await attempt(weekRota(clients, staff, today, sunday), u"Could not load this week's rota"_s);
    // The pointer is tested first, since reading the generation of a destroyed screen would be
    // invalid. From here on members are reached through self.
    if (!self || generation != self->m_unfilledGeneration)
        co_return;
    if (assignments)
        self->m_unfilled = DashboardService::computeUnfilledShifts(clients, *assignments.get(), patterns, days, now);
    else
        self->m_unfilledError = u"Failed to load unfilled shifts: "_s + assignments.error();
    self->m_unfilledLoading = false;
    self->showUnfilled();
}

// Recomputes the dated cards from stored values against the new day, without a request. The timer
// is armed again even when nothing is loaded, so the daily chain does not break.
void DashboardScreen::refreshDay()
{
    if (m_loaded) {
        showEndDates();
        showImportantDates();
        showCompliance();
    }
    armMidnight();
}

void DashboardScreen::armMidnight()
{
    // At 23:30 the wait is 1,800,000 + 1,000 ms. startOfDay finds the first valid moment of the
    // day where a clock change skips midnight, and the bounds keep the wait between one second and
    // 25 hours. Starting a running timer replaces its countdown, so repeated loads do not add up.
    const QDateTime now = m_sources.now();
    const QDateTime next = now.date().addDays(1).startOfDay();
    // A second past midnight, so the new day has surely begun.
    m_midnight->start(int(qBound<qint64>(1000, now.msecsTo(next) + 1000, qint64(25) * 3600 * 1000)));
}

// Leaves out the unfilled shifts, which loadUnfilledShifts draws when its own read begins and
// ends.
void DashboardScreen::showAll()
{
    showCounts();
    showEndDates();
    showImportantDates();
    showCompliance();
    showLeave();
}

void DashboardScreen::showCounts()
{
    if (!m_loaded)
        return;
    int active = 0;
    for (const EmployeeModel &member : m_staff)
        active += member.contractStatus() == u"Active"_s ? 1 : 0;
    const int total = int(m_staff.size());
    // With 12 active of 15 the tile shows 12 and the second line "12 of 15 total". When all are
    // active, or there are no staff, the text is empty and the tile hides that line.
    m_staffTile->setValues(
        active, u"Active Staff"_s,
        active == total ? QString() : QString::number(active) + u" of "_s + QString::number(total) + u" total"_s);
    m_clientsTile->setValues(int(m_clients.size()), ChildEntityLabel::instance().plural().value(), {});
}

void DashboardScreen::showUnfilled()
{
    // The count is known only once the week is read: a count not known is never shown as none.
    m_unfilledCard->setTitle(u"Unfilled Shifts (This Week)"_s);
    if (m_unfilledLoading) {
        m_unfilledCard->showBusy();
        return;
    }
    if (m_unfilledError) {
        m_unfilledCard->showError(*m_unfilledError, [this] { loadUnfilledShifts(); });
        return;
    }
    QList<DashboardRow> rows;
    rows.reserve(m_unfilled.size());
    QHash<QString, int> seen;
    for (const UnfilledShift &shift : m_unfilled) {
        const QString subtitle = dashDay(shift.date) + u" \u2022 "_s + shift.shiftName;
        const QString base = shift.clientName + u'\n' + subtitle;
        // Two open places on the same shift have the same client, day and name. The counter ends
        // their keys in 0 and 1, so each row keeps a distinct key.
        const int n = seen[base]++;
        rows.append({base + u'\n' + QString::number(n), shift.clientName, subtitle,
                     DashboardNavigation{AppScreen::rota, std::nullopt, std::nullopt, std::nullopt}});
    }
    m_unfilledCard->setTitle(u"Unfilled Shifts (This Week) · "_s + QString::number(rows.size()));
    m_unfilledCard->setRows(rows, u"No unfilled shifts this week."_s);
}

void DashboardScreen::showEndDates()
{
    QList<DashboardRow> rows;
    for (const ExpiringEmployee &row : DashboardService::computeUpcomingServiceEndDates(m_staff, m_sources.now())) {
        // The row is keyed by the employee's id, while the navigation target carries the name.
        rows.append({row.employee.id(), row.employee.name(), u"Ends "_s + dashDayYear(row.endDate.toLocalTime().date()),
                     DashboardNavigation{AppScreen::employees, row.employee.name(), std::nullopt, std::nullopt}});
    }
    m_endDatesCard->setRows(rows, u"No contracts ending in the next 14 days."_s);
}

void DashboardScreen::showImportantDates()
{
    if (!m_sources.importantDates) {
        m_importantCard->setObjectName(u"importantDatesCard"_s);
        m_importantCard->showLine(dashUnavailableLine());
        return;
    }
    // The client list kept after a failed read lacks the server's dates, so drawing rows from it
    // could claim that nothing is due. The object name marks this state, and the other branches
    // set it back.
    if (m_importantDatesFailed) {
        m_importantCard->setObjectName(u"important-dates-load-failed"_s);
        m_importantCard->showCaveat(u"These could not be read just now, so this card is not a complete picture. "
                                    "Pull down to try again."_s);
        return;
    }
    m_importantCard->setObjectName(u"importantDatesCard"_s);
    QList<DashboardRow> rows;
    for (const UnassignedImportantDate &row :
         DashboardService::computeUpcomingImportantDatesNeedingStaff(m_clients, m_sources.now())) {
        // One client can have several dates, so the key joins both ids. The target carries the
        // client's id.
        rows.append({row.client.id() + u'\n' + row.importantDate.id(), row.client.name(),
                     dashDay(row.importantDate.date()) + u" \u2022 "_s + row.importantDate.type(),
                     DashboardNavigation{AppScreen::importantDates, std::nullopt, std::nullopt, row.client.id()}});
    }
    m_importantCard->setRows(rows, u"No unassigned important dates in the next 14 days."_s);
}

// The order matters: a missing_expiry status wins even if a date is present, and the empty date is
// ruled out before it is dereferenced. Of the remaining statuses, "expired" gives "Expired" and
// anything else "Expires".
QString DashboardScreen::expirySubtitle(const ExpiringCredential &credential)
{
    if (credential.status == u"missing_expiry"_s)
        return u"No expiry date recorded \u2014 this credential needs one."_s;
    if (!credential.expiryDate)
        return u"No expiry date recorded."_s;
    return (credential.status == u"expired"_s ? u"Expired "_s : u"Expires "_s) + dashDayYear(*credential.expiryDate);
}

QString DashboardScreen::staffName(const QString &staffId) const
{
    for (const EmployeeModel &member : m_staff) {
        if (member.id() == staffId)
            return member.name();
    }
    return u"Unknown"_s;
}

void DashboardScreen::showCompliance()
{
    if (!m_sources.complianceRecords) {
        m_complianceCard->showLine(dashUnavailableLine());
        return;
    }
    const DashboardNavigation target{AppScreen::compliance, std::nullopt, std::nullopt, std::nullopt};
    QList<DashboardRow> rows;
    // Tests whether the credentials were read, not whether there are any: an empty list that was
    // read gives the empty line, and only an unread one falls back to the records.
    if (m_credentials) {
        int n = 0;
        for (const ExpiringCredential &credential : *m_credentials) {
            rows.append({QString::number(n++), credential.staffName + u" \u2014 "_s + credential.credentialLabel,
                         expirySubtitle(credential), target});
        }
    } else {
        // Built once, so naming a record's owner does not need a walk through the staff for each
        // row.
        QHash<QString, QString> names;
        for (const EmployeeModel &member : m_staff)
            names.insert(member.id(), member.name());
        // The expiry window is counted from the day in the UK, whatever the machine's time zone,
        // while the date in the row is shown in local time.
        const QDate ukDay = ComplianceStatus::ukToday(m_sources.now().toUTC());
        int n = 0;
        for (const ComplianceRecordModel &record : ComplianceStatus::computeExpiringRecords(ukDay, m_records)) {
            if (!record.expiryDate())
                continue;
            // The running number keeps keys distinct even if a record id occurs twice.
            rows.append({record.id() + u'\n' + QString::number(n++),
                         names.value(record.staffId(), u"Unknown"_s) + u" \u2014 "_s + record.name(),
                         u"Expires "_s + dashDayYear(record.expiryDate()->toLocalTime().date()), target});
        }
    }
    m_complianceCard->setRows(rows, u"No compliance checks expiring in the next 30 days."_s);
}

void DashboardScreen::showLeave()
{
    if (!m_sources.pendingLeave) {
        m_leaveCard->showLine(dashUnavailableLine());
        return;
    }
    QHash<QString, QString> names;
    for (const EmployeeModel &member : m_staff)
        names.insert(member.id(), member.name());
    const DashboardNavigation target{AppScreen::holidays, std::nullopt, std::nullopt, std::nullopt};
    QList<DashboardRow> rows;
    int n = 0;
    for (const TimeOffRequestModel &request : DashboardService::computePendingTimeOffRequests(m_pending)) {
        // A request whose staff id is not in the loaded list is still shown, under "Unknown", so
        // it is not lost from the count of waiting decisions.
        rows.append({request.id + u'\n' + QString::number(n++), names.value(request.staffId, u"Unknown"_s),
                     dashDate(request.startDate.toLocalTime().date(), DateText::DayMonthPadded) + u" \u2014 "_s
                         + dashDate(request.endDate.toLocalTime().date(), DateText::DayPadded),
                     target});
    }
    m_leaveCard->setRows(rows, u"No pending time off requests."_s);
}
