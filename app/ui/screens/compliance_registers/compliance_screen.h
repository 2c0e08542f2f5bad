// The register of every staff member's credentials and checks: each record with its issue and expiry
// dates and its expiry status today, added, edited, deleted and printed. The records are polled from the
// server; staff names come from the directory, loaded once per screen.
//
// Object names: "complianceScreen", "print-compliance-records" (the print action), "crStaffBanner",
// "crList" (the rows), "crNew" (the add button).
#pragma once

#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/ui/layout/shell_screen.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

class ComplianceRegistersSource;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
template<typename T>
class RecordListPane;
namespace QCoro {
template<typename T>
class Task;
}

class ComplianceScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplianceScreen)

public:
    /// `timers` drive the records poll (tests step it by hand); Qt's timers when empty.
    explicit ComplianceScreen(ComplianceRegistersSource &source, PollTimerFactory timers = {},
                              QWidget *parent = nullptr);
    ~ComplianceScreen() override;

    static void registerForCompliance();

    QCoro::Task<void> showRecordDialog(std::optional<ComplianceRecordModel> record);
    QCoro::Task<void> confirmDelete(QString recordId);
    QCoro::Task<void> print();

    bool isBootstrapped() const { return m_bootstrapped; }
    RecordListPane<ComplianceRecordModel> *pane() const { return m_pane; }
    QAction *printAction() const { return m_print; }
    QString staffBanner() const;
    QString employeeName(const QString &staffId) const;
    const QList<ComplianceRecordModel> &recordsShowing() const { return m_records; }
    QCheckBox *historyToggle() const { return m_showHistory; }

private:
    QCoro::Task<void> bootstrap();
    void show(const QList<ComplianceRecordModel> &records);

    ComplianceRegistersSource &m_source;
    PollTimerFactory m_timers;
    std::unique_ptr<PollStream<QList<ComplianceRecordModel>>> m_stream;
    PollStream<QList<ComplianceRecordModel>>::Subscription m_subscription;
    QList<EmployeeModel> m_staff;
    QHash<QString, QString> m_names;
    QList<ComplianceRecordModel> m_records;
    bool m_bootstrapped = false;

    QAction *m_print;
    QFrame *m_banner;
    QLabel *m_bannerText;
    RecordListPane<ComplianceRecordModel> *m_pane;
    QPushButton *m_new;
    QCheckBox *m_showHistory;
};
