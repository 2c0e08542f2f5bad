// The rota planner on the `rota` destination: every client's days x shift patterns, staff dragged onto slots
// and each assignment judged at once by the rules engine; Live (published) and Draft (working copy) modes.
//
// Other pieces hang themselves on each new screen through addExtension (save, publish, Auto-Fill, print, the
// staff sidebar, the candidate picker, the conflict panel): they read state(), change assignments through
// setAssignment / replaceAssignments, connect to the signals below and put their widgets into the areas.
#pragma once

#include "app/services/core/rota/assignment_validation.h"
#include "app/services/core/rota/rota_filters.h"
#include "app/services/core/rota/rota_window.h"
#include "app/ui/layout/leave_question.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/layout/shell_screen.h"
#include "app/services/rota_publish/rota_planner_load.h"
#include "app/services/rota_publish/rota_sources.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace RotaRulesEngine {
class RotaValidationIndex;
}
namespace QCoro {
template<typename T>
class Task;
}
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class RotaGridModel;
class RotaGridView;
class RotaStaffList;
struct RotaScreenState;

class RotaScreen final : public ShellScreen, public LeaveQuestion
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaScreen)

public:
    /// Run at the end of every RotaScreen's construction, in the order added.
    using Extension = std::function<void(RotaScreen *)>;

    explicit RotaScreen(RotaSources sources, ScreenContext context = {}, QWidget *parent = nullptr);
    ~RotaScreen() override;

    /// Registers the screen for the `rota` destination.
    static void registerForRota();
    static void addExtension(Extension extension);
    static void clearExtensions();

    const RotaScreenState &state() const { return *m_state; }
    /// For pieces that change fields directly; call refresh() afterwards.
    RotaScreenState &mutableState() { return *m_state; }
    RotaSources &sources() { return m_sources; }
    const ScreenContext &context() const { return m_context; }
    RotaScreenWindowLogic::Width width() const;

    // --- the window, filters and lookups ---
    QList<QDate> windowedDates() const;
    QList<ServiceUserModel> visibleClients() const;
    RotaFilters::BranchLookup branchForClient(const ServiceUserModel &client) const;
    std::optional<QString> branchIdForClient(const ServiceUserModel &client) const;
    RotaFilters::BranchLookup branchForStaff(const EmployeeModel &staff) const;
    /// Client document id -> site id (or none) of every client the bridge knows, in client order.
    QList<std::pair<QString, std::optional<QString>>> schedulerClientBranchIds() const;
    /// Staff document id -> site id (or none) of every staff member the bridge knows.
    QList<std::pair<QString, std::optional<QString>>> schedulerStaffBranchIds() const;
    /// Client, day and shift of a slot, readable.
    QString slotLabel(const QString &slotId) const;
    /// Today by the screen's clock (the sources' `now`, else the system's).
    QDate today() const;
    /// The screen's clock (local time): its sources' when they set one, else the app's.
    QDateTime now() const;

    // --- validation ---
    /// The validation of the slot's current assignment (cached until something it reads changes).
    ValidationResult validationFor(const QString &slotId);
    /// Putting `staff` into `slotId` as the drag-over check judges it (never cached).
    ValidationResult checkAssignment(const EmployeeModel &staff, const QString &slotId) const;
    /// The index of the current load and assignments; null before the first load.
    const RotaRulesEngine::RotaValidationIndex *validationIndex();
    /// Forgets every cached validation (new facts: statuses, constraints, rules).
    void invalidateValidation();

    // --- edits ---
    /// Opens an undo step before a change; every slot the change sets joins it.
    void pushUndoSnapshot();
    /// Puts a staff member into one slot (none: leaves it explicitly empty), without an undo step.
    void setAssignment(const QString &slotId, const std::optional<EmployeeModel> &staff);
    /// A drop: one undo step, the slot set, its Auto-Fill reason and highlight dropped.
    void assignFromDrop(const QString &slotId, const EmployeeModel &staff);
    /// Replaces the whole of the assignments (undo, redo, Auto-Fill, regeneration), without an undo step.
    void replaceAssignments(const RotaAssignments &assignments);
    /// Sets or removes a slot's one-off shift type.
    void setShiftTypeOverride(const QString &slotId, const std::optional<QString> &shiftType);
    void undo();
    void redo();
    /// Empties one filled slot as one undo step (the picker's remove and the grid's Delete key).
    void clearSlot(const QString &slotId);
    QCoro::Task<void> copyLastWeek();
    /// After a save of every client: nothing is left unsaved.
    void markSaved();
    void setBusy(bool busy);
    /// Switches the mode without reloading (Auto-Fill and copy last week switch to Draft first).
    void setDraftMode(bool draft);
    void highlightSlot(const std::optional<QString> &slotId);
    void scrollToSlot(const QString &slotId);
    /// Rebuilds the banners, the app bars and the grid from the state.
    void refresh();

    // --- loads ---
    /// Reloads everything for the current window and mode; never raises.
    QCoro::Task<void> reload();
    QCoro::Task<void> ensureBranchesLoaded();
    /// Returns once no right-to-work, adjustment or sponsorship load runs.
    QCoro::Task<void> awaitLegalRuleLoads();
    /// Starts the three legal-rule loads again (the sponsorship lists fetched afresh when `forceSponsorships`).
    void reloadLegalRules(bool forceSponsorships);
    /// "Cannot save yet" / "Cannot publish yet": shown by save and publish while the load failed.
    QCoro::Task<void> showLoadFailedBlock(const QString &action);
    /// Asks "Discard unsaved changes?" when there are any; true when the caller may go on.
    QCoro::Task<bool> askDiscardUnsaved();

    // --- hook points ---
    QAction *saveAction() const { return m_save; }
    QAction *publishDraftAction() const { return m_publishDraft; }
    QAction *autoFillAction() const { return m_autoFill; }
    /// The Auto-Fill button floating over the bottom right corner.
    QPushButton *autoFillButton() const;
    QAction *printAction() const { return m_print; }
    /// Above the filter bar: the legal-rules banner.
    QVBoxLayout *legalRulesBannerArea() const { return m_legalArea; }
    /// Compact and medium only, above the filter bar: the draft save bar.
    QVBoxLayout *draftSaveBarArea() const { return m_draftBarArea; }
    /// Left of the grid on expanded screens: holds the staff list until a sidebar replaces it.
    QVBoxLayout *sidebarArea() const { return m_sidebarArea; }
    RotaStaffList *staffList() const { return m_staffList; }
    /// Compact and medium screens: the strip of staff cards along the bottom (until a staff sheet replaces it).
    RotaStaffList *staffStrip() const { return m_staffStrip; }
    /// Below the working area: the conflict panel.
    QVBoxLayout *conflictPanelArea() const { return m_conflictArea; }
    RotaGridView *gridView() const { return m_grid; }
    /// Gives the grid the keyboard again (at once, or when the window is next active), as a flow that opened
    /// dialogs over the planner ends; nothing while the grid is not shown.
    void focusGrid();
    RotaGridModel *gridModel() const { return m_model; }

    // LeaveQuestion
    bool hasWorkToLose() const override;
    QCoro::Task<bool> confirmLeave() override;
    void workGivenUp() override { markSaved(); }

