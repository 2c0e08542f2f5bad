// The prints of one record, each from its own page the application's whole way (the rows, the layout,
// the preview opened over the document), on a record as large as a busy provider keeps: a care note with
// long texts and a full body map, that note's edit history of 300 changes, one staff member's timesheet of
// a month of double shifts, a sleep-in night of 40 awake periods, one client's 300 important dates, one
// staff member's contractual particulars and a live-in worker's 80 daily-average agreements.
// Each reports the longest the window's thread was held while it ran (bench/run_print_hold.sh lists
// every print's). Aim: no hold over 50 ms.
#include "app/models/attendance/awake_period_records.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/important_date_model.h"
#include "app/models/service_user_model.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/models/employee_model.h"
#include "app/models/rota/live_in_agreement.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/ui/screens/care_notes/handover_note_audit_screen.h"
#include "app/ui/screens/care_notes/handover_note_detail_screen.h"
#include "app/ui/screens/care_notes/handover_note_source.h"
#include "app/ui/screens/compliance/contracts_list_screen.h"
#include "app/ui/screens/compliance/contracts_source.h"
#include "app/ui/screens/compliance/data_protection_source.h"
#include "app/ui/screens/compliance/live_in_agreements_screen.h"
#include "app/ui/screens/leave_availability/important_dates_manager_screen.h"
#include "app/ui/screens/leave_availability/important_dates_source.h"
#include "app/ui/screens/timesheets/sleep_in_awake_periods_screen.h"
#include "app/ui/screens/timesheets/sleep_in_source.h"
#include "app/ui/screens/timesheets/timesheet_detail_dialog.h"
#include "app/ui/screens/timesheets/timesheets_source.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/widget_bench_main.h"
#include "bench/support/window_hold.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

/// A wire text: `stem` and the number.
std::string benchWire(const QString &stem, int n)
{
    // The JSON library takes std::string, not QString, hence the conversion. An empty stem gives
    // the bare number, which is how the history entries get their ids.
    return QString(stem + QString::number(n)).toStdString();
}

/// A paragraph of a care record's free text, `words` long.
QString recordProse(int words, int seed)
{
    // Built once and shared by later calls, since the fixtures ask for many hundreds of
    // paragraphs.
    static const QStringList vocabulary{
        u"resident"_s,   u"settled"_s,     u"after"_s,  u"breakfast"_s, u"walked"_s,     u"with"_s,    u"frame"_s,
        u"to"_s,         u"the"_s,         u"lounge"_s, u"reported"_s,  u"pain"_s,       u"in"_s,      u"left"_s,
        u"hip"_s,        u"paracetamol"_s, u"given"_s,  u"as"_s,        u"prescribed"_s, u"family"_s,  u"informed"_s,
        u"by"_s,         u"phone"_s,       u"skin"_s,   u"checked"_s,   u"no"_s,         u"redness"_s, u"fluids"_s,
        u"encouraged"_s, u"and"_s,         u"taken"_s,  u"well"_s};
    QStringList out;
    out.reserve(words);
    // The step of 7 shares no factor with the 32 words, so a paragraph goes through the whole
    // vocabulary before it repeats. Seed 1 picks entries 1, 8 and 15: "settled the paracetamol".
    // The same length and seed give the same text on each run. The seed must not be negative, or
    // the remainder could become a negative index.
    for (int i = 0; i < words; ++i)
        out << vocabulary.at((i * 7 + seed) % vocabulary.size());
    return out.join(u' ');
}

