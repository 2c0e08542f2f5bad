// What the workplace adjustments register asks of the rota server and the printer, behind an interface a
// test can script. Staff and the id bridge come from OrgDirectory, not from here.
#pragma once

#include "app/base/service_holder.h"

#include <QDate>
#include <QList>
#include <QString>

#include <exception>
#include <utility>

namespace QCoro {
template<typename T>
class Task;
}
class AdjustmentConstraint;
struct AdjustmentConstraintDraft;
struct PdfReportRequest;
struct WorkplaceAdjustment;

class WorkplaceAdjustmentsSource
{
public:
    virtual ~WorkplaceAdjustmentsSource() = default;

    virtual QCoro::Task<QList<WorkplaceAdjustment>> adjustments() = 0;
    /// One request read singly, with its confidential background. Never logged.
    virtual QCoro::Task<WorkplaceAdjustment> adjustment(QString adjustmentId) = 0;
    virtual QCoro::Task<QList<AdjustmentConstraint>> constraints() = 0;
    /// (id, name) of every site and shift pattern.
    virtual QCoro::Task<QList<std::pair<QString, QString>>> sites() = 0;
    virtual QCoro::Task<QList<std::pair<QString, QString>>> shiftPatterns() = 0;
    virtual QCoro::Task<void> decide(QString adjustmentId, QString decision, QString reason) = 0;
    virtual QCoro::Task<void> review(QString adjustmentId, QDate nextReviewDueOn) = 0;
    virtual QCoro::Task<void> createConstraint(AdjustmentConstraintDraft draft) = 0;
    virtual QCoro::Task<void> endConstraint(QString constraintId) = 0;
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static WorkplaceAdjustmentsSource &instance();
    static ServiceHolder<WorkplaceAdjustmentsSource> &holder();
};
