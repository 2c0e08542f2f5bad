/*
 * Gives each staff row a second line built from separately read data: the live unread notices, the
 * approved leave days and the pending requests. The constructor connects the live notices and
 * starts loadApprovedLeave(); results are stored in members before refreshRows() recomputes
 * m_counts and hands the list its subtitle builder again. subtitleFor() does no reading of its own
 * and works from those members. Choosing a row runs showManager(), which builds the page through
 * openManager(), and that page's leaveChanged signal starts the load again.
 */
#include "app/ui/screens/leave_availability/holidays_list_screen.h"

#include "app/models/employee_model.h"
#include "app/models/notification_model.h"
#include "app/models/staff_request_models.h"
#include "app/services/live/live_value.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/leave_availability/leave_manager_page.h"
#include "app/ui/screens/leave_availability/leave_source.h"
#include "app/ui/screens/leave_availability/leave_texts.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/staff_list_widget.h"

#include <QAction>
#include <QSet>
#include <QListView>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

HolidaysListScreen::HolidaysListScreen(std::function<void()> openCalendar, QWidget *parent, LeaveSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : LeaveSource::instance())
{
    setObjectName(u"holidaysListScreen"_s);
    setScreenTitle(u"Staff Leave"_s);
    setMayLiveOutsideShell(true);
    m_calendar = new QAction(ShellIcons::icon(u"calendar_month"_s, palette().color(QPalette::WindowText)),
                             u"Team Leave Calendar"_s, this);
    m_calendar->setObjectName(u"openTeamLeaveCalendar"_s);
    connect(m_calendar, &QAction::triggered, this, [openCalendar = std::move(openCalendar)] {
        if (openCalendar)
            openCalendar();
    });
    m_list = new StaffListWidget({.subtitleBuilder = [this](const EmployeeModel &e) { return subtitleFor(e); },
                                  .onOpen = [this](const EmployeeModel &e) { showManager(e); },
                                  .selectionMode = false,
                                  .initialSelectedIds = {},
                                  .feed = [](QObject *owner) { return OrgDirectory::instance().liveEmployees(owner); }},
                                 this);
    setScreenActions({m_calendar});
    bodyLayout()->addWidget(m_list);

    using LiveNotices = LiveValue<QList<NotificationModel>> *;
    // A failure to start following the notices does not stop the screen from opening: m_unread
    // stays null, m_countsFailed is set, and the rows say "requests unknown" instead of showing a
    // count that looks complete.
    const Partial<LiveNotices> unread = attemptNow<LiveNotices>(
        [this] { return m_source.liveUnreadNotifications(this); }, u"Could not follow the unread leave notices"_s);
    m_unread = unread.valueOr(nullptr);
    m_countsFailed = !unread;
    if (m_unread) {
        auto apply = [this] {
            m_unreadNotices = m_unread->value();
            m_countsFailed = false;
            refreshRows();
        };
        connect(m_unread, &LiveValueSignals::changed, this, apply);
        connect(m_unread, &LiveValueSignals::failed, this, [this](const QString &) {
            m_countsFailed = true;
            refreshRows();
        });
        // The live value may already hold data when it is handed over, so that data is applied by
        // hand instead of waiting for the next change. The failure test has to come second,
        // because apply() clears m_countsFailed.
        if (m_unread->hasValue())
            apply();
        if (m_unread->hasFailed())
            m_countsFailed = true;
    }
    loadApprovedLeave();
}

HolidaysListScreen::~HolidaysListScreen() = default;

void HolidaysListScreen::registerForHolidays()
{
    ScreenRegistry::registerScreen(AppScreen::holidays, [](const ScreenContext &context, QWidget *parent) -> QWidget * {
        // Copied out because the context is a reference that need not outlive this call, while the
        // lambda runs on a later click.
        const auto navigate = context.navigate;
        return new HolidaysListScreen(
            [navigate] {
                if (navigate)
                    navigate(AppScreen::teamLeaveCalendar);
            },
            parent);
    });
}

