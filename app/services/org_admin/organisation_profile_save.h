// Saving the organisation profile across its two stores: the rota server first, then the organisation
// document. A failure of the document write is reported and the server's change is not rolled back; a
// later save sends everything to both stores again.
#pragma once

#include "app/services/rota_api/rota_api_error_texts.h"

#include <QDate>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class DocMap;
struct OrganisationProfileForm;
struct OrganisationProfileUpdate;

/// The two writes of a save; the default forwards to the rota server and the document store.
class OrganisationProfileStores
{
public:
    virtual ~OrganisationProfileStores() = default;
    virtual QCoro::Task<void> updateOrganisation(OrganisationProfileUpdate update);
    virtual QCoro::Task<void> updateOrganizationFields(DocMap fields);
};

/// What a save came to when it raised nothing.
struct OrganisationProfileSaveOutcome
{
    /// Set when the server asks for the holiday-unit switch to be acknowledged: nothing was written to
    /// either store; save again with `acknowledgeHolidayUnit` to go ahead.
    std::optional<HolidayUnitChangeNeedsAcknowledgement> needsAcknowledgement;

    bool saved() const { return !needsAcknowledgement; }
};

/// Sends the form's change to the server, then its fields to the document. Raises the server's refusal
/// (any but an unacknowledged holiday-unit switch, or that one when it was acknowledged) and the document
/// store's failure.
QCoro::Task<OrganisationProfileSaveOutcome> saveOrganisationProfile(OrganisationProfileStores &stores,
                                                                    OrganisationProfileForm form,
                                                                    bool acknowledgeHolidayUnit, QDate today);
