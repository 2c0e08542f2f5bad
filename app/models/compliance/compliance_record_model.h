// A staff member's credential or check record as the rota server keeps it, and its open record kind.
#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// The kind of a compliance record: the wire text itself, so kinds the server adds later survive a
/// round trip. The known kinds are shared constants; two kinds are equal when their texts are.
class ComplianceRecordType
{
public:
    static const ComplianceRecordType &dbs();
    static const ComplianceRecordType &rightToWork();
    static const ComplianceRecordType &drivingLicense();
    static const ComplianceRecordType &training();
    static const ComplianceRecordType &siaLicence();

    /// The shared constant for a known kind, else a new kind carrying `wire`.
    static ComplianceRecordType fromWire(const QString &wire);

    const QString &wire() const { return m_wire; }
    /// "ComplianceRecordType(<wire>)".
    QString toString() const;

    bool operator==(const ComplianceRecordType &other) const = default;

private:
    explicit ComplianceRecordType(QString wire);

    QString m_wire;
};

size_t qHash(const ComplianceRecordType &type, size_t seed = 0) noexcept;

/// One credential or check record of a staff member. Immutable value; the server's display label
/// takes no part in equality or the hash. A record is never edited in place: a change is a new record
/// superseding it, and a wrong one is withdrawn; `history` says which, with who, when and why.
class ComplianceRecordModel
{
public:
    struct History
    {
        QString state = QStringLiteral("current"); ///< "current", "superseded" or "withdrawn"
        std::optional<QString> recordedBy{};       ///< who entered this record
        std::optional<QString> supersedesId{};     ///< the record this one replaced
        std::optional<QString> changeReason{};     ///< why it replaced it
        std::optional<QDateTime> endedAt{};        ///< when it was superseded or withdrawn
        std::optional<QString> endedBy{};
        std::optional<QString> endedReason{};
        std::optional<QString> supersededById{};

        bool isCurrent() const { return !endedAt; }
        bool isWithdrawn() const { return state == QLatin1String("withdrawn"); }
        bool operator==(const History &) const = default;
    };

    struct Fields
    {
        QString id{};
        QString staffId{};                                       ///< the server staff id, as sent
        ComplianceRecordType type = ComplianceRecordType::dbs(); ///< set by whoever makes the record
        QString name{};
        QString referenceNumber{};
        QDateTime issueDate{};
        std::optional<QDateTime> expiryDate{};
        QString notes{};
        std::optional<QString> typeLabel{}; ///< display label sent by the server
        History history{};
    };

    explicit ComplianceRecordModel(Fields fields);

    /// Throws RecordTypeError naming the key when a required key is missing or null, or a value has the
    /// wrong type; RecordFormatError when a date is not ISO 8601.
    static ComplianceRecordModel fromJson(const nlohmann::ordered_json &json);

    const QString &id() const { return m_f.id; }
    const QString &staffId() const { return m_f.staffId; }
    const ComplianceRecordType &type() const { return m_f.type; }
    const QString &name() const { return m_f.name; }
    const QString &referenceNumber() const { return m_f.referenceNumber; }
    const QDateTime &issueDate() const { return m_f.issueDate; }
    const std::optional<QDateTime> &expiryDate() const { return m_f.expiryDate; }
    const QString &notes() const { return m_f.notes; }
    const std::optional<QString> &typeLabel() const { return m_f.typeLabel; }
    const History &history() const { return m_f.history; }

    bool operator==(const ComplianceRecordModel &other) const;
    bool operator!=(const ComplianceRecordModel &other) const { return !(*this == other); }

private:
    Fields m_f;
};

size_t qHash(const ComplianceRecordModel &record, size_t seed = 0) noexcept;
