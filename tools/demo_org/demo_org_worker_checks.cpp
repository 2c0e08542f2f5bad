// The demo organisation's worker checks beyond the passport checks of seedTraining: an online share-code
// check and a digital identity check, a repeat check that supersedes an older one, an override for a
// starter whose paper check came with a TUPE transfer, and driving licences for the drivers (a check
// carried out, a code request the driver has answered, one still waiting, one check withdrawn).
#include "tools/demo_org/demo_org.h"

#include "app/models/worker_checks/driving_licence_records.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_worker_checks.h"
#include "server/rota/worker_checks/worker_check_routes.h"

#include <QDate>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

bool checksDemoEmployedOn(const EmployeeModel &e, const QDate &day)
{
    return !e.serviceEndDate() || e.serviceEndDate()->date() >= day;
}

} // namespace

QCoro::Task<void> seedWorkerChecks(DemoContext &ctx)
{
    const QDate today = ctx.today;
    QStringList everyone;
    for (const EmployeeModel &e : std::as_const(ctx.staff))
        if (checksDemoEmployedOn(e, today))
            everyone << e.id();
    if (everyone.size() < 45)
        co_return;
    RotaApiWorkerChecks &checks = RotaApiWorkerChecks::instance();

    // Two newer starters were checked online rather than from a document.
    QList<RightToWorkCheckModel> current = co_await checks.getRightToWorkChecks(std::nullopt, true);
    const auto currentOf = [&current](const QString &employeeId) -> QString {
        for (const RightToWorkCheckModel &c : std::as_const(current))
            if (c.staffId == employeeId)
                return c.id;
        return QString();
    };
    RightToWorkCheckDraft online;
    online.checkType = u"online_share_code"_s;
    online.outcome = u"pass"_s;
    online.permissionType = u"time_limited"_s;
    online.checkedOn = today.addDays(-20);
    online.shareCode = u"W98 765 432"_s;
    online.shareCodeGeneratedOn = today.addDays(-22);
    online.permissionExpiresOn = today.addYears(2).addDays(40);
    online.notes = u"Checked on the Home Office service with the worker on a video call."_s;
    if (const QString id = currentOf(everyone.at(3)); !id.isEmpty())
        co_await checks.supersedeRightToWorkCheck(id, online);

    RightToWorkCheckDraft digital;
    digital.checkType = u"idsp_digital"_s;
    digital.outcome = u"pass"_s;
    digital.permissionType = u"unlimited"_s;
    digital.checkedOn = today.addDays(-45);
    digital.idspName = u"TrustID"_s;
    digital.idspReference = u"TID-0043-7781"_s;
    if (const QString id = currentOf(everyone.at(7)); !id.isEmpty())
        co_await checks.supersedeRightToWorkCheck(id, digital);

    // One of the two starters without a check may work on the strength of a TUPE transfer's paper check.
    co_await checks.createRightToWorkOverride(everyone.at(41),
                                              u"Paper check held by the previous provider, transferred under TUPE "
                                              u"with the contract."_s,
                                              u"Office manager"_s, today.addDays(-10), today.addDays(50));

    // Driving licences: the first drivers of the staff list.
    RotaApiService &api = RotaApiService::instance();
    const QString driverA = api.brokerStaffId(everyone.at(0));
    const QString driverB = api.brokerStaffId(everyone.at(2));
    const QString driverC = api.brokerStaffId(everyone.at(4));
    const QString driverD = api.brokerStaffId(everyone.at(6));

    DrivingLicenceCheckInput photocard;
    photocard.staffId = driverA;
    photocard.checkType = u"manual_photocard"_s;
    photocard.checkedOn = today.addDays(-120);
    photocard.outcome = u"verified"_s;
    photocard.entitlementCategories = u"B, BE"_s;
    photocard.licenceValidUntil = today.addYears(6);
    photocard.penaltyPoints = u"3"_s;
    photocard.endorsements = u"SP30"_s;
    co_await checks.recordDrivingLicenceCheck(photocard);

    // The driver answered the office's request with a code generated three days ago: it is usable.
    const DrivingLicenceCodeRequest answered =
        co_await checks.requestDrivingLicenceCode(driverB, u"Needed before the community outings rota."_s);
    if (ctx.rotaServer)
        backend::rota::provideDrivingLicenceCode(*ctx.rotaServer, ctx.orgUid, answered.id, u"XK7P2M9Q"_s,
                                                 today.addDays(-3));
    co_await checks.requestDrivingLicenceCode(driverC, QString());

    DrivingLicenceCheckInput mistaken = photocard;
    mistaken.staffId = driverD;
    mistaken.checkedOn = today.addDays(-30);
    mistaken.penaltyPoints.reset();
    mistaken.endorsements.reset();
    const DrivingLicenceCheck wrong = co_await checks.recordDrivingLicenceCheck(mistaken);
    co_await checks.withdrawDrivingLicenceCheck(wrong.id, u"Recorded against the wrong driver."_s);
    DrivingLicenceCheckInput thirdParty = photocard;
    thirdParty.staffId = driverD;
    thirdParty.checkType = u"third_party_service"_s;
    thirdParty.checkedOn = today.addDays(-29);
    thirdParty.outcome = u"restricted"_s;
    thirdParty.notes = u"Checked through the fleet insurer's licence service."_s;
    co_await checks.recordDrivingLicenceCheck(thirdParty);

    say(u"worker checks: an online and a digital right-to-work check, an override, four drivers' licence "
        u"records (a usable code waiting to be used)"_s);
}

} // namespace demoorg
