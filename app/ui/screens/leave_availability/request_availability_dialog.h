// Asks staff to fill in their availability for one of the six coming months, through the request
// callable: all staff or chosen ones, or (opened from a person's grid) that person alone, with an
// optional note. A failed send keeps the dialog open with everything entered.
//
// Object names: "requestAvailabilityMonth" (the month picker), "requestAvailabilityAll" /
// "requestAvailabilitySpecific" (the recipient switch), "requestAvailabilityStaff" (the tick list),
// "requestAvailabilityNote", "requestAvailabilitySend", "requestAvailabilityCancel",
// "requestAvailabilityLoadError", "requestAvailabilityRetry".
#pragma once

#include "app/models/employee_model.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class AvailabilitySource;
class QComboBox;
class QLabel;
class QListView;
template<typename T>
class RecordTableModel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class ScreenLoad;
class BusySpinner;

class RequestAvailabilityDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RequestAvailabilityDialog)

public:
    /// `single`: ask that person alone. `today` none: the local date now.
    RequestAvailabilityDialog(AvailabilitySource &source, std::optional<EmployeeModel> single, QWidget *parent,
                              QDate today = {});
    ~RequestAvailabilityDialog() override;

    /// Opens the dialog over `context`'s window for all or chosen staff (no `single`) or one person.
    static void showFor(QWidget *context, AvailabilitySource *source, std::optional<EmployeeModel> single);

    /// Reads the staff to choose from (the loading page meanwhile, the failed page with Retry when it
    /// fails); a newer read wins over an older one.
    QCoro::Task<void> loadEmployees();
    ScreenLoad *load() const { return m_load; }
    QCoro::Task<void> submit();

    const QList<QDate> &months() const { return m_months; }
    QString periodKey() const;
    qint64 targetCount() const;
    bool canSubmit() const;
    const QStringList &selectedIds() const { return m_selected; }

private:
    void buildForm();
    void refresh();
    void setStaff(QList<EmployeeModel> staff);

    AvailabilitySource &m_source;
    std::optional<EmployeeModel> m_single;
    QPointer<QWidget> m_messageAnchor;
    QList<QDate> m_months;
    int m_selectedMonth = 0;
    bool m_all = true;
    QStringList m_selected;
    std::optional<QList<EmployeeModel>> m_staff;
    bool m_sending = false;

    ScreenLoad *m_load;
    QComboBox *m_month;
    QRadioButton *m_allChoice = nullptr;
    QRadioButton *m_specificChoice = nullptr;
    QListView *m_list = nullptr;
    RecordTableModel<EmployeeModel> *m_model = nullptr;
    QLabel *m_noStaff = nullptr;
    QPlainTextEdit *m_note;
    QPushButton *m_send;
    QPushButton *m_cancel;
    BusySpinner *m_spinner;
};
