// The demo organisation's staff files as the compliance centre reads them: the care regulator named in
// the profile (so Schedule 3 applies), documents filed in the vault against most current staff (a few
// files left with gaps, one worker with nothing but the staff record), and one labour-supply arrangement
// with an agency. DBS records, right-to-work checks and the leavers come from the earlier seeders.
#include "tools/demo_org/demo_org.h"

#include "app/models/care_notes/document_records.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/worker_checks/extended_liability_records.h"
#include "app/services/core/organisation_profile_form.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_service.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

QCoro::Task<void> seedComplianceFiles(DemoContext &ctx)
{
    // The profile as it stands, with the sector and regulator set (a save sends the whole profile).
    RotaApiOrganisation &organisations = RotaApiOrganisation::instance();
    OrganisationProfileForm form;
    form.takeServer(co_await organisations.getOrganisation());
    if (form.name.trimmed().isEmpty())
        form.name = u"Lantern Lane Care"_s;
    form.sector = u"care"_s;
    form.careRegulator = u"cqc"_s;
    OrganisationProfileUpdate update = form.toUpdate(true, ctx.today);
    update.sectorChangeConfirmed = true;
    co_await organisations.updateOrganisation(update);

    // Which files carry which documents: most staff have a full file; every fifth is missing references,
    // every seventh the employment history, and the last current worker has nothing in the vault.
    static const QStringList fullFile = {u"contract"_s,  u"proof_of_identity"_s, u"employment_history"_s,
                                         u"reference"_s, u"qualification"_s,     u"health_declaration"_s};
    QList<EmployeeModel> current;
    for (const EmployeeModel &e : std::as_const(ctx.staff))
        if (!e.serviceEndDate() || e.serviceEndDate()->date() >= ctx.today)
            current << e;
    RotaApiService &api = RotaApiService::instance();
    RotaApiDocuments &vault = RotaApiDocuments::instance();
    int filed = 0;
    for (qsizetype i = 0; i + 1 < current.size() && i < 40; ++i) {
        const QString serverId = api.brokerStaffId(current[i].id());
        for (const QString &type : fullFile) {
            if ((type == u"reference"_s && i % 5 == 4) || (type == u"employment_history"_s && i % 7 == 6))
                continue;
            const QString fileName = type + u"-"_s + QString::number(i + 1) + u".pdf"_s;
            co_await vault.uploadDocument(type, QByteArray("%PDF-1.4 demo ") + type.toUtf8(), fileName,
                                          u"application/pdf"_s, serverId, u"staff"_s, u"general_hr"_s);
            ++filed;
        }
    }

    RotaApiLiability &liability = RotaApiLiability::instance();
    co_await liability.createExtendedLiabilityArrangement(
        u"Northern Care Agency Ltd"_s, u"labour_supplier"_s, u"Office manager"_s,
        u"Agency carers who cover weekend and night gaps at Willow House."_s, ctx.today.addMonths(-4));

    say(u"compliance files: the CQC as regulator, "_s + QString::number(filed)
        + u" staff documents in the vault, one agency arrangement"_s);
}

} // namespace demoorg
