// The report services: logo fetch against a loopback server, the layout worker keeping the window's
// thread free, the rota forms through the renderer, and file delivery through the share step.
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/reports/csv_export_service.h"
#include "app/services/reports/file_delivery_service.h"
#include "app/services/reports/ics_export_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/reports/rota_pdf_service.h"
#include "platform/delivery/share_step.h"

#include "tests/support/run_task.h"
#include "tests/ui/reports/loopback_server.h"
#include "tests/ui/reports/poppler_tools.h"
#include "tests/ui/reports/report_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using ::testing::HasSubstr;
using ::testing::Not;

// The gmock matchers and the trace output here work on std::string, so Qt text goes through this
// first.
std::string servicesText(const QString &text)
{
    return text.toStdString();
}

// The address is there so that a test can tell the full header from a shorter one that carries
// just the name.
OrganizationModel orgWithLogo(const QString &url)
{
    OrganizationModel::Fields f;
    f.name = u"Riverside Care"_s;
    f.address = u"1 Mill Lane"_s;
    f.logoUrl = url;
    return OrganizationModel(f);
}

// Shortens the logo timeout to 300 ms so that a reply that does not come costs little time. The
// timeout is set through a static call and outlives the test, so TearDown has to put 6000 ms back
// for whatever runs next. The server is a member, so each test starts with a new one.
class LogoFetch : public ::testing::Test
{
protected:
    void SetUp() override { PdfReportService::setLogoTimeout(std::chrono::milliseconds(300)); }
    void TearDown() override { PdfReportService::setLogoTimeout(std::chrono::milliseconds(6000)); }
    std::optional<QByteArray> fetch(const QString &url)
    {
        return testsupport::runTask(PdfReportService::fetchOrgLogoBytes(url));
    }
    LoopbackServer server;
};

TEST_F(LogoFetch, GivesAnImageAndNothingForEveryFailure)
{
    const QByteArray png = reportfixtures::pngBytes();
    server.set(u"/logo.png"_s, {200, png});
    server.set(u"/empty"_s, {200, {}});
    server.set(u"/text"_s, {200, "<html>not a picture</html>"});
    server.set(u"/stall"_s, {200, {}, true});
    // 1 KiB over the limit that the service itself declares, so the case follows that constant if
    // it changes.
    server.set(u"/huge"_s, {200, QByteArray(PdfReportService::maxLogoBytes + 1024, 'x')});
    // Compared byte for byte: the fetch hands back the file as served, not a re-encoded picture.
    EXPECT_EQ(fetch(server.url(u"/logo.png"_s).toString()), png);
    // "/missing" has no reply set above. The others answer, but with nothing usable.
    for (const QString &path : {u"/missing"_s, u"/empty"_s, u"/text"_s, u"/stall"_s, u"/huge"_s}) {
        SCOPED_TRACE(servicesText(path));
        EXPECT_EQ(fetch(server.url(path).toString()), std::nullopt);
    }
    // Counted after the cases above, which do reach the server. The list that follows holds blank,
    // relative, file, ftp and non-loopback http addresses. The ftp one names the loopback host, so
    // it is the scheme that has to rule it out.
    const int asked = server.requests();
    for (const QString &url : {u""_s, u"   "_s, u"logo.png"_s, u"file:///etc/passwd"_s, u"http://192.0.2.1/logo.png"_s,
                               u"ftp://127.0.0.1/logo.png"_s})
        EXPECT_EQ(fetch(url), std::nullopt) << servicesText(url);
    EXPECT_EQ(server.requests(), asked); // none of those was sent
}

