// Availability against the scripted server: paths and bodies of every call, flags read as true only for
// the JSON value true, the answer guards, and staff records given the server's months through the bridge.
#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/services/rota_api/rota_api_availability.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/subsystem_test.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::runVoidTask;
using rotaapitest::ScriptedHttpServer;

namespace {

using Json = nlohmann::ordered_json;

// Checks how availability is fetched, changed and locked, for the whole organisation and for one
// member of staff, and how the fetched months are put into employee records. Each test scripts
// replies by path, runs a call to its end and compares the parsed result, often with the request
// last sent. Replies are chosen by path and not by method, so reading and patching one person
// share a reply. A new answer() for a path already scripted replaces its reply, which the shape
// tests rely on.
class RotaApiAvailabilityTest : public rotaapitest::SubsystemTest<RotaApiAvailability>
{
protected:
    // Returns the recorded requests whose target begins with the prefix, in the order they are
    // held. The match is on the beginning only, so "/admin/availability" also finds targets with a
    // query or a longer path.
    QList<RecordedRequest> calls(const QByteArray &prefix) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : m_server.requests())
            if (r.target.startsWith(QByteArray(QByteArray("/v1/ostrail") + prefix)))
                out << r;
        return out;
    }
};

TEST_F(RotaApiAvailabilityTest, OrgAvailabilityReadsFlagsOnlyAsJsonTrue)
{
    // The two replies differ only by the query in their path, so each call shows whether it sent a
    // month. The first is full of nulls, which must read as absent values and not as errors.
    answer({{"/admin/availability", jsonAnswer(200, R"({"month_key":null,"locked_months":null,"staff":[
                 {"staff_id":"s-1","full_name":null,"month":null,"submitted_months":["2025-01"],"month_locked":null}]})")},
            {"/admin/availability?month_key=2025-03",
             jsonAnswer(200, R"({"month_key":"2025-03","locked_months":["2025-03"],"staff":[
                 {"staff_id":"s-1","full_name":"Ann","month":{"a":true,"b":false,"c":"true","d":1,"e":null},
                  "submitted_months":null,"month_locked":true,"lock_overrides":{"2025-03":true}},
                 {"staff_id":"s-2"}]})")}});

    const OrgAvailability all = runTask(m_api->getOrgAvailability());
    EXPECT_EQ(last().target, "/v1/ostrail/admin/availability") << "no query without a month";
    EXPECT_FALSE(all.monthKey);
    ASSERT_EQ(all.staff.size(), 1);
    EXPECT_FALSE(all.staff[0].month);
    EXPECT_EQ(all.staff[0].submittedMonths, QStringList{u"2025-01"_s});

    const OrgAvailability march = runTask(m_api->getOrgAvailability(u"2025-03"_s));
    EXPECT_EQ(march.monthKey, u"2025-03"_s);
    ASSERT_EQ(march.staff.size(), 2);
    // All five keys stay in the month. The text "true", the number 1 and null become false; they
    // are neither dropped nor refused.
    const AvailabilityMonth expected{
        {u"a"_s, true}, {u"b"_s, false}, {u"c"_s, false}, {u"d"_s, false}, {u"e"_s, false}};
    EXPECT_EQ(march.staff[0].month, expected);
    EXPECT_EQ(march.staff[0].monthLocked, true);
    // A null list reads as an empty one.
    EXPECT_TRUE(march.staff[0].submittedMonths.isEmpty());
    // The second person has nothing but an id, and that is enough for a valid row.
    EXPECT_FALSE(march.staff[1].month);
    EXPECT_FALSE(march.staff[1].monthLocked);
}

