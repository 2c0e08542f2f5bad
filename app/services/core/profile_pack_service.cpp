#include "app/services/core/profile_pack_service.h"

#include "app/services/core/org_signals.h"

ProfilePackService::ProfilePackService()
{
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

void ProfilePackService::clear()
{
    if (!m_pack)
        return;
    m_pack.reset();
    Q_EMIT packChanged();
}