// Builds the same request twice and changes just the organisation, so the picture in the PDF can
// depend on nothing but the logo address. A logo that can't be fetched must not stop the report.
TEST_F(LogoFetch, ReportPrintsWithoutAFailingLogo)
{
    if (!poppler::available())
        GTEST_SKIP();
    server.set(u"/logo.png"_s, {200, reportfixtures::pngBytes()});
    PdfReportRequest request;
    request.title = u"Staff Register"_s;
    request.headers = reportfixtures::staffHeaders();
    // Enough rows to run on to a second page, which the checks below read.
    request.sections = {reportfixtures::staffSection(80)};
    request.organization = orgWithLogo(server.url(u"/logo.png"_s).toString());
    const QByteArray withLogo = testsupport::runTask(PdfReportService::buildBytes(request));
    EXPECT_THAT(servicesText(poppler::run(u"pdfimages"_s, {u"-list"_s}, withLogo)), HasSubstr("image"));
    EXPECT_THAT(servicesText(poppler::pageText(withLogo, 2)), HasSubstr("Riverside Care"));
    // A continuation page repeats the organisation's name but not its address, while the logo
    // build as a whole still holds the picture.
    EXPECT_THAT(servicesText(poppler::pageText(withLogo, 2)), Not(HasSubstr("Mill Lane")));
    request.organization = orgWithLogo(server.url(u"/missing"_s).toString());
    const QByteArray without = testsupport::runTask(PdfReportService::buildBytes(request));
    EXPECT_THAT(servicesText(poppler::run(u"pdfimages"_s, {u"-list"_s}, without)), Not(HasSubstr("image")));
    EXPECT_THAT(servicesText(poppler::pageText(without, 1)), HasSubstr("Riverside Care"));
}

// The timer belongs to this thread and fires only when the thread gets back to its event loop.
// Ticks during runTask therefore show that the layout is not holding the thread.
TEST(PdfWorker, WindowThreadTicksDuringALargeBuild)
{
    if (!poppler::available())
        GTEST_SKIP();
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
    timer.start();
    PdfReportRequest request;
    request.title = u"Staff Register"_s;
    request.headers = reportfixtures::staffHeaders();
    request.sections = {reportfixtures::staffSection(10000)};
    QElapsedTimer clock;
    // Started after the 10000 rows are made, so the time covers the build and not the fixture.
    clock.start();
    const QByteArray pdf = testsupport::runTask(PdfReportService::buildBytes(request));
    const qint64 elapsed = clock.elapsed();
    timer.stop();
    // Asks for more than a quarter of the ideal tick count, which leaves room for a busy machine.
    // A build of 2000 ms could give 200 ticks at 10 ms and has to give more than 50.
    EXPECT_GT(ticks, int(elapsed / 10 / 4)) << elapsed << " ms";
    const int pages = poppler::pageCount(pdf);
    ASSERT_GT(pages, 100);
    // arg() replaces both %1 markers, so with 250 pages the last one must read "Page 250 of 250".
    // That needs the total to be right as well as the page's own number.
    EXPECT_THAT(servicesText(poppler::pageText(pdf, pages)), HasSubstr(servicesText(u"Page %1 of %1"_s.arg(pages))));
}

// Every pattern made here runs from 08:00 to 20:00; the tests tell them apart by id and name.
ShiftPattern reportPattern(const QString &id, const QString &name)
{
    return ShiftPattern(
        ShiftPattern::Fields{id, name, u"08:00"_s, u"20:00"_s, ShiftPattern::defaultColorValue, u"standard"_s});
}

ServiceUserModel reportClient(const QString &id, const QString &name, const QString &location)
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = name;
    f.location = location;
    return ServiceUserModel(f);
}

// The id is the name in lower case, so "Ann" becomes "ann" and two people with one name would
// share an id.
EmployeeModel staff(const QString &name)
{
    EmployeeModel::Fields f;
    f.id = name.toLower();
    f.name = name;
    return EmployeeModel(f);
}

// One week from Monday 2 March to Sunday 8 March 2026. Assignment keys are client id, ISO date and
// pattern id joined by underscores, and a trailing "_1" marks a second position in the same shift.
// Ann and Bob therefore share Mrs Smith's Monday day shift, while Cat has Mr Jones's Tuesday
// night.
RotaPrintInput rotaInput()
{
    RotaPrintInput input;
    for (int i = 0; i < 7; ++i)
        input.days.append(QDate(2026, 3, 2).addDays(i));
    // The third pattern has an empty name, which the forms have to cope with.
    input.shiftPatterns = {reportPattern(u"d"_s, u"Day"_s), reportPattern(u"n"_s, u"Night"_s),
                           reportPattern(u"x"_s, u""_s)};
    // Mr Jones has no location and stands between two North clients, so grouping by location has
    // to change the order.
    input.clients = {reportClient(u"c1"_s, u"Mrs Smith"_s, u"North"_s), reportClient(u"c2"_s, u"Mr Jones"_s, u""_s),
                     reportClient(u"c3"_s, u"Ms Brown"_s, u"North"_s)};
    input.assignments.insert(u"c1_2026-03-02_d"_s, staff(u"Ann"_s));
    input.assignments.insert(u"c1_2026-03-02_d_1"_s, staff(u"Bob"_s));
    input.assignments.insert(u"c2_2026-03-03_n"_s, staff(u"Cat"_s));
    return input;
}

