// The rota server's training sessions and staff compliance records (credentials and checks), the
// credential-expiry report and the credential type catalogue. Staff ids cross the identity bridge both
// ways: out through brokerStaffId (an unresolved id stops the call before anything is sent), back through
// firestoreEmployeeId (an unknown one stays as it came).
#pragma once

#include "app/services/rota_api/poll_stream.h"
#include "app/services/rota_api/rota_api_subsystem.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ComplianceRecordModel;
class TrainingModel;
struct CredentialTypeOption;
struct ExpiringCredential;

class RotaApiTraining final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiTraining &instance();

    QCoro::Task<QList<TrainingModel>> getTrainings();
    /// Polls getTrainings (12 s); equal lists are handed out once.
    std::unique_ptr<PollStream<QList<TrainingModel>>> streamTrainings();
    QCoro::Task<TrainingModel> createTraining(TrainingModel training);
    QCoro::Task<TrainingModel> updateTraining(TrainingModel training);
    QCoro::Task<void> deleteTraining(QString trainingId);

    /// Every staff member's current records, or one server staff id's when given; with `includeHistory`
    /// the superseded and withdrawn ones too.
    QCoro::Task<QList<ComplianceRecordModel>> getComplianceRecords(std::optional<QString> staffId = std::nullopt,
                                                                   bool includeHistory = false);
    /// Every staff member's current records with their staff ids as document-store ids, so they match the
    /// directory's staff.
    QCoro::Task<QList<ComplianceRecordModel>> getComplianceRecordsOfDirectoryStaff();
    std::unique_ptr<PollStream<QList<ComplianceRecordModel>>> streamComplianceRecords();
    QCoro::Task<ComplianceRecordModel> createComplianceRecord(ComplianceRecordModel record);
    /// A change is never made in place: the server keeps the record and answers the new one that
    /// supersedes it, with `reason`.
    QCoro::Task<ComplianceRecordModel> updateComplianceRecord(ComplianceRecordModel record, QString reason);
    /// Withdraws a wrong record with `reason`; the server keeps it, marked withdrawn.
    QCoro::Task<void> withdrawComplianceRecord(QString recordId, QString reason);

    /// Credentials expired, without an expiry or expiring within 30 days; unreadable-shaped elements
    /// (not objects) are left out.
    QCoro::Task<QList<ExpiringCredential>> getExpiringCredentials();
    /// The served credential types; elements without a key are left out.
    QCoro::Task<QList<CredentialTypeOption>> getCredentialTypes();

private:
    Json trainingBody(const TrainingModel &training) const;
    Json complianceRecordBody(const ComplianceRecordModel &record) const;
    TrainingModel trainingBack(const Json &answer) const;
    ComplianceRecordModel recordBack(const Json &answer) const;
};
