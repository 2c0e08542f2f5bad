// The customRotaView destination: the published assignments of every client over any chosen range of days
// as one flat list, filtered by staff member, client and shift; printed as a list, or one staff member's
// shifts saved as a calendar file. It only reads. Every load carries a generation: the answer of an older
// load, or of an older range, is dropped.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/base/app_clock.h"
#include "app/services/core/rota/worker_shift_index.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/screens/rota/custom_rota_view_rows.h"
#include "app/ui/widgets/screen_load.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class RecordTableModel;
class BusyAction;
class CustomRotaViewSource;
class QAction;
class QBoxLayout;
class QComboBox;
class QDateEdit;
class QListView;
class QStackedWidget;

class CustomRotaViewScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomRotaViewScreen)

public:
    /// A null source is the shared one. The range starts 7 days before `today` and ends 7 days after.
    explicit CustomRotaViewScreen(QWidget *parent = nullptr, CustomRotaViewSource *source = nullptr,
                                  QDate today = AppClock::today());
    ~CustomRotaViewScreen() override;

    static void registerForCustomRotaView();

    /// Everything again: staff, clients, organisation, patterns, then the range's assignments.
    QCoro::Task<void> loadData();
    /// One end of the range; the assignments are read again for the new range, quietly.
    void setStartDate(const QDate &date);
    void setEndDate(const QDate &date);
    /// The filters (none: all); nothing is read again.
    void setStaffFilter(const std::optional<QString> &staffId);
    void setClientFilter(const std::optional<QString> &clientId);
    void setShiftFilter(const std::optional<QString> &patternId);
    QCoro::Task<void> print();
    QCoro::Task<void> exportToCalendar();

    bool isLoading() const { return m_loading; }
    QDate startDate() const { return m_start; }
    QDate endDate() const { return m_end; }
    const RotaAssignments &assignments() const { return m_assignments; }
    const QList<CustomRotaRow> &rows() const { return m_rows; }
    QListView *list() const { return m_list; }
    QComboBox *staffBox() const { return m_staffBox; }
    QComboBox *clientBox() const { return m_clientBox; }
    QComboBox *shiftBox() const { return m_shiftBox; }
    QAction *calendarAction() const { return m_calendar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> reloadAssignmentsForNewRange();
    /// Reads the range's assignments; only the newest read (by range generation) is applied.
    QCoro::Task<bool> loadAssignmentsInRange();
    /// Staff, clients, the organisation, the patterns, then the range's rota; false once `ticket` is stale.
    QCoro::Task<bool> readAll(ScreenLoad::Ticket ticket);
    void refreshList();
    void refreshFilterBoxes();
    void refreshCalendarTip();
    CustomRotaFilters filters() const;

    CustomRotaViewSource &m_source;
    QList<EmployeeModel> m_staff;
    QList<ServiceUserModel> m_clients;
    QList<ShiftPattern> m_patterns;
    std::optional<OrganizationModel> m_organization;
    QDate m_start;
    QDate m_end;
    std::optional<QString> m_staffFilter;
    std::optional<QString> m_clientFilter;
    std::optional<QString> m_shiftFilter;
    RotaAssignments m_assignments;
    QList<CustomRotaRow> m_rows;
    bool m_loading = true;
    quint64 m_rangeGeneration = 0;

    ScreenLoad *m_load;
    QStackedWidget *m_results;
    QListView *m_list;
    RecordTableModel<CustomRotaRow> *m_model;
    QBoxLayout *m_filterRow;
    QDateEdit *m_startEdit;
    QDateEdit *m_endEdit;
    QComboBox *m_staffBox;
    QComboBox *m_clientBox;
    QComboBox *m_shiftBox;
    BusyAction *m_print;
    QAction *m_calendar;
    QAction *m_refresh;
};