// Takes both rota forms from input to page text, then repeats with no assignments, with the draft
// mark and with no days. Each variant starts from a new rotaInput(), so a change made for one does
// not reach the next.
TEST(RotaPdf, GridAndListThroughTheRenderer)
{
    if (!poppler::available())
        GTEST_SKIP();
    const QByteArray grid = testsupport::runTask(RotaPdfService::generateRotaPdfBytes(rotaInput()));
    // A4 on its side, in points.
    EXPECT_THAT(servicesText(poppler::pageSizeLine(grid)), HasSubstr("842 x 595"));
    const QString gridText = poppler::pageText(grid, 1);
    EXPECT_THAT(servicesText(gridText), HasSubstr("Weekly Care Rota"));
    EXPECT_THAT(servicesText(gridText), HasSubstr("02 Mar - 08 Mar"));
    EXPECT_THAT(servicesText(gridText), HasSubstr("Mon ?"));
    EXPECT_LT(gridText.indexOf(u"North"_s), gridText.indexOf(u"Mr Jones"_s));
    // Ms Brown is third in the input but prints before Mr Jones, who is second: Mrs Smith has
    // already opened the North section.
    EXPECT_LT(gridText.indexOf(u"Ms Brown"_s), gridText.indexOf(u"Mr Jones"_s)); // sections in first-seen order
    EXPECT_THAT(servicesText(gridText), HasSubstr("Bob"));

    const QByteArray list = testsupport::runTask(RotaPdfService::generateListPdfBytes(rotaInput()));
    const QString listText = poppler::pageText(list, 1);
    EXPECT_THAT(servicesText(listText), HasSubstr("Staff Allocation Report"));
    EXPECT_THAT(servicesText(listText), HasSubstr("All Shifts"));
    // Ann and Bob hold the two positions of one Monday shift, and each gets a line of their own.
    // Cat's shift is on Tuesday and adds none.
    EXPECT_EQ(listText.count(u"Mon 02 Mar"_s), 2); // both positions
    RotaPrintInput emptyRota = rotaInput();
    emptyRota.assignments.clear();
    const QString emptyText =
        poppler::pageText(testsupport::runTask(RotaPdfService::generateListPdfBytes(emptyRota)), 1);
    EXPECT_THAT(servicesText(emptyText), HasSubstr("No assignments found for this range."));
    // With nothing to list, the message takes the place of the section heading too.
    EXPECT_THAT(servicesText(emptyText), Not(HasSubstr("All Shifts")));

    // The working copy is marked as such, on the title and under it.
    RotaPrintInput draft = rotaInput();
    draft.draft = true;
    const QString draftText = poppler::pageText(testsupport::runTask(RotaPdfService::generateRotaPdfBytes(draft)), 1);
    EXPECT_THAT(servicesText(draftText), HasSubstr("DRAFT"));
    EXPECT_THAT(servicesText(draftText), HasSubstr("Draft, not published: staff do not see these shifts"));
    // The ordinary grid from the start of the test must lack the word, or finding it in the draft
    // would prove nothing.
    EXPECT_THAT(servicesText(gridText), Not(HasSubstr("DRAFT")));

    // Without days there is no form at all: the bytes are empty, unlike the rota without
    // assignments, which still gives a page with a message.
    RotaPrintInput noDays = rotaInput();
    noDays.days.clear();
    EXPECT_TRUE(testsupport::runTask(RotaPdfService::generateRotaPdfBytes(noDays)).isEmpty());
    EXPECT_TRUE(testsupport::runTask(RotaPdfService::generateListPdfBytes(noDays)).isEmpty());
    // Named after the first day of the range.
    EXPECT_EQ(RotaPdfService::gridDocumentName(rotaInput().days), u"Rota_20260302.pdf"_s);
}

