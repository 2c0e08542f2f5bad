/*
 * Offers compliance evidence for a chosen date range: two kinds of pack exported as files, and a
 * regulator report that can be exported, printed and given a generated narrative. Each card holds
 * its own range, and a click starts a coroutine that reads records from the ComplianceCentreSource
 * for that range and passes them to evidenceoutput for saving or printing. Exports, the reading
 * before a print and narrative requests run through ScreenAction::run, which gets the failure
 * wording with the task. A card can be destroyed while one of its coroutines is suspended, so a
 * coroutine that goes on using the card checks a QPointer first. Flags on the card refuse a second
 * run and disable buttons until the first one ends.
 */
#include "app/ui/screens/compliance/compliance_centre_evidence_cards.h"

#include "app/base/app_clock.h"
#include "app/models/compliance/compliance_evidence.h"
#include "app/models/compliance/evidence_pack_records.h"
#include "app/models/compliance/fair_work_agency_pack.h"
#include "app/services/core/compliance/compliance_centre_texts.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/evidence_register_rows.h"
#include "app/services/logger_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/compliance/compliance_centre_source.h"
#include "app/ui/screens/compliance/compliance_evidence_output.h"
#include "app/ui/screens/compliance/compliance_centre_working_time.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

/// How a pack's failed export is worded and logged.
ScreenAction::Report packExportFailure(bool inspection)
{
    if (inspection)
        return evidenceoutput::exportFailure(u"Could not export the inspection pack"_s,
                                             u"Could not export the inspection pack — "_s);
    return evidenceoutput::exportFailure(u"Could not export the Fair Work Agency pack"_s,
                                         u"Could not export the Fair Work Agency pack — "_s);
}

/// A failed narrative in the words for a report the server could not generate.
ScreenAction::Report cqcNarrativeReport()
{
    return {.logText = u"Could not generate the narrative"_s, .words = rotaapi::generationFailureWords(u"narrative"_s)};
}

/// The narrative of the CQC report for `range`, kept in `into` when it arrives.
std::function<QCoro::Task<void>()> cqcNarrativeTask(ComplianceCentreSource *source, QPair<QDate, QDate> range,
                                                    std::shared_ptr<std::optional<CqcNarrativeResponse>> into)
{
    // The lambda is itself a coroutine, so its captures live in the closure and not in the
    // coroutine frame. Whoever calls the returned function must keep it alive until the task ends,
    // since `into` is read again after the wait. An exception from the source leaves `into` empty
    // and passes to the awaiter.
    return [source, range, into]() -> QCoro::Task<void> {
        *into = co_await source->cqcNarrative(range.first, range.second);
    };
}

} // namespace

