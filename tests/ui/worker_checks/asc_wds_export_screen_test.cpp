// The workforce data set export screen over a scripted server: the incomplete-workers card's counts and
// its painted list, generating (a blank ID refused, a blank label not sent, the warnings shown after),
// downloading from a painted export card under a safe file name, F5, and printing the completeness list
// only while a report is held.
#include "app/models/organization_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/asc_wds_record.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/worker_checks/asc_wds_export_screen.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/screen_host_fixture.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// The export screen runs against ScriptedExport, an in-memory source that the fixture installs
// before a screen opens. A case sets what the source will answer, works the screen by its fields,
// buttons and actions, then reads both the screen and what the source recorded. Loading,
// generating, sharing and printing are coroutines, so the cases wait for the screen to be idle
// before they read. Workers and exports are painted rows, not widgets, so their content is read
// through item roles and their buttons are clicked by computed position. The last case checks the
// text functions without a screen.
AscWdsWorkerCompleteness worker(const QString &id, const QString &name, QStringList missing, QStringList warnings = {})
{
    return {id, name, std::move(missing), std::move(warnings)};
}

// The two counts are independent of `listed`, so a report can have more incomplete workers than it
// names, or name a worker it counts as complete.
AscWdsCompleteness report(qint64 workers, qint64 complete, QList<AscWdsWorkerCompleteness> listed)
{
    AscWdsCompleteness r;
    r.asAt = QDate(2026, 6, 30);
    r.workerCount = workers;
    r.completeCount = complete;
    r.workers = std::move(listed);
    r.specVersion = u"v5.1"_s;
    r.specLabel = u"ASC-WDS bulk upload"_s;
    // The padding is deliberate input: the printed subtitle must show this notice without it.
    r.notCqcAccreditedNotice = u"  Not accredited by CQC.  "_s;
    return r;
}

// Answers without suspending and records each call that succeeds as plain text or a request, for
// the cases to compare.
class ScriptedExport final : public AscWdsExportSource
{
public:
    // Empty makes completeness() throw a 503, which is the state without a report.
    std::optional<AscWdsCompleteness> readiness;
    QList<AscWdsExport> list;
    // Not cleared when thrown: once set, every later createExport() fails.
    std::exception_ptr failCreate;
    QStringList created;
    QStringList shared;
    QList<PdfReportRequest> printed;
    QStringList printedFiles;

    QCoro::Task<AscWdsCompleteness> completeness() override
    {
        if (!readiness)
            throw RotaApiException(503, u"Readiness is not available"_s);
        co_return *readiness;
    }
    // Returns a copy, so a later createExport() does not change a list already handed out.
    QCoro::Task<QList<AscWdsExport>> exports() override { co_return QList<AscWdsExport>(list); }
    QCoro::Task<void> createExport(QString id, QString label, QString type) override
    {
        if (failCreate)
            std::rethrow_exception(failCreate);
        // Joined with bars so that an empty part stays visible: a blank label gives
        // "1-234567||NEW".
        created << id + u'|' + label + u'|' + type;
        AscWdsExport e;
        e.id = u"exp-2"_s;
        e.rowCount = 3;
        e.validationWarnings = {u"2 workers have no main job role."_s};
        // The new export exists only in this list, so the screen has to ask for the exports again
        // to show its card.
        list.prepend(e);
        co_return;
    }
    QCoro::Task<QByteArray> download(QString id, AscWdsExportFile file) override
    {
        // The content names the export and the kind of file, which lets a case prove that the
        // right one was fetched.
        co_return QByteArray("csv of ") + id.toUtf8() + ' ' + ascWdsExportFileWire(file).toUtf8();
    }
    QCoro::Task<void> share(QByteArray bytes, QString fileName, QString subject) override
    {
        shared << fileName + u'|' + subject + u'|' + QString::fromUtf8(bytes);
        co_return;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        printed << request;
        printedFiles << fileName;
        co_return;
    }
};

