// The shift patterns destination: the organisation's named shifts (the rota's columns), each with its
// unpaid break (kept on the organisation document) and the clients that use it; add, edit, delete, print.
#pragma once

#include "app/models/shift_pattern.h"
#include "app/ui/screens/staff_sites/client_assignments_dialog.h"
#include "app/ui/dialogs/shift_pattern_dialog.h"
#include "app/ui/layout/shell_screen.h"

#include <QList>
#include <QMap>
#include <QPointer>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class RecordTableModel;
class BusyAction;
class QListView;
class QPushButton;
class QStackedWidget;
class ScreenLoad;
class TeamsSource;

class ShiftSettingsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftSettingsScreen)

public:
    /// A null source is the shared one.
    explicit ShiftSettingsScreen(QWidget *parent = nullptr, TeamsSource *source = nullptr);
    ~ShiftSettingsScreen() override;

    static void registerForShiftPatterns();

    /// Reads the patterns and the break map again.
    QCoro::Task<void> reload();
    /// Opens the pattern dialog for a new pattern (none) or for one of the list.
    void openPatternDialog(const std::optional<ShiftPattern> &pattern);
    QCoro::Task<void> deletePattern(ShiftPattern pattern);
    QCoro::Task<void> showClientAssignmentsDialog(ShiftPattern pattern);
    QCoro::Task<void> printPatterns();

    const QList<ShiftPattern> &patterns() const { return m_patterns; }
    const QMap<QString, int> &breakMinutes() const { return m_breaks; }
    bool isLoading() const { return m_loading; }
    bool loadFailed() const { return m_failed; }
    ScreenLoad *screenLoad() const { return m_load; }
    QListView *list() const { return m_list; }
    BusyAction *printAction() const { return m_print; }
    QPushButton *addButton() const { return m_add; }
    /// The dialog open now, if any (tests).
    ShiftPatternDialog *patternDialog() const { return m_dialog; }
    ClientAssignmentsDialog *assignmentsDialog() const { return m_assignments; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> savePattern(QPointer<ShiftPatternDialog> dialog);
    QCoro::Task<void> saveAssignments(QPointer<ClientAssignmentsDialog> dialog, ShiftPattern pattern);
    /// Sets or removes one entry of the stored break map; the screen's map follows after the write.
    QCoro::Task<void> persistBreakMinutes(QString patternId, std::optional<int> minutes);
    void onButton(int row, int button);
    void placeAddButton();

    TeamsSource &m_source;
    QList<ShiftPattern> m_patterns;
    QMap<QString, int> m_breaks;
    bool m_breaksRead = false; ///< false while the break map could not be read
    bool m_loading = true;
    bool m_failed = false;
    RecordTableModel<ShiftPattern> *m_model;
    QListView *m_list;
    QStackedWidget *m_content;
    ScreenLoad *m_load;
    BusyAction *m_print;
    QPushButton *m_add;
    QPointer<ShiftPatternDialog> m_dialog;
    QPointer<ClientAssignmentsDialog> m_assignments;
};
