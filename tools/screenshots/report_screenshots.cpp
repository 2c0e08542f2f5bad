// Writes pictures of printed reports (pages of a staff register, the rota grid and list, through
// pdftoppm) and of the print preview, light and dark, when TAVRIN_SCREENSHOT_DIR names a folder;
// otherwise skipped. Used to look at them, not to check them.
#include "app/models/employee_model.h"
#include "app/models/staff_request_models.h"
#include "app/services/core/reports/availability_request_rows.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/core/reports/rota_report_rows.h"
#include "app/services/reports/pdf_report_renderer.h"
#include "app/services/theme_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/reports/print_preview_dialog.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "platform/stores/memory_preference_store.h"

#include "tests/support/run_task.h"
#include "tests/ui/reports/poppler_tools.h"
#include "tests/ui/reports/report_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// Renders the chosen pages of `pdf` at 80 dpi to dir/name-<page>.png.
void savePages(const QByteArray &pdf, const QString &dir, const QString &name, const QList<int> &pages)
{
    // The folder and its pages are deleted when this function returns, so the wanted pages are
    // copied out before then.
    QTemporaryDir tmp;
    poppler::renderPages(pdf, tmp.path(), u"p"_s, 80);
    // pdftoppm pads page numbers with zeros to an equal width, so sorting by name gives page order
    // and files[0] is page 1.
    const QStringList files = QDir(tmp.path()).entryList({u"p*.png"_s}, QDir::Files, QDir::Name);
    for (const int page : pages) {
        // Page numbers count from 1 and must not be lower. A page past the end is passed over:
        // with two files, page 3 gives 2 >= 2 and is skipped. A render that produced no files
        // therefore writes no pictures.
        if (page - 1 >= files.size())
            continue;
        const QString target = dir + u'/' + name + u"_page"_s + QString::number(page) + u".png"_s;
        // QFile::copy refuses to overwrite an existing file, so without the removal a second run
        // would keep the pictures of the first.
        QFile::remove(target);
        QFile::copy(tmp.path() + u'/' + files[page - 1], target);
    }
}

// Both rota reports come from the same invented assignments, so the grid and the list can be
// compared shift by shift. Only the title, the headers, the sections and a few layout fields
// depend on `list`.
PdfReportData rotaData(bool list)
{
    // Seven days from Monday 2 March 2026 to Sunday 8 March, the range that the subtitle below
    // spells out by hand. Change both together.
    QList<QDate> days;
    for (int i = 0; i < 7; ++i)
        days.append(QDate(2026, 3, 2).addDays(i));
    // The night pattern ends at an earlier clock time than it starts, so the rota also has shifts
    // that run past midnight.
    const QList<ShiftPattern> patterns{
        ShiftPattern({u"d"_s, u"Day"_s, u"08:00"_s, u"20:00"_s}),
        ShiftPattern({u"n"_s, u"Night"_s, u"20:00"_s, u"08:00"_s, ShiftPattern::defaultColorValue, u"waking_night"_s})};
    const QStringList staff{u"Ann Hughes"_s, u"Bob Price"_s, u"Cara Doyle"_s, u"Dev Patel"_s, u"Eve Khan"_s};
    QList<ServiceUserModel> clients;
    RotaAssignments assignments;
    const QStringList locations{u"North House"_s, u"South Lodge"_s};
    // Counts shifts over all clients and is not reset for each one, giving 12 clients x 7 days x 2
    // patterns = 168. The staff member, the gaps and the doubled shifts all derive from it, which
    // makes the rota varied but the same on every run. The second client starts at n = 14, so with
    // staff[4], Eve Khan.
    int n = 0;
    for (int c = 0; c < 12; ++c) {
        ServiceUserModel::Fields f;
        f.id = u"c%1"_s.arg(c);
        f.name = u"Client %1"_s.arg(QChar(u'A' + c));
        f.location = locations[c % 2];
        clients.append(ServiceUserModel(f));
        for (const QDate &d : days)
            for (const ShiftPattern &p : patterns) {
                EmployeeModel::Fields e;
                e.name = staff[n % staff.size()];
                // Every fourth shift (n = 3, 7, 11 and so on) is left out of the map, so the
                // reports also have unfilled shifts to show. The key is client, date and pattern,
                // as in c0_2026-03-02_d.
                if (n % 4 != 3)
                    assignments.insert(f.id + u'_' + d.toString(u"yyyy-MM-dd"_s) + u'_' + p.id(), EmployeeModel(e));
                // Every sixth shift gets a second worker, under the same key with _1 added,
                // because the plain key would replace the first. These n are even, so they never
                // fall on a gap, where n % 4 is 3. At n = 6 the first worker is staff[1], Bob
                // Price, and the second is staff[8 % 5], Dev Patel.
                if (n % 6 == 0) {
                    e.name = staff[(n + 2) % staff.size()];
                    assignments.insert(f.id + u'_' + d.toString(u"yyyy-MM-dd"_s) + u'_' + p.id() + u"_1"_s,
                                       EmployeeModel(e));
                }
                ++n;
            }
    }
    PdfReportData data;
    data.landscape = true;
    data.subtitle = u"02 Mar - 08 Mar"_s;
    // A fixed time instead of the current one, so that this field does not make the pictures
    // differ between runs.
    data.generatedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    data.orgHeader = reportfixtures::organisation(true);
    if (list) {
        data.title = u"Staff Allocation Report"_s;
        data.headers = {u"Date"_s, u"Client"_s, u"Shift"_s, u"Type"_s, u"Staff"_s};
        data.sections = {
            PdfReportSection{u"All Shifts"_s, rotareport::buildRotaListRows(assignments, clients, days, patterns)}};
        data.emptyMessage = u"No assignments found for this range."_s;
    } else {
        data.title = u"Weekly Care Rota"_s;
        data.firstColumnWidth = 100;
        // The headers and the sections must be built from the same days and patterns, in the same
        // order, or the cells would stand under the wrong columns.
        data.headers = rotareport::buildRotaGridHeaders(days, patterns);
        data.sections = rotareport::buildRotaGridSections(assignments, clients, days, patterns);
    }
    return data;
}

