// The demo organisation's sites and its full client list on the rota server: the default site is
// renamed but left with its sign-up placeholder (so it still needs setup), two more branches get real
// addresses, ten more clients join the fifteen (25 over four locations, in the seven client groups),
// each client is moved to its branch, and the clients' staffing names the organisation's patterns.
#include "tools/demo_org/demo_org.h"

#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_staff_clients.h"
#include "tools/demo_org/demo_org_data.h"

#include <QHash>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

struct DemoExtraClient
{
    QString name;
    QString address;
    int siteIndex;
    QString location;
    int early;
    int late;
};

const QList<DemoExtraClient> &demoExtraClients()
{
    // The fourth location: clients visited out in the Ribble Valley, supported from Ribble Court.
    static const QList<DemoExtraClient> clients = {
        {u"Annie Thistlethwaite"_s, u"Rose Cottage, Chipping Road, Longridge PR3 2NB"_s, 0, u"Ribble Valley"_s, 1, 1},
        {u"Walter Critchley"_s, u"5 Church Brow, Clitheroe BB7 2DA"_s, 0, u"Ribble Valley"_s, 1, 0},
        {u"Joanne Hesketh"_s, u"11 Whalley Road, Clitheroe BB7 1EU"_s, 0, u"Ribble Valley"_s, 2, 1},
        {u"Stanley Aspinall"_s, u"The Barn, Slaidburn Road, Waddington BB7 3JQ"_s, 0, u"Ribble Valley"_s, 1, 1},
        {u"Brenda Entwistle"_s, u"90 Blackpool Road, Preston PR2 6BU"_s, 0, u"Ribble Court"_s, 1, 1},
        {u"Clifford Duckworth"_s, u"23 Manchester Road, Burnley BB11 1HG"_s, 1, u"Pendle View"_s, 2, 2},
        {u"Anna Pilkington"_s, u"6 Accrington Road, Burnley BB11 5AF"_s, 1, u"Pendle View"_s, 1, 1},
        {u"Gordon Whiteside"_s, u"48 Bold Street, Fleetwood FY7 6HS"_s, 2, u"Wyre House"_s, 1, 1},
        {u"Irene Wolstenholme"_s, u"2 Esplanade, Fleetwood FY7 6HF"_s, 2, u"Wyre House"_s, 1, 2},
        {u"Leslie Gornall"_s, u"15 Dock Street, Fleetwood FY7 6NU"_s, 2, u"Wyre House"_s, 0, 1},
    };
    return clients;
}

} // namespace

