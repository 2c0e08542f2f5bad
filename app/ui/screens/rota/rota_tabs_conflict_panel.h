// The conflict panel along the bottom of the rota: the conflict report of the rota on screen as a
// collapsible tile ("N Conflicts" in orange, or "No Conflicts" in green) over one row per warning. The
// report is worked out once per data revision: a rebuild without a data change works nothing out again.
#pragma once

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/team_leader_assignment.h"
#include "app/models/compliance/training_model.h"
#include "app/services/core/right_to_work_statuses.h"
#include "app/services/core/rota/conflict_report.h"
#include "app/services/core/sponsorship_statuses.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

template<typename T>
class RecordTableModel;
class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;

/// One row of the panel: a warning and its place in the report (warnings may repeat).
struct ConflictRow
{
    int index = 0;
    SchedulerWarning warning;
    QString slotLabel; ///< "<client> · <day> · <shift>"; empty for the weekly-hours findings
};

/// Everything the conflict report reads, with the revision of the rota data it was taken from.
struct RotaConflictInputs
{
    quint64 revision = 0; ///< changes whenever any of the data below changes
    RotaAssignments assignments;
    RotaAssignments contextAssignments;
    QList<EmployeeModel> staff;
    QList<ServiceUserModel> clients;
    QList<ShiftPattern> shiftPatterns;
    QDate weekStart;
    QList<TrainingModel> trainings;
    QList<TeamLeaderAssignment> teamLeaderAssignments;
    QList<PriorityConfig> priorityConfigs;
    QList<ComplianceRecordModel> complianceRecords;
    QList<RightToWorkStatus> rightToWorkStatuses;
    QList<SponsorshipStatus> sponsorshipStatuses;
    QList<AdjustmentConstraint> adjustmentConstraints;
    QMap<QString, int> breakMinutesByPattern;
    QHash<QString, QString> clientBranchIds; ///< the scheduler's client site map
};

/// The report of one revision, worked out once per revision.
class ConflictReportCache
{
public:
    const QList<SchedulerWarning> &report(const RotaConflictInputs &inputs);
    int computations() const { return m_computations; }

private:
    std::optional<quint64> m_revision;
    QList<SchedulerWarning> m_report;
    int m_computations = 0;
};

class RotaConflictPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaConflictPanel)

public:
    explicit RotaConflictPanel(QWidget *parent = nullptr);
    ~RotaConflictPanel() override;

    void setInputs(const RotaConflictInputs &inputs);
    /// The tile starts from the stored state on every rebuild; it starts collapsed.
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }

    QString headingText() const;
    /// The text of one row: the slot's client, day and shift (when it has a slot), the person and the finding.
    static QString rowText(const ConflictRow &row);
    const QList<SchedulerWarning> &warnings() const { return m_warnings; }
    const ConflictReportCache &cache() const { return m_cache; }
    QListView *view() const { return m_view; }
    /// `floating` (a button laid over the screen, such as Auto-Fill) is kept off the list: wherever it covers
    /// the list's bottom, the list leaves that much room under its last row, so every row scrolls clear of it.
    void keepClearOf(QWidget *floating);
    /// The room the list leaves under its last row now, in pixels.
    int roomBelow() const { return m_roomBelow; }

Q_SIGNALS:
    /// The user expanded or collapsed the tile (the rota screen keeps it in its state).
    void expandedChanged(bool expanded);
    /// A row with a slot was chosen: the rota selects that slot.
    void slotChosen(const QString &slotId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshHeading();
    void updateRoomBelow();

    ConflictReportCache m_cache;
    QList<SchedulerWarning> m_warnings;
    bool m_expanded = false;
    QToolButton *m_heading;
    QStackedWidget *m_body;
    QListView *m_view;
    RecordTableModel<ConflictRow> *m_model;
    QPointer<QWidget> m_floating;
    int m_roomBelow = 0;
};
