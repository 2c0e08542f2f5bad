// Small routines every rota-server operation family shares: answer-shape guards, query strings, encoded
// path segments, date texts and the unverified read of a session token's claims.
#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>

namespace rotaapi {

using Json = nlohmann::ordered_json;
using QueryParams = QList<QPair<QString, QString>>;

/// The answer when it is a JSON object; else RotaApiStateError "Expected a JSON object in the broker's
/// "<guard>" response, got: <type>".
const Json &asJsonObject(const Json &answer, const QString &guardWord);
/// The same for a JSON array.
const Json &asJsonArray(const Json &answer, const QString &guardWord);
/// Reads a list answer's text (RotaApiClient::getListText) row by row, never as one tree, calling `row`
/// with each element in order. Not a list: RotaApiStateError worded as asJsonArray words it; malformed,
/// nested too deep or too big: RotaApiUnknownException, as a malformed answer of the JSON verbs. What
/// `row` throws (a record's own type or format error) passes through as it is.
void forEachListRow(const QByteArray &text, const QString &guardWord, const std::function<void(const Json &)> &row);

/// The records of a list answer's text, each made by `read` from its row.
template<typename T, typename Read>
QList<T> readList(const QByteArray &text, const QString &guardWord, Read read)
{
    QList<T> out;
    forEachListRow(text, guardWord, [&out, &read](const Json &row) { out.append(read(row)); });
    return out;
}

/// The member `key` when it is a text; else RotaApiStateError naming the key and the guard word.
QString requireStringField(const Json &object, const char *key, const QString &guardWord);

/// "" for no parameters, else "?k=v&k2=v2" in order, every value encoded as a query component (space
/// as "+"); keys are fixed names of ours and go as they are.
QString queryString(const QueryParams &params);
/// One path segment with everything but the unreserved characters percent-encoded ("/" included).
QString pathSegment(const QString &segment);

/// "yyyy-MM-dd" of the date's own calendar fields.
QString formatDate(const QDate &date);
inline QString dateOnly(const QDate &date)
{
    return formatDate(date);
}

/// Whole pence of an amount in pounds (times 100, rounded half away from zero); none stays none.
std::optional<qint64> poundsToPence(std::optional<double> pounds);

/// The claims of a JWT, read without checking its signature. Throws RecordFormatError when the token is
/// not three dot-separated pieces, the middle piece is not base64url UTF-8 JSON, or it is not an object.
Json decodeJwtPayloadUnverified(const QString &token);

} // namespace rotaapi