// Builds the widgets once for either kind of pack; `pack` picks the icon, title, intro and object
// name here, and later the export that runs. The initialiser list already gives m_range its
// default, so the showRange() at the end has dates to draw.
EvidencePackCard::EvidencePackCard(Pack pack, ComplianceCentreSource *source, const QDateTime &now, QWidget *parent)
    : CentreCard(pack == Pack::inspection ? u"description"_s : u"gavel"_s,
                 pack == Pack::inspection ? u"Inspection pack"_s : u"Fair Work Agency pack"_s, parent)
    , m_pack(pack)
    , m_source(source)
    , m_range(defaultComplianceExportRange(now))
    , m_rangeLabel(new QLabel(this))
    , m_change(new QPushButton(ShellIcons::icon(u"date_range"_s, ShellTheme::current().primary, 18), u"Change dates"_s,
                               this))
    , m_export(
          new QPushButton(ShellIcons::icon(u"upload_file"_s, ShellTheme::current().onPrimary, 18), u"Export"_s, this))
{
    const bool inspection = pack == Pack::inspection;
    // Must come before the child names below, which are built from it: "fwa-pack-card" gives
    // "fwa-pack-card-range", "fwa-pack-card-change-dates" and "fwa-pack-card-export".
    setObjectName(inspection ? u"inspection-pack-card"_s : u"fwa-pack-card"_s);
    auto *intro = new QLabel(
        inspection ? u"Every shift-offer, cancellation and guaranteed-hours record for a date range, as CSV files you "
                     u"can hand over."_s
                   : u"Annual leave records (WTR reg 16B), right to work checks, 48-hour opt-outs and the shift-offer "
                     u"and cancellation evidence for a date range — the evidence you would need in order to answer a "
                     u"Fair Work Agency inspection, as CSV files you can hand over."_s,
        this);
    intro->setWordWrap(true);
    intro->setProperty("role", u"centreLarge"_s);
    content()->addWidget(intro);
    if (!inspection) {
        auto *limits = new QLabel(u"The pack states its own limits. Those notes are exported with it rather than "
                                  u"dropped, so a gap is stated rather than silent."_s,
                                  this);
        limits->setWordWrap(true);
        limits->setProperty("role", u"centreSmallItalic"_s);
        content()->addSpacing(8);
        content()->addWidget(limits);
    }
    m_rangeLabel->setObjectName(objectName() + u"-range"_s);
    m_rangeLabel->setProperty("role", u"centreLargeStrong"_s);
    m_rangeLabel->setTextFormat(Qt::PlainText);
    content()->addSpacing(12);
    content()->addWidget(m_rangeLabel);

    m_change->setObjectName(objectName() + u"-change-dates"_s);
    m_export->setObjectName(objectName() + u"-export"_s);
    m_export->setProperty("variant", u"filled"_s);
    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 12, 0, 0);
    buttons->setSpacing(8);
    buttons->addWidget(m_change);
    buttons->addWidget(m_export);
    buttons->addStretch(1);
    content()->addLayout(buttons);
    // The returned task is dropped on purpose of the signal: a QCoro task starts at once and runs
    // on without its handle. Nobody awaits it here, so an exception that escaped it would reach no
    // caller.
    connect(m_change, &QPushButton::clicked, this, [this] { pickRange(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportPack(); });
    showRange();
}

// Changes only the stored range and its label; records are read when an export starts. The range
// is taken as given, without a check of its order or limits.
void EvidencePackCard::setRange(QPair<QDate, QDate> range)
{
    m_range = range;
    showRange();
}

QString EvidencePackCard::rangeText() const
{
    return m_rangeLabel->text();
}

// Has to follow each change of m_range, because the label is what rangeText() returns.
void EvidencePackCard::showRange()
{
    m_rangeLabel->setText(DateText::format(m_range.first, DateText::Day, DateText::British) + u" — "_s
                          + DateText::format(m_range.second, DateText::Day, DateText::British));
}

// The flag is what exportPack() tests, while the disabled buttons show it to the user. The dates
// button is locked too, so that the range on the card can't be changed by a click while its
// records are being exported.
void EvidencePackCard::setExporting(bool exporting)
{
    m_exporting = exporting;
    m_export->setText(exporting ? u"Exporting…"_s : u"Export"_s);
    m_export->setEnabled(!exporting);
    m_change->setEnabled(!exporting);
}

QCoro::Task<void> EvidencePackCard::pickRange()
{
    // Taken before the first wait: after the dialog closes, `this` may already be gone, and only
    // the QPointer can tell.
    QPointer<EvidencePackCard> self(this);
    // The last date handed to the dialog is the day 24 hours from now: at 10:00 on 14 March it is
    // 15 March. AppClock supplies the time, so the limit follows the application's clock.
    const QDate tomorrow = AppClock::now().addSecs(24 * 60 * 60).date();
    const std::optional<QPair<QDate, QDate>> picked =
        co_await EvidenceRangeDialog::ask(this, m_range, QDate(2020, 1, 1), tomorrow);
    // An empty result means no range was picked, and the old one stays. `self` is tested first
    // because setRange() writes to the card.
    if (!self || !picked)
        co_return;
    setRange({picked->first, picked->second});
}

