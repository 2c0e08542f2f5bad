// A named shift of the organisation (start and end as the server sends them, colour and shift type).
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

/// One shift pattern read from the rota server. Immutable value; the shift type takes no part in
/// equality or the hash.
class ShiftPattern
{
public:
    static constexpr qint64 defaultColorValue = 0xFFE0F2F1;

    struct Fields
    {
        QString id{};
        QString name{};
        QString startTime{}; ///< time of day, as the server sends it
        QString endTime{};
        qint64 colorValue = defaultColorValue; ///< 32-bit ARGB
        QString shiftType = QStringLiteral("standard");
    };

    explicit ShiftPattern(Fields fields);

    /// Reads one pattern of a server answer. Throws RecordTypeError naming the key when "id", "name",
    /// "start_time" or "end_time" is missing or not a text, or "color_value" is not an integer.
    static ShiftPattern fromJson(const nlohmann::ordered_json &json);

    const QString &id() const { return m_f.id; }
    const QString &name() const { return m_f.name; }
    const QString &startTime() const { return m_f.startTime; }
    const QString &endTime() const { return m_f.endTime; }
    qint64 colorValue() const { return m_f.colorValue; }
    const QString &shiftType() const { return m_f.shiftType; }

    bool operator==(const ShiftPattern &other) const;
    bool operator!=(const ShiftPattern &other) const { return !(*this == other); }

private:
    Fields m_f;
};

size_t qHash(const ShiftPattern &pattern, size_t seed = 0) noexcept;
