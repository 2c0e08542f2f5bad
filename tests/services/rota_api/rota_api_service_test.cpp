/*
 * Exercises RotaApiService and RotaApi against a scripted HTTP server, checking both the requests
 * that arrive and the values or exceptions that come back. The fixture installs a fake cloud
 * sign-in and a protected store before it builds the service, and scripts answers by the end of
 * the request target. Cases that need translated ids first resolve records, which fills the
 * service's id pairs, and then run the operation and read the last recorded request. Bodies are
 * compared as dumped text, so the order of the fields counts too. Two tables of cases drive the
 * sign-in and the encoding of ids into paths.
 */
#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_type_models.h"
#include "app/services/core/org_signals.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/rota_api_test_support.h"
#include "tests/support/record_builders.h"
#include "tests/support/fake_cloud_auth.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <coroutine>

using namespace Qt::StringLiterals;
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::runVoidTask;
using rotaapitest::ScriptedHttpServer;

namespace rotaapiservicetest {

using Json = nlohmann::ordered_json;

/// A protected store whose reads wait until the test releases them.
class GatedProtectedStore final : public ProtectedStore
{
public:
    // Awaiter that parks a read until open() runs. It holds a plain pointer, so the store has to
    // outlive the coroutines parked on it.
    struct Gate
    {
        GatedProtectedStore *store;
        // Once the store is open, later reads pass straight through without suspending.
        bool await_ready() const { return store->m_open; }
        void await_suspend(std::coroutine_handle<> h) { store->m_waiting.push_back(h); }
        void await_resume() const {}
    };

    QCoro::Task<std::optional<QString>> read(const QString &key) override
    {
        // Counted before the gate, so a test sees how many reads began even while they are still
        // parked.
        ++reads;
        // A slow platform store answers with what it held when the read began.
        const std::optional<QString> atStart = values.value(key);
        co_await Gate{this};
        // With snapshotAtRead set, a write made while the read was parked goes unseen: "old" at
        // the start is still answered after write() stored "new". Without it, the value at release
        // time is answered. A key that is not in the map gives a null string rather than an empty
        // optional, so tests that use this store insert the key first.
        co_return snapshotAtRead ? atStart : values.value(key);
    }
    // Writes and removals do not wait at the gate, so a test can finish a write while a read is
    // still held.
    QCoro::Task<void> write(const QString &key, const QString &value) override
    {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(const QString &key) override
    {
        values.remove(key);
        co_return;
    }
    // Marks the store open before resuming anything, so that a read started by a resumed coroutine
    // is not parked again with nobody left to release it. The handles are moved to a local first,
    // so the loop does not walk a member that resumed code could change.
    void open()
    {
        m_open = true;
        auto waiting = std::move(m_waiting);
        for (auto h : waiting)
            h.resume();
    }

    int reads = 0;
    bool snapshotAtRead = false;
    QHash<QString, QString> values;

private:
    bool m_open = false;
    // Plain handles that do not own their coroutines. A read parked here goes on only when open()
    // resumes it.
    std::vector<std::coroutine_handle<>> m_waiting;
};

// JWT pieces use the URL-safe Base64 alphabet without padding, hence both options.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Builds the three dot-separated pieces a JWT needs. The last piece is constant and not computed
// from the payload, so the token suits code that reads claims but not code that verifies a
// signature.
QString jwt(const QByteArray &payload)
{
    return QString::fromLatin1(base64Url(R"({"alg":"HS256"})") + '.' + base64Url(payload) + ".c2ln");
}

EmployeeModel employee(const QString &id)
{
    return testsupport::employee(id);
}

// One number fills both coordinates: 51.5 gives latitude 51.5 and longitude 51.5, which the
// resolve body test expects to read back. Without it both stay unset.
ServiceUserModel client(const QString &id, std::optional<double> latitude = std::nullopt)
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = u"Client "_s + id;
    f.latitude = latitude;
    f.longitude = latitude;
    return ServiceUserModel(f);
}

// Parses into an ordered type, so dump() gives the fields back in the order they were sent. An
// empty body makes the parse throw, so use this just for requests that carry JSON.
Json bodyOf(const RecordedRequest &r)
{
    return Json::parse(r.body.toStdString());
}

/// Answers every staff resolve with "s-<employee id>" and every client resolve with "c-<client id>".
std::optional<QByteArray> resolveEverything(const RecordedRequest &r)
{
    Json resolved = Json::array();
    // Requests that no script matched come through here, including ones without a body, and
    // parsing an empty body would throw. Those get a null value and are judged by their target
    // alone.
    const Json body = r.body.isEmpty() ? Json() : bodyOf(r);
    if (r.target.endsWith("/admin/staff/resolve")) {
        for (const Json &e : body["employees"]) {
            const std::string id = e["firestore_employee_id"];
            resolved.push_back({{"firestore_employee_id", id}, {"staff_id", "s-" + id}, {"site", nullptr}});
        }
    } else if (r.target.endsWith("/admin/clients/resolve")) {
        for (const Json &c : body["clients"]) {
            const std::string id = c["firestore_client_id"];
            resolved.push_back({{"firestore_client_id", id}, {"site_id", "c-" + id}, {"warnings", Json::array()}});
        }
    } else {
        // Not a resolve request, so the choice of an answer goes back to the caller.
        return std::nullopt;
    }
    // The inner pair starts with a string, so nlohmann builds an object with the single key
    // "resolved" and not a nested array.
    return jsonAnswer(200, QByteArray::fromStdString(Json{{"resolved", resolved}}.dump()));
}

} // namespace rotaapiservicetest

using rotaapiservicetest::bodyOf;
using rotaapiservicetest::GatedProtectedStore;
using rotaapiservicetest::jwt;
using testsupport::FakeCloudAuth;
using Json = nlohmann::ordered_json;

// Gives each test its own server, store, cloud fake and service. The server is declared first and
// so destroyed last, after the service that talks to it.
class RotaApiServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The raw pointer is taken before ownership moves to the installed store, and lets tests
        // seed values, inject failures and read the journal. Tests that install a gated store work
        // through their own pointer and leave m_store alone.
        auto store = std::make_unique<MemoryProtectedStore>();
        m_store = store.get();
        ProtectedStore::install(std::move(store));
        auto auth = std::make_unique<FakeCloudAuth>();
        // The user that signing in with a custom token yields. Its id shows up again in the id
        // token that the sign-in test expects, "id-token-of-org-uid".
        auth->customTokenUser = CloudUser{u"org-uid"_s, {}};
        m_auth = auth.get();
        CloudAuth::install(std::move(auth));
        // Built after both installs, so the service finds the fakes in place from the start.
        m_service = std::make_unique<RotaApiService>(m_server.baseUrl());
        m_api = std::make_unique<RotaApi>(m_service.get());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the api holds a plain pointer to the service and goes first,
        // and both are gone before the store and cloud fake are uninstalled.
        m_api.reset();
        m_service.reset();
        CloudAuth::install(nullptr);
        ProtectedStore::install(nullptr);
    }

    RotaApiService &service() { return *m_service; }
    RotaApi &api() { return *m_api; }
    /// Answers with `answer` for requests whose target ends with `suffix`, falling back to resolving.
    void answer(QList<QPair<QByteArray, QByteArray>> byPath)
    {
        // The list is captured by copy because the responder goes on being called long after the
        // argument of answer() has ended.
        m_server.setResponder([byPath](const RecordedRequest &r) -> std::optional<QByteArray> {
            // The first matching suffix wins, and scripts are tried before the resolver, so a test
            // can replace a resolve answer with its own. Just the end of the target counts:
            // ".../link-code/whatsapp" matches "/whatsapp" and not "/link-code".
            for (const auto &[suffix, answer] : byPath)
                if (r.target.endsWith(suffix))
                    return answer;
            if (auto resolved = rotaapiservicetest::resolveEverything(r))
                return resolved;
            // A target that is neither scripted nor a resolve gets a refusal, so an unplanned
            // request shows up as an error.
            return jsonAnswer(404, R"({"detail":"no script"})");
        });
    }

    ScriptedHttpServer m_server;
    MemoryProtectedStore *m_store = nullptr;
    FakeCloudAuth *m_auth = nullptr;
    std::unique_ptr<RotaApiService> m_service;
    std::unique_ptr<RotaApi> m_api;
};

