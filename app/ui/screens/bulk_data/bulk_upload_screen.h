// The Bulk Data destination: the workbook template, the import of a whole workbook or of its Staff or
// Clients sheet (each checked in a preview before anything is written), and the deletes of every staff
// member or every client. Imports and deletes run as jobs of the process: the page can be left while one
// runs, and shows how it ended on return.
#pragma once

#include "app/services/bulk_data/bulk_data_activity.h"
#include "app/services/bulk_data/workbook_preview.h"
#include "app/ui/layout/shell_screen.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class BulkUploadSource;
class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
namespace QCoro {
template<typename T>
class Task;
}

class BulkUploadScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BulkUploadScreen)

public:
    explicit BulkUploadScreen(QWidget *parent = nullptr, BulkUploadSource *source = nullptr);
    ~BulkUploadScreen() override;

    static void registerForBulkUpload();

    QCoro::Task<void> generateTemplate();
    QCoro::Task<void> importWorkbook();
    QCoro::Task<void> importEmployees();
    QCoro::Task<void> importClients();
    QCoro::Task<void> bulkDeleteEmployees();
    QCoro::Task<void> bulkDeleteClients();

    /// An action of the page (its own step or a job of the process) is under way.
    bool busy() const;
    /// The six action buttons, in the page's order.
    QList<QPushButton *> actionButtons() const { return m_buttons; }
    QLabel *progressLabel() const { return m_progressText; }

    /// The line of one sheet in the preview: "Staff: 6 to add", "Shifts: 3 to add · 1 to update".
    static QString previewCountLine(const WorkbookPreview::Sheet &sheet);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildActionCard(const QString &label, const QString &tone, const QString &description, const QString &icon,
                             const QString &heading, const char *objectName);
    QBoxLayout *buildCardPair(QWidget *first, QWidget *second, bool trailingSpacer);
    void setOwnBusy(bool busy);
    void refreshBusy();
    void layOutPairs();
    /// Shows how the last job of the process ended, if no page has shown it yet.
    void showWaitingOutcome();
    QCoro::Task<void> showOutcome(BulkDataOutcome outcome);
    QCoro::Task<void> runImport(BulkDataOutcome::Action action);
    std::function<QCoro::Task<void>()> importTask(BulkDataOutcome::Action action, std::optional<QString> onlyKind);
    QCoro::Task<void> importSteps(BulkDataOutcome::Action action, std::optional<QString> onlyKind);
    QCoro::Task<bool> confirmPreview(WorkbookPreview preview);
    QCoro::Task<void> runDelete(BulkDeleteKind kind);
    void showImportWarnings(const ImportWarnings &warnings);
    QCoro::Task<void> showDeleteResult(BulkDeleteRun run);

    BulkUploadSource &m_source;
    bool m_ownBusy = false;
    QList<QPushButton *> m_buttons;
    QList<QBoxLayout *> m_pairs;
    QList<QWidget *> m_pairSpacers;
    QProgressBar *m_progress = nullptr;
    QWidget *m_progressGap = nullptr;
    QLabel *m_progressText = nullptr;
    QLabel *m_clientsHeading = nullptr;
    QLabel *m_clientsDescription = nullptr;
    QPushButton *m_clientsImportButton = nullptr;
    QPushButton *m_clientsDeleteButton = nullptr;
    QString m_progressVerb;
};