// Runs one export from click to finish: lock the card, run the task for this kind of pack, unlock.
// The reading, saving and success message are in the two export methods; this one owns only the
// lock and the failure wording.
QCoro::Task<void> EvidencePackCard::exportPack()
{
    // Nothing is awaited between this test and setExporting(true), so two clicks in a row can't
    // both pass.
    if (m_exporting)
        co_return;
    QPointer<EvidencePackCard> self(this);
    const bool inspection = m_pack == Pack::inspection;
    setExporting(true);
    // Named, not temporaries of the co_await: the coroutine frame keeps them whole.
    const std::function<QCoro::Task<void>()> task = exportTask();
    const ScreenAction::Report failure = packExportFailure(inspection);
    co_await ScreenAction::run(this, task, failure);
    // The result of run is not needed, as the buttons come back after a failure as well as a
    // success. Without this call the card would stay on "Exporting…".
    if (self)
        setExporting(false);
}

std::function<QCoro::Task<void>()> EvidencePackCard::exportTask()
{
    // This lambda is no coroutine; it only calls one of the two methods, whose frame holds `this`
    // itself. It must therefore be called while the card is alive.
    return [this] { return m_pack == Pack::inspection ? exportInspectionPack() : exportFairWorkAgencyPack(); };
}

// Reads the pack, stops early if it is empty, then saves its files and shows the counts. Nothing
// is caught here, so a failed read ends the task with its exception and goes to ScreenAction::run.
QCoro::Task<void> EvidencePackCard::exportInspectionPack()
{
    QPointer<EvidencePackCard> self(this);
    InspectionPack pack = co_await m_source->inspectionPack(m_range.first, m_range.second);
    if (!self)
        co_return;
    // An empty pack ends here with a message, before any file is built. The caller still unlocks
    // the card, since this is a normal end of the task.
    if (pack.isEmpty()) {
        SnackBar::show(this, u"No compliance records in that date range — nothing to export."_s);
        co_return;
    }
    // Counted before the move below, which leaves `pack` without dependable contents; the count is
    // needed for the message after saving.
    const qint64 records = evidencerows::inspectionPackRecordCount(pack);
    // The pack goes to the worker whole: its rows are made, and its records freed, there.
    const evidenceoutput::ItemsBuilder build = [pack = std::move(pack)] {
        return evidencerows::inspectionPackItems(pack);
    };
    // No value here means there is no saved result to report, so the method ends without a
    // message. The card is checked again because this wait is a second chance for it to disappear.
    const std::optional<evidenceoutput::SavedFiles> saved = co_await evidenceoutput::buildAndSave(self.data(), build);
    if (!self || !saved)
        co_return;
    // With 3 files saved, 5 listed and 120 records this reads "Exported 3 of 5 evidence files (120
    // records)."
    SnackBar::show(
        this, u"Exported %1 of %2 evidence files (%3 records)."_s.arg(saved->saved).arg(saved->listed).arg(records));
}