// --- session token ------------------------------------------------------------------------------

TEST_F(RotaApiServiceTest, ConcurrentFirstRequestsShareOneReadOfTheStoredToken)
{
    auto gated = std::make_unique<GatedProtectedStore>();
    GatedProtectedStore *store = gated.get();
    store->values.insert(u"rota_api_session_token"_s, u"stored-token"_s);
    // Replacing the store after the service was built still works, because the stored token is not
    // read until a request needs it.
    ProtectedStore::install(std::move(gated));
    answer({{"/admin/office-staff", jsonAnswer(200, "[]")}});

    // A QCoro task runs up to its first suspension as soon as it is called, so both requests
    // already want the token before open() releases the read. A count of one shows that the second
    // joined the load begun by the first.
    auto first = api().officeStaff.getOfficeStaff();
    auto second = api().officeStaff.getOfficeStaff();
    store->open();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(store->reads, 1);
    ASSERT_EQ(m_server.requests().size(), 2);
    for (const auto &r : m_server.requests())
        EXPECT_EQ(r.header("Authorization"), "Bearer stored-token");
}

TEST_F(RotaApiServiceTest, ATokenSetWhileTheStoredOneIsStillLoadingIsTheOneSent)
{
    auto gated = std::make_unique<GatedProtectedStore>();
    GatedProtectedStore *store = gated.get();
    // Makes the parked read come back with "old" even though "new" is stored in the meantime,
    // which is the order of events this test is about.
    store->snapshotAtRead = true;
    store->values.insert(u"rota_api_session_token"_s, u"old"_s);
    ProtectedStore::install(std::move(gated));
    m_server.setResponder([](const RecordedRequest &) -> std::optional<QByteArray> { return jsonAnswer(200, "{}"); });

    auto first = service().client().get(u"/x"_s); // the first load is reading "old"
    // Completes while the first load is still parked, since writes skip the gate. When the load
    // then returns "old", that late result must not replace the newer token: both requests have to
    // carry "new", and the second must not cause another read.
    runVoidTask(service().setSessionToken(u"new"_s));
    store->open();
    runTask(std::move(first));
    runTask(service().client().get(u"/x"_s));
    ASSERT_EQ(m_server.requests().size(), 2);
    for (const auto &r : m_server.requests())
        EXPECT_EQ(r.header("Authorization"), "Bearer new");
    EXPECT_EQ(store->reads, 1);
    EXPECT_EQ(store->values.value(u"rota_api_session_token"_s), u"new"_s);
}

TEST_F(RotaApiServiceTest, AdoptForgetAndSetMoveTheTokenAsTold)
{
    // A value left in storage that must not win over the adopted token. The journal check below
    // shows that adopting spares the read altogether.
    m_store->setValue(u"rota_api_session_token"_s, u"left-from-last-run"_s);
    answer({{"/x", jsonAnswer(200, "{}")}});

    service().adoptSessionToken(u"adopted"_s);
    runTask(service().client().get(u"/x"_s));
    EXPECT_EQ(m_server.requests().last().header("Authorization"), "Bearer adopted");
    EXPECT_FALSE(m_store->journal().contains(u"read rota_api_session_token"_s));

    // Forgetting clears the stored copy but not the one in memory, so the next request still
    // carries "adopted".
    runVoidTask(service().forgetPersistedSessionToken());
    EXPECT_EQ(m_store->value(u"rota_api_session_token"_s), std::nullopt);
    runTask(service().client().get(u"/x"_s));
    EXPECT_EQ(m_server.requests().last().header("Authorization"), "Bearer adopted");

    runVoidTask(service().setSessionToken(u"fresh"_s));
    EXPECT_EQ(m_store->value(u"rota_api_session_token"_s), u"fresh"_s);
    // Setting no token clears both copies, and the request then has no Authorization header at
    // all, rather than one with an empty value.
    runVoidTask(service().setSessionToken(std::nullopt));
    EXPECT_EQ(m_store->value(u"rota_api_session_token"_s), std::nullopt);
    runTask(service().client().get(u"/x"_s));
    EXPECT_FALSE(m_server.requests().last().hasHeader("Authorization"));
}

TEST_F(RotaApiServiceTest, AFailedTokenReadReachesTheCallerAndIsTriedAgain)
{
    answer({{"/x", jsonAnswer(200, "{}")}});
    m_store->setValue(u"rota_api_session_token"_s, u"stored"_s);
    // The read fails before anything is sent, so the server sees no request. The failure must not
    // be remembered as "no token": once reads work again, the same service has to load "stored"
    // and send it.
    m_store->setFailure(MemoryProtectedStore::Operation::Read, MemoryProtectedStore::Failure::StoreFailure);
    EXPECT_THROW(runTask(service().client().get(u"/x"_s)), ProtectedStoreError);
    EXPECT_TRUE(m_server.requests().isEmpty());

    m_store->setFailure(MemoryProtectedStore::Operation::Read, MemoryProtectedStore::Failure::None);
    runTask(service().client().get(u"/x"_s));
    EXPECT_EQ(m_server.requests().last().header("Authorization"), "Bearer stored");
}

// --- office-staff sign-in -------------------------------------------------------------------------

struct LoginCase
{
    // Also becomes part of the test's name, so it must be unique in the table and use just
    // letters, digits and underscores, as GoogleTest requires.
    const char *name;
    QByteArray staffLoginBody;
    QByteArray sessionPayload; ///< JWT payload; empty: the token below is sent as it is
    const char *rawToken;
    // When false, the test removes the fake's user, so the cloud step ends without anyone signed
    // in.
    bool cloudYieldsUser;
    // expected
    const char *failure; ///< "" on success, else "state", "format" or "claims"
    const char *role;
    bool mustChangePassword;
    // Text that the error message must contain. The empty default matches any message.
    const char *messagePart = "";
};

// Lets GoogleTest print a row by its name instead of dumping the bytes of the struct.
void PrintTo(const LoginCase &c, std::ostream *os)
{
    *os << c.name;
}

class RotaApiLoginTest : public RotaApiServiceTest, public ::testing::WithParamInterface<LoginCase>
{};

