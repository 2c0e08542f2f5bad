// "Adjustments": the register of workplace adjustments — what has been asked for, what was agreed or
// declined, when each agreed adjustment is next reviewed, and the rota constraints made from it. The
// register is one painted list in four sections; the request the user opens sits beside it with its
// constraints and actions. Pending requests are agreed or declined, reviews recorded, constraints added
// and ended, and the register prints summaries only. A request's confidential background is read for one
// request when asked, under a notice that the reading is logged, and forgotten at the next load.
//
// Object names: "print-adjustments" / "print-adjustments-shell", "refresh-adjustments" (also F5),
// "adjustments-error", "adjustments-caveat", "adjustmentsList" (the register), "adjustmentDetail" (the open
// request) with "adjustment-" + id (its card), "close-adjustment-" + id, "adjustment-clock-" /
// "adjustment-target-label-" + id, "agree-", "decline-", "add-constraint-", "review-" + id, "reveal-" /
// "revealed-" + id, "constraint-" / "end-constraint-" + constraint id; "decision-reason-field",
// "decision-confirm". Painted rows carry their names in AdjustmentRoles: "adjustments-section-" + awaiting /
// due-for-review / agreed / declined (a heading), "adjustments-empty-" + the same (a section without
// requests), "adjustment-" + id (a card), and its buttons' ("agree-", "decline-", "add-constraint-",
// "review-" + id).
#pragma once

#include "app/models/employee_model.h"
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/core/worker_checks/workplace_adjustment_register.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QAction;
class QLabel;
class QListView;
class QVBoxLayout;
class QWidget;
class ScreenLoad;
template<typename T>
class RecordListPane;
class WorkplaceAdjustmentsSource;
namespace QCoro {
template<typename T>
class Task;
}

namespace AdjustmentRoles {
inline constexpr int cardName = RecordTableRoles::firstCustomRole + 96;    ///< QString
inline constexpr int buttonNames = RecordTableRoles::firstCustomRole + 97; ///< QStringList, one per button
inline constexpr int rowKind = RecordTableRoles::firstCustomRole + 98;     ///< int, a RegisterRow::Kind
} // namespace AdjustmentRoles

class WorkplaceAdjustmentsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkplaceAdjustmentsScreen)

public:
    explicit WorkplaceAdjustmentsScreen(QWidget *parent = nullptr);
    ~WorkplaceAdjustmentsScreen() override;

    static void registerForAdjustments();

    QCoro::Task<void> load();
    /// Opens a request beside the register (closes it when it is the open one).
    void openAdjustment(const QString &adjustmentId);
    /// Opens the decide dialog; "agreed" or "declined".
    QCoro::Task<void> decide(QString adjustmentId, QString decision);
    /// Sends a decision with the text as typed (a blank decline is refused here).
    QCoro::Task<void> sendDecision(QString adjustmentId, QString decision, QString typed);
    QCoro::Task<void> review(QString adjustmentId);
    QCoro::Task<void> sendReview(QString adjustmentId, QDate next);
    QCoro::Task<void> reveal(QString adjustmentId);
    QCoro::Task<void> addConstraint(QString adjustmentId);
    QCoro::Task<void> sendConstraint(AdjustmentConstraintDraft draft);
    QCoro::Task<void> endConstraint(QString constraintId);
    QCoro::Task<void> printRegister();

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool isPrinting() const { return m_printing; }
    QAction *printAction() const { return m_print; }
    QAction *shellPrintAction() const { return m_shellPrint; }
    QAction *refreshAction() const { return m_refresh; }
    QListView *registerList() const;
    /// The open request's detail beside the register; null when none is open.
    QWidget *detailPane() const;
    std::optional<QString> openAdjustmentId() const { return m_openId; }
    QString errorText() const;
    /// The caveats for what could not be read (constraints, sites, shift patterns), one per line.
    QString caveatText() const;
    /// The section's heading, "Agreed (2)".
    QString sectionHeading(workplaceadjustments::Section section) const;
    /// The ids of the cards in a section, in order.
    QStringList sectionIds(workplaceadjustments::Section section) const;
    /// The names of the painted rows, top to bottom.
    QStringList rowNames() const;
    /// The names of a painted card's buttons ("agree-" + id, ...); empty when no card has that name.
    QStringList cardButtonNames(const QString &adjustmentId) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void refreshDetail();
    void refreshActions();
    void cardButton(const QString &adjustmentId, int button);
    const WorkplaceAdjustment *heldAdjustment(const QString &adjustmentId) const;
    QWidget *card(const WorkplaceAdjustment &a, QWidget *parent);
    QString nameOf(const WorkplaceAdjustment &a) const;
    /// The register's own read: the staff (then the id bridge) and the adjustments.
    struct Register
    {
        QList<EmployeeModel> staff;
        QList<WorkplaceAdjustment> adjustments;
    };
    QCoro::Task<Register> readRegister(ScreenLoad::Ticket ticket);
    /// How one write runs: the actions off meanwhile; a failure in the message bar, success reloads.
    ScreenAction::Report writeReport();
    void setBusy(bool busy);
    QDate today() const;

    WorkplaceAdjustmentsSource &m_source;
    bool m_loading = true;
    bool m_busy = false;
    bool m_printing = false;
    bool m_wideActions = true;
    std::optional<QString> m_error;
    QList<WorkplaceAdjustment> m_adjustments;
    QList<AdjustmentConstraint> m_constraints;
    bool m_constraintsLoaded = true;
    QList<std::pair<QString, QString>> m_sites;
    bool m_sitesLoaded = true;
    QList<std::pair<QString, QString>> m_patterns;
    bool m_patternsLoaded = true;
    QList<EmployeeModel> m_staff;
    QHash<QString, WorkplaceAdjustment> m_revealed;
    std::optional<QString> m_openId;

    QAction *m_print;
    QAction *m_shellPrint;
    QAction *m_refresh;
    QLabel *m_errorLabel;
    QLabel *m_caveatLabel;
    RecordListPane<workplaceadjustments::RegisterRow> *m_pane;
    ScreenLoad *m_load;
};