class AscWdsExportScreenTest : public testsupport::ScreenHostFixture
{
protected:
    // Holds the time still for the whole case; dates the screen takes from the clock, as in a file
    // name, then stay the same on each run.
    const ScopedAppClock m_clock{testsupport::fixedNow()};
    testsupport::FakeOrgDirectory::Installed directory;
    // Borrowed: the holder owns the source, so this is usable only between SetUp() and TearDown().
    ScriptedExport *server = nullptr;

    void SetUp() override
    {
        ScreenHostFixture::SetUp();
        auto made = std::make_unique<ScriptedExport>();
        // Taken before the move, which leaves `made` empty.
        server = made.get();
        AscWdsExportSource::holder().install(std::move(made));
    }
    void TearDown() override
    {
        // The base goes first, so the source is still installed while the screen's surroundings
        // are taken down.
        ScreenHostFixture::TearDown();
        AscWdsExportSource::holder().reset();
    }
    // Set the server's answers before calling this, because the screen loads as it opens. A case
    // that opens a second screen deletes the first.
    AscWdsExportScreen *open()
    {
        auto *screen = show(new AscWdsExportScreen(host.get()));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
        settle();
        return screen;
    }
    /// The painted row whose card is named `name`; invalid when none is.
    static QModelIndex cardNamed(QListView *view, const QString &name)
    {
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            if (index.data(AscWdsRoles::cardName).toString() == name)
                return index;
        }
        return {};
    }
    /// Clicks the painted button named `name` on an export card.
    static void clickCardButton(QListView *view, const QString &name)
    {
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            // The position in this list is used below as the index into the delegate's button
            // rectangles, so both must keep the same order.
            const int button = index.data(AscWdsRoles::buttonNames).toStringList().indexOf(name);
            if (button < 0)
                continue;
            const QRect rect = view->visualRect(index);
            QStyleOptionViewItem option;
            option.rect = rect;
            // A painted button has no widget to click. Asking the delegate for the layout at the
            // row's own width gives the rectangles it would paint there.
            const auto geometry =
                qobject_cast<TileRowDelegate *>(view->itemDelegate())->layout(option, index, rect.width());
            ASSERT_GT(geometry.buttons.size(), button);
            // The button rectangles are relative to the row, so the row's corner is added to reach
            // viewport coordinates.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              rect.topLeft() + geometry.buttons.at(button).center());
            return;
        }
        FAIL() << "no card button " << name.toStdString();
    }
};

