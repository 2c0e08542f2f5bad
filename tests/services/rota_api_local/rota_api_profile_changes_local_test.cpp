// Profile change requests through the client against the in-process back end: a staff-app request
// listed, amended with the final values reaching the staff record, and a refusal read as a validation
// message naming the field.
#include "app/models/employee_model.h"
#include "app/models/staff_request_models.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_profile_changes.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/people/people_store.h"
#include "server/rota/people/profile_change_store.h"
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

// Drives the profile change client end to end: a request is planted straight in the server's
// database, read back and decided through the client, and its effect is checked in the server's
// staff store. The wrapper blocks until a coroutine task finishes, so each step sees the result of
// the one before. Staff ids are resolved first, since the seed and the later look-ups are keyed by
// the server's id and not by the app's "emp-1".
template<typename T>
T profileRun(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

class ProfileChangesLocalTest : public testsupport::LocalBackendFixture
{
protected:
    ProfileChangesLocalTest() { signedIn(); }

    static EmployeeModel employee(int n) { return testsupport::numberedEmployee(n); }
};

TEST_F(ProfileChangesLocalTest, ARequestIsListedAmendedAndItsValuesReachTheStaffRecord)
{
    // Comes before brokerStaffId, which is a plain call with no task to wait for and so needs the
    // mapping to be there already.
    profileRun(m_service->resolveStaffIds({employee(1), employee(2)}));
    const QString staffId = m_service->brokerStaffId(QStringLiteral("emp-1"));
    // Email and address are set but no phone or photo, which is what the two absent-field checks
    // below rely on.
    backend::rota::ProfileChangeSeed seed;
    seed.staffId = staffId;
    seed.email = QStringLiteral("worker1@example.org");
    seed.address = QStringLiteral("1 Mill Lane");
    backend::rota::ProfileChangeStore(m_rota->store().database()).addRequest(m_orgUid, seed);

    RotaApiProfileChanges api(m_service.get());
    const QList<ProfileEditRequestModel> pending = profileRun(api.getProfileEditRequests(QStringLiteral("pending")));
    // Fatal on a wrong size, because the next lines index element 0.
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].staffId, staffId);
    EXPECT_EQ(pending[0].staffFullName, QStringLiteral("Worker 1"));
    EXPECT_EQ(pending[0].requestedEmail, QStringLiteral("worker1@example.org"));
    EXPECT_FALSE(pending[0].requestedPhone);
    EXPECT_FALSE(pending[0].hasRequestedPhoto);

    // A blank final value is refused, the message naming the field; the request stays pending.
    try {
        // The email is a single space, not an empty string, so this also covers a value that is
        // blank only once trimmed.
        profileRun(api.decideProfileEditRequest(
            pending[0].id, QStringLiteral("amend_approve"),
            {.finalEmail = QStringLiteral(" "), .finalAddress = QStringLiteral("1 Mill Lane")}));
        ADD_FAILURE() << "accepted";
    } catch (const RotaApiException &e) {
        EXPECT_EQ(e.statusCode(), 422);
        const auto message = rotaapi::validationErrorMessage(e);
        // The message is optional, so the test stops here rather than dereference nothing.
        ASSERT_TRUE(message);
        EXPECT_NE(message->indexOf(QStringLiteral("final_email")), -1) << message->toStdString();
    }

    // Reuses the id of the refused attempt, so it also shows that the refusal left the request
    // open to a decision. The final address differs from the requested "1 Mill Lane", so the later
    // checks can tell the two apart.
    profileRun(api.decideProfileEditRequest(pending[0].id, QStringLiteral("amend_approve"),
                                            {.adminNote = QStringLiteral("postcode added"),
                                             .finalEmail = QStringLiteral("worker1@example.org"),
                                             .finalAddress = QStringLiteral("1 Mill Lane, PR1 1AA")}));
    // A decided request moves lists: the action sent is "amend_approve", but the status to query
    // afterwards is "amended".
    EXPECT_TRUE(profileRun(api.getProfileEditRequests(QStringLiteral("pending"))).isEmpty());
    const QList<ProfileEditRequestModel> amended = profileRun(api.getProfileEditRequests(QStringLiteral("amended")));
    ASSERT_EQ(amended.size(), 1);
    EXPECT_EQ(amended[0].finalAddress, QStringLiteral("1 Mill Lane, PR1 1AA"));
    EXPECT_EQ(amended[0].adminNote, QStringLiteral("postcode added"));
    ASSERT_TRUE(amended[0].decidedAt);
    // Read from the server's store and not through the client, to show that the approval changed
    // the staff record itself as well as the request.
    const auto staff = backend::rota::PeopleStore(m_rota->store().database()).staff(m_orgUid, staffId);
    ASSERT_TRUE(staff);
    EXPECT_EQ((*staff)["address"], "1 Mill Lane, PR1 1AA");
}

} // namespace TAVRIN_UNIT
} // namespace
