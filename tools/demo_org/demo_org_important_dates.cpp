// The demo organisation's important dates: a GP review, a family visit, an inspection, a birthday and a
// hospital stay among the first clients, some with a staffing requirement and nominated staff, all in
// the coming months. Runs after the staff and clients are on the rota server.
#include "tools/demo_org/demo_org.h"

#include "app/models/important_date_model.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/services/rota_api/rota_api_service.h"

#include <QDate>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

struct DemoImportantDate
{
    int client;   ///< index into the clients
    int fromDays; ///< days after today
    int length;   ///< days in the range; 1 for a single day
    QString type;
    QString description;
    QString requirement;
    int staff; ///< how many of the first staff are nominated
};

const QList<DemoImportantDate> &demoImportantDates()
{
    static const QList<DemoImportantDate> dates = {
        {0, 6, 1, u"Appointment"_s, u"GP medication review"_s, u"Senior Carer Only"_s, 1},
        {0, 20, 1, u"Family Visit"_s, u"Daughter visiting from Leeds"_s, QString(), 0},
        {0, 41, 5, u"Other"_s, u"Hospital stay - hip replacement"_s, u"Nurse Only"_s, 2},
        {1, 3, 1, u"Birthday"_s, u"80th birthday party"_s, QString(), 2},
        {1, 33, 1, u"Authority Visit"_s, u"Social worker annual review"_s, u"Team Leader Only"_s, 0},
        {2, 12, 1, u"Appointment"_s, u"Dentist, Fishergate"_s, QString(), 1},
        {3, 9, 3, u"Authority Visit"_s, u"CQC inspection"_s, u"Registered Manager Only"_s, 0},
        {4, 27, 1, u"Family Visit"_s, u"Grandchildren at Sunday lunch"_s, QString(), 0},
        {5, 15, 1, u"Appointment"_s, u"Podiatry home visit"_s, u"Note: keep the hallway clear"_s, 0},
    };
    return dates;
}

ImportantDateModel demoImportantDateRecord(const DemoImportantDate &d, const QStringList &staffIds)
{
    const QDate first = QDate::currentDate().addDays(d.fromDays);
    ImportantDateModel::Fields f;
    f.date = QDateTime(first, QTime(0, 0));
    if (d.length > 1)
        f.endDate = QDateTime(first.addDays(d.length - 1), QTime(0, 0));
    f.type = d.type;
    f.description = d.description;
    f.requirement = d.requirement;
    f.assignedStaffIds = staffIds.mid(0, d.staff);
    return ImportantDateModel(f);
}

} // namespace

QCoro::Task<void> seedImportantDates(DemoContext &ctx)
{
    if (ctx.clients.isEmpty()) {
        say(u"important dates: no clients; nothing written"_s);
        co_return;
    }
    RotaApiService &server = RotaApiService::instance();
    co_await server.resolveClientIds(ctx.clients);
    co_await server.resolveStaffIds(ctx.staff);
    QStringList staffIds;
    for (const EmployeeModel &e : ctx.staff)
        staffIds << e.id();
    int written = 0;
    for (const DemoImportantDate &d : demoImportantDates()) {
        if (d.client >= ctx.clients.size())
            continue;
        const QString siteId = server.brokerClientId(ctx.clients.at(d.client).id());
        co_await RotaApiImportantDates::instance().createImportantDate(siteId, demoImportantDateRecord(d, staffIds));
        ++written;
    }
    say(u"important dates: "_s + QString::number(written) + u" dates over "_s
        + QString::number(qMin(6, int(ctx.clients.size()))) + u" clients"_s);
}

} // namespace demoorg
