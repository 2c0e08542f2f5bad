// The rota server's extended liability records: labour-supply arrangements with their status, the
// prescribed requirements recorded on them, the answers to the scope question, and the summary.
// Read-only values; every change is a server operation of its own.
#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// Readers throw RecordTypeError naming the key on a missing required key or a value of the wrong type,
/// and RecordFormatError when a date text does not parse.
struct ExtendedLiabilityArrangement
{
    QString id{};
    QString counterpartyName{};
    QString counterpartyRole{}; ///< "labour_supplier" or "client_in_chain"
    QString description{};
    QString status{QStringLiteral("scope_unanswered")};
    QString statusNote{};
    std::optional<QDate> startedOn{};
    std::optional<QDate> endedOn{};
    QStringList recordedRequirements{};
    QStringList missingRequirements{};

    static ExtendedLiabilityArrangement fromJson(const nlohmann::ordered_json &json);
    bool operator==(const ExtendedLiabilityArrangement &) const = default;
};

struct ExtendedLiabilityRequirementRecord
{
    QString id{};
    QString requirement{};
    QString description{};
    QDate inPlaceSince{};
    QString recordedByName{};
    std::optional<QString> identityVerificationMethod{};
    std::optional<qint64> reverificationIntervalHours{};
    std::optional<QString> reference{};
    std::optional<QDate> withdrawnAt{};
    std::optional<bool> intervalWithinCodeStatedMaximum{};

    static ExtendedLiabilityRequirementRecord fromJson(const nlohmann::ordered_json &json);
    bool operator==(const ExtendedLiabilityRequirementRecord &) const = default;
};

struct ExtendedLiabilityScopeAnswerRecord
{
    QString id{};
    QString answer{}; ///< "in_chain_of_contracts" or "end_user_only"
    QString substitutionPermitted{QStringLiteral("unanswered")};
    QString basisNote{};
    QDate answeredOn{};
    QString answeredByName{};
    std::optional<QDate> withdrawnAt{};

    static ExtendedLiabilityScopeAnswerRecord fromJson(const nlohmann::ordered_json &json);
    bool operator==(const ExtendedLiabilityScopeAnswerRecord &) const = default;
};

struct ExtendedLiabilityArrangementDetail
{
    ExtendedLiabilityArrangement arrangement{};
    QList<ExtendedLiabilityRequirementRecord> requirements{};
    QList<ExtendedLiabilityScopeAnswerRecord> scopeAnswers{};

    static ExtendedLiabilityArrangementDetail fromJson(const nlohmann::ordered_json &json);
    bool operator==(const ExtendedLiabilityArrangementDetail &) const = default;
};

struct ExtendedLiabilitySummary
{
    qint64 arrangements = 0;
    QMap<QString, qint64> byStatus{};
    qint64 workersSuppliedByEmploymentBusiness = 0;
    std::optional<QList<ExtendedLiabilityArrangement>> detail{};
    QString notice{};

    static ExtendedLiabilitySummary fromJson(const nlohmann::ordered_json &json);
    bool operator==(const ExtendedLiabilitySummary &) const = default;
};

/// The label of a counterparty role, requirement kind or identity verification method; any other value
/// as given.
QString extendedLiabilityCounterpartyRoleLabel(const QString &value);
QString extendedLiabilityRequirementKindLabel(const QString &value);
QString extendedLiabilityIdvMethodLabel(const QString &value);
/// Only periodic re-verification asks for an interval.
bool extendedLiabilityRequiresInterval(const QString &method);
