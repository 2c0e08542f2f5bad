// A client of the organisation as kept in the document store, with its staffing needs per shift pattern.
#pragma once

#include "app/models/doc_value.h"
#include "app/models/important_date_model.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class ShiftPattern;

/// One client (organizations/{orgId}/service_users/{id}); one rota is saved per client. Immutable value.
class ServiceUserModel
{
public:
    struct Fields
    {
        QString id{};
        QString name{};
        QString initials{};
        QString address{};
        int staffRequiredAm = 0;                        ///< legacy figure for the built-in pattern "am"
        int staffRequiredPm = 0;                        ///< legacy figure for the built-in pattern "pm"
        QMap<QString, int> shiftStaffingRequirements{}; ///< shift pattern id -> staff needed
        QString location{};
        QString group = QStringLiteral("General");
        QList<ImportantDateModel> importantDates{}; ///< from the server; never stored
        std::optional<QString> teamLeaderId{};
        QStringList assignedStaffIds{};
        std::optional<QString> keyWorkerStaffId{};
        std::optional<double> latitude{};
        std::optional<double> longitude{};
        std::optional<int> geofenceRadiusMeters{};
    };

    /// The values `copyWith` can replace; `clearTeamLeaderId` wins over a `teamLeaderId` given with it.
    struct Changes
    {
        std::optional<QStringList> assignedStaffIds{};
        std::optional<QList<ImportantDateModel>> importantDates{};
        std::optional<QMap<QString, int>> shiftStaffingRequirements{};
        std::optional<int> staffRequiredAm{};
        std::optional<int> staffRequiredPm{};
        std::optional<QString> teamLeaderId{};
        bool clearTeamLeaderId = false;
    };

    explicit ServiceUserModel(Fields fields);

    /// Reads a stored client; the id is the last segment of `path`. Throws RecordTypeError naming the
    /// key when a field has the wrong type.
    static ServiceUserModel fromSnapshot(const DocMap &data, const QString &path);
    static ServiceUserModel fromMap(const DocMap &data, const QString &id);

    /// The document body: 15 keys, "id" first, absent optionals as explicit nulls; no important dates.
    DocMap toMap() const;

    ServiceUserModel copyWith(const Changes &changes) const;

    /// True when there are no per-pattern requirements yet but a legacy figure is not 0.
    bool needsLegacyStaffingMigration() const;
    /// The legacy figures turned into requirements for the current "am"/"pm" patterns (in memory
    /// only), or this client unchanged when nothing applies.
    ServiceUserModel migrateLegacyStaffingRequirements(const QList<ShiftPattern> &patterns) const;
    /// Staff needed for `patternId` after the migration; 0 when there is no requirement.
    int staffingRequirementFor(const QString &patternId, const QList<ShiftPattern> &patterns) const;
    /// True when requirements exist but none belongs to a current pattern (false with no patterns).
    bool hasOrphanedStaffingRequirements(const QList<ShiftPattern> &patterns) const;

    const QString &id() const { return m_f.id; }
    const QString &name() const { return m_f.name; }
    const QString &initials() const { return m_f.initials; }
    const QString &address() const { return m_f.address; }
    int staffRequiredAm() const { return m_f.staffRequiredAm; }
    int staffRequiredPm() const { return m_f.staffRequiredPm; }
    const QMap<QString, int> &shiftStaffingRequirements() const { return m_f.shiftStaffingRequirements; }
    const QString &location() const { return m_f.location; }
    const QString &group() const { return m_f.group; }
    const QList<ImportantDateModel> &importantDates() const { return m_f.importantDates; }
    const std::optional<QString> &teamLeaderId() const { return m_f.teamLeaderId; }
    const QStringList &assignedStaffIds() const { return m_f.assignedStaffIds; }
    const std::optional<QString> &keyWorkerStaffId() const { return m_f.keyWorkerStaffId; }
    const std::optional<double> &latitude() const { return m_f.latitude; }
    const std::optional<double> &longitude() const { return m_f.longitude; }
    const std::optional<int> &geofenceRadiusMeters() const { return m_f.geofenceRadiusMeters; }
    const Fields &fields() const { return m_f; }

private:
    Fields m_f;
};
