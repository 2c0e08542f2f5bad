/*
 * Gives access to one process-wide secret store, kept in a holder shared by instance and install.
 * The factory wraps the keychain store in the fallback store, so a machine without a secret
 * service is handled below this interface.
 */
#include "platform/stores/protected_store.h"

#include "app/base/service_holder.h"
#include "platform/stores/fallback_protected_store.h"
#include "platform/stores/keychain_protected_store.h"

namespace {

ServiceHolder<ProtectedStore> &protectedStoreHolder()
{
    static ServiceHolder<ProtectedStore> holder(AppServices::Tier::stores, [] {
        return std::make_unique<FallbackProtectedStore>(std::make_unique<KeychainProtectedStore>());
    });
    return holder;
}

} // namespace

ProtectedStore &ProtectedStore::instance()
{
    return protectedStoreHolder().instance();
}

void ProtectedStore::install(std::unique_ptr<ProtectedStore> store)
{
    if (store)
        protectedStoreHolder().install(std::move(store));
    else
        protectedStoreHolder().reset();
}
