#include "server/rota/rota_http.h"

#include "app/services/core/uk_wall_clock.h"
#include "server/rota/rota_server.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

[[noreturn]] void rotaHttpWrongType(const char *key, const char *expected)
{
    throw RotaRefusal(400, QStringLiteral("\"%1\" must be %2.").arg(QString::fromLatin1(key), QString::fromLatin1(expected)));
}

const RotaJson *rotaHttpMember(const RotaJson &body, const char *key)
{
    const auto it = body.find(key);
    return it == body.end() ? nullptr : &*it;
}

} // namespace

RotaRefusal::RotaRefusal(int status, const QString &detail)
    : RotaRefusal(status, RotaJson{{"detail", detail.toStdString()}})
{
}

RotaRefusal::RotaRefusal(int status, const RotaJson &body)
    : std::runtime_error("rota request refused"), m_status(status), m_body(QByteArray::fromStdString(body.dump()))
{
}

void requireMethod(const RotaCall &call, const char *method)
{
    if (!call.is(method))
        throw RotaRefusal(405, QStringLiteral("Method not allowed."));
}

void requireAdmin(const RotaCall &call)
{
    if (!call.caller.isAdmin)
        throw RotaRefusal(403, QStringLiteral("Only an admin can do this."));
}

RotaJson jsonObjectBody(const HttpRequest &request)
{
    if (request.body.trimmed().isEmpty())
        return RotaJson::object();
    RotaJson parsed = RotaJson::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        throw RotaRefusal(400, QStringLiteral("The request body must be a JSON object."));
    return parsed;
}

std::optional<QString> optText(const RotaJson &body, const char *key)
{
    const RotaJson *value = rotaHttpMember(body, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        rotaHttpWrongType(key, "a text");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<std::optional<QString>> nullableText(const RotaJson &body, const char *key)
{
    const RotaJson *value = rotaHttpMember(body, key);
    if (!value)
        return std::nullopt;
    if (value->is_null())
        return std::optional<QString>();
    if (!value->is_string())
        rotaHttpWrongType(key, "a text or null");
    return std::optional<QString>(QString::fromStdString(value->get<std::string>()));
}

std::optional<bool> optFlag(const RotaJson &body, const char *key)
{
    const RotaJson *value = rotaHttpMember(body, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        rotaHttpWrongType(key, "true or false");
    return value->get<bool>();
}

std::optional<std::optional<double>> nullableNumber(const RotaJson &body, const char *key)
{
    const RotaJson *value = rotaHttpMember(body, key);
    if (!value)
        return std::nullopt;
    if (value->is_null())
        return std::optional<double>();
    if (!value->is_number())
        rotaHttpWrongType(key, "a number or null");
    return std::optional<double>(value->get<double>());
}

QStringList requireTextList(const RotaJson &body, const char *key)
{
    const RotaJson *value = rotaHttpMember(body, key);
    if (!value || !value->is_array())
        rotaHttpWrongType(key, "a list of ids");
    QStringList out;
    for (const RotaJson &element : *value) {
        if (!element.is_string())
            rotaHttpWrongType(key, "a list of ids");
        out << QString::fromStdString(element.get<std::string>());
    }
    return out;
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
