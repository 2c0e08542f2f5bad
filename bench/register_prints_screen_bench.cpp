// The prints and exports of registers that have no bench of their own, each the application's whole way
// (the rows, the layout, the preview opened; the file written and shared), with the longest the window's
// thread was held (bench/run_print_hold.sh lists every print's): the data protection policy's 12 versions
// with the log of 5,000 care records disposed of (two documents, one after the other), the retention
// schedule, the workforce data set's completeness list of 2,000 workers and its staff file download, the
// regulatory changes tracked, 300 sites, a catalogue of 60 note types, the scheduler's rules, and five
// years of statutory notifications (600) with their 150 duty-of-candour records (two documents).
// Aim: no hold over 50 ms.
#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/document_records.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/compliance/statutory_notification_records.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/priority_config.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/models/rota/live_in_agreement.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/services/reports/csv_export_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/services/rota_api/rota_api_notifications.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/screens/admin/note_types_screen.h"
#include "app/ui/screens/compliance_registers/notifications_register_source.h"
#include "app/ui/screens/compliance_registers/regulatory_notifications_screen.h"
#include "app/ui/screens/compliance/data_protection_screen.h"
#include "app/ui/screens/compliance/data_protection_source.h"
#include "app/ui/screens/compliance/regulatory_updates_screen.h"
#include "app/ui/screens/compliance/retention_screen.h"
#include "app/ui/screens/rota/priority_settings_rules.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/screens/rota/priority_settings_screen.h"
#include "app/ui/screens/rota/priority_settings_source.h"
#include "app/ui/screens/staff_sites/site_card_delegate.h"
#include "app/ui/screens/staff_sites/sites_screen.h"
#include "app/ui/screens/staff_sites/sites_source.h"
#include "app/ui/screens/worker_checks/asc_wds_export_screen.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/widget_bench_main.h"
#include "bench/support/window_hold.h"

