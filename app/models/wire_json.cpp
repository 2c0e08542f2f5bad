#include "app/models/wire_json.h"

#include "app/models/record_error.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace wire {

namespace {

const char *wireTypeName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a text";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "an integer";
    case Json::value_t::number_float:
        return "a real number";
    default:
        return "an unknown value";
    }
}

QString keyPath(const char *context, const char *key)
{
    const QString k = QString::fromUtf8(key);
    if (!context || !*context)
        return k;
    return QString::fromUtf8(context) + u'.' + k;
}

} // namespace

JsonReader::JsonReader(const Json &value, const char *context) : m_value(value), m_context(context)
{
    if (!value.is_object())
        throw RecordTypeError(QString(), keyPath(context, "") + QStringLiteral("expected a JSON object, found ")
                                             + QString::fromUtf8(wireTypeName(value)));
}

void JsonReader::fail(const char *key, const char *expected) const
{
    const Json *v = nullptr;
    const auto it = m_value.find(key);
    if (it != m_value.end())
        v = &*it;
    const QString found = v ? QString::fromUtf8(wireTypeName(*v)) : QStringLiteral("nothing");
    throw RecordTypeError(
        QString::fromUtf8(key),
        QStringLiteral("%1: expected %2, found %3").arg(keyPath(m_context, key), QString::fromUtf8(expected), found));
}

const Json *JsonReader::find(const char *key) const
{
    const auto it = m_value.find(key);
    if (it == m_value.end() || it->is_null())
        return nullptr;
    return &*it;
}

bool JsonReader::has(const char *key) const
{
    return find(key) != nullptr;
}

const Json &JsonReader::require(const char *key) const
{
    const Json *v = find(key);
    if (!v)
        fail(key, "a value");
    return *v;
}

QString JsonReader::requireString(const char *key) const
{
    const Json &v = require(key);
    if (!v.is_string())
        fail(key, "a text");
    return QString::fromStdString(v.get_ref<const std::string &>());
}

std::optional<QString> JsonReader::optString(const char *key) const
{
    if (!has(key))
        return std::nullopt;
    return requireString(key);
}

QString JsonReader::string(const char *key, const QString &fallback) const
{
    return optString(key).value_or(fallback);
}

double JsonReader::requireNumber(const char *key) const
{
    const Json &v = require(key);
    if (!v.is_number())
        fail(key, "a number");
    return v.get<double>();
}

std::optional<double> JsonReader::optNumber(const char *key) const
{
    if (!has(key))
        return std::nullopt;
    return requireNumber(key);
}

double JsonReader::number(const char *key, double fallback) const
{
    return optNumber(key).value_or(fallback);
}

namespace {

/// A JSON integer of 2^63 or more is held unsigned: it does not fit a qint64 (get<> would wrap it).
bool wireBeyondInt64(const Json &v)
{
    return v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max());
}

} // namespace

qint64 JsonReader::requireInt(const char *key) const
{
    const Json &v = require(key);
    if (!v.is_number_integer())
        fail(key, "an integer");
    if (wireBeyondInt64(v))
        fail(key, "an integer in the 64-bit range");
    return v.get<qint64>();
}

std::optional<qint64> JsonReader::optInt(const char *key) const
{
    if (!has(key))
        return std::nullopt;
    return requireInt(key);
}

qint64 JsonReader::integer(const char *key, qint64 fallback) const
{
    return optInt(key).value_or(fallback);
}