/// An incident with every free-text field written at length, a body map of 60 markers and three
/// countersignatures.
HandoverNoteModel longIncident()
{
    // Markers alternate between the two views, 30 on each. The factors keep both coordinates
    // between 0 and 1 for all 60: the last marker, m = 59, lands at x 0.867 and y 0.935. Raising
    // the count to 70 would push y past 1.
    Json markers = Json::array();
    for (int m = 0; m < 60; ++m)
        markers.push_back({{"view", m % 2 ? "front" : "back"},
                           {"x", 0.1 + 0.013 * m},
                           {"y", 0.05 + 0.015 * m},
                           {"note", recordProse(12, m).toStdString()}});
    // A braced list whose items are all pairs starting with a string becomes a JSON object, so the
    // layout of the braces matters here. The five texts come to 1,970 words, and the marker notes
    // add another 720.
    Json details = {{"incident_type", "fall"},
                    {"description", recordProse(900, 1).toStdString()},
                    {"immediate_action_taken", recordProse(400, 2).toStdString()},
                    {"injuries", recordProse(250, 3).toStdString()},
                    {"witnesses", recordProse(120, 4).toStdString()},
                    {"follow_up_actions", recordProse(300, 5).toStdString()},
                    {"markers", markers}};
    Json signatures = Json::array();
    for (int s = 0; s < 3; ++s)
        signatures.push_back(
            {{"staff_id", benchWire(u"srv-e"_s, s)},
             {"staff_name", benchWire(u"Signer "_s, s)},
             {"signed_at", QString(u"2024-03-09T1"_s + QString::number(s) + u":30:00Z"_s).toStdString()}});
    // The id is the one both note screens are opened with and the one the history entries carry as
    // note_id, so change them together.
    const Json note = {{"id", "note-123456789"},
                       {"organisation_id", "o"},
                       {"note_type", "incident"},
                       {"author_type", "staff"},
                       {"author_id", "srv-e1"},
                       {"created_at", "2024-03-09T10:00:00Z"},
                       {"updated_at", "2024-03-09T18:00:00Z"},
                       {"follow_up_required", true},
                       {"follow_up_frequency", "daily"},
                       {"follow_up_next_due_at", "2024-03-10T10:00:00Z"},
                       {"handover_signatures", signatures},
                       {"details", details}};
    // Going through the wire format means the model is filled by its own parser, so the keys above
    // have to match what that parser reads.
    return HandoverNoteModel::fromJson(note);
}

/// 300 edits of that note, each keeping what the note said before at length.
QList<HandoverNoteAuditEntryModel> longHistory()
{
    QList<HandoverNoteAuditEntryModel> entries;
    for (int i = 0; i < 300; ++i) {
        // Each entry keeps 110 words of earlier text, 33,000 over the whole history. One entry in
        // ten is an AI summary, namely numbers 9, 19 and so on, which makes 30 of them. Actor id
        // and name use the same remainder, so u3 is Office 3 throughout.
        const Json entry = {{"id", benchWire(QString(), i)},
                            {"note_id", "note-123456789"},
                            {"action_type", i % 10 == 9 ? "ai_summarised" : "updated"},
                            {"actor_type", "office_staff"},
                            {"actor_id", benchWire(u"u"_s, i % 7)},
                            {"actor_name", benchWire(u"Office "_s, i % 7)},
                            {"occurred_at", QDateTime(QDate(2024, 3, 9), QTime(10, 0), QTimeZone::utc())
                                                .addSecs(600 * i)
                                                .toString(Qt::ISODate)
                                                .toStdString()},
                            {"previous_details",
                             {{"description", recordProse(60, i).toStdString()},
                              {"immediate_action_taken", recordProse(30, i + 1).toStdString()},
                              {"injuries", recordProse(20, i + 2).toStdString()}}}};
        entries << HandoverNoteAuditEntryModel::fromJson(entry);
    }
    return entries;
}

// Stands in for the note service on both the detail page and the history page. Its data calls
// answer from memory without waiting on anything, so no network time enters the figures. Printing
// is the exception: it goes on to the real report service, because that is the work to be
// measured.
class BenchNoteSource final : public HandoverNoteSource
{
public:
    // Both members are built when the source is constructed, before any screen exists, so
    // generating the long texts stays outside the measured print.
    HandoverNoteModel shown = longIncident();
    QList<HandoverNoteAuditEntryModel> history = longHistory();

