// The data-protection records the rota server reports: the log of destroyed care records (each entry
// keeps the fact that a record existed after the record itself is gone), the adopted versions of the
// appropriate policy document with the server's draft of it, and the facts for an impact assessment.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <algorithm>
#include <optional>

/// One destroyed care record. Throws RecordTypeError naming the key for a missing required text or a
/// value of another type; the two dates are read leniently (an unreadable text is no date).
struct CareRecordDisposal
{
    QString recordType; ///< "handover_note", "duty_of_candour_record", "regulatory_notification", or any other
    QString recordId;
    std::optional<QDate> recordDated; ///< as written
    /// Local time; none when the server sent none that reads (shown and printed "-", sorted last: the
    /// moment the answer was read is not when the record was destroyed).
    std::optional<QDateTime> disposedAt;
    QString disposalReason;
    std::optional<QString> note;

    static CareRecordDisposal fromJson(const nlohmann::ordered_json &json);
    bool operator==(const CareRecordDisposal &) const = default;
};

/// The disposal log: its entries most recent first, how many records were destroyed in all (it may
/// exceed the entries sent; without one it is the number of entries) and that count by record type, in
/// the server's order.
struct CareRecordDisposalReport
{
    QList<CareRecordDisposal> rows;
    qint64 total = 0;
    QList<QPair<QString, qint64>> byRecordType;

    static CareRecordDisposalReport fromJson(const nlohmann::ordered_json &json);
    /// The count to announce: the larger of the total and the entries held, so real entries are never
    /// announced as none.
    qint64 destroyedCount() const { return std::max<qint64>(total, rows.size()); }
    bool operator==(const CareRecordDisposalReport &) const = default;
};

/// One labelled item of the impact-assessment facts (a figure, a safeguard or a known gap). Throws
/// RecordTypeError naming the key for a missing or mistyped member.
struct DpiaFact
{
    QString label;
    QString value;
    std::optional<QString> note;

    static DpiaFact fromJson(const nlohmann::ordered_json &json);
    /// An array of objects, in order; anything else (or a non-object element) is a RecordTypeError.
    static QList<DpiaFact> listFrom(const nlohmann::ordered_json &json);
    bool operator==(const DpiaFact &) const = default;
};

/// The facts the server gathers for the organisation's data-protection impact assessment. Every member
/// but the warning is required.
struct DpiaFacts
{
    QString organisationId;
    QString organisationName;
    QDateTime asOf;
    QString whoIsResponsible;
    QString lawfulBasisArticle6;
    QString lawfulBasisArticle9;
    QString dpaCondition;
    QStringList specialCategoryDataHeld;
    QList<DpiaFact> figures;
    QList<DpiaFact> safeguards;
    QList<DpiaFact> knownGaps;
    bool policyDocumentInPlace = false;
    std::optional<QString> policyDocumentWarning;

    static DpiaFacts fromJson(const nlohmann::ordered_json &json);
};

/// One adopted version of the appropriate policy document. The review date and the overdue flag are the
/// server's; instants are held in local time, the review date as written.
struct PolicyDocument
{
    qint64 version = 0;
    qint64 templateVersion = 0;
    QString content;
    QString contentSha256; ///< empty when the server sent none
    QDateTime adoptedAt;
    QString adoptedByName;
    std::optional<QString> adoptedByRole;
    QDate reviewDueOn;
    std::optional<QDateTime> supersededAt; ///< none: the version in force
    bool reviewOverdue = false;

    static PolicyDocument fromJson(const nlohmann::ordered_json &json);
    bool operator==(const PolicyDocument &) const = default;
};

/// The server's draft of the appropriate policy document. Every member is required.
struct PolicyDraft
{
    QString organisationId;
    qint64 templateVersion = 0; ///< a fraction is cut off
    QString content;
    QDateTime generatedOn;

    static PolicyDraft fromJson(const nlohmann::ordered_json &json);
};
