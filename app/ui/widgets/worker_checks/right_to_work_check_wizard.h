// The dialog in which an office user records one right-to-work check of one worker: how it was carried
// out, the evidence that method needs, the day, the permission to work, the outcome and notes. It gives
// back a RightToWorkCheckDraft and sends nothing itself; the right-to-work card sends it.
//
// Object names: "rtwCheckType-" + type key (radio buttons), "rtwShareCode", "rtwShareCodeGeneratedOn",
// "rtwDocumentType", "rtwIdspName", "rtwIdspReference", "rtwCheckedOn", "rtwPermission-unlimited",
// "rtwPermission-time_limited", "rtwPermissionEndsOn", "rtwOutcome", "rtwNotes", "rtwWizardError",
// "rtwWizardCancel", "rtwWizardSubmit".
#pragma once

#include "app/models/worker_checks/right_to_work_records.h"

#include <QDate>
#include <QDialog>
#include <QHash>

#include <optional>

class DateChoiceButton;
class FormField;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QWidget;
namespace QCoro {
template<typename T>
class Task;
}

class RightToWorkCheckWizard final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RightToWorkCheckWizard)

public:
    /// Only the date of `today` counts: the default day of the check and the share code, and the latest
    /// day the past-date fields accept.
    RightToWorkCheckWizard(const QString &employeeName, const QString &submitLabel, const QString &title,
                           const QDate &today, QWidget *parent = nullptr);

    /// The check the user submitted; none until a valid form is submitted.
    const std::optional<RightToWorkCheckDraft> &result() const { return m_result; }

    /// Runs the checks of the fields on show; closes with the draft when they all pass.
    void submit();

    QString checkType() const;
    QString permissionType() const;

private:
    void showFieldsOfType();
    void refreshShareCodeHelp();
    void refreshPermission();

    QDate m_today;
    QButtonGroup *m_types;
    QButtonGroup *m_permission;
    QHash<QString, QWidget *> m_typeFields;
    FormField *m_shareCode;
    FormField *m_generatedOnField;
    DateChoiceButton *m_generatedOn;
    FormField *m_documentType;
    FormField *m_idspName;
    FormField *m_idspReference;
    DateChoiceButton *m_checkedOn;
    FormField *m_permissionEndsField;
    DateChoiceButton *m_permissionEndsOn;
    QComboBox *m_outcome;
    QPlainTextEdit *m_notes;
    QLabel *m_error;
    std::optional<RightToWorkCheckDraft> m_result;
};

/// Opens the wizard as a window-modal dialog over `parent`; gives the draft, or none when the user cancels
/// or dismisses it.
QCoro::Task<std::optional<RightToWorkCheckDraft>>
showRightToWorkCheckWizard(QWidget *parent, QString employeeName, QString submitLabel, QString title, QDateTime today);

/// The latest day "Permission ends on" accepts: 1 January ten years after today's year, so that a grant of
/// five years or more made this year can be entered.
QDate rightToWorkPermissionEndLimit(const QDate &today);
