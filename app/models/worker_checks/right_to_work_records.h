// The rota server's right-to-work records: recorded checks, manager overrides, the gap summary and the
// per-worker facts that decide whether the duty to check reaches a worker. Read-only values: the
// application never edits them, it reads them again after the server has acted.
#pragma once

#include "app/services/core/right_to_work_statuses.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>

/// Readers throw RecordTypeError naming the key when a required key is missing or null or any value has the
/// wrong type, and RecordFormatError when a date text is not ISO 8601. Dates hold the calendar date only:
/// a text with a zone or offset counts by its UTC date.

/// One recorded right-to-work check. `staffId` is the document-store employee id where the identity bridge
/// knows the server's id (the server client maps it before reading).
struct RightToWorkCheckModel
{
    QString id{};
    QString staffId{};
    QString checkType{}; ///< "manual_document", "online_share_code" or "idsp_digital"
    std::optional<QString> shareCode{};
    std::optional<QDate> shareCodeGeneratedOn{};
    QDate checkedOn{};
    std::optional<QString> documentType{};
    QString permissionType{}; ///< "unlimited" or "time_limited"
    std::optional<QDate> permissionExpiresOn{};
    std::optional<QDate> followUpDueOn{};
    std::optional<QString> idspName{};
    std::optional<QString> idspReference{};
    QString outcome{}; ///< "pass", "fail" or "pending"
    bool statutoryExcuseEstablished = false;
    std::optional<QString> supersedesId{};
    std::optional<QDateTime> withdrawnAt{}; ///< local time
    std::optional<QString> withdrawnReason{};

    static RightToWorkCheckModel fromJson(const nlohmann::ordered_json &json);

    bool isWithdrawn() const { return withdrawnAt.has_value(); }
    bool operator==(const RightToWorkCheckModel &) const = default;
};

/// A manager's decision that a worker may be rostered despite a gap, for a window of days. The window's
/// ends are held as sent (local without a zone, an instant with one).
struct RightToWorkOverrideRecord
{
    QString id{};
    QString staffId{};
    QString reason{};
    QString createdByName{};
    QDateTime effectiveFrom{};
    std::optional<QDateTime> effectiveTo{}; ///< none: open end
    std::optional<QDateTime> revokedAt{};
    bool active = false; ///< the server's own view; the rota judges the window itself

    static RightToWorkOverrideRecord fromJson(const nlohmann::ordered_json &json);

    bool isRevoked() const { return revokedAt.has_value(); }
    /// The override the rota rules use; a revoked record gives an empty reason, so it is never valid.
    RightToWorkOverride toEngineOverride() const;
    bool operator==(const RightToWorkOverrideRecord &) const = default;
};

/// One worker with a gap, as the server's summary lists them. `staffId` is the server's id.
struct RightToWorkGap
{
    QString staffId{};
    QString organisationId{};
    QString fullName{};
    QString employmentType{};
    QString reason{}; ///< a gap reason key, "late_check" included
    std::optional<QString> latestCheckId{};
    std::optional<QDate> permissionExpiresOn{};
    std::optional<QDate> followUpDueOn{};

    static RightToWorkGap fromJson(const nlohmann::ordered_json &json);
    bool operator==(const RightToWorkGap &) const = default;
};

/// The server's count of workers in scope without a valid check.
struct RightToWorkGapsSummary
{
    QDate asOf{};
    qint64 workersInScope = 0;
    qint64 gaps = 0;
    qint64 overridden = 0;
    QMap<QString, qint64> byReason{};
    QList<RightToWorkGap> detail{};

    static RightToWorkGapsSummary fromJson(const nlohmann::ordered_json &json);
    bool operator==(const RightToWorkGapsSummary &) const = default;
};

/// What the server's staff list holds about one worker that decides whether the duty to check reaches them.
struct RightToWorkScopeFacts
{
    std::optional<QString> rtwContractBasis{};
    std::optional<QString> employmentType{};
    std::optional<QDateTime> startDate{}; ///< as parsed; an unreadable value gives none

    /// Reads one staff object; never fails on "start_date".
    static RightToWorkScopeFacts fromJson(const nlohmann::ordered_json &json);
    /// Reads the whole staff list answer into facts keyed by `employeeIdFor(server id)`. Fails with
    /// RecordTypeError when the answer is not an array of objects whose "id" is a text.
    static QHash<QString, RightToWorkScopeFacts>
    fromStaffList(const nlohmann::ordered_json &answer,
                  const std::function<QString(const QString &serverId)> &employeeIdFor);

    bool operator==(const RightToWorkScopeFacts &) const = default;
};

/// One check as the check wizard records it, sent as the body of a first check (with "staff_id" added)
/// and of a repeat check. Which keys carry values follows the check and permission types when the body
/// is made, whatever the value holds.
struct RightToWorkCheckDraft
{
    QString checkType{};      ///< "manual_document", "online_share_code" or "idsp_digital"
    QString outcome{};        ///< "pass", "fail" or "pending"
    QString permissionType{}; ///< "unlimited" or "time_limited"
    QDate checkedOn{};
    std::optional<QString> shareCode{}; ///< as typed; normalised in the body
    std::optional<QDate> shareCodeGeneratedOn{};
    std::optional<QString> documentType{};
    std::optional<QDate> permissionExpiresOn{};
    std::optional<QString> idspName{};
    std::optional<QString> idspReference{};
    std::optional<QString> documentId{}; ///< a document of the document store, as given
    QString notes{};                     ///< held trimmed
    std::optional<QString> migratedFromComplianceRecordId{};

    /// All thirteen keys in their fixed order; a value that does not apply is null.
    nlohmann::ordered_json toJson() const;
    bool operator==(const RightToWorkCheckDraft &) const = default;
};

/// The employment type keys, in the order the register offers them as a filter.
const QStringList &employmentTypeKeys();
/// "Not recorded" for none or empty text, the label of a known key, else the key with blanks for "_".
QString employmentTypeLabel(const std::optional<QString> &employmentType);
