// The document database over real loopback HTTP: masks, transforms, atomic batches, queries, access and
// persistence across a restart.
#include "tests/server/cloud/backend_fixture.h"

namespace backendtest {
namespace {
namespace TAVRIN_UNIT {

// Runs the document routes end to end over HTTP: a test stores typed JSON fields by commit, PATCH
// or POST, then reads them back with a GET or a query and compares the exact values. SetUp makes
// an organisation first, and its ID token signs the requests while its uid gives the root path
// under which the test's documents live. Paths stay relative to the documents root until a helper
// adds the prefix. Several tests depend on the order of their steps, since one write prepares the
// state that the next precondition or read is judged against.
class FirestoreTest : public BackendFixture
{
protected:
    // GoogleTest builds a new fixture object for each test, so the organisation is made afresh and
    // no test sees documents written by another. The base SetUp has to come before makeOrg, which
    // uses what the base class prepares.
    void SetUp() override
    {
        BackendFixture::SetUp();
        m_org = makeOrg(QStringLiteral("owner@example.org"));
        m_base = QStringLiteral("organizations/") + m_org.uid;
    }

    // Uses EXPECT, not ASSERT, because an ASSERT cannot be used in a function that returns a
    // value; after a failed read the test goes on with whatever the reply held. A reply with no
    // "fields" key gives an empty object, so callers can compare without checking for it.
    Json fieldsOf(const QString &relative)
    {
        const Reply r = getDoc(m_org.idToken, relative);
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.json.value("fields", Json::object());
    }

    // The query text is appended as it is, so the caller supplies the leading "?" and any
    // encoding. The fields are wrapped in {"fields": ...} here, so callers pass only the inner map
    // of typed values.
    Reply patch(const QString &relative, const Json &fields, const QString &query = {})
    {
        return send("PATCH", docsPath() + QLatin1Char('/') + relative + query,
                    QByteArray::fromStdString(Json{{"fields", fields}}.dump()),
                    {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_org.idToken.toLatin1()}});
    }

    Session m_org;
    // Holds no trailing slash; callers append "/collection/id" themselves.
    QString m_base;
};

// Starts from a document with name, role, phone and a nested pay map, then narrows what each
// update may touch. The later steps build on the result of the earlier ones.
TEST_F(FirestoreTest, UpdateMasksChangeOnlyTheMaskedPathsAndKeepTheRest)
{
    const QString doc = m_base + QStringLiteral("/employees/e1");
    ASSERT_EQ(
        commit(
            m_org.idToken,
            Json::array({setWrite(
                doc, {{"name", str(QStringLiteral("Ann"))},
                      {"role", str(QStringLiteral("Carer"))},
                      {"pay", {{"mapValue", {{"fields", {{"rate", num(1200)}, {"band", str(QStringLiteral("A"))}}}}}}},
                      {"phone", str(QStringLiteral("0700"))}})}))
            .status,
        200);

    // Merge through PATCH: "role" and "pay.rate" change, "phone" is masked but absent so it goes.
    const Reply r = patch(
        doc, {{"role", str(QStringLiteral("Senior"))}, {"pay", {{"mapValue", {{"fields", {{"rate", num(1500)}}}}}}}},
        QStringLiteral("?updateMask.fieldPaths=role&updateMask.fieldPaths=pay.rate&updateMask.fieldPaths=phone"));
    // ASSERT stops here on a refused merge, because the field checks below would only repeat the
    // same failure in a less readable way.
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    const Json fields = fieldsOf(doc);
    EXPECT_EQ(fields["name"], str(QStringLiteral("Ann")));
    EXPECT_EQ(fields["role"], str(QStringLiteral("Senior")));
    EXPECT_EQ(fields["pay"]["mapValue"]["fields"]["rate"], num(1500));
    // The mask names pay.rate and not pay, so only that leaf goes from 1200 to 1500. The sibling
    // band must survive although the request's own pay map leaves it out.
    EXPECT_EQ(fields["pay"]["mapValue"]["fields"]["band"], str(QStringLiteral("A")));
    EXPECT_FALSE(fields.contains("phone"));

    // The same through a commit with updateMask; a patch without a mask replaces the document.
    Json w = setWrite(doc, {{"role", str(QStringLiteral("Lead"))}});
    w["updateMask"] = {{"fieldPaths", {"role"}}};
    // The precondition holds because the document was written above, so this also shows that a
    // mask and a precondition work together on one write.
    w["currentDocument"] = {{"exists", true}};
    ASSERT_EQ(commit(m_org.idToken, Json::array({w})).status, 200);
    EXPECT_EQ(fieldsOf(doc)["name"], str(QStringLiteral("Ann")));
    EXPECT_EQ(fieldsOf(doc)["role"], str(QStringLiteral("Lead")));
    ASSERT_EQ(patch(doc, {{"only", num(1)}}).status, 200);
    // Compares the whole map rather than one key, so a leftover name, role or pay would fail the
    // test.
    EXPECT_EQ(fieldsOf(doc), Json({{"only", num(1)}}));
}

// Walks one document through its states: missing, created, then updated. The order matters,
// because the same kind of write fails or passes depending on whether c1 exists yet.
TEST_F(FirestoreTest, PreconditionsGiveTheProtocolsErrors)
{
    const QString doc = m_base + QStringLiteral("/service_users/c1");
    Json update = setWrite(doc, {{"name", str(QStringLiteral("Bob"))}});
    // Nothing has written c1 at this point, so requiring it to exist must fail, first through a
    // commit and then through the PATCH query parameter.
    update["currentDocument"] = {{"exists", true}};
    Reply r = commit(m_org.idToken, Json::array({update}));
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.errorStatus(), "NOT_FOUND");
    EXPECT_EQ(patch(doc, {{"name", str(QStringLiteral("Bob"))}}, QStringLiteral("?currentDocument.exists=true")).status,
              404);

