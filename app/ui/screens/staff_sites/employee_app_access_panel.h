// The employee dialog's app access: the Ostrail link code, what is known of their WhatsApp (the record's
// statement and the last message sent), the WhatsApp invitation and the emailed connect instructions. It
// shows for a saved staff member only; its answers show on the dialog (or on the screen once it is gone).
#pragma once

#include "app/models/employee_model.h"
#include "app/models/staff_client_results.h"

#include <QHash>
#include <QString>
#include <QWidget>

namespace QCoro {
template<typename T>
class Task;
}
class StaffRecordsSource;

class EmployeeAppAccessPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeAppAccessPanel)

public:
    /// For `employee` as last saved; `latestDelivery` is the last WhatsApp message by server staff id.
    EmployeeAppAccessPanel(EmployeeModel employee, const QHash<QString, WhatsAppDeliveryEntry> &latestDelivery,
                           StaffRecordsSource &source, QWidget *parent = nullptr);
    ~EmployeeAppAccessPanel() override;

    QCoro::Task<void> generateLinkCode();
    QCoro::Task<void> sendLinkCodeOnWhatsApp();
    QCoro::Task<void> sendConnectInstructions();

private:
    const EmployeeModel m_employee;
    StaffRecordsSource &m_source;
};
