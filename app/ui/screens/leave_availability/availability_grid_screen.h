// One staff member's availability, a month at a time: a grid of days by shift patterns in which each
// cell says whether the person can work that pattern that day. Opened as a page of its own from the
// availability list, its overview and the staff records. Edits are kept per month until saved, and Save
// sends every edited month in one change; the page also locks the month for this person, copies it over
// the next twelve months, asks the person to fill theirs in and prints the month.
//
// Object names: "availabilityGrid" (the table), "availabilityMonth" (the month label),
// "availabilityPrevMonth"/"availabilityNextMonth", "availabilitySelectAll", "availabilityUnselectAll",
// "availabilitySyncForward", "availabilityLockBanner", "availabilityLoadError".
#pragma once

#include "app/models/availability/availability_records.h"
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/staff_request_models.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/widgets/screen_action.h"

#include <QDate>
#include <QMap>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class AvailabilityGridHeader;
class AvailabilityGridModel;
class AvailabilitySource;
class BusyAction;
class ErrorRetryView;
class QLabel;
class QMenu;
class QPushButton;
class ScreenLoad;
class QTableView;

class AvailabilityGridScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AvailabilityGridScreen)

public:
    struct Options
    {
        EmployeeModel employee;
        /// Run and awaited after every successful save, lock change and copy forward.
        std::function<QCoro::Task<void>()> onChanged = {};
        AvailabilitySource *source = nullptr; ///< none: the process-wide source
        QDate today = {};                     ///< none: the local date now
    };

    explicit AvailabilityGridScreen(Options options, QWidget *parent = nullptr);
    ~AvailabilityGridScreen() override;

    /// The two patterns used when the server lists none.
    static QList<ShiftPattern> builtInPatterns();

    QCoro::Task<void> reload();
    void showMonth(int delta);
    /// A tap on a cell: flips it unless the day has approved leave.
    void toggleCell(const QModelIndex &index);
    /// Sets every cell of the month's days without leave (of one pattern when given).
    void setAll(bool available, std::optional<QString> patternId = std::nullopt);
    /// Sends every edited month; then, when the save made the person unavailable on cells where they hold a
    /// published shift, a warning names those shifts.
    QCoro::Task<void> save();
    QCoro::Task<void> setIndividualLock(std::optional<bool> locked);
    QCoro::Task<void> syncForward();
    QCoro::Task<void> print();

    AvailabilityGridModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    AvailabilityGridHeader *header() const { return m_header; }
    QDate selectedMonth() const { return m_selectedMonth; }
    bool hasUnsavedChanges() const { return !m_edits.isEmpty(); }
    bool isLoading() const { return m_loading; }
    bool currentMonthLocked() const;
    /// The cells of the month in view, edits included.
    AvailabilityMonth currentCells() const;
    QAction *saveAction() const { return m_save; }
    QAction *refreshAction() const { return m_refresh; }
    QAction *requestAction() const { return m_request; }
    QAction *lockMenuAction() const { return m_lockMenuAction; }
    /// The lock menu's entries: lock, unlock, follow the company setting.
    QList<QAction *> lockEntries() const;
    BusyAction *printAction() const { return m_print; }
    QLabel *lockBanner() const { return m_banner; }
    ErrorRetryView *errorView() const;
    /// 0 first load, 1 failed load, 2 the grid.
    int face() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> warnOfHeldShifts(QStringList turnedOff);
    void buildGrid(QWidget *page);
    void showCurrentMonth();
    void refreshChrome();
    void applyLayout();
    void setLoading(bool loading);
    /// The screen loading (its bar and grid held) while a write runs.
    ScreenAction::BusyHook loadingHook();
    QString name() const { return m_employee.name(); }
    QString staffId() const;
    QCoro::Task<void> runChanged();

    EmployeeModel m_employee;
    std::function<QCoro::Task<void>()> m_onChanged;
    AvailabilitySource &m_source;
    QDate m_today;
    QDate m_selectedMonth;
    QList<ShiftPattern> m_patterns;
    AvailabilityGrid m_stored;
    QMap<QString, bool> m_overrides;
    QStringList m_companyLocked;
    AvailabilityGrid m_edits; ///< months edited since they were last saved, by month key
    QList<TimeOffRequestModel> m_leave;
    std::optional<OrganizationModel> m_organisation;
    bool m_loading = true;
    bool m_printing = false;
    bool m_everLoaded = false;

    ScreenLoad *m_load;
    QLabel *m_banner;
    QLabel *m_monthLabel;
    QTableView *m_view;
    AvailabilityGridModel *m_model;
    AvailabilityGridHeader *m_header;
    QAction *m_help;
    BusyAction *m_print;
    QAction *m_refresh;
    QAction *m_request;
    QAction *m_lockMenuAction;
    QMenu *m_lockMenu;
    QAction *m_lock;
    QAction *m_unlock;
    QAction *m_follow;
    QAction *m_save;
};
