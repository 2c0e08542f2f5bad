// Statutory notifications through their life on the rota server (raised, due, filed, acknowledged, or
// decided not reportable and filed later; filed ones kept), the honest due board and form, and duty-of-
// candour records whose steps are recorded once each.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/models/compliance/statutory_notification_records.h"
#include "server/rota/rota_http.h"

#include <nlohmann/json.hpp>

#include <map>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Drives the regulatory-notification and duty-of-candour routes through the fixture's api() call,
// checking status codes, reply fields and the client models read from those replies. call() adds
// the token of m_org, one() builds the path of a single notification, and raise(), note() and
// file() put a record into the state a test starts from. note() also leaves the note's creation
// time in m_noteCreatedAt, to be compared later with the time of awareness. The order of requests
// inside a test matters, because the state left by one step decides whether the next is accepted
// or gets 409. The deadline test also moves m_clock, and sets it back before it reads the board.
class NotificationRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // Sends as m_org, so a test that needs another organisation's token has to use api() directly.
    // Leaving out the body passes a null Json, not an empty object.
    Reply call(const char *verb, const QString &path, const Json &body = Json())
    {
        return api(verb, path, m_org.token, body);
    }

    // Only the id goes through seg(); the tail is appended as written. That lets a tail carry both
    // a sub-path and a query, as in "/acknowledge?external_reference=ACK+1", but its text must
    // already be encoded for a URL.
    QString one(const std::string &id, const char *tail = "")
    {
        return QStringLiteral("/admin/regulatory-notifications/") + seg(id) + QString::fromLatin1(tail);
    }

    // Raises a notification by hand, with no note behind it, and returns its id. The status is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value, so a
    // refused raise is reported here and the test runs on with whatever id came back.
    std::string raise(const char *type = "reg18_serious_injury")
    {
        const Reply r = call("POST", QStringLiteral("/admin/regulatory-notifications"),
                             Json{{"notification_type", type}, {"payload", {{"description", "Fell in the lounge"}}}});
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    }

    // Writes an incident note for a low-severity fall, the mildest input of the suggestion rules,
    // so the caller can expect no suggestions from it. It must run before m_noteCreatedAt is read,
    // since that field is empty until then.
    std::string note()
    {
        const std::string client = resolveClient(m_org, "c1", "Rose House");
        const Reply made = api(
            "POST", QStringLiteral("/admin/handover-notes"), m_org.token,
            Json{
                {"note_type", "incident"},
                {"site_id", client},
                {"details",
                 Json::parse(
                     R"({"note_type":"incident","title":"Fall","incident_type":"fall","severity":"low","description":"d"})")}});
        EXPECT_EQ(made.status, 201) << made.body.toStdString();
        m_noteCreatedAt = made.json.value("created_at", std::string());
        return made.json.value("id", std::string());
    }

    // Files through the submit route with a valid channel and time. Keys in extra are merged last
    // and so win over the defaults. The default for extra is an empty object because update()
    // throws when it is given a null value.
    Reply file(const std::string &id, const Json &extra = Json::object())
    {
        Json body{{"submission_channel", "portal"}, {"submitted_at", "2026-07-01T09:15:00.000Z"}};
        body.update(extra);
        return call("POST", one(id, "/submit"), body);
    }

    // Creation time of the last note made by note(), kept as the exact text of the reply so that
    // it can be compared with identified_at and deadline_at without parsing.
    std::string m_noteCreatedAt;
};

