// "Timesheets & Pay": the timesheets of one date range (generated from the published rota and the
// check-ins, each opened in its detail) and, on the second tab, the pay records the server computed from
// the approved ones, generated with a confirmation of the rate basis and discarded with the staff member's
// name typed. Either feature may be switched off for the organisation; the tab then says so. Every figure
// is the server's; the screen loads, shows and triggers.
#pragma once

#include "app/models/attendance/accounting_status.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/services/core/timesheets/timesheet_texts.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/shell_screen.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

#include <utility>
#include <optional>

class DateChoiceButton;
class QVBoxLayout;
class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class TimesheetsSource;
template<typename T>
class RecordListPane;
namespace QCoro {
template<typename T>
class Task;
}

/// A row of the Pay records list: a pay period's header (no record), or one of the period's records.
struct PayListRow
{
    QDate start;
    QDate end;
    std::optional<PayRecord> record;

    bool isHeader() const { return !record.has_value(); }
    bool operator==(const PayListRow &) const = default;
};

class TimesheetsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimesheetsScreen)

public:
    /// Opens on the last complete week before `now`. A null source is the shared one.
    explicit TimesheetsScreen(QDateTime now, QWidget *parent = nullptr, TimesheetsSource *source = nullptr);
    ~TimesheetsScreen() override;

    static void registerForTimesheets();

    /// Reads the feature switches once, then loads.
    QCoro::Task<void> bootstrap();
    /// Loads both lists for the range, one after the other; a newer load wins over an older one.
    QCoro::Task<void> load();
    void setRange(const QDate &start, const QDate &end);
    QCoro::Task<void> generateTimesheets();
    QCoro::Task<void> generatePayRecords();
    QCoro::Task<void> discardPayRecord(PayRecord record);
    QCoro::Task<void> openTimesheet(TimesheetPeriod period);
    /// Prints the list of the tab in view ("Timesheets" or "Pay Records").
    QCoro::Task<void> printReport();
    /// Fetches one period's export state unless it is known or being fetched.
    QCoro::Task<void> loadPeriodAccountingStatus(QDate start, QDate end);
    /// Exports one period to the connected accounting system, then reloads.
    QCoro::Task<void> exportPeriod(QDate start, QDate end);
    /// The period's export state: none while unasked or being fetched; an inner none when it could not be
    /// read or there is nothing to show.
    std::optional<std::optional<AccountingStatus>> periodStatus(const QDate &start, const QDate &end) const;

    const timesheet_texts::DateRange &range() const { return m_range; }
    bool timesheetsEnabled() const { return m_timesheetsOn; }
    bool payRecordsEnabled() const { return m_payOn; }
    bool isBusy() const { return m_busy; }
    bool isPrinting() const { return m_printing; }
    QAction *printAction() const { return m_print; }
    RecordListPane<TimesheetPeriod> *timesheetPane() const { return m_timesheets; }
    RecordListPane<PayListRow> *payPane() const { return m_pay; }
    /// The pay records shown, in the list's order (by period, the server's order within one).
    QList<PayRecord> payRecords() const;
    QTabBar *tabs() const { return m_tabs; }
    QLabel *timesheetsOffLabel() const { return m_timesheetsOff; }
    QLabel *payOffLabel() const { return m_payOff; }
    QLabel *timesheetsBanner() const { return m_timesheetsBanner; }
    QLabel *payBanner() const { return m_payBanner; }
    QPushButton *generateTimesheetsButton() const { return m_generate; }
    QPushButton *generatePayButton() const { return m_generatePay; }
    DateChoiceButton *startButton() const { return m_start; }
    DateChoiceButton *endButton() const { return m_end; }

private:
    QWidget *tabPage(QLabel *off, QLabel *banner, QPushButton *action, QWidget *pane);
    void setBusy(bool busy);
    void showSwitches();
    QCoro::Task<void> runGeneration();
    QCoro::Task<void> runPayGeneration();
    /// Repaints the period headers after their export state changed.
    void refreshPeriodHeaders();
    /// Asks for the export state of each period whose header is in view and not known yet.
    void fetchVisiblePeriods();
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// The header's status when the period can show an export action (connected, not exported yet).
    std::optional<AccountingStatus> exportableStatus(const PayListRow &row) const;
    void showActions();
    /// The report of the tab in view, its rows taken now, and its file name.
    std::pair<PdfReportRequest, QString> printRequest(bool sheetsTab) const;

    TimesheetsSource &m_source;
    timesheet_texts::DateRange m_range;
    bool m_switchesRead = false;
    bool m_timesheetsOn = false;
    bool m_payOn = false;
    bool m_busy = false;
    bool m_printing = false;
    // What a print of each tab would cover: whether the last load of its list failed or was cut short.
    bool m_loading = true;
    bool m_timesheetsFailed = false;
    bool m_payFailed = false;
    bool m_timesheetsTruncated = false;
    bool m_payTruncated = false;
    QTabBar *m_tabs;
    QStackedWidget *m_pages;
    DateChoiceButton *m_start;
    DateChoiceButton *m_end;
    QLabel *m_progress;
    QLabel *m_timesheetsOff;
    QLabel *m_payOff;
    QLabel *m_timesheetsBanner;
    QLabel *m_payBanner;
    QPushButton *m_generate;
    QPushButton *m_generatePay;
    RecordListPane<TimesheetPeriod> *m_timesheets;
    RecordListPane<PayListRow> *m_pay;
    QAction *m_refresh;
    QAction *m_print;
    // Per period key: the export state read (an inner none when it could not be read or is refused), the
    // keys being fetched, and those that could not be read. They live as long as the screen.
    QHash<QString, std::optional<AccountingStatus>> m_periodStatus;
    QSet<QString> m_periodFetching;
    QSet<QString> m_periodUnreadable;
};
