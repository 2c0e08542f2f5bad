// The demo organisation's leave: one approved week of annual leave over a published shift's week (the
// approval releases that person's shifts in the week that have not started), a few requests the office
// added and left pending, and two requests made from the staff phone app, which reach the rota server
// through its store (the local back end has no phone-app routes). Runs after staff, clients and the rota.
#include "tools/demo_org/demo_org.h"

#include "app/models/doc_value.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/cloud/document_store.h"
#include "server/rota/leave/leave_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"

#include <QLocale>
#include <QDate>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

QDate demoLeaveMonday(const QDate &day)
{
    return day.addDays(1 - day.dayOfWeek());
}

} // namespace

QCoro::Task<void> seedLeave(DemoContext &ctx)
{
    backend::rota::RotaServer *demoLeaveServer = ctx.rotaServer;
    if (ctx.staff.size() < 6 || !demoLeaveServer) {
        say(u"leave: fewer than six staff or no rota server; nothing written"_s);
        co_return;
    }
    RotaApiService &server = RotaApiService::instance();
    co_await server.resolveStaffIds(ctx.staff);
    RotaApiLeave &leave = RotaApiLeave::instance();
    const QString &orgUid = ctx.orgUid;
    const QDate today = QDate::currentDate();

    // The approved week: over a published shift, one still to come when there is one.
    QString employeeId = ctx.staff.at(0).id();
    QDate week = demoLeaveMonday(today.addDays(7));
    const QList<backend::rota::RotaShift> published =
        backend::rota::RotaShiftStore(demoLeaveServer->store().database())
            .shiftsInRange(orgUid, today.addDays(-14).toString(Qt::ISODate), today.addDays(21).toString(Qt::ISODate),
                           backend::rota::ShiftSet::Published);
    const backend::rota::RotaShift *chosen = nullptr;
    for (const backend::rota::RotaShift &s : published)
        if (!s.staffId.isEmpty() && (!chosen || (s.date >= today.toString(Qt::ISODate) && chosen->date < s.date)))
            chosen = &s;
    if (chosen) {
        const QString found = server.firestoreEmployeeId(chosen->staffId);
        if (found != chosen->staffId) {
            employeeId = found;
            week = demoLeaveMonday(QDate::fromString(chosen->date, Qt::ISODate));
        }
    }
    co_await leave.createLeave(employeeId, week, week.addDays(6), u"annual"_s, 5.0, u"Family holiday in Cornwall"_s);
    RotaApiLeave::RequestFilter mine;
    mine.staffId = employeeId;
    const QList<TimeOffRequestModel> added = co_await leave.getTimeOffRequests(mine);
    qsizetype released = 0;
    if (!added.isEmpty())
        released = (co_await leave.approveLeave(added.first().id)).size();
    // The approval takes the week off the holiday balance on the staff record.
    const std::optional<EmployeeModel> booked = co_await FirestoreService::instance().fetchEmployeeById(employeeId);
    const double taken = booked ? booked->holidayTaken() : 0.0;

    // Pending requests the office added on staff members' behalf.
    struct DemoLeave
    {
        int staff;
        int fromDays;
        int days;
        QString type;
        std::optional<double> paid;
        QString note;
    };
    const QList<DemoLeave> pending = {
        {1, 16, 3, u"annual"_s, 3.0, u"Wedding anniversary"_s},
        {2, 30, 5, u"annual"_s, 5.0, QString()},
        {3, 9, 1, u"unpaid"_s, std::nullopt, u"Moving house"_s},
    };
    for (const DemoLeave &d : pending)
        co_await leave.createLeave(ctx.staff.at(d.staff).id(), today.addDays(d.fromDays),
                                   today.addDays(d.fromDays + d.days - 1), d.type, d.paid, d.note);

    // Requests made from the staff app.
    backend::rota::LeaveStore store(*demoLeaveServer);
    for (const auto &[index, fromDays] : {std::pair{4, 23}, std::pair{5, 44}}) {
        backend::rota::StaffLeaveRequest request;
        request.staffId = server.brokerStaffId(ctx.staff.at(index).id());
        request.startDate = today.addDays(fromDays).toString(Qt::ISODate);
        request.endDate = today.addDays(fromDays + 1).toString(Qt::ISODate);
        request.paidDays = 2.0;
        request.note = u"Requested in the app"_s;
        const QString requestId =
            QString::fromStdString(store.addStaffAppRequest(orgUid, request)["id"].get<std::string>());
        // The office's in-app notice of the new request, as the organisation's cloud side writes it.
        const EmployeeModel &who = ctx.staff.at(index);
        DocMap notice;
        notice.set(u"type"_s, DocValue(u"holiday_request"_s));
        notice.set(u"title"_s, DocValue(u"New holiday request"_s));
        const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
        notice.set(u"body"_s,
                   DocValue(who.name() + u" asked for "_s + uk.toString(today.addDays(fromDays), u"d MMM yyyy"_s)
                            + u" to "_s + uk.toString(today.addDays(fromDays + 1), u"d MMM yyyy"_s)));
        notice.set(u"read"_s, DocValue(false));
        notice.set(u"createdAt"_s, DocValue(QDateTime::currentDateTimeUtc()));
        notice.set(u"employeeId"_s, DocValue(who.id()));
        notice.set(u"relatedRequestId"_s, DocValue(requestId));
        co_await DocumentStore::instance().addDocument(FirestoreService::instance().orgCollection(u"notifications"_s),
                                                       notice);
    }
    say(u"leave: one approved week ("_s + QString::number(released) + u" shift(s) released, "_s + QString::number(taken)
        + u" days taken from the balance), "_s + QString::number(pending.size() + 2)
        + u" pending requests, 2 from the staff app with their notices"_s);
}

} // namespace demoorg