    // Carries no precondition, so it creates the document. The reply is kept because its update
    // time is needed for the last precondition below.
    const Reply created = commit(m_org.idToken, Json::array({setWrite(doc, {{"name", str(QStringLiteral("Bob"))}})}));
    ASSERT_EQ(created.status, 200);
    Json create = setWrite(doc, {{"name", str(QStringLiteral("Bob"))}});
    // The fields equal the stored ones, yet the write is still refused: the condition is about the
    // document being there, not about its content.
    create["currentDocument"] = {{"exists", false}};
    r = commit(m_org.idToken, Json::array({create}));
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.errorStatus(), "ALREADY_EXISTS");

    Json stale = setWrite(doc, {{"name", str(QStringLiteral("Bo"))}});
    // A fixed time that is not the document's update time stands for a client holding an outdated
    // copy.
    stale["currentDocument"] = {{"updateTime", "2001-01-01T00:00:00Z"}};
    EXPECT_EQ(commit(m_org.idToken, Json::array({stale})).errorStatus(), "FAILED_PRECONDITION");
    Json current = setWrite(doc, {{"name", str(QStringLiteral("Bo"))}});
    // Entry 0 of writeResults belongs to the only write of the creating commit. This passes only
    // if the two refused commits in between left the update time alone.
    current["currentDocument"] = {{"updateTime", created.json["writeResults"][0]["updateTime"]}};
    EXPECT_EQ(commit(m_org.idToken, Json::array({current})).status, 200);

    // Deleting a missing document without a precondition succeeds.
    EXPECT_EQ(send("DELETE", docsPath() + QLatin1Char('/') + m_base + QStringLiteral("/service_users/none"), {},
                   {{"Authorization", "Bearer " + m_org.idToken.toLatin1()}})
                  .status,
              200);
}