TEST_P(RotaApiLoginTest, SignsInThroughTheServerAndTheCloudAndKeepsTheToken)
{
    // The sign-in runs in steps: staff-login returns a custom token, the cloud turns it into a
    // user with an id token, and /auth/firebase exchanges that for the session token, whose claims
    // fill the result. A row can break the chain at any of these points.
    const LoginCase &c = GetParam();
    if (!c.cloudYieldsUser)
        m_auth->customTokenUser.reset();
    const QString token = c.sessionPayload.isEmpty() ? QString::fromLatin1(c.rawToken) : jwt(c.sessionPayload);
    answer(
        {{"/admin/auth/staff-login", jsonAnswer(200, c.staffLoginBody)},
         {"/auth/firebase", jsonAnswer(200, QByteArray::fromStdString(Json{{"token", token.toStdString()}}.dump()))}});
    // An earlier token, there to show that a failed sign-in leaves the stored one as it was.
    m_store->setValue(u"rota_api_session_token"_s, u"previous"_s);

    std::optional<OfficeStaffLoginResult> result;
    std::string error;
    try {
        // Just the two expected exception types are caught and tagged; any other escapes and fails
        // the test by itself.
        result = runTask(service().loginOfficeStaff(u"ORG1"_s, u"amy"_s, u"pw"_s));
    } catch (const RotaApiStateError &e) {
        error = std::string("state:") + e.what();
    } catch (const RecordFormatError &e) {
        error = std::string("format:") + e.what();
    }

    if (std::string(c.failure).empty()) {
        // If a row that should succeed threw instead, the caught message is printed here.
        ASSERT_TRUE(result) << error;
        EXPECT_EQ(result->staffId, u"st-9"_s);
        EXPECT_TRUE(result->isAdmin);
        EXPECT_EQ(result->role, QString::fromUtf8(c.role));
        EXPECT_EQ(result->mustChangePassword, c.mustChangePassword);
        EXPECT_EQ(m_store->value(u"rota_api_session_token"_s), token);
        // Counted before the extra request further down, so exactly the two exchange steps are
        // expected.
        ASSERT_EQ(m_server.requests().size(), 2);
        EXPECT_EQ(bodyOf(m_server.requests()[0]).dump(), R"({"org_code":"ORG1","username":"amy","password":"pw"})");
        EXPECT_EQ(m_auth->customTokens, QStringList{u"custom-1"_s});
        // The cloud's id token goes to the second step, not the custom token that the first step
        // returned.
        EXPECT_EQ(bodyOf(m_server.requests()[1]).dump(), R"({"id_token":"id-token-of-org-uid"})");
        // Every later request carries the new token.
        runTask(service().client().get(u"/admin/auth/staff-login"_s));
        // The sign-in address is used again simply because it already has a scripted answer; the
        // header is what is being checked.
        EXPECT_EQ(m_server.requests().last().header("Authorization"), "Bearer " + token.toLatin1());
    } else {
        // Searching backwards from position 0 can match just at the start, so this asks whether
        // the tagged error begins with the expected kind.
        EXPECT_EQ(error.rfind(c.failure, 0), 0u) << error;
        EXPECT_NE(error.find(c.messagePart), std::string::npos) << error;
        // In admin_flag_as_text the server has already issued a session token when the sign-in
        // fails, so the claims have to be checked before the token is stored.
        EXPECT_EQ(m_store->value(u"rota_api_session_token"_s), u"previous"_s); // nothing stored
    }
}

