// A training session as the rota server keeps it.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One training session with its dates, place and assigned staff. Immutable value; equality and the
/// hash cover every field, the staff ids in order.
class TrainingModel
{
public:
    struct Fields
    {
        QString id{};
        QString name{};
        QDateTime date{};
        std::optional<QDateTime> endDate{};
        QString location{};
        QStringList assignedStaffIds{};
    };

    explicit TrainingModel(Fields fields);

    /// Throws RecordTypeError naming the key when "id", "name", "date" or "assigned_staff_ids" is
    /// missing, or a value has the wrong type; RecordFormatError when a date is not ISO 8601.
    static TrainingModel fromJson(const nlohmann::ordered_json &json);

    const QString &id() const { return m_f.id; }
    const QString &name() const { return m_f.name; }
    const QDateTime &date() const { return m_f.date; }
    const std::optional<QDateTime> &endDate() const { return m_f.endDate; }
    const QString &location() const { return m_f.location; }
    const QStringList &assignedStaffIds() const { return m_f.assignedStaffIds; }

    bool operator==(const TrainingModel &other) const;
    bool operator!=(const TrainingModel &other) const { return !(*this == other); }

private:
    Fields m_f;
};

size_t qHash(const TrainingModel &training, size_t seed = 0) noexcept;