// Takes one notification from draft through due and submitted to acknowledged. The board and the
// form are read while it is still open, and the refusals are tried at the point where the state
// makes them apply.
TEST_F(NotificationRoutesTest, ANotificationsLifeFromANote)
{
    const std::string noteId = note();
    const Reply suggestions = call("GET", QStringLiteral("/admin/regulatory-notifications/from-note/") + seg(noteId)
                                              + QStringLiteral("/suggestions"));
    ASSERT_EQ(suggestions.status, 200) << suggestions.body.toStdString();
    EXPECT_EQ(suggestions.json["suggested_types"], Json::array()); // a minor fall needs no notification
    EXPECT_EQ(suggestions.json["note_type"], "incident");

    // An empty suggestion list does not stop the provider: the same minor fall can still be raised
    // as a serious injury, because suggestions only advise.
    const Reply raised = call("POST", QStringLiteral("/admin/regulatory-notifications/from-note/") + seg(noteId),
                              Json{{"notification_type", "reg18_serious_injury"}});
    ASSERT_EQ(raised.status, 201) << raised.body.toStdString();
    const RegulatoryNotification made = RegulatoryNotification::fromJson(raised.json);
    EXPECT_EQ(made.status, QStringLiteral("draft"));
    EXPECT_EQ(made.authority, QStringLiteral("cqc"));
    EXPECT_EQ(made.label, QStringLiteral("Serious injury to a person using the service (CQC reg 18)"));
    EXPECT_EQ(raised.json["identified_at"], m_noteCreatedAt);
    // The Commission is notified without delay: due when the provider became aware.
    EXPECT_EQ(raised.json["deadline_at"], m_noteCreatedAt);
    EXPECT_EQ(raised.json["due_immediately"], true);
    // value_or turns a missing basis into an empty string, in which the search gives -1, so the
    // check fails cleanly when the server sends no basis at all.
    EXPECT_NE(made.deadlineBasis.value_or(QString()).indexOf(QStringLiteral("without delay")), -1);
    const std::string id = raised.json["id"];

    const Reply board = call("GET", QStringLiteral("/admin/regulatory-notifications/due"));
    const NotificationDueBoard due = NotificationDueBoard::fromJson(board.json);
    // This has to be an ASSERT, because the next lines index the first entry and an empty list
    // would have none.
    ASSERT_EQ(due.dueToday.size(), 1);
    EXPECT_EQ(due.dueToday[0].bucket, QStringLiteral("due_today"));
    // Days are counted by calendar date, not by the hour. The deadline is the moment of awareness,
    // which has already passed when the board is read, yet the entry is due today with 0 days
    // left; it turns overdue at -1, on the next UK day.
    EXPECT_EQ(due.dueToday[0].daysRemaining, 0);
    EXPECT_TRUE(due.overdue.isEmpty() && due.later.isEmpty() && due.dueThisWeek.isEmpty());

    const Reply form = call("GET", one(id, "/form"));
    ASSERT_EQ(form.status, 200) << form.body.toStdString();
    const PrefilledNotificationForm filled = PrefilledNotificationForm::fromJson(form.json);
    EXPECT_EQ(filled.formName, made.label);
    EXPECT_TRUE(filled.channelGuidance.startsWith(QStringLiteral("Nothing is sent from here")));
    bool sawClient = false;
    // The value is optional so that a field on the form with nothing recorded can be told from one
    // holding text. value() also gives nullopt for a label that is not in the hash, so contains()
    // is needed to show that a line is on the form.
    QHash<QString, std::optional<QString>> byLabel;
    for (const NotificationFormField &field : filled.fields) {
        // The source is checked along with the value, so the client's name counts only when the
        // form says it was taken from the handover note.
        if (field.source == QStringLiteral("Handover note") && field.value == QStringLiteral("Rose House"))
            sawClient = true;
        byLabel.insert(field.label, field.value);
    }
    EXPECT_TRUE(sawClient);
    // Times read as a person types them into the authority's form (11:00 UTC in July is 12:00 in the UK);
    // an organisation name never entered is "not recorded", not an empty line.
    EXPECT_EQ(byLabel.value(QStringLiteral("When the provider became aware")), QStringLiteral("1 July 2026, 12:00"));
    EXPECT_EQ(byLabel.value(QStringLiteral("Note written")), QStringLiteral("1 July 2026, 12:00"));
    EXPECT_EQ(byLabel.value(QStringLiteral("When it happened")), std::nullopt);
    EXPECT_TRUE(byLabel.contains(QStringLiteral("Provider")));
    EXPECT_EQ(byLabel.value(QStringLiteral("Provider")), std::nullopt);

    // Acknowledged only once filed; due only from draft.
    EXPECT_EQ(call("POST", one(id, "/acknowledge")).status, 409);
    EXPECT_EQ(call("PATCH", one(id), Json{{"status", "due"}}).json["status"], "due");
    EXPECT_EQ(call("PATCH", one(id), Json{{"status", "due"}}).status, 409);
    // The spaces around the reference are there on purpose: the server has to trim " CQC-77 " to
    // "CQC-77" before storing it.
    const Reply filed = file(id, Json{{"external_reference", " CQC-77 "}});
    ASSERT_EQ(filed.status, 200) << filed.body.toStdString();
    EXPECT_EQ(filed.json["submitted_at"], "2026-07-01T09:15:00.000Z");
    EXPECT_EQ(filed.json["submission_channel"], "portal");
    EXPECT_EQ(filed.json["external_reference"], "CQC-77");
    // In a query string a plus sign stands for a space, so "ACK+1" is stored as "ACK 1". The
    // reference given on acknowledgement replaces the "CQC-77" given when filing.
    const Reply acknowledged = call("POST", one(id, "/acknowledge?external_reference=ACK+1"));
    ASSERT_EQ(acknowledged.status, 200) << acknowledged.body.toStdString();
    EXPECT_EQ(acknowledged.json["status"], "acknowledged");
    EXPECT_EQ(acknowledged.json["external_reference"], "ACK 1");

    // A filed notification is kept as filed.
    for (const Reply &refused :
         {file(id), call("POST", one(id, "/not-reportable"), Json{{"decision_reason", "x"}}),
          call("PATCH", one(id), Json{{"status", "due"}}), call("POST", one(id, "/acknowledge"))})
        EXPECT_EQ(refused.status, 409) << refused.body.toStdString();
    // The due board holds open work only, so the notification that was listed under due_today
    // earlier has left it once filed and acknowledged.
    EXPECT_EQ(call("GET", QStringLiteral("/admin/regulatory-notifications/due")).json["due_today"], Json::array());
}