// An absent or null role reads as "Staff", and an absent or null must_change_password as false.
// isAdmin is stricter: the text "true" is refused. "abc.def" splits into two pieces, hence "got
// 2)". The no_custom_token row fails on the first answer and cloud_yields_no_user at the cloud
// step, so their session payloads do not decide the outcome.
const LoginCase loginCases[] = {
    {"full_claims", R"({"firebase_custom_token":"custom-1","must_change_password":true})",
     R"({"staffId":"st-9","isAdmin":true,"role":"Manager"})", "", true, "", "Manager", true},
    {"defaults_when_absent", R"({"firebase_custom_token":"custom-1"})", R"({"staffId":"st-9","isAdmin":true})", "",
     true, "", "Staff", false},
    {"null_role_and_flag", R"({"firebase_custom_token":"custom-1","must_change_password":null})",
     R"({"staffId":"st-9","isAdmin":true,"role":null})", "", true, "", "Staff", false},
    {"admin_flag_as_text", R"({"firebase_custom_token":"custom-1"})", R"({"staffId":"st-9","isAdmin":"true"})", "",
     true, "state", "", false, "expected office-staff claims (staffId/isAdmin)"},
    {"two_piece_token", R"({"firebase_custom_token":"custom-1"})", "", "abc.def", true, "format", "", false, "got 2)"},
    {"payload_not_object", R"({"firebase_custom_token":"custom-1"})", "[1]", "", true, "format", "", false,
     "JWT payload was not a JSON object"},
    {"no_custom_token", R"({"must_change_password":false})", "{}", "", true, "state", "", false,
     "Expected \"firebase_custom_token\" to be a string in the broker's \"staff-login\" response, got: null"},
    {"cloud_yields_no_user", R"({"firebase_custom_token":"custom-1"})", R"({"staffId":"st-9","isAdmin":true})", "",
     false, "state", "", false, "did not yield a current user"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RotaApiLoginTest, ::testing::ValuesIn(loginCases),
                         [](const ::testing::TestParamInfo<LoginCase> &param) {
                             // Names each test after its row instead of its index, so that a
                             // failure can be found in the table.
                             return std::string(param.param.name);
                         });

TEST_F(RotaApiServiceTest, ARefusedSignInIsTheServersException)
{
    answer({{"/admin/auth/staff-login",
             jsonAnswer(401, R"({"detail":"Invalid organisation code, username or password"})")}});
    // Caught by hand rather than with EXPECT_THROW because the status and the detail text are
    // checked as well.
    try {
        runTask(service().loginOfficeStaff(u"ORG1"_s, u"amy"_s, u"wrong"_s));
        ADD_FAILURE() << "expected a refusal";
    } catch (const RotaApiException &e) {
        EXPECT_EQ(e.statusCode(), 401);
        EXPECT_EQ(e.detail(), u"Invalid organisation code, username or password"_s);
    }
    // A refusal by the server ends the sign-in before the cloud is asked.
    EXPECT_TRUE(m_auth->customTokens.isEmpty());
}

// --- identity bridge ----------------------------------------------------------------------------

TEST_F(RotaApiServiceTest, ResolvesInBatchesOfTenAndTranslatesBothWays)
{
    answer({});
    QList<EmployeeModel> staff;
    for (int i = 0; i < 25; ++i)
        staff << rotaapiservicetest::employee(u"e"_s + QString::number(i));
    // Twenty-five employees go out as batches of 10, 10 and 5. Looking up e24 afterwards shows
    // that pairs from the last, short batch are kept as well.
    runVoidTask(service().resolveStaffIds(staff));

    ASSERT_EQ(m_server.requests().size(), 3);
    QList<size_t> sizes;
    for (const auto &r : m_server.requests())
        sizes << bodyOf(r)["employees"].size();
    EXPECT_EQ(sizes, (QList<size_t>{10, 10, 5}));
    EXPECT_EQ(service().brokerStaffId(u"e24"_s), u"s-e24"_s);
    EXPECT_EQ(service().firestoreEmployeeId(u"s-e3"_s), u"e3"_s);
    // The two directions differ for unknown ids: translating from the server's id hands back what
    // it was given, while translating towards the server throws, so no request goes out with an id
    // that the server does not know.
    EXPECT_EQ(service().firestoreEmployeeId(u"s-unknown"_s), u"s-unknown"_s);
    EXPECT_THROW(service().brokerStaffId(u"never"_s), RotaApiStateError);

    QList<ServiceUserModel> clients;
    for (int i = 0; i < 12; ++i)
        clients << rotaapiservicetest::client(u"k"_s + QString::number(i));
    runTask(service().resolveClientIds(clients));
    // Twelve clients make batches of 10 and 2, which takes the count from 3 to 5.
    EXPECT_EQ(m_server.requests().size(), 5);
    EXPECT_EQ(service().brokerClientId(u"k11"_s), u"c-k11"_s);
    EXPECT_EQ(service().firestoreClientId(u"c-k0"_s), u"k0"_s);

    // An organisation signing out drops every pair.
    Q_EMIT OrgSignals::instance().organisationSignedOut();
    // With the pairs gone, both directions behave as for ids never seen: one throws and the other
    // returns its input.
    EXPECT_THROW(service().brokerStaffId(u"e24"_s), RotaApiStateError);
    EXPECT_EQ(service().firestoreClientId(u"c-k0"_s), u"c-k0"_s);
}

TEST_F(RotaApiServiceTest, ResolveBodiesCarryOnlyWhatTheyShould)
{
    answer({});
    EmployeeModel::Fields f = rotaapiservicetest::employee(u"e1"_s).fields();
    // The email is set so that its absence from the first body means something: contact details
    // are left out unless the second argument asks for them.
    f.email = u"a@b.c"_s;
    f.startDate = QDateTime(QDate(2024, 2, 1), QTime(0, 0));
    f.employmentType = u"permanent"_s;
    runVoidTask(service().resolveStaffIds({EmployeeModel(f), rotaapiservicetest::employee(u"e2"_s)}));
    const Json plain = bodyOf(m_server.requests().last());
    // An unset start date is dropped from the row for e2, while an unset username or date of birth
    // goes as null. The date goes as a plain day, without the time.
    EXPECT_EQ(
        plain.dump(),
        R"({"authoritative_profile":false,"employees":[)"
        R"({"firestore_employee_id":"e1","full_name":"Name e1","username":null,"employment_type":"permanent","start_date":"2024-02-01","date_of_birth":null},)"
        R"({"firestore_employee_id":"e2","full_name":"Name e2","username":null,"employment_type":null,"date_of_birth":null}]})");

    // With the flag on, the contact fields join the row. The phone was not set, and it is sent as
    // an explicit null instead of being left out.
    runVoidTask(service().resolveStaffIds({EmployeeModel(f)}, true));
    const Json withContact = bodyOf(m_server.requests().last())["employees"][0];
    EXPECT_EQ(withContact["email"], "a@b.c");
    EXPECT_TRUE(withContact.contains("phone") && withContact["phone"].is_null());

    // The second list names the clients whose location is sent. Client k1 is in it and sends 51.5
    // twice with a null radius; k2 has coordinates too but sends just its id and name.
    runTask(service().resolveClientIds(
        {rotaapiservicetest::client(u"k1"_s, 51.5), rotaapiservicetest::client(u"k2"_s, 52.0)}, {u"k1"_s}));
    EXPECT_EQ(bodyOf(m_server.requests().last()).dump(),
              R"({"clients":[{"firestore_client_id":"k1","name":"Client k1","latitude":51.5,"longitude":51.5,)"
              R"("geofence_radius_meters":null},{"firestore_client_id":"k2","name":"Client k2"}]})");

    // Empty lists send nothing.
    const auto before = m_server.requests().size();
    // The request count is compared before and after, since an empty answer alone would not show
    // that the server was left out of it.
    runVoidTask(service().resolveStaffIds({}));
    EXPECT_TRUE(runTask(service().resolveClientIds({})).isEmpty());
    EXPECT_EQ(m_server.requests().size(), before);
}

TEST_F(RotaApiServiceTest, BranchesAndWarningsFollowTheLatestResolve)
{
    // Lets the first staff resolve place e1 in branch b1 and the following ones report no site.
    int call = 0;
    m_server.setResponder([&](const RecordedRequest &r) -> std::optional<QByteArray> {
        if (r.target.endsWith("/admin/staff/resolve"))
            return jsonAnswer(
                200, ++call == 1 ? R"({"resolved":[{"firestore_employee_id":"e1","staff_id":"s1","site":{"id":"b1"}}]})"
                                 : R"({"resolved":[{"firestore_employee_id":"e1","staff_id":"s1","site":null}]})");
        if (r.target.endsWith("/admin/clients/resolve"))
            return jsonAnswer(
                200, R"({"resolved":[{"firestore_client_id":"k1","site_id":"c1","warnings":["latitude ignored"]},)"
                     R"({"firestore_client_id":"k2","site_id":"c2","warnings":[]}]})");
        // Covers the three kinds of row: one with a branch, one whose site is null and one whose
        // id is null. Just the first should end up in the result.
        if (r.target.endsWith("/admin/clients"))
            return jsonAnswer(200, R"([{"id":"c1","site":{"id":"b7"}},{"id":"c2","site":null},{"id":null}])");
        return std::nullopt;
    });
    runVoidTask(service().resolveStaffIds({rotaapiservicetest::employee(u"e1"_s)}));
    EXPECT_EQ(service().staffBranchIds().value(u"e1"_s), u"b1"_s);
    // A null site in a later answer has to remove the branch remembered earlier, not leave "b1"
    // standing.
    runVoidTask(service().resolveStaffIds({rotaapiservicetest::employee(u"e1"_s)}));
    EXPECT_FALSE(service().staffBranchIds().contains(u"e1"_s));

    // The answer holds rows for c1 and c2, but c2 has no warnings and so is not reported. Warnings
    // are listed under the server's client id, not the local one.
    const auto warnings = runTask(service().resolveClientIds({rotaapiservicetest::client(u"k1"_s)}));
    EXPECT_EQ(warnings, (QList<ClientResolveWarning>{{u"c1"_s, {u"latitude ignored"_s}}}));

    const auto branches = runTask(service().getClientBranchIds());
    EXPECT_EQ(branches, (QHash<QString, QString>{{u"c1"_s, u"b7"_s}}));
}

TEST_F(RotaApiServiceTest, AMalformedResolvedRowFailsWithATypeError)
{
    answer(
        {{"/admin/staff/resolve", jsonAnswer(200, R"({"resolved":[{"firestore_employee_id":"e1","staff_id":7}]})")}});
    // A field of the wrong type inside a row, here a number as staff_id, is a type error. An
    // answer of the wrong overall shape, a list where an object belongs, is a state error instead.
    EXPECT_THROW(runVoidTask(service().resolveStaffIds({rotaapiservicetest::employee(u"e1"_s)})), RecordTypeError);
    answer({{"/admin/staff/resolve", jsonAnswer(200, "[]")}});
    EXPECT_THROW(runVoidTask(service().resolveStaffIds({rotaapiservicetest::employee(u"e1"_s)})), RotaApiStateError);
}

TEST_F(RotaApiServiceTest, BridgedCopiesTranslateStaffIds)
{
    answer({});
    // The pair e1 and s-e1 has to exist first, because an unknown server id would pass through
    // untranslated.
    runVoidTask(service().resolveStaffIds({rotaapiservicetest::employee(u"e1"_s)}));
    EXPECT_EQ(service().withBridgedStaffId(Json::parse(R"({"staff_id":"s-e1","x":1})")).dump(),
              R"({"staff_id":"e1","x":1})");
    // A missing staff_id is fine and is not added to the copy.
    EXPECT_EQ(service().withBridgedStaffId(Json::parse(R"({"x":1})")).dump(), R"({"x":1})");
    // The id sits two levels down, under "notification" in a list entry. The text and the number
    // beside the list show that values which are not lists pass through unchanged.
    const Json board = Json::parse(R"({"overdue":[{"notification":{"staff_id":"s-e1"}}],"later":"n/a","count":2})");
    EXPECT_EQ(service().bridgedBoard(board).dump(),
              R"({"overdue":[{"notification":{"staff_id":"e1"}}],"later":"n/a","count":2})");
}

// --- staff and client operations ------------------------------------------------------------------

TEST_F(RotaApiServiceTest, BulkConnectInstructionsGoInBatchesAndAddUp)
{
    // Each batch gets this same answer, so the totals follow from the number of batches: three of
    // them give 3 results, 1+1+1 = 3 sent and 2+2+2 = 6 failed. The count of already linked staff
    // is absent from the answer and reads as 0.
    answer(
        {{"/bulk-send-connect-instructions",
          jsonAnswer(
              200, R"({"results":[{"staff_id":"s","status":"sent","email":null}],"sent_count":1,"failed_count":2})")}});
    QStringList ids;
    for (int i = 0; i < 25; ++i)
        ids << u"s"_s + QString::number(i);
    const auto result = runTask(api().staffClients.bulkSendConnectInstructions(ids, true));
    ASSERT_EQ(m_server.requests().size(), 3);
    // The third batch holds the remaining five ids, and the skip flag is repeated in its body.
    EXPECT_EQ(bodyOf(m_server.requests()[2]).dump(),
              R"({"staff_ids":["s20","s21","s22","s23","s24"],"skip_already_linked":true})");
    EXPECT_EQ(result.results.size(), 3);
    EXPECT_EQ(result.sentCount, 3);
    EXPECT_EQ(result.failedCount, 6);
    EXPECT_EQ(result.alreadyLinkedCount, 0);

    const auto before = m_server.requests().size();
    const auto none = runTask(api().staffClients.bulkSendConnectInstructions({}, false));
    EXPECT_TRUE(none.results.isEmpty());
    EXPECT_EQ(m_server.requests().size(), before);
}

TEST_F(RotaApiServiceTest, ABatchFailingAfterOthersWentOutReportsWhatTheyDid)
{
    int batches = 0;
    m_server.setResponder([&](const RecordedRequest &) -> std::optional<QByteArray> {
        // Just the second request fails. The first reports 10 sent, which is the progress the
        // exception has to carry.
        return ++batches == 2 ? jsonAnswer(503, R"({"detail":"busy"})")
                              : jsonAnswer(200, R"({"results":[],"sent_count":10})");
    });
    QStringList ids;
    for (int i = 0; i < 25; ++i)
        ids << u"s"_s + QString::number(i);
    try {
        runTask(api().staffClients.bulkSendConnectInstructions(ids, false));
        ADD_FAILURE() << "expected the second batch to fail";
    } catch (const BulkConnectInstructionsIncomplete &e) {
        EXPECT_EQ(e.done().sentCount, 10);
        // The unsent ids begin with the batch that failed, not after it: mid(10) is s10 to s24,
        // fifteen ids, of which s20 to s24 were not attempted.
        EXPECT_EQ(e.unsentStaffIds(), ids.mid(10));
        // The server's own refusal is kept inside the exception, so a caller can still find out
        // why the batch failed.
        EXPECT_THROW(std::rethrow_exception(e.cause()), RotaApiException);
    }
    EXPECT_EQ(batches, 2); // nothing after the failed batch

    // The counter is then raised to 2 by the next request, which makes the responder answer 503.
    batches = 1; // the first batch now fails: nothing went out, the failure is the server's own
    EXPECT_THROW(runTask(api().staffClients.bulkSendConnectInstructions(ids.mid(0, 3), false)), RotaApiException);
}

TEST_F(RotaApiServiceTest, BulkDeleteResolvesTranslatesAndStopsOnAnUnresolvedRecord)
{
    // The three statuses feed the check on goneFromBroker(), and 1.9 shows that a count with a
    // fraction is cut down to 1.
    answer({{"/admin/staff/bulk-delete",
             jsonAnswer(200, R"({"results":[{"staff_id":"s-e1","full_name":"A","status":"deleted"},)"
                             R"({"staff_id":"s-e2","status":"blocked","error":"has shifts"},)"
                             R"({"staff_id":"s-e3","status":"not_found"}],"deleted_count":1.9})")},
            {"/admin/clients/bulk-delete", jsonAnswer(200, R"({"blocked_count":2})")}});
    const auto result = runTask(api().staffClients.deleteStaffForEmployees({rotaapiservicetest::employee(u"e1"_s),
                                                                            rotaapiservicetest::employee(u"e2"_s),
                                                                            rotaapiservicetest::employee(u"e3"_s)}));
    // The delete names the server's ids, although the test did no resolving of its own: the
    // operation resolves the employees it is given before deleting.
    EXPECT_EQ(bodyOf(m_server.requests().last()).dump(), R"({"staff_ids":["s-e1","s-e2","s-e3"]})");
    EXPECT_EQ(result.deletedCount, 1);
    QStringList gone;
    for (const auto &item : result.goneFromBroker())
        gone << item.id;
    // "not_found" counts as gone just like "deleted", since the record is no longer there either
    // way. "blocked" does not.
    EXPECT_EQ(gone, (QStringList{u"s-e1"_s, u"s-e3"_s}));
    EXPECT_EQ(result.results[1].error, u"has shifts"_s);

    const auto clients = runTask(api().staffClients.deleteBrokerClients({rotaapiservicetest::client(u"k1"_s)}));
    EXPECT_TRUE(clients.results.isEmpty());
    // An answer without a results list still reads, with an empty list and the counts it does
    // give.
    EXPECT_EQ(clients.blockedCount, 2);

    // A record the server leaves unresolved stops the delete before it is sent.
    answer({{"/admin/staff/resolve", jsonAnswer(200, R"({"resolved":[]})")}});
    const auto before = m_server.requests().size();
    EXPECT_THROW(runTask(api().staffClients.deleteStaffForEmployees({rotaapiservicetest::employee(u"zz"_s)})),
                 RotaApiStateError);
    // Exactly one more request, the resolve itself, shows that the delete was not sent.
    ASSERT_EQ(m_server.requests().size(), before + 1);
    EXPECT_TRUE(m_server.requests().last().target.endsWith("/admin/staff/resolve"));
}

// Unrecorded workforce data set answers go as null so that the server clears them too.
TEST_F(RotaApiServiceTest, EmploymentDetailsBodyInOrderWithPenceAndNulls)
{
    answer({{"/admin/staff/s-e1", rotaapitest::httpAnswer(204)}});
    EmployeeModel::Fields f = rotaapiservicetest::employee(u"e1"_s).fields();
    // 12.125 pounds is 1212.5 pence and goes as 1213; 2.5 pounds goes as 250. The fraction .125 is
    // exact in binary, so this is a true half and not a rounding accident.
    f.hourlyRate = 12.125;
    f.overtimeRate = 2.5;
    f.placeOfService = u"Home"_s;
    f.ascWds = f.ascWds.withField(u"main_job_role_code"_s, DocValue(u"R7"_s));
    // The update does no resolving itself, so the pair for e1 must be in place to build the path
    // with s-e1.
    runVoidTask(service().resolveStaffIds({EmployeeModel(f)}));
    runVoidTask(api().staffClients.updateStaffEmploymentDetails(EmployeeModel(f)));
    const auto &sent = m_server.requests().last();
    EXPECT_EQ(sent.method, "PATCH");
    EXPECT_EQ(sent.target, "/v1/ostrail/admin/staff/s-e1");
    // Fixes the field order as well as the values. The contracted hours are not set in this test;
    // they come with the built record.
    EXPECT_EQ(bodyOf(sent).dump(),
              R"({"contracted_hours":37.5,"hourly_rate_pence":1213,"overtime_threshold_hours":null,)"
              R"("overtime_multiplier":null,"overtime_rate_pence":250,"annual_leave_entitlement":0.0,)"
              R"("is_general_team_leader":false,"place_of_service":"Home","worker_leave_type":null,)"
              R"("whatsapp_notifications_enabled_by_admin":null,"has_whatsapp":null,"end_date":null,)"
              R"("main_job_role_code":"R7","cwp_category":null,"started_in_sector_year":null,)"
              R"("recruited_from_code":null,"recruited_inside_uk":null,"care_certificate_status":null,)"
              R"("l2_care_certificate_status":null,"delegated_healthcare_activities":null,"ethnicity_code":null,)"
              R"("nationality_code":null,"country_of_birth_code":null,"british_citizenship":null,)"
              R"("year_of_entry":null,"health_and_care_visa":null,"disability_status":null})");
}

TEST(RotaApiSupport, PoundsToPenceRoundsHalvesAwayFromZero)
{
    // 0.125 pounds is 12.5 pence and becomes 13, while -0.125 becomes -13, not -12. A missing
    // amount stays missing instead of turning into 0.
    EXPECT_EQ(rotaapi::poundsToPence(2.5), 250);
    EXPECT_EQ(rotaapi::poundsToPence(0.125), 13);
    EXPECT_EQ(rotaapi::poundsToPence(-0.125), -13);
    EXPECT_EQ(rotaapi::poundsToPence(std::nullopt), std::nullopt);
}

TEST_F(RotaApiServiceTest, IdsAndQueryValuesAreEncodedIntoTheAddress)
{
    // The second suffix is a piece of the query string, which works because the target includes
    // the query and it comes last.
    answer(
        {{"/photo/file", rotaapitest::httpAnswer(200, "JPEG")},
         {"window_days=60",
          jsonAnswer(
              200, R"({"window_days":60,"totals":{"sent":3,"not_configured":2,"skipped_no_context":4},"entries":[]})")},
         {"/link-code", jsonAnswer(200, R"({"link_code":"ABC"})")},
         {"/whatsapp", jsonAnswer(200, R"({"detail":null})")}});
    EXPECT_EQ(runTask(api().staffClients.getStaffPhotoBytes(u"a/b c?"_s)), "JPEG");
    // The slash, the space and the question mark in the id are all escaped, so the id stays a
    // single path segment and does not start a query.
    EXPECT_EQ(m_server.requests().last().target, "/v1/ostrail/admin/staff/a%2Fb%20c%3F/photo/file");

    const auto log = runTask(api().staffClients.getWhatsAppDeliveryLog());
    EXPECT_EQ(m_server.requests().last().target, "/v1/ostrail/admin/whatsapp/delivery-log?window_days=60");
    // Attempted is 3 sent plus 2 not configured. The 4 skipped ones are left out.
    EXPECT_EQ(log.attempted(), 5);
    EXPECT_FALSE(log.neverConfigured());
    // A total no whole number can hold is refused, not wrapped.
    EXPECT_THROW(WhatsAppDeliveryLog::fromJson(
                     nlohmann::ordered_json::parse(R"({"window_days":60,"totals":{"sent":1e300},"entries":[]})")),
                 RecordTypeError);
    // Totals keep the server's order, not an alphabetical one.
    ASSERT_EQ(log.totals.size(), 3);
    // Kept as an ordered list of pairs: sorted by name, "not_configured" would come before "sent".
    EXPECT_EQ(log.totals[0].first, u"sent"_s);
    EXPECT_EQ(log.totals[1].first, u"not_configured"_s);
    EXPECT_EQ(log.totals[2].first, u"skipped_no_context"_s);

    const auto code = runTask(api().staffClients.issueLinkCode(u"s1"_s));
    EXPECT_EQ(code.code, u"ABC"_s);
    EXPECT_EQ(code.expiresAt, std::nullopt);
    // The request has nothing to say but still posts an empty JSON object rather than an empty
    // body.
    EXPECT_EQ(m_server.requests().last().body, "{}");
    // The scripted detail is null, so the text comes from the client side.
    EXPECT_EQ(runTask(api().staffClients.sendLinkCodeOverWhatsApp(u"s1"_s)),
              u"Invited them on WhatsApp. They will get their code when they reply."_s);

    // No pairs give an empty string without a lone "?", so the result can be appended to any path.
    // In a query a space becomes "+", unlike the "%20" used in a path.
    EXPECT_EQ(rotaapi::queryString({}), QString());
    EXPECT_EQ(rotaapi::queryString({{u"q"_s, u"a b&c=d"_s}, {u"n"_s, u"1"_s}}), u"?q=a+b%26c%3Dd&n=1"_s);
}

// --- office staff ---------------------------------------------------------------------------------

TEST_F(RotaApiServiceTest, OfficeStaffBodiesAndAnswers)
{
    // Leaves out can_view_sensitive_hr, which must then read as false, so access is not granted by
    // omission.
    const QByteArray account =
        R"({"id":"o1","username":"amy","role":"Manager","is_admin":true,"display_name":null,"must_change_password":false})";
    answer({{"/admin/office-staff/o1", jsonAnswer(200, account)}, {"/admin/office-staff", jsonAnswer(200, account)}});
    const auto created = runTask(api().officeStaff.createOfficeStaff({u"amy"_s, u"pw"_s, u"Manager"_s, true, false}));
    EXPECT_EQ(
        bodyOf(m_server.requests().last()).dump(),
        R"({"username":"amy","password":"pw","role":"Manager","display_name":null,"is_admin":true,"can_view_sensitive_hr":false})");
    EXPECT_FALSE(created.canViewSensitiveHr);
    EXPECT_EQ(created.displayName, std::nullopt);

    // A missing password is left out of the update body, not sent as null. The display name, which
    // a create sends, is not part of an update here either.
    runTask(api().officeStaff.updateOfficeStaff(u"o1"_s, {u"amy"_s, std::nullopt, u"Manager"_s, false, true}));
    EXPECT_EQ(m_server.requests().last().method, "PATCH");
    EXPECT_EQ(bodyOf(m_server.requests().last()).dump(),
              R"({"username":"amy","role":"Manager","is_admin":false,"can_view_sensitive_hr":true})");

    EXPECT_THROW(runTask(api().officeStaff.getOfficeStaff()), RotaApiStateError); // an object, not a list
}

TEST_F(RotaApiServiceTest, OfficeStaffStreamEmitsWhenTheOrderChanges)
{
    // The same two accounts in opposite order, so nothing but the order can make the stream emit a
    // second time.
    QList<QByteArray> answers = {
        R"([{"id":"a","username":"a","role":"r","is_admin":false,"must_change_password":false},{"id":"b","username":"b","role":"r","is_admin":false,"must_change_password":false}])",
        R"([{"id":"b","username":"b","role":"r","is_admin":false,"must_change_password":false},{"id":"a","username":"a","role":"r","is_admin":false,"must_change_password":false}])"};
    m_server.setResponder([&](const RecordedRequest &) -> std::optional<QByteArray> {
        // The last answer stays in the list, so further polls get it again and never find the list
        // empty.
        return jsonAnswer(200, answers.size() > 1 ? answers.takeFirst() : answers.first());
    });
    // Holds the callback that the stream hands to its timer. It is declared before the stream and
    // the subscription, so it still exists if they stop the timer while being destroyed.
    std::function<void()> tick;
    struct HandTimer final : PollTimer
    {
        std::function<void()> *slot;
        explicit HandTimer(std::function<void()> *s) : slot(s) {}
        // Ignores the interval and just stores the callback, so a poll happens when the test calls
        // tick() and not after real time has passed.
        void start(std::chrono::milliseconds, std::function<void()> t) override { *slot = std::move(t); }
        void stop() override { *slot = nullptr; }
    };
    // Set before the stream is created, so that the stream gets its timer from here.
    service().setStreamTimers([&] { return std::make_unique<HandTimer>(&tick); });
    auto stream = api().officeStaff.streamOfficeStaff();
    QList<QStringList> seen;
    auto sub = stream->listen(nullptr, [&](const QList<OfficeStaffModel> &list) {
        QStringList ids;
        for (const auto &m : list)
            ids << m.id;
        seen << ids;
    });
    // The first list arrives without a tick. The test waits for it because the answer comes
    // through the event loop, and the next poll should start from a known list.
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1; }));
    tick();
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], (QStringList{u"b"_s, u"a"_s}));
}