TEST_F(AscWdsExportScreenTest, TheIncompleteCardCountsWorkersTheServerLeftOutAndThoseWithWarningsOnly)
{
    struct Case
    {
        AscWdsCompleteness report;
        qint64 n;
        qint64 unnamed;
        bool card;
    };
    // In the second row 5 - 2 = 3 workers are incomplete and one is named, which leaves 2 unnamed.
    // In the last row 2 - 2 = 0, yet the listed worker still makes n 1, so the count cannot come
    // from the subtraction alone.
    const Case cases[] = {
        {report(3, 3, {}), 0, 0, false},
        {report(5, 2, {worker(u"s1"_s, u"Ann"_s, {u"main_job_role_code"_s})}), 3, 2, true},
        {report(4, 3, {worker(u"s1"_s, u"Ann"_s, {u"ethnicity_code"_s})}), 1, 0, true},
        // Warnings only: the server counts them complete, yet lists them.
        {report(2, 2, {worker(u"s1"_s, u"Ann"_s, {}, {u"Visa answer looks wrong"_s})}), 1, 0, true},
    };
    for (const Case &c : cases) {
        const auto counts = ascwdsexport::incompleteCounts(c.report);
        EXPECT_EQ(counts.n, c.n);
        EXPECT_EQ(counts.unnamed, c.unnamed);
        server->readiness = c.report;
        auto *screen = open();
        auto *card = screen->findChild<QWidget *>(u"asc-wds-incomplete"_s);
        EXPECT_EQ(card != nullptr, c.card) << c.n;
        EXPECT_EQ(screen->findChild<QWidget *>(u"asc-wds-incomplete-unnamed"_s) != nullptr, c.unnamed > 0);
        // Leaves no earlier screen behind before the next row opens its own.
        delete screen;
    }
    server->readiness = cases[1].report;
    auto *screen = open();
    QStringList texts;
    for (QLabel *l : screen->findChild<QWidget *>(u"asc-wds-incomplete"_s)->findChildren<QLabel *>())
        texts << l->text();
    // These are all the labels in the card. Ann is not among them, because named workers are
    // painted in the list and have no label.
    EXPECT_EQ(texts, (QStringList{u"They are still included in the file."_s,
                                  u"2 more workers are incomplete and are not named here."_s,
                                  u"Check the full record in ASC-WDS after uploading. They are still included in the "
                                  u"file."_s}));
    EXPECT_EQ(screen->findChild<QLabel *>(u"asc-wds-readiness"_s)->text(),
              u"2 of 5 workers have every field the ASC-WDS bulk upload layout asks for (v5.1)."_s);
    // The workers the server names are painted rows of the card's list, shown when the card is opened.
    QListView *workers = screen->incompleteList();
    ASSERT_EQ(workers->model()->rowCount(), 1);
    EXPECT_EQ(workers->model()->index(0, 0).data().toString(), u"Ann"_s);
    EXPECT_EQ(workers->model()->index(0, 0).data(TileRoles::accent).toString(), u"Missing: ASC-WDS main job role"_s);
    // isVisibleTo() asks whether the list would show if the screen did, so it tests the card's own
    // open or closed state.
    EXPECT_FALSE(workers->isVisibleTo(screen));
    screen->findChild<QToolButton *>(u"asc-wds-incomplete-toggle"_s)->click();
    EXPECT_TRUE(workers->isVisibleTo(screen));
    EXPECT_TRUE(screen->findChild<QWidget *>(u"asc-wds-incomplete"_s)->isAncestorOf(workers));

    // A worker with warnings only is listed with them; one missing fields and warning shows both lines.
    server->readiness = report(3, 1,
                               {worker(u"s1"_s, u"Ann"_s, {u"a"_s, u"b"_s}, {u"Check the visa"_s}),
                                worker(u"s2"_s, u"Bob"_s, {}, {u"Odd start date"_s}), worker(u"s3"_s, u"Cat"_s, {})});
    screen->refreshAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    // The same view pointer is read after the refresh, so a reload must refill this list and not
    // replace it.
    ASSERT_EQ(workers->model()->rowCount(), 2);
    EXPECT_EQ(workers->model()->index(0, 0).data(TileRoles::accent).toString(), u"Missing: a, b\nCheck the visa"_s);
    EXPECT_EQ(workers->model()->index(1, 0).data(TileRoles::accent).toString(), u"Odd start date"_s);
}

