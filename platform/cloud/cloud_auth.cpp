#include "platform/cloud/cloud_auth.h"

#include "app/base/service_holder.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/protected_store.h"

#include <qcoro/qcorotask.h>

namespace {

ServiceHolder<CloudAuth> &cloudAuthSlot()
{
    // CloudAuth::instance makes the default itself: the kept sign-in is restored once it is in place.
    static ServiceHolder<CloudAuth> holder(AppServices::Tier::cloud, [] {
        return std::make_unique<RestCloudAuth>(CloudOptions::active(), &ProtectedStore::instance());
    });
    return holder;
}

} // namespace

CloudAuth &CloudAuth::instance()
{
    auto &holder = cloudAuthSlot();
    if (!holder.hasInstance()) {
        auto rest = std::make_unique<RestCloudAuth>(CloudOptions::active(), &ProtectedStore::instance());
        RestCloudAuth *raw = rest.get();
        holder.install(std::move(rest));
        raw->restore(); // runs on; userChanged reports the kept sign-in once it is read
    }
    return holder.instance();
}

void CloudAuth::install(std::unique_ptr<CloudAuth> auth)
{
    cloudAuthSlot().install(std::move(auth));
}
