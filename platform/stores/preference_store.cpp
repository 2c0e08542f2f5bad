/*
 * Gives access to one process-wide preference store, kept in a holder whose factory makes the
 * QSettings-backed one; install replaces it or, given null, resets the holder.
 */
#include "platform/stores/preference_store.h"

#include "app/base/service_holder.h"
#include "platform/stores/settings_preference_store.h"

namespace {

ServiceHolder<PreferenceStore> &preferenceStoreHolder()
{
    // Being local to the function, the holder is built on first use, whatever the order of static
    // initialisation elsewhere.
    static ServiceHolder<PreferenceStore> holder(AppServices::Tier::stores,
                                                 [] { return std::make_unique<SettingsPreferenceStore>(); });
    return holder;
}

} // namespace

PreferenceStore &PreferenceStore::instance()
{
    return preferenceStoreHolder().instance();
}

void PreferenceStore::install(std::unique_ptr<PreferenceStore> store)
{
    if (store)
        preferenceStoreHolder().install(std::move(store));
    else
        preferenceStoreHolder().reset();
}
