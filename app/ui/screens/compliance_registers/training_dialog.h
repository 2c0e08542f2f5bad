// "New Training" / "Edit Training": the name, a single day or a range, the place and the staff who
// attend. The staff list is loaded afresh each time the dialog opens. While it saves it cannot be
// dismissed.
//
// Object names: "trainingDialog" with "trainingName", "trainingDates", "training-form-location",
// "trainingStaffLoading", "trainingStaffFailed", "trainingChip-" + staff id (+ "-remove"), "trainingAddStaff",
// "trainingCancel", "trainingSave"; the range picker "trainingRangeDialog" ("trainingRangeFrom", "trainingRangeTo",
// "trainingRangeOk"); the staff picker "trainingStaffPicker" ("trainingStaffDone").
#pragma once

#include "app/models/compliance/training_model.h"
#include "app/models/employee_model.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class AddressAutocompleteField;
class ComplianceRegistersSource;
class FlowLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TrainingDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrainingDialog)

public:
    TrainingDialog(std::optional<TrainingModel> training, ComplianceRegistersSource &source, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *datesTile() const { return m_dates; }
    QPushButton *saveButton() const { return m_save; }
    const QStringList &assignedIds() const { return m_assigned; }
    bool isSaving() const { return m_saving; }

    /// A picked range: a single day when start and end are the same.
    void setRange(const QDate &start, const QDate &end);
    void setAssigned(const QStringList &ids);
    /// Opens the range picker and the staff picker.
    void pickRange();
    void pickStaff();
    /// What "Save" does: nothing without a name.
    QCoro::Task<void> save();
    /// Resolves when the staff list has loaded (or failed).
    QCoro::Task<void> loadStaff();

public Q_SLOTS:
    void reject() override;

private:
    void setSaving(bool saving);
    void refresh();

    std::optional<TrainingModel> m_training;
    ComplianceRegistersSource &m_source;
    QDate m_start;
    std::optional<QDate> m_end;
    QStringList m_assigned;
    std::optional<QList<EmployeeModel>> m_staff;
    std::optional<QString> m_staffError;
    bool m_saving = false;
    QLineEdit *m_name;
    QPushButton *m_dates;
    AddressAutocompleteField *m_location;
    QWidget *m_staffArea;
    FlowLayout *m_chips;
    QPushButton *m_cancel;
    QPushButton *m_save;
};
