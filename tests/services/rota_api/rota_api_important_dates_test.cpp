// Important dates against the scripted server: the body with its six keys and bridged staff, answers
// read back through the bridge (an untranslated id sent back as read), the guards, and the clients given
// the organisation's dates.
#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/models/service_user_model.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/subsystem_test.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::runVoidTask;
using rotaapitest::ScriptedHttpServer;

using Json = nlohmann::ordered_json;

// Drives the important-date calls against a scripted HTTP server. Each test registers target and
// answer pairs with answer(), runs a call to its end through runTask(), and then checks the
// returned models or the last request the server recorded. Staff and client ids cross a bridge
// that has to be filled first by resolveStaff() or resolveClientIds(): an unresolved employee
// makes a create call throw, while an unresolved client simply gets no dates. Bodies are parsed as
// ordered JSON, so comparing dump() output also pins the order of the keys.
Json datesBody(const RecordedRequest &r)
{
    return Json::parse(r.body.toStdString());
}

class RotaApiImportantDatesTest : public rotaapitest::SubsystemTest<RotaApiImportantDates>
{};

// Sets the start at 23:30 local time on purpose, while the bodies are expected to say 2026-03-04.
// The time is dropped without leaving the local day; a detour through UTC in a zone behind it
// would give 5 March.
ImportantDateModel dateOf(const QString &id, QStringList staff, std::optional<QDateTime> end = std::nullopt)
{
    return ImportantDateModel({.id = id,
                               .date = QDateTime(QDate(2026, 3, 4), QTime(23, 30)),
                               .endDate = end,
                               .type = u"Birthday"_s,
                               .description = u"Party"_s,
                               .requirement = u"Nurse Only"_s,
                               .assignedStaffIds = std::move(staff)});
}

TEST_F(RotaApiImportantDatesTest, BodiesCarrySixKeysAndStaffCrossTheBridgeBothWays)
{
    // One staff id that the bridge can translate back (s-e1) and one it cannot (s-zz), so a single
    // answer covers both ways of reading.
    const QByteArray stored =
        R"({"id":"d1","date":"2026-03-04","end_date":null,"type":"Birthday","description":"Party","requirement":"Nurse Only","assigned_staff_ids":["s-e1","s-zz"]})";
    // Targets are written without the "/v1/ostrail" prefix that recorded requests carry. The id
    // "d/1" has to arrive as d%2F1, or its slash would split the path into another segment.
    answer({{"/admin/clients/site-1/important-dates", jsonAnswer(201, stored)},
            {"/admin/clients/site-1/important-dates/d1", jsonAnswer(200, stored)},
            {"/admin/clients/site-1/important-dates/d%2F1", jsonAnswer(200, stored)}});
    resolveStaff({u"e1"_s, u"e2"_s});

    const ImportantDateModel made =
        runTask(m_api->createImportantDate(u"site-1"_s, dateOf(QString(), {u"e2"_s, u"e1"_s})));
    EXPECT_EQ(last().method, "POST");
    // Staff keep the caller's order, e2 before e1, and the missing end date is written as null
    // instead of being left out. The model's own id is not part of the body.
    EXPECT_EQ(
        datesBody(last()).dump(),
        R"({"date":"2026-03-04","end_date":null,"type":"Birthday","description":"Party","requirement":"Nurse Only","assigned_staff_ids":["s-e2","s-e1"]})");
    // A known server id comes back as the employee's, an unknown one unchanged...
    EXPECT_EQ(made.assignedStaffIds(), (QStringList{u"e1"_s, u"s-zz"_s}));

    // ...and the unknown one goes back as it came, so the date can still be saved.
    runTask(m_api->updateImportantDate(u"site-1"_s, made.copyWith({u"s-zz"_s, u"e1"_s})));
    EXPECT_EQ(last().method, "PATCH");
    // Only e1 is translated on the way out; s-zz is passed through because it was read from the
    // server in that form.
    EXPECT_EQ(datesBody(last())["assigned_staff_ids"], Json::array({"s-zz", "s-e1"}));

    // Gives the end date a value and the id a slash, the two cases the first update did not cover.
    const ImportantDateModel ranged = dateOf(u"d/1"_s, {}, QDateTime(QDate(2026, 3, 6), QTime(0, 0)));
    runTask(m_api->updateImportantDate(u"site-1"_s, ranged));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/clients/site-1/important-dates/d%2F1");
    EXPECT_EQ(datesBody(last())["end_date"], "2026-03-06");

    // An employee never resolved stops the call before anything is sent.
    const qsizetype sent = m_server.requests().size();
    EXPECT_THROW(runTask(m_api->createImportantDate(u"site-1"_s, dateOf(QString(), {u"never"_s}))), RotaApiStateError);
    // An unchanged request count shows that the staff lookup fails before the POST, so no
    // half-translated date reaches the server.
    EXPECT_EQ(m_server.requests().size(), sent);

    runVoidTask(m_api->deleteImportantDate(u"site-1"_s, u"d/1"_s));
    EXPECT_EQ(last().method, "DELETE");
}

