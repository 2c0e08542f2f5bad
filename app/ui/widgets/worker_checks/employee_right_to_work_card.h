// One worker's right-to-work position, and where an office user keeps that worker's checks: the verdict
// on today, the current check, the overrides and the earlier checks. A first or repeat check is recorded
// through the check wizard; a check entered in error is withdrawn with a reason; overrides are recorded and
// withdrawn. Every change goes to the server and is followed by a full reload; nothing is edited in place.
//
// Object names: "rtw-record-check", "rtw-status-line", "rtw-error", "rtw-no-check", "rtw-current-check",
// "rtw-history", "rtw-evidence" (the current check's documents), "rtw-overrides", "rtw-record-override"
// and, in its dialogs, "rtw-withdraw-reason",
// "rtw-withdraw-confirm", "rtw-override-reason", "rtw-override-recorded-by", "rtw-override-from",
// "rtw-override-to", "rtw-override-submit", "rtw-override-revoke-reason", "rtw-override-revoke-confirm".
#pragma once

#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/core/worker_checks/right_to_work_card_rules.h"
#include "app/ui/widgets/worker_checks/worker_check_card.h"

#include <QDate>

#include <exception>
#include <optional>

class DocumentAttachmentsPanel;
class QDialog;
class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;
class RightToWorkSource;
class ShellIconLabel;
class TileRowDelegate;
template<typename T>
class RecordTableModel;

class EmployeeRightToWorkCard final : public WorkerCheckCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeRightToWorkCard)

public:
    /// Without `today` the card reads the machine's date each time it needs one.
    EmployeeRightToWorkCard(QString employeeId, QString employeeName, std::optional<QString> employmentType,
                            std::optional<QDate> today = std::nullopt, QWidget *parent = nullptr);
    ~EmployeeRightToWorkCard() override;

    const QList<RightToWorkCheckModel> &checks() const { return m_checks; }

    QListView *currentView() const { return m_currentView; }
    QListView *historyView() const { return m_historyView; }
    QListView *overridesView() const { return m_overridesView; }
    /// The evidence of the current check; none without one.
    DocumentAttachmentsPanel *evidencePanel() const { return m_evidence; }

    /// The card's own actions, also behind its buttons.
    QCoro::Task<void> recordCheck();
    QCoro::Task<void> withdrawCheck(QString checkId);
    QCoro::Task<void> recordOverride();
    QCoro::Task<void> revokeOverride(QString overrideId);

private:
    void refresh() override;
    QCoro::Task<std::function<void()>> fetch(std::function<bool()> current) override;

    std::optional<QString> m_employmentType;
    RightToWorkSource &m_source;

    QList<RightToWorkCheckModel> m_checks;
    QList<RightToWorkOverrideRecord> m_overrides;
    std::optional<RightToWorkScopeFacts> m_facts;

    QPushButton *m_recordButton;
    QPushButton *m_overrideButton;
    QHBoxLayout *m_statusRow;
    ShellIconLabel *m_statusIcon;
    RightToWorkCard::Tone m_statusTone = RightToWorkCard::Tone::muted;
    bool m_statusToneSet = false;
    QLabel *m_status;
    QLabel *m_noCheck;
    QListView *m_currentView;
    QVBoxLayout *m_content;
    DocumentAttachmentsPanel *m_evidence = nullptr;
    QLabel *m_overridesNote;
    QListView *m_overridesView;
    QWidget *m_historyBlock;
    QListView *m_historyView;
    RecordTableModel<RightToWorkCheckModel> *m_currentModel;
    RecordTableModel<RightToWorkCheckModel> *m_historyModel;
    RecordTableModel<RightToWorkOverrideRecord> *m_overridesModel;
};

/// Opens the card for one worker in a window of its own over `parent`; the window deletes itself on close.
QDialog *openEmployeeRightToWorkCard(QWidget *parent, const QString &employeeId, const QString &employeeName,
                                     const std::optional<QString> &employmentType);
