// Queries through the document index against the plain evaluation that reads every document, on a
// seeded collection of mixed types; the index built for documents stored before it existed; and the rows
// of rewritten documents as a fresh build would make them; and a spent secret gone from the file's bytes.
#include "server/cloud/document_store.h"
#include "server/cloud/document_values.h"
#include "server/core/backend_schema.h"
#include "server/core/rpc_status.h"
#include "server/core/sql_database.h"
#include "tests/support/qt_printers.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>
#include <tuple>

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;
using backend::DocumentStore;

// Holds DocumentStore's index to one rule: an answer read from the index rows must equal the
// answer found by reading every document. The fixture gives each test a new SQLite file, a store
// rooted at kRoot and a rising commit clock; put writes single documents and seed fills a mixed
// collection. The query and cursor tests pass each query to expectSame, which runs it both ways.
// The tests of index upkeep read the rows with indexRows, set the built flag back to 0, open
// another store and compare. The remaining tests cover a failed commit, the raw bytes of the file
// and paging by name.
const QString kRoot = QStringLiteral("projects/p/databases/(default)/documents");

// The integer is carried as decimal text, the JSON form of a protobuf int64. A reader that goes
// through a double would turn 9007199254740993 into 9007199254740992, and the seeded values depend
// on that last digit.
Json num(qint64 v)
{
    return Json{{"integerValue", std::to_string(v)}};
}
Json dbl(double v)
{
    return Json{{"doubleValue", v}};
}
Json str(const std::string &v)
{
    return Json{{"stringValue", v}};
}
// References carry the full document name, so a path such as c/d1 gets kRoot in front. Names
// outside this root, which the cursor test needs, are written out there by hand.
Json ref(const std::string &relative)
{
    return Json{{"referenceValue", kRoot.toStdString() + "/" + relative}};
}
Json fieldRef(const char *path)
{
    return Json{{"fieldPath", path}};
}
Json fieldFilter(const char *path, const char *op, const Json &value)
{
    return Json{{"fieldFilter", {{"field", fieldRef(path)}, {"op", op}, {"value", value}}}};
}
Json unaryFilter(const char *path, const char *op)
{
    return Json{{"unaryFilter", {{"field", fieldRef(path)}, {"op", op}}}};
}
Json allOf(std::initializer_list<Json> filters)
{
    return Json{{"compositeFilter", {{"op", "AND"}, {"filters", Json(filters)}}}};
}
Json anyOf(std::initializer_list<Json> filters)
{
    return Json{{"compositeFilter", {{"op", "OR"}, {"filters", Json(filters)}}}};
}
Json orderBy(const char *path, bool descending = false)
{
    return Json{{"field", fieldRef(path)}, {"direction", descending ? "DESCENDING" : "ASCENDING"}};
}
Json arrayOf(std::initializer_list<Json> elements)
{
    return Json{{"arrayValue", {{"values", Json(elements)}}}};
}

class DocumentQueryIndexTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with a null store.
    // The database has to come before the store, which is built on it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<backend::SqlDatabase>(m_dir.filePath(QStringLiteral("backend.sqlite")),
                                                      QStringLiteral("query-index"), backend::backendMigrations());
        m_store = std::make_unique<DocumentStore>(*m_db, kRoot);
    }

    // The write has neither a mask nor a precondition, so it creates the document or replaces all
    // its fields. Fields absent from the argument are gone afterwards, which the rewriting tests
    // rely on.
    void put(const QString &relative, const Json &fields)
    {
        m_store->commit(
            Json::array(
                {Json{{"update", {{"name", QString(kRoot + u'/' + relative).toStdString()}, {"fields", fields}}}}}),
            ++m_clock);
    }

    /// A collection whose fields take every type, are missing, nested, equal across int and double,
    /// NaN, -0, texts with a zero byte, sub-collections of the same id below its documents, and documents
    /// deleted, deleted with their tree and rewritten.
    void seed()
    {
        // The seed is fixed and the numbers are reduced with a plain modulo. The output of mt19937
        // is set by the C++ standard, while that of the library's distributions is not, so the
        // same documents arise on every platform. Adding, removing or reordering a pick changes
        // all documents after it.
        std::mt19937 random(7);
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        // Neighbours in this pool are chosen to collide if a key loses detail. 9007199254740993 is
        // 2^53 + 1 and rounds to the double 2^53, which is also here; 0, 0.0 and -0.0 differ in
        // form but not in value. The text with a zero byte needs its explicit length 3, or it
        // would end after the first letter. In the references, '-' sorts before '/' as a byte, so
        // comparing whole paths as text puts c-d/e before c/d1, while comparing segment by segment
        // puts it after.
        const std::vector<Json> pool = {
            Json{{"nullValue", "NULL_VALUE"}},
            Json{{"booleanValue", false}},
            Json{{"booleanValue", true}},
            num(-3),
            num(0),
            num(1),
            num(2),
            num(9007199254740993),
            num(std::numeric_limits<qint64>::max()),
            dbl(-0.0),
            dbl(0.0),
            dbl(1.0),
            dbl(1.5),
            dbl(9007199254740992.0),
            Json{{"doubleValue", "NaN"}},
            Json{{"doubleValue", "-Infinity"}},
            Json{{"timestampValue", "2024-05-01T09:30:00Z"}},
            Json{{"timestampValue", "2024-05-01T09:30:00.5Z"}},
            str(""),
            str("a"),
            str(std::string("a\0b", 3)),
            str("ab"),
            str("B"),
            str("\xc3\xa9"),
            Json{{"bytesValue", "AA=="}},
            Json{{"bytesValue", "AAE="}},
            ref("c/d1"),
            ref("c/d1/x/y"),
            ref("c-d/e"),
            Json{{"geoPointValue", {{"latitude", 1.0}, {"longitude", 2.0}}}},
            arrayOf({num(1), str("a")}),
            arrayOf({num(1)}),
            Json{{"arrayValue", Json::object()}},
            Json{{"mapValue", {{"fields", {{"k", num(1)}}}}}},
            Json{{"mapValue", {{"fields", {{"j", num(2)}}}}}},
            Json{{"mapValue", Json::object()}},
        };
        for (int i = 0; i < 120; ++i) {
            Json fields = Json::object();
            // Each field is left out part of the time: a is missing in about one document of five,
            // b in one of three, tags in half and m in two of three. Filters and orders on a field
            // therefore meet documents without it.
            if (pick(5) != 0)
                fields["a"] = pool[size_t(pick(int(pool.size())))];
            if (pick(3) != 0)
                fields["b"] = num(pick(4));
            if (pick(2) != 0)
                fields["tags"] = arrayOf({str(pick(2) ? "x" : "y"), num(pick(3))});
            if (pick(3) == 0)
                fields["m"] = Json{{"mapValue", {{"fields", {{"n", pool[size_t(pick(int(pool.size())))]}}}}}};
            // Ids of very different lengths keep name order apart from insertion order. For
            // example i = 14 gives d14000, which sorts as text before d2, though it is written
            // later.
            const QString id = QStringLiteral("d%1").arg(i % 7 == 0 ? i * 1000 : i);
            put(QStringLiteral("o/1/c/") + id, fields);
            // A nested collection with the same id c must show up in queries with allDescendants
            // and stay out of those on the direct children.
            if (i % 9 == 0)
                put(QStringLiteral("o/1/c/") + id + QStringLiteral("/c/sub") + QString::number(i), fields);
            // The parent o/1-x begins with the text o/1 but is not below it, so a range over names
            // that tests only the text prefix would wrongly take these documents in.
            if (i % 11 == 0)
                put(QStringLiteral("o/1-x/c/") + id, fields);
        }
        // Deleted and rewritten documents leave nothing behind in the index.
        m_store->commit(Json::array({Json{{"delete", QString(kRoot + QStringLiteral("/o/1/c/d119")).toStdString()}}}),
                        ++m_clock);
        // This id comes from i = 63, a multiple of both 7 and 9, so the document has sub63 in a
        // collection below it and the tree to delete is more than one document.
        m_store->deleteTree(kRoot + QStringLiteral("/o/1/c/d63000"));
        // The document written for i = 1 is replaced as a whole; rows of its former tags or m must
        // not survive in the index.
        put(QStringLiteral("o/1/c/d1"), {{"a", num(2)}, {"b", num(1)}});
        put(QStringLiteral("o/1/c/d119"), {{"b", num(1)}});
    }

    // Runs one query both ways and compares errors, names and whole documents, order included. A
    // query refused by both with the same message counts as agreement: both results then stay null
    // and yield no names. Names are compared first because a wrong order or a missing document is
    // easier to read there than in full JSON.
    void expectSame(const QString &parent, const Json &query)
    {
        SCOPED_TRACE(query.dump());
        Json indexed, scanned;
        std::string indexedError, scannedError;
        try {
            indexed = m_store->runQuery(parent, query, DocumentStore::Evaluation::Indexed);
        } catch (const backend::RpcError &e) {
            indexedError = e.message().toStdString();
        }
        try {
            scanned = m_store->runQuery(parent, query, DocumentStore::Evaluation::FullScan);
        } catch (const backend::RpcError &e) {
            scannedError = e.message().toStdString();
        }
        EXPECT_EQ(indexedError, scannedError);
        EXPECT_EQ(names(indexed), names(scanned));
        EXPECT_EQ(indexed, scanned);
    }

    static std::vector<std::string> names(const Json &documents)
    {
        std::vector<std::string> out;
        for (const Json &d : documents)
            out.push_back(d["name"].get<std::string>());
        return out;
    }

    // Members are destroyed in reverse order: the store first, then the database it was built on,
    // and the directory with the file last. Keep this order when adding members.
    QTemporaryDir m_dir;
    std::unique_ptr<backend::SqlDatabase> m_db;
    std::unique_ptr<DocumentStore> m_store;
    // Commit time in microseconds. Each commit raises it by one first, so times rise strictly and
    // do not depend on the machine's clock.
    qint64 m_clock = 1'700'000'000'000'000;
};

