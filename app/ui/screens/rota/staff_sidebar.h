// The rota's sidebar on expanded windows (and the body of the staff sheet on the others): four tabs over
// the staff list with its fairness bars, the shift patterns, the training sessions and the link to the
// scheduling priorities. The selected tab survives data reloads. Also the staff sheet's sizes.
#pragma once

#include "app/models/shift_pattern.h"
#include "app/models/compliance/training_model.h"
#include "app/ui/screens/rota/rota_tabs.h"
#include "app/ui/screens/rota/staff_sidebar_list.h"

#include <QList>
#include <QWidget>

class QToolButton;
class QStackedWidget;

/// The collapsed and expanded sizes of the staff sheet as fractions of the body's height `h`, and the
/// sizes it snaps to (one when the two are equal).
struct StaffSheetFractions
{
    double collapsed = 0.12;
    double expanded = 0.7;
    QList<double> snaps;
};
StaffSheetFractions staffSheetFractions(double availableHeight);
/// Where the sheet settles when let go at `size`: expanded from the midpoint on, else collapsed.
double staffSheetReleaseSize(const StaffSheetFractions &fractions, double size);

class StaffSidebar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffSidebar)

public:
    enum Tab { staffTab = 0, shiftsTab = 1, trainingTab = 2, prioritiesTab = 3 };
    static constexpr int sidebarWidth = 280;

    explicit StaffSidebar(QWidget *parent = nullptr, ShiftPatternWrites writes = ShiftPatternWrites::shared());
    ~StaffSidebar() override;

    /// The staff list's inputs (kept per revision), then the patterns and the sessions of the other tabs.
    void setInputs(const StaffSidebarInputs &inputs, const QList<TrainingModel> &trainings);
    void setTab(int tab);
    int tab() const { return m_tab; }

    StaffSidebarList *staffList() const { return m_staff; }
    RotaShiftPatternsTab *shiftsList() const { return m_shifts; }
    RotaTrainingTab *trainingList() const { return m_training; }
    RotaPrioritiesLink *prioritiesLink() const { return m_priorities; }
    QToolButton *tabButton(int tab) const;

Q_SIGNALS:
    void tabChanged(int tab);

private:
    int m_tab = staffTab;
    QList<QToolButton *> m_tabButtons;
    QStackedWidget *m_stack;
    StaffSidebarList *m_staff;
    RotaShiftPatternsTab *m_shifts;
    RotaTrainingTab *m_training;
    RotaPrioritiesLink *m_priorities;
    std::optional<quint64> m_patternsRevision;
};
