/*
 * Turns a request's body and query into checked values, and builds the JSON and time texts that go
 * into answers. Bad input ends in a thrown RotaRefusal holding the status and the finished JSON
 * body, so callers get a usable value or no return at all. A body is first read as an object by
 * jsonObjectBody; the field readers then take members from it by key and pass texts through
 * checkBodyText. The key matters to that check, because it decides which rules a text must meet.
 */
#include "server/rota/rota_http.h"

#include "app/models/wire_json.h"
#include "app/base/app_clock.h"
#include "app/services/core/uk_wall_clock.h"
#include "server/core/json_input.h"
#include "server/rota/rota_server.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace backend::rota {

void refuseWrongType(const char *key, const char *expected)
{
    throw RotaRefusal(
        400, QStringLiteral("\"%1\" must be %2.").arg(QString::fromLatin1(key), QString::fromLatin1(expected)));
}

namespace {

// Matches by suffix with the underscore: "staff_id" and "shift_ids" count, "paid" and "staffId" do
// not.
bool rotaNamesIds(const char *key)
{
    const QLatin1String name(key);
    return name == QLatin1String("id") || name.endsWith(QLatin1String("_id")) || name.endsWith(QLatin1String("_ids"));
}

} // namespace

std::optional<QString> bodyTextFault(const char *key, const QString &text)
{
    // A password is a secret checked against its hash, never shown: whatever it holds is compared whole.
    if (QLatin1String(key).contains(QLatin1String("password")))
        return std::nullopt;
    // Refuses DEL and U+0080 to U+009F as well as the codes below U+0020; tab and line breaks
    // pass, so notes may run over several lines.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r')
            return QStringLiteral("\"%1\" must not hold control characters.").arg(QString::fromLatin1(key));
    // The limit counts UTF-8 bytes, not characters: an "é" uses two of them.
    if (rotaNamesIds(key) && text.toUtf8().size() > kRotaMaxIdBytes)
        return QStringLiteral("\"%1\" must be at most %2 bytes.").arg(QString::fromLatin1(key)).arg(kRotaMaxIdBytes);
    return std::nullopt;
}

void checkBodyText(const char *key, const QString &text)
{
    if (const auto fault = bodyTextFault(key, text))
        throw RotaRefusal(400, *fault);
}

// Nested texts and member names are all judged under the outer `key`, not under the member that
// holds them. An outer key ending in "_ids" therefore caps the length of everything inside it.
void checkBodyTexts(const char *key, const RotaJson &value)
{
    // A walk with a stack of its own: the value's depth is the reader's to bound, not this one's.
    std::vector<const RotaJson *> pending = {&value};
    while (!pending.empty()) {
        const RotaJson *v = pending.back();
        pending.pop_back();
        if (v->is_string()) {
            checkBodyText(key, QString::fromStdString(v->get_ref<const std::string &>()));
        } else if (v->is_object()) {
            for (auto it = v->begin(); it != v->end(); ++it) {
                checkBodyText(key, QString::fromStdString(it.key()));
                pending.push_back(&it.value());
            }
        } else if (v->is_array()) {
            for (const RotaJson &e : *v)
                pending.push_back(&e);
        }
    }
}

// Here "detail" is a list with one item that locates the field, whereas refusals built from a
// plain text carry "detail" as a string.
void refuseFieldValue(const char *key, const QString &message)
{
    RotaJson item = RotaJson::object();
    item["loc"] = RotaJson::array({"body", key});
    item["msg"] = message.toStdString();
    item["type"] = "value_error";
    throw RotaRefusal(422, RotaJson{{"detail", RotaJson::array({item})}});
}

RotaRefusal::RotaRefusal(int status, const QString &detail)
    : RotaRefusal(status, RotaJson{{"detail", detail.toStdString()}})
{
}

// The body is serialised here, once; what() gives only the fixed text, so the real reason must be
// read from the body.
RotaRefusal::RotaRefusal(int status, const RotaJson &body)
    : std::runtime_error("rota request refused")
    , m_status(status)
    , m_body(QByteArray::fromStdString(body.dump()))
{
}

QString RotaCall::param(const char *name) const
{
    for (const auto &[key, value] : params)
        if (key == QLatin1String(name))
            return value;
    return {};
}

