/*
 * Reads and writes wire JSON. JsonReader checks the members of one object by type and throws
 * errors that name the key; its opt and fallback readers test for presence and then go through the
 * matching require reader, so a wrong type throws there too. Free functions parse and format
 * dates, whole numbers and optional values. For long lists, readListRows runs ListTextScanner over
 * the bytes; its events let ListRowsSax build one tree per row for the callback, so the whole list
 * is not held as a tree. The key search position and the local-time memo are kept per thread.
 */
#include "app/models/wire_json.h"

#include "app/models/record_error.h"
#include "app/models/wire_list_reader.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wire {

namespace {

// Words for the "found ..." half of error messages. Signed and unsigned integers read alike,
// because the difference lies in how the parser stores them, not in the text sent.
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

// Context "OpenShiftModel" and key "id" give "OpenShiftModel.id"; a null or empty context gives
// the key alone.
QString keyPath(const char *context, const char *key)
{
    const QString k = QString::fromUtf8(key);
    if (!context || !*context)
        return k;
    return QString::fromUtf8(context) + u'.' + k;
}

} // namespace

// The object check is made once, here. The readers rely on it: find takes the members by get_ref,
// which throws the library's own error for any other type.
JsonReader::JsonReader(const Json &value, const char *context) : m_value(value), m_context(context)
{
    if (!value.is_object())
        throw RecordTypeError(QString(), keyPath(context, "") + QStringLiteral("expected a JSON object, found ")
                                             + QString::fromUtf8(wireTypeName(value)));
}

// Throws on every path, and the callers count on that: they use the value straight after their
// check. The key is looked up with the library's find, since the reader's own find hides null; so
// a null member is reported as "found null" and an absent one as "found nothing".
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
    // The same answer as m_value.find(key) (keys of an object are unique), looked for once round from
    // just after the key found last on this thread: records read their keys mostly in the order the
    // server writes them, so a row of 25 keys is read in one pass instead of 25 searches from the start.
    thread_local std::size_t next = 0;
    // The members of an ordered_json object lie in a vector in insertion order, which is what
    // allows starting at an index.
    const Json::object_t &members = m_value.get_ref<const Json::object_t &>();
    const std::size_t count = members.size();
    const std::string_view name(key);
    // `next` may stem from another object, so it is just a hint: it is checked against this
    // object's count, and `count` steps with wrap-around visit each member once. With keys a, b, c
    // and next = 1, asking for "c" looks at 1 and 2 and leaves next = 3; the following search
    // starts at 0 again.
    for (std::size_t step = 0, i = next < count ? next : 0; step < count; ++step, i = i + 1 < count ? i + 1 : 0) {
        const auto &[memberKey, value] = members.begin()[std::ptrdiff_t(i)];
        if (memberKey.size() == name.size() && std::memcmp(memberKey.data(), name.data(), name.size()) == 0) {
            next = i + 1;
            // A null member counts as absent for each reader built on this one: required keys
            // fail, optional ones give none or their fallback.
            return value.is_null() ? nullptr : &value;
        }
    }
    return nullptr;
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
    // The type is tested first because get_ref would otherwise throw the library's error, which
    // does not name the key.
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
    // Integers pass as well. Beyond 2^53 the conversion to double may round, so large whole
    // numbers belong with requireInt.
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
    // 9223372036854775807 still fits; 9223372036854775808 is the first value refused.
    return v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max());
}

} // namespace

qint64 JsonReader::requireInt(const char *key) const
{
    const Json &v = require(key);
    // True for signed and unsigned integers but not for reals, so 5.0 is refused here while
    // requireWhole takes it.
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

// Takes integers as they are and cuts reals towards zero: 3.9 gives 3 and -3.9 gives -3.
qint64 JsonReader::requireWhole(const char *key) const
{
    const Json &v = require(key);
    // Must come before the integer branch, which also matches unsigned values too large for a
    // qint64.
    if (wireBeyondInt64(v))
        fail(key, "a whole number in range");
    if (v.is_number_integer())
        return v.get<qint64>();
    if (!v.is_number_float())
        fail(key, "a number");
    const double d = v.get<double>();
    // The bound lies a little under 2^63 (about 9.22e18), so the cast below cannot overflow, which
    // would be undefined behaviour. Infinities and NaN are refused here too.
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

// Reads 2.7 as 2. The negated comparison also refuses NaN, and a value that is no number skips it
// and is reported by requireWhole.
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
    // Two kinds of error leave this method: a value that is not a text has already thrown
    // RecordTypeError, while a text that is no date throws RecordFormatError with the text in its
    // message.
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

// Null stands for a missing key and for a JSON null; a value of another type throws, so a caller
// needs to test the pointer and nothing more.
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
            // One element that is not a text, null included, refuses the whole list rather than
            // leaving a gap in it. A missing key gives an empty list.
            if (!e.is_string())
                fail(key, "an array of texts");
            out.append(QString::fromStdString(e.get_ref<const std::string &>()));
        }
    }
    return out;
}