TEST_F(RotaApiAvailabilityTest, AnswersOfTheWrongShapeFail)
{
    struct Case
    {
        const char *what;
        QByteArray answer;
        // The kind of error depends on where the shape breaks: the answer itself not being an
        // object gives a state error, anything wrong further in gives a record type error.
        bool stateError; ///< else a record type error
    };
    const Case cases[] = {
        {"an array", "[]", true},
        {"a staff element that is no object", R"({"staff":[1]})", false},
        {"a staff id that is no text", R"({"staff":[{"staff_id":5}]})", false},
        {"a locked month that is no text", R"({"staff":[],"locked_months":[3]})", false},
        {"a month that is no object", R"({"staff":[{"staff_id":"s","month":[]}]})", false},
    };
    for (const Case &c : cases) {
        answer({{"/admin/availability", jsonAnswer(200, c.answer)}});
        if (c.stateError) {
            try {
                runTask(m_api->getOrgAvailability());
                ADD_FAILURE() << c.what;
            } catch (const RotaApiStateError &e) {
                // Only the start of the message is compared, so the kind of value named after it
                // is left open.
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                    u"Expected a JSON object in the broker's \"org availability\" response"_s))
                    << e.what();
            }
        } else {
            EXPECT_THROW(runTask(m_api->getOrgAvailability()), RecordTypeError) << c.what;
        }
    }
    // The empty availability object is acceptable, so the missing id is the one thing that can
    // fail here.
    answer({{"/admin/staff/s-1/availability", jsonAnswer(200, R"({"availability":{}})")}});
    EXPECT_THROW(runTask(m_api->getStaffAvailability(u"s-1"_s)), RecordTypeError) << "staff_id required";
    // Now the id is present, which leaves the list standing in for a month as the cause.
    answer({{"/admin/staff/s-1/availability", jsonAnswer(200, R"({"staff_id":"s-1","availability":{"2025-01":[]}})")}});
    EXPECT_THROW(runTask(m_api->getStaffAvailability(u"s-1"_s)), RecordTypeError) << "a month must be an object";
}

TEST_F(RotaApiAvailabilityTest, StaffMonthsArePatchedWholeAndLocksSent)
{
    // The override "yes" is not the JSON value true and must come back as false, beside a real
    // false for March.
    const QByteArray stored = R"({"staff_id":"s/1","full_name":"Ann","availability":{
        "2025-03":{"2025-03-05_am":true,"2025-03-06_am":false}},
        "lock_overrides":{"2025-03":false,"2025-04":"yes"},"locked_months":["2025-03"]})";
    answer({{"/admin/staff/s%2F1/availability", jsonAnswer(200, stored)},
            {"/admin/staff/s%2F1/availability/lock/2025-03", jsonAnswer(200, R"({"month_key":"2025-03"})")},
            {"/admin/staff/s%2F1/availability/lock/2025-04", jsonAnswer(200, R"({"locked":true})")},
            {"/admin/availability/locks", jsonAnswer(200, R"({"locked_months":null})")},
            {"/admin/availability/locks/2025-05", jsonAnswer(200, R"({"locked_months":["2025-03","2025-05"]})")}});

    // April has no entries on purpose: it must still go out as an empty object, not be left out of
    // the patch.
    const AvailabilityGrid months{{u"2025-03"_s, {{u"2025-03-05_am"_s, true}, {u"2025-03-06_am"_s, false}}},
                                  {u"2025-04"_s, {}}};
    const StaffAvailability patched = runTask(m_api->patchStaffAvailability(u"s/1"_s, months));
    EXPECT_EQ(last().method, "PATCH");
    EXPECT_EQ(Json::parse(last().body.toStdString()),
              Json::parse(R"({"months":{"2025-03":{"2025-03-05_am":true,"2025-03-06_am":false},"2025-04":{}}})"));
    // Only March is compared, because the result is read from the answer and the scripted answer
    // has no April.
    EXPECT_EQ(patched.availability.value(u"2025-03"_s), months.value(u"2025-03"_s));
    EXPECT_EQ(patched.lockOverrides, (QMap<QString, bool>{{u"2025-03"_s, false}, {u"2025-04"_s, false}}));
    EXPECT_EQ(patched.lockedMonths, QStringList{u"2025-03"_s});
    // Both calls meet the same stored reply, so equal results show that the two read an answer
    // alike.
    EXPECT_EQ(runTask(m_api->getStaffAvailability(u"s/1"_s)), patched);
    EXPECT_EQ(last().method, "GET");

    struct LockCase
    {
        QString month;
        // Without a value the request still carries the key, as an explicit null.
        std::optional<bool> locked;
        const char *body;
        bool answer;
    };
    // The second row asks for false and gets true, since the returned state is the server's and
    // not the one asked for. The first reply names no state at all, which reads as false.
    const LockCase locks[] = {
        {u"2025-03"_s, std::nullopt, R"({"locked":null})", false}, // no "locked" in the answer
        {u"2025-04"_s, false, R"({"locked":false})", true},        // the answer decides
    };
    for (const LockCase &c : locks) {
        EXPECT_EQ(runTask(m_api->setStaffAvailabilityLock(u"s/1"_s, c.month, c.locked)), c.answer) << c.body;
        EXPECT_EQ(last().method, "PUT");
        EXPECT_EQ(Json::parse(last().body.toStdString()), Json::parse(c.body));
    }

    // The scripted list is null, which gives an empty list and no error.
    EXPECT_TRUE(runTask(m_api->getAvailabilityLocks()).isEmpty());
    // Returns the server's full list of locked months, so March appears although only May was set.
    EXPECT_EQ(runTask(m_api->setGlobalAvailabilityLock(u"2025-05"_s, true)), (QStringList{u"2025-03"_s, u"2025-05"_s}));
    EXPECT_EQ(Json::parse(last().body.toStdString()), Json::parse(R"({"locked":true})"));
}