// Follows the same path as the inspection export, with two differences: a pack without records is
// still passed on to be built and saved, and the message may end with a note on leave that has no
// pay calculation.
QCoro::Task<void> EvidencePackCard::exportFairWorkAgencyPack()
{
    QPointer<EvidencePackCard> self(this);
    FairWorkAgencyPack pack = co_await m_source->fairWorkAgencyPack(m_range.first, m_range.second);
    if (!self)
        co_return;
    // Both figures are taken while `pack` is still whole, as the builder below takes it over by
    // move.
    const qint64 records = evidencerows::fairWorkAgencyRecordCount(pack);
    const qint64 unevidenced = pack.unevidencedWeeks();
    const evidenceoutput::ItemsBuilder build = [pack = std::move(pack)] {
        return evidencerows::fairWorkAgencyItems(pack);
    };
    const std::optional<evidenceoutput::SavedFiles> saved = co_await evidenceoutput::buildAndSave(self.data(), build);
    if (!self || !saved)
        co_return;
    // With 2 such periods the suffix is " — 2 period(s) of approved leave have no holiday-pay
    // calculation behind them"; with 0 it is empty, and the message simply closes with its full
    // stop.
    const QString suffix =
        unevidenced >= 1
            ? u" — %1 period(s) of approved leave have no holiday-pay calculation behind them"_s.arg(unevidenced)
            : QString();
    // Each arg() fills the lowest marker left, so the order of the calls must match %1 to %4. The
    // second figure is the number of files with rows, not of files listed as in the inspection
    // message: 4 saved, 6 with rows and 80 records give "Exported 4 of 6 evidence files (80
    // records)."
    SnackBar::show(this, u"Exported %1 of %2 evidence files (%3 records)%4."_s.arg(saved->saved)
                             .arg(qint64(saved->withRows))
                             .arg(records)
                             .arg(suffix));
}

// ---- the regulator-aligned report ----

CqcReportCard::CqcReportCard(ComplianceCentreSource *source, const QDateTime &now, QWidget *parent)
    : CentreCard(u"shield"_s, u"CQC Inspection Report"_s, parent)
    , m_source(source)
    , m_range(defaultComplianceExportRange(now))
    , m_rangeLabel(new QLabel(this))
    , m_change(new QPushButton(ShellIcons::icon(u"date_range"_s, ShellTheme::current().primary, 18), u"Change dates"_s,
                               this))
    , m_export(
          new QPushButton(ShellIcons::icon(u"upload_file"_s, ShellTheme::current().onPrimary, 18), u"Export"_s, this))
    , m_print(new QPushButton(ShellIcons::icon(u"print"_s, ShellTheme::current().primary, 18), u"Print / Export PDF"_s,
                              this))
    , m_narrativeBlock(new QWidget(this))
    , m_generate(new QPushButton(u"Generate narrative"_s, m_narrativeBlock))
    , m_narrativeBox(new QFrame(m_narrativeBlock))
    , m_narrativeText(new QLabel(m_narrativeBox))
    , m_narrativeTime(new QLabel(m_narrativeBox))
{
    // These names are written out in full, unlike those of the pack card, so renaming the card
    // does not rename its children.
    setObjectName(u"cqc-report-card"_s);
    auto *intro = new QLabel(u"Compliance-record expiry status, staffing coverage, notice/cancellation compliance and "
                             u"handover-note counts for a date range, framed against Regulation 18 (Staffing) and "
                             u"Regulation 12 (Safe care and treatment) — as a CSV you can hand over."_s,
                             this);
    intro->setWordWrap(true);
    intro->setProperty("role", u"centreLarge"_s);
    auto *caution = new QLabel(u"Cadrelle is not accredited, approved, or endorsed by the CQC. This report assembles "
                               u"evidence you already hold; it does not itself determine that you are compliant."_s,
                               this);
    caution->setWordWrap(true);
    caution->setProperty("role", u"centreSmallItalic"_s);
    m_rangeLabel->setObjectName(u"cqc-report-card-range"_s);
    m_rangeLabel->setProperty("role", u"centreLargeStrong"_s);
    content()->addWidget(intro);
    content()->addSpacing(8);
    content()->addWidget(caution);
    content()->addSpacing(12);
    content()->addWidget(m_rangeLabel);

    m_change->setObjectName(u"cqc-report-card-change-dates"_s);
    m_export->setObjectName(u"cqc-report-card-export"_s);
    m_export->setProperty("variant", u"filled"_s);
    m_print->setObjectName(u"cqc-report-card-print"_s);
    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 12, 0, 0);
    buttons->setSpacing(8);
    buttons->addWidget(m_change);
    buttons->addWidget(m_export);
    buttons->addWidget(m_print);
    buttons->addStretch(1);
    content()->addLayout(buttons);

    auto *divider = dividerLine(this);
    content()->addSpacing(12);
    content()->addWidget(divider);

    // Heading, button and narrative box all sit inside m_narrativeBlock, so refresh() can hide the
    // whole section with one call.
    auto *block = new QVBoxLayout(m_narrativeBlock);
    block->setContentsMargins(0, 8, 0, 0);
    auto *heading = new QHBoxLayout();
    auto *headingText = new QLabel(u"AI Narrative"_s, m_narrativeBlock);
    headingText->setProperty("role", u"centreBold"_s);
    m_generate->setObjectName(u"cqc-generate-narrative"_s);
    heading->addWidget(headingText);
    heading->addStretch(1);
    heading->addWidget(m_generate);
    block->addLayout(heading);
    m_narrativeBox->setObjectName(u"cqc-narrative-box"_s);
    m_narrativeBox->setProperty("role", u"centreCallout"_s);
    auto *box = new QVBoxLayout(m_narrativeBox);
    box->setContentsMargins(12, 12, 12, 12);
    auto *boxCaution = new QLabel(u"AI-generated narrative. This is not a compliance verdict — verify against the "
                                  u"source data above before acting on anything here."_s,
                                  m_narrativeBox);
    boxCaution->setWordWrap(true);
    boxCaution->setProperty("role", u"centreSmallItalic"_s);
    // The narrative is the server's text: shown as plain text, never as markup.
    m_narrativeText->setObjectName(u"cqc-narrative-text"_s);
    m_narrativeText->setTextFormat(Qt::PlainText);
    m_narrativeText->setWordWrap(true);
    // Lets the user select and copy the narrative; a QLabel does not allow that by default.
    m_narrativeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_narrativeTime->setProperty("role", u"centreSmallMuted"_s);
    box->addWidget(boxCaution);
    box->addWidget(m_narrativeText);
    box->addWidget(m_narrativeTime);
    block->addWidget(m_narrativeBox);
    content()->addWidget(m_narrativeBlock);

    connect(m_change, &QPushButton::clicked, this, [this] { pickRange(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportReport(); });
    connect(m_print, &QPushButton::clicked, this, [this] { printReport(); });
    connect(m_generate, &QPushButton::clicked, this, [this] { generateNarrative(); });
    // Sets the first texts and visibility from the members. No narrative is held yet, so the box
    // and its time start hidden.
    refresh();
}

