// The rota server's workplace adjustment requests and the breaches of their rota constraints, and the
// body that makes a constraint from an agreed adjustment. The constraint itself is AdjustmentConstraint
// (adjustment_models.h).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One adjustment request. Readers throw RecordTypeError naming the key on a missing required key or a
/// value of the wrong type.
struct WorkplaceAdjustment
{
    QString id{};
    QString staffId{}; ///< the document-store id where the identity bridge knows it
    std::optional<QString> staffName{};
    QDate requestedOn{1970, 1, 1};
    QString requestedBy{};
    QString status{QStringLiteral("requested")};
    std::optional<QDate> decisionOn{};
    std::optional<QDate> reviewDueOn{};
    QString summary{};
    std::optional<QDate> retainUntil{};
    QString responseTargetLabel{};
    qint64 daysSinceRequested = 0;
    bool pastResponseTarget = false;
    std::optional<QString> detail{};
    std::optional<QString> decisionReason{};
    std::optional<QString> accessToWorkReference{};
    std::optional<qint64> accessToWorkAwardPence{};
    bool hasConfidentialDetail = false; ///< the object carried any of the four confidential keys

    static WorkplaceAdjustment fromJson(const nlohmann::ordered_json &json);
    /// "requested" or "under_review".
    bool awaitingDecision() const;
    bool operator==(const WorkplaceAdjustment &) const = default;
};

/// One recorded breach of a constraint.
struct AdjustmentBreach
{
    QString id{};
    QString staffId{};
    std::optional<QString> staffName{};
    std::optional<QString> constraintType{};
    std::optional<QDateTime> detectedAt{}; ///< local time
    QString breachType{};
    bool wasOverridden = false;
    std::optional<QString> overrideReason{};

    static AdjustmentBreach fromJson(const nlohmann::ordered_json &json);
    bool operator==(const AdjustmentBreach &) const = default;
};

/// The body that creates a constraint, keys in their fixed order.
struct AdjustmentConstraintDraft
{
    QString adjustmentId{};
    QString constraintType{};
    QDate effectiveFrom{};
    std::optional<double> numericValue{};
    std::optional<QStringList> siteIds{};         ///< sent only when not empty
    std::optional<QStringList> shiftPatternIds{}; ///< sent only when not empty
    std::optional<QDate> effectiveTo{};
    bool isHardBlock = true;

    nlohmann::ordered_json toJson() const;
    /// The first rule the draft breaks, or none.
    std::optional<QString> validationError() const;
    bool operator==(const AdjustmentConstraintDraft &) const = default;
};