// Applies transforms to a stored list and then to a missing document, reading both back to see
// exactly what was kept.
TEST_F(FirestoreTest, ArrayRemoveTakesOutEveryEqualElementAndServerTimeIsTheCommitTime)
{
    const QString doc = m_base + QStringLiteral("/staff_users/s1");
    // The list is t1, t2, t1, 3, 3.0, t3. Removing t1 and the number 3 must leave t2, t3: both
    // copies of t1 go, and the double 3.0 goes with the integer 3 because numbers are compared by
    // value across the two types.
    Json list = {{"arrayValue",
                  {{"values",
                    {str(QStringLiteral("t1")), str(QStringLiteral("t2")), str(QStringLiteral("t1")), num(3),
                     Json{{"doubleValue", 3.0}}, str(QStringLiteral("t3"))}}}}};
    ASSERT_EQ(commit(m_org.idToken, Json::array({setWrite(doc, {{"fcmTokens", list}, {"keep", num(1)}})})).status, 200);

    Json w = setWrite(doc, Json::object());
    // An empty mask makes this a merge that sets no plain field, so only the transforms act.
    // Without a mask the empty field map would replace the document, and "keep" would be lost.
    w["updateMask"] = {{"fieldPaths", Json::array()}};
    // The order of this array matters, as the results come back in the same order: index 0 for the
    // array removal, index 1 for the server time.
    w["updateTransforms"] = Json::array(
        {{{"fieldPath", "fcmTokens"}, {"removeAllFromArray", {{"values", {str(QStringLiteral("t1")), num(3)}}}}},
         {{"fieldPath", "seenAt"}, {"setToServerValue", "REQUEST_TIME"}}});
    const Reply r = commit(m_org.idToken, Json::array({w}));
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    const Json fields = fieldsOf(doc);
    EXPECT_EQ(fields["fcmTokens"],
              Json({{"arrayValue", {{"values", {str(QStringLiteral("t2")), str(QStringLiteral("t3"))}}}}}));
    EXPECT_EQ(fields["keep"], num(1));
    // Compares the stored value with the one reported in the reply, so the test needs no knowledge
    // of the clock's actual reading.
    EXPECT_EQ(fields["seenAt"], r.json["writeResults"][0]["transformResults"][1]);
    EXPECT_TRUE(fields["seenAt"].contains("timestampValue"));

    // On a document that does not exist, a merge with arrayRemove leaves an empty list.
    Json fresh = setWrite(m_base + QStringLiteral("/staff_users/s2"), Json::object());
    fresh["updateMask"] = {{"fieldPaths", Json::array()}};
    fresh["updateTransforms"] =
        Json::array({{{"fieldPath", "fcmTokens"}, {"removeAllFromArray", {{"values", {str(QStringLiteral("t1"))}}}}}});
    ASSERT_EQ(commit(m_org.idToken, Json::array({fresh})).status, 200);
    // An empty list is expected as an arrayValue with no "values" key at all, not as "values" with
    // an empty array; a client reading it has to allow for the missing key.
    EXPECT_EQ(fieldsOf(m_base + QStringLiteral("/staff_users/s2"))["fcmTokens"],
              Json({{"arrayValue", Json::object()}}));
}

// Sends the same 400 writes twice, once with a failing precondition in the middle and once
// without, then tries a batch of 501.
TEST_F(FirestoreTest, ABatchIsAllOrNothing)
{
    Json writes = Json::array();
    for (int i = 0; i < 400; ++i) {
        Json w = setWrite(m_base + QStringLiteral("/employees/e%1").arg(i), {{"n", num(i)}});
        if (i == 299)
            w["currentDocument"] = {{"exists", true}}; // the 300th write fails its precondition
        // The failing write has 299 valid ones before it and 100 after it, so a server that
        // applied writes one by one would leave documents behind for the query below to find.
        writes.push_back(w);
    }
    const Reply failed = commit(m_org.idToken, writes);
    EXPECT_EQ(failed.status, 404);
    const Reply none = runQuery(m_org.idToken, m_base, {{"from", {{{"collectionId", "employees"}}}}});
    EXPECT_TRUE(queryNames(none).isEmpty());

    // Only the precondition is taken out; the rest of the batch is sent again unchanged. All 400
    // names must then come back, which also shows that a query without a limit does not cut the
    // list short.
    writes[299].erase("currentDocument");
    EXPECT_EQ(commit(m_org.idToken, writes).status, 200);
    EXPECT_EQ(queryNames(runQuery(m_org.idToken, m_base, {{"from", {{{"collectionId", "employees"}}}}})).size(), 400);

    Json tooMany = Json::array();
    // The ids run from n0 to n500, which makes 501 writes. Each would be acceptable alone, so the
    // refusal is about the size of the batch.
    for (int i = 0; i < 501; ++i)
        tooMany.push_back(
            setWrite(m_base + QStringLiteral("/notifications/n%1").arg(i), {{"read", {{"booleanValue", false}}}}));
    EXPECT_EQ(commit(m_org.idToken, tooMany).errorStatus(), "INVALID_ARGUMENT");
}

