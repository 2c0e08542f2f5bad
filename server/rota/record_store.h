// The organisation-scoped store of plain records: one descriptor per record kind says its table, its keys
// and their types, which keys a list filters by and how it is ordered; the store then lists, reads,
// creates, patches and deletes records of that kind with bound SQL only, always inside the caller's
// organisation (taken from the session, never from a body or a path), and migrates the kind's table.
//
// One kind, declared once (a function-local static, so it is shared read-only by every thread):
//
//     const RecordKind &trainingKind()
//     {
//         static const RecordKind kind{
//             .table = "trainings",
//             .notFound = "Training not found.",
//             .fields = {{.key = "staff_id", .type = FieldType::Text, .required = true, .write =
//             FieldWrite::CreateOnly},
//                        {.key = "title", .type = FieldType::Text, .required = true, .nullable = false},
//                        {.key = "completed_on", .type = FieldType::Date},
//                        {.key = "evidence", .type = FieldType::Document}, // kept whole, as JSON
//                        {.key = "created_at", .type = FieldType::Instant, .write = FieldWrite::Server}},
//             .filters = {{"staff_id", "staff_id"},
//                         {"from_date", "completed_on", FilterOp::AtLeast},
//                         {"to_date", "completed_on", FilterOp::AtMost}},
//             .order = {{"completed_on", true}},
//         };
//         return kind;
//     }
//
// and its routes, in the family's addRoutes (a last argument of RecordOp flags picks fewer than all five):
//
//     addRecordRoutes(routes, server, trainingKind(), "/admin/trainings", "trainingId", Access::Session);
//
// Records below a parent name it in the path and keep its id in a Server field:
//
//     addRecordRoutes(routes, server, importantDateKind(), "/admin/clients/{siteId}/important-dates", "dateId",
//                     Access::Session, AllOps, {.param = "siteId", .field = "client_id", .exists = clientExists,
//                                               .notFound = "Client not found."});
//
// Computed and workflow operations are handlers of their own (with their SQL in a store class); they may
// still read typed keys with readRecordField() and use RecordStore for the plain part of their work.
//
// The answers: list 200 with the array (or {listKey: array}), get 200, create 201 (createStatus), patch
// 200 with the whole record, delete 204; an id of another organisation is 404 with `notFound`. A record
// is {"id", then the fields in their declared order}; an absent value is null.
//
// Reading bodies: keys not among the fields are refused ("Unknown field \"k\"."); a value of the wrong
// type is refused ("\"k\" must be a text." ...); a required field must be there on create (a missing
// optional one takes its fallback, else null); a server or create-only key is refused where it cannot
// be written ("\"k\" cannot be changed."); a patch changes only the keys it holds, and null clears a
// nullable field. Texts are bounded (maxLength,
// default 2,000 characters) and documents too (maxDocumentBytes of JSON text). Server fields are never
// read from a body: "created_at"/"updated_at" (Instant) get the time of the write, "created_by" /
// "updated_by" (Text) the caller's staff id. `check` runs after the fields are read, for rules across
// keys; it throws RotaRefusal. List queries: each filter's key is read as its field's type ("\"k\" must be
// a date (yyyy-MM-dd)."); a paged kind reads "limit" (1 to maxPageSize, default maxPageSize) and "offset".
//
// Migrations: version 1 creates the table (id, org_uid and a column per field with since = 1, an index
// on org_uid and one per filtered column); a field added later carries since = N and version N adds its
// column; `migrations` adds any other statement to a version (an index, a data move). Versions are kept
// per table in "record_kinds", so kinds migrate independently of each other.
#pragma once

#include "server/core/sql_database.h"
#include "server/rota/route_table.h"
#include "server/rota/rota_http.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace wire {
class JsonReader;
}

namespace backend {
class JsonTextWriter;
}