    // Hands out a copy, so the caller can take over its result while the member stays whole for a
    // later load.
    QCoro::Task<HandoverNoteModel> note(QString) override { co_return HandoverNoteModel(shown); }
    QCoro::Task<QList<HandoverNotePhotoModel>> photos(QString) override { co_return QList<HandoverNotePhotoModel>(); }
    QCoro::Task<QList<HandoverNoteAuditEntryModel>> auditLog(QString) override
    {
        co_return QList<HandoverNoteAuditEntryModel>(history);
    }
    QCoro::Task<std::optional<QString>> sectorText() override { co_return std::optional<QString>(u"care"_s); }
    QCoro::Task<bool> summariesEnabled() override { co_return false; }
    // The request and the name come in by value because a coroutine may still be running after the
    // calling statement has ended; by-value parameters live in its frame, where a reference could
    // dangle. They are then moved on, which avoids copying a large report.
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
    // A fixed clock, noon on the day after the note was written, keeps anything the page derives
    // from the current time the same on each run.
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 10), QTime(12, 0)); }
};

/// One care note's print from its detail page.
void printHold_careNote(benchmark::State &state)
{
    // Order matters in this function and the ones like it: locals are destroyed in reverse, so the
    // directory, the capture and the source outlive the screen, which holds the source by pointer.
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchNoteSource source;
    HandoverNoteDetailScreen screen(u"note-123456789"_s, &source);
    // The lambda is this page's test for being ready to print: its print action is enabled once
    // there is something to print.
    benchhold::printHoldOf(
        state, capture, screen, [&] { return screen.printAction()->isEnabled(); }, "note");
}
// A set number of iterations replaces the library's own choice, which would otherwise repeat the
// run until it had gathered enough time.
BENCHMARK(printHold_careNote)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The note's edit history of 300 changes, printed from its history page.
void printHold_careNoteHistory(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchNoteSource source;
    HandoverNoteAuditScreen screen(u"note-123456789"_s, HandoverNoteType::incident, u"incident"_s, &source);
    // Readiness is read from the page's load here: the content state means that the history has
    // arrived.
    benchhold::printHoldOf(
        state, capture, screen, [&] { return screen.load()->state() == ScreenLoad::State::content; }, "history");
}
BENCHMARK(printHold_careNoteHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

/// One staff member's month of two shifts a day, every line adjusted with a reason.
class BenchTimesheetSource final : public TimesheetsSource
{
public:
    // Builds 62 entries, an early shift from 07:00 to 14:00 and a late one from 14:00 to 21:00 on
    // each of 31 days. The sheet's totals are summed in the same loop, so they agree with the
    // lines however the numbers are changed.
    BenchTimesheetSource()
    {
        sheet.id = u"ts1"_s;
        sheet.staffId = u"srv-emp1"_s;
        sheet.staffName = u"Amelia Hughes"_s;
        sheet.periodStart = QDate(2025, 3, 1);
        sheet.periodEnd = QDate(2025, 3, 31);
        sheet.status = TimesheetStatus::draft;
        for (int day = 0; day < 31; ++day) {
            for (int part = 0; part < 2; ++part) {
                TimesheetEntry e;
                e.id = u"te%1-%2"_s.arg(day).arg(part);
                e.siteName = u"Client %1, Mill Lane"_s.arg(day % 9);
                e.shiftStartsAt = QDateTime(sheet.periodStart.addDays(day), QTime(part ? 14 : 7, 0));
                e.shiftEndsAt = e.shiftStartsAt.addSecs(7 * 3600);
                e.breakMinutes = 30;
                e.scheduledMinutes = 420;
                // The minutes of a line have to fit together. Day 3 works 428 against 420
                // scheduled, a variance of 8, which is what the formula for varianceMinutes gives.
                // The computed payable time is 420 less the 30-minute break, 390; the adjustment
                // to 400 replaces it as the payable figure.
                e.actualMinutes = 425 + day % 5;
                e.computedPayableMinutes = 390;
                e.adjustedMinutes = 400;
                e.adjustmentReason = u"Stayed on for the handover; confirmed by the senior on shift"_s;
                e.payableMinutes = 400;
                e.varianceMinutes = 5 + day % 5;
                e.allowancePence = part ? 150 : 0;
                e.shiftType = part ? u"sleep_in"_s : u"standard"_s;
                sheet.entries.append(e);
                sheet.scheduledMinutes += 420;
                // The actual time is optional in the model, and reading it is valid because it was
                // set a few lines above.
                sheet.actualMinutes += *e.actualMinutes;
                sheet.payableMinutes += 400;
            }
        }
        // Taken from the finished totals, so it must follow the loop: 26,470 actual less 26,040
        // scheduled is 430 minutes, the same as the sum of the lines' own variances.
        sheet.varianceMinutes = sheet.actualMinutes - sheet.scheduledMinutes;
    }
    TimesheetPeriod sheet;
    QCoro::Task<TimesheetPeriod> timesheet(QString) override { co_return TimesheetPeriod(sheet); }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

// The dialog is opened over a parent window and waited for by hand, then its button is clicked
// under measurement. The window is declared before the dialog so that the dialog goes first on the
// way out; a parent destroyed earlier would try to delete a child that lives on the stack.
void printHold_timesheet(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchTimesheetSource source;
    QWidget window;
    window.resize(1280, 900);
    window.show();
    TimesheetDetailDialog dialog(u"ts1"_s, source, &window);
    dialog.show();
    // Loading finishes through the event loop, so the timesheet is not there straight after show.
    // Clicking a disabled button does nothing, which would leave no print to measure; throwing
    // stops the run instead of reporting such a figure.
    if (!benchhold::waitUntil([&] { return dialog.timesheet().has_value() && dialog.printButton()->isEnabled(); }))
        throw std::runtime_error("the timesheet did not load");
    benchhold::holdsOf(state, capture, [&] { dialog.printButton()->click(); });
}
BENCHMARK(printHold_timesheet)->Unit(benchmark::kMillisecond)->Iterations(3);

/// A sleep-in night of 40 awake periods, each with its reason.
class BenchNightSource final : public SleepInSource
{
public:
    QCoro::Task<AwakeSummary> summary(QString) override
    {
        AwakeSummary night;
        const QDateTime from(QDate(2026, 5, 4), QTime(22, 0));
        // Periods start 12 minutes apart and last 10, leaving 2-minute gaps, so none overlap. The
        // first starts at 22:00 and the last ends at 05:58 the next morning.
        for (int i = 0; i < 40; ++i) {
            AwakePeriod p;
            p.id = u"p"_s + QString::number(i);
            p.startedAt = from.addSecs(i * 720);
            p.endedAt = p.startedAt.addSecs(600);
            p.isWorking = i % 6 != 5;
            p.reason = u"Resident called; repositioned, offered fluids and settled again"_s;
            p.source = i % 3 ? u"carer"_s : u"admin"_s;
            night.periods << p;
            // Only working periods count towards the total. Every sixth one, starting with number
            // 5, is not working, so 34 of the 40 count and the night comes to 340 minutes. The 10
            // here must follow the 600 seconds above.
            night.awakeMinutes += p.isWorking ? 10 : 0;
        }
        night.isComplete = true;
        co_return night;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

void printHold_sleepInNight(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchNightSource source;
    // The date is the evening on which the source's night begins, so the page heading and the
    // periods belong to the same shift.
    SleepInAwakePeriodsScreen screen({.shiftId = u"shift1"_s,
                                      .staffId = u"srv-emp1"_s,
                                      .title = u"Amelia Hughes · Sleep-in"_s,
                                      .date = QDate(2026, 5, 4)},
                                     nullptr, &source);
    benchhold::printHoldOf(
        state, capture, screen, [&] { return screen.printAction()->isEnabled(); }, "night");
}
BENCHMARK(printHold_sleepInNight)->Unit(benchmark::kMillisecond)->Iterations(3);

/// One client's 300 important dates, each with its requirement and two staff assigned.
class BenchDatesSource final : public ImportantDatesSource
{
public:
    // Filled by the benchmark before the screen is constructed, so whenever the screen loads it
    // finds the complete list.
    QList<ImportantDateModel> dates;
    QCoro::Task<QList<ImportantDateModel>> getImportantDates(QString) override
    {
        co_return QList<ImportantDateModel>(dates);
    }
    // Create and update echo the date back without storing it, and delete does nothing, so the
    // list stays at 300 whatever is called.
    QCoro::Task<ImportantDateModel> createImportantDate(QString, ImportantDateModel date) override { co_return date; }
    QCoro::Task<ImportantDateModel> updateImportantDate(QString, ImportantDateModel date) override { co_return date; }
    QCoro::Task<void> deleteImportantDate(QString, QString) override { co_return; }
    QCoro::Task<QList<OrgImportantDate>> getOrgImportantDates(QDate, QDate) override
    {
        co_return QList<OrgImportantDate>();
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

void printHold_importantDates(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchDatesSource source;
    for (int i = 0; i < 300; ++i) {
        const QDate day = QDate(2026, 1, 1).addDays(i);
        // One date a day from 1 January to 27 October 2026. Every fourth has an end two days later
        // and the rest have none, so both single days and ranges are laid out. The two assigned
        // staff are neighbours and never the same person: date 19 gets e19 and e20.
        source.dates << ImportantDateModel(
            {.id = u"d"_s + QString::number(i),
             .date = QDateTime(day, QTime(0, 0)),
             .endDate = i % 4 ? std::nullopt : std::optional(QDateTime(day.addDays(2), QTime(0, 0))),
             .type = i % 3 ? u"Appointment"_s : u"Birthday"_s,
             .description = u"Hospital follow-up with the physiotherapist; bring the walking frame"_s,
             .requirement = i % 2 ? u"Nurse Only"_s : u"Driver needed"_s,
             .assignedStaffIds = {u"e"_s + QString::number(i % 20), u"e"_s + QString::number(i % 20 + 1)}});
    }
    ServiceUserModel::Fields f;
    f.id = u"c1"_s;
    f.name = u"Rose House"_s;
    ImportantDatesManagerScreen screen(
        ServiceUserModel(f), [] {}, nullptr, &source);
    // Waiting for the exact count means the print starts with the full list in place. It must be
    // changed together with the loop that fills the dates.
    benchhold::printHoldOf(
        state, capture, screen, [&] { return screen.dates().size() == 300; }, "dates", 1, 100);
}
BENCHMARK(printHold_importantDates)->Unit(benchmark::kMillisecond)->Iterations(3);

/// One staff member's contractual particulars, printed from their contract page.
class BenchContractsSource final : public ContractsSource
{
public:
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

// The employee's details are handed to the page in its constructor and the source overrides
// nothing but printing, so there is no load to wait for and the print is triggered as soon as the
// page is shown.
void printHold_contract(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchContractsSource source;
    EmployeeModel::Fields f;
    f.id = u"e1"_s;
    f.name = u"Amelia Hughes"_s;
    f.role = u"Senior Carer"_s;
    f.startDate = QDateTime(QDate(2019, 4, 1), QTime(0, 0));
    f.employmentType = u"permanent"_s;
    f.hourlyRate = 13.25;
    f.overtimeThresholdHours = 40;
    f.overtimeMultiplier = 1.5;
    f.annualLeaveEntitlement = 28;
    f.email = u"amelia.hughes@example.org"_s;
    f.phone = u"+44 7700 900123"_s;
    f.address = u"12 Mill Lane, Leeds LS1 4AB"_s;
    f.holidays = {QDateTime(QDate(2026, 5, 4), QTime(0, 0))};
    ContractManager page(EmployeeModel(f), source);
    page.resize(1280, 900);
    page.show();
    benchhold::holdsOf(state, capture, [&] { page.printAction()->trigger(); });
}
BENCHMARK(printHold_contract)->Unit(benchmark::kMillisecond)->Iterations(3);

/// A live-in worker's agreements over years: 80 of them, each with its note.
class BenchLiveInSource final : public DataProtectionSource
{
public:
    // The data protection calls answer with default or empty values, since this benchmark uses the
    // source for its agreements and for printing.
    QCoro::Task<DpiaFacts> dpiaFacts() override { co_return DpiaFacts{}; }
    QCoro::Task<QList<PolicyDocument>> policyHistory() override { co_return QList<PolicyDocument>(); }
    QCoro::Task<CareRecordDisposalReport> careRecordDisposals() override { co_return CareRecordDisposalReport{}; }
    QCoro::Task<PolicyDraft> policyDraft() override { co_return PolicyDraft{}; }
    QCoro::Task<PolicyDocument> adoptPolicyDocument(QString, QString, QString) override { co_return PolicyDocument{}; }
    QCoro::Task<RetentionSchedule> retentionSchedule() override { co_return RetentionSchedule{}; }
    QCoro::Task<OrgLegalHold> organisationHold() override { co_return OrgLegalHold{}; }
    QCoro::Task<OrgLegalHold> setOrganisationHold(bool, std::optional<QString>) override { co_return OrgLegalHold{}; }
    QCoro::Task<QList<LiveInAgreement>> liveInAgreements(QString) override
    {
        QList<LiveInAgreement> all;
        for (int i = 0; i < 80; ++i) {
            LiveInAgreement a;
            a.id = u"a"_s + QString::number(i);
            // The agreed time cycles through six values from 420 to 495 minutes, so neighbouring
            // agreements differ.
            a.agreedDailyMinutes = 420 + 15 * (i % 6);
            a.effectiveFrom = QDate(2020, 1, 1).addDays(30 * i);
            a.agreedOn = a.effectiveFrom.addDays(-7);
            // Each agreement ends the day before the next begins: the first runs from 1 to 30
            // January 2020 and the second starts on the 31st. The last, from 28 June 2026, is left
            // open as the one still in force, so the periods have neither gaps nor overlaps.
            if (i < 79)
                a.effectiveTo = a.effectiveFrom.addDays(29);
            a.notes = u"Reviewed with the worker and the client's family; breaks agreed as in the care plan"_s;
            all << a;
        }
        co_return all;
    }
    QCoro::Task<LiveInAgreement> createLiveInAgreement(QString, qint64, QDate, QDate, std::optional<QDate>,
                                                       std::optional<QString>) override
    {
        co_return LiveInAgreement{};
    }
    QCoro::Task<LiveInAgreement> endLiveInAgreement(QString, QDate) override { co_return LiveInAgreement{}; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

void printHold_liveInAgreements(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchLiveInSource source;
    LiveInAgreementsScreen screen(u"srv-e1"_s, u"Amelia Hughes"_s, nullptr, &source);
    // The agreements are an optional that stays empty until the load has delivered, so having a
    // value is the sign that the list can be printed.
    benchhold::printHoldOf(
        state, capture, screen, [&] { return screen.agreements().has_value(); }, "agreements");
}
BENCHMARK(printHold_liveInAgreements)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Widgets need a QApplication before the first one is constructed, and the library's stock
    // main creates none, so the start goes through the shared widget entry point.
    return benchkit::widgetBenchMain(argc, argv);
}
