// The organisation-wide settings of the rota server, one JSON document per organisation and section
// (profile, features, compliance thresholds, travel-time settings), the travel time between pairs of an
// organisation's clients, the default site every organisation has, and the deletion of an organisation
// with its local account. Every statement binds its values; every write is one transaction.
#pragma once

#include "server/core/sql_database.h"
#include "server/rota/rota_http.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace backend::rota {

/// The text a default site carries until someone types a real address.
QString placeholderSiteAddress();

class OrganisationStore
{
public:
    explicit OrganisationStore(SqlDatabase &db) : m_db(db) {}

    /// The organisation's section document; `defaults` is stored first when it has none yet (so two
    /// first uses at once keep one document).
    RotaJson section(const QString &orgUid, const char *name, const RotaJson &defaults);
    void setSection(const QString &orgUid, const char *name, const RotaJson &document);

    /// Office-side staff records of the organisation (the people a holiday-unit switch affects).
    qint64 staffCount(const QString &orgUid);
    /// Staff of the organisation without a date of birth: (id, full name), by name.
    QList<QPair<QString, QString>> staffMissingDateOfBirth(const QString &orgUid);
    /// Whether `clientId` is one of the organisation's clients.
    bool hasClient(const QString &orgUid, const QString &clientId);

    /// {"id", "site_a_id", "site_b_id", "travel_minutes"} rows, oldest first.
    RotaJson travelTimes(const QString &orgUid);
    /// Sets the minutes of the unordered pair (a, b), minting the row when the pair has none; gives the row.
    RotaJson upsertTravelTime(const QString &orgUid, const QString &a, const QString &b, qint64 minutes);
    bool removeTravelTime(const QString &orgUid, const QString &id);

    /// Makes the organisation's default site (placeholder address, no position) unless it has one. The
    /// sites table must exist (the site kind registered with the server).
    void ensureDefaultSite(const QString &orgUid);
    /// Clients and staff whose site is `siteId`.
    qint64 clientsAtSite(const QString &orgUid, const QString &siteId);
    qint64 staffAtSite(const QString &orgUid, const QString &siteId);

    /// Deletes the organisation's local account (its sign-in) from the back end's own file in `dataDir`.
    static void removeAccount(const QString &dataDir, const QString &orgUid);

private:
    qint64 count(const QString &sql, const QVariantList &values);

    SqlDatabase &m_db;
};

} // namespace backend::rota
