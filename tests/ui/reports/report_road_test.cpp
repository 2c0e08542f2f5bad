// The whole road of a printed report against the local back end: the organisation logo kept in its file
// storage, fetched over loopback by printReport, laid out, shown in the preview and printed to a file.
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/reports/print_preview_dialog.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/cloud/rest_file_storage.h"
#include "platform/delivery/report_printer.h"
#include "server/local_backend.h"

#include "tests/support/run_task.h"
#include "tests/ui/reports/poppler_tools.h"
#include "tests/ui/reports/report_fixtures.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using ::testing::HasSubstr;

/// Opens the real preview, prints it to `path` through a stand-in for the system print dialog.
class PrintToFile final : public ReportPrinter
{
public:
    // The path is where the PDF lands; pages and name stay at their defaults until printPdf runs.
    explicit PrintToFile(QString path) : m_path(std::move(path)) {}
    // The dialog is a local of this coroutine, so it lives until print() has finished. The page
    // count and name are noted before printing starts, which lets the test check them afterwards
    // through its own pointer.
    QCoro::Task<void> printPdf(QByteArray bytes, QString documentName) override
    {
        PrintPreviewChoices choices;
        // Copied to a local so that the callback captures the text and not this object.
        const QString path = m_path;
        choices.askPrinter = [path](QPrinter &printer, QWidget *) -> QCoro::Task<bool> {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            co_return true;
        };
        // Answers with an empty path; the test goes through print() alone.
        choices.askSavePath = [](QWidget *, QString) -> QCoro::Task<QString> { co_return QString(); };
        PrintPreviewDialog preview(bytes, documentName, choices);
        preview.show();
        pages = preview.pageCount();
        name = documentName;
        co_await preview.print();
    }
    QString m_path;
    int pages = 0;
    QString name;
};

TEST(ReportRoad, LogoFromFileStorageToPrintedFile)
{
    if (!poppler::available())
        GTEST_SKIP();
    // Declared first and so destroyed last: the server's data folder and the printed PDF both lie
    // inside it.
    QTemporaryDir dir;
    backend::BackendOptions o;
    o.dataDir = dir.filePath(u"data"_s);
    o.passwordIterations = 1000;
    backend::LocalBackend server(o);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    const QString org = server.createOrganisationAccount(u"a@example.org"_s, u"secret-a"_s);
    // Taken from the running server, so the client uses the same project and bucket.
    const CloudOptions options =
        CloudOptions::loopback(server.baseUrl(), u"local-key"_s, server.projectId(), server.defaultBucket());
    RestCloudAuth auth(options);
    // Sign-in comes before the upload, because the storage client below is handed this same auth
    // object. Being declared earlier, auth also outlives it.
    testsupport::runTask(auth.signInWithEmailAndPassword(u"a@example.org"_s, u"secret-a"_s));
    RestFileStorage files(options, &auth);
    const QString name = FileStorage::objectName({u"organization_logos"_s, org, u"logo_1.png"_s});
    testsupport::runTask(files.upload(name, reportfixtures::pngBytes(), u"image/png"_s));
    const QUrl logo = testsupport::runTask(files.downloadUrl(name));

    OrganizationModel::Fields f;
    f.name = u"Riverside Care"_s;
    f.logoUrl = logo.toString();
    PdfReportRequest request;
    request.title = u"Staff Register"_s;
    request.headers = reportfixtures::staffHeaders();
    request.sections = {reportfixtures::staffSection(12)};
    request.organization = OrganizationModel(f);

    const QString printed = dir.filePath(u"printed.pdf"_s);
    auto printer = std::make_unique<PrintToFile>(printed);
    // Ownership goes to the holder on the next line. This plain pointer is for reading the results
    // and is not used after the reset at the end.
    PrintToFile *seen = printer.get();
    ReportPrinter::holder().install(std::move(printer));
    testsupport::runTask(PdfReportService::printReport(request, u"Staff_Register.pdf"_s));
    EXPECT_EQ(seen->name, u"Staff_Register.pdf"_s);
    EXPECT_EQ(seen->pages, 1);
    QFile file(printed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // The listing has a type column that reads "image" for an embedded picture, so the word shows
    // that the logo reached the printed file and not just the preview.
    EXPECT_THAT(poppler::run(u"pdfimages"_s, {u"-list"_s}, pdf).toStdString(), HasSubstr("image"));
    EXPECT_THAT(poppler::pageText(pdf, 1).toStdString(), HasSubstr("Riverside Care"));
    ReportPrinter::holder().reset();
}

} // namespace TAVRIN_UNIT
} // namespace