TEST_F(DocumentQueryIndexTest, QueriesThroughTheIndexAnswerAsTheFullScanDoes)
{
    seed();
    const QString parent = kRoot + QStringLiteral("/o/1");
    const Json from = Json::array({{{"collectionId", "c"}}});
    const Json group = Json::array({{{"collectionId", "c"}, {"allDescendants", true}}});
    // The null first entry stands for a query without a where clause. The bounds come from several
    // types because the index keeps keys of all types in one table, and a range over it has to end
    // where the full scan's comparison ends.
    const std::vector<Json> filters = {
        Json(),
        fieldFilter("a", "EQUAL", num(1)),
        fieldFilter("a", "EQUAL", dbl(0.0)),
        fieldFilter("a", "EQUAL", Json{{"doubleValue", "NaN"}}),
        fieldFilter("a", "EQUAL", Json{{"nullValue", nullptr}}),
        fieldFilter("a", "LESS_THAN", num(2)),
        fieldFilter("a", "GREATER_THAN_OR_EQUAL", dbl(1.0)),
        fieldFilter("a", "LESS_THAN_OR_EQUAL", str("ab")),
        fieldFilter("a", "GREATER_THAN", str("")),
        fieldFilter("a", "GREATER_THAN", Json{{"timestampValue", "2024-05-01T09:30:00Z"}}),
        fieldFilter("a", "LESS_THAN", Json{{"doubleValue", "NaN"}}),
        fieldFilter("a", "NOT_EQUAL", num(1)),
        fieldFilter("a", "IN", arrayOf({num(1), str("a"), dbl(1.5)})),
        fieldFilter("a", "NOT_IN", arrayOf({num(0), str("ab")})),
        fieldFilter("a", "NOT_IN", arrayOf({Json{{"nullValue", nullptr}}})),
        fieldFilter("tags", "ARRAY_CONTAINS", str("x")),
        fieldFilter("tags", "ARRAY_CONTAINS_ANY", arrayOf({num(2), str("y")})),
        fieldFilter("m.n", "GREATER_THAN", num(0)),
        fieldFilter("a", "EQUAL", ref("c/d1")),
        fieldFilter("__name__", "GREATER_THAN", ref("o/1/c/d5")),
        unaryFilter("a", "IS_NULL"),
        unaryFilter("a", "IS_NAN"),
        unaryFilter("a", "IS_NOT_NULL"),
        unaryFilter("a", "IS_NOT_NAN"),
        allOf({fieldFilter("b", "EQUAL", num(1)), fieldFilter("tags", "ARRAY_CONTAINS", num(0))}),
        allOf({fieldFilter("b", "EQUAL", num(2)), fieldFilter("a", "GREATER_THAN", num(0))}),
        anyOf({fieldFilter("b", "EQUAL", num(1)), unaryFilter("a", "IS_NULL")}),
    };
    const std::vector<Json> orders = {
        Json::array(),
        Json::array({orderBy("a")}),
        Json::array({orderBy("a", true)}),
        Json::array({orderBy("b"), orderBy("a", true)}),
        Json::array({orderBy("__name__", true)}),
        Json::array({orderBy("m")}),
        Json::array({orderBy("b", true), orderBy("__name__")}),
    };
    // Two scopes, 27 filters and 7 orders make 378 combinations. Each is run whole and once more
    // with a limit and an offset.
    for (const Json &fromPart : {from, group}) {
        for (const Json &where : filters) {
            for (const Json &order : orders) {
                Json query = {{"from", fromPart}};
                if (!where.is_null())
                    query["where"] = where;
                if (!order.empty())
                    query["orderBy"] = order;
                expectSame(parent, query);
                // An offset of 2 and a limit of 3 leave the third to fifth results. Many documents
                // share a value of b or lack a field, so a different order among ties shows up
                // here as different documents.
                query["limit"] = 3;
                query["offset"] = 2;
                expectSame(parent, query);
            }
        }
        // From the root, the plain scope has no collection c directly below it and must find
        // nothing, while the scope with allDescendants reaches o/1, o/1-x and the nested
        // collections.
        expectSame(kRoot, {{"from", fromPart}, {"orderBy", Json::array({orderBy("a")})}, {"limit", 40}});
    }
}

