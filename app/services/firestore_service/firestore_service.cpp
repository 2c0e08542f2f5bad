/*
 * Builds the shared service object and hands it out through a holder made on first use.
 */
#include "app/services/firestore_service/firestore_service.h"

#include <memory>

FirestoreService::FirestoreService() = default;

// The mixins inherit the base virtually, so this most derived class must pass the handles to it
// itself.
FirestoreService::FirestoreService(DocumentStore &store, CloudAuth &auth, FileStorage &storage)
    : FirestoreServiceBase(store, auth, storage)
{
}

ServiceHolder<FirestoreService> &FirestoreService::holder()
{
    static ServiceHolder<FirestoreService> h(AppServices::Tier::services,
                                             [] { return std::make_unique<FirestoreService>(); });
    return h;
}

FirestoreService &FirestoreService::instance()
{
    return holder().instance();
}