QHash<QString, int> HolidaysListScreen::newRequestCounts(const QList<NotificationModel> &unread,
                                                         const QList<TimeOffRequestModel> &pending)
{
    // A set per employee makes a request that is both pending and named by a notice count once.
    // With pending requests A and B, one unread notice naming B, one naming C and one naming none,
    // the set is {A, B, C} and the result is 3 + 1 = 4.
    QHash<QString, QSet<QString>> requests; // by employee: the requests named
    QHash<QString, int> counts;             // by employee: the notices that name no request, each on its own
    for (const TimeOffRequestModel &r : pending)
        if (r.status == TimeOffRequestStatus::pending && !r.staffId.isEmpty())
            requests[r.staffId].insert(r.id);
    for (const NotificationModel &n : unread) {
        if (n.type != NotificationType::holidayRequest && n.type != NotificationType::sickRequest)
            continue;
        if (!n.employeeId || n.employeeId->isEmpty())
            continue;
        if (n.relatedRequestId && !n.relatedRequestId->isEmpty())
            requests[*n.employeeId].insert(*n.relatedRequestId);
        else
            ++counts[*n.employeeId];
    }
    for (auto it = requests.cbegin(); it != requests.cend(); ++it)
        counts[it.key()] += int(it.value().size());
    return counts;
}

QString HolidaysListScreen::subtitleFor(const EmployeeModel &employee) const
{
    // A failed count hides the badge even if m_counts still holds an older number. The days are
    // left out until a first successful read; after that a person without an entry shows "0 days
    // booked". Failed counts with three days give "requests unknown · 3 days booked".
    QStringList parts;
    if (m_countsFailed)
        parts << u"requests unknown"_s;
    else if (m_counts.value(employee.id()) >= 1)
        parts << leaveui::requestBadge(m_counts.value(employee.id()));
    if (m_days)
        parts << QString::number(m_days->value(employee.id()).size()) + u" days booked"_s;
    return parts.join(u" · "_s);
}

LeaveManagerPage *HolidaysListScreen::openManager(const EmployeeModel &employee)
{
    // Both marks start without waiting; a failure only leaves the badge as it was.
    for (const NotificationType type : {NotificationType::holidayRequest, NotificationType::sickRequest})
        attempt(m_source.markNotificationsReadForEmployee(employee.id(), type),
                u"Could not mark leave notifications read"_s);
    auto *page = new LeaveManagerPage(employee, nullptr, &m_source);
    // A decision there changes the days booked and what is new here.
    connect(page, &LeaveManagerPage::leaveChanged, this, [this] { loadApprovedLeave(); });
    return page;
}

// The employee is taken by value because a coroutine keeps its parameters in its own frame; a
// reference passed in by the list's callback could dangle once the co_await suspends.
QCoro::Task<void> HolidaysListScreen::showManager(EmployeeModel employee)
{
    LeaveManagerPage *page = openManager(employee);
    // The page brings its own bar (title and actions); the way back goes before the title.
    PageOver::addBackButton(page->titleBar(), page);
    co_await PageOver::openWithOwnBar(this, page);
}

QCoro::Task<void> HolidaysListScreen::loadApprovedLeave()
{
    // During a co_await the screen can be destroyed or a newer call can raise m_loadGeneration.
    // Each resume tests self first, since reading the member needs a living screen, and then the
    // number: if a decision starts load 2 while load 1 waits, load 1 finds 1 != 2 and stops
    // without writing.
    QPointer<HolidaysListScreen> self(this);
    const quint64 generation = ++m_loadGeneration;
    const Partial<QList<EmployeeModel>> staff =
        co_await attempt(OrgDirectory::instance().fetchResolvedEmployees(), u"Could not load approved leave counts"_s);
    if (!self || generation != m_loadGeneration)
        co_return;
    // The staff list only decides whether the leave days are read. If either read fails, m_days
    // keeps its earlier value and the pending requests below are still loaded.
    if (staff) {
        Partial<QMap<QString, QList<QDate>>> days =
            co_await attempt(m_source.getApprovedLeaveDays(), u"Could not load approved leave counts"_s);
        if (!self || generation != m_loadGeneration)
            co_return;
        if (days) {
            m_days = std::move(*days.get());
            refreshRows();
        }
    }
    // Requests still waiting are new whether or not a notice names them (leave the office added has none).
    const Partial<QList<TimeOffRequestModel>> pending =
        co_await attempt(m_source.getPendingRequests(), u"Could not load pending leave requests"_s);
    if (!self || generation != m_loadGeneration)
        co_return;
    m_pending = pending.value();
    refreshRows();
}

void HolidaysListScreen::refreshRows()
{
    m_counts = newRequestCounts(m_unreadNotices.value_or(QList<NotificationModel>()),
                                m_pending.value_or(QList<TimeOffRequestModel>()));
    m_list->listView()->setToolTip(m_countsFailed ? u"Requests could not be loaded — this is not the same as having "
                                                    "none. Reopen this screen to try again."_s
                                                  : QString());
    m_list->setSubtitleBuilder([this](const EmployeeModel &e) { return subtitleFor(e); });
}
