// The leave destination: every staff member with how many of their leave requests are new (waiting for a
// decision, or named by an unread notice) and how many calendar days of approved leave the server holds
// for them; both figures are read again after every decision taken in a leave manager opened from here. Choosing a
// staff member opens their leave manager as a page; "Team Leave Calendar" opens the team leave calendar.
#pragma once

#include "app/ui/layout/shell_screen.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class EmployeeModel;
class LeaveManagerPage;
class LeaveSource;
class NotificationModel;
struct TimeOffRequestModel;
class QAction;
class StaffListWidget;
template<typename T>
class LiveValue;

class HolidaysListScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HolidaysListScreen)

public:
    /// `openCalendar` runs for "Team Leave Calendar". A null source is the shared one.
    explicit HolidaysListScreen(std::function<void()> openCalendar, QWidget *parent = nullptr,
                                LeaveSource *source = nullptr);
    ~HolidaysListScreen() override;

    static void registerForHolidays();

    /// Per employee, the requests that are new: every pending one, and every one an unread holiday or sick
    /// notice names (a request with both counts once; a notice naming no request counts on its own).
    static QHash<QString, int> newRequestCounts(const QList<NotificationModel> &unread,
                                                const QList<TimeOffRequestModel> &pending);
    /// The row's line: the badge (or "requests unknown") and the days booked, as shown.
    QString subtitleFor(const EmployeeModel &employee) const;
    /// What a row opens: marks the person's notices read and builds their leave manager.
    LeaveManagerPage *openManager(const EmployeeModel &employee);
    /// A row chosen: the person's leave manager as a page over this screen, inside the main window, with a
    /// way back; completes when it closes.
    QCoro::Task<void> showManager(EmployeeModel employee);

    /// Reads the approved leave days and the pending requests; a newer read wins over an older one.
    QCoro::Task<void> loadApprovedLeave();
    const std::optional<QMap<QString, QList<QDate>>> &approvedDays() const { return m_days; }
    StaffListWidget *list() const { return m_list; }
    QAction *calendarAction() const { return m_calendar; }

private:
    void refreshRows();

    LeaveSource &m_source;
    StaffListWidget *m_list;
    QAction *m_calendar;
    QPointer<LiveValue<QList<NotificationModel>>> m_unread;
    std::optional<QList<NotificationModel>> m_unreadNotices; ///< none before the first emission
    std::optional<QList<TimeOffRequestModel>> m_pending;     ///< none until read, or when reading failed
    QHash<QString, int> m_counts;
    bool m_countsFailed = false;
    std::optional<QMap<QString, QList<QDate>>> m_days;
    quint64 m_loadGeneration = 0;
};