namespace {

// The conversions remembered on one thread. They are used while `depth`, the number of
// LocalTimeMemo objects alive on that thread, is above 0.
struct LocalTimeMemoState
{
    int depth = 0;
    QHash<qint64, QDateTime> local; ///< by milliseconds since the epoch
};

LocalTimeMemoState &localTimeMemoState()
{
    // One state per thread, so no lock is needed; a LocalTimeMemo must therefore be destroyed on
    // the thread that made it.
    thread_local LocalTimeMemoState state;
    return state;
}

} // namespace

LocalTimeMemo::LocalTimeMemo()
{
    ++localTimeMemoState().depth;
}

LocalTimeMemo::~LocalTimeMemo()
{
    LocalTimeMemoState &state = localTimeMemoState();
    // Memos may nest: an inner one leaves the entries in place and the outermost clears them.
    // Entries kept longer could be wrong after the system's time zone changes.
    if (--state.depth == 0)
        state.local.clear();
}

QDateTime toLocalTime(const QDateTime &instant)
{
    LocalTimeMemoState &state = localTimeMemoState();
    // A local time already is one: Qt hands it back as it is, which the memo must not stand in for.
    if (state.depth == 0 || !instant.isValid() || instant.timeSpec() == Qt::LocalTime)
        return instant.toLocalTime();
    // Keyed by the instant, not by how it is written: 10:00 at +02:00 and 08:00 UTC share one
    // entry.
    const qint64 at = instant.toMSecsSinceEpoch();
    const auto known = state.local.constFind(at);
    if (known != state.local.cend())
        return *known;
    // A bound on what one read keeps: a list of distinct instants beyond it converts each afresh.
    constexpr qsizetype kMaxRemembered = 1 << 16;
    QDateTime local = instant.toLocalTime();
    // Nothing is evicted at the bound of 65536; the entries already there go on being found.
    if (state.local.size() < kMaxRemembered)
        state.local.insert(at, local);
    return local;
}

// The counterpart of requireString for a value already in hand; `key` serves the error alone.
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

