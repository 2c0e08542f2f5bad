// Profile change requests against the scripted server: the page query (offset only past 0), the
// answer's guards, and the decision body with "discard_photo" only on an amendment.
#include "app/models/staff_request_models.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_profile_changes.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/rota_api_test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::jsonAnswer;
using rotaapitest::runTask;
using rotaapitest::runVoidTask;
using rotaapitest::ScriptedHttpServer;

using Json = nlohmann::ordered_json;

// Sends profile edit requests and decisions through a service aimed at a scripted server, then
// checks the recorded targets and bodies. Each test queues its answers before making the calls
// they serve. Setup installs the in-memory store, then builds the service and the API object that
// points at it; teardown releases them in the opposite order. Request bodies are compared as raw
// text, so key order matters.
class RotaApiProfileChangesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        m_service = std::make_unique<RotaApiService>(m_server.baseUrl());
        m_api = std::make_unique<RotaApiProfileChanges>(m_service.get());
    }
    void TearDown() override
    {
        m_api.reset();
        m_service.reset();
        ProtectedStore::install(nullptr);
    }

    ScriptedHttpServer m_server;
    std::unique_ptr<RotaApiService> m_service;
    std::unique_ptr<RotaApiProfileChanges> m_api;
};

TEST_F(RotaApiProfileChangesTest, PagesAskForAHundredFromTheOffsetAndReadTheRequests)
{
    // The requested email is left out, so the reader has to give an unset value for it.
    const Json one{{"id", "r1"},
                   {"staff_id", "s-1"},
                   {"staff_full_name", "Ann Lee"},
                   {"status", "pending"},
                   {"requested_phone", "07700 900123"},
                   {"created_at", "2026-03-01T09:00:00Z"}};
    const QByteArray answer = QByteArray::fromStdString(Json{{"requests", Json::array({one})}}.dump());
    // Two answers for the two calls below.
    m_server.script({jsonAnswer(200, answer), jsonAnswer(200, answer)});
    const QList<ProfileEditRequestModel> first = runTask(m_api->getProfileEditRequests(u"pending"_s));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].staffFullName, u"Ann Lee"_s);
    EXPECT_EQ(first[0].requestedPhone, u"07700 900123"_s);
    EXPECT_FALSE(first[0].requestedEmail);
    runTask(m_api->getProfileEditRequests(u"amended"_s, 100));
    ASSERT_EQ(m_server.requests().size(), 2);
    // With no offset argument the key is missing from the query; 100 adds it after the limit.
    EXPECT_EQ(m_server.requests()[0].target, "/v1/ostrail/admin/profile-edit-requests?status=pending&limit=100");
    EXPECT_EQ(m_server.requests()[1].target,
              "/v1/ostrail/admin/profile-edit-requests?status=amended&limit=100&offset=100");
}

TEST_F(RotaApiProfileChangesTest, AnAnswerOfTheWrongShapeFailsTheWholeList)
{
    struct Case
    {
        const char *answer;
        const char *message; ///< empty: any failure
    };
    // A missing list is reported as null, just like an explicit null. An entry of the wrong type
    // fails the whole read with the same wording as a wrong outer shape. The last row has an entry
    // with nothing but an id.
    const std::vector<Case> cases = {
        {R"({"requests": {}})",
         "Expected \"requests\" to be a list in the broker's \"get profile edit requests\" response, got: object"},
        {R"({"other": []})",
         "Expected \"requests\" to be a list in the broker's \"get profile edit requests\" response, got: null"},
        {R"([])", "Expected a JSON object in the broker's \"get profile edit requests\" response, got: array"},
        {R"({"requests": [3]})",
         "Expected a JSON object in the broker's \"get profile edit requests\" response, got: number"},
        {R"({"requests": [{"id": "r1"}]})", ""},
    };
    for (const Case &c : cases) {
        m_server.script({jsonAnswer(200, c.answer)});
        try {
            runTask(m_api->getProfileEditRequests(u"pending"_s));
            ADD_FAILURE() << c.answer << " was read";
        } catch (const RotaApiStateError &e) {
            // An empty message means that the wording is not checked.
            if (*c.message) {
                EXPECT_EQ(e.message().toStdString(), c.message) << c.answer;
            }
        } catch (const std::exception &) {
            // Another kind of exception is accepted just for the row without a message.
            EXPECT_FALSE(*c.message) << c.answer;
        }
    }
}

TEST_F(RotaApiProfileChangesTest, TheDecisionBodyHoldsWhatIsGivenAndDiscardPhotoOnlyWithAnAmendment)
{
    struct Case
    {
        const char *action;
        ProfileDecisionOptions options;
        const char *body;
    };
    // A plain approval drops the discard flag even when it is true, while an amendment writes it
    // even when it is false. An admin note that is set but empty is still sent. The options are
    // listed in declaration order, which C++ requires, and the body has its own order with the
    // final values first.
    const std::vector<Case> cases = {
        {"approve", {.discardPhoto = true}, R"({"action":"approve"})"},
        {"reject", {.adminNote = u"Not you"_s}, R"({"action":"reject","admin_note":"Not you"})"},
        {"amend_approve",
         {.adminNote = u""_s, .finalEmail = u"a@b.co"_s, .finalAddress = u"1 Mill Lane"_s},
         R"({"action":"amend_approve","final_email":"a@b.co","final_address":"1 Mill Lane","admin_note":"","discard_photo":false})"},
        {"amend_approve",
         {.discardPhoto = true, .finalFullName = u"Ann"_s, .finalPhone = u"0770"_s},
         R"({"action":"amend_approve","final_full_name":"Ann","final_phone":"0770","discard_photo":true})"},
    };
    for (const Case &c : cases) {
        m_server.script({jsonAnswer(200, "{}")});
        // The slash in the id must leave as "%2F", otherwise "decide" would follow an extra path
        // segment.
        runVoidTask(m_api->decideProfileEditRequest(u"r/1"_s, QString::fromLatin1(c.action), c.options));
        const auto &sent = m_server.requests().last();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, "/v1/ostrail/admin/profile-edit-requests/r%2F1/decide");
        EXPECT_EQ(sent.body.toStdString(), c.body) << c.action;
    }
}

} // namespace TAVRIN_UNIT
} // namespace
