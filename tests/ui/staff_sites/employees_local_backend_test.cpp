// The staff register over the program's own back end, end to end: Add Employee creates the document
// through "createEmployee" and the server record gets the contact details, the pay terms and the site;
// an update and a delete go through both stores; WhatsApp and e-mail come back as not sent.
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/ui/screens/staff_sites/employee_dialog.h"
#include "app/ui/screens/staff_sites/employees_screen.h"
#include "app/ui/widgets/address_autocomplete_field.h"
#include "app/ui/widgets/snack_bar.h"
#include "server/core/sql_database.h"
#include "tests/support/local_services_fixture.h"
#include "tests/support/wait_until.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Signs in while the fixture is built, so a test body starts with a session, and offers two
// probes: one reads the server's table with SQL, past the client code that wrote it, and the other
// reads the snack bar over a widget.
class EmployeesLocalBackendTest : public testsupport::LocalServicesFixture
{
protected:
    EmployeesLocalBackendTest() { signedIn(); }

    /// The server's staff row of that name: email, phone, address, site id and terms.
    QStringList serverRow(const QString &name)
    {
        backend::SqlDatabase db = rotaDatabase(u"employees-test-read"_s);
        QSqlQuery q = db.exec(u"SELECT email, phone, address, site_id, terms FROM staff WHERE full_name = ?"_s, {name});
        // No match gives an empty list, which the test takes as proof of a delete; a match gives
        // five entries. Only the first row is read, so a name must be unique within a test.
        if (!q.next())
            return {};
        // A NULL column turns into an empty string here, so a cleared site_id compares equal to
        // QString().
        return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                q.value(4).toString()};
    }

    static QString bar(QWidget *w) { return SnackBar::current(w) ? SnackBar::current(w)->text() : QString(); }
};

TEST_F(EmployeesLocalBackendTest, AddUpdateAndDeleteGoThroughBothStores)
{
    RotaApiSites sites;
    // Two sites are made before the screen opens because the dialog offers its site field only
    // when there are at least two; North's model is kept for its id.
    const SiteModel north =
        testsupport::runTask(sites.createSite(u"North"_s, u"2 Mill Lane"_s, u"Europe/London"_s, 53.8, -1.5));
    testsupport::runTask(sites.createSite(u"South"_s, u"3 Quay"_s, u"Europe/London"_s, 50.1, -5.0));

    EmployeesScreen screen;
    screen.resize(1100, 800);
    screen.show();
    // The dialog takes the sites from this context, so opening it before both have arrived would
    // leave the site field out.
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen.dialogContext().sites.size() >= 2; }, 10000));

    testsupport::runTask(screen.showEmployeeDialog());
    EmployeeDialog *d = screen.openDialog();
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit *>(u"employeeName"_s)->setText(u"Dana Kerr"_s);
    screen.formState().dateOfBirth = QDate(1991, 2, 3);
    auto *employment = d->findChild<QComboBox *>(u"employeeEmployment"_s);
    employment->setCurrentIndex(employment->findData(u"zero_hours"_s));
    d->findChild<QLineEdit *>(u"employeeEmail"_s)->setText(u"dana@example.org"_s);
    // The national form 07700 900777 is stored as +447700900777: the space goes and the leading 0
    // gives way to +44.
    d->findChild<QLineEdit *>(u"employeeMobile"_s)->setText(u"07700 900777"_s);
    d->findChild<AddressAutocompleteField *>()->setText(u"4 Mill Lane, Bolton"_s);
    // Pounds typed as 12.60 must reach the server as whole pence, 1260.
    d->findChild<QLineEdit *>(u"employeeHourlyRate"_s)->setText(u"12.60"_s);
    auto *site = d->findChild<QComboBox *>(u"employeeSiteBranch"_s);
    ASSERT_NE(site, nullptr);
    site->setCurrentIndex(site->findData(north.id()));
    testsupport::runTask(d->save());
    EXPECT_EQ(bar(&screen), u"Dana Kerr added successfully"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen.visibleIds().size() == 1; }, 10000))
        << "the live list shows the new person";

    const QStringList row = serverRow(u"Dana Kerr"_s);
    // Stops before the indexing below if the row is missing.
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0], u"dana@example.org"_s);
    EXPECT_EQ(row[1], u"+447700900777"_s);
    EXPECT_EQ(row[2], u"4 Mill Lane, Bolton"_s);
    EXPECT_EQ(row[3], north.id());
    const auto terms = nlohmann::json::parse(row[4].toStdString());
    EXPECT_EQ(terms.value("hourly_rate_pence", 0), 1260);
    // No hours are typed above, so 37.5 is a default; the fallback 0.0 makes an absent key fail.
    EXPECT_EQ(terms.value("contracted_hours", 0.0), 37.5);

    // An update: a new number, no site; the local server answers WhatsApp and e-mail as not sent.
    std::optional<EmployeeModel> stored;
    // The loop keeps the last document, which is Dana's because the register holds one person at
    // this point.
    for (const EmployeeModel &e : testsupport::runTask(FirestoreService::instance().fetchEmployees()))
        stored = e;
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->employmentType(), std::optional<QString>(u"zero_hours"_s));
    testsupport::runTask(screen.showEmployeeDialog(stored));
    EmployeeDialog *edit = screen.openDialog();
    ASSERT_NE(edit, nullptr);
    edit->findChild<QLineEdit *>(u"employeeMobile"_s)->setText(u"07700 900778"_s);
    auto *editSite = edit->findChild<QComboBox *>(u"employeeSiteBranch"_s);
    EXPECT_EQ(editSite->currentData().toString(), north.id()) << "the dialog opens at the person's branch";
    // Entry 0 stands for no site, which the server row then shows as an empty site_id.
    editSite->setCurrentIndex(0);
    testsupport::runTask(edit->sendConnectInstructions());
    EXPECT_TRUE(bar(edit).startsWith(u"Could not send connect instructions: "_s)) << bar(edit).toStdString();
    testsupport::runTask(edit->save());
    EXPECT_EQ(bar(&screen), u"Dana Kerr updated successfully"_s);
    EXPECT_EQ(serverRow(u"Dana Kerr"_s).value(1), u"+447700900778"_s);
    // A missing row would give an empty value too; the phone check before it rules that out.
    EXPECT_EQ(serverRow(u"Dana Kerr"_s).value(3), QString());

    // Delete: the server first, then the document.
    EXPECT_TRUE(testsupport::runTask(screen.deleteConfirmed(*stored)));
    EXPECT_EQ(bar(&screen), u"Dana Kerr deleted"_s);
    EXPECT_TRUE(serverRow(u"Dana Kerr"_s).isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen.visibleIds().isEmpty(); }, 10000));
}

} // namespace TAVRIN_UNIT
} // namespace
