/*
 * Keeps one optional pack in memory and emits packChanged when it is replaced or dropped. adopt
 * fills it from JSON, the list getters return copies, and the sign-out signal empties it through
 * clear. A reader that keeps a copied list has to ask again after packChanged.
 */
#include "app/services/core/profile_pack_service.h"

#include "app/services/core/org_signals.h"

ProfilePackService::ProfilePackService()
{
    // Without this connection the next organisation would read the previous one's lists until its
    // own pack was adopted. Passing `this` as receiver lets Qt drop the connection when the
    // service is destroyed.
    connect(&OrgSignals::instance(), &OrgSignals::organisationSignedOut, this, &ProfilePackService::clear);
}

ServiceHolder<ProfilePackService> &ProfilePackService::holder()
{
    static ServiceHolder<ProfilePackService> h(AppServices::Tier::services,
                                               [] { return std::make_unique<ProfilePackService>(); });
    return h;
}

ProfilePackService &ProfilePackService::instance()
{
    return holder().instance();
}

void ProfilePackService::adopt(const std::optional<QJsonObject> &profilePack)
{
    if (!profilePack)
        return;
    auto read = ProfilePack::fromJson(QJsonValue(*profilePack));
    if (!read)
        return;
    // The pack is in place before the signal goes out, so a directly connected listener already
    // reads the new one.
    m_pack = std::move(read);
    Q_EMIT packChanged();
}

std::optional<QStringList> ProfilePackService::roleSuggestions() const
{
    if (!m_pack || m_pack->roleSuggestions.isEmpty())
        return std::nullopt;
    return m_pack->roleSuggestions;
}

std::optional<QList<SectorOption>> ProfilePackService::availableSectors() const
{
    if (!m_pack || m_pack->availableSectors.isEmpty())
        return std::nullopt;
    return m_pack->availableSectors;
}

std::optional<QList<CareRegulatorOption>> ProfilePackService::availableCareRegulators() const
{
    if (!m_pack || m_pack->availableCareRegulators.isEmpty())
        return std::nullopt;
    return m_pack->availableCareRegulators;
}

std::optional<QStringList> ProfilePackService::credentialTypes() const
{
    if (!m_pack || m_pack->credentialTypes.isEmpty())
        return std::nullopt;
    return m_pack->credentialTypes;
}

std::optional<QList<RegimePackOption>> ProfilePackService::regimes() const
{
    if (!m_pack || m_pack->regimes.isEmpty())
        return std::nullopt;
    return m_pack->regimes;
}

QList<CoverageStandardOption> ProfilePackService::coverageStandards() const
{
    // Unlike the optional getters above, the result does not tell an empty list from no pack held;
    // pack() does.
    return m_pack ? m_pack->coverageStandards : QList<CoverageStandardOption>();
}

QList<NightDefinitionOption> ProfilePackService::nightDefinitions() const
{
    return m_pack ? m_pack->nightDefinitions : QList<NightDefinitionOption>();
}

void ProfilePackService::clear()
{
    // Clearing when nothing is held stays silent, so listeners are not told of a change that did
    // not happen.
    if (!m_pack)
        return;
    m_pack.reset();
    Q_EMIT packChanged();
}
