// Pure functions that word a rota-server failure for people, or read a structured refusal into a record.
// None raises on a malformed detail: each answers none (or the raw detail) so a screen can fall back.
#pragma once

#include <QHash>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <optional>

class RotaApiException;

/// The server's refusal to switch the holiday unit until the change is acknowledged (a 409).
struct HolidayUnitChangeNeedsAcknowledgement
{
    QString toUnit;
    qint64 affectedStaff = 0;
    qint64 affectedRequests = 0;
    QString message;

    bool operator==(const HolidayUnitChangeNeedsAcknowledgement &) const = default;
};

namespace rotaapi {

/// A screen's own words for its failures. A screen passes what it knows better than the failure does: the
/// sentence for a refusal's status or code, for a request that ran out of time or found no network, and the
/// sentence for everything that carries nothing for people.
struct FailureWords
{
    /// When the failure carries no words for people; empty: "Something went wrong. Please try again.".
    QString fallback = {};
    /// A server refusal's status → the screen's sentence (a 404 "This record no longer exists.").
    QHash<int, QString> byStatus = {};
    /// A refusal's "error" code, or a cloud failure's code → the screen's sentence. Comes before `byStatus`.
    QHash<QString, QString> byCode = {};
    /// A request that ran out of time, where the screen says more than the fixed sentence (a report that took
    /// too long to generate: "Try a shorter period"); empty: the fixed sentence.
    QString timeout = {};
    /// No network, where the screen says more than the fixed sentence; empty: the fixed sentence.
    QString noNetwork = {};
};

/// "Something went wrong. Please try again.": what a user reads when nothing better is known.
QString genericFailureText();

/// What a user reads about `failure`, or none when neither the failure nor `words` say anything for people
/// (the caller then words it, or `userText` falls back). In this order:
///   1. the screen's sentence for the refusal's code, then for its status;
///   2. a 422's field lines ("Hourly rate: must be positive; ..."), a refused payroll export's sentence;
///   3. the sensitive-HR refusal's fixed sentence; a refusal's own message: a scope refusal's "reason", a
///      structured "message", a text "detail", or a
///      detail that is not JSON as the server gave it (never JSON, a class name or a bare status);
///   4. a time-out, a lost connection or a refused secure connection: the screen's `timeout` or `noNetwork`
///      sentence, else the fixed sentences;
///   5. the words a failure carries for people: a cloud function's message, the sign-in's own checks and
///      its held-back, unanswered and unavailable sign-ins, a refused argument, a refused workbook, a
///      `UserFacingError`.
/// Everything else (a programming error, an unreadable answer, a store's own codes) carries developer text,
/// which belongs in the log only.
std::optional<QString> knownUserText(const std::exception_ptr &failure, const FailureWords &words = {});

/// `knownUserText`, else `words.fallback`, else `genericFailureText()`. Never empty.
QString userText(const std::exception_ptr &failure, const FailureWords &words = {});

/// The best text for people from a `RotaApiException` detail; never empty-handed (falls back to `detail`).
QString displayDetail(const QString &detail);

/// The non-empty "message" of a structured refusal detail (a JSON object, or the object under its "detail"),
/// or none when the detail is not such an object or carries no message.
std::optional<QString> refusalMessage(const QString &detail);
/// The status of a server refusal (a `RotaApiException`), or none for any other failure.
std::optional<int> refusalStatus(const std::exception_ptr &failure);
/// True for the server's 403 refusal of sensitive HR records ("SENSITIVE_HR_NOT_PERMITTED" in the detail) to an
/// account without that access.
bool isSensitiveHrRefusal(const std::exception_ptr &failure);
/// What the user is told about that refusal: no retry lifts it, only an administrator.
QString sensitiveHrRefusalText();

/// A 422 field-validation refusal as "Label: message; ..." lines, or none.
std::optional<QString> validationErrorMessage(const std::exception &failure);

/// The structured detail (a JSON object) of a `RotaApiException` with exactly `statusCode`, or none.
std::optional<nlohmann::ordered_json> structuredErrorDetail(const std::exception &failure, int statusCode);

std::optional<HolidayUnitChangeNeedsAcknowledgement>
holidayUnitChangeNeedsAcknowledgement(const std::exception &failure);

/// The sentence for a refused payroll export (409 "ALREADY_EXPORTED" / "EXPORT_BLOCKED"), or none.
std::optional<QString> accountingExportErrorMessage(const RotaApiException &failure);

std::optional<QString> incidentTypeNotAllowedForSectorMessage(const std::exception &failure);
std::optional<QString> noteTypeNotAllowedForSectorMessage(const std::exception &failure);

/// The words for a report or summary the server was asked to generate; `what` names it ("narrative"): a
/// time-out "Generating the <what> took too long. Try a shorter period, or try again in a moment.", no network
/// "No internet connection. Reconnect and try again.", and "Could not generate a <what>. Please try again."
/// when the failure carries nothing for people.
FailureWords generationFailureWords(const QString &what);

} // namespace rotaapi
