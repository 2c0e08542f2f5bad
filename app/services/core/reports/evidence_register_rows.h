// The evidence files handed to an inspector: one CSV table per register of the inspection pack and of the
// Fair Work Agency pack, each row ending in the pack's disclaimer, and the list of files a pack exports
// (names from the pack's own dates). Pure functions of the records, safe on any thread.
#pragma once

#include "app/services/core/reports/csv_text.h"
#include "app/services/core/reports/report_types.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct CancellationRegisterEntry;
struct CqcInspectionReport;
struct FairWorkAgencyPack;
struct GuaranteedHoursAssessment;
struct InspectionPack;
struct OfferLedgerEntry;
struct UkWallClock;

namespace evidencerows {

/// A heading row and its data rows, cells in heading order.
struct CsvTable
{
    CsvRow headers;
    QList<CsvRow> rows;
};

/// One file of a pack: its name and its table.
struct ExportItem
{
    QString fileName;
    CsvTable table;
};

/// One file ready to save: its name and its bytes (byte-order mark, CR LF); empty bytes for a table
/// without rows, which is not saved.
struct EncodedFile
{
    QString fileName;
    QByteArray bytes;
};

/// "yyyy-MM-dd HH:mm:ss" in the machine's local time; empty for an invalid value.
QString csvTimestamp(const QDateTime &instant);
/// A real number in its shortest exact decimal form, with ".0" for a whole value (48 gives "48.0").
QString csvReal(double value);
/// The prefix, the first and last day as "yyyyMMdd" joined by "-", and ".csv".
QString evidenceFileName(const QString &prefix, const QDate &from, const QDate &to);

CsvTable buildOfferLedgerRowsCsv(const QList<OfferLedgerEntry> &entries, const QString &disclaimer);
CsvTable buildCancellationRowsCsv(const QList<CancellationRegisterEntry> &entries, const QString &disclaimer);
CsvTable buildGuaranteedHoursRowsCsv(const QList<GuaranteedHoursAssessment> &entries, const QString &disclaimer);

CsvTable buildTravelTimeNmwCsv(const InspectionPack &pack);
/// A row without an identified reading has an empty "Identified (aware)" cell.
CsvTable buildRegulatoryNotificationsCsv(const InspectionPack &pack);
CsvTable buildDutyOfCandourCsv(const InspectionPack &pack);

CsvTable buildFairWorkAgencyLeaveRecordsCsv(const FairWorkAgencyPack &pack);
CsvTable buildFairWorkAgencyRightToWorkCsv(const FairWorkAgencyPack &pack);
CsvTable buildFairWorkAgencyOptOutsCsv(const FairWorkAgencyPack &pack);
CsvTable buildFairWorkAgencyCoverageNotesCsv(const FairWorkAgencyPack &pack);

/// The offer, cancellation and guaranteed-hours files always; travel time, notifications and candour
/// records only when the pack holds some.
QList<ExportItem> inspectionPackItems(const InspectionPack &pack);
/// The rows of the pack's six lists.
qint64 inspectionPackRecordCount(const InspectionPack &pack);

/// The six files of the pack, in order, with or without rows.
QList<ExportItem> fairWorkAgencyItems(const FairWorkAgencyPack &pack);
/// Leave, right-to-work, opt-out, offer and cancellation rows (coverage notes are not records).
qint64 fairWorkAgencyRecordCount(const FairWorkAgencyPack &pack);

/// The regulator report's files: one row per compliance record, and the summary of every section.
CsvTable buildCqcComplianceRecordsCsv(const CqcInspectionReport &report);
CsvTable buildCqcSummaryCsv(const CqcInspectionReport &report);
/// The printed report's sections (field and value rows); the narrative's section only when one is given,
/// with a note when it and the figures are more than an hour apart, saying which came first.
QList<PdfReportSection> buildCqcReportSections(const CqcInspectionReport &report,
                                               const std::optional<QDateTime> &narrativeGeneratedAt,
                                               const std::optional<QString> &narrative);
/// One decimal place, halves away from zero (87.25 gives "87.3").
QString oneDecimalAwayFromZero(double value);

/// Each item's bytes through the CSV writer; heavy for a year's pack, so run it off the window's thread.
QList<EncodedFile> encodeItems(const QList<ExportItem> &items);

} // namespace evidencerows
