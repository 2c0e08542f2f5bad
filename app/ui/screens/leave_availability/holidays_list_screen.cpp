#include "app/ui/screens/leave_availability/holidays_list_screen.h"

#include "app/models/employee_model.h"
#include "app/models/notification_model.h"
#include "app/services/live/live_value.h"
#include "app/services/logger_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/leave_availability/leave_manager_page.h"
#include "app/ui/screens/leave_availability/leave_source.h"
#include "app/ui/screens/leave_availability/leave_texts.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/staff_list_widget.h"

#include <QAction>
#include <QListView>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

HolidaysListScreen::HolidaysListScreen(std::function<void()> openCalendar, QWidget *parent, LeaveSource *source)
    : QWidget(parent)
    , m_source(source ? *source : LeaveSource::instance())
{
    setObjectName(u"holidaysListScreen"_s);
    m_calendar = new QAction(ShellIcons::icon(u"calendar_month"_s, palette().color(QPalette::WindowText)),
                             u"Team Leave Calendar"_s, this);
    m_calendar->setObjectName(u"openTeamLeaveCalendar"_s);
    connect(m_calendar, &QAction::triggered, this, [openCalendar = std::move(openCalendar)] {
        if (openCalendar)
            openCalendar();
    });
    LeaveSource *seam = &m_source;
    m_list =
        new StaffListWidget({.title = u"Staff Leave"_s,
                             .detailBuilder = [this](const EmployeeModel &e) -> QWidget * { return openManager(e); },
                             .subtitleBuilder = [this](const EmployeeModel &e) { return subtitleFor(e); },
                             .actions = {m_calendar},
                             .selectionMode = false,
                             .initialSelectedIds = {},
                             .feed = [seam](QObject *owner) { return seam->liveEmployees(owner); }},
                            this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    try {
        m_unread = m_source.liveUnreadNotifications(this);
    } catch (...) {
        m_countsFailed = true;
    }
    if (m_unread) {
        auto apply = [this] {
            m_counts = countRequests(m_unread->value());
            m_countsFailed = false;
            refreshRows();
        };
        connect(m_unread, &LiveValueSignals::changed, this, apply);
        connect(m_unread, &LiveValueSignals::failed, this, [this](const QString &) {
            m_countsFailed = true;
            refreshRows();
        });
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
        const auto navigate = context.navigate;
        return new HolidaysListScreen(
            [navigate] {
                if (navigate)
                    navigate(AppScreen::teamLeaveCalendar);
            },
            parent);
    });
}

QHash<QString, int> HolidaysListScreen::countRequests(const QList<NotificationModel> &unread)
{
    QHash<QString, int> counts;
    for (const NotificationModel &n : unread) {
        if (n.type != NotificationType::holidayRequest && n.type != NotificationType::sickRequest)
            continue;
        if (!n.employeeId || n.employeeId->isEmpty())
            continue;
        ++counts[*n.employeeId];
    }
    return counts;
}

QString HolidaysListScreen::subtitleFor(const EmployeeModel &employee) const
{
    QStringList parts;
    if (m_countsFailed)
        parts << u"requests unknown"_s;
    else if (m_counts && m_counts->value(employee.id()) >= 1)
        parts << leaveui::requestBadge(m_counts->value(employee.id()));
    if (m_days)
        parts << QString::number(m_days->value(employee.id()).size()) + u" days booked"_s;
    return parts.join(u" · "_s);
}

LeaveManagerPage *HolidaysListScreen::openManager(const EmployeeModel &employee)
{
    // Both marks start without waiting; a failure only leaves the badge as it was.
    auto mark = [](LeaveSource &source, QString id, NotificationType type) -> QCoro::Task<void> {
        try {
            co_await source.markNotificationsReadForEmployee(std::move(id), type);
        } catch (...) {
            LoggerService::error(u"Could not mark leave notifications read"_s, std::current_exception());
        }
    };
    mark(m_source, employee.id(), NotificationType::holidayRequest);
    mark(m_source, employee.id(), NotificationType::sickRequest);
    return new LeaveManagerPage(employee, nullptr, &m_source);
}

QCoro::Task<void> HolidaysListScreen::loadApprovedLeave()
{
    QPointer<HolidaysListScreen> self(this);
    try {
        QList<EmployeeModel> staff = co_await m_source.fetchEmployees();
        co_await m_source.resolveStaffIds(std::move(staff));
        QMap<QString, QList<QDate>> days = co_await m_source.getApprovedLeaveDays();
        if (!self)
            co_return;
        m_days = std::move(days);
        refreshRows();
    } catch (...) {
        LoggerService::error(u"Could not load approved leave counts"_s, std::current_exception());
    }
}

void HolidaysListScreen::refreshRows()
{
    m_list->listView()->setToolTip(m_countsFailed ? u"Requests could not be loaded — this is not the same as having "
                                                    "none. Reopen this screen to try again."_s
                                                  : QString());
    m_list->setSubtitleBuilder([this](const EmployeeModel &e) { return subtitleFor(e); });
}
