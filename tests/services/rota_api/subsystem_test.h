// The fixture of a rota-server subsystem's wire tests: a scripted loopback server, a client service with
// a memory protected store, and the subsystem's API class over it. `answer` scripts replies by exact
// target and echoes the identity bridge (staff resolve to "s-<id>", clients to "site-<id>").
//
//   class RotaApiLeaveTest : public rotaapitest::SubsystemTest<RotaApiLeave> {};
#pragma once

#include "app/models/employee_model.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/protected_store.h"
#include "tests/services/rota_api/rota_api_test_support.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace rotaapitest {

/// The answer of the identity bridge for a resolve request, none for any other request.
inline std::optional<QByteArray> echoResolve(const RecordedRequest &r)
{
    if (!r.target.endsWith("/resolve"))
        return std::nullopt;
    const nlohmann::json body = nlohmann::json::parse(r.body.toStdString(), nullptr, false);
    nlohmann::json resolved = nlohmann::json::array();
    if (r.target.endsWith("/admin/staff/resolve") && body.is_object() && body.contains("employees")) {
        for (const nlohmann::json &e : body["employees"]) {
            const std::string id = e.value("firestore_employee_id", std::string());
            resolved.push_back({{"firestore_employee_id", id}, {"staff_id", "s-" + id}, {"site", nullptr}});
        }
    } else if (r.target.endsWith("/admin/clients/resolve") && body.is_object() && body.contains("clients")) {
        for (const nlohmann::json &c : body["clients"]) {
            const std::string id = c.value("firestore_client_id", std::string());
            resolved.push_back(
                {{"firestore_client_id", id}, {"site_id", "site-" + id}, {"warnings", nlohmann::json::array()}});
        }
    } else {
        return std::nullopt;
    }
    return jsonAnswer(200, QByteArray::fromStdString(nlohmann::json{{"resolved", resolved}}.dump()));
}

/// The scripted server and the client service, for tests that use several subsystems.
class ScriptedServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        m_service = std::make_unique<RotaApiService>(m_server.baseUrl());
    }
    void TearDown() override
    {
        m_service.reset();
        ProtectedStore::install(nullptr);
    }

    /// Answers by exact target below "/v1/ostrail" (path and query), echoes resolves, 404 otherwise.
    void answer(QList<QPair<QByteArray, QByteArray>> byTarget)
    {
        m_server.setResponder([byTarget](const RecordedRequest &r) -> std::optional<QByteArray> {
            for (const auto &[target, reply] : byTarget)
                if (r.target == "/v1/ostrail" + target)
                    return reply;
            if (auto resolved = echoResolve(r))
                return resolved;
            return jsonAnswer(404, R"({"detail":"no script"})");
        });
    }

    /// Resolves the employees of these ids through the bridge (answer() must be scripted first).
    void resolveStaff(const QStringList &ids)
    {
        QList<EmployeeModel> staff;
        for (const QString &id : ids)
            staff << EmployeeModel(id, QStringLiteral("Name ") + id, QStringLiteral("Carer"), 37.5);
        runVoidTask(m_service->resolveStaffIds(staff));
    }

    const RecordedRequest &last() const { return m_server.requests().last(); }
    qsizetype sent() const { return m_server.requests().size(); }

    ScriptedHttpServer m_server;
    std::unique_ptr<RotaApiService> m_service;
};

/// ScriptedServiceTest with one subsystem's API class over the service.
template<typename Api>
class SubsystemTest : public ScriptedServiceTest
{
protected:
    void SetUp() override
    {
        ScriptedServiceTest::SetUp();
        m_api = std::make_unique<Api>(m_service.get());
    }
    void TearDown() override
    {
        m_api.reset();
        ScriptedServiceTest::TearDown();
    }

    std::unique_ptr<Api> m_api;
};

} // namespace rotaapitest
