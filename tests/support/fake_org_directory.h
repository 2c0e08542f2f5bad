// The organisation directory for screen tests: staff, clients, the organisation and the sites held in
// plain members, an id bridge that maps every id to "srv-<id>" (or to what `serverIds` says), and counts
// of what was asked. Install it for a test with `FakeOrgDirectory::Installed`.
//
//     testsupport::FakeOrgDirectory::Installed directory;
//     directory->employees = {testsupport::numberedEmployee(1)};
#pragma once

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/site_model.h"
#include "app/models/staff_client_results.h"
#include "app/services/live/live_value.h"
#include "app/services/org_directory/org_directory.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace testsupport {

/// What a test scripts the directory with and reads back from it.
struct FakeOrgDirectoryScript
{
    QList<EmployeeModel> employees;
    QList<ServiceUserModel> clients;
    OrganizationModel organization{OrganizationModel::Fields{}};
    QList<SiteModel> sites;
    /// Document id -> server id, where the default "srv-<id>" does not fit.
    QHash<QString, QString> serverIds;
    QHash<QString, QString> branchIds;
    /// Thrown by the fetches, and by the resolves.
    std::exception_ptr fetchError;
    std::exception_ptr resolveError;
    /// Thrown by the organisation's fetch alone, by the staff fetch alone, by the clients fetch alone.
    std::exception_ptr organizationError;
    std::exception_ptr employeeFetchError;
    std::exception_ptr clientFetchError;
    /// When set, the staff fetch waits for it to time out (a test holds a load there).
    std::shared_ptr<QTimer> employeeGate;
    /// When set, the live lists start without a value; the test delivers one with deliverStaff/deliverClients.
    bool holdLiveLists = false;
    /// The same for the live client lists alone.
    bool holdLiveClients = false;

    /// The latest live lists handed out, every one handed out, and how many were asked for.
    QPointer<LiveValue<QList<EmployeeModel>>> liveStaff;
    QPointer<LiveValue<QList<ServiceUserModel>>> liveClientList;
    QList<QPointer<LiveValue<QList<EmployeeModel>>>> staffLives;
    QList<QPointer<LiveValue<QList<ServiceUserModel>>>> clientLives;
    int staffSubscriptions = 0;
    int clientSubscriptions = 0;
    QList<EmployeeModel> resolvedStaff;
    QList<ServiceUserModel> resolvedClients;
    int employeeFetches = 0;
    int organizationFetches = 0;
};