// Switching the section off only hides it. A narrative already held is kept and appears again when
// the section is switched back on.
void CqcReportCard::setAiNarrativeEnabled(bool enabled)
{
    m_aiEnabled = enabled;
    refresh();
}

// The narrative describes the figures of one range, so it is dropped with the range, even if the
// new range equals the old. Text and time are reset together so that a time never stands without
// its narrative.
void CqcReportCard::setRange(QPair<QDate, QDate> range)
{
    m_range = range;
    m_narrative.reset();
    m_narrativeAt.reset();
    refresh();
}

// Export and print share this flag, so neither can start while the other runs. Generating a
// narrative has a flag of its own and may overlap with them.
void CqcReportCard::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// Redraws everything changeable from the members, so setters and coroutines change a member and
// then call this instead of touching widgets. It starts no work and can be called at any time, any
// number of times.
void CqcReportCard::refresh()
{
    m_rangeLabel->setText(DateText::format(m_range.first, DateText::Day, DateText::British) + u" — "_s
                          + DateText::format(m_range.second, DateText::Day, DateText::British));
    m_export->setText(m_busy ? u"Exporting…"_s : u"Export"_s);
    for (QPushButton *button : {m_change, m_export, m_print})
        button->setEnabled(!m_busy);
    m_narrativeBlock->setVisible(m_aiEnabled);
    // The button and the narrative box exclude each other: the button shows until a narrative is
    // held, then the box does. Only setRange() clears the narrative, so a new one can be asked for
    // after the dates are set again.
    m_generate->setVisible(!m_narrative.has_value());
    m_generate->setEnabled(!m_generating);
    m_generate->setText(m_generating ? u"Generating…"_s : u"Generate narrative"_s);
    m_narrativeBox->setVisible(m_narrative.has_value());
    m_narrativeText->setText(m_narrative.value_or(QString()));
    // Tested apart from the narrative, because an answer may come without a valid time; the text
    // then shows with no "Generated" line.
    m_narrativeTime->setVisible(m_narrativeAt.has_value());
    if (m_narrativeAt)
        m_narrativeTime->setText(
            u"Generated "_s
            + DateText::format(m_narrativeAt->toLocalTime(), DateText::DateTimePadded, DateText::British));
}