// Loads one small data set and runs a table of queries on it, comparing ids in order.
TEST_F(FirestoreTest, QueriesFilterOrderLimitAndLeaveOutDocumentsWithoutTheOrderedField)
{
    const QString coll = m_base + QStringLiteral("/notifications/");
    const auto stamp = [](const char *t) { return Json{{"timestampValue", t}}; };
    // Document c is stamped 09:00+01:00, which is 08:00Z, and b holds a double among integers, so
    // ordering has to compare instants and numeric values rather than text. Document d has no
    // createdAt. The employees document is dated 2030 and would come first in a newest-first query
    // if another collection leaked in.
    Json writes = Json::array({
        setWrite(coll + QStringLiteral("a"),
                 {{"createdAt", stamp("2024-05-01T09:00:00Z")}, {"read", {{"booleanValue", false}}}, {"n", num(5)}}),
        setWrite(coll + QStringLiteral("b"), {{"createdAt", stamp("2024-05-03T09:00:00Z")},
                                              {"read", {{"booleanValue", true}}},
                                              {"n", Json{{"doubleValue", 2.5}}}}),
        setWrite(
            coll + QStringLiteral("c"),
            {{"createdAt", stamp("2024-05-02T09:00:00+01:00")}, {"read", {{"booleanValue", false}}}, {"n", num(9)}}),
        setWrite(coll + QStringLiteral("d"), {{"read", {{"booleanValue", false}}}, {"n", num(1)}}),
        setWrite(m_base + QStringLiteral("/employees/x"), {{"createdAt", stamp("2030-01-01T00:00:00Z")}}),
    });
    ASSERT_EQ(commit(m_org.idToken, writes).status, 200);
    const auto orderBy = [](const char *field, const char *dir) {
        return Json{{"field", {{"fieldPath", field}}}, {"direction", dir}};
    };
    const auto filter = [](const char *field, const char *op, const Json &value) {
        return Json{{"fieldFilter", {{"field", {{"fieldPath", field}}}, {"op", op}, {"value", value}}}};
    };
    const Json from = {{{"collectionId", "notifications"}}};
    const QString prefix = m_base + QStringLiteral("/notifications/");
    // Cuts the shared path off each name, leaving just "a" to "d", and keeps the order of the
    // reply because the cases depend on it.
    const auto names = [&](const Json &query) {
        QStringList out;
        for (const QString &n : queryNames(runQuery(m_org.idToken, m_base, query)))
            out.append(n.mid(prefix.size()));
        return out;
    };

    struct Case
    {
        const char *what;
        Json query;
        QStringList expected;
    };
    // Equality gives ids in name order: a, c, d. The range n >= 2.5 sorts by n without being asked
    // to: b (2.5), a (5), c (9), while d (1) is out. The timestamp range ends at 08:00Z, exactly
    // c's instant once its offset is applied, so c is included and b, a day later, is not. The id
    // range starting at c yields c and d. Filters on __name__ need a referenceValue holding the
    // full document name, not the short id.
    const Case cases[] = {
        {"newest first, d has no createdAt",
         {{"from", from}, {"orderBy", {orderBy("createdAt", "DESCENDING")}}},
         {u"b"_qs, u"c"_qs, u"a"_qs}},
        {"limit",
         {{"from", from}, {"orderBy", {orderBy("createdAt", "DESCENDING")}}, {"limit", 2}},
         {u"b"_qs, u"c"_qs}},
        {"equality",
         {{"from", from}, {"where", filter("read", "EQUAL", {{"booleanValue", false}})}},
         {u"a"_qs, u"c"_qs, u"d"_qs}},
        {"range over mixed numbers",
         {{"from", from}, {"where", filter("n", "GREATER_THAN_OR_EQUAL", {{"doubleValue", 2.5}})}},
         {u"b"_qs, u"a"_qs, u"c"_qs}},
        {"timestamp range, both ends inclusive",
         {{"from", from},
          {"where",
           {{"compositeFilter",
             {{"op", "AND"},
              {"filters",
               {filter("createdAt", "GREATER_THAN_OR_EQUAL", stamp("2024-05-01T09:00:00Z")),
                filter("createdAt", "LESS_THAN_OR_EQUAL", stamp("2024-05-02T08:00:00Z"))}}}}}}},
         {u"a"_qs, u"c"_qs}},
        {"document id range",
         {{"from", from},
          {"where",
           filter("__name__", "GREATER_THAN_OR_EQUAL", {{"referenceValue", docName(prefix + u"c"_qs).toStdString()}})}},
         {u"c"_qs, u"d"_qs}},
        {"document id in",
         {{"from", from},
          {"where",
           filter("__name__", "IN",
                  {{"arrayValue", {{"values", {{{"referenceValue", docName(prefix + u"d"_qs).toStdString()}}}}}}})}},
         {u"d"_qs}},
    };
    for (const Case &c : cases) {
        // Adds the case's label to a failure message, since all cases share the same comparison
        // line.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(c.query), c.expected);
    }
    // No match still answers with one element carrying only readTime.
    const Reply empty = runQuery(m_org.idToken, m_base, {{"from", from}, {"where", filter("n", "EQUAL", num(42))}});
    // The shape and size are asserted before element 0 is read, because indexing a JSON value of
    // the wrong type or length is not valid.
    ASSERT_TRUE(empty.json.is_array());
    ASSERT_EQ(empty.json.size(), 1u);
    EXPECT_TRUE(empty.json[0].contains("readTime"));
    // One match would also give an array of one element, so the absence of "document" is what
    // marks the empty answer.
    EXPECT_FALSE(empty.json[0].contains("document"));
}