TEST_F(DocumentQueryIndexTest, CursorsThroughTheIndexAnswerAsTheFullScanDoes)
{
    seed();
    const QString parent = kRoot + QStringLiteral("/o/1");
    // These go with an order on a alone. A second value, such as the reference after 1.0, is a
    // position in the name order that follows as a tie-break. The empty list is kept too: whether
    // it is answered or refused, both evaluations must do the same.
    const std::vector<Json> cursorValues = {
        Json::array(),
        Json::array({num(1)}),
        Json::array({dbl(1.0), ref("o/1/c/d40")}),
        Json::array({str("a")}),
        Json::array({Json{{"doubleValue", "NaN"}}}),
        Json::array({Json{{"nullValue", nullptr}}}),
        Json::array({num(2), ref("o/1/c/d9")}),
    };
    // Positions for an order by name: existing documents, paths with no document, a collection
    // path, the query's own parent, sibling collections before and after c, names outside the
    // root, and values that are no reference at all. The index has to turn each into a bound on
    // its range, or refuse it just as the scan does.
    const std::vector<Json> nameCursors = {
        Json::array({ref("o/1/c/d50")}),
        Json::array({ref("o/1/c/d5/c/sub45")}),
        Json::array({ref("o/1-x")}),
        Json::array({ref("o/1/c/d5")}),
        Json::array({ref("o/1/c")}),
        Json::array({ref("o/1/cc/d1")}),
        Json::array({ref("o/1/b/zz")}),
        Json::array({ref("o/1")}),
        Json::array({Json{{"booleanValue", true}}}),
        Json::array({Json{{"referenceValue", "projects/a"}}}),
        Json::array({Json{{"referenceValue", "projects/q/x"}}}),
        Json::array({Json{{"referenceValue", kRoot.toStdString()}}}),
        Json::array({str("zzz")}),
    };
    for (const bool group : {false, true}) {
        const Json from = Json::array({{{"collectionId", "c"}, {"allDescendants", group}}});
        for (const bool descending : {false, true}) {
            for (const bool before : {false, true}) {
                for (const Json &values : cursorValues) {
                    for (const char *which : {"startAt", "endAt"}) {
                        Json query = {{"from", from}, {"orderBy", Json::array({orderBy("a", descending)})}};
                        // The meaning of before depends on the side: with startAt, true includes
                        // the documents at the position; with endAt, true leaves them out. Hence
                        // both values are run for both sides and both directions.
                        query[which] = {{"values", values}, {"before", before}};
                        expectSame(parent, query);
                        query["where"] = fieldFilter("b", "EQUAL", num(1));
                        query["limit"] = 4;
                        expectSame(parent, query);
                    }
                }
                for (const Json &values : nameCursors) {
                    Json query = {{"from", from}, {"orderBy", Json::array({orderBy("__name__", descending)})}};
                    query["startAt"] = {{"values", values}, {"before", before}};
                    expectSame(parent, query);
                    // The same start is also used from the root, where the documents of o/1-x lie
                    // in range of a query over all descendants.
                    expectSame(kRoot, query);
                    query.erase("startAt");
                    query["endAt"] = {{"values", values}, {"before", before}};
                    expectSame(parent, query);
                }
            }
        }
    }
}