// Works like the pack card's date choice, but setRange() here also discards the narrative. If no
// range is picked, setRange() is not called and the narrative stays.
QCoro::Task<void> CqcReportCard::pickRange()
{
    QPointer<CqcReportCard> self(this);
    const QDate tomorrow = AppClock::now().addSecs(24 * 60 * 60).date();
    const std::optional<QPair<QDate, QDate>> picked =
        co_await EvidenceRangeDialog::ask(this, m_range, QDate(2020, 1, 1), tomorrow);
    if (!self || !picked)
        co_return;
    setRange({picked->first, picked->second});
}

// Holds the busy flag around the export and supplies the failure wording; exportFiles() does the
// work. The flag is released after a failure too.
QCoro::Task<void> CqcReportCard::exportReport()
{
    if (m_busy)
        co_return;
    QPointer<CqcReportCard> self(this);
    setBusy(true);
    const std::function<QCoro::Task<void>()> task = exportTask();
    const ScreenAction::Report failure = evidenceoutput::exportFailure(
        u"Could not export the CQC Inspection Report"_s, u"Could not export the CQC Inspection Report — "_s);
    co_await ScreenAction::run(this, task, failure);
    if (self)
        setBusy(false);
}

QCoro::Task<void> CqcReportCard::exportFiles()
{
    // The source is asked with the range held when the task starts; the later steps use the
    // report's own dates.
    QPointer<CqcReportCard> self(this);
    const CqcInspectionReport report = co_await m_source->cqcInspectionReport(m_range.first, m_range.second);
    if (!self)
        co_return;
    // The report is copied into the builder, which therefore needs neither the card nor this frame
    // to make the rows.
    const evidenceoutput::ItemsBuilder build = [report] {
        // File names take the dates the report carries and not m_range, so they agree with the
        // contents even if the card's range has changed since.
        const QDate from = report.fromDate.date();
        const QDate to = report.toDate.date();
        return QList<evidencerows::ExportItem>{
            {evidencerows::evidenceFileName(u"cqc-compliance-records-"_s, from, to),
             evidencerows::buildCqcComplianceRecordsCsv(report)},
            {evidencerows::evidenceFileName(u"cqc-report-summary-"_s, from, to),
             evidencerows::buildCqcSummaryCsv(report)},
        };
    };
    const std::optional<evidenceoutput::SavedFiles> saved = co_await evidenceoutput::buildAndSave(self.data(), build);
    if (!self || !saved)
        co_return;
    // The total is fixed at 2 because the builder always lists two files; change both together.
    SnackBar::show(this, u"Exported %1 of 2 CQC report files."_s.arg(saved->saved));
}

