// The callable cloud functions of the organisation's project, called as the signed-in account. Every
// failure is a CallableError (the functions kind of the cloud errors) with its lower-case code and
// message; its text is "[firebase_functions/{code}] {message}".
#pragma once

#include "platform/cloud/callable_functions.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace QCoro {
template<typename T>
class Task;
}

class AppFunctions
{
public:
    /// Calls `name` with `data` (null for none) and yields the function's decoded "result". `expected`
    /// Object refuses a missing result with "internal" / "The server returned an unexpected response.";
    /// Anything lets it through as null.
    static QCoro::Task<nlohmann::ordered_json> call(QString name, nlohmann::ordered_json data,
                                                    CallableFunctions::Result expected);
};