TEST_F(DocumentQueryIndexTest, DocumentsStoredBeforeTheIndexAreIndexedOnOpening)
{
    put(QStringLiteral("o/1/c/a"), {{"n", num(2)}});
    put(QStringLiteral("o/1/c/b"), {{"n", num(1)}});
    // The store is dropped before its tables are changed underneath it, so nothing it holds in
    // memory can hide the change. Empty keys and built = 0 then stand for a file from before the
    // index.
    m_store.reset();
    m_db->exec(QStringLiteral("DELETE FROM document_keys"));
    m_db->exec(QStringLiteral("UPDATE document_index_state SET built = 0"));
    m_store = std::make_unique<DocumentStore>(*m_db, kRoot);
    const Json query = {{"from", Json::array({{{"collectionId", "c"}}})}, {"orderBy", Json::array({orderBy("n")})}};
    const Json found = m_store->runQuery(kRoot + QStringLiteral("/o/1"), query);
    // Document b has n = 1 and a has n = 2, so the expected order is the reverse of the name
    // order; results that came back merely sorted by name would fail.
    EXPECT_EQ(names(found),
              (std::vector<std::string>{kRoot.toStdString() + "/o/1/c/b", kRoot.toStdString() + "/o/1/c/a"}));
    QSqlQuery state = m_db->exec(QStringLiteral("SELECT built FROM document_index_state"));
    ASSERT_TRUE(state.next());
    EXPECT_EQ(state.value(0).toInt(), 1);
}