// --- shift types ----------------------------------------------------------------------------------

TEST_F(RotaApiServiceTest, ShiftTypeAllowancesSkipNonObjectsAndSendTheDateOnlyWhenGiven)
{
    const QByteArray allowance = R"({"shift_type":"sleep_in","allowance_pence":4500})";
    answer({{"/admin/shift-type-allowances", jsonAnswer(200, "[" + allowance + R"(,"junk",7])")},
            {"/admin/shift-type-allowances/sleep_in", jsonAnswer(200, allowance)},
            {"/admin/shift-type-allowances/on%20call", rotaapitest::httpAnswer(204)}});
    // The text and the number in the list are skipped without failing the call. The one real row
    // has no label of its own and shows its shift type instead.
    const auto list = runTask(api().shiftTypes.getShiftTypeAllowances());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].label, u"sleep_in"_s);

    // Without a date the body has no effective_from key at all, not a null one.
    runTask(api().shiftTypes.setShiftTypeAllowance(u"sleep_in"_s, 4500));
    EXPECT_EQ(m_server.requests().last().method, "PUT");
    EXPECT_EQ(bodyOf(m_server.requests().last()).dump(), R"({"allowance_pence":4500})");
    runTask(api().shiftTypes.setShiftTypeAllowance(u"sleep_in"_s, 5000, QDate(2026, 4, 6)));
    EXPECT_EQ(bodyOf(m_server.requests().last()).dump(), R"({"allowance_pence":5000,"effective_from":"2026-04-06"})");

    // The space goes into the path as "%20", and the answer is a bare 204 without a body to read.
    runVoidTask(api().shiftTypes.clearShiftTypeAllowance(u"on call"_s));
    EXPECT_EQ(m_server.requests().last().method, "DELETE");
    EXPECT_EQ(m_server.requests().last().target, "/v1/ostrail/admin/shift-type-allowances/on%20call");
}

