// Pictures of the staff register, the employee dialog (new, with address suggestions from a loopback
// stub, existing with a photo, app access), the link code and the staff list picker, light and dark, on
// the demo organisation (screenshot_support.h says how to run it).
#include "app/services/app_settings.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/places_autocomplete_service/places_autocomplete_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/staff_sites/employee_dialog.h"
#include "app/ui/screens/staff_sites/employees_screen.h"
#include "app/ui/widgets/address_autocomplete_field.h"
#include "app/ui/widgets/staff_list_widget.h"

#include "tests/services/rota_api/rota_api_test_support.h"
#include "tools/screenshots/screenshot_support.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QDate>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

QByteArray shotPlacesAnswer()
{
    return R"({"suggestions": [
      {"placePrediction": {"placeId": "demo-1", "text": {"text": "10 Mill Lane, Bolton BL1 4QS, UK"},
        "structuredFormat": {"mainText": {"text": "10 Mill Lane"}, "secondaryText": {"text": "Bolton BL1 4QS, UK"}}}},
      {"placePrediction": {"placeId": "demo-2", "text": {"text": "10 Mill Street, Wigan WN1 2PL, UK"},
        "structuredFormat": {"mainText": {"text": "10 Mill Street"}, "secondaryText": {"text": "Wigan WN1 2PL, UK"}}}},
      {"placePrediction": {"placeId": "demo-3", "text": {"text": "10 Millbrook Close, Leigh WN7 1AA, UK"},
        "structuredFormat": {"mainText": {"text": "10 Millbrook Close"}, "secondaryText": {"text": "Leigh WN7 1AA, UK"}}}}]})";
}

void shotSave(QWidget *w, const QString &path)
{
    QCoreApplication::processEvents();
    QTest::qWait(150);
    w->grab().save(path);
}

TEST(EmployeesScreenshots, RealRunOnTheDemoOrganisation)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString out = screenshots::outputDir();

    // The address lookup against a loopback stub.
    rotaapitest::ScriptedHttpServer places;
    places.setResponder(
        [](const rotaapitest::RecordedRequest &) { return rotaapitest::jsonAnswer(200, shotPlacesAnswer()); });
    AppSettings::placesBaseUrl.set(places.baseUrl(QString()));
    AppSettings::placesApiKeyToMove.set(u"stub-key"_s);
    testsupport::runTask(PlacesAutocompleteService::instance().load());

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.resize(1280, 800);
        layout.show();
        layout.navigateTo(AppScreen::employees);
        EmployeesScreen *screen = nullptr;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                screen = layout.findChild<EmployeesScreen *>();
                return screen && screen->visibleIds().size() > 10 && screen->dialogContext().organization.has_value();
            },
            20000));
        shotSave(&layout, out + u"/staff_register"_s + suffix);
        screen->setFilters(u"Expired"_s, std::nullopt);
        shotSave(&layout, out + u"/staff_register_filtered"_s + suffix);
        screen->setFilters(std::nullopt, std::nullopt);

        // The dialog for a new person, then the suggestions under its address box.
        testsupport::runTask(screen->showEmployeeDialog());
        EmployeeDialog *fresh = screen->openDialog();
        ASSERT_NE(fresh, nullptr);
        shotSave(fresh, out + u"/employee_dialog_new"_s + suffix);
        auto *address = fresh->findChild<AddressAutocompleteField *>();
        ASSERT_NE(address, nullptr);
        address->editor()->setFocus();
        QTest::keyClicks(address->editor(), u"10 Mill"_s);
        auto *list = fresh->findChild<QListView *>(u"employeeAddressBoxSuggestions"_s);
        ASSERT_TRUE(testsupport::waitUntil([&] { return list && list->isVisible(); }, 5000));
        if (auto *scroll = fresh->findChild<QScrollArea *>())
            scroll->ensureWidgetVisible(list, 20, 40);
        shotSave(fresh, out + u"/employee_dialog_address_suggestions"_s + suffix);
        // A few holiday dates, each with its remove glyph.
        fresh->addHolidays(QDate(2027, 1, 4), QDate(2027, 1, 6));
        fresh->addHolidays(QDate(2027, 2, 15));
        if (auto *scroll = fresh->findChild<QScrollArea *>())
            scroll->ensureWidgetVisible(fresh->holidayList(), 20, 120);
        shotSave(fresh, out + u"/employee_dialog_holidays"_s + suffix);
        fresh->reject();

        // An existing person with a photo, then their link code.
        // The first demo staff member: a photo, a mobile number and WhatsApp on.
        std::optional<EmployeeModel> person;
        for (const EmployeeModel &e : testsupport::runTask(FirestoreService::instance().fetchEmployees()))
            if (e.phone() == std::optional<QString>(u"+447700900123"_s))
                person = e;
        ASSERT_TRUE(person.has_value());
        testsupport::runTask(screen->showEmployeeDialog(person));
        EmployeeDialog *edit = screen->openDialog();
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return edit->findChild<QLabel *>(u"employeePhoto"_s)->property("hasPhoto").toBool(); }, 5000));
        shotSave(edit, out + u"/employee_dialog_edit"_s + suffix);
        if (auto *scroll = edit->findChild<QScrollArea *>())
            scroll->ensureWidgetVisible(edit->findChild<QPushButton *>(u"emailConnectInstructions"_s), 20, 120);
        shotSave(edit, out + u"/employee_dialog_app_access"_s + suffix);
        testsupport::runTask(edit->generateLinkCode());
        auto *code = edit->findChild<QDialog *>(u"linkCodeDialog"_s);
        ASSERT_NE(code, nullptr);
        shotSave(code, out + u"/link_code_dialog"_s + suffix);
        code->reject();
        edit->reject();
        QCoreApplication::processEvents();

        // The staff list picker in selection mode, as the groups and team-leader screens use it.
        QDialog pickerDialog(&layout);
        auto *pickerLayout = new QVBoxLayout(&pickerDialog);
        const QStringList some = screen->visibleIds().mid(1, 3);
        auto *picker = new StaffListWidget({.selectionMode = true, .initialSelectedIds = some}, &pickerDialog);
        pickerLayout->addWidget(picker);
        pickerDialog.resize(460, 600);
        pickerDialog.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return picker->shownIds().size() > 10; }, 10000));
        shotSave(&pickerDialog, out + u"/staff_list_picker"_s + suffix);
        pickerDialog.reject();
    });
}

} // namespace TAVRIN_UNIT
} // namespace
