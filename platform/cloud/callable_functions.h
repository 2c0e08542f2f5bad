// Callable cloud functions behind an interface: the HTTPS client in production, fakes in tests.
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace QCoro {
template<typename T>
class Task;
}

class CallableFunctions
{
public:
    /// What the caller accepts as the function's "result".
    enum class Result { Object, Anything };

    virtual ~CallableFunctions() = default;

    /// Calls function `name` with `data` (null for none) as the signed-in user. Gives the answer's
    /// "result" (null when it has none, which `Result::Object` refuses with "internal"). Every failure
    /// is a CallableError with the function protocol's lower-case code.
    virtual QCoro::Task<nlohmann::ordered_json> call(const QString &name, const nlohmann::ordered_json &data,
                                                     Result expected) = 0;

    static CallableFunctions &instance();
    static void install(std::unique_ptr<CallableFunctions> functions); ///< tests; nullptr restores the default
};