TEST_F(AscWdsExportScreenTest, GenerateAsksForTheIdAndShowsTheWarningsAfter)
{
    server->readiness = report(1, 1, {});
    auto *screen = open();
    auto *estId = screen->findChild<QLineEdit *>(u"asc-wds-est-id"_s);
    auto *generate = screen->findChild<QPushButton *>(u"asc-wds-generate"_s);
    // Spaces alone count as blank: the refusal comes at once and no export is requested.
    QTest::keyClicks(estId, u"   "_s);
    QTest::mouseClick(generate, Qt::LeftButton);
    EXPECT_EQ(bar(), u"Enter your ASC-WDS workplace ID before generating a file."_s);
    EXPECT_TRUE(server->created.isEmpty());

    estId->clear();
    // The spaces around the ID are removed from what is sent but stay in the field, as checked
    // further down.
    QTest::keyClicks(estId, u" 1-234567 "_s);
    QTest::keyClicks(screen->findChild<QLineEdit *>(u"asc-wds-period"_s), u"   "_s);
    screen->findChild<QComboBox *>(u"asc-wds-status"_s)->setCurrentIndex(1);
    QTest::mouseClick(generate, Qt::LeftButton);
    // Both conditions matter: before the request is made the screen is not loading either, so
    // waiting for that alone could end too early.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server->created.isEmpty() && !screen->isLoading(); }));
    settle();
    EXPECT_EQ(server->created, QStringList{u"1-234567||NEW"_s}); // a blank label is not sent
    EXPECT_EQ(bar(), u"Export generated — read \"Before you upload\" below."_s);
    const QModelIndex card = cardNamed(screen->exportList(), u"asc-wds-export-exp-2"_s);
    ASSERT_TRUE(card.isValid());
    EXPECT_EQ(card.data().toString(), u"Export"_s);
    EXPECT_EQ(card.data(TileRoles::subtitle).toString(), u"3 workers"_s);
    // The heading and each warning are separate lines of one text; the tones below match them by
    // position, "primary" for the heading and "text" for the warning.
    EXPECT_EQ(card.data(TileRoles::accent).toString(), u"Before you upload\n2 workers have no main job role."_s);
    EXPECT_EQ(card.data(TileRoles::accentTones).toStringList(), (QStringList{u"primary"_s, u"text"_s}));
    // What was typed stays for the screen's life.
    EXPECT_EQ(screen->findChild<QLineEdit *>(u"asc-wds-est-id"_s)->text(), u" 1-234567 "_s);

    // The server's own message must reach the bar; the wait below is the check itself and fails if
    // that text never appears.
    server->failCreate = std::make_exception_ptr(RotaApiException(422, u"Workplace ID not recognised"_s));
    QTest::mouseClick(screen->findChild<QPushButton *>(u"asc-wds-generate"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Workplace ID not recognised"_s; }));
}

TEST_F(AscWdsExportScreenTest, DownloadsUseASafeFileName)
{
    server->readiness = report(1, 1, {});
    AscWdsExport good;
    good.id = u"exp_7-A"_s;
    AscWdsExport bad;
    bad.id = u"../../etc/passwd"_s;
    // The unsafe ID comes from the server's own list, so an ID is checked even when the screen did
    // not make it up.
    server->list = {good, bad};
    auto *screen = open();
    EXPECT_EQ(cardNamed(screen->exportList(), u"asc-wds-export-exp_7-A"_s).data(TileRoles::buttonTips).toStringList(),
              (QStringList{u"Staff file"_s, u"Workplace file"_s}));
    clickCardButton(screen->exportList(), u"asc-wds-download-exp_7-A-staff"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server->shared.isEmpty() && !screen->isBusy(); }));
    // The three parts are the file name, the subject and the content. The name is built from the
    // kind of file and the ID, which is why the ID must suit a file name.
    EXPECT_EQ(server->shared,
              QStringList{u"asc-wds-staff-exp_7-A.csv|asc-wds-staff-exp_7-A.csv|csv of exp_7-A staff"_s});

    // Separators of both kinds, a space and an empty ID are refused, while the underscore, hyphen,
    // digits and letters of "exp_7-A" pass.
    for (const QString &id : {u"../../etc/passwd"_s, QString(), u"a b"_s, u"exp\\1"_s})
        EXPECT_FALSE(ascwdsexport::isSafeExportId(id)) << id.toStdString();
    // Called directly, without a click. The message is read on the next line, so the refusal must
    // come before anything is awaited.
    screen->download(bad.id, AscWdsExportFile::workplace);
    EXPECT_TRUE(bar().startsWith(u"Could not download that file: "_s));
    // Still the one file from the first download: the refused one never reached the share step.
    EXPECT_EQ(server->shared.size(), 1);
}