RotaJson jsonObjectBody(const HttpRequest &request)
{
    // Tested before the content type, so a request with no body, or only whitespace, needs no
    // header and reads as {}.
    if (request.body.trimmed().isEmpty())
        return RotaJson::object();
    if (!isJsonContentType(request.header("Content-Type")))
        throw RotaRefusal(415, QStringLiteral("The request body must be sent as application/json."));
    JsonFault fault = JsonFault::None;
    RotaJson parsed = readJsonBody(request, &fault);
    if (fault == JsonFault::TooDeep)
        throw RotaRefusal(400, jsonTooDeepText(request.maxJsonDepth));
    if (!parsed.is_object())
        throw RotaRefusal(400, QStringLiteral("The request body must be a JSON object."));
    return parsed;
}

std::optional<QString> optText(const RotaJson &body, const char *key)
{
    auto text = readMember(key, "a text", [&] { return wire::JsonReader(body).optString(key); });
    if (text)
        checkBodyText(key, *text);
    return text;
}

// Three outcomes: an empty outer optional means the key is absent, an empty inner one means it is
// there without a text, otherwise the text. An update can so tell "leave alone" from "clear".
std::optional<std::optional<QString>> nullableText(const RotaJson &body, const char *key)
{
    if (!body.contains(key))
        return std::nullopt;
    auto text = readMember(key, "a text or null", [&] { return wire::JsonReader(body).optString(key); });
    if (text)
        checkBodyText(key, *text);
    return text;
}

std::optional<bool> optFlag(const RotaJson &body, const char *key)
{
    return readMember(key, "true or false", [&] { return wire::JsonReader(body).optBool(key); });
}

std::optional<std::optional<double>> nullableNumber(const RotaJson &body, const char *key)
{
    if (!body.contains(key))
        return std::nullopt;
    return readMember(key, "a number or null", [&] { return wire::JsonReader(body).optNumber(key); });
}

QStringList requireTextList(const RotaJson &body, const char *key)
{
    const QStringList ids = readMember(key, "a list of ids", [&] {
        const wire::JsonReader reader(body);
        reader.requireArray(key);
        return reader.stringList(key);
    });
    for (const QString &id : ids)
        checkBodyText(key, id);
    return ids;
}

// `body` must be an object, since key() throws on an array's iterator. Names are compared exactly,
// case included.
void refuseUnknownKeys(const RotaJson &body, std::initializer_list<const char *> keys)
{
    for (auto it = body.begin(); it != body.end(); ++it) {
        bool known = false;
        for (const char *key : keys)
            known = known || it.key() == key;
        if (!known)
            throw RotaRefusal(400,
                              QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key()).left(100)));
    }
}

// The fallback is for an absent key only and is not held to the range. With low 1 and high 50,
// "51" is refused, not clamped.
qint64 queryWhole(const HttpRequest &request, const char *key, qint64 low, qint64 high, qint64 fallback)
{
    const QString name = QLatin1String(key);
    if (!request.hasQuery(name))
        return fallback;
    const auto n = wire::parseDecimal(request.queryValue(name), low < 0);
    if (!n || *n < low || *n > high)
        throw RotaRefusal(400,
                          QStringLiteral("\"%1\" must be a whole number from %2 to %3.").arg(name).arg(low).arg(high));
    return *n;
}

// Gives a shared null for a missing key or a non-object, so lookups can be chained. The reference
// otherwise points into `object`, which must outlive it.
const RotaJson &memberOr(const RotaJson &object, const char *key)
{
    static const RotaJson none;
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// No conversion: the number 5 gives a null QString, not "5".
QString textOf(const RotaJson &value)
{
    return value.is_string() ? QString::fromStdString(value.get_ref<const std::string &>()) : QString();
}

QString textOf(const RotaJson &object, const char *key)
{
    return textOf(memberOr(object, key));
}

// An empty but present text stays "", only an absent one becomes null.
RotaJson jsonText(const std::optional<QString> &text)
{
    return text ? RotaJson(text->toStdString()) : RotaJson();
}

RotaJson jsonSite(const QString &siteId)
{
    return siteId.isEmpty() ? RotaJson() : RotaJson{{"id", siteId.toStdString()}};
}

QDateTime rotaNow()
{
    return AppClock::nowUtc();
}

// Milliseconds are written even when zero, which keeps the width fixed and text order equal to
// time order.
QString rotaNowText()
{
    return rotaNow().toString(Qt::ISODateWithMs);
}

// The UK day can be ahead of the UTC one: in summer, 23:30 UTC on 30 June is already 1 July.
QString rotaTodayUk()
{
    return ukWallClockOf(rotaNow()).date().toString(Qt::ISODate);
}

} // namespace backend::rota
