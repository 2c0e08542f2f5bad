/*
 * Sends a request for staff availability to a callable function and turns its JSON answer into an
 * outcome, where an unreadable count becomes none or zero instead of an error.
 */
#include "app/services/firestore_service/availability_mixin.h"

#include "app/services/app_functions.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>

namespace {

std::optional<qint64> availabilityWhole(const nlohmann::ordered_json &result, const char *key)
{
    if (!result.is_object())
        return std::nullopt;
    const auto it = result.find(key);
    if (it == result.end() || !it->is_number())
        return std::nullopt;
    // A fraction is cut toward zero, so 2.9 counts as 2.
    if (it->is_number_float())
        return qint64(std::trunc(it->get<double>()));
    return it->get<qint64>();
}

} // namespace

QCoro::Task<AvailabilityRequestOutcome>
AvailabilityMixin::requestAvailability(EmployeeSelection employeeIds, QString periodKey, std::optional<QString> note)
{
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    if (const auto *ids = std::get_if<QStringList>(&employeeIds)) {
        // Set before the loop so an empty selection still sends an empty array rather than no key.
        data["employeeIds"] = nlohmann::ordered_json::array();
        for (const QString &id : *ids)
            data["employeeIds"].push_back(id.toStdString());
    } else {
        data["employeeIds"] = "all";
    }
    data["periodKey"] = periodKey.toStdString();
    if (note)
        data["note"] = note->toStdString();
    data["resend"] = true;
    const nlohmann::ordered_json r =
        co_await AppFunctions::call(QStringLiteral("requestAvailability"), data, CallableFunctions::Result::Anything);
    // A missing "notified" stays none, so callers can tell it from a reported 0; a missing retry
    // count simply reads as 0.
    co_return AvailabilityRequestOutcome{availabilityWhole(r, "notified"),
                                         availabilityWhole(r, "queuedForRetry").value_or(0)};
}
