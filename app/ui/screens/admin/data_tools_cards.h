// The last two groups of the admin settings page. "System Maintenance": the clean-up of the collections an
// older layout left at the root of the store (asked for with the organisation's name and the password, and
// answered with what it deleted and failed to delete per collection) and the read-only health check.
// "Legal & Account Compliance": the privacy policy and the deletion of the whole organisation account,
// confirmed with the organisation's name, then the password, its steps shown as they run.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QList>

#include <memory>

class AdminSettingsSource;
class FormField;
class IntegrityReport;
struct LegacyCleanupReport;
class OrganisationDeletion;
class OrganizationModel;
class QLabel;
class QPushButton;
class QVBoxLayout;
class BusySpinner;
namespace QCoro {
template<typename T>
class Task;
}

namespace datatools {
/// The phrase typed to confirm a tool that deletes: the organisation's name, or "DELETE" without one.
QString confirmationPhrase(const OrganizationModel &organization);
/// The health report's lines, each with its kind: "✅ Employees: Healthy", "❌ Employees: 1 Issues", "• ...".
struct ReportLine
{
    enum class Kind { healthy, problems, item };
    Kind kind;
    QString text;
};
QList<ReportLine> healthReportLines(const IntegrityReport &report);
/// One line per collection: "employees: 50 deleted, 0 failed" (and " - " with the error when it has one),
/// then the totals.
QStringList cleanupReportLines(const LegacyCleanupReport &report);
} // namespace datatools

class MaintenanceCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaintenanceCard)

public:
    MaintenanceCard(AdminSettingsSource &source, QWidget *parent = nullptr);

    QCoro::Task<void> verifyHealth();
    QCoro::Task<void> runCleanup();
    bool isCleaning() const { return m_cleaning; }

private:
    AdminSettingsSource &m_source;
    bool m_cleaning = false;
};

class LegalCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LegalCard)

public:
    LegalCard(AdminSettingsSource &source, QWidget *parent = nullptr);

    /// The typed confirmation with the organisation's name, then the deletion dialog.
    QCoro::Task<void> requestDeletion();

private:
    AdminSettingsSource &m_source;
};

/// "Permanently Delete Account?": the password, then the steps as they run. Stays open after a failure, with
/// each step shown done, failed with its error, or not reached; "DELETE ACCOUNT" then runs what is left.
/// Closes itself once every step is done.
class OrganisationDeletionDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrganisationDeletionDialog)

public:
    OrganisationDeletionDialog(std::shared_ptr<OrganisationDeletion> deletion, QWidget *parent = nullptr);
    ~OrganisationDeletionDialog() override;

    QCoro::Task<void> submit();
    bool isBusy() const { return m_busy; }
    /// The shown line of each step, in order (empty before the password has passed).
    QStringList stepTexts() const;

public Q_SLOTS:
    void reject() override;

private:
    void setBusy(bool busy);
    void showSteps();

    std::shared_ptr<OrganisationDeletion> m_deletion;
    FormField *m_password;
    BusySpinner *m_spinner;
    QVBoxLayout *m_stepColumn;
    QList<QLabel *> m_stepLines;
    QLabel *m_logoFiles;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    bool m_busy = false;
};