/// Every index row, as (document name, collection path, field path, key, id key), sorted.
std::vector<std::tuple<QString, QString, QByteArray, QByteArray, QByteArray>> indexRows(backend::SqlDatabase &db)
{
    std::vector<std::tuple<QString, QString, QByteArray, QByteArray, QByteArray>> rows;
    // Rows point at documents and collections by number, and a fresh build may number collections
    // differently, so names and paths are compared instead. The left joins keep a row whose
    // document is gone and give it an empty name. Doubled rows stay doubled in the result.
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.name, p.path, k.path, k.key, k.id_key FROM document_keys k "
                                         "LEFT JOIN documents d ON d.rowid = k.doc_id "
                                         "LEFT JOIN document_parents p ON p.id = k.parent_id"));
    while (q.next())
        rows.emplace_back(q.value(0).toString(), q.value(1).toString(), q.value(2).toByteArray(),
                          q.value(3).toByteArray(), q.value(4).toByteArray());
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST_F(DocumentQueryIndexTest, RewrittenDocumentsKeepTheRowsAFreshIndexWouldHave)
{
    // Rewrites that keep, change, add and drop fields (nested ones too), through whole updates, masks and
    // transforms, deletes and a document made again under the rowid of a deleted one.
    std::mt19937 random(11);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const auto name = [](int i) { return QStringLiteral("o/1/c/d%1").arg(i); };
    const auto full = [&](int i) { return QString(kRoot + u'/' + name(i)).toStdString(); };
    // With 400 writes over only 12 names, each document is created, changed and deleted many
    // times. A plain update is drawn two times in five, the other three kinds once each.
    for (int round = 0; round < 400; ++round) {
        const int i = pick(12);
        Json fields = Json::object();
        for (const char *key : {"a", "b", "c"})
            if (pick(3) != 0)
                fields[key] = pick(2) ? num(pick(3)) : str(pick(2) ? "x" : "y");
        if (pick(3) == 0)
            fields["m"] = Json{{"mapValue", {{"fields", {{"n", num(pick(3))}, {"o", str("z")}}}}}};
        Json write;
        switch (pick(5)) {
        case 0:
            write = Json{{"delete", full(i)}};
            break;
        case 1:
            // The mask covers only a and m.n. With fields {b: 1}, this write removes a and m.n,
            // because they are masked but absent, and leaves the stored b, c and m.o alone.
            write = Json{{"update", {{"name", full(i)}, {"fields", fields}}},
                         {"updateMask", {{"fieldPaths", Json::array({"a", "m.n"})}}}};
            break;
        case 2:
            write = Json{{"transform",
                          {{"document", full(i)},
                           {"fieldTransforms", Json::array({{{"fieldPath", "b"}, {"increment", num(1)}}})}}}};
            break;
        default:
            write = Json{{"update", {{"name", full(i)}, {"fields", fields}}}};
        }
        try {
            m_store->commit(Json::array({write}), ++m_clock);
        } catch (const backend::RpcError &) {
            // A refused write (an increment of a text) leaves the store as it was: still a state to compare.
        }
    }
    // Index rows know their document only by rowid. Rows left over from the deleted document would
    // pass to whichever document gets that number next.
    m_store->deleteTree(kRoot + u'/' + name(3));
    put(name(3), {{"a", num(1)}});
    const auto kept = indexRows(*m_db);
    // Without this, two empty lists would compare equal and the test would prove nothing.
    ASSERT_FALSE(kept.empty());

    m_store.reset();
    // The old rows are left in place on purpose: a build that added to them instead of replacing
    // them would give each row twice and fail the comparison.
    m_db->exec(QStringLiteral("UPDATE document_index_state SET built = 0"));
    m_store = std::make_unique<DocumentStore>(*m_db, kRoot);
    EXPECT_EQ(kept, indexRows(*m_db));
    for (const auto &row : kept)
        EXPECT_FALSE(std::get<0>(row).isEmpty()) << "a row of a document that is gone";
}

