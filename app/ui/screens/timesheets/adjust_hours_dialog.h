// "Adjust hours": the hours an office user enters for one shift line of a draft timesheet, with the
// reason, checked before anything is sent; "Remove adjustment" takes an earlier entry away.
#pragma once

#include "app/models/attendance/timesheet_records.h"

#include <QDialog>
#include <QString>

#include <optional>

class FormField;
class QLabel;
class QLineEdit;
class QPushButton;
namespace QCoro {
template<typename T>
class Task;
}

/// The dialog's answer: minutes and reason, or both none to remove the adjustment.
struct AdjustmentResult
{
    std::optional<qint64> minutes;
    std::optional<QString> reason;
};

class AdjustHoursDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdjustHoursDialog)

public:
    /// `worker` is the organisation's word for a worker ("Care Worker").
    AdjustHoursDialog(const TimesheetEntry &entry, const QString &worker, QWidget *parent);

    /// Opens the dialog over `parent` (no nested event loop); none when it was cancelled.
    static QCoro::Task<std::optional<AdjustmentResult>> ask(QWidget *parent, TimesheetEntry entry, QString worker);

    /// Runs the checks of "Save"; asks "Record zero hours?" first for 0; closes with the answer when they pass.
    QCoro::Task<void> submit();

    const std::optional<AdjustmentResult> &result() const { return m_result; }
    QLineEdit *hoursField() const { return m_hours; }
    QLineEdit *minutesField() const { return m_minutes; }
    QLineEdit *reasonField() const { return m_reason; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *removeButton() const { return m_remove; }

private:
    QString m_worker;
    std::optional<AdjustmentResult> m_result;
    QLineEdit *m_hours;
    QLineEdit *m_minutes;
    QLineEdit *m_reason;
    QLabel *m_error;
    QPushButton *m_save;
    QPushButton *m_remove = nullptr;
    bool m_asking = false;
};