// Two organisations exist here, and the requests are signed by the first one unless stated
// otherwise.
TEST_F(FirestoreTest, AnotherOrganisationsTreeAndRequestsWithoutATokenAreRefused)
{
    const Session other = makeOrg(QStringLiteral("other@example.org"));
    const QString theirs = QStringLiteral("organizations/") + other.uid;
    ASSERT_EQ(commit(other.idToken, Json::array({setWrite(theirs + QStringLiteral("/employees/e1"),
                                                          {{"name", str(QStringLiteral("Eve"))}})}))
                  .status,
              200);

    // The document really exists, so 403 is the answer to a lack of rights and not to a missing
    // document.
    const Reply read = getDoc(m_org.idToken, theirs + QStringLiteral("/employees/e1"));
    EXPECT_EQ(read.status, 403);
    EXPECT_EQ(read.errorStatus(), "PERMISSION_DENIED");
    // One foreign write refuses the whole batch, the own write included.
    const Reply write =
        commit(m_org.idToken,
               Json::array({setWrite(m_base + QStringLiteral("/employees/mine"), {{"a", num(1)}}),
                            setWrite(theirs + QStringLiteral("/employees/e1"), {{"name", str(QStringLiteral("X"))}})}));
    EXPECT_EQ(write.status, 403);
    // The own write came first in the batch, so it would be there if writes were applied before
    // all of them had been checked. The caller may read its own tree, which makes 404 mean that
    // nothing was stored.
    EXPECT_EQ(getDoc(m_org.idToken, m_base + QStringLiteral("/employees/mine")).status, 404);
    EXPECT_EQ(runQuery(m_org.idToken, theirs, {{"from", {{{"collectionId", "employees"}}}}}).status, 403);
    EXPECT_EQ(runQuery(m_org.idToken, QString(), {{"from", {{{"collectionId", "organizations"}}}}}).status, 403);
    EXPECT_EQ(
        runQuery(m_org.idToken, QString(), {{"from", {{{"collectionId", "employees"}, {"allDescendants", true}}}}})
            .json.size(),
        1u);

    // No Authorization header is sent. A missing identity gives 401, while a known caller without
    // rights gets 403 as above.
    const Reply anonymous = send("GET", docsPath() + QLatin1Char('/') + m_base);
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(anonymous.errorStatus(), "UNAUTHENTICATED");
    // The write list is empty, so no single path can be the cause of the refusal; the token is
    // demanded for the request itself.
    EXPECT_EQ(postJson(docsPath() + QStringLiteral(":commit"), Json{{"writes", Json::array()}}).status, 401);
}

