// Writes pictures of the Bulk Data page (wide and compact), the check before an import, the import notes,
// the result of deleting all staff, and the connect-instructions page with its confirmation and results,
// light and dark, inside the main layout and over the real services, on the demo organisation
// (screenshot_support.h says how to run it). The import and the delete change the demo organisation, so
// this writer runs only on its own: --gtest_filter='BulkDataScreenshots.*'.
#include "app/models/employee_model.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/services/bulk_data/bulk_data_activity.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/workbook_import/excel_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/bulk_data/bulk_connect_instructions_screen.h"
#include "app/ui/screens/bulk_data/bulk_upload_screen.h"
#include "app/ui/screens/bulk_data/bulk_upload_source.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/snack_bar.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// The real page with the file picker answered by a workbook handed in (the template, unchanged).
class PickedWorkbookSource final : public BulkUploadSource
{
public:
    std::optional<Workbook> workbook;
    QCoro::Task<std::optional<Workbook>> pickWorkbook() override
    {
        std::optional<Workbook> picked = workbook; // a copy: each pass picks the same file
        co_return picked;
    }
};

QDialog *bulkShotsDialog(QWidget &layout, const QString &name)
{
    QDialog *found = nullptr;
    testsupport::waitUntil(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == name && d->isVisible())
                    found = d;
            return found != nullptr;
        },
        20000);
    Q_UNUSED(layout);
    return found;
}

void bulkShotsClick(QDialog *dialog, const QString &button)
{
    if (dialog)
        if (auto *b = dialog->findChild<QPushButton *>(button))
            b->click();
    screenshots::settle(300);
}

TEST(BulkDataScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
        GTEST_SKIP() << "changes the demo organisation: run it alone with --gtest_filter='BulkDataScreenshots.*'";
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();

    // The workbook the page's own template gives, read as an import reads a picked file.
    const QByteArray bytes = ExcelService::writeBulkUploadTemplate(ExcelService::buildBulkUploadTemplateWorkbook(
        u"£"_s, {}, QCoro::waitFor(OrgDirectory::instance().fetchSites())));
    ASSERT_FALSE(bytes.isEmpty());
    PickedWorkbookSource source;
    source.workbook = QCoro::waitFor(ExcelService::readWorkbook(bytes));
    BulkUploadSource::install(&source);

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        {
            MainLayout compact;
            compact.setGeometry(0, 0, 560, 900);
            compact.show();
            compact.navigateTo(AppScreen::bulkUpload);
            ASSERT_NE(screenshots::waitForChild<BulkUploadScreen>(compact), nullptr);
            screenshots::settle(800);
            compact.grab().save(dir + u"/bulk_data_compact"_s + suffix);
        }
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        layout.navigateTo(AppScreen::bulkUpload);
        auto *screen = screenshots::waitForChild<BulkUploadScreen>(layout);
        ASSERT_NE(screen, nullptr);
        screenshots::settle(800);
        layout.grab().save(dir + u"/bulk_data"_s + suffix);

        // The last pass's delete finishes its local clean-up in the service after its result has shown.
        ASSERT_TRUE(testsupport::waitUntil([] { return !BulkDataActivity::instance().busy(); }, 60000));
        screen->importWorkbook();
        QDialog *preview = bulkShotsDialog(layout, u"importPreviewDialog"_s);
        const SnackBar *said = SnackBar::current(screen);
        if (!preview) {
            std::string shown;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    shown += w->objectName().toStdString() + "/" + w->metaObject()->className() + " ";
            ADD_FAILURE() << "busy " << screen->busy() << " activity " << BulkDataActivity::instance().busy()
                          << " shown: " << shown;
        }
        ASSERT_NE(preview, nullptr) << (said ? said->text().toStdString() : std::string("no message"));
        screenshots::settle(400);
        screenshots::saveWithDialogs(layout, u"bulk_data_preview"_s, suffix);
        // Each pass imports: the dark one finds what the light one made and notes what it skipped.
        bulkShotsClick(preview, u"previewImport"_s);
        QDialog *notes = bulkShotsDialog(layout, u"importNotesDialog"_s);
        ASSERT_NE(notes, nullptr);
        screenshots::settle(400);
        screenshots::saveWithDialogs(layout, u"bulk_data_import_notes"_s, suffix);
        bulkShotsClick(notes, u"importNotesOk"_s);

        // Two staff without any history, so the delete has something to let go besides what it keeps.
        for (const QString &name : {u"Temporary Starter"_s, u"Trial Shift Worker"_s})
            QCoro::waitFor(FirestoreService::instance().createEmployee(EmployeeModel(QString(), name, u"Carer"_s, 20)));
        screen->bulkDeleteEmployees();
        bulkShotsClick(bulkShotsDialog(layout, u"confirmDialog"_s), u"confirmDialogConfirm"_s);
        QDialog *result = bulkShotsDialog(layout, u"bulkDeleteResultDialog"_s);
        ASSERT_NE(result, nullptr);
        screenshots::settle(400);
        screenshots::saveWithDialogs(layout, u"bulk_data_delete_result"_s, suffix);
        bulkShotsClick(result, u"bulkDeleteClose"_s);

        auto *connect = new BulkConnectInstructionsScreen();
        PageOver::open(screen, connect, u"Staff Management"_s); // as the staff register opens it
        ASSERT_TRUE(testsupport::waitUntil([&] { return connect->model()->rowCount() > 0; }, 20000));
        connect->toggleAll(true);
        screenshots::settle(400);
        layout.grab().save(dir + u"/bulk_connect"_s + suffix);
        connect->confirmAndSend();
        QDialog *confirm = bulkShotsDialog(layout, u"connectInstructionsConfirm"_s);
        ASSERT_NE(confirm, nullptr);
        screenshots::settle(400);
        screenshots::saveWithDialogs(layout, u"bulk_connect_confirm"_s, suffix);
        bulkShotsClick(confirm, u"connectConfirmSend"_s);
        QDialog *sent = bulkShotsDialog(layout, u"connectInstructionsResults"_s);
        ASSERT_NE(sent, nullptr);
        screenshots::settle(400);
        screenshots::saveWithDialogs(layout, u"bulk_connect_results"_s, suffix);
        bulkShotsClick(sent, u"connectResultClose"_s);
        PageOver::closeContaining(connect);
        screenshots::settle(300);
    });
    BulkUploadSource::install(nullptr);
}

} // namespace TAVRIN_UNIT
} // namespace
