// The invented people and places of the demo organisation. Plain tables, so the record families read
// the same people whatever order they run in.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace demoorg {

struct DemoSite
{
    QString name;
    QString address;
    double latitude;
    double longitude;
};

struct DemoPerson
{
    QString first;
    QString last;
    QString role;
};

struct DemoClient
{
    QString name;
    QString address;
    int siteIndex;
    int staffAm;
    int staffPm;
};

/// The organisation's three sites.
const QList<DemoSite> &demoSites();
/// About sixty staff: carers, seniors, team leaders, nurses, coordinators and a manager.
const QList<DemoPerson> &demoStaff();
/// Fifteen clients across the three sites.
const QList<DemoClient> &demoClients();
/// Invented street names for staff addresses.
const QStringList &demoStreets();

} // namespace demoorg
