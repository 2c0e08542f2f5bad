// Important dates through RotaApiService against the in-process back end: a client's date made with its
// staff bridged, read back, changed, listed organisation-wide onto the client, and deleted.
#include "app/models/employee_model.h"
#include "app/models/important_date_model.h"
#include "app/models/service_user_model.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/record_builders.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {
namespace TAVRIN_UNIT {

// Waits for a client call and returns its value. A server refusal is thrown from here, which the
// try block in the test relies on.
template<typename T>
T datesRun(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

// The shared fixture supplies the back end and the client. Signing in happens in the constructor,
// which GoogleTest runs before SetUp and the test body, so m_service is ready when the test
// begins.
class ImportantDatesLocalTest : public testsupport::LocalBackendFixture
{
protected:
    ImportantDatesLocalTest() { signedIn(); }

    static EmployeeModel employee(int n) { return testsupport::numberedEmployee(n); }
};

// Takes one date through create, update, a refused update, two listings and deletion. Each step
// works on what the step before left on the server, so they cannot be reordered.
TEST_F(ImportantDatesLocalTest, ADateLivesThroughTheClientAndReachesTheClientRecord)
{
    const QList<ServiceUserModel> clients = {
        ServiceUserModel({.id = QStringLiteral("client-1"), .name = QStringLiteral("Rose House")}),
        ServiceUserModel({.id = QStringLiteral("client-2"), .name = QStringLiteral("Flat 2")})};
    // Clients and staff are both paired with server ids before any date is made, since the date
    // names a client and two staff members.
    datesRun(m_service->resolveClientIds(clients));
    datesRun(m_service->resolveStaffIds({employee(1), employee(2)}));
    RotaApiImportantDates api(m_service.get());
    // The calls for a single client take the server's id, while the organisation-wide listing
    // below is given the client models with their document-store ids.
    const QString site = m_service->brokerClientId(QStringLiteral("client-1"));

    // UK clocks go forward on this day, and 00:30 is close to midnight, so a careless time zone
    // conversion would move the date to the day before.
    const ImportantDateModel made = datesRun(api.createImportantDate(
        site, ImportantDateModel({.date = QDateTime(QDate(2026, 3, 29), QTime(0, 30)),
                                  .type = QStringLiteral("Appointment"),
                                  .description = QStringLiteral("GP review"),
                                  .requirement = QStringLiteral("Nurse Only"),
                                  .assignedStaffIds = {QStringLiteral("emp-2"), QStringLiteral("emp-1")}})));
    EXPECT_FALSE(made.id().isEmpty());
    EXPECT_EQ(made.date().date(), QDate(2026, 3, 29));
    // Staff come back under their document-store ids and in the order given, not sorted.
    EXPECT_EQ(made.assignedStaffIds(), (QStringList{QStringLiteral("emp-2"), QStringLiteral("emp-1")}));

    // Left changeable because the refused update below reuses it with only the end date altered.
    // The empty requirement clears the earlier one.
    ImportantDateModel::Fields ranged{.id = made.id(),
                                      .date = made.date(),
                                      .endDate = QDateTime(QDate(2026, 4, 2), QTime()),
                                      .type = made.type(),
                                      .description = made.description(),
                                      .requirement = QString(),
                                      .assignedStaffIds = {QStringLiteral("emp-1")}};
    const ImportantDateModel changed = datesRun(api.updateImportantDate(site, ImportantDateModel(ranged)));
    ASSERT_TRUE(changed.endDate());
    EXPECT_EQ(changed.endDate()->date(), QDate(2026, 4, 2));
    EXPECT_EQ(changed.requirement(), QString());

    // A range ending before it starts is refused by the server, naming the key.
    ranged.endDate = QDateTime(QDate(2026, 3, 1), QTime());
    try {
        datesRun(api.updateImportantDate(site, ImportantDateModel(ranged)));
        // Reached only if the server accepted the reversed range; without it the test would pass
        // silently.
        ADD_FAILURE() << "accepted";
    } catch (const RotaApiException &e) {
        EXPECT_EQ(e.statusCode(), 422);
    }

    // The date runs from 29 March to 2 April, so it starts before the asked period and is found by
    // overlap. It also shows that the refused update did not replace the stored end date.
    const QList<ServiceUserModel> withDates =
        datesRun(api.withBrokerImportantDates(clients, QDate(2026, 4, 1), QDate(2026, 4, 30)));
    ASSERT_EQ(withDates[0].importantDates().size(), 1);
    EXPECT_EQ(withDates[0].importantDates()[0].assignedStaffIds(), QStringList{QStringLiteral("emp-1")});
    EXPECT_TRUE(withDates[1].importantDates().isEmpty());
    // Starts the day after the range ends, so nothing overlaps.
    EXPECT_TRUE(datesRun(api.getOrgImportantDates(QDate(2026, 4, 3), QDate(2026, 4, 30))).isEmpty());

    datesRun(api.deleteImportantDate(site, made.id()));
    EXPECT_TRUE(datesRun(api.getImportantDates(site)).isEmpty());
}

} // namespace TAVRIN_UNIT
} // namespace
