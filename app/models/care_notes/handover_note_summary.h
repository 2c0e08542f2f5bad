// The rota server's answer to a request for a summary of handover notes.
#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

struct HandoverNoteSummary
{
    std::optional<QString> summary;
    qint64 noteCount = 0;     ///< notes the summary was written from
    qint64 totalMatching = 0; ///< notes in the requested scope
    bool truncated = false;   ///< only the most recent noteCount of totalMatching were used
    QString scopeDescription;
    QDateTime generatedAt;
    std::optional<QString> aiModel;

    /// Throws RecordTypeError naming the key for a missing required key or a value of another type,
    /// RecordFormatError for a "generated_at" that is not a date-time.
    static HandoverNoteSummary fromJson(const nlohmann::ordered_json &json);
    bool operator==(const HandoverNoteSummary &) const = default;
};
