// The small dialogs of the leave manager: the date-range picker and "Add Leave" (type, dates, paid amount,
// note, with its checks). Each keeps what the user chose in a value that outlives it, read once the dialog
// has answered. The decline / revoke question is a ReasonDialog.
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FormField;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCalendarWidget;

namespace leaveui {
/// The dialog title label of the leave dialogs.
QLabel *dialogTitle(const QString &text, QWidget *parent);
/// "05 Mar 2026 — 07 Mar 2026 (3 days)".
QString rangeText(const QDate &start, const QDate &end);
/// The span a picker allows: today - 365 to today + 730 days, widened to hold `current` when it lies outside.
std::pair<QDate, QDate> pickerSpan(const QDate &today, const std::optional<std::pair<QDate, QDate>> &current);
/// "Must be a multiple of 4 hours" in hours, "Deducted from the holiday balance" otherwise.
QString paidAmountHelp(const QString &unit, double minimumHours);
/// "Paid amount": a line edit with the unit after it, and the help line.
std::pair<FormField *, QLineEdit *> paidAmountField(const QString &unit, const QString &help, const QString &name,
                                                    QWidget *parent);
/// The paid amount's checks, in order; the message to show, or none when the amount may be sent.
std::optional<QString> paidAmountProblem(const QString &text, const QString &unit, double minimumHours);
} // namespace leaveui

/// Two calendars, first and last day; `picked` runs only when the user confirms a range.
class LeaveRangePickerDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveRangePickerDialog)

public:
    LeaveRangePickerDialog(std::optional<std::pair<QDate, QDate>> current, std::function<void(QDate, QDate)> picked,
                           QWidget *parent);
    QCalendarWidget *firstCalendar() const { return m_first; }
    QCalendarWidget *lastCalendar() const { return m_last; }
    QPushButton *okButton() const { return m_ok; }
    /// Opens a picker window-modal over `parent` (deleted on close).
    static LeaveRangePickerDialog *pick(QWidget *parent, std::optional<std::pair<QDate, QDate>> current,
                                        std::function<void(QDate, QDate)> picked);

private:
    QCalendarWidget *m_first;
    QCalendarWidget *m_last;
    QPushButton *m_ok;
};

class AddLeaveDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddLeaveDialog)

public:
    struct Values
    {
        QString leaveType = QStringLiteral("annual");
        QDate start;
        QDate end;
        std::optional<double> paidAmount;
        QString note;
    };

    AddLeaveDialog(QString unit, double minimumHours, QWidget *parent);

    std::shared_ptr<Values> values() const { return m_values; }
    void setRange(const QDate &start, const QDate &end);
    /// Runs the checks of "Add"; accepts when they pass.
    void add();

    QComboBox *typeBox() const { return m_type; }
    QLabel *datesLabel() const { return m_dates; }
    QPushButton *pickButton() const { return m_pick; }
    QLineEdit *paidField() const { return m_paid; }
    FormField *paidFormField() const { return m_paidField; }
    QLabel *trackedOnly() const { return m_trackedOnly; }
    QPlainTextEdit *noteField() const { return m_note; }
    QPushButton *addButton() const { return m_add; }

private:
    void refresh();

    std::shared_ptr<Values> m_values;
    QString m_unit;
    double m_minimumHours;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    QComboBox *m_type;
    QLabel *m_dates;
    QPushButton *m_pick;
    FormField *m_paidField;
    QLineEdit *m_paid;
    QLabel *m_trackedOnly;
    QPlainTextEdit *m_note;
    QPushButton *m_add;
};
