// The operations that only call a cloud function, against functions registered on the local back end.
#include "tests/services/firestore_service/store_fixture.h"

#include "app/models/doc_value.h"
#include "app/models/employee_model.h"
#include "platform/cloud/cloud_error.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;
using storetest::run;

// Calls the operations that go straight to a named cloud function and checks both ends of each
// call. A test registers a handler with answerWith, drives an operation to its end with run, then
// compares the returned value with the answer and m_sent with the data that arrived. The handler
// reads the answer through a pointer at call time, so a test can change its local Json between
// calls without registering again. m_sent stays null until a handler is reached, which lets a test
// show that no request was made.
class CallablesTest : public storetest::StoreFixture
{
protected:
    /// Registers `name` answering `answer` and recording the data it was sent.
    void answerWith(const QString &name, const Json *answer)
    {
        // The handler keeps the raw pointer and not a copy, so the Json behind it must outlive the
        // last call that can reach this name.
        m_backend->registerCallable(name, [this, answer](const backend::VerifiedToken &, const Json &data) {
            m_sent = data;
            return *answer;
        });
    }
    Json m_sent;
};

TEST_F(CallablesTest, BookHolidaysIsConfirmedOnlyByABooleanDelivered)
{
    Json answer;
    answerWith(u"requestBookHolidays"_s, &answer);
    struct Case
    {
        const char *name;
        Json result;
        bool expected;
    };
    // Only a JSON true under delivered counts as confirmation. The other shapes, the text "true"
    // included, must come back as false and must not throw.
    const std::vector<Case> cases = {
        {"delivered", Json{{"delivered", true}}, true}, {"not delivered", Json{{"delivered", false}}, false},
        {"no delivered key", Json::object(), false},    {"delivered as text", Json{{"delivered", "true"}}, false},
        {"not an object", Json("sent"), false},         {"null result", Json(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.result;
        EXPECT_EQ(run(service().requestBookHolidays(u"e1"_s)), c.expected);
        // Objects of ordered_json compare as sequences, so this also requires orgId to come before
        // employeeId.
        EXPECT_EQ(m_sent, (Json{{"orgId", m_uid.toStdString()}, {"employeeId", "e1"}}));
    }
}

TEST_F(CallablesTest, AvailabilityRequestSendsItsKeysInOrderAndReadsTheOutcome)
{
    // The fraction in 3.7 is cut off, giving 3, and queuedForRetry gives 2. The alreadyPending
    // count has no place in the expected outcome.
    Json answer = Json{{"notified", 3.7}, {"alreadyPending", 1}, {"queuedForRetry", 2}};
    answerWith(u"requestAvailability"_s, &answer);

    AvailabilityRequestOutcome got = run(service().requestAvailability(QStringList{u"e1"_s, u"e2"_s}, u"2026-03"_s));
    // Comparing the dumped text pins the key order, and shows that no note key is sent when no
    // note is given.
    EXPECT_EQ(m_sent.dump(), R"({"employeeIds":["e1","e2"],"periodKey":"2026-03","resend":true})");
    EXPECT_EQ(got, (AvailabilityRequestOutcome{3, 2}));

    // With both counts missing, the first stays unset while the second falls back to 0.
    answer = Json::object();
    got = run(service().requestAvailability(AvailabilityMixin::AllEmployees{}, u"2026-04"_s, u"Please"_s));
    EXPECT_EQ(m_sent.dump(), R"({"employeeIds":"all","periodKey":"2026-04","note":"Please","resend":true})");
    EXPECT_EQ(got, (AvailabilityRequestOutcome{std::nullopt, 0}));
}

TEST_F(CallablesTest, CallFailuresReachTheCallerExceptForThePushCleanup)
{
    // No such function on the back end: the call fails with the functions error kind.
    EXPECT_THROW(run(service().requestBookHolidays(u"e1"_s)), CallableError);
    // The same missing function is no error for the caller here.
    EXPECT_NO_THROW(run(service().cleanupOrphanedStaffPushDocs(u"s1"_s, u"jo"_s)));

    Json answer = Json::object();
    answerWith(u"cleanupOrphanedStaffPushDocs"_s, &answer);
    run(service().cleanupOrphanedStaffPushDocs(u"s1"_s, u"jo"_s));
    EXPECT_EQ(m_sent, (Json{{"orgId", m_uid.toStdString()}, {"staffId", "s1"}, {"username", "jo"}}));

    m_auth->signOut();
    EXPECT_THROW(run(service().requestAvailability(QStringList{}, u"p"_s)), CallableError);
}

TEST_F(CallablesTest, SignedOutCallsFailAsTheFunctionsClientDoesWithoutARequest)
{
    Json answer = Json{{"delivered", true}};
    // Both names are registered, so a null m_sent at the end cannot be explained by a missing
    // function.
    answerWith(u"requestBookHolidays"_s, &answer);
    answerWith(u"cleanupOrphanedStaffPushDocs"_s, &answer);
    m_auth->signOut();
    try {
        run(service().requestBookHolidays(u"e1"_s));
        ADD_FAILURE() << "no error";
    } catch (const CallableError &e) {
        EXPECT_EQ(e.code(), u"unauthenticated"_s);
        EXPECT_EQ(e.message(), u"You are signed out. Sign in again and retry."_s);
    }
    EXPECT_NO_THROW(run(service().cleanupOrphanedStaffPushDocs(u"s1"_s, u"jo"_s)));
    EXPECT_TRUE(m_sent.is_null()); // neither function was reached
}

TEST_F(CallablesTest, CreateEmployeeSendsTheCallableMapAndReadsOnlyATextId)
{
    Json answer;
    answerWith(u"createEmployee"_s, &answer);
    const EmployeeModel ann(u""_s, u"Ann Lee"_s, u"Carer"_s, 37.5);
    struct Case
    {
        const char *name;
        Json result;
        const char *id;
    };
    // Only a text id is passed on. The number 9 is not turned into "9" but gives an empty id, like
    // a missing one.
    const std::vector<Case> cases = {
        {"text id", Json{{"id", "emp9"}}, "emp9"},
        {"numeric id", Json{{"id", 9}}, ""},
        {"no id", Json::object(), ""},
        {"not an object", Json("emp9"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.result;
        // Cleared so that the checks below see this case's payload and not the one before.
        m_sent = Json();
        EXPECT_EQ(run(service().createEmployee(ann)), QString::fromUtf8(c.id));
        // value() throws on anything but an object, so the test stops here if nothing arrived.
        ASSERT_TRUE(m_sent.is_object());
        EXPECT_EQ(m_sent.value("orgId", ""), m_uid.toStdString());
        EXPECT_EQ(m_sent["employee"], docToJson(ann.toCallableMap()));
    }

    // Drops the payload left by the loop, which would otherwise look like a request sent after the
    // sign-out.
    m_sent = Json();
    m_auth->signOut();
    EXPECT_THROW(run(service().createEmployee(ann)), std::runtime_error);
    EXPECT_TRUE(m_sent.is_null());
}

} // namespace TAVRIN_UNIT
} // namespace
