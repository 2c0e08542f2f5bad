// "New Compliance Record" / "Edit Compliance Record": the staff member, the kind, the name, reference,
// issue and expiry dates and notes. Saving sends the record and closes; a failure keeps what was typed.
// While it saves it cannot be dismissed.
//
// Object names: "complianceRecordDialog" with "crEmployee", "crType", "crName", "crReference", "crIssue",
// "crExpiry", "crExpiryClear", "crNotes", "crCancel", "crSave".
#pragma once

#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"

#include <QDialog>
#include <QList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class ComplianceRegistersSource;
class DateChoiceButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class ComplianceRecordDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplianceRecordDialog)

public:
    ComplianceRecordDialog(std::optional<ComplianceRecordModel> record, QList<EmployeeModel> staff,
                           ComplianceRegistersSource &source, QWidget *parent = nullptr);

    QComboBox *employeeField() const { return m_employee; }
    QComboBox *typeField() const { return m_type; }
    QLineEdit *nameField() const { return m_name; }
    DateChoiceButton *issueField() const { return m_issue; }
    DateChoiceButton *expiryField() const { return m_expiry; }
    QPushButton *saveButton() const { return m_save; }
    bool isSaving() const { return m_saving; }

    /// What "Save" does: nothing without a staff member or a name (Save is disabled then).
    QCoro::Task<void> save();
    /// Whether Save may send now: a staff member chosen, a name typed (blanks count), no save running.
    bool canSave() const;

public Q_SLOTS:
    void reject() override;

private:
    void setSaving(bool saving);
    void refreshExpiry();
    void refreshSave();

    std::optional<ComplianceRecordModel> m_record;
    QList<EmployeeModel> m_staff;
    ComplianceRegistersSource &m_source;
    std::optional<QString> m_staffId;
    bool m_saving = false;
    QComboBox *m_employee;
    QComboBox *m_type;
    QLineEdit *m_name;
    QLineEdit *m_reference;
    DateChoiceButton *m_issue;
    DateChoiceButton *m_expiry;
    QPushButton *m_clearExpiry;
    QPlainTextEdit *m_notes;
    QPushButton *m_cancel;
    QPushButton *m_save;
};
