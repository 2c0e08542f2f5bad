// The record families of the demo organisation, one function each (see demo_org.h).
#include "tools/demo_org/demo_org.h"

#include "app/models/bootstrap_credentials.h"
#include "app/models/doc_value.h"
#include "app/models/shift_type_models.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/models/office_staff_model.h"
#include "app/services/rota_api/rota_api_office_staff.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_shift_types.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/write_batch.h"
#include "tools/demo_org/demo_org_data.h"

#include <QDate>
#include <QTextStream>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

/// A fixed seed: the same organisation every time the program runs.
quint32 demoPick(quint32 n, quint32 salt)
{
    // The arithmetic is unsigned 32-bit, so overflow wraps and the result is always 0 to 999.
    // Callers read it as thousandths: "< 300" is roughly three in ten. A different salt gives the
    // same person a separate draw for each trait; person 0 with salt 1 gets 40503 % 1000 = 503.
    return (n * 2654435761u + salt * 40503u) % 1000u;
}

QDateTime demoUtcDay(const QDate &day)
{
    // Midnight is fixed in UTC, so the stored day does not depend on the time zone of the machine
    // that runs the seeder.
    return QDateTime(day, QTime(0, 0), QTimeZone::utc());
}

/// Mornings and afternoons of the next two months, weekends off for most, a few unavailable cells.
AvailabilityGrid demoAvailability(int n)
{
    // The order matters: positions 5 and 6 are taken as the weekend below.
    static const QStringList days = {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};
    AvailabilityGrid grid;
    const QDate first = QDate::currentDate();
    for (int m = 0; m < 2; ++m) {
        // addMonths clamps to the end of a shorter month, so a run on 31 January still yields two
        // different month keys.
        const QString month = first.addMonths(m).toString(u"yyyy-MM"_s);
        QMap<QString, bool> cells;
        for (int d = 0; d < days.size(); ++d) {
            const bool weekend = d >= 5;
            const bool worksWeekends = demoPick(quint32(n), 7) < 350;
            for (const QString &pattern : {u"am"_s, u"pm"_s}) {
                // Seven days fit inside the step of 31, so no two people share a draw for the same
                // pattern. The month is left out, which makes both months identical.
                const bool off = demoPick(quint32(n * 31 + d), pattern == u"am"_s ? 3u : 5u) < 120;
                // Keys look like "Mon_am". Unavailable cells are stored as false rather than
                // omitted, so each month holds all 14.
                cells.insert(days.at(d) + u"_"_s + pattern, (!weekend || worksWeekends) && !off);
            }
        }
        grid.insert(month, cells);
    }
    return grid;
}

} // namespace

void say(const QString &line)
{
    // Qt::endl flushes, so each progress line shows before the next slow step begins.
    QTextStream(stdout) << line << Qt::endl;
}

QCoro::Task<void> seedOrganisation(DemoContext &)
{
    DocMap fields;
    fields.set(u"name"_s, DocValue(u"Lantern Lane Care Ltd"_s));
    fields.set(u"field"_s, DocValue(u"care"_s));
    fields.set(u"address"_s, DocValue(u"Unit 4, Brockholes Business Park, Preston PR5 0AG"_s));
    fields.set(u"phone"_s, DocValue(u"01772 555 0142"_s));
    fields.set(u"email"_s, DocValue(u"office@lanternlanecare.example"_s));
    fields.set(u"website"_s, DocValue(u"https://lanternlanecare.example"_s));
    fields.set(u"currency"_s, DocValue(u"GBP"_s));
    // The same figure as the lowest hourly rate in seedStaff; change the two together.
    fields.set(u"defaultHourlyRate"_s, DocValue(12.21));
    fields.set(u"holidayYearStartMonth"_s, DocValue(4));
    co_await FirestoreService::instance().updateOrganizationFields(fields);
    say(u"organisation: Lantern Lane Care Ltd"_s);
}

QCoro::Task<void> seedSites(DemoContext &ctx)
{
    // Must run before seedStaff, which takes a remainder by the number of names and would divide
    // by zero on an empty list.
    for (const DemoSite &site : demoSites())
        ctx.siteNames << site.name;
    // The sites themselves are rota-server records, made with the clients (seedClientsAndSites); staff
    // and clients name theirs already.
    co_return;
}

QCoro::Task<void> seedShiftPatterns(DemoContext &ctx)
{
    // The two built-in patterns the staff availability grids use; the organisation's own patterns are
    // made with the clients (seedClientsAndSites) and the rota (seedRota).
    ctx.shiftPatternIds = {u"am"_s, u"pm"_s};
    // Nothing is awaited here, but this statement is what makes the function a coroutine.
    co_return;
}

