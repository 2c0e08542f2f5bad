// Emailing the phone app's connect instructions to many staff at once: who can be chosen (not leavers),
// who will be skipped (no e-mail), a confirmation with one option (leave connected staff alone), the send
// in groups of 10 and the server's outcome per person.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/staff_client_results.h"
#include "app/ui/layout/shell_screen.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class BulkConnectInstructionsSource;
class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class ScreenLoad;
template<typename T>
class RecordTableModel;
namespace QCoro {
template<typename T>
class Task;
}

class BulkConnectInstructionsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BulkConnectInstructionsScreen)

public:
    explicit BulkConnectInstructionsScreen(QWidget *parent = nullptr, BulkConnectInstructionsSource *source = nullptr);
    ~BulkConnectInstructionsScreen() override;

    /// The e-mail with surrounding white space removed is not empty.
    static bool hasEmail(const EmployeeModel &employee);
    /// The service end date is before `today` (a last day of today has not left yet).
    static bool hasDeparted(const EmployeeModel &employee, const QDate &today);

    /// Reads the staff again (also the failed page's Retry).
    QCoro::Task<void> reload();
    /// Empties the selection and, when `select`, ticks every staff member who has not left.
    void toggleAll(bool select);
    /// Ticks or unticks the staff member of a list row (as a click on it does).
    void toggleRow(int row);
    /// The confirmation, then the send and the results.
    QCoro::Task<void> confirmAndSend();

    const QSet<QString> &selection() const { return m_selection; }
    bool sending() const { return m_sending; }
    ScreenLoad *load() const { return m_load; }
    QListView *listView() const { return m_list; }
    RecordTableModel<EmployeeModel> *model() const { return m_model; }
    QCheckBox *selectAllBox() const { return m_selectAll; }
    QPushButton *sendButton() const { return m_send; }
    QLabel *noteLabel() const { return m_note; }

private:
    QList<EmployeeModel> selected() const;
    QCoro::Task<void> send(QList<EmployeeModel> recipients, bool skipAlreadyLinked);
    QCoro::Task<void> showResults(BulkConnectInstructionsResult result, QList<EmployeeModel> sentTo,
                                  std::optional<QString> stoppedBy);
    void refresh();
    QString subtitleFor(const EmployeeModel &employee) const;

    BulkConnectInstructionsSource &m_source;
    QList<EmployeeModel> m_staff;
    QSet<QString> m_selection;
    bool m_sending = false;
    QDate m_today;

    ScreenLoad *m_load = nullptr;
    QLabel *m_note = nullptr;
    QCheckBox *m_selectAll = nullptr;
    QLabel *m_count = nullptr;
    QListView *m_list = nullptr;
    RecordTableModel<EmployeeModel> *m_model = nullptr;
    QPushButton *m_send = nullptr;
};