TEST_F(RotaApiAvailabilityTest, StaffRecordsTakeTheServerMonthsOnePerDistinctMonth)
{
    // The three months cover different gaps: March has a null month and a person not in the staff
    // list, April names one person only, and May has a null month key.
    answer(
        {{"/admin/availability?month_key=2025-03", jsonAnswer(200, R"({"month_key":"2025-03","staff":[
                 {"staff_id":"s-e1","month":{"2025-03-05_am":true}},
                 {"staff_id":"s-e2","month":null},
                 {"staff_id":"s-unknown","month":{"2025-03-01_am":true}}]})")},
         {"/admin/availability?month_key=2025-04",
          jsonAnswer(200, R"({"month_key":"2025-04","staff":[{"staff_id":"s-e1","month":{"2025-04-01_pm":false}}]})")},
         {"/admin/availability?month_key=2025-05", jsonAnswer(200, R"({"month_key":null,"staff":[
                 {"staff_id":"s-e1","month":{"x":true}}]})")}});
    // What the records hold beforehand. March is present in the replies too, December 2024 is not,
    // so both replacing and dropping can be seen.
    const AvailabilityGrid before{{u"2025-03"_s, {{u"old"_s, true}}}, {u"2024-12"_s, {{u"older"_s, true}}}};
    QList<EmployeeModel> staff;
    for (const QString &id : {u"e1"_s, u"e2"_s, u"e3"_s})
        staff << EmployeeModel(id, id, u"Carer"_s, 37.5).copyWith({.availability = before});
    // The records carry ids such as "e1" while the answers name "s-e1", so the ids are resolved
    // before any month is matched to a record.
    runVoidTask(m_service->resolveStaffIds(staff));

    // Four months are passed with March twice, so three requests are expected.
    const QList<EmployeeModel> out =
        runTask(m_api->withBrokerAvailability(staff, {u"2025-03"_s, u"2025-04"_s, u"2025-03"_s, u"2025-05"_s}));
    EXPECT_EQ(calls("/admin/availability").size(), 3) << "March asked once";
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0].id(), u"e1"_s);
    // The false entry for April is kept as an entry. May's flag "x" appears nowhere, because its
    // answer does not say which month it belongs to.
    EXPECT_EQ(out[0].availability(), (AvailabilityGrid{{u"2025-03"_s, {{u"2025-03-05_am"_s, true}}},
                                                       {u"2025-04"_s, {{u"2025-04-01_pm"_s, false}}}}))
        << "an answer without a month key is skipped; earlier months are not kept";
    // No April here: that answer does not name this person, and a month is added only from an
    // answer that does.
    EXPECT_EQ(out[1].availability(), (AvailabilityGrid{{u"2025-03"_s, {}}})) << "a null month reads empty";
    EXPECT_TRUE(out[2].availability().isEmpty()) << "nobody named: an empty map";

    // Earlier requests stay recorded, so the check below compares with this count and not with
    // zero.
    const qsizetype asked = m_server.requests().size();
    // With no months asked for, the records come back with their old availability. That differs
    // from asking and not being named, which empties it as for the third record above.
    EXPECT_EQ(runTask(m_api->withBrokerAvailability(staff, {})).first().availability(), before);
    EXPECT_TRUE(runTask(m_api->withBrokerAvailability({}, {u"2025-03"_s})).isEmpty());
    EXPECT_EQ(m_server.requests().size(), asked) << "nothing to ask, no request";

    // March succeeds and April fails with a 500. The whole call must throw, so no records come
    // back with only some of their months.
    answer({{"/admin/availability?month_key=2025-03", jsonAnswer(200, R"({"month_key":"2025-03","staff":[]})")},
            {"/admin/availability?month_key=2025-04", jsonAnswer(500, R"({"detail":"down"})")}});
    EXPECT_THROW(runTask(m_api->withBrokerAvailability(staff, {u"2025-03"_s, u"2025-04"_s})), RotaApiException);
}

} // namespace
