// Handover notes on the rota server: a note's life (by the signed-in member, edits and deletes audited
// with the whole earlier details, deleted notes kept), type refusals, follow-ups, the interval setting
// and the honest refusal to summarise.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/models/care_notes/handover_note_models.h"

#include <nlohmann/json.hpp>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class NoteRoutesTest : public rotatest::RotaRoutesFixture
{};

// Each step relies on the state the one before left: the note is edited, its follow-up completed,
// the note deleted, and only then is the history read.
TEST_F(NoteRoutesTest, ANotesLifeAndHistory)
{
    const std::string client = resolveClient(m_org, "c1", "Rose House");
    const Json details = Json::parse(
        R"({"note_type":"incident","title":"Fall","incident_type":"fall","severity":"low","description":"d"})");
    // The follow-up settings sit beside the details, not inside them. No author is sent, so the
    // name checked below must come from the session.
    const Reply made = api("POST", QStringLiteral("/admin/handover-notes"), m_org.token,
                           Json{{"note_type", "incident"},
                                {"details", details},
                                {"site_id", client},
                                {"follow_up_required", true},
                                {"follow_up_frequency", "daily"}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const HandoverNoteModel note = HandoverNoteModel::fromJson(made.json);
    EXPECT_EQ(note.authorName, QStringLiteral("admin"));
    EXPECT_EQ(note.clientName, QStringLiteral("Rose House"));
    EXPECT_TRUE(note.hasActiveFollowUp());
    // The texts are compared rather than the values, so a change in key order would show.
    EXPECT_EQ(made.json["details"].dump(), details.dump()); // keys in the order sent
    const QString one = QStringLiteral("/admin/handover-notes/") + seg(made.json["id"]);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/handover-notes?follow_up_status=active"), m_org.token).json.size(), 1u);

    Json edited = details;
    edited["title"] = "Fall in lounge";
    // A null site_id is a change in its own right and clears the client, whereas a key left out
    // stays as it was: the follow-up is not mentioned and can still be completed afterwards.
    const Reply patched = api("PATCH", one, m_org.token, Json{{"details", edited}, {"site_id", nullptr}});
    ASSERT_EQ(patched.status, 200) << patched.body.toStdString();
    EXPECT_TRUE(patched.json["site_id"].is_null());
    EXPECT_EQ(api("POST", one + QStringLiteral("/follow-up/complete"), m_org.token).json["follow_up_status"],
              "completed");
    // Completing is allowed once; the second call finds the follow-up already closed.
    EXPECT_EQ(api("POST", one + QStringLiteral("/follow-up/complete"), m_org.token).status, 409);
    EXPECT_EQ(api("DELETE", one, m_org.token).status, 204);
    const Reply listed = api("GET", QStringLiteral("/admin/handover-notes"), m_org.token);
    // Deleting only marks the note, so the list still returns it and the history remains readable
    // under its id.
    ASSERT_EQ(listed.json.size(), 1u);
    EXPECT_TRUE(listed.json[0]["is_deleted"].get<bool>());
    // A deleted note can no longer be changed, even with a body that was accepted before.
    EXPECT_EQ(api("PATCH", one, m_org.token, Json{{"details", edited}}).status, 409);
    // Only the keys an edit may change are read; a stamp or an author in the body is refused.
    for (const char *key : {"author_id", "created_at", "is_deleted"}) {
        // A fresh note is made for each key, because the first one is deleted and would answer 409
        // whatever the body held.
        const Reply made2 = api("POST", QStringLiteral("/admin/handover-notes"), m_org.token,
                                Json{{"note_type", "handover"}, {"details", Json::object()}});
        const QString other = QStringLiteral("/admin/handover-notes/") + seg(made2.json["id"]);
        EXPECT_EQ(api("PATCH", other, m_org.token, Json{{key, "x"}}).status, 400) << key;
    }
    const Reply audit = api("GET", one + QStringLiteral("/audit-log"), m_org.token);
    // Only the edit and the deletion leave a row; creating the note and completing its follow-up
    // do not.
    ASSERT_EQ(audit.json.size(), 2u);
    for (const Json &row : audit.json)
        HandoverNoteAuditEntryModel::fromJson(row);
    // Newest first. Each row holds the details as they stood before its action, so the deletion
    // carries the edited title and the edit carries the original details in full.
    EXPECT_EQ(audit.json[0]["action_type"], "deleted");
    EXPECT_EQ(audit.json[0]["previous_details"]["title"], "Fall in lounge");
    EXPECT_EQ(audit.json[1]["previous_details"].dump(), details.dump());
    // A note without photos gives an empty list, even after it has been deleted.
    EXPECT_EQ(api("GET", one + QStringLiteral("/photos"), m_org.token).json, Json::array());
}

// The type is checked at two levels, the note's own type and the incident type inside its details,
// and each has its own code so the app can tell them apart.
TEST_F(NoteRoutesTest, TypesRefusedWithTheirCodes)
{
    struct Case
    {
        Json body;
        const char *code;
    };
    // The second body uses an accepted note type, so only the value inside the details can be
    // refused.
    const Case cases[] = {
        {Json{{"note_type", "night_check"}, {"details", Json::object()}}, "NOTE_TYPE_NOT_ALLOWED_FOR_SECTOR"},
        {Json{{"note_type", "incident"}, {"details", Json{{"incident_type", "meteor"}}}},
         "INCIDENT_TYPE_NOT_ALLOWED_FOR_SECTOR"},
    };
    for (const Case &c : cases) {
        const Reply r = api("POST", QStringLiteral("/admin/handover-notes"), m_org.token, c.body);
        EXPECT_EQ(r.status, 422);
        EXPECT_EQ(r.json["code"], c.code) << r.body.toStdString();
    }
    // A switched-off type is refused as well.
    ASSERT_EQ(api("POST", QStringLiteral("/admin/note-types"), m_org.token,
                  Json{{"key", "abc"}, {"fields", Json::array()}, {"is_active", false}})
                  .status,
              200);
    // Once switched off, the type is refused with the same code as one that does not exist.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/handover-notes"), m_org.token,
                  Json{{"note_type", "abc"}, {"details", Json::object()}})
                  .json["code"],
              "NOTE_TYPE_NOT_ALLOWED_FOR_SECTOR");
}

