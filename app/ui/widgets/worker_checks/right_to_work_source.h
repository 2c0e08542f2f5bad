// Where the right-to-work card reads and records a worker's checks and overrides: the rota server's
// worker-check operations, replaceable by tests. Ids are document-store employee ids.
#pragma once

#include "app/base/service_holder.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct RightToWorkCheckDraft;
struct RightToWorkCheckModel;
struct RightToWorkOverrideRecord;
struct RightToWorkScopeFacts;
namespace QCoro {
template<typename T>
class Task;
}

class RightToWorkSource
{
public:
    virtual ~RightToWorkSource() = default;

    /// The worker's checks, withdrawn ones included, in the server's order.
    virtual QCoro::Task<QList<RightToWorkCheckModel>> checksOf(QString employeeId) = 0;
    virtual QCoro::Task<QList<RightToWorkOverrideRecord>> overridesOf(QString employeeId) = 0;
    virtual QCoro::Task<QHash<QString, RightToWorkScopeFacts>> scopeFacts() = 0;
    virtual QCoro::Task<RightToWorkCheckModel> recordCheck(RightToWorkCheckDraft draft, QString employeeId) = 0;
    virtual QCoro::Task<RightToWorkCheckModel> supersedeCheck(QString checkId, RightToWorkCheckDraft draft) = 0;
    virtual QCoro::Task<RightToWorkCheckModel> withdrawCheck(QString checkId, QString reason) = 0;
    virtual QCoro::Task<RightToWorkOverrideRecord> createOverride(QString employeeId, QString reason,
                                                                  QString createdByName, QDate effectiveFrom,
                                                                  std::optional<QDate> effectiveTo) = 0;
    /// An empty reason is sent as none.
    virtual QCoro::Task<RightToWorkOverrideRecord> revokeOverride(QString overrideId, QString reason) = 0;

    static RightToWorkSource &instance();
    static ServiceHolder<RightToWorkSource> &holder();
};