namespace backend::rota {

class RotaServer;
struct RotaCall;
struct StaffCaller;

/// How deep a document or list value of a record may nest (a record's JSON reader refuses deeper ones).
constexpr int kRecordMaxValueDepth = 32;

/// What a key holds; each reads through wire::JsonReader.
enum class FieldType {
    Text,
    Integer,  ///< a JSON integer (1.0 is refused)
    Number,   ///< any JSON number
    Flag,     ///< true or false
    Date,     ///< "yyyy-MM-dd", stored in that form (so text order is date order)
    Instant,  ///< an ISO 8601 date-time with a zone, stored as UTC "yyyy-MM-ddTHH:mm:ss.zzzZ"
    Document, ///< a JSON object kept whole
    List,     ///< a JSON array kept whole
};

/// Who writes a key.
enum class FieldWrite {
    Always,     ///< create and patch
    CreateOnly, ///< create; a patch that holds it is refused
    Server,     ///< never from a body (stamps, or values the family's own handler sets)
};

struct RecordField
{
    const char *key = nullptr; ///< the wire key and the column name (lower case, digits and "_")
    FieldType type = FieldType::Text;
    bool required = false; ///< must be given on create
    bool nullable = true;  ///< null is accepted (and clears on patch)
    FieldWrite write = FieldWrite::Always;
    int since = 1;                          ///< the kind's schema version that added the column
    qsizetype maxLength = 2000;             ///< texts: characters
    qsizetype maxDocumentBytes = 64 * 1024; ///< documents and lists: bytes of their JSON text
    /// The JSON text of the value a create stores when the body does not hold the key ("false", "[]");
    /// none: null.
    const char *fallback = nullptr;
    /// Integers and numbers: the least and the most the field can hold (days in a year, minutes in a
    /// shift, ...); a value outside is refused with 422 naming the key.
    double least = std::numeric_limits<double>::lowest();
    double most = std::numeric_limits<double>::max();

    /// A key only the server writes: never read from a body (a stamp, or a value the family's own
    /// handler sets).
    static constexpr RecordField server(const char *key, FieldType type = FieldType::Text, qsizetype maxLength = 2000)
    {
        return {.key = key, .type = type, .write = FieldWrite::Server, .maxLength = maxLength};
    }
    /// A time the server stamps: "created_at" and "updated_at" get the time of the write.
    static constexpr RecordField stamp(const char *key) { return server(key, FieldType::Instant); }
    /// The "staff_id" of a record about one staff member: given on create, never null, never changed.
    static constexpr RecordField staffId(qsizetype maxLength = 100)
    {
        return {.key = "staff_id",
                .type = FieldType::Text,
                .required = true,
                .nullable = false,
                .write = FieldWrite::CreateOnly,
                .maxLength = maxLength};
    }
};

enum class FilterOp {
    Equal,            ///< field = value; a repeated query key matches any of its values (at most 100)
    AtLeast,          ///< field >= value (date ranges: "from")
    AtMost,           ///< field <= value (date ranges: "to")
    HiddenUnlessTrue, ///< without "key=true", rows whose field is set (not null, not false) are left out
};

/// A query key a list reads; its value is read as the field's type (400 naming the key when it is not).
struct RecordFilter
{
    const char *queryKey = nullptr;
    const char *field = nullptr;
    FilterOp op = FilterOp::Equal;
};

struct RecordOrder
{
    const char *field = nullptr;
    bool descending = false;
};

struct RecordKind
{
    const char *table = nullptr;
    const char *notFound = "Not found."; ///< the 404 text of an unknown id
    std::vector<RecordField> fields = {};
    std::vector<RecordFilter> filters = {};
    std::vector<RecordOrder> order = {}; ///< then creation order
    /// The list answer's key when it is an object ({"rows": [...]}); empty: the bare array.
    const char *listKey = "";
    /// "limit" and "offset" query keys page a list when set (limit at most maxPageSize).
    bool paged = false;
    int maxPageSize = 500;
    int createStatus = 201;
    std::vector<Migration> migrations = {}; ///< extra statements per version (version >= 1)
    /// Rules across keys, after the fields were read: `record` is the record as it will be written
    /// (id and every field), `before` the stored record on a patch (none on create). Throws RotaRefusal.
    std::function<void(const RotaJson &body, RotaJson &record, const RotaJson *before)> check = {};

    const RecordField *field(const QString &key) const;
};

/// The query of a list: equality, range and hide conditions by field, and a page.
struct RecordQuery
{
    struct Condition
    {
        const RecordField *field;
        FilterOp op;
        QVariantList values;
    };
    std::vector<Condition> conditions;
    std::optional<qint64> limit;
    qint64 offset = 0;

    /// Reads the kind's filter keys (and "limit"/"offset" when paged) from the request's query.
    /// Refuses with 400 naming the key when a value does not read as its field's type.
    static RecordQuery fromRequest(const RecordKind &kind, const HttpRequest &request);
};

class RecordStore
{
public:
    /// Works over `db` (the rota server's connection of this thread); the kind outlives the store.
    RecordStore(SqlDatabase &db, const RecordKind &kind) : m_db(db), m_kind(kind) {}

