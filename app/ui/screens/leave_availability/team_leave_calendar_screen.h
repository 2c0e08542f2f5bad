// The team leave calendar destination: a read-only month of every pending and approved absence, holiday
// and sickness told apart by colour and pending by outline, a badge per day counting the people off that
// turns orange or red with the share of active staff off, and a sheet of who is off on a tapped day.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/staff_request_models.h"
#include "app/ui/layout/shell_screen.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
class BusyAction;
class LeaveCalendarSource;
class QLabel;
class QToolButton;
class ScreenLoad;

/// The month grid, painted as one widget (no widget per day): weekday labels, then six rows of seven days.
class LeaveMonthGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveMonthGrid)

public:
    explicit LeaveMonthGrid(QWidget *parent = nullptr);

    /// The day marked as today; none (the default): the machine's date when painting.
    void setToday(const QDate &today) { m_today = today; }

    /// What a day shows: the requests of the grid's days, the chip label of a staff id, the active staff.
    void setMonth(const QDate &month, const QList<TimeOffRequestModel> &requests, QHash<QString, QString> firstNames,
                  int activeStaff);
    QDate month() const { return m_month; }
    const QList<QDate> &dates() const { return m_dates; }
    /// The day's cell in the grid's coordinates.
    QRect cellRect(int index) const;
    /// The chips drawn on a day: the first three labels, then "+n" for the others.
    QStringList chipLabels(const QDate &day) const;

    QSize sizeHint() const override { return {700, 560}; }
    QSize minimumSizeHint() const override { return {280, 300}; }

Q_SIGNALS:
    void dayClicked(const QDate &day);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int headerHeight() const;

    QDate m_today;
    QDate m_month;
    QList<QDate> m_dates;
    QList<QList<TimeOffRequestModel>> m_byDay; ///< the requests of each grid day, in load order
    QHash<QString, QString> m_firstNames;
    int m_active = 0;
};

class TeamLeaveCalendarScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TeamLeaveCalendarScreen)

public:
    /// Opens on the month of `today` (none: the machine's date). A null source is the shared one.
    explicit TeamLeaveCalendarScreen(QWidget *parent = nullptr, LeaveCalendarSource *source = nullptr,
                                     QDate today = {});
    ~TeamLeaveCalendarScreen() override;

    static void registerForTeamLeaveCalendar();

    /// Reads the staff and every pending and approved request; a failure keeps what was loaded before.
    QCoro::Task<void> load();
    /// Moves the shown month by `months` (years roll over); nothing is loaded again.
    void changeMonth(int months);
    /// Opens the sheet of who is off on `day`.
    void showDaySheet(const QDate &day);
    /// Prints the shown month's absences, each once.
    QCoro::Task<void> printMonth();
    BusyAction *printAction() const { return m_print; }

    bool isLoading() const { return m_loading; }
    QDate selectedMonth() const { return m_month; }
    LeaveMonthGrid *grid() const { return m_grid; }
    QLabel *monthLabel() const { return m_monthLabel; }
    /// The staff member's name, or "Unknown".
    QString nameOf(const QString &staffId) const;

private:
    void redraw();

    LeaveCalendarSource &m_source;
    QDate m_month;
    QList<EmployeeModel> m_staff;
    QList<TimeOffRequestModel> m_requests;
    QHash<QString, QString> m_names;
    bool m_loading = true;
    BusyAction *m_print;
    QLabel *m_monthLabel;
    LeaveMonthGrid *m_grid;
    ScreenLoad *m_load;
};
