/*
 * Keeps the process-wide functions client in one holder, which both the accessor and the test
 * replacement go through.
 */
#include "platform/cloud/callable_functions.h"

#include "app/base/service_holder.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/rest_callable_functions.h"

namespace {

ServiceHolder<CallableFunctions> &callableFunctionsSlot()
{
    // The lambda reads the options and the sign-in client when it runs, not when the holder is
    // built.
    static ServiceHolder<CallableFunctions> holder(AppServices::Tier::cloud, [] {
        return std::make_unique<RestCallableFunctions>(CloudOptions::active(), &CloudAuth::instance());
    });
    return holder;
}

} // namespace

CallableFunctions &CallableFunctions::instance()
{
    return callableFunctionsSlot().instance();
}

void CallableFunctions::install(std::unique_ptr<CallableFunctions> functions)
{
    callableFunctionsSlot().install(std::move(functions));
}