// The accepted interval runs from 5 to 1440 minutes, a full day, with both ends included. The
// values 4 and 1441 are the nearest ones outside it.
TEST_F(NoteRoutesTest, IntervalBoundsAndSummaryRefused)
{
    const QString settings = QStringLiteral("/admin/handover-notes/settings");
    // Read before anything is saved, so 60 is the default.
    EXPECT_EQ(api("GET", settings, m_org.token).json["periodic_entry_interval_minutes"], 60);
    for (const int minutes : {4, 1441})
        EXPECT_EQ(api("PATCH", settings, m_org.token, Json{{"periodic_entry_interval_minutes", minutes}}).status, 422)
            << minutes;
    // The answer to the PATCH carries the setting as saved, so no second read is needed.
    EXPECT_EQ(api("PATCH", settings, m_org.token, Json{{"periodic_entry_interval_minutes", 5}})
                  .json["periodic_entry_interval_minutes"],
              5);
    EXPECT_EQ(api("PATCH", settings, m_org.token, Json{{"periodic_entry_interval_minutes", 1440}})
                  .json["periodic_entry_interval_minutes"],
              1440);
    // The summary feature is off by default; nothing is written or sent.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/handover-notes/summarize"), m_org.token, Json::object()).status, 403);
}

// The organisation's own sector and features decide what the notes offer: the type list and the
// profile pack's catalogue are one list, and a summary is refused for what it is once switched on.
TEST_F(NoteRoutesTest, TheOrganisationsSectorAndFeaturesReachTheNotes)
{
    // Keeps the order of the answer, so comparing two results also compares how the types are
    // sorted.
    const auto keys = [](const Json &types) {
        std::vector<std::string> out;
        for (const Json &t : types)
            out.push_back(t["key"]);
        return out;
    };
    // Fetches the profile anew on each call, so it can be compared before and after a change of
    // sector or type.
    const auto packKeys = [&] {
        const Reply profile = api("GET", QStringLiteral("/admin/organisation"), m_org.token);
        return keys(profile.json["profile_pack"]["note_type_catalogue"]);
    };
    const auto listKeys = [&] { return keys(api("GET", QStringLiteral("/admin/note-types"), m_org.token).json); };
    EXPECT_EQ(listKeys().size(), 7u); // no sector chosen yet: every built-in type
    EXPECT_EQ(packKeys(), listKeys());

    ASSERT_EQ(api("PATCH", QStringLiteral("/admin/organisation"), m_org.token, Json{{"sector", "security"}}).status,
              200);
    // The sector narrows the built-in types to three, which keep their usual order.
    EXPECT_EQ(listKeys(), (std::vector<std::string>{"incident", "periodic_entry", "handover"}));
    ASSERT_EQ(api("POST", QStringLiteral("/admin/note-types"), m_org.token,
                  Json{{"key", "patrol"}, {"label", "Patrol"}, {"fields", Json::array()}, {"is_active", true}})
                  .status,
              200);
    // The organisation's own type follows the built-in ones. The catalogue is compared with a
    // fixed list and then with the type list, so the two cannot drift together unnoticed.
    EXPECT_EQ(packKeys(), (std::vector<std::string>{"incident", "periodic_entry", "handover", "patrol"}));
    EXPECT_EQ(packKeys(), listKeys());

    struct Case
    {
        Json body;
        int status;
        const char *code;
    };
    // The first test filed a "fall" while no sector was chosen; under security it is refused and
    // "trespass" is accepted. The organisation's own "patrol" can be used at once, with empty
    // details.
    const Case cases[] = {
        {Json{{"note_type", "abc"}, {"details", Json::object()}}, 422, "NOTE_TYPE_NOT_ALLOWED_FOR_SECTOR"},
        {Json{{"note_type", "incident"}, {"details", Json{{"incident_type", "fall"}}}}, 422,
         "INCIDENT_TYPE_NOT_ALLOWED_FOR_SECTOR"},
        {Json{{"note_type", "incident"}, {"details", Json{{"incident_type", "trespass"}}}}, 201, nullptr},
        {Json{{"note_type", "patrol"}, {"details", Json::object()}}, 201, nullptr},
    };
    for (const Case &c : cases) {
        const Reply r = api("POST", QStringLiteral("/admin/handover-notes"), m_org.token, c.body);
        EXPECT_EQ(r.status, c.status) << c.body.dump() << r.body.toStdString();
        // Null marks an accepted note, which has no code to compare.
        if (c.code) {
            EXPECT_EQ(r.json["code"], c.code) << c.body.dump();
        }
    }

    const QString summarize = QStringLiteral("/admin/handover-notes/summarize");
    // Choosing a sector does not switch the summary on, so it is still forbidden here.
    EXPECT_EQ(api("POST", summarize, m_org.token, Json::object()).status, 403);
    ASSERT_EQ(api("PATCH", QStringLiteral("/admin/organisation/features"), m_org.token,
                  Json{{"ai_notes_summary_enabled", true}})
                  .status,
              200);
    // With the feature on, the refusal changes from 403 to 503: the organisation may ask, but this
    // server cannot provide a summary.
    const Reply refused =
        api("POST", summarize, m_org.token, Json{{"start_date", "2026-01-01"}, {"end_date", "2026-01-07"}});
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.json.value("detail", std::string()).find("no note left the machine"), std::string::npos)
        << refused.body.toStdString();
    // The key must be absent altogether, so that nothing in the refusal can be mistaken for a
    // summary.
    EXPECT_FALSE(refused.json.contains("summary"));
}

