// The demo organisation's extended liability beyond the agency arrangement the compliance seeder makes: a
// second labour supplier whose scope question is answered, with two of the three prescribed requirements
// recorded (so one is still missing), and the contract basis recorded on a handful of workers (three
// supplied by an employment business, so the summary's count is real).
#include "tools/demo_org/demo_org.h"

#include "app/models/worker_checks/extended_liability_records.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_staff_clients.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

QCoro::Task<void> seedExtendedLiability(DemoContext &ctx)
{
    RotaApiLiability &liability = RotaApiLiability::instance();
    const ExtendedLiabilityArrangement made = co_await liability.createExtendedLiabilityArrangement(
        u"Brightwater Staffing Solutions"_s, u"labour_supplier"_s, u"Office manager"_s,
        u"Bank carers for the supported-living houses over the winter."_s, ctx.today.addMonths(-7));
    ExtendedLiabilityScopeAnswerInput answer;
    answer.arrangementId = made.id;
    answer.answer = u"in_chain_of_contracts"_s;
    answer.substitutionPermitted = u"not_permitted"_s;
    answer.basisNote = u"Clause 3.1 of the council framework contract: we deliver the care package onwards."_s;
    answer.answeredOn = ctx.today.addMonths(-6);
    answer.answeredByName = u"Registered manager"_s;
    co_await liability.recordExtendedLiabilityScopeAnswer(answer);

    ExtendedLiabilityRequirementInput terms;
    terms.arrangementId = made.id;
    terms.requirement = u"written_statement"_s;
    terms.description = u"Signed supply agreement with audit rights and no onward subcontracting without consent."_s;
    terms.inPlaceSince = ctx.today.addMonths(-7);
    terms.recordedByName = u"Office manager"_s;
    terms.reference = u"SUP-2026-014"_s;
    co_await liability.recordExtendedLiabilityRequirement(terms);
    ExtendedLiabilityRequirementInput identity;
    identity.arrangementId = made.id;
    identity.requirement = u"identity_verification"_s;
    identity.description = u"Photo ID checked against the agency's profile at the start of every shift."_s;
    identity.inPlaceSince = ctx.today.addMonths(-6);
    identity.recordedByName = u"Office manager"_s;
    identity.identityVerificationMethod = u"periodic_reverification"_s;
    identity.reverificationIntervalHours = 48;
    co_await liability.recordExtendedLiabilityRequirement(identity);

    // Contract bases on a few current workers: three agency workers, one on a worker's contract.
    RotaApiService &api = RotaApiService::instance();
    RotaApiStaffClients &staff = RotaApiStaffClients::instance();
    int recorded = 0;
    for (qsizetype i = 0; i < ctx.staff.size() && recorded < 4; ++i) {
        if (i % 9 != 4)
            continue;
        const QString serverId = api.brokerStaffId(ctx.staff[i].id());
        const QString basis = recorded < 3 ? u"supplied_by_employment_business"_s : u"workers_contract"_s;
        co_await staff.setStaffContractBasis(serverId, basis);
        ++recorded;
    }
    say(u"extended liability: an answered arrangement with two of three requirements, "_s + QString::number(recorded)
        + u" contract bases"_s);
}

} // namespace demoorg
