#include "server/rota/care/care_support.h"

#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/sites/site_routes.h"

#include <nlohmann/json.hpp>

namespace backend::rota {

void careRefuseField(const char *key, const QString &message)
{
    RotaJson item = RotaJson::object();
    item["loc"] = RotaJson::array({"body", key});
    item["msg"] = message.toStdString();
    item["type"] = "value_error";
    throw RotaRefusal(422, RotaJson{{"detail", RotaJson::array({item})}});
}

void careRequireText(const RotaJson &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string() || QString::fromStdString(it->get<std::string>()).trimmed().isEmpty())
        careRefuseField(key, QStringLiteral("\"%1\" must not be blank.").arg(QLatin1String(key)));
}

void careRequireStaff(RotaServer &server, const QString &orgUid, const QString &staffId, const char *key)
{
    if (!PeopleStore(server.store().database()).staff(orgUid, staffId))
        careRefuseField(key, QStringLiteral("No staff member \"%1\" in this organisation.").arg(staffId));
}

void careRequireClient(RotaServer &server, const QString &orgUid, const QString &clientId, const char *key)
{
    if (!PeopleStore(server.store().database()).client(orgUid, clientId))
        careRefuseField(key, QStringLiteral("No client \"%1\" in this organisation.").arg(clientId));
}

void careRequireRecord(RotaServer &server, const RecordKind &kind, const QString &orgUid, const QString &id,
                       const char *key)
{
    if (!RecordStore(server.store().database(), kind).get(orgUid, id))
        careRefuseField(key, QStringLiteral("No record \"%1\" in this organisation.").arg(id));
}

void careRequireShiftPattern(RotaServer &server, const QString &orgUid, const QString &patternId, const char *key)
{
    if (!RecordStore(server.store().database(), shiftPatternKind()).get(orgUid, patternId))
        careRefuseField(key, QStringLiteral("No shift pattern \"%1\" in this organisation.").arg(patternId));
}

std::optional<QString> careOrganisationSector(RotaServer &server, const QString &orgUid)
{
    const RotaJson profile = organisationProfile(server, orgUid);
    const auto it = profile.find("sector");
    if (it == profile.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool careFeatureEnabled(RotaServer &server, const QString &orgUid, const char *key)
{
    const RotaJson features = organisationFeatures(server, orgUid);
    const auto it = features.find(key);
    return it != features.end() && it->is_boolean() && it->get<bool>();
}

} // namespace backend::rota
