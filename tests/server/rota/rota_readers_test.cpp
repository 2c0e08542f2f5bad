// The shared pieces every rota route is built from: the readers of stored records, the route table's
// rows that name a handler by its object, and the record fields every family declares the same way.
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/route_table.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {
namespace TAVRIN_UNIT {

using backend::rota::Access;
using backend::rota::FieldType;
using backend::rota::FieldWrite;
using backend::rota::RecordField;
using backend::rota::RecordKind;
using backend::rota::RotaCall;
using backend::rota::RotaJson;
using backend::rota::RouteTable;
using backend::rota::StaffCaller;

// textOf yields text only for string members, so a number, null, array or missing key all read as
// an empty QString. memberOr hands back the stored value as it is, with null for a missing key, so
// its result cannot tell a missing key from a stored null.
TEST(RotaRecordReaders, TextOfAndMemberOrNeverRefuseWhatAStoredRecordHolds)
{
    // The inner {"a"} has one element, so it cannot be taken for a key and value pair and becomes
    // an array.
    const RotaJson record = {{"name", "Ann"}, {"empty", ""}, {"count", 3}, {"none", nullptr}, {"list", {"a"}}};
    const struct
    {
        const RotaJson &object;
        const char *key;
        QString text;
        RotaJson member;
    } cases[] = {
        {record, "name", QStringLiteral("Ann"), "Ann"},
        {record, "empty", QString(), ""},
        {record, "count", QString(), 3},
        {record, "none", QString(), nullptr},
        {record, "list", QString(), RotaJson::array({"a"})},
        {record, "missing", QString(), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        // QString() equals any empty string, so this does not tell a null QString from an empty
        // one.
        EXPECT_EQ(backend::rota::textOf(c.object, c.key), c.text);
        EXPECT_EQ(backend::rota::memberOr(c.object, c.key), c.member);
    }
    // Values that are not objects hold no members (a const lookup on them would be undefined).
    for (const RotaJson &notObject : {RotaJson(), RotaJson("text"), RotaJson::array({1, 2}), RotaJson(7)}) {
        EXPECT_TRUE(backend::rota::memberOr(notObject, "name").is_null()) << notObject.dump();
        EXPECT_TRUE(backend::rota::textOf(notObject, "name").isEmpty()) << notObject.dump();
    }
    // The one-argument form reads the value itself. The accented letter checks UTF-8 on the way
    // in, and stdText below on the way out, where it takes two bytes.
    EXPECT_EQ(backend::rota::textOf(RotaJson("café")), QStringLiteral("café"));
    EXPECT_TRUE(backend::rota::textOf(RotaJson(1)).isEmpty());
    EXPECT_EQ(backend::rota::stdText(QStringLiteral("café")), std::string("café"));
}

class Counter
{
public:
    backend::HttpResponse count(const RotaCall &call)
    {
        // Counted before the reply is built, so the first reply already says 1.
        ++calls;
        return backend::HttpResponse::json(200, RotaJson{{"id", call.param("id").toStdString()}, {"calls", calls}});
    }
    int calls = 0;
};

// Forwards to the same counter, so calls through either kind of handler share one count.
backend::HttpResponse countFree(Counter &counter, const RotaCall &call)
{
    return counter.count(call);
}

// Runs the table's dispatch directly, without a server or socket.
backend::HttpResponse get(const RouteTable &routes, const QString &path)
{
    backend::HttpRequest request;
    request.method = "GET";
    // Skipping empty parts drops the piece before the leading slash: "/members/a1" becomes
    // "members" and "a1".
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The request is ignored and the same caller returned each time, so no token is needed on
    // either route.
    return routes.dispatch(request, segments, [](const backend::HttpRequest &) -> std::optional<StaffCaller> {
        return StaffCaller{QStringLiteral("org"), QStringLiteral("s1"), true, QStringLiteral("Admin")};
    });
}

TEST(RotaRouteTable, AHandlerNamedByItsObjectRunsOnThatObjectWithTheCall)
{
    Counter counter;
    // The row keeps this address, not a copy, as the pointer comparison below shows, so the kind
    // must outlive the table.
    static const RecordKind kind{.table = "counted", .notFound = "Counted thing not found."};
    RouteTable routes;
    routes.add("GET", QStringLiteral("/members/{id}"), Access::Session, &counter, &Counter::count, &kind);
    routes.add("GET", QStringLiteral("/free/{id}"), Access::Admin, &counter, &countFree);

    const backend::HttpResponse member = get(routes, QStringLiteral("/members/a1"));
    EXPECT_EQ(member.status, 200);
    EXPECT_EQ(RotaJson::parse(member.body.toStdString()), (RotaJson{{"id", "a1"}, {"calls", 1}}));
    // Read from the local object, so a handler run on a copy would leave 0 here.
    EXPECT_EQ(counter.calls, 1);
    // The row keeps its kind (the 404 text of a bad id) and its access like any other row.
    ASSERT_EQ(routes.routes().size(), 2u);
    EXPECT_EQ(routes.routes()[0].kind, &kind);
    // A 2000-character id is refused before the handler runs. The next good call therefore counts
    // 2; it would be 3 had this one got through.
    EXPECT_EQ(get(routes, QStringLiteral("/members/") + QString(2000, u'x')).body,
              QByteArray(R"({"detail":"Counted thing not found."})"));
    const backend::HttpResponse free = get(routes, QStringLiteral("/free/b2"));
    EXPECT_EQ(RotaJson::parse(free.body.toStdString()), (RotaJson{{"id", "b2"}, {"calls", 2}}));
    EXPECT_EQ(routes.routes()[1].access, Access::Admin);
}

TEST(RotaRecordFields, TheSharedDeclarationsHoldWhatEveryFamilyDeclaredByHand)
{
    const RecordField staff = RecordField::staffId();
    EXPECT_STREQ(staff.key, "staff_id");
    EXPECT_EQ(staff.type, FieldType::Text);
    EXPECT_TRUE(staff.required);
    EXPECT_FALSE(staff.nullable);
    EXPECT_EQ(staff.write, FieldWrite::CreateOnly);
    EXPECT_EQ(staff.maxLength, 100);
    // The argument replaces the default limit of 100.
    EXPECT_EQ(RecordField::staffId(200).maxLength, 200);

    const RecordField stamp = RecordField::stamp("created_at");
    EXPECT_STREQ(stamp.key, "created_at");
    EXPECT_EQ(stamp.type, FieldType::Instant);
    EXPECT_EQ(stamp.write, FieldWrite::Server);
    // The reverse of staffId: a stamp may be null and need not be present.
    EXPECT_TRUE(stamp.nullable);
    EXPECT_FALSE(stamp.required);

    const RecordField server = RecordField::server("staff_name");
    EXPECT_EQ(server.type, FieldType::Text);
    EXPECT_EQ(server.write, FieldWrite::Server);
    EXPECT_EQ(server.maxLength, 2000);
}

} // namespace TAVRIN_UNIT
} // namespace
