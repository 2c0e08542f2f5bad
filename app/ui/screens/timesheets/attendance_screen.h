// "Attendance": for a date range, every check-in and check-out staff made in the phone app (the server's
// verdicts: outside the area, how far, how early or late) and every started shift nobody checked into, on
// two tabs; the first narrows to the checks that need attention. Either tab prints. Read only.
#pragma once

#include "app/models/attendance/checkin_records.h"
#include "app/services/core/timesheets/attendance_texts.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/shell_screen.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

class AttendanceSource;
class DateChoiceButton;
class QAction;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QTabBar;
class RecordFilterProxy;
class ScreenLoad;
template<typename T>
class RecordTableModel;
namespace QCoro {
template<typename T>
class Task;
}

class AttendanceScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttendanceScreen)

public:
    /// Opens on the seven days ending on `now`'s date. A null source is the shared one.
    explicit AttendanceScreen(QDateTime now, QWidget *parent = nullptr, AttendanceSource *source = nullptr);
    ~AttendanceScreen() override;

    static void registerForAttendance();

    /// Loads both lists at once; each fails on its own. A newer load wins over an older one.
    QCoro::Task<void> load();
    void setRange(const QDate &start, const QDate &end);
    /// Prints the selected tab's list (the filter applies on the first).
    QCoro::Task<void> printReport();

    const attendance_texts::DateRange &range() const { return m_range; }
    QList<ShiftCheckinRecord> visibleRecords() const;
    const QList<MissedCheckinRecord> &missedRecords() const { return m_missed; }
    bool isLoading() const { return m_loading; }
    bool isPrinting() const { return m_printing; }
    QTabBar *tabs() const { return m_tabs; }
    QPushButton *attentionChip() const { return m_attention; }
    ScreenLoad *checkinLoad() const { return m_checkinLoad; }
    ScreenLoad *missedLoad() const { return m_missedLoad; }
    QLabel *checkinEmptyLabel() const { return m_checkinEmpty; }
    QListView *checkinList() const { return m_checkinList; }
    QListView *missedList() const { return m_missedList; }
    QAction *printAction() const { return m_print; }
    QAction *refreshAction() const { return m_refresh; }
    DateChoiceButton *startButton() const { return m_start; }
    DateChoiceButton *endButton() const { return m_end; }

private:
    void onTabChanged(int index);
    void showCheckins();
    void showActions();
    bool onCheckedInTab() const;
    /// The report of the tab in view, its rows taken now, and its file name.
    std::pair<PdfReportRequest, QString> printRequest(bool checkedInTab) const;

    AttendanceSource &m_source;
    attendance_texts::DateRange m_range;
    QList<ShiftCheckinRecord> m_checkins;
    QList<MissedCheckinRecord> m_missed;
    bool m_loading = true;
    bool m_checkinFailed = false;
    bool m_missedFailed = false;
    bool m_printing = false;
    quint64 m_generation = 0;
    QTabBar *m_tabs;
    QStackedWidget *m_pages;
    DateChoiceButton *m_start;
    DateChoiceButton *m_end;
    QPushButton *m_attention;
    QLabel *m_progress;
    RecordTableModel<ShiftCheckinRecord> *m_checkinModel;
    RecordFilterProxy *m_checkinProxy;
    QListView *m_checkinList;
    QLabel *m_checkinEmpty;
    QStackedWidget *m_checkinContent;
    ScreenLoad *m_checkinLoad;
    RecordTableModel<MissedCheckinRecord> *m_missedModel;
    QListView *m_missedList;
    ScreenLoad *m_missedLoad;
    QAction *m_print;
    QAction *m_refresh;
};
