// The log of destroyed care records, as the rota server reports it: each entry keeps the fact that a
// record existed after the record itself is gone.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One destroyed care record. Throws RecordTypeError naming the key for a missing required text or a
/// value of another type; the two dates are read leniently (an unreadable text is no date).
struct CareRecordDisposal
{
    QString recordType; ///< "handover_note", "duty_of_candour_record", "regulatory_notification", or any other
    QString recordId;
    std::optional<QDate> recordDated; ///< as written
    QDateTime disposedAt;             ///< local time; the moment of reading when the server sent none that reads
    QString disposalReason;
    std::optional<QString> note;

    static CareRecordDisposal fromJson(const nlohmann::ordered_json &json);
    bool operator==(const CareRecordDisposal &) const = default;
};

/// The disposal log: its entries most recent first, how many records were destroyed in all (it may
/// exceed the entries sent) and that count by record type, in the server's order.
struct CareRecordDisposalReport
{
    QList<CareRecordDisposal> rows;
    qint64 total = 0;
    QList<QPair<QString, qint64>> byRecordType;

    static CareRecordDisposalReport fromJson(const nlohmann::ordered_json &json);
    bool operator==(const CareRecordDisposalReport &) const = default;
};