qint64 JsonReader::requireWhole(const char *key) const
{
    const Json &v = require(key);
    if (wireBeyondInt64(v))
        fail(key, "a whole number in range");
    if (v.is_number_integer())
        return v.get<qint64>();
    if (!v.is_number_float())
        fail(key, "a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
        fail(key, "a whole number in range");
    return static_cast<qint64>(std::trunc(d));
}

std::optional<qint64> JsonReader::optWhole(const char *key) const
{
    if (!has(key))
        return std::nullopt;
    return requireWhole(key);
}

qint64 JsonReader::whole(const char *key, qint64 fallback) const
{
    return optWhole(key).value_or(fallback);
}

qint64 JsonReader::requireCount(const char *key) const
{
    const Json &v = require(key);
    // Checked before the cut, so that -0.5 is refused rather than read as 0.
    if (v.is_number() && !(v.get<double>() >= 0))
        fail(key, "a count (a number not below 0)");
    return requireWhole(key);
}

qint64 JsonReader::requireIntCount(const char *key) const
{
    const qint64 n = requireInt(key);
    if (n < 0)
        fail(key, "a count (an integer not below 0)");
    return n;
}

std::optional<qint64> JsonReader::optCount(const char *key) const
{
    if (!has(key))
        return std::nullopt;
    return requireCount(key);
}

qint64 JsonReader::count(const char *key, qint64 fallback) const
{
    return optCount(key).value_or(fallback);
}

bool JsonReader::requireBool(const char *key) const
{
    const Json &v = require(key);
    if (!v.is_boolean())
        fail(key, "a boolean");
    return v.get<bool>();
}

std::optional<bool> JsonReader::optBool(const char *key) const
{
    if (!has(key))
        return std::nullopt;
    return requireBool(key);
}

bool JsonReader::boolean(const char *key, bool fallback) const
{
    return optBool(key).value_or(fallback);
}

QDate JsonReader::requireDate(const char *key) const
{
    const QString text = requireString(key);
    const auto date = parseIsoDate(text);
    if (!date)
        throw RecordFormatError(QString::fromUtf8(key),
                                QStringLiteral("%1: not an ISO 8601 date: %2").arg(keyPath(m_context, key), text));
    return *date;
}

std::optional<QDate> JsonReader::optDate(const char *key) const
{
    if (!has(key))
        return std::nullopt;
    return requireDate(key);
}

QDateTime JsonReader::requireDateTime(const char *key) const
{
    const QString text = requireString(key);
    const auto dt = parseIsoDateTime(text);
    if (!dt)
        throw RecordFormatError(QString::fromUtf8(key),
                                QStringLiteral("%1: not an ISO 8601 date-time: %2").arg(keyPath(m_context, key), text));
    return *dt;
}

std::optional<QDateTime> JsonReader::optDateTime(const char *key) const
{
    if (!has(key))
        return std::nullopt;
    return requireDateTime(key);
}

const Json &JsonReader::requireObject(const char *key) const
{
    const Json &v = require(key);
    if (!v.is_object())
        fail(key, "an object");
    return v;
}

const Json *JsonReader::optObject(const char *key) const
{
    if (!has(key))
        return nullptr;
    return &requireObject(key);
}

const Json &JsonReader::requireArray(const char *key) const
{
    const Json &v = require(key);
    if (!v.is_array())
        fail(key, "an array");
    return v;
}

const Json *JsonReader::optArray(const char *key) const
{
    if (!has(key))
        return nullptr;
    return &requireArray(key);
}

QStringList JsonReader::stringList(const char *key) const
{
    QStringList out;
    if (const Json *arr = optArray(key)) {
        out.reserve(qsizetype(arr->size()));
        for (const Json &e : *arr) {
            if (!e.is_string())
                fail(key, "an array of texts");
            out.append(QString::fromStdString(e.get_ref<const std::string &>()));
        }
    }
    return out;
}

QString toQString(const Json &value, const char *key)
{
    if (!value.is_string())
        throw RecordTypeError(QString::fromUtf8(key),
                              QStringLiteral("%1: expected a text, found %2")
                                  .arg(QString::fromUtf8(key), QString::fromUtf8(wireTypeName(value))));
    return QString::fromStdString(value.get_ref<const std::string &>());
}

std::string toStd(const QString &value)
{
    return value.toStdString();
}

std::optional<QDate> parseIsoDate(const QString &text)
{
    if (text.size() < 10)
        return std::nullopt;
    const QString head = text.left(10);
    // Digits and dashes only: QDate::fromString alone accepts signs and blanks in some fields.
    for (qsizetype i = 0; i < 10; ++i) {
        const QChar c = head.at(i);
        if ((i == 4 || i == 7) ? c != u'-' : !c.isDigit())
            return std::nullopt;
    }
    if (text.size() > 10) {
        const QChar sep = text.at(10);
        if (sep != u'T' && sep != u't' && sep != u' ')
            return std::nullopt;
        if (!parseIsoDateTime(text))
            return std::nullopt;
    }
    const QDate d = QDate::fromString(head, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // RFC 3339 (a blank may stand for the "T"), with the zone optional: without one the reading is
    // local time. Nothing around it, every separator where it belongs, hours 00 to 23.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:([Zz])|([+-])(\d{2}):(\d{2}))?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    if (m.capturedLength(4) == 0)
        return QDateTime(date, QTime(0, 0), Qt::LocalTime);
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Qt keeps milliseconds; longer fractions (microseconds from a server) are cut.
    const int millis = m.capturedLength(7) ? m.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
    const QTime time(hour, minute, second, millis);
    if (m.capturedLength(8))
        return QDateTime(date, time, Qt::UTC);
    if (m.capturedLength(9) == 0)
        return QDateTime(date, time, Qt::LocalTime);
    const int offsetHours = m.captured(10).toInt(), offsetMinutes = m.captured(11).toInt();
    if (offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    const int offset = (offsetHours * 3600 + offsetMinutes * 60) * (m.captured(9) == u"-" ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

std::optional<qint64> parseDecimal(QStringView text, bool negative)
{
    const bool minus = negative && text.startsWith(u'-');
    const QStringView digits = minus ? text.mid(1) : text;
    if (digits.isEmpty() || digits.size() > 19 || (digits.size() > 1 && digits.front() == u'0')
        || (minus && digits == u"0"))
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString formatDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString formatInstant(const QDateTime &instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString formatLocalDateTime(const QDateTime &dateTime)
{
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

Json optionalString(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

Json optionalNumber(const std::optional<double> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json optionalInt(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json optionalBool(const std::optional<bool> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json stringArray(const QStringList &values)
{
    Json out = Json::array();
    for (const QString &v : values)
        out.push_back(v.toStdString());
    return out;
}

Json parse(const QByteArray &text)
{
    Json out = Json::parse(text.constBegin(), text.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (out.is_discarded())
        throw RecordTypeError(QString(), QStringLiteral("not valid JSON"));
    return out;
}

QByteArray serialize(const Json &value)
{
    const std::string s = value.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace wire
