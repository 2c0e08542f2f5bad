// Document paths, queries and batches refuse what would address the wrong place or break the limit.
#include "platform/cloud/document_query.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/store_path.h"
#include "platform/cloud/write_batch.h"
#include "platform/cloud/cloud_error.h"
#include "tests/support/qt_printers.h"

#include <QRegularExpression>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(StorePath, RefusesSegmentsThatWouldChangeTheLevel)
{
    // Segments alternate between collection and document, so a path's parity decides what it is:
    // two segments make a document, and one more makes a collection.
    const StorePath org = StorePath::parse(u"organizations/o1"_s);
    EXPECT_TRUE(org.isDocument());
    EXPECT_TRUE(org.child(u"employees"_s).isCollection());
    // Each of these would break that alternation or address another place. "a/b" would count as
    // two segments and turn the expected document into a collection, an empty id would leave a
    // trailing slash, and the dot names read as steps within a URL path.
    for (const QString &bad : {u""_s, u"a/b"_s, u"."_s, u".."_s})
        EXPECT_THROW(org.child(u"employees"_s).child(bad), DocumentStoreError) << bad.toStdString();
    EXPECT_THROW(StorePath::parse(u"organizations//employees"_s), DocumentStoreError);
    EXPECT_THROW(DocumentQuery{org}, DocumentStoreError); // a document is not a collection
}

TEST(StorePath, EncodesEachSegmentForTheUrl)
{
    const StorePath p = StorePath::parse(u"rooms"_s).child(u"a b%?#é"_s);
    EXPECT_EQ(p.toString(), u"rooms/a b%?#é"_s);
    // The slash between segments stays, while everything reserved inside a segment is escaped as
    // UTF-8 bytes: é becomes the two bytes C3 A9. The percent sign must itself become %25, or
    // decoding would not give the id back.
    EXPECT_EQ(p.encoded(), u"rooms/a%20b%25%3F%23%C3%A9"_s);
    EXPECT_EQ(p.id(), u"a b%?#é"_s);
    EXPECT_EQ(p.parent(), StorePath::parse(u"rooms"_s));
}

TEST(DocumentQueryFilters, CheckDocumentIdsLikePathSegments)
{
    DocumentQuery q(StorePath::parse(u"organizations/o1/employees"_s));
    EXPECT_THROW(q.whereDocumentId(DocumentQuery::Op::Equal, u"a/b"_s), DocumentStoreError);
    EXPECT_THROW(q.whereDocumentIdIn({u"ok"_s, u""_s}), DocumentStoreError);
    EXPECT_THROW(q.limit(-1), DocumentStoreError);
    // A refused call must leave no half-added filter behind, so the query is still empty after the
    // three throws.
    EXPECT_TRUE(q.filters().empty());
}

TEST(WriteBatchLimit, RefusesTheFiveHundredAndFirstWrite)
{
    const StorePath coll = StorePath::parse(u"items"_s);
    WriteBatch batch;
    for (int i = 0; i < WriteBatch::maxWrites; ++i)
        batch.set(coll.child(QString::number(i)), DocMap{});
    EXPECT_EQ(batch.size(), 500);
    EXPECT_THROW(batch.remove(coll.child(u"x"_s)), DocumentStoreError);
    // The refused write is not counted, so the batch stays at its limit with its earlier writes.
    EXPECT_EQ(batch.size(), 500);
    EXPECT_THROW(WriteBatch().set(coll, DocMap{}), DocumentStoreError); // a collection is no document
}

TEST(DocumentIds, AreTwentyLettersOrDigitsAndNeverOnlyDigits)
{
    static const QRegularExpression shape(u"^[A-Za-z0-9]{20}$"_s);
    static const QRegularExpression digits(u"^[0-9]+$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = DocumentStore::newDocumentId();
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        // A digits-only id would still match the shape above, hence its own check.
        EXPECT_FALSE(digits.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // The set drops duplicates, so a size of 200 means no two ids were equal.
    EXPECT_EQ(seen.size(), 200);
}

} // namespace TAVRIN_UNIT
} // namespace
