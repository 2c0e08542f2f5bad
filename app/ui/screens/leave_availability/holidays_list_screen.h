// The leave destination: every staff member with how many of their leave notifications are unread and how
// many calendar days of approved leave the server holds for them. Choosing a staff member opens their
// leave manager as a page; "Team Leave Calendar" opens the team leave calendar.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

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
class QAction;
class StaffListWidget;
template<typename T>
class LiveValue;

class HolidaysListScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HolidaysListScreen)

public:
    /// `openCalendar` runs for "Team Leave Calendar". A null source is the shared one.
    explicit HolidaysListScreen(std::function<void()> openCalendar, QWidget *parent = nullptr,
                                LeaveSource *source = nullptr);
    ~HolidaysListScreen() override;

    static void registerForHolidays();

    /// Per employee, the unread holiday and sick request notices that name one.
    static QHash<QString, int> countRequests(const QList<NotificationModel> &unread);
    /// The row's line: the badge (or "requests unknown") and the days booked, as shown.
    QString subtitleFor(const EmployeeModel &employee) const;
    /// What a row opens: marks the person's notices read and builds their leave manager.
    LeaveManagerPage *openManager(const EmployeeModel &employee);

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
    std::optional<QHash<QString, int>> m_counts; ///< none before the first emission
    bool m_countsFailed = false;
    std::optional<QMap<QString, QList<QDate>>> m_days;
};