// Works in two steps with the same failure report: read the report through ScreenAction::run, then
// build a PDF request and hand it to evidenceoutput::print. The card stays busy through both.
QCoro::Task<void> CqcReportCard::printReport()
{
    if (m_busy)
        co_return;
    QPointer<CqcReportCard> self(this);
    setBusy(true);
    // The print says what the export says when it fails (the report is read the same way first).
    const ScreenAction::Report failure = evidenceoutput::exportFailure(
        u"Could not print the CQC Inspection Report"_s, u"Could not export the CQC Inspection Report — "_s);
    // Lives in this coroutine's frame, which stays in place while suspended, so readTask() can be
    // given a plain pointer to it.
    std::optional<CqcInspectionReport> report;
    const std::function<QCoro::Task<void>()> reading = readTask(&report);
    const bool read = co_await ScreenAction::run(this, reading, failure);
    if (!self)
        co_return;
    // After a failed read the PDF is skipped and control falls through to setBusy(false), so the
    // card is usable again.
    if (read && report) {
        PdfReportRequest request;
        request.title = u"CQC Inspection Report"_s;
        request.subtitle = DateText::format(report->fromDate.date(), DateText::Day, DateText::British) + u" — "_s
                           + DateText::format(report->toDate.date(), DateText::Day, DateText::British);
        request.headers = {u"Field"_s, u"Value"_s};
        // The narrative is taken as it stands after the read, so one that arrived during the wait
        // is included. Both values are optional, and the report prints without them.
        request.sections = evidencerows::buildCqcReportSections(*report, m_narrativeAt, m_narrative);
        request.landscape = false;
        request.emptyMessage = u"No compliance data available for this range."_s;
        // Without a valid time in the report, the request keeps its own default.
        if (report->generatedAt.isValid())
            request.generatedAt = report->generatedAt;
        co_await evidenceoutput::print(
            this, std::move(request),
            u"cqc-inspection-report-"_s + DateText::format(report->fromDate.date(), DateText::CompactDay) + u".pdf"_s,
            failure);
    }
    // Checked again because printing was another wait.
    if (self)
        setBusy(false);
}

std::function<QCoro::Task<void>()> CqcReportCard::exportTask()
{
    return [this] { return exportFiles(); };
}

std::function<QCoro::Task<void>()> CqcReportCard::readTask(std::optional<CqcInspectionReport> *into)
{
    // The lambda only forwards the call, so it must run while the card lives. The target of `into`
    // must outlast the task, as the result is written there after the wait.
    return [this, into] { return readReport(into); };
}

// Uses the card only before the wait; afterwards it writes through `into` alone. If the read
// throws, `into` keeps what it held, which for printReport() is an empty optional.
QCoro::Task<void> CqcReportCard::readReport(std::optional<CqcInspectionReport> *into)
{
    *into = co_await m_source->cqcInspectionReport(m_range.first, m_range.second);
}

// Requests a narrative for the current range and keeps it only if the card still shows that range
// when the answer arrives.
QCoro::Task<void> CqcReportCard::generateNarrative()
{
    // Refuses a second request while one is running, and a new one while a narrative is held.
    if (m_generating || m_narrative)
        co_return;
    QPointer<CqcReportCard> self(this);
    // A copy of the range as requested, to compare with m_range afterwards; the dates can still be
    // changed during the request.
    const QPair<QDate, QDate> range = m_range;
    m_generating = true;
    refresh();
    // Shared between this frame and the task, so the place for the answer exists as long as either
    // needs it.
    const auto answer = std::make_shared<std::optional<CqcNarrativeResponse>>();
    const bool generated =
        co_await ScreenAction::run(this, cqcNarrativeTask(m_source, range, answer), cqcNarrativeReport());
    // A range changed while the request ran belongs to other figures: the answer is dropped.
    if (self && generated && *answer && range == m_range) {
        m_narrative = (*answer)->narrative;
        // An invalid time is stored as no time at all, which is how refresh() knows to hide the
        // "Generated" line.
        m_narrativeAt =
            (*answer)->generatedAt.isValid() ? std::optional<QDateTime>((*answer)->generatedAt) : std::nullopt;
    }
    if (!self)
        co_return;
    // Reached after a success, a failure or a dropped answer. If the dates changed from March to
    // April during the request, the button shows "Generating…" until here; then the March text is
    // dropped and the button is free to ask for April.
    m_generating = false;
    refresh();
}
