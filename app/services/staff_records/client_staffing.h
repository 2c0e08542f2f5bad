// The document-store writes of the shift settings: which clients a shift pattern staffs (and how many
// staff each needs on it), and a pattern's unpaid break. The screens hand over typed values; the field
// maps the store takes are built here.
#pragma once

#include <QMap>
#include <QString>

#include <optional>

class DocMap;
namespace QCoro {
template<typename T>
class Task;
}

/// One client's staffing change: the new requirements map (pattern id -> staff needed) in full.
struct ClientAssignmentWrite
{
    QString clientId;
    QMap<QString, int> requirements;

    bool operator==(const ClientAssignmentWrite &) const = default;
};

namespace clientstaffing {

/// The keys written for one client: the requirements and both legacy figures as 0.
DocMap clientFields(const ClientAssignmentWrite &write);
/// The organisation keys that record `minutes` of unpaid break for a pattern; none (or 0 and below)
/// removes the pattern's entry.
DocMap breakFields(const QString &patternId, std::optional<int> minutes);

/// Writes `write` to the client's document (only those keys).
QCoro::Task<void> writeClient(ClientAssignmentWrite write);
/// Writes a pattern's break to the organisation's document (only that entry).
QCoro::Task<void> writeBreak(QString patternId, std::optional<int> minutes);

} // namespace clientstaffing