namespace {

QCoro::Task<void> demoClientsAndSites(DemoContext &ctx)
{
    RotaApiSites &sites = RotaApiSites::instance();
    RotaApiService &rota = RotaApiService::instance();
    FirestoreService &store = FirestoreService::instance();

    // 1. Sites: the default keeps its placeholder address and position; the other two are real.
    QList<SiteModel> existing = co_await sites.getSites();
    QHash<int, QString> siteIds;
    for (const SiteModel &site : existing) {
        if (!site.isDefault())
            continue;
        SiteChange rename;
        rename.name = demoSites().at(0).name;
        co_await sites.updateSite(site.id(), rename);
        siteIds.insert(0, site.id());
    }
    for (int i = 1; i < demoSites().size(); ++i) {
        const DemoSite &d = demoSites().at(i);
        const SiteModel made =
            co_await sites.createSite(d.name, d.address, u"Europe/London"_s, d.latitude, d.longitude,
                                      i == 2 ? std::optional<int>(250) : std::nullopt,
                                      i == 2 ? std::optional<QString>(u"healthcare"_s) : std::nullopt);
        siteIds.insert(i, made.id());
    }

    // 2. Patterns: the organisation's own when it has some, else an early, a late and a waking night.
    QList<ShiftPattern> patterns = co_await sites.getShiftPatterns();
    if (patterns.isEmpty()) {
        const QList<ShiftPattern> wanted = {
            ShiftPattern({QString(), u"Early"_s, u"07:00"_s, u"14:00"_s, 0xFFE3F2FD, u"standard"_s}),
            ShiftPattern({QString(), u"Late"_s, u"14:00"_s, u"21:00"_s, 0xFFFFF3E0, u"standard"_s}),
            ShiftPattern({QString(), u"Waking Night"_s, u"21:00"_s, u"07:00"_s, 0xFFEDE7F6, u"standard"_s}),
        };
        for (const ShiftPattern &pattern : wanted) {
            const ShiftPattern made = co_await sites.createShiftPattern(pattern);
            patterns.append(made);
        }
    }
    const QString early = patterns.at(0).id();
    const QString late = patterns.value(1, patterns.at(0)).id();

    // 3. Ten more clients.
    QList<ServiceUserModel> extra;
    for (int n = 0; n < demoExtraClients().size(); ++n) {
        const DemoExtraClient &c = demoExtraClients().at(n);
        const DemoSite &site = demoSites().at(c.siteIndex);
        ServiceUserModel::Fields f;
        f.name = c.name;
        f.initials = c.name.section(u' ', 0, 0).left(1) + c.name.section(u' ', -1).left(1);
        f.address = c.address;
        f.location = c.location;
        QMap<QString, int> staffing;
        if (c.early > 0)
            staffing.insert(early, c.early);
        if (c.late > 0)
            staffing.insert(late, c.late);
        f.shiftStaffingRequirements = staffing;
        // The outreach clients have their own front doors; the others fall back to their branch.
        if (c.location == u"Ribble Valley"_s) {
            f.latitude = 53.87 + 0.01 * n;
            f.longitude = -2.45 + 0.008 * n;
            f.geofenceRadiusMeters = 80;
        } else if (n % 2 == 0) {
            f.latitude = site.latitude + 0.002 * n;
            f.longitude = site.longitude - 0.002 * n;
        }
        extra << ServiceUserModel(f);
    }
    co_await store.batchAddServiceUsers(extra);
    ctx.clients = co_await store.fetchServiceUsers();

    // 4. Every client: a group of the seven, staffing by pattern id, its branch on the server.
    const QStringList groups = {u"General"_s,     u"Specialist"_s,         u"Weekend"_s,
                                u"Night Shift"_s, u"Community Outreach"_s, u"Rehabilitation Support"_s,
                                u"Emergency"_s};
    co_await rota.resolveClientIds(ctx.clients);
    int n = 0;
    for (const ServiceUserModel &client : ctx.clients) {
        int siteIndex = 0;
        for (int i = 0; i < demoSites().size(); ++i)
            if (client.location() == demoSites().at(i).name)
                siteIndex = i;
        const QString group =
            client.location() == u"Ribble Valley"_s ? u"Community Outreach"_s : groups.at(n % groups.size());
        DocMap fields;
        fields.set(u"group"_s, DocValue(group));
        if (client.shiftStaffingRequirements().contains(u"am"_s)
            || client.shiftStaffingRequirements().contains(u"pm"_s)) {
            DocMap staffing;
            staffing.set(early, DocValue(qMax(1, client.staffRequiredAm())));
            if (client.staffRequiredPm() > 0)
                staffing.set(late, DocValue(client.staffRequiredPm()));
            fields.set(u"shift_staffing_requirements"_s, DocValue(staffing));
            fields.set(u"staff_required_am"_s, DocValue(0));
            fields.set(u"staff_required_pm"_s, DocValue(0));
        }
        co_await store.updateServiceUserFields(client.id(), fields);
        if (siteIndex != 0)
            co_await RotaApiStaffClients::instance().updateClientBranch(rota.brokerClientId(client.id()),
                                                                        siteIds.value(siteIndex));
        ++n;
    }
    ctx.clients = co_await store.fetchServiceUsers();
    say(u"sites: 3 (the default still needing setup); clients: "_s + QString::number(ctx.clients.size())
        + u" over 4 locations, each at its branch"_s);
}

} // namespace

QCoro::Task<void> seedClientsAndSites(DemoContext &ctx)
{
    // Needs the office-staff session of the server people step; without it the rest still stands.
    try {
        co_await demoClientsAndSites(ctx);
    } catch (const std::exception &e) {
        say(u"sites and more clients: skipped: "_s + QString::fromUtf8(e.what()));
    }
}

} // namespace demoorg