/// Records what the share step was given and reads the file at that moment.
class RecordingShare final : public ShareStep
{
public:
    QCoro::Task<void> share(QString path, QString subject) override
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Appended in call order, so an index into seen is the number of the share.
        seen.append({path, subject, file.readAll()});
        co_return;
    }
    struct Seen
    {
        QString path;
        QString subject;
        QByteArray bytes;
    };
    QList<Seen> seen;
};

// Swaps the share step for the recorder and moves the export folder into a temporary one. Both
// settings outlive a test, so TearDown undoes them. The holder owns the recorder; share is a
// borrowed pointer, to be read in the test body before TearDown resets the holder.
class Delivery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto fake = std::make_unique<RecordingShare>();
        share = fake.get();
        ShareStep::holder().install(std::move(fake));
        FileDeliveryService::setExportFolderForTests(dir.path() + u"/exports"_s);
    }
    void TearDown() override
    {
        ShareStep::holder().reset();
        FileDeliveryService::setExportFolderForTests({});
    }
    // A member, so the folder is still there when TearDown runs and is removed with the fixture.
    QTemporaryDir dir;
    RecordingShare *share = nullptr;
};

// Three mebibytes are compared in full, so a share step called before the file was completely
// written would show up here.
TEST_F(Delivery, ShareSeesTheWholeFileInThePrivateFolder)
{
    const QByteArray big(3 * 1024 * 1024, 'z');
    // The folders in the requested name are dropped and just "report.csv" is kept, so a name can't
    // lead out of the export folder.
    testsupport::runTask(FileDeliveryService::shareBytes(big, u"../../etc/report.csv"_s));
    ASSERT_EQ(share->seen.size(), 1);
    EXPECT_EQ(share->seen[0].bytes, big);
    EXPECT_EQ(share->seen[0].path, dir.path() + u"/exports/report.csv"_s);
    EXPECT_EQ(share->seen[0].subject, u"report.csv"_s); // the file name when no subject is given
    // Neither the group nor other users may read the exports folder.
    EXPECT_EQ(QFileInfo(dir.path() + u"/exports"_s).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              0);
    // No file name is left to use in "..", so the call throws instead of choosing one.
    EXPECT_THROW(testsupport::runTask(FileDeliveryService::shareBytes("x", u".."_s)), std::runtime_error);
}

TEST_F(Delivery, CsvAndCalendarExports)
{
    // With headings but no rows the export answers false and the share step is not called.
    EXPECT_FALSE(testsupport::runTask(CsvExportService::exportAndShare(u"a.csv"_s, {u"H"_s}, {})));
    EXPECT_TRUE(share->seen.isEmpty());
    EXPECT_TRUE(
        testsupport::runTask(CsvExportService::exportAndShare(u"hours.csv"_s, {u"Name"_s}, {{u"=cmd"_s}}, u"Hours"_s)));
    ASSERT_EQ(share->seen.size(), 1);
    // The file opens with a UTF-8 byte order mark, and its lines are parted by CRLF with none
    // after the last. The cell "=cmd" gains a leading apostrophe, so a spreadsheet takes it as
    // text and not as a formula.
    EXPECT_EQ(share->seen[0].bytes, QByteArray("\xEF\xBB\xBFName\r\n'=cmd"));
    EXPECT_EQ(share->seen[0].subject, u"Hours"_s);

    // An empty shift list also answers false and shares nothing, which is why the count below is
    // two and not three.
    EXPECT_FALSE(testsupport::runTask(IcsExportService::exportAndShare({}, u"s"_s, u"Ann"_s, u"Ann \u2014 Rota"_s)));
    EXPECT_TRUE(testsupport::runTask(
        IcsExportService::exportAndShare({MyShift{u"Mrs Smith"_s, QDate(2026, 3, 7), u"Day"_s, u"08:00"_s, u"20:00"_s}},
                                         u"s"_s, u"Ann"_s, u"Ann \u2014 Rota"_s)));
    ASSERT_EQ(share->seen.size(), 2);
    EXPECT_TRUE(share->seen[1].path.endsWith(u"/my_rota.ics"_s));
    EXPECT_TRUE(share->seen[1].bytes.startsWith("BEGIN:VCALENDAR\r\n"));
}

} // namespace TAVRIN_UNIT
} // namespace
