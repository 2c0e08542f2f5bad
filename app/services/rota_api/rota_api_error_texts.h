// Pure functions that word a rota-server failure for people, or read a structured refusal into a record.
// None raises on a malformed detail: each answers none (or the raw detail) so a screen can fall back.
#pragma once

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

/// The best text for people from a `RotaApiException` detail; never empty-handed (falls back to `detail`).
QString displayDetail(const QString &detail);

/// The non-empty "message" of a structured refusal detail (a JSON object, or the object under its "detail"),
/// or none when the detail is not such an object or carries no message.
std::optional<QString> refusalMessage(const QString &detail);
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

/// The message for a report or summary the server failed to generate; `what` names it ("narrative").
QString describeApiFailure(const std::exception &failure, const QString &what);

} // namespace rotaapi
