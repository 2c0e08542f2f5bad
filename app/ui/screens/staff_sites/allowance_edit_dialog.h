// The edit dialog of one shift type's allowance: the amount in pounds, the date it is paid from, the
// rate history, and Cancel / Clear / Save. It answers with the edit, or none when cancelled.
#pragma once

#include "app/models/shift_type_models.h"
#include "app/base/app_clock.h"

#include <QDate>
#include <QDialog>

#include <optional>

class FormField;
class QDateEdit;
class QLineEdit;

/// What the dialog answers: a clear, or an amount in whole pence from a date.
struct AllowanceEdit
{
    bool clear = false;
    qint64 pence = 0;
    QDate effectiveFrom;
};

class AllowanceEditDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AllowanceEditDialog)

public:
    AllowanceEditDialog(const ShiftTypeAllowance &allowance, QWidget *parent, QDate today = AppClock::today());
    ~AllowanceEditDialog() override;

    const std::optional<AllowanceEdit> &result() const { return m_result; }
    QLineEdit *amount() const { return m_amount; }
    QDateEdit *dateEdit() const { return m_date; }
    FormField *amountField() const { return m_amountField; }

    /// "Save": checks the amount; a valid one (or a blank, which clears) closes the dialog with it.
    void save();
    /// "Clear": closes the dialog with a clear.
    void clearRate();

private:
    std::optional<AllowanceEdit> m_result;
    FormField *m_amountField;
    QLineEdit *m_amount;
    QDateEdit *m_date;
};
