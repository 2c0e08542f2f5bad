// The demo organisation's working-time evidence: one published shift cancelled late (so the cancellation
// register holds a row), a signed 48-hour opt-out and one withdrawn, and a guaranteed-hours assessment
// with the offer recorded after it. The shift offers come from the rotas seedRota published.
#include "tools/demo_org/demo_org.h"

#include "app/models/compliance/compliance_centre_records.h"
#include "app/models/compliance/evidence_register_records.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/services/rota_api/rota_api_compliance.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_shift_changes.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

QCoro::Task<void> seedEvidence(DemoContext &ctx)
{
    RotaApiService &api = RotaApiService::instance();
    int cancelled = 0;
    // 1. A published shift of this week (the last one published) called off at short notice: the first
    //    client's next one after today, else another client's, else one of today's.
    const QDate sunday = ctx.today.addDays(7 - ctx.today.dayOfWeek());
    std::optional<QString> toCancel;
    for (const QDate &from : {ctx.today.addDays(1), ctx.today}) {
        for (const ServiceUserModel &client : std::as_const(ctx.clients)) {
            if (from > sunday || toCancel)
                break;
            const RotaSlotMap<QString> ids = co_await RotaApiRota::instance().getRotaShiftIds(
                client.id(), api.brokerClientId(client.id()), from, sunday);
            if (!ids.isEmpty())
                toCancel = *ids.find(ids.keys().first());
        }
    }
    if (toCancel) {
        try {
            co_await RotaApiShiftChanges::instance().cancelShift(u"cancelled"_s, std::nullopt, std::nullopt,
                                                                 u"Client admitted to hospital"_s, *toCancel);
            ++cancelled;
        } catch (const RotaApiException &e) {
            say(u"evidence: the shift could not be cancelled ("_s + e.displayDetail() + u")"_s);
        }
    }

    // 2. Opt-outs: one standing, signed eight months ago; one signed and later withdrawn.
    int optOuts = 0;
    if (ctx.staff.size() > 3) {
        co_await RotaApiCompliance::instance().setWtrOptOut(ctx.staff.at(2).id(), true, ctx.today.addMonths(-8));
        co_await RotaApiCompliance::instance().setWtrOptOut(ctx.staff.at(3).id(), true, ctx.today.addMonths(-14));
        co_await RotaApiCompliance::instance().setWtrOptOut(ctx.staff.at(3).id(), false, std::nullopt,
                                                            ctx.today.addMonths(-2));
        optOuts = 2;
    }

    // 3. A guaranteed-hours assessment and the offer after it (a second run of the seeder finds it made).
    int assessments = 0;
    if (!ctx.staff.isEmpty()) {
        try {
            const GuaranteedHoursAssessment assessed =
                co_await RotaApiShiftChanges::instance().assessGuaranteedHours(ctx.staff.first().id());
            ++assessments;
            const double hours = assessed.suggestedWeeklyHours.value_or(assessed.avgWeeklyHours);
            co_await RotaApiShiftChanges::instance().recordGuaranteedHoursOffer(
                assessed.id, ctx.staff.first().id(), u"offered"_s, u"Letter handed over at supervision"_s,
                hours > 0 ? std::optional<double>(hours) : std::nullopt, u"Office manager"_s);
        } catch (const RotaApiException &e) {
            if (e.statusCode() != 409)
                throw;
        }
    }
    say(u"evidence: "_s + QString::number(cancelled) + u" shift cancelled, "_s + QString::number(optOuts)
        + u" opt-outs (one withdrawn), "_s + QString::number(assessments) + u" guaranteed-hours assessment"_s);
}

} // namespace demoorg