TEST_F(RotaApiServiceTest, TheShiftTypeCatalogueNeverFails)
{
    struct Case
    {
        QByteArray answer;
        int rows;
    };
    // The first row holds two objects and a stray text, and just the text is dropped. The others
    // check that a bare list, a missing key, a key of the wrong type and a server error all end in
    // an empty catalogue and not an exception.
    const Case cases[] = {
        {jsonAnswer(200, R"({"shift_types":[{"key":"standard"},"x",{"key":"sleep_in","night_work":true}]})"), 2},
        {jsonAnswer(200, R"([{"key":"standard"}])"), 0},
        {jsonAnswer(200, R"({"other":[]})"), 0},
        {jsonAnswer(200, R"({"shift_types":[{"key":7}]})"), 0}, // a row that does not read
        {jsonAnswer(500, R"({"detail":"down"})"), 0},
    };
    for (const Case &c : cases) {
        answer({{"/taxonomy", c.answer}});
        EXPECT_EQ(runTask(api().shiftTypes.getShiftTypeBehaviours()).size(), c.rows) << c.answer.toStdString();
    }
    // An unreachable server too.
    RotaApiService offline(u"http://127.0.0.1:1/v1/ostrail"_s);
    // Nothing is expected to listen at that address, so the connection itself fails, and the
    // result must still be an empty list.
    EXPECT_TRUE(runTask(RotaApiShiftTypes(&offline).getShiftTypeBehaviours()).isEmpty());
}

