#include "server/rota/rota_http.h"

#include "app/models/wire_json.h"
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

RotaRefusal::RotaRefusal(int status, const QString &detail)
    : RotaRefusal(status, RotaJson{{"detail", detail.toStdString()}})
{
}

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
    return readMember(key, "a text", [&] { return wire::JsonReader(body).optString(key); });
}

std::optional<std::optional<QString>> nullableText(const RotaJson &body, const char *key)
{
    if (!body.contains(key))
        return std::nullopt;
    return readMember(key, "a text or null", [&] { return wire::JsonReader(body).optString(key); });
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
    return readMember(key, "a list of ids", [&] {
        const wire::JsonReader reader(body);
        reader.requireArray(key);
        return reader.stringList(key);
    });
}

RotaJson jsonText(const std::optional<QString> &text)
{
    return text ? RotaJson(text->toStdString()) : RotaJson();
}

RotaJson jsonSite(const QString &siteId)
{
    return siteId.isEmpty() ? RotaJson() : RotaJson{{"id", siteId.toStdString()}};
}

QString rotaNowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString rotaTodayUk()
{
    return ukWallClockOf(QDateTime::currentDateTimeUtc()).date().toString(Qt::ISODate);
}

} // namespace backend::rota
