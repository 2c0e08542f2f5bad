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
#include "tools/screenshots/demo_tours.h"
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

// In each suggestion the full text is the main text, a comma and the secondary text: "10 Mill
// Lane" and "Bolton BL1 4QS, UK" make "10 Mill Lane, Bolton BL1 4QS, UK". Keep the three in step
// when changing an address, and the placeId different for each one.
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

// Sets up the address stub once for both themes, then leaves the screens to employeesTour(), which
// calls the picture visit at each stop. The tour's own assertions count against this test.
TEST(EmployeesScreenshots, RealRunOnTheDemoOrganisation)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    // The address lookup against a loopback stub.
    rotaapitest::ScriptedHttpServer places;
    // The request is ignored: whatever has been typed, the same three addresses come back.
    places.setResponder(
        [](const rotaapitest::RecordedRequest &) { return rotaapitest::jsonAnswer(200, shotPlacesAnswer()); });
    // Both settings are in place before load() runs below, and `places` lives to the end of the
    // test, so the stub is still answering during the last tour.
    AppSettings::placesBaseUrl.set(places.baseUrl(QString()));
    AppSettings::placesApiKeyToMove.set(u"stub-key"_s);
    testsupport::runTask(PlacesAutocompleteService::instance().load());

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        // A new window for each theme, so the second tour does not start from screens or dialogs
        // the first one left behind.
        MainLayout layout;
        layout.resize(1280, 720);
        layout.show();
        screenshots::employeesTour(layout, screenshots::pictureVisit(suffix));
    });
}

} // namespace TAVRIN_UNIT
} // namespace
