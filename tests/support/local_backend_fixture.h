// One organisation on the in-process back end, reached like any server over its loopback port: the document
// store, accounts and the rota server in a fresh folder, the cloud sign-in and a memory protected store
// installed, and the rota-server client pointed at it. Tests of the client's operations end to end derive
// from it; a test that wants more accounts or another sign-in adds them in its own SetUp after this one's.
//
//   class MyLocalTest : public testsupport::LocalBackendFixture {};
//   TEST_F(MyLocalTest, ...) { signIn(); const auto x = run(api().someOperation(...)); }
//
// A fixture whose every test starts signed in says so once, in its constructor:
//
//   class MyLocalTest : public testsupport::LocalBackendFixture
//   {
//   protected:
//       MyLocalTest() { signedIn(); }
//   };
#pragma once

#include "app/models/office_staff_model.h"
#include "app/services/rota_api/rota_api.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

namespace testsupport {

/// The status and detail of the RotaApiException `fn` raises; {0, ""} when it raises none.
template<typename Fn>
std::pair<int, std::string> rotaRefusal(Fn &&fn)
{
    try {
        fn();
    } catch (const RotaApiException &e) {
        return {e.statusCode(), e.detail().toStdString()};
    }
    return {0, std::string()};
}

class LocalBackendFixture : public ::testing::Test
{
protected:
    /// Password hashing rounds of the fixture's accounts: few, so that sign-ins stay quick.
    static constexpr int passwordIterations = 1000;

    static QString ownerEmail() { return QStringLiteral("owner@example.org"); }
    static QString ownerPassword() { return QStringLiteral("correct-horse"); }
    static QString managerName() { return QStringLiteral("manager"); }
    static QString managerPassword() { return QStringLiteral("Manager-pass-1"); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        backend::BackendOptions options;
        options.dataDir = m_dir.path();
        options.passwordIterations = passwordIterations;
        m_backend = std::make_unique<backend::LocalBackend>(options);
        m_rota = std::make_unique<backend::rota::RotaServer>(*m_backend, passwordIterations);
        QString error;
        ASSERT_TRUE(m_backend->start(&error)) << error.toStdString();

        auto store = std::make_unique<MemoryProtectedStore>();
        m_store = store.get();
        ProtectedStore::install(std::move(store));
        CloudAuth::install(std::make_unique<RestCloudAuth>(cloudOptions()));

        m_orgUid = m_backend->createOrganisationAccount(ownerEmail(), ownerPassword());
        m_orgCode = *m_rota->store().orgCodeFor(m_orgUid);
        m_managerId = addAccount(managerName(), managerPassword(), true, false, m_managerSeesSensitiveHr);
        m_service = makeService();
        if (m_signInOnSetUp)
            signIn();
    }

    void TearDown() override
    {
        m_service.reset();
        CloudAuth::install(nullptr);
        ProtectedStore::install(nullptr);
        m_rota.reset();
        m_backend.reset();
    }

    /// The cloud clients' options for the fixture's back end.
    CloudOptions cloudOptions() const
    {
        return CloudOptions::loopback(m_backend->baseUrl(), QStringLiteral("local-key"), m_backend->projectId(),
                                      m_backend->defaultBucket());
    }

    /// Waits for a task of the client and gives its value (or raises what it raised).
    template<typename T>
    static T run(QCoro::Task<T> task)
    {
        return testsupport::runTask(std::move(task));
    }

    /// The operations over the current service; a temporary, so only inside one run(...).
    RotaApi api() { return RotaApi(m_service.get()); }

    std::unique_ptr<RotaApiService> makeService()
    {
        auto service =
            std::make_unique<RotaApiService>(m_backend->baseUrl().toString() + QStringLiteral("/v1/ostrail"));
        service->setRequestTimeout(std::chrono::seconds(10));
        return service;
    }

    /// An office-staff account of the fixture's organisation; gives its staff id.
    QString addAccount(const QString &username, const QString &password, bool admin, bool locked = false,
                       bool seesSensitiveHr = false)
    {
        backend::rota::OfficeStaffRow row;
        row.orgUid = m_orgUid;
        row.username = username;
        row.passwordHash = backend::crypto::PasswordHash::make(password, passwordIterations);
        row.isAdmin = admin;
        row.role = admin ? QStringLiteral("Manager") : QStringLiteral("Staff");
        row.locked = locked;
        row.canViewSensitiveHr = seesSensitiveHr;
        return m_rota->store().addStaff(row);
    }

    /// The first stage (the organisation account) and the second (office staff) as the sign-in screens run them.
    OfficeStaffLoginResult signIn(const QString &username = managerName(), const QString &password = managerPassword())
    {
        run(CloudAuth::instance().signInWithEmailAndPassword(ownerEmail(), ownerPassword()));
        return run(m_service->loginOfficeStaff(m_orgCode, username, password));
    }

    /// Called from a derived fixture's constructor: every test starts with the organisation and its
    /// manager signed in (as signIn() does; LocalServicesFixture signs in its process-wide services).
    void signedIn() { m_signInOnSetUp = true; }

    /// Set in a derived constructor: the manager account may see sensitive HR records.
    bool m_managerSeesSensitiveHr = false;
    bool m_signInOnSetUp = false;

    QTemporaryDir m_dir;
    std::unique_ptr<backend::LocalBackend> m_backend;
    std::unique_ptr<backend::rota::RotaServer> m_rota;
    MemoryProtectedStore *m_store = nullptr;
    std::unique_ptr<RotaApiService> m_service;
    QString m_orgUid;
    QString m_orgCode;
    QString m_managerId;
};

} // namespace testsupport