#include <QAction>
#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Feeds three screens below, data protection, retention and regulatory updates, from values made
// in memory. No read waits on anything, and the dates are fixed rather than taken from the clock,
// so one run prints the same content as the next. The one override that does real work is
// printReport; the calls these benches have no use for answer with default-constructed values.
class BenchDataProtectionSource final : public DataProtectionSource
{
public:
    QCoro::Task<DpiaFacts> dpiaFacts() override
    {
        DpiaFacts facts;
        facts.organisationName = u"North House Care"_s;
        facts.asOf = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
        facts.policyDocumentInPlace = true;
        co_return facts;
    }
    QCoro::Task<QList<PolicyDocument>> policyHistory() override
    {
        QList<PolicyDocument> history;
        // Counts down so the newest version heads the list. A version is superseded at the moment
        // its successor is adopted: version 1 is adopted on 1 April 2016 at 10:00 and superseded
        // on 1 April 2017 at 10:00, which is also when version 2 is adopted (2015 + 2). Change the
        // two year offsets together or the history gains gaps or overlaps.
        for (int v = 12; v >= 1; --v) {
            PolicyDocument p;
            p.version = v;
            p.templateVersion = 3;
            p.content = u"Policy text version "_s + QString::number(v);
            p.contentSha256 = QString(64, u'a');
            p.adoptedAt = QDateTime(QDate(2015 + v, 4, 1), QTime(10, 0));
            p.adoptedByName = u"Registered Manager"_s;
            p.adoptedByRole = u"Manager"_s;
            p.reviewDueOn = QDate(2016 + v, 4, 1);
            // Version 12 keeps an unset supersededAt, which marks it as the version in force; the
            // other eleven have an end.
            if (v < 12)
                p.supersededAt = QDateTime(QDate(2016 + v, 4, 1), QTime(10, 0));
            history << p;
        }
        co_return history;
    }
    QCoro::Task<CareRecordDisposalReport> careRecordDisposals() override
    {
        static const QStringList kinds{u"handover_note"_s, u"duty_of_candour_record"_s, u"regulatory_notification"_s};
        CareRecordDisposalReport report;
        // Spreads the rows by remainder, so the content is varied yet repeatable. Row 901, for
        // example, is a duty_of_candour_record (901 % 3 = 1) dated 2 January 2018 (901 % 900 = 1)
        // and disposed of on 6 February 2026 (901 % 28 = 5). Disposal dates stay within February
        // 2026, since the remainder runs from 0 to 27.
        for (int i = 0; i < 5000; ++i) {
            CareRecordDisposal d;
            d.recordType = kinds.at(i % kinds.size());
            d.recordId = u"rec-"_s + QString::number(100000 + i);
            d.recordDated = QDate(2018, 1, 1).addDays(i % 900);
            d.disposedAt = QDateTime(QDate(2026, 2, 1).addDays(i % 28), QTime(2, 0));
            d.disposalReason = u"retention_period_ended"_s;
            // One row in five carries the sentence, 1,000 of the 5,000, so the log mixes rows with
            // and without a note.
            if (i % 5 == 0)
                d.note = u"Past the retention period; no hold on the client's records"_s;
            report.rows << d;
        }
        // Taken from the list rather than written as 5,000, so the stated total follows the loop
        // if its size is changed.
        report.total = report.rows.size();
        co_return report;
    }
    // From here the overrides that take input ignore it and store nothing, so an adoption, a hold
    // or an agreement made through this source would not show up in a later read.
    QCoro::Task<PolicyDraft> policyDraft() override { co_return PolicyDraft{}; }
    QCoro::Task<PolicyDocument> adoptPolicyDocument(QString, QString, QString) override { co_return PolicyDocument{}; }
    QCoro::Task<RetentionSchedule> retentionSchedule() override
    {
        RetentionSchedule schedule;
        schedule.asOf = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
        schedule.horizonDays = 90;
        // Rule r has 100 * r documents with r of them due within the 90 days, so rule 0 is the
        // empty case and rule 39 has 3,900 documents with 39 due. The running total comes to 100 *
        // (0 + 1 + ... + 39) = 78,000, and it must be added up in the same loop to agree with the
        // rows.
        for (int r = 0; r < 40; ++r) {
            RetentionRuleSummary rule;
            rule.rule = u"rule_"_s + QString::number(r);
            rule.label = u"Personnel file, kept six years after employment ends ("_s + QString::number(r) + u")"_s;
            rule.basis = r % 2 ? u"statute"_s : u"guidance"_s;
            rule.documentCount = 100 * r;
            rule.dueWithinHorizon = r;
            schedule.rules << rule;
            schedule.totalDocuments += rule.documentCount;
        }
        co_return schedule;
    }
    QCoro::Task<OrgLegalHold> organisationHold() override { co_return OrgLegalHold{}; }
    QCoro::Task<OrgLegalHold> setOrganisationHold(bool, std::optional<QString>) override { co_return OrgLegalHold{}; }
    QCoro::Task<QList<LiveInAgreement>> liveInAgreements(QString) override { co_return QList<LiveInAgreement>(); }
    QCoro::Task<LiveInAgreement> createLiveInAgreement(QString, qint64, QDate, QDate, std::optional<QDate>,
                                                       std::optional<QString>) override
    {
        co_return LiveInAgreement{};
    }
    QCoro::Task<LiveInAgreement> endLiveInAgreement(QString, QDate) override { co_return LiveInAgreement{}; }
    // Passes the request on to the application's own report service, so the layout and the preview
    // that get measured are the real ones. A source that returned here without the call would
    // leave the bench with no document to wait for.
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

/// The policy history, then the disposals log on the same letterhead: both documents reach the preview.
void printHold_dataProtection(benchmark::State &state)
{
    // The order of these locals matters, as they are destroyed in reverse. The screen is given a
    // bare pointer to the source, so the source has to be declared before it and outlive it; the
    // directory and the print capture are in place before the screen exists and go after it.
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchDataProtectionSource source;
    DataProtectionScreen screen(nullptr, &source);
    // Two conditions make the screen ready: its data has loaded and its print action is enabled.
    // Triggering a disabled QAction does nothing, so a print started too early would be lost. The
    // 2 matches the two documents that this one action sends to the preview.
    benchhold::printHoldOf(
        state, capture, screen, [&] { return screen.hasLoaded() && screen.printAction()->isEnabled(); }, "records", 2,
        100);
}
// The fixed count stops the library from choosing its own number of iterations to fill a minimum
// time, which would repeat a whole print far more often than the measure needs.
BENCHMARK(printHold_dataProtection)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs on the same source as the data protection bench but draws on its retentionSchedule, so the
// document here is the 40 rules. An enabled print action is the sign that the screen is ready, and
// one document is expected, so no count is passed.
void printHold_retentionSchedule(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchDataProtectionSource source;
    RetentionScreen screen(nullptr, &source);
    benchhold::printHoldOf(
        state, capture, screen, [&] { return screen.printAction()->isEnabled(); }, "schedule");
}
BENCHMARK(printHold_retentionSchedule)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The workforce data set: 2,000 workers, every third with fields missing; one export whose staff file
/// (2,000 rows of the data set's 40 columns) downloads through the share step.
class BenchAscWdsSource final : public AscWdsExportSource
{
public:
    QCoro::Task<AscWdsCompleteness> completeness() override
    {
        AscWdsCompleteness report;
        report.asAt = QDate(2026, 3, 1);
        // The two remainders overlap, so the list holds each kind of worker: number 1 has neither
        // problem, 3 has missing fields, 7 has a warning, and 0 and 21 have both. Over 2,000
        // workers that makes 667 with missing fields, 286 with a warning and 96 with both.
        for (int w = 0; w < 2000; ++w) {
            AscWdsWorkerCompleteness worker{u"srv-e"_s + QString::number(w), u"Worker "_s + QString::number(w), {}, {}};
            if (w % 3 == 0)
                worker.missingFields = {u"National Insurance number"_s, u"Main job role"_s, u"Contract type"_s};
            if (w % 7 == 0)
                worker.warnings = {u"Start date is after the export's as-at date"_s};
            // Has to come after the missing fields and warnings are filled in, because the worker
            // is asked about its own state; asked earlier, it would be judged on empty lists. The
            // count also has to precede the append only in so far as both use this local copy.
            report.completeCount += worker.isComplete() ? 1 : 0;
            report.workers << worker;
        }
        report.workerCount = report.workers.size();
        report.specVersion = u"v5.1"_s;
        report.specLabel = u"ASC-WDS bulk upload"_s;
        co_return report;
    }
    // Offers a single export. Its id is the one the staff file bench asks for, and its row count
    // agrees with the 2,000 data rows that download builds; keep the three in step.
    QCoro::Task<QList<AscWdsExport>> exports() override
    {
        AscWdsExport e;
        e.id = u"exp-1"_s;
        e.generatedAt = u"2026-03-01T09:00:00Z"_s;
        e.rowCount = 2000;
        e.specVersion = u"v5.1"_s;
        co_return QList<AscWdsExport>{e};
    }
    QCoro::Task<void> createExport(QString, QString, QString) override { co_return; }
    // Ignores both the id and the kind of file asked for and builds the same CSV each time. The
    // text is made during the call, so the time to build it falls within a measured download.
    QCoro::Task<QByteArray> download(QString, AscWdsExportFile) override
    {
        QByteArray csv;
        // The separator depends on the position: columns 0 to 38 are followed by a comma and
        // column 39 by CRLF, which ends the record. The same test closes the data rows below, so a
        // change to the column count has to be made in both loops and in both tests.
        for (int c = 0; c < 40; ++c)
            csv += "COLUMN" + QByteArray::number(c) + (c < 39 ? "," : "\r\n");
        // Writes 80,000 cells such as "value 12-3", none of which holds a comma or a quote, so no
        // quoting is needed. With the heading line the file comes to 1,057,951 bytes, a little
        // over 1 MB.
        for (int w = 0; w < 2000; ++w)
            for (int c = 0; c < 40; ++c)
                csv += "value " + QByteArray::number(w) + "-" + QByteArray::number(c) + (c < 39 ? "," : "\r\n");
        co_return csv;
    }
    // The bytes are already finished CSV, so they go to the raw file route of the export service,
    // with no rows to format. Moving them avoids a second copy of the megabyte.
    QCoro::Task<void> share(QByteArray bytes, QString fileName, QString subject) override
    {
        co_await CsvExportService::shareRawFile(std::move(bytes), std::move(fileName), std::move(subject));
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

/// The screen over the bench's data set, loaded.
struct AscWdsOpen
{
    // The screen takes no source as an argument, so the bench's source has to be installed in the
    // shared holder before the screen is made. Loading happens here, ahead of the benchmark loop,
    // which keeps it out of the holds that are reported.
    AscWdsOpen()
    {
        AscWdsExportSource::holder().install(std::make_unique<BenchAscWdsSource>());
        screen = std::make_unique<AscWdsExportScreen>();
        screen->resize(1280, 900);
        screen->show();
        // Gives up with an exception if the print action is still disabled when the wait ends.
        // Carrying on would time a trigger that does nothing and report a very short hold as if it
        // were a good result.
        if (!benchhold::waitUntil([&] { return screen->printAction()->isEnabled(); }))
            throw std::runtime_error("the data set did not load");
        benchhold::drain(100);
    }
    ~AscWdsOpen()
    {
        // The screen goes first, while its source is still installed; clearing the holder first
        // would leave a live screen whose source had been destroyed.
        screen.reset();
        AscWdsExportSource::holder().reset();
    }
    // The destructor empties a holder that the whole process shares, so a second object made by
    // copying would clear it under the first.
    AscWdsOpen(const AscWdsOpen &) = delete;
    AscWdsOpen &operator=(const AscWdsOpen &) = delete;
    // These two are declared before the screen and built before the constructor body runs, so both
    // are ready when the screen is made. They are also destroyed after the destructor body, and so
    // after the screen.
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    std::unique_ptr<AscWdsExportScreen> screen;
};

void printHold_ascWdsCompleteness(benchmark::State &state)
{
    AscWdsOpen open;
    // Goes through the screen's own action, as a user's click would, with the screen already
    // loaded. Work done by the action's handlers therefore counts towards the hold.
    benchhold::holdsOf(state, open.capture, [&] { open.screen->printAction()->trigger(); });
}
BENCHMARK(printHold_ascWdsCompleteness)->Unit(benchmark::kMillisecond)->Iterations(3);

void printHold_ascWdsStaffFile(benchmark::State &state)
{
    AscWdsOpen open;
    // Calls the screen's download directly with the id that exports() lists. The path runs from
    // the source's download, which builds the CSV, to its share step, which hands the file to the
    // export service.
    benchhold::holdsOf(state, open.capture, [&] { open.screen->download(u"exp-1"_s, AscWdsExportFile::staff); });
}
BENCHMARK(printHold_ascWdsStaffFile)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The regulatory changes the application tracks, as the screen prints them.
void printHold_regulatoryUpdates(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchDataProtectionSource source;
    // The date is passed in, so what the screen shows does not shift with the day on which the
    // bench is run.
    RegulatoryUpdatesScreen screen(QDateTime(QDate(2026, 3, 1), QTime(9, 0)), nullptr, &source);
    // The ready test is true from the start: this bench waits for no load before it prints.
    benchhold::printHoldOf(
        state, capture, screen, [] { return true; }, "updates");
}
BENCHMARK(printHold_regulatoryUpdates)->Unit(benchmark::kMillisecond)->Iterations(3);

/// 300 sites, each with its address, position, geofence and sector.
class BenchSitesSource final : public SitesSource
{
public:
    QCoro::Task<QList<SiteModel>> getSites() override
    {
        QList<SiteModel> sites;
        // Steps each site by 0.001 degrees north and west, so no two share a position: site 0 is
        // at 53.79, -1.54 and site 299 at 54.089, -1.839. House numbers use i + 1 so that they
        // start at 1 and not 0.
        for (int i = 0; i < 300; ++i)
            sites << SiteModel({.id = u"site"_s + QString::number(i),
                                .name = u"Branch "_s + QString::number(i),
                                .address = QString::number(i + 1) + u" Mill Lane, Leeds LS1 4AB"_s,
                                .timezone = u"Europe/London"_s,
                                .latitude = 53.79 + i * 0.001,
                                .longitude = -1.54 - i * 0.001,
                                .geofenceRadiusMeters = 150,
                                .sector = u"domiciliary"_s,
                                .addressSet = true,
                                .coordinatesSet = true});
        co_return sites;
    }
    // Creating, updating and deleting leave the list untouched, as getSites builds its 300 sites
    // afresh on each call.
    QCoro::Task<SiteModel> createSite(QString, QString, QString, double, double, std::optional<int>,
                                      std::optional<QString>) override
    {
        co_return SiteModel({});
    }
    QCoro::Task<SiteModel> updateSite(QString, SiteChange) override { co_return SiteModel({}); }
    QCoro::Task<void> deleteSite(QString) override { co_return; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

void printHold_sites(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchSitesSource source;
    SitesScreen screen(nullptr, &source);
    // The row count of the model tells when the load is over. The 300 has to equal the number that
    // getSites returns; if one is changed alone, the condition is never met and the print is not
    // reached.
    benchhold::printHoldOf(
        state, capture, screen, [&] { return screen.model()->rowCount() == 300; }, "sites");
}
BENCHMARK(printHold_sites)->Unit(benchmark::kMillisecond)->Iterations(3);

/// A catalogue of 60 note types, half of them the organisation's own with six fields each.
class BenchNoteTypesSource final : public NoteTypesSource
{
public:
    QCoro::Task<QList<NoteTypeOption>> noteTypes() override
    {
        QList<NoteTypeOption> types;
        // Remainders by 2 and by 3 give all four combinations: type 0 is built in and not opted
        // in, 1 is the organisation's own and opted in, 2 is built in and opted in, 3 is its own
        // and not opted in. Of the 60 types, 30 are built in and 40 are opted in.
        for (int i = 0; i < 60; ++i) {
            NoteTypeOption t;
            t.key = u"type_"_s + QString::number(i);
            t.label = u"Care record type "_s + QString::number(i);
            t.description = u"What the carer writes at each visit: the care given, what was seen and what was said"_s;
            t.basis = u"Regulation 17: good governance (records)"_s;
            t.isBuiltin = i % 2 == 0;
            t.isOptedIn = i % 3 != 0;
            // Kept as the opposite of isBuiltin, so the flag agrees with the fields: the 30 types
            // that claim a schema of their own are the same 30 that receive fields below, 180
            // fields in total.
            t.hasBespokeSchema = !t.isBuiltin;
            if (!t.isBuiltin)
                for (int f = 0; f < 6; ++f)
                    t.fields.append({u"field_"_s + QString::number(f), u"Field "_s + QString::number(f)});
            types << t;
        }
        co_return types;
    }
    QCoro::Task<void> saveNoteType(QString, std::optional<QString>, std::optional<QString>, QList<NoteTypeField>,
                                   bool) override
    {
        co_return;
    }
    QCoro::Task<void> refreshOrganisation() override { co_return; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

void printHold_noteTypes(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    // As with the workforce data set, the screen finds its source through a shared holder, so the
    // installation has to come before the screen is constructed.
    NoteTypesSource::holder().install(std::make_unique<BenchNoteTypesSource>());
    {
        // The inner block ends the screen's life before the holder is cleared below. Without it
        // the screen would last until the function returned, after its source had gone.
        NoteTypesScreen screen;
        // Waits for the catalogue to have a value and for the screen to stop being busy, as having
        // the types does not by itself say that the screen has finished its work.
        benchhold::printHoldOf(
            state, capture, screen, [&] { return screen.types().has_value() && !screen.isBusy(); }, "note types");
    }
    // Leaves the holder without the bench's source, so that a benchmark run later in the same
    // process does not pick it up.
    NoteTypesSource::holder().reset();
}
BENCHMARK(printHold_noteTypes)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The scheduler's rules as the organisation starts with them, printed from the priorities screen.
class BenchPrioritiesSource final : public PrioritySettingsSource
{
public:
    // Uses the application's own builder in place of a list written here, so the printed rules
    // follow any change to the defaults.
    QCoro::Task<QList<PriorityConfig>> fetchPriorityConfigs() override
    {
        co_return prioritysettings::buildDefaultPriorityConfigs();
    }
    QCoro::Task<void> saveRuleOrder(QList<PriorityConfig>) override { co_return; }
    QCoro::Task<OrgFeatureToggles> getOrgFeatureToggles() override { co_return OrgFeatureToggles{}; }
    // Echoes the toggles it is given, so a caller sees its change accepted, though a later read
    // still gives the defaults.
    QCoro::Task<OrgFeatureToggles> updateOrgFeatureToggles(OrgFeatureToggles toggles) override { co_return toggles; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

void printHold_rotaPriorities(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchPrioritiesSource source;
    PrioritySettingsScreen screen(nullptr, &source);
    benchhold::printHoldOf(
        state, capture, screen, [&] { return !screen.isLoading(); }, "priorities");
}
BENCHMARK(printHold_rotaPriorities)->Unit(benchmark::kMillisecond)->Iterations(3);

/// Five years of statutory notifications (600) and 150 duty-of-candour records.
class BenchNotificationsSource final : public NotificationsRegisterSource
{
public:
    /// Notifications still to be filed on the deadline board, each a card (none: the board is empty).
    int outstanding = 0;

    // Reads the outstanding member at the time of the call, so it has to be set before a screen
    // loads. At its default of 0 the loop does not run and the board comes back dated but empty.
    QCoro::Task<NotificationDueBoard> dueBoard() override
    {
        NotificationDueBoard board;
        board.asAt = QDate(2026, 3, 1);
        for (int i = 0; i < outstanding; ++i) {
            RegulatoryNotification n;
            // The "o" prefix keeps these ids apart from the "n" ids of the notifications list, so
            // an outstanding entry cannot be mistaken for a filed one.
            n.id = u"o"_s + QString::number(i);
            n.authority = u"cqc"_s;
            n.notificationType = u"serious_injury"_s;
            n.label = u"Notification of a serious injury to a person using the service"_s;
            const QDate day = QDate(2026, 2, 1).addDays(i % 28);
            n.eventAt = UkWallClock::at(day, QTime(14, 30));
            n.identifiedAt = UkWallClock::at(day, QTime(15, 0));
            n.deadlineAt = UkWallClock::at(day.addDays(1), QTime(15, 0));
            n.deadlineBasis = u"Without delay: regulation 18(1) and (2)(a)"_s;
            n.status = u"draft"_s;
            board.overdue << NotificationDueEntry{n, -1 - i, u"overdue"_s};
        }
        co_return board;
    }
    QCoro::Task<QList<RegulatoryNotification>> notifications() override
    {
        static const QStringList kinds{u"death"_s, u"serious_injury"_s, u"abuse_allegation"_s, u"police_incident"_s};
        QList<RegulatoryNotification> all;
        // One notification every third day, from 1 January 2021 to 3 December 2025 (599 * 3 =
        // 1,797 days later). Every third goes to the local authority, 200 in all, and the
        // remaining 400 to cqc.
        for (int i = 0; i < 600; ++i) {
            RegulatoryNotification n;
            n.id = u"n"_s + QString::number(i);
            n.authority = i % 3 ? u"cqc"_s : u"local_authority"_s;
            n.notificationType = kinds.at(i % kinds.size());
            n.label = u"Notification of a serious injury to a person using the service"_s;
            const QDate day = QDate(2021, 1, 1).addDays(3 * i);
            n.eventAt = UkWallClock::at(day, QTime(14, 30));
            n.identifiedAt = UkWallClock::at(day, QTime(15, 0));
            n.deadlineAt = UkWallClock::at(day.addDays(1), QTime(15, 0));
            n.status = i % 10 ? u"submitted"_s : u"draft"_s;
            // The same test as for the status, so the two agree: a draft has no submission time,
            // channel or reference. Number 10 is one of the 60 drafts; number 11 is submitted at
            // 17:00 on the day of the event, ahead of its deadline at 15:00 on the next, with the
            // reference CQC-100011.
            if (i % 10) {
                n.submittedAt = UkWallClock::at(day, QTime(17, 0));
                n.submissionChannel = u"portal"_s;
                n.externalReference = u"CQC-"_s + QString::number(100000 + i);
            }
            n.retainUntil = day.addYears(8);
            all << n;
        }
        co_return all;
    }
    // Supplies the 150 candour records. allCandourRecords below returns an empty list, so this
    // board is the one place from which a screen on this source can get them.
    QCoro::Task<DutyOfCandourBoard> outstandingCandour() override
    {
        DutyOfCandourBoard board;
        board.asAt = QDate(2026, 3, 1);
        for (int i = 0; i < 150; ++i) {
            DutyOfCandourRecord r;
            r.id = u"d"_s + QString::number(i);
            r.notifiableSafetyIncident = true;
            // Twelve days apart, the records run from 1 February 2021 to 25 December 2025 (149 *
            // 12 = 1,788 days later), much the same span as the notifications.
            const QDate day = QDate(2021, 2, 1).addDays(12 * i);
            r.identifiedAt = UkWallClock::at(day, QTime(10, 0));
            r.relevantPerson = u"Margaret Ellis"_s;
            r.relevantPersonRelationship = u"Daughter"_s;
            r.notifiedAt = UkWallClock::at(day.addDays(1), QTime(11, 0));
            r.notificationMethod = u"in_person"_s;
            // Copies the time set two lines earlier, so it has to stay below that assignment or
            // the apology would have no time.
            r.apologyGivenAt = r.notifiedAt;
            r.accountProvidedAt = UkWallClock::at(day.addDays(3), QTime(11, 0));
            r.enquiriesOffered = true;
            r.notes = u"Met with the family at the client's home; the written account followed by post"_s;
            board.records << r;
        }
        co_return board;
    }
    // The remaining calls return empty values or finish at once and keep nothing. A reload
    // therefore brings back the same records, which makes the holds before and after it
    // comparable.
    QCoro::Task<QList<HandoverNoteModel>> recentNotes(int) override { co_return QList<HandoverNoteModel>(); }
    QCoro::Task<NotificationSuggestions> suggestionsForNote(QString) override { co_return NotificationSuggestions{}; }
    QCoro::Task<PrefilledNotificationForm> form(QString) override { co_return PrefilledNotificationForm{}; }
    QCoro::Task<void> markDue(QString) override { co_return; }
    QCoro::Task<void> recordSubmission(QString, QString, QDateTime, QString) override { co_return; }
    QCoro::Task<void> markNotReportable(QString, QString) override { co_return; }
    QCoro::Task<void> recordAcknowledgement(QString, QString) override { co_return; }
    QCoro::Task<void> create(RegulatoryNotificationDraft) override { co_return; }
    QCoro::Task<void> createFromNote(QString, RegulatoryNotificationDraft) override { co_return; }
    QCoro::Task<QList<DutyOfCandourRecord>> allCandourRecords() override { co_return QList<DutyOfCandourRecord>(); }
    QCoro::Task<void> createCandourRecord(DutyOfCandourDraft) override { co_return; }
    QCoro::Task<void> updateCandourRecord(QString, CandourStepUpdate) override { co_return; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

/// The notifications register, then the duty-of-candour records on the same letterhead: both reach the
/// preview.
void printHold_statutoryNotifications(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchNotificationsSource source;
    // This screen takes its source by reference, so the source again has to be declared first and
    // outlive it.
    RegulatoryNotificationsScreen screen(source);
    benchhold::printHoldOf(
        state, capture, screen, [&] { return screen.printAction()->isEnabled(); }, "register", 2, 100);
}
BENCHMARK(printHold_statutoryNotifications)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The register hosted as the application hosts it, in the app bar's scope: made, shown and filled, with the
/// longest hold of that load.
struct HostedNotificationsRegister
{
    // Holds the layout, controller and scope as children, which Qt deletes with it. The screen
    // member beside it is a plain pointer that this struct never deletes, and the source handed to
    // the constructor has to outlive the whole object.
    QWidget host;
    RegulatoryNotificationsScreen *screen = nullptr;
    benchhold::Hold loaded;

    explicit HostedNotificationsRegister(NotificationsRegisterSource &source)
    {
        auto *layout = new QVBoxLayout(&host);
        auto *controller = new ShellAppBarController(&host);
        auto *scope = new ShellAppBarScope(controller, &host);
        layout->addWidget(scope);
        host.resize(1280, 900);
        // The host, layout and scope are built before this call, so the hold covers the making of
        // the screen, its placing in the scope, the first show and the load. The ready test
        // dereferences the pointer that the first function sets, so it may not run before that
        // function.
        loaded = benchhold::measureHold(
            [&] {
                screen = new RegulatoryNotificationsScreen(source);
                scope->setScreen(screen);
                host.show();
            },
            [&] { return screen->printAction()->isEnabled(); }, 300);
        // A negative time is treated as a load that never completed, and it must not be reported
        // as a figure.
        if (loaded.wallMs < 0)
            throw std::runtime_error("the register did not load");
    }

    /// The print action switched off and on, which lays the whole page out again.
    benchhold::Hold relayOut()
    {
        // Both calls take effect only if the action starts out enabled, since QAction ignores a
        // call that leaves its state as it was. The constructor has waited for just that, and the
        // pair leaves the action enabled again for the print that follows.
        return benchhold::measureHold(
            [&] {
                screen->printAction()->setEnabled(false);
                screen->printAction()->setEnabled(true);
            },
            [] { return true; });
    }
};

/// What the register's first print holds apart from the print: the page (its lists of the 750 records, and
/// the open card) hosted as the application hosts it, in the app bar's scope, and its print action switched
/// off and on again once loaded, which lays the whole page out again ("first_change_cpu_ms"); then the print
/// ("print_cpu_ms", the first of them after that change), and the same change after a reload
/// ("change_after_reload_cpu_ms"); the longest holds of the load and of that reload beside them.
void statutoryNotificationsFirstChange(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchNotificationsSource source;
    // The load: the screen made, shown and filled, until its page is laid out ("load_hold_ms").
    HostedNotificationsRegister hosted(source);
    RegulatoryNotificationsScreen *screen = hosted.screen;
    const benchhold::Hold loaded = hosted.loaded;
    // The order inside the loop is the point of the measure. The change comes before the print, so
    // the cost of laying the page out is counted on its own and not within the print. A second
    // pass would no longer see a first change, hence the single iteration set at the registration.
    for (auto _ : state) {
        state.counters["load_hold_ms"] = double(loaded.wallMs);
        state.counters["load_cpu_ms"] = loaded.cpuMs;
        const benchhold::Hold change = hosted.relayOut();
        // Remembers how many documents have been printed so far, so that the wait counts new ones:
        // from 0 it waits for 2, and from 2 it would wait for 4. The preview must also be showing,
        // as the count alone does not prove that it opened.
        const int printed = capture.printer().printed();
        const benchhold::Hold print = benchhold::measureHold(
            [&] { screen->printAction()->trigger(); },
            [&] { return capture.printer().printed() >= printed + 2 && capture.printer().previewShown(); });
        state.counters["first_change_cpu_ms"] = change.cpuMs;
        state.counters["print_cpu_ms"] = print.cpuMs;
        // A reload builds the page afresh: its first change after it lays everything out again.
        capture.printer().closePreview();
        const benchhold::Hold reloaded =
            benchhold::measureHold([&] { screen->reload(); }, [&] { return !screen->isLoading(); }, 300);
        if (reloaded.wallMs < 0)
            throw std::runtime_error("the register did not reload");
        state.counters["reload_hold_ms"] = double(reloaded.wallMs);
        state.counters["reload_cpu_ms"] = reloaded.cpuMs;
        const benchhold::Hold again = hosted.relayOut();
        state.counters["change_after_reload_cpu_ms"] = again.cpuMs;
    }
}
BENCHMARK(statutoryNotificationsFirstChange)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The deadline board's entries stay cards (with their deadlines and actions): the longest hold of the
/// load and of the first change with so many notifications outstanding, beside the 600 filed and the 150
/// candour records.
void statutoryNotificationsOutstandingCards(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchNotificationsSource source;
    // Has to be set before the next line, because constructing the hosted register loads the board
    // at once; set afterwards, the board would have been read while empty.
    source.outstanding = int(state.range(0));
    HostedNotificationsRegister hosted(source);
    const benchhold::Hold loaded = hosted.loaded;
    for (auto _ : state) {
        const benchhold::Hold change = hosted.relayOut();
        state.counters["load_hold_ms"] = double(loaded.wallMs);
        state.counters["load_cpu_ms"] = loaded.cpuMs;
        state.counters["first_change_cpu_ms"] = change.cpuMs;
    }
}
// Each argument is a run of its own with a fresh host and source, at 10, 30 and 60 cards. The
// filed notifications and candour records stay the same, so a difference between the runs points
// to the number of cards.
BENCHMARK(statutoryNotificationsOutstandingCards)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(10)
    ->Arg(30)
    ->Arg(60);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