// Each type's deadline from its rule: without delay at awareness, days after the event ending 23:59 UK
// time, the end of the first working day after awareness (weekends and the nation's bank holidays
// skipped), or none; the board counts the UK days left.
TEST_F(NotificationRoutesTest, DeadlinesFollowEachTypesRuleAndTheBoardCountsUkDays)
{
    // One row per deadline rule. The same row is used twice: first against the reply when the
    // notification is raised, then against its place on the board.
    struct Case
    {
        // Printed with a failed check, since the loop would otherwise not show which row went
        // wrong.
        const char *what;
        const char *regulator; // the organisation's care regulator ("" none)
        const char *type;
        const char *raisedAt;   // the clock when raised (awareness)
        // Three meanings share this pointer: null raises by hand, "" raises from a note that has
        // no incident time, and a text raises from a note that carries that time.
        const char *incidentAt; // the note's incident time, null: raised by hand
        // Held as Json so that null can stand for no deadline. The text "at awareness" is a
        // marker, not a time: the check replaces it with the identified_at of the reply, which is
        // not known before the request.
        Json deadline;          // "deadline_at"
        // Independent of the deadline: the dated specified injury is due immediately and still has
        // a last date of 5 July, while the undated one is due immediately with no date at all.
        bool immediate;
        const char *bucket; // on the board on 1 July 2026
        // UK calendar days from 1 July 2026 to the deadline, negative once past: 26 May gives -36,
        // 5 July gives 4. Null where there is no deadline to count to.
        Json days;
        // A part of the sentence expected in deadline_basis. Null means the reply must have no
        // basis, as for the type without a deadline.
        const char *basisSays;
    };
    // Times are UTC while the rules work in UK time, one hour ahead in summer, so 22:59Z is 23:59
    // in the UK. 22 May 2026 is a Friday and the Monday after it a bank holiday, so the first
    // working day is Tuesday 26 May. An injury on 25 June plus 10 days ends on 5 July; awareness
    // on 20 June plus 15 days ends on the same date. The Scottish row is due on 31 August when
    // raised, 61 days off, but the board shows 62 because it counts to 1 September.
    const std::vector<Case> cases = {
        {"a concern at 23:30 on the Friday before a bank holiday", "cqc", "safeguarding_adult_concern",
         "2026-05-22T22:30:00Z", nullptr, "2026-05-26T22:59:00.000Z", false, "overdue", -36, "first working day"},
        // The board reads the calendar of the regulator set last (the Commission's: England and Wales).
        {"the same in Scotland, where that Monday is worked", "care_inspectorate", "lado_allegation_against_staff",
         "2026-08-28T22:30:00Z", nullptr, "2026-08-31T22:59:00.000Z", false, "later", 62, "first working day"},
        {"England and Wales keep the Monday", "", "safeguarding_adult_concern", "2026-08-28T22:30:00Z", nullptr,
         "2026-09-01T22:59:00.000Z", false, "later", 62, "first working day"},
        {"a specified injury with its date", "cqc", "riddor_specified_injury", "2026-06-26T09:00:00Z",
         "2026-06-25T10:00:00.000Z", "2026-07-05T22:59:00.000Z", true, "due_this_week", 4, "within 10 days"},
        {"a specified injury without a date is overdue", "cqc", "riddor_specified_injury", "2026-06-30T09:00:00Z", "",
         nullptr, true, "immediate_no_event_date", nullptr, "No date of the incident"},
        {"over seven days without a date counts from awareness", "cqc", "riddor_over_7_day", "2026-06-20T09:00:00Z", "",
         "2026-07-05T22:59:00.000Z", false, "due_this_week", 4, "counted from when you became aware"},
        {"the Commission, told yesterday", "cqc", "reg16_death_of_service_user", "2026-06-30T08:00:00Z", nullptr,
         "at awareness", true, "overdue", -1, "without delay"},
        {"another notification has no deadline", "cqc", "other", "2026-06-30T08:00:00Z", nullptr, nullptr, false,
         "no_deadline", nullptr, nullptr},
    };
    const std::string client = resolveClient(m_org, "c9", "Oak Lodge");
    for (const Case &c : cases) {
        m_clock.set(rotatest::fixedNow());
        // The regulator belongs to the organisation and would carry over from the previous row, so
        // it is set on every pass, with null to clear it when the row has "".
        ASSERT_EQ(api("PATCH", QStringLiteral("/admin/organisation"), m_org.token,
                      Json{{"care_regulator", *c.regulator ? Json(c.regulator) : Json()}})
                      .status,
                  200);
        // The clock is moved only after the organisation has been changed, so the notification,
        // and the note if there is one, are created at the row's moment of awareness.
        m_clock.set(QDateTime::fromString(QString::fromLatin1(c.raisedAt), Qt::ISODate));
        Reply raised;
        if (c.incidentAt) {
            Json details = Json::parse(R"({"note_type":"incident","title":"Fall","incident_type":"fall",)"
                                       R"("severity":"major","description":"d"})");
            // The key is left out altogether when the row has "", which is how a note without an
            // incident time is made.
            if (*c.incidentAt)
                details["incident_datetime"] = c.incidentAt;
            const Reply madeNote = api("POST", QStringLiteral("/admin/handover-notes"), m_org.token,
                                       Json{{"note_type", "incident"}, {"site_id", client}, {"details", details}});
            ASSERT_EQ(madeNote.status, 201) << madeNote.body.toStdString();
            raised =
                call("POST", QStringLiteral("/admin/regulatory-notifications/from-note/") + seg(madeNote.json["id"]),
                     Json{{"notification_type", c.type}});
            // event_at is taken from the note's incident time and stays null without one; the
            // server does not fall back to the time the note was written.
            EXPECT_EQ(raised.json["event_at"], *c.incidentAt ? Json(c.incidentAt) : Json()) << c.what;
        } else {
            raised =
                call("POST", QStringLiteral("/admin/regulatory-notifications"), Json{{"notification_type", c.type}});
        }
        ASSERT_EQ(raised.status, 201) << c.what << raised.body.toStdString();
        // Comparing the Json values directly covers the null rows too, as a null deadline has to
        // equal a null in the reply.
        EXPECT_EQ(raised.json["deadline_at"], c.deadline == "at awareness" ? raised.json["identified_at"] : c.deadline)
            << c.what;
        EXPECT_EQ(raised.json["due_immediately"], c.immediate) << c.what;
        if (c.basisSays) {
            EXPECT_NE(raised.json["deadline_basis"].get<std::string>().find(c.basisSays), std::string::npos)
                << c.what << ": " << raised.json["deadline_basis"];
        } else {
            EXPECT_EQ(raised.json["deadline_basis"], nullptr) << c.what;
        }
    }

    // Back to 1 July before the board is read, so that the rows raised from May to August are
    // judged against one date. The August ones then lie ahead and land in "later".
    m_clock.set(rotatest::fixedNow());
    const Json board = call("GET", QStringLiteral("/admin/regulatory-notifications/due")).json;
    EXPECT_EQ(board["as_at"], "2026-07-01");
    // Keyed by notification type and minute of awareness, because two rows share
    // riddor_specified_injury and two share safeguarding_adult_concern, and the type alone would
    // let one overwrite the other.
    std::map<std::string, std::pair<std::string, Json>> placed; // deadline basis + type -> bucket, days
    // Counted apart from the map, because a notification listed twice would fall on the same key
    // and go unnoticed there.
    size_t count = 0;
    for (const char *list : {"overdue", "due_today", "due_this_week", "later"})
        for (const Json &entry : board[list]) {
            ++count;
            // The test clock moves on a little with each reading: the minute names the moment.
            const std::string key = entry["notification"]["notification_type"].get<std::string>() + "|"
                                    + entry["notification"]["identified_at"].get<std::string>().substr(0, 16);
            placed[key] = {entry["bucket"], entry["days_remaining"]};
            const std::string bucket = entry["bucket"];
            // Two buckets have no list of their own. An immediate duty without an event date is
            // listed under overdue so that it is seen first, and one without a deadline goes under
            // later.
            const bool inList = bucket == list
                                || (bucket == "immediate_no_event_date" && std::string(list) == "overdue")
                                || (bucket == "no_deadline" && std::string(list) == "later");
            EXPECT_TRUE(inList) << bucket << " in " << list;
        }
    EXPECT_EQ(count, cases.size());
    for (const Case &c : cases) {
        const QDateTime raisedAt = QDateTime::fromString(QString::fromLatin1(c.raisedAt), Qt::ISODate);
        // raisedAt was parsed from a text ending in Z and so prints in UTC again. Its first 16
        // characters, such as "2026-05-22T22:30", match the start of identified_at.
        const auto it =
            placed.find(std::string(c.type) + "|" + raisedAt.toString(Qt::ISODate).toStdString().substr(0, 16));
        ASSERT_NE(it, placed.end()) << c.what;
        EXPECT_EQ(it->second.first, c.bucket) << c.what;
        EXPECT_EQ(it->second.second, c.days) << c.what;
    }
}

