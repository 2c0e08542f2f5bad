// Asking staff to submit their availability for a period, through the callable function.
#pragma once

#include "app/services/firestore_service/firestore_service_base.h"

#include <QStringList>

#include <optional>
#include <variant>

namespace QCoro {
template<typename T>
class Task;
}

struct AvailabilityRequestOutcome
{
    std::optional<qint64> notified; ///< none when the answer gives no number
    qint64 queuedForRetry = 0;
    bool operator==(const AvailabilityRequestOutcome &other) const = default;
};

class AvailabilityMixin : public virtual FirestoreServiceBase
{
public:
    /// Every staff member ("all").
    struct AllEmployees
    {};
    using EmployeeSelection = std::variant<AllEmployees, QStringList>;

    /// Sends {"employeeIds", "periodKey", "note" (only when given), "resend": true}. Fails as the call fails.
    QCoro::Task<AvailabilityRequestOutcome> requestAvailability(EmployeeSelection employeeIds, QString periodKey,
                                                                std::optional<QString> note = std::nullopt);
};
