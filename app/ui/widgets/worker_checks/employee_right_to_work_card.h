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

#include <QDate>
#include <QWidget>

#include <exception>
#include <optional>

class DocumentAttachmentsPanel;
class QDialog;
class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class RightToWorkSource;
class ShellIconLabel;
class TileRowDelegate;
template<typename T>
class RecordTableModel;
namespace QCoro {
template<typename T>
class Task;
}

class EmployeeRightToWorkCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeRightToWorkCard)

public:
    /// Without `today` the card reads the machine's date each time it needs one.
    EmployeeRightToWorkCard(QString employeeId, QString employeeName, std::optional<QString> employmentType,
                            std::optional<QDate> today = std::nullopt, QWidget *parent = nullptr);
    ~EmployeeRightToWorkCard() override;

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    QString errorText() const;
    const QList<RightToWorkCheckModel> &checks() const { return m_checks; }

    QListView *currentView() const { return m_currentView; }
    QListView *historyView() const { return m_historyView; }
    QListView *overridesView() const { return m_overridesView; }
    /// The evidence of the current check; none without one.
    DocumentAttachmentsPanel *evidencePanel() const { return m_evidence; }
    TileRowDelegate *checkDelegate(QListView *view) const;

    /// The card's own actions, also behind its buttons.
    QCoro::Task<void> reload();
    QCoro::Task<void> recordCheck();
    QCoro::Task<void> withdrawCheck(QString checkId);
    QCoro::Task<void> recordOverride();
    QCoro::Task<void> revokeOverride(QString overrideId);

    /// A failure as the card words it: the server's own message where its answer carries one.
    static QString messageFor(const std::exception_ptr &failure);

private:
    QDate today() const;
    void setBusy(bool busy);
    void setError(const QString &text);
    void refresh();
    /// Awaits a write the card started while busy, then reloads; a failure is shown on the card.
    template<typename T>
    QCoro::Task<void> finishWrite(QCoro::Task<T> write);

    QString m_employeeId;
    QString m_employeeName;
    std::optional<QString> m_employmentType;
    std::optional<QDate> m_today;
    RightToWorkSource &m_source;

    bool m_loading = true;
    bool m_busy = false;
    quint64 m_generation = 0;
    QList<RightToWorkCheckModel> m_checks;
    QList<RightToWorkOverrideRecord> m_overrides;
    std::optional<RightToWorkScopeFacts> m_facts;

    QPushButton *m_recordButton;
    QPushButton *m_overrideButton;
    QLabel *m_error;
    QStackedWidget *m_pages;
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
