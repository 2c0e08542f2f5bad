// What the organisation profile screen asks of the back ends: the server profile's polling stream, the
// organisation document, the logo file, the regulator registration, the photo picker and today's date,
// beside the two writes of a save. The default forwards to the shared services; tests override single
// calls.
#pragma once

#include "app/base/service_holder.h"
#include "app/models/organisation/organisation_model.h"
#include "app/services/org_admin/organisation_profile_save.h"
#include "app/services/rota_api/poll_stream.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>

class OrganizationModel;
struct CqcRegistration;
struct PickedFile;

class OrganizationProfileSource : public OrganisationProfileStores
{
public:
    /// A new stream of the server profile (a first fetch on the first listener, then every 12 s).
    virtual std::unique_ptr<PollStream<OrganisationModel>> streamOrganisation();
    /// Stores the JPEG and gives its download address.
    virtual QCoro::Task<QString> uploadOrganizationLogo(QByteArray jpeg);
    virtual QCoro::Task<CqcRegistration> getCqcRegistration();
    /// A picture from the user's files; none when they cancel.
    virtual QCoro::Task<std::optional<PickedFile>> pickLogo();
    /// Today in the UK.
    virtual QDate today();

    static OrganizationProfileSource &instance();
    static ServiceHolder<OrganizationProfileSource> &holder();
};
