#include "app/services/app_functions.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

QCoro::Task<nlohmann::ordered_json> AppFunctions::call(QString name, nlohmann::ordered_json data,
                                                       CallableFunctions::Result expected)
{
    // The client speaks the protocol: token, the fixed region, the 60 s limit and the error codes.
    co_return co_await CallableFunctions::instance().call(name, data, expected);
}
