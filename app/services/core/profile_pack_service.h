// Holds the organisation's profile pack for the whole process; readers fall back to their built-in
// lists while it holds none.
#pragma once

#include "app/models/organisation/profile_pack.h"
#include "app/base/service_holder.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <optional>

/// The current profile pack: none until an organisation profile with a pack is adopted, and none again
/// when the organisation signs out. UI thread only.
class ProfilePackService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfilePackService)

public:
    ProfilePackService();

    static ServiceHolder<ProfilePackService> &holder();
    static ProfilePackService &instance();

    const std::optional<ProfilePack> &pack() const { return m_pack; }

    /// Reads the profile's "profile_pack"; only a pack that reads replaces the held one (and tells the
    /// listeners, even when its content is the same). None leaves the held pack in place.
    void adopt(const std::optional<QJsonObject> &profilePack);

    /// The held pack's role suggestions; none when no pack is held or its list is empty.
    std::optional<QStringList> roleSuggestions() const;

    /// The held pack's sectors and care regulators, in its order; none when no pack is held or the list is
    /// empty (the reader then offers its built-in list, or nothing).
    std::optional<QList<SectorOption>> availableSectors() const;
    std::optional<QList<CareRegulatorOption>> availableCareRegulators() const;

    /// The held pack's credential type keys and served regimes; none when no pack is held or the list is
    /// empty (the reader then uses its built-in list).
    std::optional<QStringList> credentialTypes() const;
    std::optional<QList<RegimePackOption>> regimes() const;
    /// The held pack's lists, possibly empty; empty when no pack is held.
    QList<CoverageStandardOption> coverageStandards() const;
    QList<NightDefinitionOption> nightDefinitions() const;

    /// Drops the held pack.
    void clear();

Q_SIGNALS:
    void packChanged();

private:
    std::optional<ProfilePack> m_pack;
};
