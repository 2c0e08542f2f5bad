// The one reader of wire JSON: every server record's fromJson is a short table of calls on JsonReader.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace wire {

using Json = nlohmann::ordered_json;

/// Reads the keys of one JSON object. Every accessor throws RecordTypeError naming the key when a required
/// key is missing or null, or when a value present has the wrong type, and RecordFormatError when a date
/// text is not ISO 8601. The `opt*` accessors give none for a missing or null key; the accessors with a
/// fallback give the fallback for a missing or null key. The reader does not own the object.
class JsonReader
{
public:
    /// Throws RecordTypeError when `value` is not an object. `context` prefixes messages (a record name).
    explicit JsonReader(const Json &value, const char *context = "");

    bool has(const char *key) const;         ///< present and not null
    const Json *find(const char *key) const; ///< present and not null, else nullptr

    QString requireString(const char *key) const;
    std::optional<QString> optString(const char *key) const;
    QString string(const char *key, const QString &fallback = {}) const;

    /// Any JSON number as a real.
    double requireNumber(const char *key) const;
    std::optional<double> optNumber(const char *key) const;
    double number(const char *key, double fallback) const;

    /// A JSON integer only: 1.0 is refused.
    qint64 requireInt(const char *key) const;
    std::optional<qint64> optInt(const char *key) const;
    qint64 integer(const char *key, qint64 fallback) const;

    /// Any JSON number cut to a whole number (950.7 gives 950).
    qint64 requireWhole(const char *key) const;
    std::optional<qint64> optWhole(const char *key) const;
    qint64 whole(const char *key, qint64 fallback) const;

    /// How many of something: any JSON number not below 0, cut to a whole number as requireWhole does
    /// (3.7 gives 3; -1 and -0.5 fail).
    qint64 requireCount(const char *key) const;
    std::optional<qint64> optCount(const char *key) const;
    qint64 count(const char *key, qint64 fallback) const;
    /// A count that must be a JSON integer, as requireInt (3.0 fails too).
    qint64 requireIntCount(const char *key) const;

    bool requireBool(const char *key) const;
    std::optional<bool> optBool(const char *key) const;
    bool boolean(const char *key, bool fallback) const;

    /// "yyyy-MM-dd" (a longer ISO 8601 date-time text gives its date part).
    QDate requireDate(const char *key) const;
    std::optional<QDate> optDate(const char *key) const;

    /// ISO 8601 date-time: without a zone it is local time, with "Z" or an offset that instant.
    QDateTime requireDateTime(const char *key) const;
    std::optional<QDateTime> optDateTime(const char *key) const;

    const Json &requireObject(const char *key) const;
    const Json *optObject(const char *key) const;
    const Json &requireArray(const char *key) const;
    const Json *optArray(const char *key) const;

    /// A list of texts; missing or null gives an empty list; a non-text element fails.
    QStringList stringList(const char *key) const;

    const Json &json() const { return m_value; }

private:
    [[noreturn]] void fail(const char *key, const char *expected) const;
    const Json &require(const char *key) const;

    const Json &m_value;
    const char *m_context;
};

// --- conversions shared by readers and writers --------------------------------------------------

/// Throws RecordTypeError (with `key`) when `value` is not a text.
QString toQString(const Json &value, const char *key = "");
std::string toStd(const QString &value);

/// Parses ISO 8601 "yyyy-MM-dd" (or the date part of a date-time). None when malformed.
std::optional<QDate> parseIsoDate(const QString &text);
/// Parses an RFC 3339 date-time ("T", "t" or a blank between date and time; seconds required; up to nine
/// fraction digits, kept to milliseconds) whose zone ("Z" or "+hh:mm") may be left out: then it is local
/// time. A bare "yyyy-MM-dd" is local midnight. None when malformed, padded or out of range (24:00).
std::optional<QDateTime> parseIsoDateTime(const QString &text);

/// A whole number written as plain decimal digits: no sign, blank or leading zero ("0", "42"); with
/// `negative`, a leading "-" is allowed too ("-7", not "-0"). None when malformed or beyond 64 bits.
std::optional<qint64> parseDecimal(QStringView text, bool negative = false);

/// "yyyy-MM-dd" of the date's own calendar fields.
QString formatDate(const QDate &date);
/// UTC ISO 8601 with milliseconds and "Z", as instants travel to the server.
QString formatInstant(const QDateTime &instant);
/// Local date-time with milliseconds and no zone designator.
QString formatLocalDateTime(const QDateTime &dateTime);

/// Writes a text, or null for none.
Json optionalString(const std::optional<QString> &value);
Json optionalNumber(const std::optional<double> &value);
Json optionalInt(const std::optional<qint64> &value);
Json optionalBool(const std::optional<bool> &value);
Json stringArray(const QStringList &values);

/// Parses a JSON text; throws RecordTypeError when it is not valid JSON.
Json parse(const QByteArray &text);
QByteArray serialize(const Json &value);

} // namespace wire