class FakeOrgDirectory final : public OrgDirectory, public FakeOrgDirectoryScript
{
public:
    LiveValue<QList<EmployeeModel>> *liveEmployees(QObject *owner) override
    {
        ++staffSubscriptions;
        auto *live = new LiveValue<QList<EmployeeModel>>(owner);
        liveStaff = live;
        staffLives.append(live);
        if (!holdLiveLists)
            live->set(employees);
        return live;
    }
    LiveValue<QList<ServiceUserModel>> *liveClients(QObject *owner) override
    {
        ++clientSubscriptions;
        auto *live = new LiveValue<QList<ServiceUserModel>>(owner);
        liveClientList = live;
        clientLives.append(live);
        if (!holdLiveLists && !holdLiveClients)
            live->set(clients);
        return live;
    }
    /// Keeps the list for later fetches and live lists, and sets it on every live list still open.
    void deliverStaff(const QList<EmployeeModel> &list)
    {
        employees = list;
        for (const QPointer<LiveValue<QList<EmployeeModel>>> &live : std::as_const(staffLives))
            if (live)
                live->set(list);
    }
    void deliverClients(const QList<ServiceUserModel> &list)
    {
        clients = list;
        for (const QPointer<LiveValue<QList<ServiceUserModel>>> &live : std::as_const(clientLives))
            if (live)
                live->set(list);
    }
    /// Fails every live list still open.
    void failStaff(const QString &error)
    {
        for (const QPointer<LiveValue<QList<EmployeeModel>>> &live : std::as_const(staffLives))
            if (live)
                live->fail(error);
    }
    void failClients(const QString &error)
    {
        for (const QPointer<LiveValue<QList<ServiceUserModel>>> &live : std::as_const(clientLives))
            if (live)
                live->fail(error);
    }
    QCoro::Task<QList<EmployeeModel>> fetchEmployees() override
    {
        ++employeeFetches;
        if (std::shared_ptr<QTimer> gate = employeeGate)
            co_await qCoro(gate.get(), &QTimer::timeout);
        if (fetchError)
            std::rethrow_exception(fetchError);
        if (employeeFetchError)
            std::rethrow_exception(employeeFetchError);
        co_return QList<EmployeeModel>(employees);
    }
    QCoro::Task<QList<ServiceUserModel>> fetchClients() override
    {
        if (fetchError)
            std::rethrow_exception(fetchError);
        if (clientFetchError)
            std::rethrow_exception(clientFetchError);
        co_return QList<ServiceUserModel>(clients);
    }
    QCoro::Task<OrganizationModel> fetchOrganization() override
    {
        ++organizationFetches;
        if (fetchError)
            std::rethrow_exception(fetchError);
        if (organizationError)
            std::rethrow_exception(organizationError);
        co_return OrganizationModel(organization);
    }
    QCoro::Task<QList<SiteModel>> fetchSites() override
    {
        if (fetchError)
            std::rethrow_exception(fetchError);
        co_return QList<SiteModel>(sites);
    }

    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel> staff, bool) override
    {
        resolvedStaff.append(staff);
        if (resolveError)
            std::rethrow_exception(resolveError);
        co_return;
    }
    QCoro::Task<QList<ClientResolveWarning>> resolveClientIds(QList<ServiceUserModel> list, QSet<QString>) override
    {
        resolvedClients.append(list);
        if (resolveError)
            std::rethrow_exception(resolveError);
        co_return QList<ClientResolveWarning>{};
    }
    QString brokerStaffId(const QString &employeeId) const override { return serverIdOf(employeeId); }
    QString brokerClientId(const QString &clientId) const override { return serverIdOf(clientId); }
    QString firestoreEmployeeId(const QString &staffId) const override { return documentIdOf(staffId); }
    QString firestoreClientId(const QString &siteId) const override { return documentIdOf(siteId); }
    QHash<QString, QString> staffBranchIds() const override { return branchIds; }

    QString serverIdOf(const QString &documentId) const
    {
        return serverIds.value(documentId, QStringLiteral("srv-") + documentId);
    }
    QString documentIdOf(const QString &serverId) const
    {
        for (auto it = serverIds.cbegin(); it != serverIds.cend(); ++it) {
            if (it.value() == serverId)
                return it.key();
        }
        return serverId.startsWith(QStringLiteral("srv-")) ? serverId.mid(4) : serverId;
    }

    /// Installs a fresh fake for the scope and puts the shared directory back after it. Scopes nest: an
    /// inner one (a fake source that installs the directory it reads, inside a fixture that did too)
    /// shares the outer one's fake.
    class Installed
    {
    public:
        Installed()
        {
            if (s_depth++ > 0) {
                m_fake = s_current;
                return;
            }
            auto fake = std::make_unique<FakeOrgDirectory>();
            m_fake = s_current = fake.get();
            OrgDirectory::holder().install(std::move(fake));
        }
        ~Installed()
        {
            if (--s_depth > 0)
                return;
            s_current = nullptr;
            OrgDirectory::holder().reset();
        }
        Installed(const Installed &) = delete;
        /// A fake source assigned afresh over an old one (`source = FakeSource()`) puts the directory it
        /// shares back to its first script too.
        Installed &operator=(const Installed &)
        {
            static_cast<FakeOrgDirectoryScript &>(*m_fake) = FakeOrgDirectoryScript();
            return *this;
        }
        FakeOrgDirectory *operator->() const { return m_fake; }
        FakeOrgDirectory &operator*() const { return *m_fake; }

    private:
        static inline int s_depth = 0;
        static inline FakeOrgDirectory *s_current = nullptr;
        FakeOrgDirectory *m_fake = nullptr;
    };
};

} // namespace testsupport
