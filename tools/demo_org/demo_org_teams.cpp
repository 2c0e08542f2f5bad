// The demo organisation's teams and shift settings: four shift patterns with unpaid breaks (each
// client's AM/PM staffing moved onto the early and late ones), a team leader for most clients, three
// general team leaders, a regular group of staff for every client, and allowances with a rate that
// changes next month. Runs after the staff and clients are on the rota server.
#include "tools/demo_org/demo_org.h"

#include "app/models/doc_value.h"
#include "app/models/shift_pattern.h"
#include "app/models/shift_type_models.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_shift_types.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_staff_clients.h"

#include <QDate>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

struct DemoPattern
{
    QString name;
    QString start;
    QString end;
    QString type;
    int breakMinutes;
};

const QList<DemoPattern> &demoPatterns()
{
    static const QList<DemoPattern> patterns = {
        {u"Early"_s, u"07:00"_s, u"14:30"_s, u"standard"_s, 30},
        {u"Late"_s, u"14:00"_s, u"21:30"_s, u"standard"_s, 30},
        {u"Waking night"_s, u"21:30"_s, u"07:30"_s, u"waking_night"_s, 45},
        {u"Sleep-in"_s, u"22:00"_s, u"07:00"_s, u"sleep_in"_s, 0},
    };
    return patterns;
}

ShiftPattern demoPatternRecord(const DemoPattern &p)
{
    ShiftPattern::Fields f;
    f.name = p.name;
    f.startTime = p.start;
    f.endTime = p.end;
    f.shiftType = p.type;
    return ShiftPattern(f);
}

bool demoLeads(const EmployeeModel &e)
{
    return e.role().contains(u"Senior"_s) || e.role().contains(u"Team Leader"_s) || e.role().contains(u"Nurse"_s);
}

EmployeeModel demoFlagged(const EmployeeModel &e)
{
    EmployeeModel::Changes changes;
    changes.isGeneralTeamLeader = true;
    return e.copyWith(changes);
}

} // namespace

QCoro::Task<void> seedTeams(DemoContext &ctx)
{
    FirestoreService &store = FirestoreService::instance();
    RotaApiService &rota = RotaApiService::instance();
    if (!(co_await rota.resolveSessionToken())) {
        say(u"teams: no rota-server session; skipped"_s);
        co_return;
    }

    // Shift patterns and their unpaid breaks: the ones the clients already name get these times, the
    // others are made.
    const QList<ShiftPattern> existing = co_await RotaApiSites::instance().getShiftPatterns();
    QStringList ids;
    DocMap breaks;
    for (const DemoPattern &p : demoPatterns()) {
        ShiftPattern record = demoPatternRecord(p);
        QString existingId;
        qint64 color = record.colorValue();
        for (const ShiftPattern &e : existing)
            if (e.name().compare(p.name, Qt::CaseInsensitive) == 0) {
                existingId = e.id();
                color = e.colorValue();
            }
        ShiftPattern made = record;
        if (existingId.isEmpty()) {
            made = co_await RotaApiSites::instance().createShiftPattern(record);
        } else {
            const ShiftPattern::Fields f{existingId,       record.name(), record.startTime(),
                                         record.endTime(), color,         record.shiftType()};
            made = co_await RotaApiSites::instance().updateShiftPattern(ShiftPattern(f));
        }
        ids << made.id();
        if (p.breakMinutes > 0)
            breaks.set(made.id(), DocValue(p.breakMinutes));
    }
    DocMap orgFields;
    orgFields.set(u"shiftPatternBreakMinutes"_s, DocValue(std::move(breaks)));
    co_await store.updateOrganizationFields(std::move(orgFields));
    ctx.shiftPatternIds = ids;

    QList<EmployeeModel> leaders;
    for (const EmployeeModel &e : std::as_const(ctx.staff))
        if (demoLeads(e))
            leaders << e;
    if (leaders.isEmpty())
        leaders = ctx.staff.mid(0, 3);

    // Every client: the AM/PM staffing on Early and Late (a night pattern for every third), a team
    // leader for all but the last two, and four or five regular staff as its group.
    for (int i = 0; i < ctx.clients.size(); ++i) {
        const ServiceUserModel &client = ctx.clients.at(i);
        DocMap requirements;
        requirements.set(ids.at(0), DocValue(qMax(1, client.staffRequiredAm())));
        requirements.set(ids.at(1), DocValue(qMax(1, client.staffRequiredPm())));
        if (i % 3 == 0)
            requirements.set(ids.at(i % 2 == 0 ? 2 : 3), DocValue(1));
        DocMap fields;
        fields.set(u"shift_staffing_requirements"_s, DocValue(std::move(requirements)));
        fields.set(u"staff_required_am"_s, DocValue(0));
        fields.set(u"staff_required_pm"_s, DocValue(0));
        QStringList members;
        for (int k = 0; k < 4 + i % 2 && !ctx.staff.isEmpty(); ++k)
            members << ctx.staff.at((i * 4 + k * 7) % ctx.staff.size()).id();
        fields.set(u"assigned_staff_ids"_s, DocValue::fromStringList(members));
        std::optional<QString> leader;
        if (i < ctx.clients.size() - 2)
            leader = leaders.at(i % leaders.size()).id();
        fields.set(u"team_leader_id"_s, DocValue::fromOptional(leader));
        co_await store.updateServiceUserFields(client.id(), std::move(fields));
        if (leader)
            co_await RotaApiStaffClients::instance().updateClientTeamLeader(rota.brokerClientId(client.id()),
                                                                            rota.brokerStaffId(*leader));
    }

    // Three general team leaders.
    for (int k = 0; k < 3 && k < leaders.size(); ++k) {
        const EmployeeModel flagged = demoFlagged(leaders.at(k));
        co_await store.updateEmployee(flagged.id(), flagged);
        co_await RotaApiStaffClients::instance().updateStaffEmploymentDetails(flagged);
    }

    // Allowances: the sleep-in rate rises on the first of next month; an on-call allowance from today.
    const QDate today = QDate::currentDate();
    const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
    co_await RotaApiShiftTypes::instance().setShiftTypeAllowance(u"sleep_in"_s, 7000, nextMonth);
    co_await RotaApiShiftTypes::instance().setShiftTypeAllowance(u"on_call"_s, 1500, today);

    say(u"teams: 4 shift patterns with breaks, team leaders for "_s
        + QString::number(qMax(0, int(ctx.clients.size()) - 2))
        + u" clients, 3 general team leaders, a group for every client, allowances (sleep-in rising next month)"_s);
}

} // namespace demoorg
