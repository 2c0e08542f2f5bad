// Staff workbooks written by other programs, imported the way the Bulk Data screen imports them (the file's
// bytes read as the picker reads them, then the staff-only import started on the screen's activity), on the
// program's own back end: openpyxl's and LibreOffice's workbooks (tests/data/workbooks/staff/) add the same
// staff, with the same server terms and branches and the same warnings, as the template's writer does with
// the same rows.
#include "app/services/bulk_data/bulk_data_activity.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/workbook_import/excel_service.h"
#include "app/services/workbook_import/workbook_import_backend.h"
#include "tests/support/local_services_fixture.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "tests/services/workbook_import/staff_workbooks.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

QDir producersDir()
{
    return staffworkbooks::folder();
}

QByteArray producerBytes(const QString &name)
{
    return staffworkbooks::bytes(producersDir().filePath(name));
}

/// staff.csv's cells (the rows both producers were given): a comma splits, a double quote quotes.
QList<QStringList> csvRows(const QByteArray &bytes)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    const QString text = QString::fromUtf8(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                cell += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                cell += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << std::exchange(cell, QString());
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            row << std::exchange(cell, QString());
            rows << std::exchange(row, QStringList());
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        rows << (row << cell);
    return rows;
}

/// The same rows in the template's own writer: a cell that reads as a number is written as one, as the
/// spreadsheet keeps a number typed into the template.
QByteArray templateWorkbook(const QList<QStringList> &rows)
{
    TemplateSheet staff{u"Staff"_s, {}};
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QList<TemplateCell> cells;
        for (const QString &text : rows[r]) {
            const auto number = r == 0 ? std::nullopt : ExcelService::parsePlainNumber(text);
            cells << (number ? TemplateCell::of(*number) : TemplateCell::of(text));
        }
        staff.rows << cells;
    }
    BulkUploadTemplateWorkbook book;
    book.sheets << staff;
    return ExcelService::writeBulkUploadTemplate(book);
}

class OtherProducersImportTest : public testsupport::LocalServicesFixture
{
protected:
    OtherProducersImportTest() { signedIn(); }

    /// Imports the workbook's staff sheet as the screen does, into an organisation with the branches North
    /// and South and Existing Person on its staff list; then everyone on the staff list, by name, with what
    /// the document store and the rota server hold of them, and the import's warnings.
    QStringList importedThroughTheScreen(const QByteArray &bytes)
    {
        run(RotaApiSites::instance().createSite(u"North"_s, u"2 Mill Lane"_s, u"Europe/London"_s, 53.8, -1.5));
        run(RotaApiSites::instance().createSite(u"South"_s, u"3 Quay"_s, u"Europe/London"_s, 50.1, -5.0));
        EmployeeModel::Fields existing;
        existing.name = u"Existing Person"_s;
        existing.email = u"old@example.org"_s;
        existing.phone = u"07700 900999"_s;
        existing.username = u"bench"_s;
        run(FirestoreService::instance().createEmployee(EmployeeModel(existing)));

        const Workbook book = run(ExcelService::readWorkbook(bytes));
        BulkDataActivity &activity = BulkDataActivity::instance();
        EXPECT_TRUE(
            activity.startImport(BulkDataOutcome::Action::staffImport, book, makeServerWorkbookImportBackend()));
        EXPECT_TRUE(testsupport::waitUntil([&activity] { return !activity.busy(); }, 60'000));
        const std::optional<BulkDataOutcome> outcome = activity.takeOutcome();
        if (!outcome || !outcome->imported)
            return {u"failed: "_s + (outcome ? outcome->failure.value_or(u"?"_s) : u"no outcome"_s)};

        QStringList out;
        for (const auto &[kind, count] : outcome->imported->counts)
            out << kind + u" "_s + QString::number(count);
        out << outcome->imported->warnings.texts();
        const QList<SiteModel> sites = run(RotaApiSites::instance().getSites());
        backend::SqlDatabase db = rotaDatabase(u"other-producers-read"_s);
        QStringList people;
        for (const EmployeeModel &e : run(FirestoreService::instance().fetchEmployees())) {
            // Dates as calendar dates: a date cell is a UTC instant, a typed date a local one.
            DocMap fields = e.toMap();
            for (const QString &key :
                 {u"id"_s, u"date_of_birth"_s, u"start_date"_s, u"service_end_date"_s, u"holidays"_s})
                fields.remove(key);
            const auto day = [](const std::optional<QDateTime> &d) {
                return d ? d->date().toString(Qt::ISODate) : u"-"_s;
            };
            QStringList holidays;
            for (const QDateTime &h : e.holidays())
                holidays << h.date().toString(Qt::ISODate);
            QString siteName = u"-"_s, terms;
            QSqlQuery q = db.exec(u"SELECT site_id, terms FROM staff WHERE full_name = ?"_s, {e.name()});
            if (q.next()) {
                for (const SiteModel &s : sites)
                    if (s.id() == q.value(0).toString())
                        siteName = s.name();
                terms = q.value(1).toString();
            }
            people << QString::fromStdString(docToJson(fields).dump()) + u" | born "_s + day(e.dateOfBirth())
                          + u" | started "_s + day(e.startDate()) + u" | ends "_s + day(e.serviceEndDate())
                          + u" | holidays "_s + holidays.join(u',') + u" | site "_s + siteName + u" | "_s + terms;
        }
        std::sort(people.begin(), people.end());
        return out + people;
    }
};

class OtherProducersImport : public OtherProducersImportTest, public ::testing::WithParamInterface<const char *>
{};

// Each producer's workbook against what the template's writer gives for the same rows (stored beside the
// workbooks; with TAVRIN_WRITE_STAFF_PLANS=1 the template's case writes it).
TEST_P(OtherProducersImport, ImportsAsTheTemplateWithTheSameRowsDoes)
{
    const QString file = QString::fromUtf8(GetParam());
    const QByteArray csv = producerBytes(u"staff.csv"_s);
    ASSERT_FALSE(csv.isEmpty()) << "tests/data/workbooks/staff/ is missing";
    const bool isTemplate = file == u"template"_s;
    QStringList imported = importedThroughTheScreen(isTemplate ? templateWorkbook(csvRows(csv)) : producerBytes(file));
    // LibreOffice names the sheet of a converted CSV after the file ("staff"); a warning names the sheet as
    // the workbook does, and that is the one difference the producer may make.
    if (file == u"staff_libreoffice.xlsx"_s)
        imported.replaceInStrings(u"the 'staff' sheet's Name column"_s, u"the 'Staff' sheet's Name column"_s);
    ASSERT_EQ(imported.value(0), u"Staff 8"_s) << imported.join(u'\n').toStdString();
    const QString expectedPath = producersDir().filePath(u"staff_import.expected.txt"_s);
    if (isTemplate && qEnvironmentVariableIntValue("TAVRIN_WRITE_STAFF_PLANS") == 1) {
        QFile out(expectedPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((imported.join(u'\n') + u'\n').toUtf8());
        return;
    }
    const QStringList expected = QString::fromUtf8(producerBytes(u"staff_import.expected.txt"_s)).split(u'\n');
    ASSERT_GT(expected.size(), 10);
    for (qsizetype i = 0; i < std::max(imported.size() + 1, expected.size()); ++i)
        EXPECT_EQ(i < imported.size() ? imported[i] : QString(), expected.value(i)) << "line " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Producers, OtherProducersImport,
                         ::testing::Values("template", "staff_openpyxl.xlsx", "staff_libreoffice.xlsx"));

} // namespace TAVRIN_UNIT
} // namespace
