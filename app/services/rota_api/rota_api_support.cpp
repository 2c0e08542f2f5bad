/*
 * Checks the server's answers and shapes values on their way to and from it. The guards either
 * hand back the very answer they were given or throw, so a caller can chain them straight into a
 * record's fromJson or a loop. List texts are read a row at a time, while paths, queries and dates
 * are turned into text here. The token reader decodes in strict steps, each with its own message,
 * and every failure there ends in supportJwtFail.
 */
#include "app/services/rota_api/rota_api_support.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/wire_list_reader.h"
#include "app/services/rota_api/rota_api_exceptions.h"

#include <QStringDecoder>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString supportTypeName(const rotaapi::Json &value)
{
    return QString::fromLatin1(value.type_name());
}

[[noreturn]] void supportJwtFail(const QString &message)
{
    throw RecordFormatError(QString(), message);
}

} // namespace

namespace rotaapi {

const Json &asJsonObject(const Json &answer, const QString &guardWord)
{
    // The returned reference is the argument itself, so the answer must live as long as the result
    // is used.
    if (!answer.is_object())
        throw RotaApiStateError(u"Expected a JSON object in the broker's \""_s + guardWord + u"\" response, got: "_s
                                + supportTypeName(answer));
    return answer;
}

const Json &asJsonArray(const Json &answer, const QString &guardWord)
{
    if (!answer.is_array())
        throw RotaApiStateError(u"Expected a JSON array in the broker's \""_s + guardWord + u"\" response, got: "_s
                                + supportTypeName(answer));
    return answer;
}

void forEachListRow(const QByteArray &text, const QString &guardWord, const std::function<void(const Json &)> &row)
{
    // The rows' instants repeat (shift starts and ends): each is made local time once in this read.
    const wire::LocalTimeMemo localTimes;
    try {
        wire::readListRows(text, row);
    } catch (const wire::ListReadError &e) {
        if (e.fault() == wire::ListFault::NotAList)
            throw RotaApiStateError(u"Expected a JSON array in the broker's \""_s + guardWord + u"\" response, got: "_s
                                    + QString::fromLatin1(e.foundType()));
        // The original failure is captured with std::current_exception(), which has a value only
        // while this handler runs.
        throw RotaApiUnknownException(std::current_exception(), QString::fromUtf8(e.what()));
    }
}

QString requireStringField(const Json &object, const char *key, const QString &guardWord)
{
    const auto it = object.find(key);
    // A missing key is treated as JSON null, so both a missing and a null member end in "got:
    // null".
    const Json value = it == object.end() ? Json() : *it;
    if (!value.is_string())
        throw RotaApiStateError(u"Expected \""_s + QString::fromUtf8(key) + u"\" to be a string in the broker's \""_s
                                + guardWord + u"\" response, got: "_s + supportTypeName(value));
    return QString::fromStdString(value.get<std::string>());
}

QString queryString(const QueryParams &params)
{
    if (params.isEmpty())
        return {};
    QStringList pieces;
    for (const auto &[key, value] : params) {
        QByteArray encoded = QUrl::toPercentEncoding(value);
        // A plus sign in the value is already "%2B" by now, so the two cannot be confused: "a b+c"
        // becomes "a%20b%2Bc", then "a+b%2Bc".
        encoded.replace("%20", "+");
        pieces << key + u'=' + QString::fromLatin1(encoded);
    }
    return u'?' + pieces.join(u'&');
}

QString pathSegment(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

QString formatDate(const QDate &date)
{
    return wire::formatDate(date);
}

std::optional<qint64> poundsToPence(std::optional<double> pounds)
{
    if (!pounds)
        return std::nullopt;
    // Rounding absorbs binary fractions: 19.99 * 100.0 is just under 1999, and a plain cast would
    // give 1998.
    return static_cast<qint64>(std::llround(*pounds * 100.0));
}

Json decodeJwtPayloadUnverified(const QString &token)
{
    // Empty pieces count, so "a..b" gets past this check and fails later, when the empty payload
    // does not parse as JSON.
    const QStringList pieces = token.split(u'.');
    if (pieces.size() != 3)
        supportJwtFail(u"Not a valid JWT (expected 3 dot-separated segments, got "_s + QString::number(pieces.size())
                       + u")"_s);
    QByteArray middle = pieces[1].toLatin1();
    // Both base64 alphabets are brought to the URL one, and padding is removed so that the length
    // below counts data characters only.
    middle.replace('+', '-').replace('/', '_');
    while (middle.endsWith('='))
        middle.chop(1);
    // One character left over carries 6 bits, too few for a byte. Two left over get "==" below and
    // three get "=".
    if (middle.size() % 4 == 1)
        supportJwtFail(u"Not a valid JWT: the payload is not base64url text"_s);
    while (middle.size() % 4 != 0)
        middle.append('=');
    // Without the abort flag Qt skips characters outside the alphabet and would decode a damaged
    // payload.
    const auto decoded =
        QByteArray::fromBase64Encoding(middle, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        supportJwtFail(u"Not a valid JWT: the payload is not base64url text"_s);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        supportJwtFail(u"Not a valid JWT: the payload is not UTF-8"_s);
    // With exceptions off, bad JSON comes back as a discarded value, which must be tested before
    // anything else is asked of it.
    const Json payload = Json::parse(text.toStdString(), nullptr, false);
    if (payload.is_discarded())
        supportJwtFail(u"Not a valid JWT: the payload is not JSON"_s);
    if (!payload.is_object())
        supportJwtFail(u"JWT payload was not a JSON object"_s);
    return payload;
}

} // namespace rotaapi
