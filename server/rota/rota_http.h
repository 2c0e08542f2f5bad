// What every rota-server route shares: the refusal a handler throws, the JSON body reader and the small
// answer helpers. Refusals become {"detail": ...} answers, the shape the client's error texts read.
#pragma once

#include "app/models/record_error.h"
#include "server/core/http_frame.h"

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QList>
#include <QPair>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>

namespace backend::rota {

struct StaffCaller;

using RotaJson = nlohmann::ordered_json;

/// A refusal thrown by a route handler; the server answers `status` with `body`. The plain form carries
/// {"detail": detail}; the structured form carries the given body whole (validation lists, codes).
class RotaRefusal : public std::runtime_error
{
public:
    RotaRefusal(int status, const QString &detail);
    RotaRefusal(int status, const RotaJson &body);

    int status() const { return m_status; }
    /// The answer's JSON text.
    const QByteArray &body() const { return m_body; }

private:
    int m_status;
    QByteArray m_body;
};

/// One request below "/v1/ostrail" that passed the route table's checks: the request, its caller (empty
/// on a public route), its decoded path segments below the base path and the values of the pattern's
/// named segments.
struct RotaCall
{
    const HttpRequest &request;
    const StaffCaller &caller;
    QStringList path;
    QList<QPair<QString, QString>> params;

    /// The value of the pattern's segment "{name}"; empty when the pattern has none of that name.
    QString param(const char *name) const;
};

/// The request body as a JSON object; an empty or blank body is the empty object. A body not sent as
/// JSON gets 415; one nested deeper than the route allows, or that is not a JSON object, gets 400.
RotaJson jsonObjectBody(const HttpRequest &request);

/// Runs `read` (calls on a wire::JsonReader) and turns a type or format error into the 400 refusal
/// "\"key\" must be <expected>.", the sentence every rota route answers for a value of the wrong type.
template<typename Read>
auto readMember(const char *key, const char *expected, Read &&read) -> decltype(read());
[[noreturn]] void refuseWrongType(const char *key, const char *expected);

/// Ids the server takes from outside are bounded as document ids are: at most this many bytes of UTF-8.
constexpr qsizetype kRotaMaxIdBytes = 1500;

/// The one check of every text a request brings (members of a body, in lists and documents too): control
/// characters other than tab and line breaks are refused, and a key that names an id ("..._id",
/// "..._ids") holds at most kRotaMaxIdBytes. Refuses with 400 naming the key. Passwords are left whole.
void checkBodyText(const char *key, const QString &text);
/// What checkBodyText() would refuse, as its sentence; none when the text is fine.
std::optional<QString> bodyTextFault(const char *key, const QString &text);
/// checkBodyText() over every text inside `value` (objects, lists and their members).
void checkBodyTexts(const char *key, const RotaJson &value);

/// Refuses with 422 in the validation shape ({"detail": [{"loc": ["body", key], "msg", "type"}]}): a
/// value of the right type that the field cannot hold.
[[noreturn]] void refuseFieldValue(const char *key, const QString &message);

/// Readers of one member of a body object, refusing with 400 and a sentence naming the key when the
/// value has the wrong type. "opt" readers give none for a missing or null member; "nullable" ones tell
/// a null (inner none) from a missing member (outer none).
std::optional<QString> optText(const RotaJson &body, const char *key);
std::optional<std::optional<QString>> nullableText(const RotaJson &body, const char *key);
std::optional<bool> optFlag(const RotaJson &body, const char *key);
std::optional<std::optional<double>> nullableNumber(const RotaJson &body, const char *key);
/// A list of texts; refuses when it is missing, not a list or holds anything but texts.
QStringList requireTextList(const RotaJson &body, const char *key);

/// Refuses with 400 ("Unknown field \"k\".") a member of `body` that is not among `keys`.
void refuseUnknownKeys(const RotaJson &body, std::initializer_list<const char *> keys);

/// The query value `key` as a whole number from `low` to `high` written in plain digits (no sign, blank or
/// leading zero), or `fallback` when the query does not hold the key. Refuses with 400 naming the key.
qint64 queryWhole(const HttpRequest &request, const char *key, qint64 low, qint64 high, qint64 fallback);

/// Readers of stored records and answers the server made itself (already checked when written), so they
/// never refuse. memberOr(): the member `key` of `object`, or null when `object` is not an object or does
/// not hold the key (a const lookup of a missing key is undefined). textOf(): the text `key` holds, or
/// empty when it is missing or not a text; the one-argument form reads a value itself.
const RotaJson &memberOr(const RotaJson &object, const char *key);
QString textOf(const RotaJson &object, const char *key);
QString textOf(const RotaJson &value);
/// A text as the std::string the JSON values hold.
inline std::string stdText(const QString &text)
{
    return text.toStdString();
}

/// A text or null as JSON.
RotaJson jsonText(const std::optional<QString> &text);
/// {"id": siteId}, or null without a site.
RotaJson jsonSite(const QString &siteId);

/// The rota server's reading of the time: the application's one clock (tests set it with `ScopedAppClock`). Every
/// business rule that asks "now" or "today" reads it here; sign-in tokens keep the real clock.
QDateTime rotaNow();

/// Now as UTC ISO 8601 with milliseconds and "Z".
QString rotaNowText();
/// Today's date on the UK wall clock, "yyyy-MM-dd".
QString rotaTodayUk();

template<typename Read>
auto readMember(const char *key, const char *expected, Read &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const RecordError &) {
        refuseWrongType(key, expected);
    }
}

} // namespace backend::rota