/// A month of one person's availability (with a week of holiday), the shift swaps and the profile
/// change requests, as their registers print them.
void saveRequestReports(const QString &dir)
{
    // The ids am and pm have to match the endings of the map keys written below, since an entry
    // belongs to its pattern through the key alone.
    const QList<ShiftPattern> patterns{ShiftPattern({u"am"_s, u"AM"_s, u"08:00"_s, u"14:00"_s}),
                                       ShiftPattern({u"pm"_s, u"PM"_s, u"14:00"_s, u"20:00"_s})};
    QList<QDate> days;
    AvailabilityMonth map;
    for (int i = 0; i < 31; ++i) {
        const QDate day = QDate(2026, 3, 1).addDays(i);
        days << day;
        // The format has only date parts, so the letters of _am are kept as text and the first key
        // is 2026-03-01_am. The value is false on every third day, starting with the first.
        map.insert(day.toString(u"yyyy-MM-dd_am"_s), i % 3 != 0);
        // On days where i % 4 is 1 (2, 6, 10 March and so on) there is no pm entry at all, which
        // differs from an entry that says false. The month so holds all three cases: 1 March has
        // am false and pm true, 2 March has am true and no pm, 4 March has both false.
        if (i % 4 != 1)
            map.insert(day.toString(u"yyyy-MM-dd_pm"_s), i % 2 == 0);
    }
    PdfReportData availability;
    availability.title = u"Ann Hughes - Availability"_s;
    availability.subtitle = u"March 2026"_s;
    availability.headers = reportrows::buildAvailabilityHeaders(patterns);
    // Both ends count, so the leave covers five days, Monday 16 to Friday 20 March. Days outside
    // it give no label instead of an empty one.
    const reportrows::LeaveLabelLookup leave = [](const QDate &day) -> std::optional<QString> {
        if (day >= QDate(2026, 3, 16) && day <= QDate(2026, 3, 20))
            return u"Holiday"_s;
        return std::nullopt;
    };
    availability.sections = {
        PdfReportSection{QString(), reportrows::buildAvailabilityRows(map, days, leave, patterns)}};
    availability.orgHeader = reportfixtures::organisation(false);
    availability.generatedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    savePages(generateReportPdfFromRaw(availability), dir, u"report_availability"_s, {1});

    // Fills in what the three requests have in common. The people, notes and reasons that depend
    // on how far a request got stay at their defaults here and are set on each request afterwards.
    const auto swap = [](const QString &date, SwapType type, SwapStatus status, const QString &requester) {
        SwapRequestModel r;
        r.requesterEmployeeId = requester;
        r.type = type;
        r.status = status;
        r.shiftDate = date;
        r.shiftSiteName = u"North House"_s;
        r.shiftPatternName = u"Day"_s;
        r.shiftStartTime = u"08:00"_s;
        r.shiftEndTime = u"20:00"_s;
        return r;
    };
    // A colleague has accepted this one but it is not yet approved, so it has an accepting
    // employee and no covering one.
    SwapRequestModel given = swap(u"2026-03-12"_s, SwapType::giveAway, SwapStatus::peerAccepted, u"e1"_s);
    given.acceptedByEmployeeId = u"e2"_s;
    given.note = u"Hospital appointment"_s;
    // An approved direct swap: the partner and the covering employee are both e4, and a night
    // shift is offered in return.
    SwapRequestModel direct = swap(u"2026-03-10"_s, SwapType::direct, SwapStatus::approved, u"e3"_s);
    direct.directPartnerEmployeeId = u"e4"_s;
    direct.coveringEmployeeId = u"e4"_s;
    // Filled by position, so the order of the values has to follow the order of the struct's
    // members.
    direct.offeredShift = {u"2026-03-14"_s, std::nullopt, u"Harbour Road"_s, u"Night"_s, u"20:00"_s, u"08:00"_s};
    direct.responseNote = u"Both agreed"_s;
    // Nobody took this shift over. The cancel reason is a code, not a sentence, so the picture
    // shows what the row builder makes of it.
    SwapRequestModel cancelled = swap(u"2026-03-18"_s, SwapType::giveAway, SwapStatus::cancelled, u"e2"_s);
    cancelled.cancelReason = u"shift_removed"_s;
    // The requests hold only employee ids. Each id used above needs an entry here for its name to
    // be found.
    const QHash<QString, QString> names{
        {u"e1"_s, u"Ann Hughes"_s}, {u"e2"_s, u"Bob Price"_s}, {u"e3"_s, u"Cara Doyle"_s}, {u"e4"_s, u"Dev Patel"_s}};
    PdfReportData swaps;
    swaps.title = u"Shift Swaps"_s;
    // The count is typed by hand and has to agree with the three requests passed to the row
    // builder.
    swaps.subtitle = u"3 requests"_s;
    swaps.landscape = true;
    swaps.headers = {u"Shift date"_s, u"Shift"_s,      u"Requested by"_s,   u"Type"_s,         u"Offered in exchange"_s,
                     u"Status"_s,     u"Covered by"_s, u"Requester note"_s, u"Decision note"_s};
    swaps.sections = {PdfReportSection{QString(), reportrows::buildSwapRequestRows({given, direct, cancelled}, names)}};
    swaps.orgHeader = reportfixtures::organisation(false);
    swaps.generatedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    savePages(generateReportPdfFromRaw(swaps), dir, u"report_shift_swaps"_s, {1});

    // Requested and final values differ only in the phone number, ending in 123 and 124, while the
    // address is approved as asked. One row so holds a changed and an unchanged field.
    ProfileEditRequestModel amended;
    amended.staffFullName = u"Bob Price"_s;
    amended.status = u"amended"_s;
    amended.requestedPhone = u"07700 900123"_s;
    amended.requestedAddress = u"4 Mill Lane, Leeds LS1 4AB"_s;
    amended.finalPhone = u"07700 900124"_s;
    amended.finalAddress = u"4 Mill Lane, Leeds LS1 4AB"_s;
    amended.adminNote = u"Phone number corrected"_s;
    amended.createdAt = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
    amended.decidedAt = QDateTime(QDate(2026, 3, 5), QTime(11, 0));
    // A request still waiting: it has no final values, no admin note and no decision date, and
    // asks only for a new photo.
    ProfileEditRequestModel photo;
    photo.staffFullName = u"Ann Hughes"_s;
    photo.status = u"pending"_s;
    photo.photoWasSubmitted = true;
    photo.createdAt = QDateTime(QDate(2026, 3, 6), QTime(9, 0));
    PdfReportData profiles;
    profiles.title = u"Profile Change Requests"_s;
    profiles.subtitle = u"2 requests · status: all"_s;
    profiles.landscape = true;
    profiles.headers = {u"Staff"_s,  u"Requested"_s, u"Asked for"_s, u"Approved as"_s,
                        u"Status"_s, u"Decided"_s,   u"Admin note"_s};
    profiles.sections = {
        PdfReportSection{QString(), reportrows::buildProfileEditRequestRows({amended, photo}, u"d MMM yyyy"_s)}};
    profiles.orgHeader = reportfixtures::organisation(false);
    profiles.generatedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    savePages(generateReportPdfFromRaw(profiles), dir, u"report_profile_requests"_s, {1});
}

