// The application's one road to the organisation's cloud documents and files: one shared object
// composed of one part per record kind. It caches nothing; the organisation follows the signed-in
// account at every call.
#pragma once

#include "app/base/service_holder.h"
#include "app/services/firestore_service/admin_mixin.h"
#include "app/services/firestore_service/availability_mixin.h"
#include "app/services/firestore_service/employees_mixin.h"
#include "app/services/firestore_service/groups_mixin.h"
#include "app/services/firestore_service/notifications_mixin.h"
#include "app/services/firestore_service/organization_mixin.h"
#include "app/services/firestore_service/priority_configs_mixin.h"
#include "app/services/firestore_service/service_users_mixin.h"
#include "app/services/firestore_service/team_leaders_mixin.h"
#include "app/services/firestore_service/time_off_mixin.h"

class FirestoreService final : public EmployeesMixin,
                               public AvailabilityMixin,
                               public ServiceUsersMixin,
                               public GroupsMixin,
                               public TeamLeadersMixin,
                               public PriorityConfigsMixin,
                               public OrganizationMixin,
                               public AdminMixin,
                               public TimeOffMixin,
                               public NotificationsMixin
{
public:
    /// Binds the process-wide store, accounts client and file storage.
    FirestoreService();
    FirestoreService(DocumentStore &store, CloudAuth &auth, FileStorage &storage);

    static FirestoreService &instance();
    static ServiceHolder<FirestoreService> &holder();
};
