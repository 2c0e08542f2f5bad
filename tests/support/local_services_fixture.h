// The local back-end fixture with the process-wide services pointed at it, for screens that reach the
// services through their instances: the preference store in memory, the active cloud options, the
// document store, callables, file storage, FirestoreService and RotaApiService rebuilt over the fixture's
// back end, and `signInServices()` signing the organisation and its manager in on them. All put back
// afterwards.
#pragma once

#include "app/services/firestore_service/firestore_service.h"
#include "platform/cloud/callable_functions.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/file_storage.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/preference_store.h"
#include "server/core/sql_database.h"
#include "tests/support/local_backend_fixture.h"

#include <utility>

namespace testsupport {

class LocalServicesFixture : public LocalBackendFixture
{
protected:
    void SetUp() override
    {
        // signedIn() here signs in the process-wide services, once they are pointed at the back end.
        const bool signInAfter = std::exchange(m_signInOnSetUp, false);
        LocalBackendFixture::SetUp();
        m_signInOnSetUp = signInAfter;
        if (HasFatalFailure())
            return;
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        m_cloudBefore = CloudOptions::active();
        CloudOptions::setActive(cloudOptions());
        DocumentStore::install(nullptr);
        CallableFunctions::install(nullptr);
        FileStorage::install(nullptr);
        FirestoreService::holder().install(std::make_unique<FirestoreService>());
        RotaApiService::holder().install(makeService());
        if (m_signInOnSetUp)
            signInServices();
    }

    void TearDown() override
    {
        RotaApiService::holder().reset();
        FirestoreService::holder().reset();
        DocumentStore::install(nullptr);
        CallableFunctions::install(nullptr);
        FileStorage::install(nullptr);
        PreferenceStore::install(nullptr);
        CloudOptions::setActive(m_cloudBefore);
        LocalBackendFixture::TearDown();
    }

    /// The organisation account on the cloud sign-in, then its manager on the process-wide rota client.
    void signInServices()
    {
        run(CloudAuth::instance().signInWithEmailAndPassword(ownerEmail(), ownerPassword()));
        run(RotaApiService::instance().loginOfficeStaff(m_orgCode, managerName(), managerPassword()));
    }

    /// A read of the rota server's own database file, beside the running back end.
    backend::SqlDatabase rotaDatabase(const QString &connection) const
    {
        return backend::SqlDatabase(m_dir.filePath(QStringLiteral("rota.sqlite")), connection, {});
    }

private:
    CloudOptions m_cloudBefore;
};

} // namespace testsupport