// A care note's incident suggests the notifications it may need, each with its basis; the Commission's
// only under the Commission (or no regulator chosen).
TEST_F(NotificationRoutesTest, AnIncidentNoteSuggestsWhatItMayNeedReportingAs)
{
    // Expected types are compared as a whole list, so their order counts and an extra suggestion
    // fails as surely as a missing one.
    struct Case
    {
        const char *what;
        const char *regulator;
        Json details;
        std::vector<std::string> types;
    };
    // Builds the smallest incident the rows need. reported_to is added only when given, so the
    // other rows test notes that lack the key.
    const auto incident = [](const char *type, const char *severity, Json reportedTo = nullptr) {
        Json d{{"note_type", "incident"},
               {"title", "t"},
               {"incident_type", type},
               {"severity", severity},
               {"description", "d"}};
        if (!reportedTo.is_null())
            d["reported_to"] = reportedTo;
        return d;
    };
    // The pairs show what decides: a fall counts when major, safeguarding counts even when low,
    // and a mention of the police inside a longer text is enough. The same major fall that
    // suggests reg18_serious_injury under "cqc" suggests nothing under "care_inspectorate", and
    // safeguarding under "ciw" keeps only the adult concern.
    const std::vector<Case> cases = {
        {"safeguarding", "", incident("safeguarding", "low"), {"reg18_abuse_allegation", "safeguarding_adult_concern"}},
        {"a major fall", "cqc", incident("fall", "major"), {"reg18_serious_injury"}},
        {"a minor injury", "cqc", incident("injury", "minor"), {}},
        {"the police told", "cqc", incident("behavioural", "low", "Manager and Police"), {"reg18_police_involvement"}},
        {"safeguarding in Wales", "ciw", incident("safeguarding", "major"), {"safeguarding_adult_concern"}},
        {"a major fall in Scotland", "care_inspectorate", incident("fall", "major"), {}},
    };
    const std::string client = resolveClient(m_org, "c8", "Elm Court");
    for (const Case &c : cases) {
        // Suggestions depend on the regulator at the time of asking, so it is set before the note
        // is written and read back.
        ASSERT_EQ(api("PATCH", QStringLiteral("/admin/organisation"), m_org.token,
                      Json{{"care_regulator", *c.regulator ? Json(c.regulator) : Json()}})
                      .status,
                  200);
        const Reply madeNote = api("POST", QStringLiteral("/admin/handover-notes"), m_org.token,
                                   Json{{"note_type", "incident"}, {"site_id", client}, {"details", c.details}});
        ASSERT_EQ(madeNote.status, 201) << madeNote.body.toStdString();
        const Json got = call("GET", QStringLiteral("/admin/regulatory-notifications/from-note/")
                                         + seg(madeNote.json["id"]) + QStringLiteral("/suggestions"))
                             .json;
        std::vector<std::string> types;
        for (const Json &t : got["suggested_types"]) {
            types.push_back(t["notification_type"]);
            // Wording is left open here; the rule is only that a suggestion never comes without a
            // reason and a name to show.
            EXPECT_FALSE(t["basis"].get<std::string>().empty()) << c.what;
            EXPECT_FALSE(t["label"].get<std::string>().empty()) << c.what;
        }
        EXPECT_EQ(types, c.types) << c.what;
    }
}

