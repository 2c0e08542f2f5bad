/*
 * Checks values of care requests and throws as soon as one fails, so a check that returns has
 * passed. The id checks look records up under the caller's organisation, which makes another
 * organisation's id fail just as an unknown one does. careCheckIdList also rewrites the list in
 * the body it is given, so it has to run before that body is stored.
 */
#include "server/rota/care/care_support.h"

#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/sites/site_routes.h"

#include <QSet>

#include <nlohmann/json.hpp>

namespace backend::rota {

void careRefuseField(const char *key, const QString &message)
{
    refuseFieldValue(key, message);
}

void careRequireText(const RotaJson &record, const char *key)
{
    const auto it = record.find(key);
    // A missing key, a value that is not text and text of spaces alone all end in the same
    // refusal.
    if (it == record.end() || !it->is_string() || QString::fromStdString(it->get<std::string>()).trimmed().isEmpty())
        careRefuseField(key, QStringLiteral("\"%1\" must not be blank.").arg(QLatin1String(key)));
}

void careRequireStaff(RotaServer &server, const QString &orgUid, const QString &staffId, const char *key)
{
    checkBodyText(key, staffId);
    if (!PeopleStore(server.store().database()).staff(orgUid, staffId))
        careRefuseField(key, QStringLiteral("No staff member \"%1\" in this organisation.").arg(staffId));
}

void careRequireClient(RotaServer &server, const QString &orgUid, const QString &clientId, const char *key)
{
    checkBodyText(key, clientId);
    if (!PeopleStore(server.store().database()).client(orgUid, clientId))
        careRefuseField(key, QStringLiteral("No client \"%1\" in this organisation.").arg(clientId));
}

void careRequireRecord(RotaServer &server, const RecordKind &kind, const QString &orgUid, const QString &id,
                       const char *key)
{
    checkBodyText(key, id);
    if (!RecordStore(server.store().database(), kind).get(orgUid, id))
        careRefuseField(key, QStringLiteral("No record \"%1\" in this organisation.").arg(id));
}

void careCheckIdList(RotaJson &body, const char *key, const std::function<bool(const QString &id)> &known,
                     const char *what)
{
    // Lists longer than any kind takes are the kind's to refuse, before any id is looked up.
    constexpr size_t maxLookups = 5000;
    constexpr qsizetype maxNamed = 10;
    const auto it = body.find(key);
    // The limit is inclusive: 5000 entries are looked up, while 5001 leave the body as it came.
    if (it == body.end() || !it->is_array() || it->size() > maxLookups)
        return;
    // The whole list is checked for texts before the first lookup, so a mixed list such as ["a",
    // 7] is passed on unchanged.
    for (const RotaJson &id : *it)
        if (!id.is_string())
            return;
    QStringList unknown;
    QSet<QString> seen;
    RotaJson kept = RotaJson::array();
    for (const RotaJson &id : *it) {
        const QString text = QString::fromStdString(id.get<std::string>());
        // Each distinct id is looked up once: ["b", "a", "b"] becomes ["b", "a"].
        if (seen.contains(text))
            continue;
        seen.insert(text);
        // The unknown id is clipped for the message only. It still enters the kept list, which is
        // never used then, because the refusal below throws first.
        if (!known(text))
            unknown << text.left(100);
        kept.push_back(id);
    }
    if (!unknown.isEmpty()) {
        QStringList named;
        for (const QString &id : unknown.mid(0, maxNamed))
            named << QLatin1Char('"') + id + QLatin1Char('"');
        // With 13 unknown ids, ten are named, followed by "and 3 more".
        if (unknown.size() > maxNamed)
            named << QStringLiteral("and %1 more").arg(unknown.size() - maxNamed);
        careRefuseField(key, QStringLiteral("\"%1\" names no %2 of this organisation: %3.")
                                 .arg(QLatin1String(key), QLatin1String(what), named.join(QStringLiteral(", "))));
    }
    *it = std::move(kept);
}

void careRequireShiftPattern(RotaServer &server, const QString &orgUid, const QString &patternId, const char *key)
{
    checkBodyText(key, patternId);
    if (!RecordStore(server.store().database(), shiftPatternKind()).get(orgUid, patternId))
        careRefuseField(key, QStringLiteral("No shift pattern \"%1\" in this organisation.").arg(patternId));
}

std::optional<QString> careOrganisationSector(RotaServer &server, const QString &orgUid)
{
    const RotaJson profile = organisationProfile(server, orgUid);
    const auto it = profile.find("sector");
    // An absent, non-text or empty sector counts as none chosen.
    if (it == profile.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace backend::rota