    /// Keeps every operation to the records whose `field` holds `value` (records below one parent: a
    /// client's important dates); create writes `value` there. `field` is a Server field of the kind.
    RecordStore &within(const char *field, const QString &value);

    /// Brings the kind's table to its newest version. Run once per connection before use.
    static void migrate(SqlDatabase &db, const RecordKind &kind);

    RotaJson list(const QString &orgUid, const RecordQuery &query = {});
    std::optional<RotaJson> get(const QString &orgUid, const QString &id);
    /// Reads and checks `body`, mints the id and writes the record; gives it as stored.
    RotaJson create(const StaffCaller &caller, const RotaJson &body);
    /// Reads and checks `body` over the stored record; none when the id is not the organisation's.
    std::optional<RotaJson> patch(const StaffCaller &caller, const QString &id, const RotaJson &body);
    /// Writes server fields (and any other) of a record of the organisation, unchecked; false when missing.
    bool set(const QString &orgUid, const QString &id, const RotaJson &values);
    /// False when the id is not the organisation's.
    bool remove(const QString &orgUid, const QString &id);

    /// Refuses with 409 when another record (within the store's scope) holds the same values as `made` in
    /// every one of `keys` (null matching null): `made` would repeat it. The answer names the record
    /// repeated ("detail" with `what` and its id, and "repeats_id"). Call inside the transaction that
    /// wrote `made`, so the refusal takes it back.
    void refuseRepeat(const QString &orgUid, const RotaJson &made, std::initializer_list<const char *> keys,
                      const char *what);

    /// Runs `work` (the checks that each person, client, site or shift a write names is the caller
    /// organisation's, then the write) in one transaction, which takes the write lock up front (BEGIN
    /// IMMEDIATE): a delete of what a check found cannot come between the check and the write. Every
    /// route that checks the ids a body names runs its checks and its write in here. Gives what `work`
    /// gives; a refusal `work` throws leaves nothing written.
    template<typename Work>
    static auto checkedWrite(SqlDatabase &db, Work &&work) -> std::invoke_result_t<Work &>
    {
        using Result = std::invoke_result_t<Work &>;
        if constexpr (std::is_void_v<Result>) {
            db.transaction([&] { work(); });
        } else {
            std::optional<Result> out;
            db.transaction([&] { out.emplace(work()); });
            return std::move(*out);
        }
    }

private:
    RotaJson readRow(const QSqlQuery &q) const;
    QString columns() const;

    SqlDatabase &m_db;
    const RecordKind &m_kind;
    const RecordField *m_scopeField = nullptr;
    QString m_scopeValue;
};

/// Reads the member `field.key` of `body` (present) as the store reads a body: the field's type, null
/// when nullable, the text and document bounds; refuses with 400 naming the key. For handlers of their
/// own whose keys are typed like record fields.
RotaJson readRecordField(const RecordField &field, const RotaJson &body);

/// Writes a stored column of `field` as a record gives it (null for none), for stores of their own whose queries
/// read a kind's columns beside other tables' and whose lists are written as their rows are read.
void writeStoredRecordField(JsonTextWriter &out, const RecordField &field, const QVariant &stored);

/// Records below a parent: `base` holds the named segment `param` (".../clients/{siteId}/important-dates"),
/// the kind's Server field `field` holds the parent's id, and `exists` (when set) says whether the parent
/// is the caller organisation's; when not, the routes answer 404 with `notFound`.
struct RecordParent
{
    const char *param = nullptr;
    const char *field = nullptr;
    std::function<bool(RotaServer &server, const QString &orgUid, const QString &parentId)> exists = {};
    const char *notFound = "Not found.";
};

/// Which standard operations addRecordRoutes() adds.
enum RecordOp : unsigned { List = 1, Get = 2, Create = 4, Patch = 8, Delete = 16, AllOps = 31 };

/// Adds "GET base" (list), "GET base/{idParam}", "POST base", "PATCH base/{idParam}" and
/// "DELETE base/{idParam}" for the operations in `ops`, all over `kind` in the caller's organisation.
/// Registers the kind with `server`, so its table is migrated with the server's connection. With a
/// `parent`, every operation keeps to the records of the parent the path names.
void addRecordRoutes(RouteTable &routes, RotaServer &server, const RecordKind &kind, const QString &base,
                     const char *idParam, Access access, unsigned ops = AllOps, const RecordParent &parent = {});

} // namespace backend::rota
