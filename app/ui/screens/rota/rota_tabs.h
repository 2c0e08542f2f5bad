// The reference tabs of the rota's sidebar: the shift patterns (the grid's columns), added, edited and
// deleted on the rota server, the training sessions, and the link to the scheduling priorities. Each
// change asks the rota screen to reload everything (reloadRequested), so the grid follows the server.
#pragma once

#include "app/models/shift_pattern.h"
#include "app/models/compliance/training_model.h"

#include <QDialog>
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
class BusySpinner;
class QLineEdit;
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

/// "Add Shift" / "Edit Shift Pattern": name, start and end. It only holds the inputs; the tab checks and
/// saves them and closes it.
class RotaShiftPatternDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaShiftPatternDialog)

public:
    RotaShiftPatternDialog(const std::optional<ShiftPattern> &pattern, QWidget *parent);
    ~RotaShiftPatternDialog() override;

    const std::optional<ShiftPattern> &pattern() const { return m_pattern; }
    QString nameText() const;
    QString startText() const;
    QString endText() const;
    /// Disables the fields and both buttons; "Save" shows a small progress circle.
    void setSaving(bool saving);

Q_SIGNALS:
    void saveRequested();

private:
    std::optional<ShiftPattern> m_pattern;
    QLineEdit *m_name;
    QLineEdit *m_start;
    QLineEdit *m_end;
    QPushButton *m_cancel;
    QPushButton *m_save;
    BusySpinner *m_spinner;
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
    RotaShiftPatternDialog *dialog() const { return m_dialog; }

Q_SIGNALS:
    void reloadRequested();

private:
    QCoro::Task<void> savePattern(QPointer<RotaShiftPatternDialog> dialog);

    ShiftPatternWrites m_writes;
    QListView *m_view;
    RecordTableModel<ShiftPattern> *m_model;
    QPointer<RotaShiftPatternDialog> m_dialog;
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
