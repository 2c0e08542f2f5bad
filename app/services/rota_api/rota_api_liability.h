// The rota server's extended liability and workplace adjustment registers. Adjustments, constraints and
// breaches come back with a non-null "staff_id" mapped to the document-store id (an unknown id stays);
// extended liability records carry no staff ids.
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QDate>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AdjustmentConstraint;
struct AdjustmentBreach;
struct AdjustmentConstraintDraft;
struct ExtendedLiabilityArrangement;
struct ExtendedLiabilityArrangementDetail;
struct ExtendedLiabilityRequirementRecord;
struct ExtendedLiabilityScopeAnswerRecord;
struct ExtendedLiabilitySummary;
struct WorkplaceAdjustment;

/// A requirement in place on an arrangement; texts are sent unchanged, and what is not held goes as null.
struct ExtendedLiabilityRequirementInput
{
    QString arrangementId{};
    QString requirement{};
    QString description{};
    QDate inPlaceSince{};
    QString recordedByName{};
    std::optional<QString> identityVerificationMethod{};
    std::optional<qint64> reverificationIntervalHours{};
    std::optional<QString> reference{};
};

/// An answer to an arrangement's scope question; texts are sent unchanged.
struct ExtendedLiabilityScopeAnswerInput
{
    QString arrangementId{};
    QString answer{};
    QString substitutionPermitted{};
    QString basisNote{};
    QDate answeredOn{};
    QString answeredByName{};
};

class RotaApiLiability final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiLiability &instance();

    // --- extended liability ---
    QCoro::Task<ExtendedLiabilitySummary> getExtendedLiabilitySummary();
    QCoro::Task<QList<ExtendedLiabilityArrangement>> listExtendedLiabilityArrangements(bool includeEnded);
    QCoro::Task<ExtendedLiabilityArrangementDetail> getExtendedLiabilityArrangement(QString arrangementId);
    QCoro::Task<ExtendedLiabilityArrangement>
    createExtendedLiabilityArrangement(QString counterpartyName, QString counterpartyRole, QString createdByName,
                                       QString description, std::optional<QDate> startedOn);
    QCoro::Task<ExtendedLiabilityArrangement> closeExtendedLiabilityArrangement(QString arrangementId, QDate endedOn);
    QCoro::Task<ExtendedLiabilityRequirementRecord>
    recordExtendedLiabilityRequirement(ExtendedLiabilityRequirementInput input);
    QCoro::Task<ExtendedLiabilityRequirementRecord> withdrawExtendedLiabilityRequirement(QString requirementId,
                                                                                         QString reason);
    QCoro::Task<ExtendedLiabilityArrangementDetail>
    recordExtendedLiabilityScopeAnswer(ExtendedLiabilityScopeAnswerInput input);
    QCoro::Task<ExtendedLiabilityScopeAnswerRecord> withdrawExtendedLiabilityScopeAnswer(QString answerId,
                                                                                         QString reason);

    // --- workplace adjustments ---
    QCoro::Task<QList<WorkplaceAdjustment>> getWorkplaceAdjustments();
    QCoro::Task<WorkplaceAdjustment> getWorkplaceAdjustment(QString adjustmentId);
    QCoro::Task<WorkplaceAdjustment> reviewWorkplaceAdjustment(QString adjustmentId, QDate nextReviewDueOn);
    /// The reason goes trimmed, and only when something is left.
    QCoro::Task<WorkplaceAdjustment> decideWorkplaceAdjustment(QString adjustmentId, QString decision, QString reason);
    QCoro::Task<QList<AdjustmentConstraint>> getAdjustmentConstraints();
    QCoro::Task<AdjustmentConstraint> createAdjustmentConstraint(AdjustmentConstraintDraft draft);
    QCoro::Task<void> endAdjustmentConstraint(QString constraintId);
    QCoro::Task<QList<AdjustmentBreach>> getAdjustmentBreaches(QDate from, QDate to);
    /// Always recorded as overridden; the reason goes trimmed, and only when something is left.
    QCoro::Task<AdjustmentBreach> recordAdjustmentBreach(QString breachType, QString constraintId,
                                                         QString overrideReason);

private:
    WorkplaceAdjustment adjustmentBack(const Json &answer) const;
    AdjustmentConstraint constraintBack(const Json &answer) const;
    AdjustmentBreach breachBack(const Json &answer) const;
};
