// The record store over loopback HTTP, on a kind made for the test: the life of a record, what its
// readers refuse, list filters, ordering and pages, and the kind's own migrations.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/record_store.h"

#include <QRegularExpression>

namespace {
namespace TAVRIN_UNIT {

using backend::rota::Access;
using backend::rota::FieldType;
using backend::rota::FieldWrite;
using backend::rota::FilterOp;
using backend::rota::RecordKind;
using rotatest::Json;
using rotatest::Reply;

// The kind behind "/admin/test-notes", mixing field types, write rules and filters so that one
// table can exercise them all. Its limits are tied to the tests: a title of 20 characters, 200
// bytes of details and pages of 3 appear again in the expected texts and lists, so change both
// together.
const RecordKind &noteKind()
{
    // Being static, it is built once and outlives each test, so the references given to the routes
    // and stores stay valid. The designated initialisers have to follow the order in which the
    // members are declared. from_date and to_date both filter due_on, one from below and one from
    // above.
    static const RecordKind kind{
        .table = "test_notes",
        .notFound = "Note not found.",
        .fields = {{.key = "staff_id", .type = FieldType::Text, .required = true, .write = FieldWrite::CreateOnly},
                   {.key = "title", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 20},
                   {.key = "due_on", .type = FieldType::Date},
                   {.key = "hours", .type = FieldType::Number},
                   {.key = "count", .type = FieldType::Integer},
                   {.key = "done", .type = FieldType::Flag, .nullable = false, .fallback = "false"},
                   {.key = "details", .type = FieldType::Document, .maxDocumentBytes = 200},
                   {.key = "tags", .type = FieldType::List},
                   {.key = "voided_at", .type = FieldType::Instant},
                   {.key = "created_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "created_by", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "updated_at", .type = FieldType::Instant, .write = FieldWrite::Server}},
        .filters = {{"staff_id", "staff_id"},
                    {"from_date", "due_on", FilterOp::AtLeast},
                    {"to_date", "due_on", FilterOp::AtMost},
                    {"include_voided", "voided_at", FilterOp::HiddenUnlessTrue}},
        .order = {{"due_on", true}},
        .listKey = "notes",
        .paged = true,
        .maxPageSize = 3,
    };
    return kind;
}

// Items kept below a note: ".../test-notes/{noteId}/items".
const RecordKind &itemKind()
{
    // note_id can be written by the server only, so an item gets its parent from the path and
    // never from a body. No listKey is set, and the list is answered as a bare array, unlike the
    // notes, which come under "notes".
    static const RecordKind kind{
        .table = "test_note_items",
        .notFound = "Item not found.",
        .fields = {{.key = "note_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "label", .type = FieldType::Text, .required = true}},
    };
    return kind;
}

// Adds the routes of both test kinds to the fixture's server, so the tests reach the store as a
// client would, through HTTP and a session.
class RecordStoreTest : public rotatest::RotaRoutesFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first, since the registrations below use the server held in m_rota.
        RotaRoutesFixture::SetUp();
        backend::rota::addRecordRoutes(m_rota->routes(), *m_rota, noteKind(), QStringLiteral("/admin/test-notes"),
                                       "noteId", Access::Session);
        // Ties the items to their note: the noteId taken from the path is matched with the item's
        // note_id field, and exists decides whether that note may be used at all.
        backend::rota::addRecordRoutes(
            m_rota->routes(), *m_rota, itemKind(), QStringLiteral("/admin/test-notes/{noteId}/items"), "itemId",
            Access::Session, backend::rota::AllOps,
            {.param = "noteId",
             .field = "note_id",
             .exists =
                 [](backend::rota::RotaServer &server, const QString &orgUid, const QString &noteId) {
                     // The lookup is made with the caller's organisation, so a note of another
                     // organisation counts as missing and gives the same "Note not found." answer.
                     // The lambda captures nothing and works on the server it is handed.
                     return backend::rota::RecordStore(server.store().database(), noteKind())
                         .get(orgUid, noteId)
                         .has_value();
                 },
             .notFound = "Note not found."});
    }

    // An empty token stands for the fixture's own organisation; the tests pass another session's
    // token to act as a stranger.
    Reply create(const Json &body, const QString &token = {})
    {
        return api("POST", QStringLiteral("/admin/test-notes"), token.isEmpty() ? m_org.token : token, body);
    }

    // Keeps the titles in the order of the reply, so comparing the result checks the sorting as
    // well as the selection.
    std::vector<std::string> listTitles(const QString &query)
    {
        const Reply r = api("GET", QStringLiteral("/admin/test-notes") + query, m_org.token);
        EXPECT_EQ(r.status, 200) << query.toStdString() << ": " << r.body.toStdString();
        std::vector<std::string> titles;
        for (const Json &note : r.json["notes"])
            titles.push_back(note["title"]);
        return titles;
    }
};

// Takes one record through create, read, patch and delete, reading it again after each change to
// show that the stored record agrees with the answer given.
TEST_F(RecordStoreTest, RecordLifeCycle)
{
    const Reply made = create(Json{{"staff_id", "s1"},
                                   {"title", "First"},
                                   {"due_on", "2026-03-01"},
                                   {"hours", 7.5},
                                   {"count", 3},
                                   {"done", false},
                                   {"details", {{"a", {{"b", 1}}}}},
                                   {"tags", {"x", "y"}},
                                   {"voided_at", nullptr}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const std::string id = made.json["id"];
    // Ids never hold "_" and are never all digits (slot identifiers join ids with "_").
    EXPECT_EQ(id.find('_'), std::string::npos);
    EXPECT_FALSE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(QString::fromStdString(id)).hasMatch());
    // The body names no author: created_by is the id of the staff member behind the session, which
    // here is the one with the username "admin", and not the organisation's uid.
    EXPECT_EQ(made.json["created_by"],
              m_rota->store().staffByUsername(m_org.owner.uid, QStringLiteral("admin"))->id.toStdString());
    EXPECT_TRUE(made.json["created_at"].is_string());

    const QString one = QStringLiteral("/admin/test-notes/") + seg(id);
    const Reply got = api("GET", one, m_org.token);
    ASSERT_EQ(got.status, 200);
    EXPECT_EQ(got.json, made.json) << "the record reads back as it was answered";
    EXPECT_EQ(got.json["details"], (Json{{"a", {{"b", 1}}}}));
    // This also relies on Json keeping the order of the reply. With sorted keys, "count" would
    // come before "id".
    EXPECT_EQ(got.json.begin().key(), "id");

    // A patch changes only what it holds; null clears.
    const Reply patched = api("PATCH", one, m_org.token, Json{{"title", "Renamed"}, {"hours", nullptr}});
    ASSERT_EQ(patched.status, 200) << patched.body.toStdString();
    EXPECT_EQ(patched.json["title"], "Renamed");
    EXPECT_TRUE(patched.json["hours"].is_null());
    EXPECT_EQ(patched.json["count"], 3);
    // The creation time has to survive a patch, which touches only the keys in its body and what
    // the server itself maintains.
    EXPECT_EQ(patched.json["created_at"], made.json["created_at"]);
    EXPECT_EQ(api("GET", one, m_org.token).json, patched.json);

    EXPECT_EQ(api("DELETE", one, m_org.token).status, 204);
    const Reply gone = api("GET", one, m_org.token);
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.json.value("detail", std::string()), "Note not found.");
    // Deleting is not silently repeatable: the second attempt finds no record and gets the same
    // 404 as a read or a patch.
    EXPECT_EQ(api("DELETE", one, m_org.token).status, 404);
    EXPECT_EQ(api("PATCH", one, m_org.token, Json{{"title", "x"}}).status, 404);
}

TEST_F(RecordStoreTest, BodiesAreReadByTheKindsTypes)
{
    // Accepted as it stands. Each case below changes one key of it, so a refusal can only be about
    // that key.
    const Json valid = Json{{"staff_id", "s1"}, {"title", "Note"}, {"done", false}};
    // Works on a copy, which leaves valid unchanged for the next case; without does the same for a
    // removed key.
    const auto with = [&](const char *key, const Json &value) {
        Json b = valid;
        b[key] = value;
        return b;
    };
    const auto without = [&](const char *key) {
        Json b = valid;
        b.erase(key);
        return b;
    };
    struct Case
    {
        const char *name;
        Json body;
        std::string detail;
    };
    // The texts follow the field's definition: nullable fields end in "or null", while title and
    // done, which are not nullable, leave it out. Several values sit just past a rule: 21
    // characters against a limit of 20, 2026-02-30 with the right form but no such day, and an
    // instant that lacks only its offset.
    const std::vector<Case> cases = {
        {"unknown key", with("colour", "red"), "Unknown field \"colour\"."},
        {"server key", with("created_by", "me"), "\"created_by\" cannot be changed."},
        {"missing required", without("title"), "\"title\" is required."},
        {"null where not nullable", with("title", nullptr), "\"title\" must be a text."},
        {"text as number", with("title", 5), "\"title\" must be a text."},
        {"text too long", with("title", std::string(21, 'x')), "\"title\" must be at most 20 characters."},
        {"integer as real", with("count", 1.5), "\"count\" must be a whole number or null."},
        {"number as text", with("hours", "7"), "\"hours\" must be a number or null."},
        {"flag as text", with("done", "true"), "\"done\" must be true or false."},
        {"date with time", with("due_on", "2026-03-01T10:00:00Z"), "\"due_on\" must be a date (yyyy-MM-dd) or null."},
        {"date not a date", with("due_on", "2026-02-30"), "\"due_on\" must be a date (yyyy-MM-dd) or null."},
        {"instant without offset", with("voided_at", "2026-03-01T10:00:00"),
         "\"voided_at\" must be a date and time with its offset (ISO 8601) or null."},
        {"document as list", with("details", Json::array()), "\"details\" must be an object or null."},
        {"document too big", with("details", Json{{"k", std::string(300, 'x')}}),
         "\"details\" must be at most 200 bytes of JSON."},
        {"list as object", with("tags", Json::object()), "\"tags\" must be a list or null."},
    };
    // The whole detail text is compared, so rewording a message in the store means changing it
    // here too.
    for (const Case &c : cases) {
        const Reply r = create(c.body);
        EXPECT_EQ(r.status, 400) << c.name << ": " << r.body.toStdString();
        EXPECT_EQ(r.json.value("detail", std::string()), c.detail) << c.name;
    }
    // None was kept.
    EXPECT_TRUE(listTitles(QString()).empty());

    // done may be left out although it cannot be null: it is not required, and its fallback
    // "false" is stored and read back as a JSON false, not as a text.
    const Reply fallback = create(without("done"));
    ASSERT_EQ(fallback.status, 201);
    EXPECT_EQ(fallback.json["done"], false);
    const std::string id = fallback.json["id"];
    // staff_id was accepted on creation, but as a CreateOnly field it is refused in a patch with
    // the same text as a server field.
    const Reply createOnly =
        api("PATCH", QStringLiteral("/admin/test-notes/") + seg(id), m_org.token, Json{{"staff_id", "s2"}});
    EXPECT_EQ(createOnly.status, 400);
    EXPECT_EQ(createOnly.json.value("detail", std::string()), "\"staff_id\" cannot be changed.");
    // An instant with an offset is kept as UTC.
    const Reply voided = api("PATCH", QStringLiteral("/admin/test-notes/") + seg(id), m_org.token,
                             Json{{"voided_at", "2026-03-01T10:00:00+01:00"}});
    // 10:00 at +01:00 is 09:00 in UTC, and the answer is written with milliseconds and a "Z"
    // whatever form was sent.
    EXPECT_EQ(voided.json["voided_at"], "2026-03-01T09:00:00.000Z");
}

TEST_F(RecordStoreTest, ListsFilterOrderAndPage)
{
    // Each note has its own due date, so the expected order never depends on how ties are broken.
    const std::vector<std::tuple<const char *, const char *, const char *>> notes = {
        {"a", "s1", "2026-01-05"}, {"b", "s2", "2026-01-10"}, {"c", "s1", "2026-01-20"}, {"d", "s3", "2026-02-01"}};
    for (const auto &[title, staff, due] : notes)
        ASSERT_EQ(create(Json{{"staff_id", staff}, {"title", title}, {"due_on", due}, {"done", false}}).status, 201);
    // Due on the 15th, between b on the 10th and c on the 20th, so this note would turn up in the
    // middle of a list if it were not hidden.
    const std::string voided = create(Json{{"staff_id", "s1"},
                                           {"title", "v"},
                                           {"due_on", "2026-01-15"},
                                           {"done", true},
                                           {"voided_at", "2026-01-16T00:00:00Z"}})
                                   .json["id"];
    // Without the voided note the order is d, c, b, a. The default page stops after three, and
    // offset 3 gives the remaining a. A repeated staff_id widens the choice, so s1 and s3 together
    // give d, c, a. Both date bounds are inclusive: b falls on the first and c on the last day and
    // both are kept. include_voided=true brings v back between c and a.
    const std::vector<std::pair<QString, std::vector<std::string>>> cases = {
        {QString(), {"d", "c", "b"}}, // newest due date first; a page holds at most 3
        {QStringLiteral("?offset=3"), {"a"}},
        {QStringLiteral("?limit=2&offset=1"), {"c", "b"}},
        {QStringLiteral("?staff_id=s1"), {"c", "a"}},
        {QStringLiteral("?staff_id=s1&staff_id=s3"), {"d", "c", "a"}},
        {QStringLiteral("?from_date=2026-01-10&to_date=2026-01-20"), {"c", "b"}},
        {QStringLiteral("?staff_id=s1&include_voided=true"), {"c", "v", "a"}},
        {QStringLiteral("?staff_id=nobody"), {}},
    };
    for (const auto &[query, titles] : cases)
        EXPECT_EQ(listTitles(query), titles) << query.toStdString();

    // s0 and then s1 to s100 make 101 values, one more than is allowed.
    QString manyStaff = QStringLiteral("?staff_id=s0");
    for (int i = 1; i <= 100; ++i)
        manyStaff += QStringLiteral("&staff_id=s%1").arg(i);
    // A limit above the kind's maxPageSize of 3 is refused and not quietly lowered, so a client
    // never gets a shorter page than it asked for without being told.
    const std::vector<std::pair<QString, std::string>> refused = {
        {manyStaff, "\"staff_id\" may be given at most 100 times."},
        {QStringLiteral("?from_date=soon"), "\"from_date\" must be a date (yyyy-MM-dd)."},
        {QStringLiteral("?limit=4"), "\"limit\" must be a whole number from 1 to 3."},
        {QStringLiteral("?offset=-1"), "\"offset\" must be a whole number from 0 to 2147483647."},
    };
    for (const auto &[query, detail] : refused) {
        const Reply r = api("GET", QStringLiteral("/admin/test-notes") + query, m_org.token);
        EXPECT_EQ(r.status, 400) << query.toStdString();
        EXPECT_EQ(r.json.value("detail", std::string()), detail) << query.toStdString();
    }

    // Another organisation sees none of them and reaches none by id.
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    // include_voided=true lifts the one filter that hides rows by default, so the empty list is
    // due to the organisation alone.
    EXPECT_TRUE(api("GET", QStringLiteral("/admin/test-notes?include_voided=true"), other.token).json["notes"].empty());
    EXPECT_EQ(api("GET", QStringLiteral("/admin/test-notes/") + seg(voided), other.token).status, 404);
    // Organisation keys in a body are no field: the organisation comes from the session.
    EXPECT_EQ(
        create(Json{{"staff_id", "s1"}, {"title", "x"}, {"done", false}, {"org_uid", m_org.owner.uid.toStdString()}},
               other.token)
            .status,
        400);
}

// An item can be reached only through the note it was created under and only within that note's
// organisation. The refused calls are followed at the end by a count that shows they changed
// nothing.
TEST_F(RecordStoreTest, RecordsBelowAParentKeepToIt)
{
    const std::string first = create(Json{{"staff_id", "s1"}, {"title", "First"}}).json["id"];
    const std::string second = create(Json{{"staff_id", "s1"}, {"title", "Second"}}).json["id"];
    // The return type is spelled out because, with Qt's string builder switched on, "+" yields an
    // expression object that may refer to temporaries already gone; naming QString builds the text
    // before the lambda returns.
    const auto items = [&](const std::string &note) -> QString {
        return QStringLiteral("/admin/test-notes/") + seg(note) + QStringLiteral("/items");
    };
    const Reply made = api("POST", items(first), m_org.token, Json{{"label", "one"}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    // The body held only a label, so this value can only have come from the path.
    EXPECT_EQ(made.json["note_id"], first);
    const std::string item = made.json["id"];
    ASSERT_EQ(api("POST", items(second), m_org.token, Json{{"label", "two"}}).status, 201);

    const Reply listed = api("GET", items(first), m_org.token);
    // One item, not two: the one created under the second note is left out.
    ASSERT_EQ(listed.json.size(), 1u);
    EXPECT_EQ(listed.json[0]["label"], "one");
    // Through another parent the item is not found, and a body cannot move it.
    EXPECT_EQ(api("GET", items(second) + QStringLiteral("/") + seg(item), m_org.token).status, 404);
    // The item exists, but not under this note. The count at the end of the test confirms that the
    // delete did not reach it.
    EXPECT_EQ(api("DELETE", items(second) + QStringLiteral("/") + seg(item), m_org.token).status, 404);
    EXPECT_EQ(
        api("PATCH", items(first) + QStringLiteral("/") + seg(item), m_org.token, Json{{"note_id", second}}).status,
        400);
    // A parent that is not there, or not ours, takes no items.
    const Reply orphan = api("POST", items("nosuchnote"), m_org.token, Json{{"label", "x"}});
    // The detail below is the parent's text, not the item kind's "Item not found.", so the note is
    // checked before the item is stored.
    EXPECT_EQ(orphan.status, 404);
    EXPECT_EQ(orphan.json.value("detail", std::string()), "Note not found.");
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    // Here the note does exist, but for another organisation, and the answer is the same as for an
    // id that was never given out.
    EXPECT_EQ(api("POST", items(first), other.token, Json{{"label", "x"}}).status, 404);
    EXPECT_EQ(api("GET", items(first), other.token).status, 404);
    EXPECT_EQ(api("GET", items(first), m_org.token).json.size(), 1u);
}

// Works on the store directly, without a server. The database is a file because the row written
// under the first definition has to be there when the second one opens it.
TEST(RecordStoreMigration, LaterFieldsAddTheirColumnsAndKeepRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordKind first{
        .table = "test_items", .fields = {{.key = "name", .type = FieldType::Text}}, .filters = {{"name", "name"}}};
    // The later definition starts as a copy, so the two differ only in the added field and its
    // migration.
    RecordKind second = first;
    second.fields.push_back({.key = "size", .type = FieldType::Integer, .since = 2});
    // The statement names size, so it can only run once the new column has been added; migrate has
    // to keep that order.
    second.migrations = {{2, {QStringLiteral("UPDATE test_items SET size = 1")}}};
    // create takes the organisation from the caller, which is why the lists below find the row
    // under caller.orgUid and not under "org2".
    backend::rota::StaffCaller caller{QStringLiteral("org1"), QStringLiteral("staff1"), true, QStringLiteral("Admin")};
    {
        // The inner block closes this connection before the same file is opened again under
        // another name.
        backend::SqlDatabase db(dir.filePath(QStringLiteral("r.sqlite")), QStringLiteral("mig-1"), {});
        backend::rota::RecordStore::migrate(db, first);
        backend::rota::RecordStore::migrate(db, first); // idempotent
        backend::rota::RecordStore(db, first).create(caller, Json{{"name", "kept"}});
    }
    backend::SqlDatabase db(dir.filePath(QStringLiteral("r.sqlite")), QStringLiteral("mig-2"), {});
    // By now the table holds a row without a size, the state that an upgrade of a database in use
    // would meet.
    backend::rota::RecordStore::migrate(db, second);
    const Json rows = backend::rota::RecordStore(db, second).list(caller.orgUid);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name"], "kept");
    // create was given only a name, so the 1 comes from the UPDATE in the migration.
    EXPECT_EQ(rows[0]["size"], 1);
    EXPECT_TRUE(backend::rota::RecordStore(db, second).list(QStringLiteral("org2")).empty());
}

} // namespace TAVRIN_UNIT
} // namespace
