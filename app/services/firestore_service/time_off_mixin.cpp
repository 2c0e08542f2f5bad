/*
 * Calls the requestBookHolidays function for one employee and reduces its answer to a yes or no.
 */
#include "app/services/firestore_service/time_off_mixin.h"

#include "app/services/app_functions.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

QCoro::Task<bool> TimeOffMixin::requestBookHolidays(QString employeeId)
{
    nlohmann::ordered_json data;
    data["orgId"] = callableOrgId().toStdString();
    data["employeeId"] = employeeId.toStdString();
    const nlohmann::ordered_json r =
        co_await AppFunctions::call(QStringLiteral("requestBookHolidays"), data, CallableFunctions::Result::Anything);
    // Types are checked first because get<bool>() throws on a non-boolean; a "delivered" holding
    // the text "true" therefore gives false.
    if (r.is_object()) {
        const auto it = r.find("delivered");
        if (it != r.end() && it->is_boolean())
            co_return it->get<bool>();
    }
    co_return false;
}
