#include "platform/cloud/callable_functions.h"

#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/rest_callable_functions.h"

namespace {

std::unique_ptr<CallableFunctions> &callableFunctionsSlot()
{
    static std::unique_ptr<CallableFunctions> slot;
    return slot;
}

} // namespace

CallableFunctions &CallableFunctions::instance()
{
    auto &slot = callableFunctionsSlot();
    if (!slot)
        slot = std::make_unique<RestCallableFunctions>(CloudOptions::active(), &CloudAuth::instance());
    return *slot;
}

void CallableFunctions::install(std::unique_ptr<CallableFunctions> functions)
{
    callableFunctionsSlot() = std::move(functions);
}
