// Asking a staff member to book their holidays, through the callable function.
#pragma once

#include "app/services/firestore_service/firestore_service_base.h"

namespace QCoro {
template<typename T>
class Task;
}

class TimeOffMixin : public virtual FirestoreServiceBase
{
public:
    /// True only when the function confirms delivery with a boolean "delivered" true; a missing or
    /// malformed answer is not a confirmation. Fails as the call fails.
    QCoro::Task<bool> requestBookHolidays(QString employeeId);
};