// A decision not to report can be overturned by filing, but not by moving back to due. The second
// half tries bad input against a fresh draft and checks that it is still a draft afterwards.
TEST_F(NotificationRoutesTest, NotReportableThenFiledAndTheRefusals)
{
    const std::string id = raise("riddor_specified_injury");
    // Three spaces count as no reason. The refusal leaves the notification undecided, which is why
    // the same request with a real reason succeeds next.
    EXPECT_EQ(call("POST", one(id, "/not-reportable"), Json{{"decision_reason", "   "}}).status, 422);
    const Reply decided = call("POST", one(id, "/not-reportable"), Json{{"decision_reason", " No injury "}});
    ASSERT_EQ(decided.status, 200) << decided.body.toStdString();
    EXPECT_EQ(decided.json["decision_reason"], "No injury");
    EXPECT_EQ(call("PATCH", one(id), Json{{"status", "due"}}).status, 409);
    // Filing is accepted straight from the not-reportable state, with no step back to draft or due
    // in between.
    EXPECT_EQ(file(id).json["status"], "submitted");

    struct Case
    {
        const char *what;
        Json body;
        int status;
    };
    const std::string other = raise("other");
    // A missing or unknown type is 422, while a key the route does not take, or a payload of the
    // wrong shape, is 400. The status key is refused even next to a valid type, so a notification
    // cannot be created as already submitted.
    const Case cases[] = {
        {"unknown type", Json{{"notification_type", "fax"}}, 422},
        {"no type", Json::object(), 422},
        {"unknown key", Json{{"notification_type", "other"}, {"status", "submitted"}}, 400},
        {"payload not an object", Json{{"notification_type", "other"}, {"payload", "x"}}, 400},
        {"payload key", Json{{"notification_type", "other"}, {"payload", {{"staff", "x"}}}}, 400},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call("POST", QStringLiteral("/admin/regulatory-notifications"), c.body).status, c.status) << c.what;
    // A missing time is 422, but a time that cannot be read, such as "soon", is 400. These rows
    // run against a draft that could be filed, so the body alone causes the refusal.
    const Case filings[] = {
        {"fax channel", Json{{"submission_channel", "fax"}, {"submitted_at", "2026-07-01T09:15:00Z"}}, 422},
        {"no time", Json{{"submission_channel", "portal"}}, 422},
        {"time without zone", Json{{"submission_channel", "portal"}, {"submitted_at", "soon"}}, 400},
        {"status smuggled",
         Json{{"submission_channel", "portal"}, {"submitted_at", "2026-07-01T09:15:00Z"}, {"status", "acknowledged"}},
         400},
    };
    for (const Case &c : filings)
        EXPECT_EQ(call("POST", one(other, "/submit"), c.body).status, c.status) << c.what;
    // PATCH does not file. "submitted" is refused as a value with 422, unlike "due", which is a
    // valid value and gets 409 when the state does not allow it.
    EXPECT_EQ(call("PATCH", one(other), Json{{"status", "submitted"}}).status, 422);
    for (const Json &row : call("GET", QStringLiteral("/admin/regulatory-notifications")).json)
        if (row["id"] == other) {
            EXPECT_EQ(row["status"], "draft"); // the refusals changed nothing
        }
}

