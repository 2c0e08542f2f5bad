// Where the compliance records register and the training list read and write: the rota server's
// compliance records, credential types and training sessions, and the print preview. Staff, their ids
// on the server and the organisation for the printed header come from the directory. Replaceable by tests.
#pragma once

#include "app/base/service_holder.h"

#include <QList>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
class ComplianceRecordModel;
class TrainingModel;
struct CredentialTypeOption;
struct PdfReportRequest;

class ComplianceRegistersSource
{
public:
    virtual ~ComplianceRegistersSource() = default;

    virtual QCoro::Task<QList<CredentialTypeOption>> credentialTypes() = 0;
    /// Every staff member's current records (polled by the register); with `includeHistory` the superseded
    /// and withdrawn ones too.
    virtual QCoro::Task<QList<ComplianceRecordModel>> complianceRecords(bool includeHistory) = 0;
    virtual QCoro::Task<void> createComplianceRecord(ComplianceRecordModel record) = 0;
    /// Saves the change as a new record superseding `record`'s id, with the reason; the old one is kept.
    virtual QCoro::Task<void> updateComplianceRecord(ComplianceRecordModel record, QString reason) = 0;
    /// Withdraws the record with the reason; it is kept, marked withdrawn.
    virtual QCoro::Task<void> withdrawComplianceRecord(QString recordId, QString reason) = 0;

    /// Every training session (polled by the list).
    virtual QCoro::Task<QList<TrainingModel>> trainings() = 0;
    virtual QCoro::Task<void> createTraining(TrainingModel training) = 0;
    virtual QCoro::Task<void> updateTraining(TrainingModel training) = 0;
    virtual QCoro::Task<void> deleteTraining(QString trainingId) = 0;

    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static ComplianceRegistersSource &instance();
    static ServiceHolder<ComplianceRegistersSource> &holder();
};