TEST_F(AscWdsExportScreenTest, PrintingNeedsAReportAndCarriesTheCounts)
{
    // Without a report there is nothing to print, and the form for generating is hidden as well.
    server->readiness.reset();
    auto *screen = open();
    EXPECT_EQ(screen->errorText(), u"Readiness is not available"_s);
    EXPECT_FALSE(screen->printAction()->isEnabled());
    EXPECT_EQ(screen->findChild<QPushButton *>(u"asc-wds-generate"_s)->isVisible(), false);
    delete screen;

    server->readiness = report(5, 2, {worker(u"s1"_s, u"Ann"_s, {u"main_job_role_code"_s})});
    screen = open();
    ASSERT_TRUE(screen->printAction()->isEnabled());
    screen->printAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server->printed.isEmpty() && !screen->isBusy(); }));
    EXPECT_EQ(server->printed[0].title, u"ASC-WDS Record Completeness"_s);
    // The 3 is 5 - 2, taken from the counts although only Ann is listed. The notice appears
    // without its padding.
    EXPECT_EQ(server->printed[0].subtitle,
              u"As at 30 Jun 2026 · 2 of 5 records complete · 3 still missing information · ASC-WDS bulk upload · "
              u"Not accredited by CQC."_s);
    // The file name carries 1 July while the report is as at 30 June, so the name does not use the
    // report's date.
    EXPECT_EQ(server->printedFiles[0], u"asc-wds-completeness-2026-07-01.pdf"_s);
    // The "No" goes with Ann's missing field, and "-" fills the column for warnings, of which she
    // has none.
    EXPECT_EQ(server->printed[0].sections.value(0).rows.value(0),
              (QStringList{u"Ann"_s, u"No"_s, u"ASC-WDS main job role"_s, u"-"_s}));
}

// The stored field names and export times the screen shows, each as a person reads it.
TEST(AscWdsExportTexts, FieldNamesAndExportTimesReadAsWords)
{
    // The last pair is a key without a label: it comes back unchanged, so a field added by a
    // server still shows something.
    const QList<std::pair<QString, QString>> fields = {
        {u"main_job_role_code"_s, u"ASC-WDS main job role"_s},
        {u"cwp_category"_s, u"Care workforce pathway category"_s},
        {u"started_in_sector_year"_s, u"Year started in adult social care"_s},
        {u"recruited_from_code"_s, u"Recruited from"_s},
        {u"recruited_inside_uk"_s, u"Recruited from inside the UK"_s},
        {u"care_certificate_status"_s, u"Care Certificate"_s},
        {u"l2_care_certificate_status"_s, u"Level 2 Adult Social Care Certificate"_s},
        {u"delegated_healthcare_activities"_s, u"Delegated healthcare activities"_s},
        {u"ethnicity_code"_s, u"Ethnicity"_s},
        {u"nationality_code"_s, u"Nationality"_s},
        {u"country_of_birth_code"_s, u"Country of birth"_s},
        {u"british_citizenship"_s, u"British citizenship"_s},
        {u"year_of_entry"_s, u"Year of entry to the UK"_s},
        {u"health_and_care_visa"_s, u"Health and Care Worker visa"_s},
        {u"disability_status"_s, u"Disability status"_s},
        {u"a_field_from_a_newer_server"_s, u"a_field_from_a_newer_server"_s},
    };
    for (const auto &[key, label] : fields)
        EXPECT_EQ(ascWdsFieldLabels({key}), QStringList{label}) << key.toStdString();

    // The expected text is converted to local time here too, so the case holds in any time zone.
    // The fixed locale keeps the month name from following the machine's language.
    const QString local =
        QLocale(QLocale::English, QLocale::UnitedKingdom)
            .toString(QDateTime(QDate(2026, 12, 17), QTime(12, 1, 17), Qt::UTC).toLocalTime(), u"d MMM yyyy HH:mm"_s);
    // A timestamp with or without milliseconds gives the same text. A date alone, free text and an
    // empty string come back unchanged, so no midnight is made up for a date that has no time.
    const QList<std::pair<QString, QString>> times = {
        {u"2026-12-17T12:01:17.429Z"_s, local},
        {u"2026-12-17T12:01:17Z"_s, local},
        {u"2026-12-17"_s, u"2026-12-17"_s},
        {u"yesterday afternoon"_s, u"yesterday afternoon"_s},
        {QString(), QString()},
    };
    for (const auto &[stored, shown] : times)
        EXPECT_EQ(ascwdsexport::generatedText(stored), shown) << stored.toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