// The regulator limits which types can be raised: under the Scottish regulator a Commission type
// is refused, while a RIDDOR type is still accepted.
TEST_F(NotificationRoutesTest, ACqcNotificationUnderAnotherRegulatorIsOutOfScope)
{
    ASSERT_EQ(
        call("PATCH", QStringLiteral("/admin/organisation"), Json{{"care_regulator", "care_inspectorate"}}).status,
        200);
    const Reply refused = call("POST", QStringLiteral("/admin/regulatory-notifications"),
                               Json{{"notification_type", "reg16_death_of_service_user"}});
    EXPECT_EQ(refused.status, 422);
    // Here detail is an object with a code for the program and a reason for the person, so a
    // client can tell this 422 from a plain validation error.
    EXPECT_EQ(refused.json["detail"]["error"], "REGULATOR_SCOPE");
    EXPECT_FALSE(refused.json["detail"]["reason"].get<std::string>().empty());
    EXPECT_EQ(
        call("POST", QStringLiteral("/admin/regulatory-notifications"), Json{{"notification_type", "riddor_death"}})
            .status,
        201);
    // One row, the RIDDOR one: the refused request stored nothing.
    EXPECT_EQ(call("GET", QStringLiteral("/admin/regulatory-notifications")).json.size(), 1u);
}