namespace {

/// The value of the `count` ASCII digits at `at`, or -1 when one of them is not a digit.
int wireDigits(QStringView text, qsizetype at, qsizetype count)
{
    // No bounds are tested here: callers check the length first. "2024" builds up as 2, 20, 202,
    // 2024.
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

// Gives the calendar date as written, without converting by zone: "2024-03-01T23:30:00Z" is 1
// March wherever it is read.
std::optional<QDate> parseIsoDate(const QString &text)
{
    if (text.size() < 10)
        return std::nullopt;
    const QStringView t(text);
    // ASCII digits and dashes only: QDate::fromString alone accepts signs and blanks in some fields.
    if (t[4] != u'-' || t[7] != u'-')
        return std::nullopt;
    const int year = wireDigits(t, 0, 4), month = wireDigits(t, 5, 2), day = wireDigits(t, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    if (text.size() > 10) {
        const QChar sep = text.at(10);
        if (sep != u'T' && sep != u't' && sep != u' ')
            return std::nullopt;
        // The part after the date must be valid too, though its value is dropped:
        // "2024-03-01T25:00:00" gives none.
        if (!parseIsoDateTime(text))
            return std::nullopt;
    }
    // The digits may still name no real day: 30 February ends here.
    const QDate d(year, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // RFC 3339 (a blank may stand for the "T"), with the zone optional: without one the reading is
    // local time. Nothing around it, every separator where it belongs, hours 00 to 23. Read by hand:
    // long lists carry thousands of these, and a regular expression's captures cost more than the rest
    // of a row.
    const QStringView t(text);
    const qsizetype n = t.size();
    // The length test stands first because the tests after it index into the text.
    if (n < 10 || t[4] != u'-' || t[7] != u'-')
        return std::nullopt;
    const int year = wireDigits(t, 0, 4), month = wireDigits(t, 5, 2), day = wireDigits(t, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    // A date alone is taken as the start of that day in local time.
    if (n == 10)
        return QDateTime(date, QTime(0, 0), Qt::LocalTime);
    const char16_t sep = t[10].unicode();
    // n < 19 must be tested before t[13] and t[16] are read; 19 is the length of
    // "2024-03-01T10:20:30".
    if ((sep != u'T' && sep != u't' && sep != u' ') || n < 19 || t[13] != u':' || t[16] != u':')
        return std::nullopt;
    const int hour = wireDigits(t, 11, 2), minute = wireDigits(t, 14, 2), second = wireDigits(t, 17, 2);
    if (hour < 0 || minute < 0 || second < 0 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    qsizetype at = 19;
    int millis = 0;
    if (at < n && t[at] == u'.') {
        const qsizetype first = ++at;
        // Reads at most nine digits. A tenth stays at `at`, where it is taken for a zone and
        // refused, so an overlong fraction gives none rather than being cut.
        while (at < n && at - first < 9 && t[at] >= u'0' && t[at] <= u'9')
            ++at;
        const qsizetype digits = at - first;
        // A point needs at least one digit after it. Short fractions are then filled up with
        // zeros: ".5" gives 500 milliseconds, and ".123456" gives 123.
        if (digits == 0)
            return std::nullopt;
        // Qt keeps milliseconds; longer fractions (microseconds from a server) are cut.
        for (qsizetype i = 0; i < 3; ++i)
            millis = millis * 10 + (i < digits ? t[first + i].unicode() - u'0' : 0);
    }
    const QTime time(hour, minute, second, millis);
    if (at == n)
        return QDateTime(date, time, Qt::LocalTime);
    const char16_t zone = t[at].unicode();
    // The zone letter must be the last character; anything after it, even a blank, gives none.
    if ((zone == u'Z' || zone == u'z') && at + 1 == n)
        return QDateTime(date, time, Qt::UTC);
    // An offset such as "+05:30" is exactly six characters. Comparing the length first keeps t[at
    // + 3] and the digit reads inside the text.
    if ((zone != u'+' && zone != u'-') || at + 6 != n || t[at + 3] != u':')
        return std::nullopt;
    const int offsetHours = wireDigits(t, at + 1, 2), offsetMinutes = wireDigits(t, at + 4, 2);
    if (offsetHours < 0 || offsetMinutes < 0 || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    // "-03:30" is 3 * 3600 + 30 * 60 = 12600 seconds, negated to -12600. The sign covers the
    // minutes as well as the hours.
    const int offset = (offsetHours * 3600 + offsetMinutes * 60) * (zone == u'-' ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

// Accepts just the plain form in which a number would be printed, so a text that passes equals its
// value written out again. Leading zeros, "+5", "-0" and blanks give none; a minus is allowed if
// `negative` is set.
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
    // Nineteen digits can still exceed 64 bits, as 9999999999999999999 does; the conversion
    // reports that through `ok`. The lowest value, -9223372036854775808, passes when a minus is
    // allowed.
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
    // The "Z" is fixed text in the format, so the conversion to UTC has to come first: 10:00 at
    // +02:00 is written as 08:00:00.000Z.
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString formatLocalDateTime(const QDateTime &dateTime)
{
    // Written without a zone, which parseIsoDateTime reads as local time. The text gives back the
    // same instant only where reader and writer share a time zone.
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

// None becomes an explicit null instead of leaving the key out; the three functions after this one
// do the same for their types.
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
    // Made as an array from the start, so an empty list is written as [] and not as null.
    Json out = Json::array();
    for (const QString &v : values)
        out.push_back(v.toStdString());
    return out;
}

Json parse(const QByteArray &text)
{
    // With exceptions off, the library marks the result as discarded; the check below turns that
    // into the error type the record readers use, with an empty key because no member is at fault.
    Json out = Json::parse(text.constBegin(), text.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (out.is_discarded())
        throw RecordTypeError(QString(), QStringLiteral("not valid JSON"));
    return out;
}

QByteArray serialize(const Json &value)
{
    // Writes compact text. dump throws when a text in the tree is not valid UTF-8.
    const std::string s = value.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

// --- lists read row by row ----------------------------------------------------------------------

namespace {

using ListJson = nlohmann::ordered_json;

/// The parser's events turned into one tree per element of the top array. Each value goes where the
/// parser's own tree builder would put it (a repeated key keeps its last value), so a row reads the same
/// as the same element of the whole list parsed at once.
class ListRowsSax
{
public:
    using number_integer_t = ListJson::number_integer_t;
    using number_unsigned_t = ListJson::number_unsigned_t;
    using number_float_t = ListJson::number_float_t;
    using string_t = ListJson::string_t;
    using binary_t = ListJson::binary_t;

    // Both arguments are held by reference, so they must outlive this object; in readListRows they
    // are the caller's and do.
    ListRowsSax(const std::function<void(const ListJson &)> &row, const ListLimits &limits)
        : m_row(row)
        , m_limits(limits)
    {
    }

    bool null() { return scalar(ListJson(nullptr), "null"); }
    bool boolean(bool value) { return scalar(ListJson(value), "boolean"); }
    bool number_integer(number_integer_t value) { return scalar(ListJson(value), "number"); }
    bool number_unsigned(number_unsigned_t value) { return scalar(ListJson(value), "number"); }
    bool number_float(number_float_t value, const string_t &) { return scalar(ListJson(value), "number"); }
    // Moves the text out of the scanner's buffer. That is fine because the scanner clears the
    // buffer before it reads the next text.
    bool string(string_t &value) { return scalar(ListJson(std::move(value)), "string"); }
    bool binary(binary_t &) { return true; } // JSON text has no binary values

    bool start_object(std::size_t) { return open(ListJson::value_t::object, "object"); }
    bool start_array(std::size_t) { return open(ListJson::value_t::array, "array"); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &name)
    {
        // While skipping, nothing is put on m_stack, so back() below would be undefined.
        if (m_skipping)
            return true;
        // Finds the member or creates it as null. The pointer is good until the object gains
        // another key, and the value that follows is placed before that can happen. A repeated key
        // finds its first slot again and is overwritten there.
        m_slot = &(*m_stack.back())[std::move(name)];
        return true;
    }

    // Returns false so that the scanner can hand it straight on as "stop reading".
    bool malformed(std::string message)
    {
        m_fault = ListFault::Malformed;
        m_message = std::move(message);
        return false;
    }

    /// Set once the parser stopped early or the top was not an array.
    std::optional<ListFault> fault() const { return m_fault; }
    const std::string &message() const { return m_message; }
    const char *topType() const { return m_topType; }

private:
    // Depth 0: the top value; 1: inside the list (a row starts here); deeper: inside a row.
    bool scalar(ListJson value, const char *type)
    {
        if (m_depth == 0) {
            m_topType = type; // a lone scalar is not a list
            return true;
        }
        // Must precede the row test: the members of a top object are at depth 1 as well and would
        // be delivered as rows.
        if (m_skipping)
            return true;
        // A scalar directly in the list is a row of its own: [1, 2] calls the row function twice.
        if (m_depth == 1)
            return deliver(value);
        place(std::move(value));
        return true;
    }

    bool open(ListJson::value_t kind, const char *type)
    {
        // Counted before the test and also while skipping. The scanner's value() calls itself once
        // for each container it opens, so this limit bounds the call stack too. With maxDepth 2, a
        // list of flat objects passes and a list inside one of them stops the read.
        if (++m_depth > m_limits.maxDepth) {
            m_fault = ListFault::TooDeep;
            m_message = "the list is nested deeper than " + std::to_string(m_limits.maxDepth) + " levels";
            return false;
        }
        if (m_depth == 1) {
            m_topType = type;
            m_skipping = kind != ListJson::value_t::array; // read to the end, then refused as not a list
            return true;
        }
        if (m_skipping)
            return true;
        if (m_depth == 2) {
            // Each row reuses this member, so the reference given to the row function holds just
            // for that call; what is needed later must be copied.
            m_current = ListJson(kind);
            // Room for as many keys as the row before had: an object's members are pairs with a constant
            // key, so every growth of the vector copies the members made so far, values and all.
            if (kind == ListJson::value_t::object)
                m_current.get_ref<ListJson::object_t &>().reserve(m_lastRowKeys);
            m_stack.push_back(&m_current);
        } else {
            // The new container is built inside its parent, and its address goes on the stack. The
            // address stays valid because the parent gains no further element until this child has
            // closed.
            m_stack.push_back(place(ListJson(kind)));
        }
        return true;
    }

    bool close()
    {
        // `depth` is the level being closed. The top list and skipped containers were not pushed,
        // so they must not be popped.
        const int depth = m_depth--;
        if (m_skipping || depth == 1)
            return true;
        m_stack.pop_back();
        if (depth == 2) {
            // Capped at 256, so that one very wide row does not make the rows after it reserve as
            // much.
            if (m_current.is_object())
                m_lastRowKeys = std::min<std::size_t>(m_current.size(), 256);
            return deliver(m_current);
        }
        return true;
    }

    /// Puts `value` into the innermost open array or object; gives where it went.
    ListJson *place(ListJson value)
    {
        ListJson &parent = *m_stack.back();
        // In an array the value goes to the end; in an object it goes to the slot that the last
        // key() call prepared.
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *m_slot = std::move(value);
        return m_slot;
    }

    bool deliver(const ListJson &value)
    {
        // Counted before the call: with maxRows 3 the fourth row is refused, but three have
        // already reached the row function.
        if (++m_rows > m_limits.maxRows) {
            m_fault = ListFault::TooBig;
            m_message = "the list has more than " + std::to_string(m_limits.maxRows) + " rows";
            return false;
        }
        m_row(value);
        return true;
    }

    const std::function<void(const ListJson &)> &m_row;
    const ListLimits &m_limits;
    int m_depth = 0;
    qsizetype m_rows = 0;
    // Set when the top value is an object. Its content is still scanned for errors, but no tree is
    // built and no row delivered.
    bool m_skipping = false;
    ListJson m_current;
    std::size_t m_lastRowKeys = 0;
    // The open containers of the current row, outermost first, beginning with m_current; empty
    // between rows.
    std::vector<ListJson *> m_stack;
    ListJson *m_slot = nullptr;
    const char *m_topType = "null";
    std::optional<ListFault> m_fault;
    std::string m_message;
};

/// The JSON grammar over the bytes, handing events to ListRowsSax as nlohmann's parser does, with the
/// same values: whitespace is blank, tab, line feed and carriage return; a leading UTF-8 byte order mark
/// is skipped; texts are checked as UTF-8 (RFC 3629) and their escapes decoded, a surrogate pair into one
/// character; a number without fraction or exponent is unsigned when not negative, else signed, and a
/// real when it does not fit (or has a fraction or exponent), read in the C locale. A text without
/// escapes is copied in runs, not byte by byte: most of a list's bytes are texts.
class ListTextScanner
{
public:
    // Bytes are handled as unsigned, since a plain char may be signed and comparisons such as c >=
    // 0x80 would then fail. The range is not copied and must stay alive during the scan.
    ListTextScanner(const char *begin, const char *end, ListRowsSax &sax)
        : m_at(reinterpret_cast<const unsigned char *>(begin))
        , m_end(reinterpret_cast<const unsigned char *>(end))
        , m_sax(sax)
    {
    }

    /// False when the text is malformed (the handler was told) or the handler stopped the read.
    bool run()
    {
        if (m_end - m_at >= 3 && m_at[0] == 0xEF && m_at[1] == 0xBB && m_at[2] == 0xBF)
            m_at += 3;
        else if (m_at < m_end && *m_at == 0xEF)
            return fail("a byte order mark cut short");
        // Each open container: true for an object. After a value inside one, a comma or its end follows.
        std::vector<bool> open;
        open.reserve(16);
        // value() opens containers and reads on to the first scalar or empty container; the loop
        // then handles what may follow a finished value. For [1,{"a":2}] the first call opens the
        // list and reads 1, the comma leads to a second that opens the object and reads "a" and 2,
        // and the two closing brackets empty `open`.
        if (!value(open))
            return false;
        while (!open.empty()) {
            skipBlanks();
            if (m_at == m_end)
                return fail("the text ends inside a list or object");
            const unsigned char c = *m_at++;
            const bool object = open.back();
            if (c == ',') {
                // After a comma another key or value must follow, so a trailing comma as in [1,]
                // fails in value().
                if (object && !key())
                    return false;
                if (!value(open))
                    return false;
            } else if (c == (object ? '}' : ']')) {
                open.pop_back();
                if (!(object ? m_sax.end_object() : m_sax.end_array()))
                    return false;
            } else {
                return fail(object ? "a comma or } expected" : "a comma or ] expected");
            }
        }
        // Blanks may follow the value, but a second value or any other text makes the whole input
        // malformed.
        skipBlanks();
        if (m_at != m_end)
            return fail("text after the end of the value");
        return true;
    }

private:
    bool fail(const char *what) { return m_sax.malformed(std::string("not valid JSON: ") + what); }

    void skipBlanks()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    /// A key and its colon, inside an object.
    bool key()
    {
        skipBlanks();
        if (m_at == m_end || *m_at != '"')
            return fail("a key expected");
        ++m_at;
        if (!text())
            return false;
        // The handler may move m_text away; it is not read again before text() refills it.
        if (!m_sax.key(m_text))
            return false;
        skipBlanks();
        if (m_at == m_end || *m_at != ':')
            return fail("a colon expected");
        ++m_at;
        return true;
    }

    /// One value; an array or object is opened (its first key read) and left on `open`.
    bool value(std::vector<bool> &open)
    {
        skipBlanks();
        if (m_at == m_end)
            return fail("a value expected");
        const unsigned char c = *m_at;
        switch (c) {
        case '{':
        case '[': {
            ++m_at;
            const bool object = c == '{';
            // The largest size_t is the library's mark for an unknown number of elements.
            if (!(object ? m_sax.start_object(std::size_t(-1)) : m_sax.start_array(std::size_t(-1))))
                return false;
            skipBlanks();
            // An empty container is closed at once and stays off `open`, because run() expects a
            // comma or an end after a first value in whatever is listed there.
            if (m_at < m_end && *m_at == (object ? '}' : ']')) {
                ++m_at;
                return object ? m_sax.end_object() : m_sax.end_array();
            }
            open.push_back(object);
            if (object)
                return key() && value(open);
            return value(open);
        }
        case '"':
            ++m_at;
            return text() && m_sax.string(m_text);
        case 't':
            return word("true") && m_sax.boolean(true);
        case 'f':
            return word("false") && m_sax.boolean(false);
        case 'n':
            return word("null") && m_sax.null();
        default:
            if (c == '-' || (c >= '0' && c <= '9'))
                return number();
            return fail("a value expected");
        }
    }

    bool word(std::string_view w)
    {
        // The length is tested before the bytes are compared. What follows the word is left to the
        // caller: "truex" passes here and fails where a comma or an end is expected.
        if (m_end - m_at < qsizetype(w.size()) || std::memcmp(m_at, w.data(), w.size()) != 0)
            return fail("an unknown word");
        m_at += w.size();
        return true;
    }

    static bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

    bool number()
    {
        const unsigned char *start = m_at;
        const bool negative = *m_at == '-';
        if (negative)
            ++m_at;
        if (m_at == m_end || !digit(*m_at))
            return fail("a number without digits");
        // A leading zero stands alone: in 012 the scan stops after the 0, and the 1 is then
        // refused as neither comma nor end.
        if (*m_at == '0')
            ++m_at;
        else
            while (m_at < m_end && digit(*m_at))
                ++m_at;
        const unsigned char *wholeEnd = m_at;
        bool real = false;
        if (m_at < m_end && *m_at == '.') {
            real = true;
            ++m_at;
            if (m_at == m_end || !digit(*m_at))
                return fail("a fraction without digits");
            while (m_at < m_end && digit(*m_at))
                ++m_at;
        }
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            real = true;
            ++m_at;
            if (m_at < m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (m_at == m_end || !digit(*m_at))
                return fail("an exponent without digits");
            while (m_at < m_end && digit(*m_at))
                ++m_at;
        }
        if (!real) {
            // Whole numbers as the parser keeps them: not negative unsigned, negative signed, else a real.
            std::uint64_t magnitude = 0;
            bool fits = true;
            for (const unsigned char *p = start + (negative ? 1 : 0); p < wholeEnd; ++p) {
                const std::uint64_t d = *p - '0';
                // Tests before multiplying, as the product would wrap unnoticed. At
                // 1844674407370955161 a next digit of 5 still fits and gives the largest 64-bit
                // value; a 6 does not, and the number is then read as a real.
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
                    fits = false;
                    break;
                }
                magnitude = magnitude * 10 + d;
            }
            if (fits && !negative)
                return m_sax.number_unsigned(magnitude);
            // The negative range reaches one further than the positive, hence the + 1:
            // -9223372036854775808 stays an integer and the number below it becomes a real.
            // Subtracting from 0 in unsigned arithmetic avoids negating a value that has no
            // positive counterpart.
            if (fits && magnitude <= std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1)
                return m_sax.number_integer(magnitude == 0 ? 0 : std::int64_t(0 - magnitude));
        }
        // Copied because strtod_l needs a terminating zero, which the byte range does not promise.
        const std::string token(reinterpret_cast<const char *>(start), std::size_t(m_at - start));
        // Made once and kept for the life of the process. With the process's own locale a decimal
        // comma could make 1.5 read as 1.
        static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
        const double read = strtod_l(token.c_str(), nullptr, cLocale);
        // 1e999 overflows to infinity and is refused; a number too small for a real reads as 0 or
        // close to it and passes.
        if (!std::isfinite(read))
            return fail("a number beyond the range of a real");
        return m_sax.number_float(read, token);
    }

    static int hexValue(unsigned char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    /// Four hex digits after "\u"; -1 when malformed.
    int hex4()
    {
        if (m_end - m_at < 4)
            return -1;
        // "00e9" builds up as 0, 0, 14, 233. m_at moves on only after all four digits have proved
        // good.
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(m_at[i]);
            if (h < 0)
                return -1;
            value = value * 16 + h;
        }
        m_at += 4;
        return value;
    }

    // Appends one code point in one to four bytes: the first byte carries the length and the top
    // bits, each later one six bits. U+20AC becomes E2 82 AC. The caller has already joined or
    // refused surrogates.
    void putUtf8(std::uint32_t cp)
    {
        if (cp < 0x80) {
            m_text.push_back(char(cp));
        } else if (cp < 0x800) {
            m_text.push_back(char(0xC0 | (cp >> 6)));
            m_text.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            m_text.push_back(char(0xE0 | (cp >> 12)));
            m_text.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            m_text.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            m_text.push_back(char(0xF0 | (cp >> 18)));
            m_text.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            m_text.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            m_text.push_back(char(0x80 | (cp & 0x3F)));
        }
    }

    /// The length of the well-formed UTF-8 sequence at `p` (its first byte 0x80 or above), or 0.
    std::ptrdiff_t utf8Sequence(const unsigned char *p) const
    {
        const unsigned char b = *p;
        // Compares the position with the end before reading, so a sequence cut off by the end of
        // the input gives 0 instead of a read beyond it.
        const auto in = [&](std::ptrdiff_t i, unsigned char lo, unsigned char hi) {
            return p + i < m_end && p[i] >= lo && p[i] <= hi;
        };
        if (b >= 0xC2 && b <= 0xDF)
            return in(1, 0x80, 0xBF) ? 2 : 0;
        // The second byte starts at A0 here, and at 90 after F0 below, because lower values would
        // spell a character in more bytes than it needs.
        if (b == 0xE0)
            return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
            return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        // Stopping at 9F leaves out the surrogates U+D800 to U+DFFF, which may not stand in UTF-8.
        if (b == 0xED)
            return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
        if (b == 0xF0)
            return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        if (b >= 0xF1 && b <= 0xF3)
            return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        // Stopping at 8F keeps the result at or below U+10FFFF, the last code point.
        if (b == 0xF4)
            return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        return 0;
    }

    /// A text after its opening quote, into m_text.
    bool text()
    {
        // Needed for each text: the buffer still holds the last one, or is in a moved-from state
        // after the handler took it.
        m_text.clear();
        for (;;) {
            // Takes the longest stretch of plain ASCII in one append. It ends at a quote, a
            // backslash, a control character, a byte of 0x80 or above, or the end of the input,
            // and the steps below deal with each of these.
            const unsigned char *run = m_at;
            while (m_at < m_end && *m_at >= 0x20 && *m_at < 0x80 && *m_at != '"' && *m_at != '\\')
                ++m_at;
            m_text.append(reinterpret_cast<const char *>(run), std::size_t(m_at - run));
            if (m_at == m_end)
                return fail("a text without its closing quote");
            const unsigned char c = *m_at;
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c < 0x20)
                return fail("a control character inside a text");
            if (c >= 0x80) {
                const std::ptrdiff_t n = utf8Sequence(m_at);
                if (n == 0)
                    return fail("ill-formed UTF-8 inside a text");
                m_text.append(reinterpret_cast<const char *>(m_at), std::size_t(n));
                m_at += n;
                continue;
            }
            // A backslash.
            ++m_at;
            if (m_at == m_end)
                return fail("a text without its closing quote");
            const unsigned char e = *m_at++;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                m_text.push_back(char(e));
                break;
            case 'b':
                m_text.push_back('\b');
                break;
            case 'f':
                m_text.push_back('\f');
                break;
            case 'n':
                m_text.push_back('\n');
                break;
            case 'r':
                m_text.push_back('\r');
                break;
            case 't':
                m_text.push_back('\t');
                break;
            case 'u': {
                const int first = hex4();
                if (first < 0)
                    return fail("\\u without four hex digits");
                if (first >= 0xDC00 && first <= 0xDFFF)
                    return fail("a low surrogate without its high one");
                std::uint32_t cp = std::uint32_t(first);
                if (first >= 0xD800 && first <= 0xDBFF) {
                    if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
                        return fail("a high surrogate without its low one");
                    m_at += 2;
                    const int second = hex4();
                    // Also catches the -1 that hex4 gives for bad digits, as it is below 0xDC00.
                    if (second < 0xDC00 || second > 0xDFFF)
                        return fail("a high surrogate without its low one");
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    cp = 0x10000 + ((std::uint32_t(first) - 0xD800) << 10) + (std::uint32_t(second) - 0xDC00);
                }
                putUtf8(cp);
                break;
            }
            default:
                return fail("an unknown escape");
            }
        }
    }

    // The next unread byte. It does not pass m_end, and each read through it comes after a test
    // against the end.
    const unsigned char *m_at;
    const unsigned char *m_end;
    ListRowsSax &m_sax;
    std::string m_text;
};

} // namespace

// Rows are handed over while the text is still being scanned, so an error late in the list is
// thrown after earlier rows have been delivered. A caller that wants all or nothing must drop what
// it has collected when this throws. An exception from the row function passes through and ends
// the read.
void readListRows(QByteArrayView utf8, const std::function<void(const nlohmann::ordered_json &)> &row,
                  const ListLimits &limits)
{
    // Tested before a byte is read, so an oversized answer costs no parsing and delivers no row.
    if (utf8.size() > limits.maxBytes)
        throw ListReadError(ListFault::TooBig, "the list is larger than " + std::to_string(limits.maxBytes) + " bytes");
    if (utf8.isEmpty())
        throw ListReadError(ListFault::NotAList, "the answer is empty, not a list", "null");
    ListRowsSax sax(row, limits);
    const bool whole = ListTextScanner(utf8.begin(), utf8.end(), sax).run();
    // The handler's fault comes first because it tells which limit or grammar rule ended the read.
    if (sax.fault() && *sax.fault() != ListFault::NotAList)
        throw ListReadError(*sax.fault(), sax.message());
    if (!whole)
        throw ListReadError(ListFault::Malformed, "the list is not valid JSON");
    // Reached once the whole text has proved to be well-formed JSON. So {"a":1} is reported here
    // as an object, while the same text without its closing brace is reported above as malformed.
    if (std::string_view(sax.topType()) != "array")
        throw ListReadError(ListFault::NotAList, std::string("the answer is ") + sax.topType() + ", not a list",
                            sax.topType());
}

} // namespace wire
