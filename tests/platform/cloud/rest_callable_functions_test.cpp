// Callable functions client: request shape and the mapping of every kind of answer.
#include "platform/cloud/rest_callable_functions.h"

#include "platform/cloud/cloud_error.h"
#include "tests/platform/cloud/cloud_test_support.h"
#include "tests/platform/cloud/scripted_http_server.h"
#include "tests/support/qt_printers.h"

#include <gmock/gmock.h>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using cloudtest::ScriptedResponse;

// Holds one client wired to a scripted local server and a signed-in auth, so each test queues an
// answer, runs one call and then inspects the recorded request.
class RestCallableTest : public ::testing::Test
{
protected:
    RestCallableTest()
        : functions(CloudOptions::loopback(server.baseUrl(), u"key-1"_s, u"proj-1"_s, u"b"_s), &auth, 200)
    {
    }

    // Declaration order matters: `functions` is built from the server's address and a pointer to
    // `auth`, so both must come first. They are then also destroyed after it.
    cloudtest::ScriptedHttpServer server;
    cloudtest::SignedInCloudAuth auth;
    RestCallableFunctions functions;
};

TEST_F(RestCallableTest, PostsTheDataWithTheBearerTokenAndGivesTheResult)
{
    server.enqueue(ScriptedResponse::json(200, {{"result", {{"id", "e1"}}}}));
    const Json data = {{"orgId", "org-1"}, {"employee", {{"name", "A"}}}};
    const Json result = cloudtest::run(functions.call(u"createEmployee"_s, data, CallableFunctions::Result::Object));
    const auto &req = server.last();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.rawPath(), "/proj-1/us-central1/createEmployee");
    EXPECT_EQ(req.headers.value("authorization"), "Bearer token-org-1");
    EXPECT_EQ(req.headers.value("content-type"), "application/json");
    // The text comparison is stable because `ordered_json` keeps insertion order, so `orgId` must
    // be written before `employee`.
    EXPECT_EQ(req.json().dump(), R"({"data":{"orgId":"org-1","employee":{"name":"A"}}})");
    EXPECT_EQ(result.dump(), R"({"id":"e1"})");

    // A null result is accepted here because the caller asks for `Anything`; the same answer is an
    // "internal" error when `Object` is expected. A null argument is still sent as an explicit
    // `data` member.
    server.enqueue(ScriptedResponse::json(200, {{"result", nullptr}}));
    EXPECT_TRUE(cloudtest::run(functions.call(u"requestBookHolidays"_s, Json(), CallableFunctions::Result::Anything))
                    .is_null());
    EXPECT_EQ(server.last().json().dump(), R"({"data":null})");
}

TEST_F(RestCallableTest, FailedAnswersMapToTheLowerCaseCodes)
{
    struct Case
    {
        ScriptedResponse answer;
        CallableFunctions::Result expected;
        const char *code;
        const char *message;
    };
    const auto Obj = CallableFunctions::Result::Object;
    // The body wins over the HTTP status where it says something: a 500 with status
    // FAILED_PRECONDITION gives "failed-precondition", not a code derived from 500. A 400 with
    // only a message takes its code from the number and its text from the body. With an empty body
    // both come from the number. A 201 is an error even though it carries a result.
    const Case cases[] = {
        {ScriptedResponse::json(200, {{"result", nullptr}}), Obj, "internal",
         "The server returned an unexpected response."},
        {ScriptedResponse::text(200, "not json"), Obj, "internal", "The server returned an unexpected response."},
        {ScriptedResponse::json(500, {{"error", {{"status", "FAILED_PRECONDITION"}, {"message", "Org is locked"}}}}),
         Obj, "failed-precondition", "Org is locked"},
        {ScriptedResponse::text(404, ""), Obj, "not-found", "The server rejected the request (HTTP 404)."},
        {ScriptedResponse::json(201, {{"result", 1}}), Obj, "internal", "The server rejected the request (HTTP 201)."},
        {ScriptedResponse::json(400, {{"error", {{"message", "bad"}}}}), Obj, "invalid-argument", "bad"},
        {ScriptedResponse::text(401, ""), Obj, "unauthenticated", "The server rejected the request (HTTP 401)."},
        {ScriptedResponse::text(403, ""), Obj, "permission-denied", "The server rejected the request (HTTP 403)."},
        {ScriptedResponse::text(409, ""), Obj, "already-exists", "The server rejected the request (HTTP 409)."},
        {ScriptedResponse::text(429, ""), Obj, "resource-exhausted", "The server rejected the request (HTTP 429)."},
        {ScriptedResponse::text(503, ""), Obj, "unavailable", "The server rejected the request (HTTP 503)."},
        {ScriptedResponse::text(504, ""), Obj, "deadline-exceeded", "The server rejected the request (HTTP 504)."},
        {ScriptedResponse::never(), Obj, "unavailable",
         "Could not reach the server. Check your connection and try again."},
    };
    for (const Case &c : cases) {
        server.enqueue(c.answer);
        try {
            cloudtest::run(functions.call(u"f"_s, Json::object(), c.expected));
            // `ADD_FAILURE` records the miss and goes on, so one wrong row does not hide the rows
            // after it.
            ADD_FAILURE() << c.code << ": no error";
        } catch (const CallableError &e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code));
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            // For the 404 row the text is "[firebase_functions/not-found] The server rejected the
            // request (HTTP 404)."
            EXPECT_EQ(std::string(e.what()), "[firebase_functions/" + std::string(c.code) + "] " + c.message);
        }
    }
}

TEST_F(RestCallableTest, SignedOutSendsNothing)
{
    // `functions` keeps a pointer to this same object, so dropping the user here is what the next
    // call sees.
    auth.user.reset();
    try {
        cloudtest::run(functions.call(u"f"_s, Json(), CallableFunctions::Result::Anything));
        ADD_FAILURE() << "no error";
    } catch (const CallableError &e) {
        EXPECT_EQ(e.code(), u"unauthenticated"_s);
        // A 401 answer has the same code but a text with the HTTP number, so this message tells
        // the local refusal from a server one.
        EXPECT_EQ(e.message(), u"You are signed out. Sign in again and retry."_s);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

// Real hosts carry region and project in the host name, while the loopback address used above
// carries them in the path, as in /proj-1/us-central1/createEmployee.
TEST(CallableAddress, RealHostsUseTheRegionAndProject)
{
    CloudOptions options;
    options.projectId = u"proj-1"_s;
    EXPECT_EQ(options.functionUrl(u"createEmployee"_s).toString(),
              u"https://us-central1-proj-1.cloudfunctions.net/createEmployee"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
