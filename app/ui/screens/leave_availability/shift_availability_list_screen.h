// The shift availability destination: every staff member with the months they submitted availability
// for and a badge counting their new submissions; a row opens the person's availability grid. Its
// actions open the company-wide month lock, the month overview of all staff and the request dialog.
#pragma once

#include "app/models/employee_model.h"
#include "app/ui/layout/shell_screen.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class AvailabilitySource;
class QAction;
class StaffListWidget;

class ShiftAvailabilityListScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftAvailabilityListScreen)

public:
    explicit ShiftAvailabilityListScreen(QWidget *parent = nullptr, AvailabilitySource *source = nullptr,
                                         QDate today = {});
    ~ShiftAvailabilityListScreen() override;

    static void registerForShiftAvailability();

    QCoro::Task<void> load();
    /// The row's second line.
    QString subtitleFor(const EmployeeModel &employee) const;
    /// The grid page of a staff member, with this list's reload as its change callback.
    QWidget *openGrid(const EmployeeModel &employee);
    /// A row chosen: the grid as a page over this screen, inside the main window, with a way back.
    QCoro::Task<void> showGrid(EmployeeModel employee);
    void openLockDialog();
    void openOverview();

    StaffListWidget *picker() const { return m_picker; }
    QAction *errorAction() const { return m_errorAction; }
    QAction *refreshAction() const { return m_refresh; }
    QAction *lockAction() const { return m_lockAll; }
    QAction *overviewAction() const { return m_overview; }
    QAction *requestAction() const { return m_request; }
    bool isLoaded() const { return m_loaded; }

private:
    void refreshActions();
    void redraw();

    AvailabilitySource &m_source;
    QDate m_today;
    QHash<QString, QStringList> m_submitted; ///< document-store employee id -> month keys
    QHash<QString, int> m_newCounts;
    bool m_countsFailed = false;
    bool m_loaded = false;
    bool m_loading = false;
    std::optional<QString> m_error;
    StaffListWidget *m_picker;
    QAction *m_errorAction;
    QAction *m_refresh;
    QAction *m_lockAll;
    QAction *m_overview;
    QAction *m_request;
};
