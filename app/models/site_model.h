// A site (branch) of the organisation as the rota server keeps it.
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// One site with its address, time zone, position, check-in radius and sector. Immutable value; the
/// sector takes no part in equality or the hash.
class SiteModel
{
public:
    struct Fields
    {
        QString id{};
        QString name{};
        QString address{};
        QString timezone{};
        double latitude = 0;
        double longitude = 0;
        std::optional<int> geofenceRadiusMeters{};
        std::optional<QString> sector{}; ///< a sector wire value
        bool isDefault = false;
        bool addressSet = false;
        bool coordinatesSet = false;
        bool needsSetup = false;
    };

    explicit SiteModel(Fields fields);

    /// Throws RecordTypeError naming the key when a required key is missing or null, or a value has
    /// the wrong type.
    static SiteModel fromJson(const nlohmann::ordered_json &json);

    const QString &id() const { return m_f.id; }
    const QString &name() const { return m_f.name; }
    const QString &address() const { return m_f.address; }
    const QString &timezone() const { return m_f.timezone; }
    double latitude() const { return m_f.latitude; }
    double longitude() const { return m_f.longitude; }
    const std::optional<int> &geofenceRadiusMeters() const { return m_f.geofenceRadiusMeters; }
    const std::optional<QString> &sector() const { return m_f.sector; }
    bool isDefault() const { return m_f.isDefault; }
    bool addressSet() const { return m_f.addressSet; }
    bool coordinatesSet() const { return m_f.coordinatesSet; }
    bool needsSetup() const { return m_f.needsSetup; }

    bool operator==(const SiteModel &other) const;
    bool operator!=(const SiteModel &other) const { return !(*this == other); }

private:
    Fields m_f;
};

size_t qHash(const SiteModel &site, size_t seed = 0) noexcept;