TEST_F(DocumentQueryIndexTest, RowsThatStrayFromTheStoredFieldsAreRightAgainAfterTheNextWrite)
{
    // A write changes only the rows of the fields it changes, taking the others to match the stored
    // fields; when the rows it changes are not what the stored fields say (lost, doubled: a fault or an
    // older writer), the document's rows are put right all the same.
    struct Case
    {
        const char *name;
        const char *field;  ///< ?2: the path of this field
        const char *tamper; ///< run on the file between the two writes; ?1 is the document's rowid
    };
    // Both parameters are bound for each statement, so the one that deletes every row still has to
    // mention ?2; length(?2) > 0 holds for the path given and filters nothing out.
    const Case cases[] = {
        {"a changed field's row lost", "changed", "DELETE FROM document_keys WHERE doc_id = ?1 AND path = ?2"},
        {"every row lost", "changed", "DELETE FROM document_keys WHERE doc_id = ?1 AND length(?2) > 0"},
        {"a changed field's row doubled", "changed",
         "INSERT INTO document_keys SELECT * FROM document_keys WHERE doc_id = ?1 AND path = ?2"},
        {"a dropped field's row doubled", "dropped",
         "INSERT INTO document_keys SELECT * FROM document_keys WHERE doc_id = ?1 AND path = ?2"},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString doc = QStringLiteral("o/1/c/t%1").arg(round++);
        put(doc, {{"kept", num(1)}, {"changed", str("before")}, {"dropped", str("zzzz")}});
        // Documents are stored under names relative to the root, so the lookup uses doc without
        // kRoot.
        QSqlQuery row = m_db->exec(QStringLiteral("SELECT rowid FROM documents WHERE name = ?"), {doc});
        ASSERT_TRUE(row.next());
        m_db->exec(QString::fromLatin1(c.tamper),
                   {row.value(0), backend::values::fieldPathKey(QStringList{QString::fromLatin1(c.field)})});
        // Compared with the first write, kept is unchanged, changed has a new value, dropped is
        // gone and added is new. In the case where every row is lost, the row for kept must return
        // although its value did not change.
        put(doc, {{"kept", num(1)}, {"changed", str("after")}, {"added", num(5)}});
        const auto written = indexRows(*m_db);
        m_store.reset();
        m_db->exec(QStringLiteral("UPDATE document_index_state SET built = 0"));
        m_store = std::make_unique<DocumentStore>(*m_db, kRoot);
        EXPECT_EQ(written, indexRows(*m_db));
    }
}

TEST_F(DocumentQueryIndexTest, ACommitThatFailsLeavesNoCollectionBehindForLaterWrites)
{
    // The first commit makes a collection and then fails; its collection's id is given again to the next
    // new collection. Writes and queries after it keep the two collections apart.
    const auto byName = [](const char *field) {
        return Json{{"from", Json::array({{{"collectionId", field}}})}, {"orderBy", Json::array({orderBy("n")})}};
    };
    // The second write demands that a document exists which was never made, so the whole commit
    // fails after the first write has already needed the collection gone.
    const Json failing = Json::array(
        {Json{{"update", {{"name", QString(kRoot + u"/o/1/gone/g1").toStdString()}, {"fields", {{"n", num(1)}}}}}},
         Json{{"update", {{"name", QString(kRoot + u"/o/1/c/missing").toStdString()}, {"fields", Json::object()}}},
              {"currentDocument", {{"exists", true}}}}});
    EXPECT_THROW(m_store->commit(failing, ++m_clock), backend::RpcError);
    put(QStringLiteral("o/1/other/x1"), {{"n", num(2)}});
    put(QStringLiteral("o/1/gone/g2"), {{"n", num(3)}});
    const auto names = [this](const Json &query) {
        std::vector<std::string> out;
        for (const Json &d : m_store->runQuery(kRoot + QStringLiteral("/o/1"), query))
            out.push_back(d["name"]);
        return out;
    };
    // If the store still remembered the failed commit's id for gone, g2 would be filed under the
    // id now held by other, and this query would return both documents.
    EXPECT_EQ(names(byName("other")), std::vector<std::string>{kRoot.toStdString() + "/o/1/other/x1"});
    EXPECT_EQ(names(byName("gone")), std::vector<std::string>{kRoot.toStdString() + "/o/1/gone/g2"});
    // A store opened afresh over the same file reads them the same.
    m_store = std::make_unique<DocumentStore>(*m_db, kRoot);
    EXPECT_EQ(names(byName("gone")), std::vector<std::string>{kRoot.toStdString() + "/o/1/gone/g2"});
}

