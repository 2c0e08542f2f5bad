// The cards of the centre's "Producing evidence on request" block that hand a period's evidence over as
// CSV files: the inspection pack and the Fair Work Agency pack. Each holds its own date range; the export
// fetches the pack, builds every file's bytes off the window's thread and saves the files one after
// another, counting a file only when its save was confirmed.
#pragma once

#include "app/ui/screens/compliance/compliance_centre_cards.h"

#include <QDate>
#include <QDateTime>
#include <QPair>

#include <exception>
#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class ComplianceCentreSource;
class QPushButton;
struct CqcInspectionReport;

class EvidencePackCard final : public CentreCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EvidencePackCard)

public:
    enum class Pack { inspection, fairWorkAgency };

    /// `source` outlives the card; the range starts at the default range of `now`.
    EvidencePackCard(Pack pack, ComplianceCentreSource *source, const QDateTime &now, QWidget *parent = nullptr);

    QPair<QDate, QDate> range() const { return m_range; }
    void setRange(QPair<QDate, QDate> range);
    bool isExporting() const { return m_exporting; }
    QPushButton *changeDatesButton() const { return m_change; }
    QPushButton *exportButton() const { return m_export; }
    QString rangeText() const;

    /// The date-range picker; a confirmed range takes effect for the next export.
    QCoro::Task<void> pickRange();
    /// The whole export; every outcome ends in a message over the window.
    QCoro::Task<void> exportPack();

private:
    void setExporting(bool exporting);
    void showRange();
    std::function<QCoro::Task<void>()> exportTask();
    QCoro::Task<void> exportInspectionPack();
    QCoro::Task<void> exportFairWorkAgencyPack();

    Pack m_pack;
    ComplianceCentreSource *m_source;
    QPair<QDate, QDate> m_range;
    bool m_exporting = false;
    QLabel *m_rangeLabel;
    QPushButton *m_change;
    QPushButton *m_export;
};

/// The regulator-aligned report for a date range: two CSV files, a printed report, and (when the
/// organisation has the feature on) a narrative the server writes, shown and printed with a caution.
class CqcReportCard final : public CentreCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CqcReportCard)

public:
    CqcReportCard(ComplianceCentreSource *source, const QDateTime &now, QWidget *parent = nullptr);

    void setAiNarrativeEnabled(bool enabled);
    QPair<QDate, QDate> range() const { return m_range; }
    /// A new range drops the narrative held for the old one.
    void setRange(QPair<QDate, QDate> range);
    bool isBusy() const { return m_busy; }
    bool isGeneratingNarrative() const { return m_generating; }
    std::optional<QString> narrative() const { return m_narrative; }
    QPushButton *changeDatesButton() const { return m_change; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *generateButton() const { return m_generate; }
    QWidget *narrativeBlock() const { return m_narrativeBlock; }
    QLabel *narrativeText() const { return m_narrativeText; }

    QCoro::Task<void> pickRange();
    QCoro::Task<void> exportReport();
    QCoro::Task<void> printReport();
    QCoro::Task<void> generateNarrative();

private:
    void setBusy(bool busy);
    void refresh();
    std::function<QCoro::Task<void>()> exportTask();
    QCoro::Task<void> exportFiles();
    std::function<QCoro::Task<void>()> readTask(std::optional<CqcInspectionReport> *into);
    QCoro::Task<void> readReport(std::optional<CqcInspectionReport> *into);

    ComplianceCentreSource *m_source;
    QPair<QDate, QDate> m_range;
    bool m_busy = false;
    bool m_generating = false;
    bool m_aiEnabled = false;
    std::optional<QString> m_narrative;
    std::optional<QDateTime> m_narrativeAt;
    QLabel *m_rangeLabel;
    QPushButton *m_change;
    QPushButton *m_export;
    QPushButton *m_print;
    QWidget *m_narrativeBlock;
    QPushButton *m_generate;
    QFrame *m_narrativeBox;
    QLabel *m_narrativeText;
    QLabel *m_narrativeTime;
};