// Follows a record from four outstanding steps to none. Each step is written once, and completion
// follows from the steps instead of being set by the caller.
TEST_F(NotificationRoutesTest, CandourStepsAreRecordedOnce)
{
    const Reply made = call("POST", QStringLiteral("/admin/duty-of-candour"),
                            Json{{"notifiable_safety_incident", true},
                                 {"relevant_person", " Ann Lee "},
                                 {"relevant_person_relationship", " "}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    DutyOfCandourRecord record = DutyOfCandourRecord::fromJson(made.json);
    EXPECT_EQ(record.relevantPerson, QStringLiteral("Ann Lee"));
    // A text of spaces only is stored as no value, while " Ann Lee " is trimmed and kept.
    EXPECT_EQ(record.relevantPersonRelationship, std::nullopt);
    // An ASSERT, because the next line reads the second step by its index.
    ASSERT_EQ(record.steps.size(), 4);
    EXPECT_EQ(record.steps[1].label, QStringLiteral("Apology given"));
    EXPECT_EQ(record.outstandingSteps.size(), 4);
    const QString path = QStringLiteral("/admin/duty-of-candour/") + seg(made.json["id"]);
    // A second record whose incident is not notifiable. It has nothing outstanding, so the
    // outstanding list shows one record although two exist.
    ASSERT_EQ(
        call("POST", QStringLiteral("/admin/duty-of-candour"), Json{{"notifiable_safety_incident", false}}).status,
        201);
    EXPECT_EQ(call("GET", QStringLiteral("/admin/duty-of-candour/outstanding")).json["records"].size(), 1u);

    EXPECT_EQ(call("PATCH", path, Json{{"apology_given_at", "2026-07-01T09:15:00Z"}}).status, 200);
    EXPECT_EQ(call("PATCH", path, Json{{"apology_given_at", "2026-07-02T09:15:00Z"}}).status, 409);
    // One step here is new and one is already recorded, and the whole request is refused.
    // notified_at is not stored from it, which the later request proves by recording that step
    // with 200.
    EXPECT_EQ(
        call("PATCH", path, Json{{"notified_at", "2026-07-01T09:15:00Z"}, {"apology_given_at", "2026-07-02T09:15:00Z"}})
            .status,
        409);
    // Completion cannot be claimed in a request, and in the next line a null cannot be used to
    // clear a step; both are 400 because the body itself is not acceptable.
    EXPECT_EQ(call("PATCH", path, Json{{"is_complete", true}}).status, 400);
    EXPECT_EQ(call("PATCH", path, Json{{"notified_at", nullptr}}).status, 400);
    EXPECT_EQ(call("PATCH", path, Json{{"enquiries_offered", true}}).status, 200);
    // The once-only rule holds for the yes/no value as well: after true has been recorded, false
    // is a conflict.
    EXPECT_EQ(call("PATCH", path, Json{{"enquiries_offered", false}}).status, 409);
    // The remaining three times in one request. Together with the apology recorded earlier they
    // make up the four steps, so the record becomes complete.
    const Reply last = call("PATCH", path,
                            Json{{"notified_at", "2026-07-01T08:00:00Z"},
                                 {"account_provided_at", "2026-07-03T08:00:00Z"},
                                 {"follow_up_completed_at", "2026-07-10T08:00:00Z"}});
    ASSERT_EQ(last.status, 200) << last.body.toStdString();
    record = DutyOfCandourRecord::fromJson(last.json);
    EXPECT_TRUE(record.isComplete);
    EXPECT_TRUE(record.outstandingSteps.isEmpty());
    EXPECT_EQ(last.json["apology_given_at"], "2026-07-01T09:15:00.000Z"); // the first recording stands
    EXPECT_EQ(call("GET", QStringLiteral("/admin/duty-of-candour/outstanding")).json["records"], Json::array());
    // Completion removes a record from the outstanding list only; both records remain in the full
    // one.
    EXPECT_EQ(call("GET", QStringLiteral("/admin/duty-of-candour")).json.size(), 2u);
}

} // namespace TAVRIN_UNIT
} // namespace