TEST_F(DocumentQueryIndexTest, ASpentSecretLeavesNoTraceInTheFileOrItsIndex)
{
    const std::string spent = "seeded-password-Rk3vQ8zW1m";
    const std::string dropped = "dropped-secret-Lp6tY2nB7x";
    // Reads the database file, or a companion file named by the suffix. A file that cannot be
    // opened gives empty bytes, so an absent write-ahead log counts as holding no trace.
    const auto fileBytes = [this](const QString &suffix) {
        QFile file(m_dir.filePath(QStringLiteral("backend.sqlite")) + suffix);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (int i = 0; i < 50; ++i)
        put(QStringLiteral("o/1/c/d%1").arg(i), {{"n", num(i)}, {"s", str("value " + std::to_string(i))}});
    put(QStringLiteral("o/1/private/bootstrap"), {{"seededAdminPassword", str(spent)}, {"code", str("ABC123")}});
    put(QStringLiteral("o/1/private/other"), {{"secret", str(dropped)}});
    // The checkpoint copies the write-ahead log into the main file and cuts the log to zero
    // length, so the search below looks at the file in its settled state.
    m_db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    ASSERT_TRUE(fileBytes({}).contains(QByteArray::fromStdString(spent))); // it reached the file (and its index)

    // The password taken out by a masked update, as a spent one is; the other document deleted; then
    // rewrites of the rest that move rows between pages.
    m_store->commit(
        Json::array({Json{{"update",
                           {{"name", QString(kRoot + QStringLiteral("/o/1/private/bootstrap")).toStdString()},
                            {"fields", Json::object()}}},
                          {"updateMask", {{"fieldPaths", Json::array({"seededAdminPassword"})}}}}}),
        ++m_clock);
    m_store->commit(
        Json::array({Json{{"delete", QString(kRoot + QStringLiteral("/o/1/private/other")).toStdString()}}}),
        ++m_clock);
    // The texts are 0, 20 and 40 characters long in turn, so rows shrink and grow. SQLite can
    // leave old bytes in freed space, which a query never shows; that is why the file itself is
    // searched.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 50; ++i)
            put(QStringLiteral("o/1/c/d%1").arg(i),
                {{"n", num(i * round)}, {"s", str(std::string(size_t(20 * round), 'x'))}});
    m_db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        SCOPED_TRACE(suffix.toStdString());
        const QByteArray bytes = fileBytes(suffix);
        EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(spent)));
        EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(dropped)));
    }
    // The untouched field of the same document must still be found, which also shows that the file
    // was really read and the misses above are not those of empty bytes.
    EXPECT_TRUE(fileBytes({}).contains("ABC123"));
}

TEST_F(DocumentQueryIndexTest, ListPagesFollowEachOtherByName)
{
    for (const char *id : {"b", "a", "c\xc3\xa9", "c", "d"})
        put(QStringLiteral("o/1/c/") + QString::fromUtf8(id), {{"n", num(1)}});
    // This document is in a collection also called c, but below o/1/c/a, so it must not appear
    // among the pages of o/1.
    put(QStringLiteral("o/1/c/a/c/nested"), {{"n", num(1)}});
    std::vector<std::string> seen;
    std::optional<QString> after;
    bool more = true;
    int pages = 0;
    // Five documents in pages of two come as a and b, then c and its accented neighbour, then d.
    // The id of the last document on a page is the position after which the next one starts. The
    // bound on pages ends the loop if more never turns false.
    while (more) {
        const Json page = m_store->listPage(kRoot + QStringLiteral("/o/1"), QStringLiteral("c"), 2, after, &more);
        ASSERT_LE(page.size(), 2u);
        for (const Json &d : page)
            seen.push_back(d["name"].get<std::string>().substr(size_t(kRoot.size()) + 1));
        if (!page.empty())
            after = QString::fromStdString(page.back()["name"].get<std::string>()).section(u'/', -1);
        ASSERT_LT(++pages, 10);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"o/1/c/a", "o/1/c/b", "o/1/c/c", "o/1/c/c\xc3\xa9", "o/1/c/d"}));
}

} // namespace TAVRIN_UNIT
} // namespace