TEST(ReportScreenshots, WritesPicturesWhenAsked)
{
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    // Tested before any report is built, because each PDF picture depends on these tools.
    if (!poppler::available())
        GTEST_SKIP() << "poppler-utils missing";
    PdfReportData staff = reportfixtures::reportData({reportfixtures::staffSection(60, u"North House"_s)});
    staff.orgHeader = reportfixtures::organisation(true);
    // Kept in a variable because the print preview further down shows the same PDF.
    const QByteArray staffPdf = generateReportPdfFromRaw(staff);
    savePages(staffPdf, dir, u"report_staff_register"_s, {1, 2});
    savePages(generateReportPdfFromRaw(rotaData(false)), dir, u"report_rota_grid"_s, {1});
    savePages(generateReportPdfFromRaw(rotaData(true)), dir, u"report_rota_list"_s, {1});

    // The Staff Details rows as the staff register prints them: sites from the server, a half-hour
    // contract, and names with emoji that the report font has no glyph for.
    QList<EmployeeModel> people;
    QHash<QString, QString> sites;
    const struct
    {
        QString name;
        double hours;
        QString site;
    } who[] = {{u"Ann Hughes \U0001F33B"_s, 37.5, u"North House"_s},
               {u"Bob Price"_s, 22.5, u"Harbour Road"_s},
               {u"Cara Doyle \u2615"_s, 40, u"North House"_s},
               {u"Dev Patel \U0001F680"_s, 16, QString()}};
    for (const auto &w : who) {
        EmployeeModel::Fields f;
        // The size before the append numbers the people e0 to e3. The sites map uses the same id,
        // which is how a person and a site are matched.
        f.id = u"e"_s + QString::number(people.size());
        f.name = w.name;
        f.role = u"Care Worker"_s;
        f.contractHours = w.hours;
        f.startDate = QDateTime(QDate(2025, 4, 1), QTime(0, 0));
        people << EmployeeModel(f);
        // Dev Patel has no site and gets no entry, so the report also has a person whose lookup
        // finds nothing.
        if (!w.site.isEmpty())
            sites.insert(f.id, w.site);
    }
    PdfReportData details;
    details.title = u"Staff Details"_s;
    details.subtitle = u"4 staff"_s;
    details.landscape = true;
    details.headers = {u"Name"_s, u"Role"_s, u"Employment"_s, u"Contract Hrs"_s, u"Min / Max"_s, u"Started"_s,
                       u"Left"_s, u"Site"_s, u"Email"_s,      u"Phone"_s,        u"Status"_s};
    details.sections = {PdfReportSection{QString(), reportrows::buildStaffReportRows(people, sites)}};
    details.orgHeader = reportfixtures::organisation(false);
    details.generatedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    savePages(generateReportPdfFromRaw(details), dir, u"report_staff_details"_s, {1});

    saveRequestReports(dir);

    // The style sheet and palette belong to the whole application, so they are saved here and put
    // back at the end. Otherwise later tests in the same process would run in the dark theme.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    const QString oldSheet = app->styleSheet();
    const QPalette oldPalette = app->palette();
    // The store goes in before the theme service and comes out after it, so the service never
    // outlives the store that was installed for it.
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ThemeService::holder().install(std::make_unique<ThemeService>());
    for (const bool dark : {false, true}) {
        // toggle() only flips the theme, so it is called just when the current state is not the
        // wanted one. This works whichever theme the new service starts in.
        if (ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
        // Applied before the dialog is built, so that the preview starts out in the right theme.
        // The dialog is local to the loop body and is gone before the next theme is applied.
        ShellTheme::apply(*app, dark);
        PrintPreviewDialog preview(staffPdf, u"Staff_Register.pdf"_s, PrintPreviewChoices::system());
        preview.resize(760, 820);
        preview.show();
        QTest::qWait(300); // the visible pages are rendered in the background
        preview.grab().save(dir + u"/print_preview"_s + (dark ? u"_dark.png"_s : u"_light.png"_s));
    }
    // Taken down in the reverse order of the setup: service, store, then the saved look of the
    // application.
    ThemeService::holder().reset();
    PreferenceStore::install(nullptr);
    app->setStyleSheet(oldSheet);
    app->setPalette(oldPalette);
}

} // namespace TAVRIN_UNIT
} // namespace
