// The reference tabs of the rota's sidebar: the shift patterns (the grid's columns), added, edited and
// deleted on the rota server, the training sessions, and the link to the scheduling priorities. Each
// change asks the rota screen to reload everything (reloadRequested), so the grid follows the server.
#pragma once

#include "app/models/shift_pattern.h"
#include "app/models/compliance/training_model.h"
#include "app/ui/dialogs/shift_pattern_dialog.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class RecordTableModel;

class QListView;
class QPushButton;

/// The server writes of the shift-pattern tab; the default is the shared rota server.
struct ShiftPatternWrites
{
    std::function<QCoro::Task<ShiftPattern>(ShiftPattern)> create;
    std::function<QCoro::Task<ShiftPattern>(ShiftPattern)> update;
    std::function<QCoro::Task<void>(QString)> remove;

    static ShiftPatternWrites shared();
};

class RotaShiftPatternsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaShiftPatternsTab)

public:
    explicit RotaShiftPatternsTab(QWidget *parent = nullptr, ShiftPatternWrites writes = ShiftPatternWrites::shared());
    ~RotaShiftPatternsTab() override;

    void setPatterns(const QList<ShiftPattern> &patterns);
    /// The add dialog (none) or the edit dialog of a pattern.
    void showShiftEditDialog(const std::optional<ShiftPattern> &pattern);
    /// Asks "Delete Shift Pattern?"; only "Delete" sends the delete, then a reload is asked for.
    QCoro::Task<void> deleteShiftPattern(QString patternId);

    QListView *view() const { return m_view; }
    ShiftPatternDialog *dialog() const { return m_dialog; }

Q_SIGNALS:
    void reloadRequested();

private:
    QCoro::Task<void> savePattern(QPointer<ShiftPatternDialog> dialog);
    QCoro::Task<void> writePattern(bool edited, ShiftPattern pattern);

    ShiftPatternWrites m_writes;
    QListView *m_view;
    RecordTableModel<ShiftPattern> *m_model;
    QPointer<ShiftPatternDialog> m_dialog;
};

class RotaTrainingTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaTrainingTab)

public:
    explicit RotaTrainingTab(QWidget *parent = nullptr);
    ~RotaTrainingTab() override;

    void setTrainings(const QList<TrainingModel> &trainings);
    QListView *view() const { return m_view; }

Q_SIGNALS:
    /// The add button: the rota screen opens the training screen and reloads when it closes.
    void trainingManagementRequested();

private:
    QListView *m_view;
    RecordTableModel<TrainingModel> *m_model;
};

/// The priorities tab: what the rules are and the "Edit Settings" button.
class RotaPrioritiesLink final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaPrioritiesLink)

public:
    explicit RotaPrioritiesLink(QWidget *parent = nullptr);

Q_SIGNALS:
    void prioritySettingsRequested();
};
