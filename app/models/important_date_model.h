// An important date of a client's site or of the organisation, as the rota server keeps it.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One important date with its staffing requirement and the staff assigned. Immutable value.
class ImportantDateModel
{
public:
    struct Fields
    {
        QString id{};
        QDateTime date{};
        std::optional<QDateTime> endDate{};
        QString type = QStringLiteral("Other");
        QString description{};
        /// A staffing requirement: "<job title> Only" restricts the date to staff with that role;
        /// any other text is a note.
        QString requirement{};
        QStringList assignedStaffIds{};
    };

    explicit ImportantDateModel(Fields fields);

    /// Reads one date of a server answer. Throws RecordTypeError naming the key when "id" or "date"
    /// is missing or a value has the wrong type, RecordFormatError when a date is not ISO 8601.
    static ImportantDateModel fromJson(const nlohmann::ordered_json &json);

    /// A copy with a new list of assigned staff ids; everything else carried over.
    ImportantDateModel copyWith(const QStringList &assignedStaffIds) const;

    const QString &id() const { return m_f.id; }
    const QDateTime &date() const { return m_f.date; }
    const std::optional<QDateTime> &endDate() const { return m_f.endDate; }
    const QString &type() const { return m_f.type; }
    const QString &description() const { return m_f.description; }
    const QString &requirement() const { return m_f.requirement; }
    const QStringList &assignedStaffIds() const { return m_f.assignedStaffIds; }

private:
    Fields m_f;
};