QCoro::Task<void> seedStaff(DemoContext &ctx)
{
    // ctx.staff keeps the order of this list, and other seeders pick people by position, so
    // reordering it moves their opt-outs and notes to someone else.
    const QList<DemoPerson> &people = demoStaff();
    const QDate today = QDate::currentDate();
    WriteBatch batch;
    for (int n = 0; n < people.size(); ++n) {
        const DemoPerson &p = people.at(n);
        EmployeeModel::Fields f;
        // The id is made locally because it is both the document's key in the batch and part of
        // the model kept in ctx.staff.
        f.id = DocumentStore::newDocumentId();
        f.name = p.first + u" "_s + p.last;
        f.role = p.role;
        const bool partTime = demoPick(quint32(n), 1) < 300;
        f.contractHours = partTime ? 22.5 : 37.5;
        f.maxHours = partTime ? 30 : 48;
        // Between 30 and 3027 days ago; person 0 draws 6, so started 30 + 18 = 48 days ago.
        f.startDate = demoUtcDay(today.addDays(-30 - int(demoPick(quint32(n), 2)) * 3));
        // Ages 19 to 64; the last carer on the list is 17, a young worker the rules engine must protect.
        const bool youngWorker = n == 29;
        // The draw % 46 adds 0 to 45 years to 19. Taking off n more days spreads the birthdays
        // without making anyone younger: person 0 draws 509, which leaves 3, and turns 22 today.
        f.dateOfBirth = demoUtcDay(youngWorker ? today.addYears(-17).addDays(-40)
                                               : today.addYears(-19 - int(demoPick(quint32(n), 3) % 46)).addDays(-n));
        f.placeOfService = ctx.siteNames.value(n % qsizetype(ctx.siteNames.size()));
        f.availability = demoAvailability(n);
        // The largest product, 999 * 16777 = 16760223, fits in 24 bits, so the top byte stays FF.
        // The result is too big for a signed 32-bit int, hence qint64.
        f.colorValue = qint64(0xFF000000u | (demoPick(quint32(n), 4) * 16777u));
        f.annualLeaveEntitlement = partTime ? 16.9 : 28;
        f.hourlyRate = p.role == u"Registered Nurse"_s ? 19.50 : p.role.contains(u"Senior"_s) ? 13.10 : 12.21;
        f.employmentType = partTime ? u"part_time"_s : u"full_time"_s;
        f.email = p.first.toLower() + u"."_s + p.last.toLower() + u"@lanternlanecare.example"_s;
        f.phone = u"07700 9"_s + QString::number(10000 + n * 137).right(5);
        // The part after the last comma of the site's address ends the home address, using the
        // same index as the place of service, so people live near their site.
        f.address = QString::number(1 + demoPick(quint32(n), 5) % 120) + u" "_s
                    + demoStreets().at(n % demoStreets().size()) + u", "_s
                    + demoSites().at(n % demoSites().size()).address.section(u", "_s, -1);
        if (n == 4) {
            // One approved week of leave, two weeks from now.
            for (int d = 0; d < 5; ++d)
                f.holidays << demoUtcDay(today.addDays(14 + d));
        }
        const EmployeeModel employee(f);
        batch.set(FirestoreService::instance().orgCollection(u"employees"_s).child(employee.id()),
                  EmployeesMixin::employeeWriteMap(employee));
        ctx.staff << employee;
    }
    // Nothing is written until this commit, which sends all the employees together.
    co_await DocumentStore::instance().commit(batch);
    say(u"staff: "_s + QString::number(ctx.staff.size()) + u" (one aged 17, one with a week of approved leave)"_s);
}

QCoro::Task<void> seedClients(DemoContext &ctx)
{
    QList<ServiceUserModel> clients;
    for (const DemoClient &c : demoClients()) {
        const DemoSite &site = demoSites().at(c.siteIndex);
        ServiceUserModel::Fields f;
        f.name = c.name;
        // First letters of the first and last words; a one-word name gives the same letter twice.
        f.initials = c.name.section(u' ', 0, 0).left(1) + c.name.section(u' ', -1).left(1);
        f.address = c.address;
        f.location = site.name;
        f.group = site.name;
        f.staffRequiredAm = c.staffAm;
        f.staffRequiredPm = c.staffPm;
        f.shiftStaffingRequirements = {{u"am"_s, c.staffAm}, {u"pm"_s, c.staffPm}};
        // The list's size is the index of the client being built. Client 7 moves 2 * 0.004 north
        // and 3 * 0.003 west; the pair of offsets repeats only after 20 clients, which keeps map
        // positions apart.
        f.latitude = site.latitude + 0.004 * (clients.size() % 5);
        f.longitude = site.longitude - 0.003 * (clients.size() % 4);
        f.geofenceRadiusMeters = 150;
        clients << ServiceUserModel(f);
    }
    co_await FirestoreService::instance().batchAddServiceUsers(clients);
    // Read back because the models built above were given no id, and later steps look clients up
    // by id.
    ctx.clients = co_await FirestoreService::instance().fetchServiceUsers();
    say(u"clients: "_s + QString::number(ctx.clients.size()));
}

QCoro::Task<void> seedServerPeople(DemoContext &ctx)
{
    // Needs an office-staff session: the organisation's seeded administrator signs in once.
    const std::optional<BootstrapCredentials> admin = co_await FirestoreService::instance().fetchBootstrapCredentials();
    if (!admin) {
        say(u"server people: no first-login credentials of the administrator; skipped"_s);
        co_return;
    }
    RotaApiService &rota = RotaApiService::instance();
    co_await rota.loginOfficeStaff(admin->orgCode, admin->seededAdminUsername, admin->seededAdminPassword);
    // The administrator is the registered manager: they see the sensitive HR registers (sponsorship).
    for (const OfficeStaffModel &account : co_await RotaApiOfficeStaff::instance().getOfficeStaff())
        if (account.username == admin->seededAdminUsername) {
            // Username and role are copied from the account just read, so the update carries its
            // present values beside the two flags.
            OfficeStaffFields fields;
            fields.username = account.username;
            fields.role = account.role;
            fields.isAdmin = true;
            fields.canViewSensitiveHr = true;
            co_await RotaApiOfficeStaff::instance().updateOfficeStaff(account.id, fields);
        }
    // Needs the lists filled by seedStaff and seedClients; other seeders then turn these ids into
    // the server's with brokerStaffId and brokerClientId.
    co_await rota.resolveStaffIds(ctx.staff, true);
    co_await rota.resolveClientIds(ctx.clients);
    // The amount is in pence: 6500 is the £65.00 reported below.
    co_await RotaApiShiftTypes::instance().setShiftTypeAllowance(u"sleep_in"_s, 6500);
    say(u"server people: staff and clients resolved on the rota server; a sleep-in allowance of £65.00"_s);
}

} // namespace demoorg