// These collections sit directly under the documents root with no organisation above them. Reads
// and deletes are answered as if they were empty, while new writes are refused.
TEST_F(FirestoreTest, LegacyRootCollectionsReadEmptyAndTheirDeletesSucceedOnNothing)
{
    for (const char *name :
         {"employees", "locations", "priority_configs", "rota_days", "rotas", "service_users", "settings"}) {
        SCOPED_TRACE(name);
        const Reply q = runQuery(m_org.idToken, QString(), {{"from", {{{"collectionId", name}}}}, {"limit", 50}});
        ASSERT_EQ(q.status, 200);
        EXPECT_TRUE(queryNames(q).isEmpty());
        // A delete inside a commit takes the full document name, which docName builds from the
        // relative path.
        const Reply del = commit(
            m_org.idToken,
            Json::array({{{"delete", docName(QString::fromLatin1(name) + QStringLiteral("/old1")).toStdString()}}}));
        EXPECT_EQ(del.status, 200);
        EXPECT_EQ(commit(m_org.idToken,
                         Json::array({setWrite(QString::fromLatin1(name) + QStringLiteral("/x"), {{"a", num(1)}})}))
                      .status,
                  403);
        // The read is allowed and finds nothing, giving 404 rather than 403, which also confirms
        // that the refused write left no document.
        EXPECT_EQ(getDoc(m_org.idToken, QString::fromLatin1(name) + QStringLiteral("/x")).status, 404);
    }
}

// Creates documents by POST to the collection, leaving the choice of id to the server, and checks
// the form and uniqueness of 50 of them.
TEST_F(FirestoreTest, CreatedDocumentsGetMintedIdsWithoutUnderscoresOrOnlyDigits)
{
    const QString collection = docsPath() + QLatin1Char('/') + m_base + QStringLiteral("/service_users");
    const QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/json"},
                                                          {"Authorization", "Bearer " + m_org.idToken.toLatin1()}};
    const QByteArray body = QByteArray::fromStdString(Json{{"fields", {{"name", str(QStringLiteral("C"))}}}}.dump());
    QStringList ids;
    for (int i = 0; i < 50; ++i) {
        const Reply r = send("POST", collection, body, headers);
        ASSERT_EQ(r.status, 200);
        // The reply's name is a full path; the part after the last slash is the new id.
        ids.append(QString::fromStdString(r.json["name"].get<std::string>()).section(QLatin1Char('/'), -1));
    }
    for (const QString &id : ids) {
        EXPECT_FALSE(id.contains(QLatin1Char('_'))) << id.toStdString();
        bool allDigits = false;
        // Only the flag is of interest: it becomes true when the whole id parses as an unsigned
        // number, so "12345" would fail while "1a2b" passes.
        id.toULongLong(&allDigits);
        EXPECT_FALSE(allDigits) << id.toStdString();
    }
    // A set drops duplicates, so fewer than 50 entries would mean that an id was given out twice.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 50);

    // With documentId the caller picks the id. The second identical request must fail, since a
    // POST creates and does not overwrite.
    EXPECT_EQ(send("POST", collection + QStringLiteral("?documentId=fixed1"), body, headers).status, 200);
    EXPECT_EQ(send("POST", collection + QStringLiteral("?documentId=fixed1"), body, headers).errorStatus(),
              "ALREADY_EXISTS");
}

// Stores one good document and one refused batch, then restarts the backend to see what was really
// kept.
TEST_F(FirestoreTest, CommittedWritesSurviveARestartAndTokensStayValid)
{
    const QString doc = m_base + QStringLiteral("/employees/keep");
    ASSERT_EQ(commit(m_org.idToken, Json::array({setWrite(doc, {{"name", str(QStringLiteral("Kept"))}})})).status, 200);
    // The first write of this batch is valid on its own; the second requires a document that was
    // never written, so the batch as a whole must fail.
    Json half = Json::array({setWrite(m_base + QStringLiteral("/employees/half"), {{"a", num(1)}})});
    Json failing = setWrite(m_base + QStringLiteral("/employees/missing"), {{"a", num(1)}});
    failing["currentDocument"] = {{"exists", true}};
    half.push_back(failing);
    EXPECT_EQ(commit(m_org.idToken, half).status, 404);

    stopBackend();
    startBackend();
    // fieldsOf still sends the ID token issued before the restart, so this read checks the stored
    // data and the continued acceptance of old tokens together.
    EXPECT_EQ(fieldsOf(doc)["name"], str(QStringLiteral("Kept")));
    // Checks that the refused batch did not come back from disk after the restart.
    EXPECT_EQ(getDoc(m_org.idToken, m_base + QStringLiteral("/employees/half")).status, 404);
}

} // namespace TAVRIN_UNIT

} // namespace
} // namespace backendtest
