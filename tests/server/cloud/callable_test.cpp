// The callable functions over real loopback HTTP, and the seams the rota server uses.
#include "tests/server/cloud/backend_fixture.h"

#include "server/core/rpc_status.h"

#include <QDateTime>

namespace backendtest {
namespace {
namespace TAVRIN_UNIT {

// Gives each test a signed-in organisation and the document path under which its data lives.
class CallableTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        // The base must run first: makeOrg() needs the started back end and the network manager.
        BackendFixture::SetUp();
        m_org = makeOrg(QStringLiteral("owner@example.org"));
        m_base = QStringLiteral("organizations/") + m_org.uid;
    }

    Session m_org;
    QString m_base;
};

TEST_F(CallableTest, CreateEmployeeStoresTheMemberWithTimeStampsAndReturnsItsId)
{
    // The values are picked to reach different stored types: 37.5 a double, 0 an integer, null a
    // null value, and date strings a timestamp. A brace list holding one string, as for the
    // groups, becomes a JSON array with one element.
    const Json employee = {{"name", "Ann"},
                           {"contract_hours", 37.5},
                           {"min_hours", 0},
                           {"start_date", "2024-03-01T00:00:00.000"},
                           {"date_of_birth", nullptr},
                           {"holidays", {"2024-08-05T00:00:00.000"}},
                           {"assigned_groups", {"g1"}}};
    const Reply r = call(QStringLiteral("createEmployee"), {{"orgId", m_org.uid.toStdString()}, {"employee", employee}},
                         m_org.idToken);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    const QString id = QString::fromStdString(r.json["result"]["id"].get<std::string>());
    // Availability requests are stored under the period, an underscore and the employee id, as in
    // "2026-01_e2". An id without underscores keeps the last underscore as the boundary between
    // the two.
    EXPECT_FALSE(id.contains(QLatin1Char('_')));

    const Reply doc = getDoc(m_org.idToken, m_base + QStringLiteral("/employees/") + id);
    ASSERT_EQ(doc.status, 200);
    const Json &f = doc.json["fields"];
    EXPECT_EQ(f["name"], str(QStringLiteral("Ann")));
    EXPECT_EQ(f["contract_hours"], Json({{"doubleValue", 37.5}}));
    EXPECT_EQ(f["min_hours"], num(0));
    EXPECT_EQ(f["date_of_birth"], Json({{"nullValue", "NULL_VALUE"}}));
    EXPECT_EQ(f["assigned_groups"]["arrayValue"]["values"][0], str(QStringLiteral("g1")));
    // The date sent has no zone and is taken as local time, so the expected value is computed from
    // local midnight instead of being written out. On a machine one hour ahead of UTC it is
    // 2024-02-29T23:00:00Z.
    const QDateTime localMidnight(QDate(2024, 3, 1), QTime(0, 0));
    EXPECT_EQ(f["start_date"], Json({{"timestampValue", localMidnight.toUTC().toString(Qt::ISODate).toStdString()}}));
    // Dates inside an array must be converted too, not just those directly in a field.
    EXPECT_TRUE(f["holidays"]["arrayValue"]["values"][0].contains("timestampValue"));

    const Reply bulk =
        call(QStringLiteral("bulkCreateEmployees"),
             {{"orgId", m_org.uid.toStdString()}, {"employees", {{{"name", "B"}}, {{"name", "C"}}}}}, m_org.idToken);
    ASSERT_EQ(bulk.status, 200) << bulk.body.toStdString();
    EXPECT_EQ(bulk.json["result"]["createdCount"], 2);
    EXPECT_EQ(bulk.json["result"]["ids"].size(), 2u);
    // One employee from the single call plus two from the bulk call make 3, so the bulk call adds
    // to the collection and does not replace it.
    EXPECT_EQ(queryNames(runQuery(m_org.idToken, m_base, {{"from", {{{"collectionId", "employees"}}}}})).size(), 3);
}

TEST_F(CallableTest, TheOrganisationComesFromTheTokenNeverFromTheBody)
{
    const Session other = makeOrg(QStringLiteral("other@example.org"));
    struct Case
    {
        const char *function;
        Json data;
    };
    // The bodies name the other organisation while the token belongs to m_org. Employee "e1"
    // exists in neither, so a 403 for requestBookHolidays, where an unknown employee otherwise
    // gives NOT_FOUND, shows that the mismatch is what gets reported.
    const Case cases[] = {
        {"createEmployee", {{"orgId", other.uid.toStdString()}, {"employee", {{"name", "X"}}}}},
        {"bulkCreateEmployees", {{"orgId", other.uid.toStdString()}, {"employees", Json::array({{{"name", "X"}}})}}},
        {"requestBookHolidays", {{"orgId", other.uid.toStdString()}, {"employeeId", "e1"}}},
        {"cleanupOrphanedStaffPushDocs", {{"orgId", other.uid.toStdString()}, {"staffId", "s1"}, {"username", "u"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        const Reply r = call(QString::fromLatin1(c.function), c.data, m_org.idToken);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(r.errorStatus(), "PERMISSION_DENIED");
        // The same body without a token must give 401, which keeps "who are you" apart from "not
        // yours".
        const Reply anonymous = call(QString::fromLatin1(c.function), c.data, QString());
        EXPECT_EQ(anonymous.status, 401);
        EXPECT_EQ(anonymous.errorStatus(), "UNAUTHENTICATED");
    }
    // A refusal must also leave no trace, so the other organisation reads its own employees with
    // its own token.
    EXPECT_TRUE(queryNames(runQuery(other.idToken, QStringLiteral("organizations/") + other.uid,
                                    {{"from", {{{"collectionId", "employees"}}}}}))
                    .isEmpty());
}

TEST_F(CallableTest, DeletionFunctionsRemoveOnlyWhatTheyName)
{
    const Session other = makeOrg(QStringLiteral("other@example.org"));
    const QString theirs = QStringLiteral("organizations/") + other.uid;
    // Both organisations get an employee called "e1", so a deletion that went by the id alone
    // would show up in the last check. This write uses the other owner's token because it lies in
    // that organisation.
    ASSERT_EQ(commit(other.idToken, Json::array({setWrite(theirs + QStringLiteral("/employees/e1"), {{"a", num(1)}})}))
                  .status,
              200);
    // Two staff users are stored so that the cleanup of s1 has a neighbour it must leave alone. An
    // arrayValue with an empty object stands for an empty list.
    ASSERT_EQ(commit(m_org.idToken, Json::array({setWrite(m_base, {{"name", str(QStringLiteral("Mine"))}}),
                                                 setWrite(m_base + QStringLiteral("/employees/e1"), {{"a", num(1)}}),
                                                 setWrite(m_base + QStringLiteral("/staff_users/s1"),
                                                          {{"fcmTokens", {{"arrayValue", Json::object()}}}}),
                                                 setWrite(m_base + QStringLiteral("/staff_users/s2"),
                                                          {{"fcmTokens", {{"arrayValue", Json::object()}}}})}))
                  .status,
              200);

    const Reply cleanup =
        call(QStringLiteral("cleanupOrphanedStaffPushDocs"),
             {{"orgId", m_org.uid.toStdString()}, {"staffId", "s1"}, {"username", "ann"}}, m_org.idToken);
    ASSERT_EQ(cleanup.status, 200);
    EXPECT_EQ(getDoc(m_org.idToken, m_base + QStringLiteral("/staff_users/s1")).status, 404);
    EXPECT_EQ(getDoc(m_org.idToken, m_base + QStringLiteral("/staff_users/s2")).status, 200);

    // The data is null, so the organisation to wipe can come only from the token.
    const Reply wipe = call(QStringLiteral("deleteOrganizationFirestoreData"), nullptr, m_org.idToken);
    ASSERT_EQ(wipe.status, 200) << wipe.body.toStdString();
    EXPECT_TRUE(wipe.json["result"].is_object());
    // In Firestore's model, deleting a document does not delete the documents beneath it, so the
    // organisation and its employee are checked separately.
    EXPECT_EQ(getDoc(m_org.idToken, m_base).status, 404);
    EXPECT_EQ(getDoc(m_org.idToken, m_base + QStringLiteral("/employees/e1")).status, 404);
    EXPECT_EQ(getDoc(other.idToken, theirs + QStringLiteral("/employees/e1")).status, 200);
}

TEST_F(CallableTest, RequestFunctionsAnswerTheShapesTheirCallersRead)
{
    ASSERT_EQ(commit(m_org.idToken, Json::array({setWrite(m_base + QStringLiteral("/employees/e1"), {{"a", num(1)}})}))
                  .status,
              200);
    const Reply book = call(QStringLiteral("requestBookHolidays"),
                            {{"orgId", m_org.uid.toStdString()}, {"employeeId", "e1"}}, m_org.idToken);
    ASSERT_EQ(book.status, 200);
    // Only the type is fixed here; whether the request was delivered is left open.
    EXPECT_TRUE(book.json["result"]["delivered"].is_boolean());
    // This body has no orgId and still gets as far as the employee lookup: the field may be left
    // out, and the token then decides.
    EXPECT_EQ(call(QStringLiteral("requestBookHolidays"), {{"employeeId", "nobody"}}, m_org.idToken).errorStatus(),
              "NOT_FOUND");

    const Reply avail = call(QStringLiteral("requestAvailability"),
                             {{"employeeIds", "all"}, {"periodKey", "2024-W10"}, {"resend", true}}, m_org.idToken);
    ASSERT_EQ(avail.status, 200);
    EXPECT_TRUE(avail.json["result"]["notified"].is_number_integer());
    EXPECT_TRUE(avail.json["result"]["queuedForRetry"].is_number_integer());
    // employeeIds takes the word "all" or a list of ids; the number 5 is neither.
    EXPECT_EQ(call(QStringLiteral("requestAvailability"), {{"employeeIds", 5}, {"periodKey", "k"}}, m_org.idToken)
                  .errorStatus(),
              "INVALID_ARGUMENT");

    // Office-staff passwords belong to the rota server; without it the change is refused, not faked.
    const Reply change =
        call(QStringLiteral("changeOwnPassword"), {{"currentPassword", "a"}, {"newPassword", "b"}}, m_org.idToken);
    // This is the answer while no replacement is registered; the last test registers one under the
    // same name and gets a 200.
    EXPECT_EQ(change.errorStatus(), "FAILED_PRECONDITION");
}

TEST_F(CallableTest, AnAvailabilityRequestIsRecordedPendingForEachRecipientAndNobodyNotified)
{
    ASSERT_EQ(commit(m_org.idToken, Json::array({setWrite(m_base + QStringLiteral("/employees/e1"), {{"a", num(1)}}),
                                                 setWrite(m_base + QStringLiteral("/employees/e2"), {{"a", num(1)}})}))
                  .status,
              200);
    // Reads the stored request by its name: for "e2" the last path segment is "2026-01_e2".
    const auto request = [&](const QString &employee) {
        return getDoc(m_org.idToken, m_base + QStringLiteral("/availability_requests/2026-01_") + employee);
    };
    // The list holds a repeated id and an unknown one. Neither makes the call fail: e2 gets its
    // one document and "nobody" is passed over.
    const Reply some =
        call(QStringLiteral("requestAvailability"),
             {{"employeeIds", {"e2", "nobody", "e2"}}, {"periodKey", "2026-01"}, {"note", "Please"}, {"resend", true}},
             m_org.idToken);
    ASSERT_EQ(some.status, 200) << some.body.toStdString();
    // Both counters stay 0 although a request has been stored, so they cannot be used to tell how
    // many were recorded.
    EXPECT_EQ(some.json["result"]["notified"], 0);
    EXPECT_EQ(some.json["result"]["queuedForRetry"], 0);
    const Reply pending = request(QStringLiteral("e2"));
    ASSERT_EQ(pending.status, 200) << pending.body.toStdString();
    EXPECT_EQ(pending.json["fields"]["status"]["stringValue"], "pending");
    EXPECT_EQ(pending.json["fields"]["note"]["stringValue"], "Please");
    EXPECT_EQ(request(QStringLiteral("e1")).status, 404) << "not asked";
    EXPECT_EQ(request(QStringLiteral("nobody")).status, 404) << "not a staff member";

    // The second round covers the whole staff: it creates the document for e1 and writes the one
    // for e2 again, even though resend is left out.
    ASSERT_EQ(
        call(QStringLiteral("requestAvailability"), {{"employeeIds", "all"}, {"periodKey", "2026-01"}}, m_org.idToken)
            .status,
        200);
    EXPECT_EQ(request(QStringLiteral("e1")).status, 200);
    // The earlier note "Please" must be gone, so asking again replaces the document and does not
    // merge into it.
    EXPECT_FALSE(request(QStringLiteral("e2")).json["fields"].contains("note")) << "asked again without a note";
    // The period becomes part of a document name, where a slash would begin a new path segment:
    // "2026/01" would split into "2026" and "01_e1". An empty period is refused as well.
    for (const char *period : {"2026/01", "", "../x"})
        EXPECT_EQ(
            call(QStringLiteral("requestAvailability"), {{"employeeIds", "all"}, {"periodKey", period}}, m_org.idToken)
                .errorStatus(),
            "INVALID_ARGUMENT")
            << period;
}

TEST_F(CallableTest, TheFrameRefusesMalformedCalls)
{
    // The path is built by hand because call() can send only a well-formed POST with a single data
    // key.
    const QString path = QLatin1Char('/') + m_backend->projectId() + QStringLiteral("/us-central1/requestAvailability");
    const QByteArray bearer = "Bearer " + m_org.idToken.toLatin1();
    struct Case
    {
        const char *what;
        QByteArray method;
        QByteArray body;
        QByteArray type;
        int status;
    };
    // A wrong method gets the same 400 and INVALID_ARGUMENT as a bad body, not the 405 one might
    // expect from HTTP.
    const Case cases[] = {
        {"extra top-level key", "POST", R"({"data":{},"more":1})", "application/json", 400},
        {"no data", "POST", R"({})", "application/json", 400},
        {"not JSON", "POST", "data", "application/json", 400},
        {"wrong content type", "POST", R"({"data":{}})", "text/plain", 400},
        {"not POST", "PUT", R"({"data":{}})", "application/json", 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The bearer is valid in these cases, so the refusal concerns the shape of the call and
        // not the caller.
        const Reply r = send(c.method, path, c.body, {{"Content-Type", c.type}, {"Authorization", bearer}});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.errorStatus(), "INVALID_ARGUMENT");
    }
    // Here the call itself is well formed and signed in; only the function name is unknown, which
    // gives 404 and not 400.
    EXPECT_EQ(call(QStringLiteral("noSuchFunction"), nullptr, m_org.idToken).status, 404);
}

TEST_F(CallableTest, RotaServerSeamsAddRoutesVerifyBearersAndReplaceFunctions)
{
    // The two segments act as a prefix: the requests below go to /v1/ostrail/admin/whoami and
    // still reach this handler. The first segment alone would not do, as the document paths begin
    // with v1 too.
    m_backend->addRoute({QStringLiteral("v1"), QStringLiteral("ostrail")}, [this](const backend::HttpRequest &request) {
        // The handler checks the bearer itself and must test the result before use, since it is
        // empty when the request carries no valid token.
        const auto caller = m_backend->verifyBearer(request);
        if (!caller)
            return backend::HttpResponse::json(401, Json{{"detail", "unauthorised"}});
        return backend::HttpResponse::json(
            200, Json{{"uid", caller->uid.toStdString()},
                      {"staffId", caller->claims.value(QStringLiteral("staffId")).toString().toStdString()}});
    });
    // The function already has a built-in answer, so registering the same name shows that the
    // later registration wins.
    m_backend->registerCallable(
        QStringLiteral("changeOwnPassword"), [](const backend::VerifiedToken &caller, const Json &) -> Json {
            // The decision rests on the claim alone. The exception reaches the client as an error
            // with this status, which the last check reads back.
            if (!caller.claims.contains(QStringLiteral("staffId")))
                throw backend::RpcError(QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("no staff session"));
            return Json::object();
        });

    // The token carries the owner's own uid, so the uid cannot tell staff from owner; only the
    // added claims do.
    const QString custom = m_backend->mintCustomToken(
        m_org.uid, {{QStringLiteral("staffId"), QStringLiteral("st9")}, {QStringLiteral("isAdmin"), false}});
    // A custom token is not used as a bearer directly: it is first exchanged for an id token,
    // which must carry the claims along.
    const Reply staff =
        postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=local"),
                 Json{{"token", custom.toStdString()}});
    const QString staffToken = QString::fromStdString(staff.json.value("idToken", std::string()));

    const Reply r = send("GET", QStringLiteral("/v1/ostrail/admin/whoami"), {},
                         {{"Authorization", "Bearer " + staffToken.toLatin1()}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json["uid"], m_org.uid.toStdString());
    // "st9" was given only when the custom token was made, so seeing it here proves that the claim
    // survived the exchange and the check of the bearer.
    EXPECT_EQ(r.json["staffId"], "st9");
    // Without a header verifyBearer() finds no caller, and the handler's own 401 comes back.
    EXPECT_EQ(send("GET", QStringLiteral("/v1/ostrail/admin/whoami")).status, 401);

    // The two calls send the same body and differ only in the token: the staff session succeeds,
    // while the owner's plain sign-in lacks staffId and is refused.
    EXPECT_EQ(
        call(QStringLiteral("changeOwnPassword"), {{"currentPassword", "a"}, {"newPassword", "b"}}, staffToken).status,
        200);
    EXPECT_EQ(call(QStringLiteral("changeOwnPassword"), {{"currentPassword", "a"}, {"newPassword", "b"}}, m_org.idToken)
                  .errorStatus(),
              "FAILED_PRECONDITION");
}

} // namespace TAVRIN_UNIT

} // namespace
} // namespace backendtest