// The full list holds every built-in in its fixed order with the state the organisation gave it, then
// the organisation's own types; the profile pack and the note routes follow the same state.
TEST_F(NoteRoutesTest, TheFullTypeListCarriesEverySwitchAndRefusesASecondTypeUnderOneKey)
{
    // The sector comes first because the "offered" flags checked below depend on it.
    ASSERT_EQ(api("PATCH", QStringLiteral("/admin/organisation"), m_org.token, Json{{"sector", "care"}}).status, 200);
    const QString types = QStringLiteral("/admin/note-types");
    // With all=true the list also holds types that are not offered; without it, only the offered
    // ones are returned.
    const auto all = [&] { return api("GET", types + QStringLiteral("?all=true"), m_org.token).json; };
    // Gives back a copy, or null when the key is not listed. Looking up a flag in that null yields
    // another null, so a missing type fails its comparison instead of stopping the test.
    const auto find = [](const Json &list, const std::string &key) {
        for (const Json &t : list)
            if (t["key"] == key)
                return t;
        return Json();
    };
    const auto packKeys = [&] {
        std::vector<std::string> out;
        const Reply profile = api("GET", QStringLiteral("/admin/organisation"), m_org.token);
        for (const Json &t : profile.json["profile_pack"]["note_type_catalogue"])
            out.push_back(t["key"]);
        return out;
    };
    Json list = all();
    ASSERT_EQ(list.size(), 7u);
    // Care does not offer this type, yet it is listed in its fixed place with both flags off.
    EXPECT_EQ(list[5]["key"], "cleaning_inspection");
    EXPECT_EQ(list[5]["is_offered_to_this_sector"], false);
    EXPECT_EQ(list[5]["is_opted_in"], false);
    EXPECT_EQ(list[0]["is_offered_to_this_sector"], true);
    EXPECT_EQ(list[0]["is_builtin"], true);

    // Switched on beyond the sector: opted in, and offered in its place among the built-ins.
    ASSERT_EQ(api("POST", types, m_org.token,
                  Json{{"key", "cleaning_inspection"}, {"fields", Json::array()}, {"is_active", true}})
                  .status,
              200);
    ASSERT_EQ(
        api("POST", types, m_org.token, Json{{"key", "abc"}, {"fields", Json::array()}, {"is_active", false}}).status,
        200);
    list = all();
    EXPECT_EQ(find(list, "cleaning_inspection")["is_opted_in"], true);
    EXPECT_EQ(find(list, "cleaning_inspection")["is_offered_to_this_sector"], true);
    // Both flags are false for a type that was switched off, so it looks the same as one the
    // sector never offered.
    EXPECT_EQ(find(list, "abc")["is_offered_to_this_sector"], false);
    EXPECT_EQ(find(list, "abc")["is_opted_in"], false);
    // The type that was switched on stands before "handover", in its built-in place and not at the
    // end. The one switched off is missing.
    EXPECT_EQ(packKeys(), (std::vector<std::string>{"incident", "health_report", "body_map", "periodic_entry",
                                                    "cleaning_inspection", "handover"}));
    EXPECT_EQ(api("POST", QStringLiteral("/admin/handover-notes"), m_org.token,
                  Json{{"note_type", "abc"}, {"details", Json::object()}})
                  .json["code"],
              "NOTE_TYPE_NOT_ALLOWED_FOR_SECTOR");
    // A note of the opted-in type is accepted although the sector alone would not allow it.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/handover-notes"), m_org.token,
                  Json{{"note_type", "cleaning_inspection"}, {"details", Json::object()}})
                  .status,
              201);

    // An own type with three fields; a switch sends no fields and keeps them.
    const Json fields = Json::array({Json{{"key", "site"}, {"label", "Site"}, {"kind", "text"}, {"required", true}},
                                     Json{{"key", "depth"}, {"label", "Depth"}, {"kind", "number"}},
                                     Json{{"key", "seen_at"}, {"label", "Seen at"}, {"kind", "time"}}});
    // An own type is created active and complete, so that the switch below has a label and fields
    // it could lose.
    const Reply made = api("POST", types, m_org.token,
                           Json{{"key", "wound_check"},
                                {"label", "Wound check"},
                                {"description", ""},
                                {"fields", fields},
                                {"is_active", true}});
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    EXPECT_EQ(made.json["is_builtin"], false);
    // The switch sends an empty field list and no label. Neither may be taken as a new value: the
    // three fields and the label must still be there when the list is read again.
    ASSERT_EQ(
        api("POST", types, m_org.token, Json{{"key", "wound_check"}, {"fields", Json::array()}, {"is_active", false}})
            .status,
        200);
    list = all();
    // Own types come after the built-in ones, so the only one is last. Switching it off does not
    // take it out of the full list.
    EXPECT_EQ(list.back()["key"], "wound_check");
    EXPECT_EQ(list.back()["is_offered_to_this_sector"], false);
    EXPECT_EQ(list.back()["fields"].size(), 3u);
    EXPECT_EQ(list.back()["label"], "Wound check");

    // A create under a listed key is refused, built-in or own; nothing is overwritten.
    for (const char *key : {"incident", "wound_check"}) {
        // This body has a label and no is_active, whereas the switches above send is_active and no
        // label. That is how the two uses of the same route differ here, and only this one is a
        // conflict.
        const Reply again =
            api("POST", types, m_org.token, Json{{"key", key}, {"label", "Mine"}, {"fields", Json::array()}});
        EXPECT_EQ(again.status, 409) << key;
        EXPECT_EQ(again.json["detail"], "A note type with this key already exists.");
    }
    // The refused label "Mine" must not have replaced the stored one.
    EXPECT_EQ(find(all(), "wound_check")["label"], "Wound check");

    // Refusals name what is wrong.
    Json thirteen = Json::array();
    // Thirteen well-formed fields with different keys, f0 to f12, so their number is the only
    // thing wrong.
    for (int n = 0; n < 13; ++n)
        thirteen.push_back(Json{{"key", "f" + std::to_string(n)}, {"label", "F"}, {"kind", "text"}});
    struct Case
    {
        Json body;
        const char *key;
    };
    // A key or label of nothing but spaces counts as missing. The three faults inside the fields,
    // too many of them, a repeated key and an unknown kind, are all reported under "fields" and
    // not under the single entry.
    const Case cases[] = {
        {Json{{"key", "  "}, {"label", "Blank"}, {"fields", Json::array()}}, "key"},
        {Json{{"key", "night_walk"}, {"label", "  "}, {"fields", Json::array()}}, "label"},
        {Json{{"key", "night_walk"}, {"label", "Night walk"}, {"fields", thirteen}}, "fields"},
        {Json{{"key", "night_walk"},
              {"label", "Night walk"},
              {"fields", Json::array({Json{{"key", "a"}, {"label", "A"}}, Json{{"key", "a"}, {"label", "B"}}})}},
         "fields"},
        {Json{{"key", "night_walk"},
              {"label", "Night walk"},
              {"fields", Json::array({Json{{"key", "a"}, {"label", "A"}, {"kind", "photo"}}})}},
         "fields"},
    };
    for (const Case &c : cases) {
        const Reply r = api("POST", types, m_org.token, c.body);
        EXPECT_EQ(r.status, 422) << c.body.dump();
        // Must hold before the next line, which indexes into the list.
        ASSERT_TRUE(r.json["detail"].is_array()) << r.body.toStdString();
        EXPECT_EQ(r.json["detail"][0]["loc"][1], c.key) << r.body.toStdString();
    }
    // Null from find() means not listed, so none of the refused bodies created the type.
    EXPECT_TRUE(find(all(), "night_walk").is_null());
}

