#include "platform/cloud/cloud_auth.h"

#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/protected_store.h"

#include <qcoro/qcorotask.h>

namespace {

std::unique_ptr<CloudAuth> &cloudAuthSlot()
{
    static std::unique_ptr<CloudAuth> slot;
    return slot;
}

} // namespace

CloudAuth &CloudAuth::instance()
{
    auto &slot = cloudAuthSlot();
    if (!slot) {
        auto rest = std::make_unique<RestCloudAuth>(CloudOptions::active(), &ProtectedStore::instance());
        RestCloudAuth *raw = rest.get();
        slot = std::move(rest);
        raw->restore(); // runs on; userChanged reports the kept sign-in once it is read
    }
    return *slot;
}

void CloudAuth::install(std::unique_ptr<CloudAuth> auth)
{
    cloudAuthSlot() = std::move(auth);
}
