// "ASC-WDS Export": prepares the organisation's Skills for Care bulk upload. How ready the current
// workforce is (and who lacks information), a form that has the server generate an export with the
// ASC-WDS workplace ID asked for every time, the previous exports with their staff and workplace files to
// download, and the completeness list printed. The server builds the files and writes every notice.
//
// Object names: "print-asc-wds-completeness", "asc-wds-error", "asc-wds-delete-warning",
// "asc-wds-not-accredited", "asc-wds-incomplete", "asc-wds-incomplete-unnamed", "asc-wds-est-id",
// "asc-wds-period", "asc-wds-status", "asc-wds-generate", "refresh-asc-wds" (also F5), the painted lists
// "asc-wds-incomplete-workers" (inside "asc-wds-incomplete") and "asc-wds-exports". Painted export cards
// carry their names in AscWdsRoles: "asc-wds-export-" + id, and their buttons' "asc-wds-download-" + id +
// "-" + file.
#pragma once

#include "app/base/service_holder.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class ScreenLoad;
class QVBoxLayout;
class QWidget;
struct PdfReportRequest;
namespace QCoro {
template<typename T>
class Task;
}

/// What the export screen asks of the rota server, the printer and the share sheet; scripted by tests.
class AscWdsExportSource
{
public:
    virtual ~AscWdsExportSource() = default;
    virtual QCoro::Task<AscWdsCompleteness> completeness() = 0;
    virtual QCoro::Task<QList<AscWdsExport>> exports() = 0;
    virtual QCoro::Task<void> createExport(QString workplaceId, QString periodLabel, QString uploadType) = 0;
    virtual QCoro::Task<QByteArray> download(QString exportId, AscWdsExportFile file) = 0;
    virtual QCoro::Task<void> share(QByteArray bytes, QString fileName, QString subject) = 0;
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static AscWdsExportSource &instance();
    static ServiceHolder<AscWdsExportSource> &holder();
};

namespace AscWdsRoles {
inline constexpr int cardName = RecordTableRoles::firstCustomRole + 99;     ///< QString
inline constexpr int buttonNames = RecordTableRoles::firstCustomRole + 100; ///< QStringList, one per button
} // namespace AscWdsRoles

namespace ascwdsexport {
/// The incomplete-workers card: n (the larger of worker count − complete count and the workers listed
/// as not complete) and u (those counted but not named, never below 0).
struct IncompleteCounts
{
    qint64 n = 0;
    qint64 unnamed = 0;
};
IncompleteCounts incompleteCounts(const AscWdsCompleteness &report);
/// The printed list's subtitle.
QString printSubtitle(const AscWdsCompleteness &report);
/// When an export was made, as a person reads it: an ISO-8601 date-time in local time as
/// "d MMM yyyy HH:mm"; any other text as written.
QString generatedText(const QString &generatedAt);
/// Whether an export id may become part of a file name: [A-Za-z0-9_-] only, not empty.
bool isSafeExportId(const QString &id);
/// A worker of the incomplete-workers list, known by a key unique in the list (the staff id, numbered
/// when the server lists one twice or none).
struct ListedWorker
{
    QString key;
    AscWdsWorkerCompleteness worker;
};
/// The workers of the report that are not complete, in served order.
QList<ListedWorker> listedWorkers(const AscWdsCompleteness &report);
} // namespace ascwdsexport

class AscWdsExportScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AscWdsExportScreen)

public:
    explicit AscWdsExportScreen(QWidget *parent = nullptr);
    ~AscWdsExportScreen() override;

    static void registerForAscWdsExport();

    QCoro::Task<void> load();
    QCoro::Task<void> generate();
    QCoro::Task<void> download(QString exportId, AscWdsExportFile file);
    QCoro::Task<void> printCompleteness();

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    QAction *printAction() const { return m_print; }
    QAction *refreshAction() const { return m_refresh; }
    ScreenLoad *screenLoad() const { return m_load; }
    QString errorText() const { return m_error.value_or(QString()); }
    /// The workers listed as not complete (painted in the incomplete-workers card) and the exports.
    QListView *incompleteList() const { return m_workerList; }
    QListView *exportList() const { return m_exportList; }
    const std::optional<AscWdsCompleteness> &report() const { return m_report; }

private:
    struct Read
    {
        std::optional<AscWdsCompleteness> report;
        QList<AscWdsExport> exports;
    };
    /// The completeness report, then the exports.
    QCoro::Task<Read> readAll(ScreenLoad::Ticket ticket);
    /// The screen's busy state, for every action it runs.
    ScreenAction::BusyHook busyHook();
    ScreenAction::Report generationReport();
    std::function<QCoro::Task<void>()> generation(QString workplaceId, QString period, QString status);
    std::function<QCoro::Task<void>()> downloading(QString exportId, AscWdsExportFile file);
    void rebuild();
    void refreshActions();

    AscWdsExportSource &m_source;
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<AscWdsCompleteness> m_report;
    QList<AscWdsExport> m_exports;

    QAction *m_print;
    QAction *m_refresh;
    ScreenLoad *m_load;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    // The generate card's controls outlive a rebuild so that what was typed stays for the screen's life.
    QWidget *m_generateCard;
    QLineEdit *m_estId;
    QLineEdit *m_period;
    QComboBox *m_status;
    QPushButton *m_generate;
    // The painted lists outlive a rebuild too; the workers' list moves into each new incomplete card.
    RecordTableModel<ascwdsexport::ListedWorker> *m_workerModel;
    QListView *m_workerList;
    RecordTableModel<AscWdsExport> *m_exportModel;
    QLabel *m_noExports;
    QListView *m_exportList;
};