// The range is UK days of "created_at" (midnight to midnight, GMT or BST), newest first; the open
// follow-ups come from any date; one answer holds at most 1000 notes.
TEST_F(NoteRoutesTest, ListedByUkDaysNewestFirstAndCapped)
{
    backend::SqlDatabase &db = m_rota->store().database();
    // The note is made through the route so that its row is complete, and its time is then
    // rewritten in the database, since the server stamps the creation time itself.
    const auto noteAt = [&](const char *createdAt, bool followUp = false) {
        Json body{{"note_type", "handover"}, {"details", Json::object()}};
        if (followUp)
            body["follow_up_required"] = true;
        const Reply made = api("POST", QStringLiteral("/admin/handover-notes"), m_org.token, body);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // lambda returns the id.
        EXPECT_EQ(made.status, 201) << made.body.toStdString();
        const std::string id = made.json["id"];
        db.exec(QStringLiteral("UPDATE handover_notes SET created_at = ? WHERE id = ?"),
                {QString::fromLatin1(createdAt), QString::fromStdString(id)});
        return id;
    };
    // The March notes lie a millisecond before or exactly at midnight, on either side of the
    // ranges asked for. Clocks are still on GMT then, so a UK day and a UTC day coincide.
    const std::string lateOn10th = noteAt("2026-03-10T23:59:59.999Z");
    const std::string first11th = noteAt("2026-03-11T00:00:00.000Z");
    const std::string last14th = noteAt("2026-03-14T23:59:59.999Z");
    // Its id is not needed: midnight on the 15th is the first moment past the range, and the note
    // must not appear in it.
    noteAt("2026-03-15T00:00:00.000Z");
    const std::string summerNight = noteAt("2026-06-30T23:30:00.000Z"); // 00:30 on 1 July in the UK
    const std::string oldFollowUp = noteAt("2025-09-01T10:00:00.000Z", true);

    // Ids stay in the order of the answer, so each comparison checks the sorting as well as the
    // selection.
    const auto ids = [&](const QString &query) {
        std::vector<std::string> out;
        const Reply r = api("GET", QStringLiteral("/admin/handover-notes") + query, m_org.token);
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        for (const Json &note : r.json)
            out.push_back(note["id"]);
        return out;
    };
    struct Case
    {
        const char *query;
        std::vector<std::string> expected;
    };
    // The end day is included in full. The note of 23:30 UTC on 30 June belongs to 1 July in
    // British Summer Time, so it is found on that day and 30 June is empty. The last query gives
    // no range and finds the follow-up from the previous September.
    const Case cases[] = {
        {"?start_date=2026-03-11&end_date=2026-03-14", {last14th, first11th}},
        {"?start_date=2026-03-10&end_date=2026-03-10", {lateOn10th}},
        {"?start_date=2026-07-01&end_date=2026-07-01", {summerNight}},
        {"?start_date=2026-06-30&end_date=2026-06-30", {}},
        {"?follow_up_status=active", {oldFollowUp}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(QString::fromLatin1(c.query)), c.expected) << c.query;
    // A day written first is refused rather than read as another date.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/handover-notes?start_date=11-03-2026"), m_org.token).status, 400);

    // 1001 notes on one day: the answer stops at the 1000 most recent.
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1001) "
        "INSERT INTO handover_notes (id, org_uid, note_type, details, is_deleted, created_at, updated_at) "
        "SELECT 'bulk-' || i, org_uid, 'handover', '{}', 0, printf('2026-04-02T10:%02d:%02d.000Z', i / 60, i % 60), "
        "created_at FROM n, (SELECT org_uid, created_at FROM handover_notes LIMIT 1)"));
    // Each bulk note has a second of its own: number 1 is stamped 10:00:01 and number 1001
    // 10:16:41, as 1001 is 16 times 60 plus 41. No two tie, so the order is fully determined.
    const std::vector<std::string> day = ids(QStringLiteral("?start_date=2026-04-02&end_date=2026-04-02"));
    // Must hold first, as front() and back() are undefined on an empty vector.
    ASSERT_EQ(day.size(), 1000u);
    EXPECT_EQ(day.front(), "bulk-1001");
    // The cap drops the oldest note, bulk-1, and so the list ends at bulk-2.
    EXPECT_EQ(day.back(), "bulk-2");
}

} // namespace TAVRIN_UNIT
} // namespace
