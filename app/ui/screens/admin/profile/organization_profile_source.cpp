/*
 * Passes the profile screen's reads and its logo upload on to shared services and keeps no data of
 * its own. Callers reach the object through instance(), which asks the static holder for it; the
 * forwarding calls are virtual, so a subclass can replace one and leave the others as they are.
 */
#include "app/ui/screens/admin/profile/organization_profile_source.h"

#include "app/base/app_clock.h"
#include "app/models/compliance/compliance_evidence.h"
#include "app/models/organization_model.h"
#include "app/services/core/uk_wall_clock.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/reports/file_delivery_service.h"
#include "app/services/rota_api/rota_api_organisation.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

std::unique_ptr<PollStream<OrganisationModel>> OrganizationProfileSource::streamOrganisation()
{
    return RotaApiOrganisation::instance().streamOrganisation();
}

QCoro::Task<QString> OrganizationProfileSource::uploadOrganizationLogo(QByteArray jpeg)
{
    return FirestoreService::instance().uploadOrganizationLogo(std::move(jpeg));
}

QCoro::Task<CqcRegistration> OrganizationProfileSource::getCqcRegistration()
{
    return RotaApiOrganisation::instance().getCqcRegistration();
}

QCoro::Task<std::optional<PickedFile>> OrganizationProfileSource::pickLogo()
{
    const QStringList extensions{u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"bmp"_s, u"gif"_s};
    co_return co_await FileDeliveryService::pickFile(extensions);
}

// Converts to UK wall-clock time before taking the date. In summer time, 23:30 UTC on 30 June is
// already 00:30 on 1 July in the UK, so the UTC date would be a day behind.
QDate OrganizationProfileSource::today()
{
    return ukWallClockOf(AppClock::nowUtc()).date();
}

ServiceHolder<OrganizationProfileSource> &OrganizationProfileSource::holder()
{
    static ServiceHolder<OrganizationProfileSource> h(AppServices::Tier::screens,
                                                      [] { return std::make_unique<OrganizationProfileSource>(); });
    return h;
}

OrganizationProfileSource &OrganizationProfileSource::instance()
{
    return holder().instance();
}
