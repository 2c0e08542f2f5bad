#include "app/services/app_functions.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

QCoro::Task<AppCallableResult> AppFunctions::call(QString name, nlohmann::ordered_json data,
                                                  CallableFunctions::Result expected)
{
    // The client speaks the protocol: token, the fixed region, the 60 s limit and the error codes.
    nlohmann::ordered_json result = co_await CallableFunctions::instance().call(name, data, expected);
    co_return AppCallableResult{std::move(result)};
}
