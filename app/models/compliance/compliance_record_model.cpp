/*
 * Reads one compliance record and represents its type as an open set: five known kinds plus
 * whatever other word the server sends. Records are built in one step from a filled Fields value.
 * Equality and hashing are defined together below and have to stay in step, since records that
 * compare equal must hash alike.
 */
#include "app/models/compliance/compliance_record_model.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

#include <QHashFunctions>

using namespace Qt::StringLiterals;

ComplianceRecordType::ComplianceRecordType(QString wire) : m_wire(std::move(wire)) {}

// Each known kind is a function-local static, built on the first call and shared by reference
// afterwards. This avoids depending on the initialisation order of globals in other source files.
const ComplianceRecordType &ComplianceRecordType::dbs()
{
    static const ComplianceRecordType kind(u"dbs"_s);
    return kind;
}

const ComplianceRecordType &ComplianceRecordType::rightToWork()
{
    static const ComplianceRecordType kind(u"rightToWork"_s);
    return kind;
}

const ComplianceRecordType &ComplianceRecordType::drivingLicense()
{
    static const ComplianceRecordType kind(u"drivingLicense"_s);
    return kind;
}

const ComplianceRecordType &ComplianceRecordType::training()
{
    static const ComplianceRecordType kind(u"training"_s);
    return kind;
}

const ComplianceRecordType &ComplianceRecordType::siaLicence()
{
    static const ComplianceRecordType kind(u"siaLicence"_s);
    return kind;
}

// An unknown word is kept as it came instead of being rejected, so a record of a newer type still
// loads. "training" gives a copy of the known kind; "firstAid" gives a new value holding that
// text.
ComplianceRecordType ComplianceRecordType::fromWire(const QString &wire)
{
    for (const ComplianceRecordType *known : {&dbs(), &rightToWork(), &drivingLicense(), &training(), &siaLicence()}) {
        if (known->wire() == wire)
            return *known;
    }
    return ComplianceRecordType(wire);
}

QString ComplianceRecordType::toString() const
{
    return u"ComplianceRecordType("_s + m_wire + u')';
}

// Hashes the wire text alone, so a kind built by fromWire and the matching shared constant get the
// same hash.
size_t qHash(const ComplianceRecordType &type, size_t seed) noexcept
{
    return qHash(type.wire(), seed);
}

ComplianceRecordModel::ComplianceRecordModel(Fields fields) : m_f(std::move(fields)) {}

ComplianceRecordModel ComplianceRecordModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ComplianceRecordModel");
    // Designated initialisers must follow the declaration order of Fields and History. A record
    // without a "state" is taken as "current".
    return ComplianceRecordModel(Fields{
        .id = r.requireString("id"),
        .staffId = r.requireString("staff_id"),
        .type = ComplianceRecordType::fromWire(r.requireString("type")),
        .name = r.requireString("name"),
        .referenceNumber = r.string("reference_number"),
        .issueDate = r.requireDateTime("issue_date"),
        .expiryDate = r.optDateTime("expiry_date"),
        .notes = r.string("notes"),
        .typeLabel = r.optString("type_label"),
        .history =
            History{
                .state = r.string("state", QStringLiteral("current")),
                .recordedBy = r.optString("recorded_by"),
                .supersedesId = r.optString("supersedes_id"),
                .changeReason = r.optString("change_reason"),
                .endedAt = r.optDateTime("ended_at"),
                .endedBy = r.optString("ended_by"),
                .endedReason = r.optString("ended_reason"),
                .supersededById = r.optString("superseded_by_id"),
            },
    });
}

bool ComplianceRecordModel::operator==(const ComplianceRecordModel &o) const
{
    // typeLabel takes no part, so two records that differ only in their label are equal.
    return m_f.id == o.m_f.id && m_f.staffId == o.m_f.staffId && m_f.type == o.m_f.type && m_f.name == o.m_f.name
           && m_f.referenceNumber == o.m_f.referenceNumber && m_f.issueDate == o.m_f.issueDate
           && m_f.expiryDate == o.m_f.expiryDate && m_f.notes == o.m_f.notes && m_f.history == o.m_f.history;
}

size_t qHash(const ComplianceRecordModel &c, size_t seed) noexcept
{
    // The history is left out, which is allowed: records differing only there share a hash and
    // operator== tells them apart. Adding a field that operator== ignores, such as typeLabel,
    // would break lookups. The has_value flag keeps a missing expiry distinct from a present but
    // null QDateTime.
    return qHashMulti(seed, c.id(), c.staffId(), c.type(), c.name(), c.referenceNumber(), c.issueDate(),
                      c.expiryDate().has_value(), c.expiryDate().value_or(QDateTime()), c.notes());
}