// --- encoding of ids and query values --------------------------------------------------------------

namespace rotaapiservicetest {

/// An id holding every character that could change what a path means.
const QString awkwardId = u"a/b?c#d%e f"_s;
// The slash would split the id into two segments, "?" would begin a query, "#" a fragment and "%"
// an escape, so each has its own escape here, and the space is "%20".
const QByteArray awkwardSegment = "a%2Fb%3Fc%23d%25e%20f";

// Brings operations with different result types to one signature, so they fit in the same table.
// The task is taken by value and so stays alive in this coroutine until it has finished.
template<typename T>
QCoro::Task<void> discardValue(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// The expected target is before, the encoded id and after joined together. The last is empty for
// operations whose path ends with the id.
struct EncodedPathCase
{
    const char *name;
    std::function<QCoro::Task<void>(RotaApi &, const QString &)> call;
    QByteArray method;
    QByteArray before; ///< the target up to the id
    QByteArray after = {};
};

// One row for each operation that puts an id into its path. The id is passed on by reference into
// coroutines, which works because awkwardId lives as long as the program.
const EncodedPathCase encodedPathCases[] = {
    {"update_office_staff",
     [](RotaApi &s, const QString &id) {
         return discardValue(s.officeStaff.updateOfficeStaff(id, {u"amy"_s, std::nullopt, u"r"_s, false, false}));
     },
     "PATCH", "/v1/ostrail/admin/office-staff/"},
    {"delete_office_staff", [](RotaApi &s, const QString &id) { return s.officeStaff.deleteOfficeStaff(id); }, "DELETE",
     "/v1/ostrail/admin/office-staff/"},
    {"staff_branch", [](RotaApi &s, const QString &id) { return s.staffClients.updateStaffBranch(id, u"b1"_s); },
     "PATCH", "/v1/ostrail/admin/staff/"},
    {"contract_basis",
     [](RotaApi &s, const QString &id) { return s.staffClients.setStaffContractBasis(id, std::nullopt); }, "PATCH",
     "/v1/ostrail/admin/staff/"},
    {"issue_link_code", [](RotaApi &s, const QString &id) { return discardValue(s.staffClients.issueLinkCode(id)); },
     "POST", "/v1/ostrail/admin/staff/", "/link-code"},
    {"link_code_whatsapp",
     [](RotaApi &s, const QString &id) { return discardValue(s.staffClients.sendLinkCodeOverWhatsApp(id)); }, "POST",
     "/v1/ostrail/admin/staff/", "/link-code/whatsapp"},
    {"connect_instructions",
     [](RotaApi &s, const QString &id) { return discardValue(s.staffClients.sendConnectInstructions(id)); }, "POST",
     "/v1/ostrail/admin/staff/", "/send-connect-instructions"},
    {"upload_photo",
     [](RotaApi &s, const QString &id) { return s.staffClients.uploadStaffPhoto(id, "JPEG", u"p.jpg"_s); }, "POST",
     "/v1/ostrail/admin/staff/", "/photo"},
    {"photo_bytes", [](RotaApi &s, const QString &id) { return discardValue(s.staffClients.getStaffPhotoBytes(id)); },
     "GET", "/v1/ostrail/admin/staff/", "/photo/file"},
    {"client_branch", [](RotaApi &s, const QString &id) { return s.staffClients.updateClientBranch(id, std::nullopt); },
     "PATCH", "/v1/ostrail/admin/clients/"},
    {"client_team_leader",
     [](RotaApi &s, const QString &id) { return s.staffClients.updateClientTeamLeader(id, u"s1"_s); }, "PATCH",
     "/v1/ostrail/admin/clients/"},
    {"set_allowance",
     [](RotaApi &s, const QString &id) { return discardValue(s.shiftTypes.setShiftTypeAllowance(id, 100)); }, "PUT",
     "/v1/ostrail/admin/shift-type-allowances/"},
    {"clear_allowance", [](RotaApi &s, const QString &id) { return s.shiftTypes.clearShiftTypeAllowance(id); },
     "DELETE", "/v1/ostrail/admin/shift-type-allowances/"},
    {"employment_details",
     [](RotaApi &s, const QString &) {
         // Takes a record and not an id, so the argument is ignored. The awkward id gets into the
         // path through the pair that the test resolves beforehand.
         return s.staffClients.updateStaffEmploymentDetails(rotaapiservicetest::employee(u"e-awkward"_s));
     },
     "PATCH", "/v1/ostrail/admin/staff/"},
};

// Sits in the same namespace as the struct because GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const EncodedPathCase &c, std::ostream *os)
{
    *os << c.name;
}

} // namespace rotaapiservicetest

class RotaApiEncodedPathTest : public RotaApiServiceTest,
                               public ::testing::WithParamInterface<rotaapiservicetest::EncodedPathCase>
{};

TEST_P(RotaApiEncodedPathTest, AnIdTravelsAsOneEncodedSegment)
{
    const auto &c = GetParam();
    // One answer that every operation of the table can read; the resolve maps "e-awkward" to the id.
    m_server.setResponder([](const RecordedRequest &r) -> std::optional<QByteArray> {
        if (r.target.endsWith("/admin/staff/resolve"))
            return jsonAnswer(
                200, QByteArray::fromStdString(
                         Json{{"resolved", Json::array({{{"firestore_employee_id", "e-awkward"},
                                                         {"staff_id", rotaapiservicetest::awkwardId.toStdString()}}})}}
                             .dump()));
        // Carries the fields of several kinds of answer at once, so one body serves the whole
        // table; the operations take what they need from it.
        return jsonAnswer(200,
                          R"({"id":"o1","username":"amy","role":"r","is_admin":false,"must_change_password":false,)"
                          R"("link_code":"L","detail":null,"staff_id":"s","sent_to":"x","shift_type":"sleep_in",)"
                          R"("allowance_pence":100})");
    });
    // Needed by the employment_details row. The other rows pass the server id directly and are not
    // affected.
    runVoidTask(service().resolveStaffIds({rotaapiservicetest::employee(u"e-awkward"_s)}));

    runVoidTask(c.call(api(), rotaapiservicetest::awkwardId));
    const RecordedRequest &sent = m_server.requests().last();
    EXPECT_EQ(sent.method, c.method);
    // Compares the whole target, so an id that was escaped twice or only in part fails too.
    EXPECT_EQ(sent.target, c.before + rotaapiservicetest::awkwardSegment + c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, RotaApiEncodedPathTest, ::testing::ValuesIn(rotaapiservicetest::encodedPathCases),
                         [](const ::testing::TestParamInfo<rotaapiservicetest::EncodedPathCase> &param) {
                             return std::string(param.param.name);
                         });

TEST_F(RotaApiServiceTest, QueryValuesReachTheServerEncodedAsBuilt)
{
    m_server.setResponder([](const RecordedRequest &) -> std::optional<QByteArray> { return jsonAnswer(200, "{}"); });
    // Since a space is written as "+", a real plus has to become "%2B". The accented letter goes
    // as its two UTF-8 bytes, and a null value keeps its name with nothing after the equals sign.
    const QString query = rotaapi::queryString({{u"q"_s, u"a/b?c#d%e f+g&h=i\u00e9"_s}, {u"n"_s, QString()}});
    EXPECT_EQ(query, u"?q=a%2Fb%3Fc%23d%25e+f%2Bg%26h%3Di%C3%A9&n="_s);
    runTask(service().client().get(u"/x"_s + query));
    // The address parser leaves every escape as it was built: the server reads back the same values.
    EXPECT_EQ(m_server.requests().last().target, "/v1/ostrail/x" + query.toLatin1());
}

// --- ids that were never resolved -------------------------------------------------------------------

TEST_F(RotaApiServiceTest, AnUnresolvedIdStopsTheOperationBeforeAnyRequest)
{
    answer({});
    try {
        // Unlike the bulk delete, this operation does not resolve by itself, so it has to refuse
        // an employee it holds no pair for.
        runVoidTask(api().staffClients.updateStaffEmploymentDetails(rotaapiservicetest::employee(u"e9"_s)));
        ADD_FAILURE() << "expected the bridge to refuse";
    } catch (const RotaApiStateError &e) {
        // The message names the missing id and the call that would fix it, and is checked word for
        // word.
        EXPECT_EQ(e.message(), u"No broker staff id resolved for Firestore employee \"e9\" — call resolveStaffIds() "
                               u"with the current employee list before saving."_s);
    }
    try {
        // A plain lookup and not a task, so it throws at the call itself without an event loop.
        service().brokerClientId(u"k9"_s);
        ADD_FAILURE() << "expected the bridge to refuse";
    } catch (const RotaApiStateError &e) {
        EXPECT_EQ(e.message(), u"No broker client id resolved for Firestore client \"k9\" — call resolveClientIds() "
                               u"with the current client list before saving."_s);
    }
    // Covers both refusals: neither the update nor the lookup may reach the server.
    EXPECT_TRUE(m_server.requests().isEmpty());
}
