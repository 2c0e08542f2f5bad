/*
 * Saves an organisation profile to the rota server and then to the organisation document. The
 * server goes first because it may refuse, and a refusal leaves the document untouched.
 */
#include "app/services/org_admin/organisation_profile_save.h"

#include "app/models/doc_value.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/core/organisation_profile_form.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_organisation.h"

#include <qcoro/qcorotask.h>

#include <exception>

QCoro::Task<void> OrganisationProfileStores::updateOrganisation(OrganisationProfileUpdate update)
{
    co_await RotaApiOrganisation::instance().updateOrganisation(std::move(update));
}

QCoro::Task<void> OrganisationProfileStores::updateOrganizationFields(DocMap fields)
{
    co_await FirestoreService::instance().updateOrganizationFields(std::move(fields));
}

QCoro::Task<OrganisationProfileSaveOutcome> saveOrganisationProfile(OrganisationProfileStores &stores,
                                                                    OrganisationProfileForm form,
                                                                    bool acknowledgeHolidayUnit, QDate today)
{
    // Holds the server's request for acknowledgement, if that is what the failure was; it stays
    // empty for any other failure.
    std::optional<HolidayUnitChangeNeedsAcknowledgement> needed;
    try {
        co_await stores.updateOrganisation(form.toUpdate(acknowledgeHolidayUnit, today));
    } catch (const std::exception &failure) {
        // Once the switch is acknowledged the failure is not examined, so `needed` stays empty and
        // the exception passes on. The caller is therefore not asked a second time for what it
        // already confirmed.
        if (!acknowledgeHolidayUnit)
            needed = rotaapi::holidayUnitChangeNeedsAcknowledgement(failure);
        if (!needed)
            throw;
    }
    if (needed)
        co_return OrganisationProfileSaveOutcome{needed};
    co_await stores.updateOrganizationFields(form.toDocumentFields());
    co_return OrganisationProfileSaveOutcome{};
}