TEST_F(RotaApiImportantDatesTest, ListAnswersAreGuarded)
{
    struct Case
    {
        const char *answer;
        const char *failure; // the start of the state error's text, "type", or "" for none
        // Compared only when the call returns; rows that expect an exception leave it at 0.
        int count;
    };
    // An object in place of the array gives a state error with a fixed text, and so does an
    // element that is no object, with its text left open. A null staff list reads as empty. In the
    // last row d1 is valid, but the bad date of d2 fails the whole list instead of yielding one
    // entry.
    const Case cases[] = {
        {R"({"rows":[]})", "Expected a JSON array in the broker's \"important-dates\" response, got: object", 0},
        {R"([7])", "state", 0},
        {R"([{"id":"d1","date":"2026-03-04","assigned_staff_ids":null}])", "", 1},
        {R"([{"id":"d1","date":"2026-03-04"},{"id":"d2","date":"nope"}])", "type", 0},
    };
    for (const Case &c : cases) {
        answer({{"/admin/clients/site-1/important-dates", jsonAnswer(200, c.answer)}});
        const std::string failure = c.failure;
        try {
            const QList<ImportantDateModel> got = runTask(m_api->getImportantDates(u"site-1"_s));
            EXPECT_EQ(failure, "") << c.answer;
            EXPECT_EQ(got.size(), c.count) << c.answer;
            if (!got.isEmpty()) {
                EXPECT_TRUE(got[0].assignedStaffIds().isEmpty());
            }
        } catch (const RotaApiStateError &e) {
            // "state" accepts whatever text the error has; other values must equal the whole
            // message.
            EXPECT_TRUE(failure == "state" || e.message().toStdString() == failure) << c.answer << ": " << e.what();
        } catch (const RecordError &) {
            EXPECT_EQ(failure, "type") << c.answer;
        }
    }
    // The organisation's list has its own wording, "org-wide", so a failure can be told apart from
    // that of a single client's list.
    answer({{"/admin/important-dates?from_date=2026-03-01&to_date=2026-03-31", jsonAnswer(200, R"({})")}});
    try {
        runTask(m_api->getOrgImportantDates(QDate(2026, 3, 1), QDate(2026, 3, 31)));
        // Reached only when nothing was thrown; without it a call that accepted the object would
        // pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const RotaApiStateError &e) {
        EXPECT_EQ(e.message(),
                  u"Expected a JSON array in the broker's org-wide \"important-dates\" response, got: object"_s);
    }
}

TEST_F(RotaApiImportantDatesTest, ClientsTakeTheOrganisationsDatesInAnswerOrder)
{
    // Date "a" is later than "b" but stands first, so sorting by day would show up below. "c"
    // names a site that belongs to none of the clients, and "d" one whose client is left
    // unresolved.
    const QByteArray dates = R"([
        {"id":"a","date":"2026-03-05","site_id":"site-c1","site_name":"Ash"},
        {"id":"b","date":"2026-03-01","site_id":"site-c1","site_name":null},
        {"id":"c","date":"2026-03-02","site_id":"site-unknown"},
        {"id":"d","date":"2026-03-03","site_id":"site-c3","site_name":"Elm"}])";
    answer({{"/admin/important-dates?from_date=2026-03-01&to_date=2026-03-31", jsonAnswer(200, dates)}});
    const ImportantDateModel old = dateOf(u"old"_s, {});
    QList<ServiceUserModel> clients;
    // Each client starts with an old date, which makes replacing distinguishable from appending
    // and from leaving the list alone.
    for (const char *id : {"c1", "c2", "c3"})
        clients << ServiceUserModel({.id = QString::fromLatin1(id), .name = u"n"_s, .importantDates = {old}});
    runTask(m_service->resolveClientIds(clients.mid(0, 2))); // c3 has no server id: its date stays out
    const QList<ServiceUserModel> got =
        runTask(m_api->withBrokerImportantDates(clients, QDate(2026, 3, 1), QDate(2026, 3, 31)));
    ASSERT_EQ(got.size(), 3);
    QStringList first;
    for (const ImportantDateModel &d : got[0].importantDates())
        first << d.id();
    // Answer order is kept: 5 March comes before 1 March.
    EXPECT_EQ(first, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_TRUE(got[1].importantDates().isEmpty()) << "what the client held before is replaced";
    // The client without a server id loses its old date too, although the answer holds a date for
    // site-c3.
    EXPECT_TRUE(got[2].importantDates().isEmpty());
    EXPECT_EQ(got[0].name(), u"n"_s);

    // Counts requests around the call because the server has already recorded the earlier ones.
    const qsizetype sent = m_server.requests().size();
    EXPECT_TRUE(runTask(m_api->withBrokerImportantDates({}, QDate(2026, 3, 1), QDate(2026, 3, 31))).isEmpty());
    EXPECT_EQ(m_server.requests().size(), sent) << "no request for no clients";
}

} // namespace TAVRIN_UNIT
} // namespace