Q_SIGNALS:
    /// A slot was tapped: the candidate picker opens for it.
    void slotTapped(const QString &slotId, const QString &clientId);
    /// These slots' holders changed (all of them after undo, redo or a whole replacement).
    void assignmentsChanged(const QStringList &slotIds);
    /// A main load applied its data.
    void loaded();
    /// Something in the state changed (after every refresh).
    void stateChanged();
    void saveRequested();
    void publishDraftRequested();
    void autoFillRequested();
    void printRequested();
    void legalRuleLoadsSettled();
    /// A staff card was double-clicked: their availability opens.
    void staffCardActivated(const QString &staffId);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// Repaints what an undo or redo step changed; unsaved only if the rota differs from what was loaded or saved.
    void afterHistoryStep(const QStringList &changed);
    struct Ui;

    void buildUi();
    void buildActions();
    void rebuildIndex();
    void relayoutGrid();
    void refreshBanners();
    void refreshAppBar();
    void refreshShellAppBar();
    void afterAssignmentsChange(const QStringList &touched, bool keysAdded);
    /// After a change of many slots (a replacement, undo, redo): the index, layout and view made again.
    void afterAssignmentsReplaced(const QStringList &changed);
    /// Builds the index again when facts changed since it was built; a change of one slot never needs it.
    void ensureIndex() const;
    /// checkAssignment with the slot's current holder already known (none for an empty slot).
    ValidationResult checkAssignmentHeldBy(const EmployeeModel &staff, const QString &slotId,
                                           const std::optional<QString> &holder) const;
    QStringList slotsTouchedBy(const QSet<QString> &workers) const;
    void startLoad();
    QCoro::Task<void> initialDataLoad();
    /// The window read: the state takes it, the grid is laid out and the legal rules' loads start.
    void showLoaded(const RotaRoster &roster, const RotaWindowRead &read);
    /// A failed read: the banner and the message bar say so.
    void showLoadFailure(const QString &userText);
    /// Reads the week from..to (Live, else Draft) and copies its assignments a week on into the draft.
    QCoro::Task<void> copyWeekBefore(RotaSources sources, QList<ServiceUserModel> clients, QDate from, QDate to,
                                     QList<EmployeeModel> staff);
    QCoro::Task<void> loadRightToWork(quint64 generation);
    QCoro::Task<void> loadAdjustments(quint64 generation);
    QCoro::Task<void> loadSponsorships(quint64 generation);
    QCoro::Task<void> loadLiveInDailyMinutes(QDate day, quint64 generation);
    QCoro::Task<void> loadBranchesQuietly();
    QCoro::Task<void> retryBranchLoad();
    void legalLoadEnded();
    void recomputeSponsorshipStatuses();

    /// Asks about unsaved changes first, then applies the window step (reloading when it says so).
    QCoro::Task<void> moveWindow(RotaScreenWindowLogic::Step step, bool askFirst);
    void shiftWeek(int days);
    void jumpToToday();
    QCoro::Task<void> jumpToDayPicked();
    void shiftWindow(int direction);
    QCoro::Task<void> chooseCustomRange();
    QCoro::Task<void> toggleMode(bool draft);
    QCoro::Task<void> refreshPublished();
    QCoro::Task<void> openFilterSheet();
    QCoro::Task<void> openClientsPage();
    /// Asks about unsaved changes, opens the destination's screen over the planner, reloads once it closes.
    QCoro::Task<void> openPageThenReload(AppScreen screen, QString title);
    void showHelp();
    void onDragCheck(const QString &slotId, const QString &staffId, bool *accepted);
    void onDrop(const QString &slotId, const QString &staffId);
    const EmployeeModel *staffById(const QString &staffId) const;
    QHash<QString, QStringList> slotsByWorker() const;

    RotaSources m_sources;
    ScreenContext m_context;
    std::unique_ptr<RotaScreenState> m_state;
    mutable std::unique_ptr<RotaRulesEngine::RotaValidationIndex> m_index;
    mutable bool m_indexStale = false;
    /// slot id -> (staff id it was judged for, result)
    QHash<QString, std::pair<QString, ValidationResult>> m_validationCache;
    /// Staff id -> their slot ids over context and assignments, in map order (kept with the index).
    mutable QHash<QString, QStringList> m_workerSlots;
    /// Client document id -> its place in the state's clients (kept with the index).
    mutable QHash<QString, qsizetype> m_clientIndex;
    QString m_lastRefusedDrag;

    std::unique_ptr<Ui> m_ui;
    RotaGridModel *m_model = nullptr;
    RotaGridView *m_grid = nullptr;
    RotaStaffList *m_staffList = nullptr;
    RotaStaffList *m_staffStrip = nullptr;
    QVBoxLayout *m_legalArea = nullptr;
    QVBoxLayout *m_draftBarArea = nullptr;
    QVBoxLayout *m_sidebarArea = nullptr;
    QVBoxLayout *m_conflictArea = nullptr;
    QAction *m_save = nullptr;
    QAction *m_publishDraft = nullptr;
    QAction *m_autoFill = nullptr;
    QAction *m_print = nullptr;
};
