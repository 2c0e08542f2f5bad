// The dialog that adds an awake period (or a call-out) to a night, or corrects one: the night's date, the
// two times typed as UK wall-clock readings, whether the worker was working and a reason. It closes only on
// times that make a period; an office user can never leave one open.
#pragma once

#include "app/models/attendance/awake_period_records.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QString>

#include <optional>

class DateChoiceButton;
class FormField;
class QCheckBox;
class QLabel;
class QPushButton;
namespace QCoro {
template<typename T>
class Task;
}

/// What the dialog answers: instants in UTC.
struct AwakeEdit
{
    QDateTime start;
    QDateTime end;
    bool isWorking = true;
    std::optional<QString> reason;
};

class AwakePeriodDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AwakePeriodDialog)

public:
    /// A new period on the night of `shiftDate`, or a correction of `existing`.
    AwakePeriodDialog(bool callOuts, const QDate &shiftDate, const std::optional<AwakePeriod> &existing,
                      QWidget *parent = nullptr);

    /// Opens the dialog and gives the edit, or none when it was cancelled.
    static QCoro::Task<std::optional<AwakeEdit>> ask(QWidget *parent, bool callOuts, QDate shiftDate,
                                                     std::optional<AwakePeriod> existing);

    /// Checks the fields; closes with the edit, or shows why not and stays open.
    void submit();
    const std::optional<AwakeEdit> &edit() const { return m_edit; }
    QString message() const;

private:
    bool m_callOuts;
    QDate m_night;
    std::optional<AwakeEdit> m_edit;
    DateChoiceButton *m_date;
    FormField *m_start;
    FormField *m_end;
    QCheckBox *m_working;
    FormField *m_reason;
    QLabel *m_message;
};
