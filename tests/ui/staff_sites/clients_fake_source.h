// A scripted clients source for the clients register and record dialog tests: it hands out the live
// list it is told to deliver, answers reads from its fields and records every write.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/models/doc_value.h"
#include "app/ui/screens/staff_sites/clients_source.h"
#include "platform/cloud/document_watch.h"
#include "tests/support/fake_org_directory.h"

#include <QPointer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>
#include <utility>

// Stands in for the clients backend by running a small script: a test sets the data, delay and
// failure fields, and the overridden calls answer from them. The client list travels by a
// different path, since streamServiceUsers hangs a stream on a watch and deliver stores a list and
// fires that watch, so the stream has to be opened before anything is delivered. Calls with a
// failure text throw it as a runtime_error, and the writes, deletes, resolves and prints leave a
// record for the test to compare. Resolving also changes state, because brokerClientId answers
// only for ids an earlier successful resolve has seen.
class FakeClientsSource final : public ClientsSource
{
public:
    /// Where the screen reads staff, clients and the organisation document.
    testsupport::FakeOrgDirectory::Installed directory;
    QList<ServiceUserModel> list;
    // Belongs to the stream, so it turns null once that stream is destroyed. A second call to
    // streamServiceUsers points it at the newer stream, and deliver then reaches only that one.
    QPointer<DocumentWatch> watch;
    QList<ShiftPattern> patterns;
    QString patternsFailure;
    int patternsDelayMs = 0;
    int printDelayMs = 0;
    QList<SiteModel> sites;
    QString sitesFailure;
    QList<EmployeeModel> staff;
    QString staffFailure;
    QHash<QString, QString> branches;     ///< server client id -> site id
    QSet<QString> resolved;               ///< client ids the server knows
    QList<ClientResolveWarning> warnings; ///< what the next resolve answers
    QString resolveFailure;
    QString moveFailure;
    QString addFailure;
    QString updateFailure;
    QString deleteFailure;
    // Left unset, the server's answer to a delete is a result without items.
    std::optional<BulkDeleteResult> brokerDelete;

    QList<ServiceUserModel> added;
    QList<std::pair<QString, DocMap>> fieldUpdates;
    QStringList deleted;
    // One inner list for each call, so the outer size counts the requests made to the server.
    QList<QList<ServiceUserModel>> brokerDeletes;
    QList<std::pair<QList<ServiceUserModel>, QSet<QString>>> resolves;
    QList<std::pair<QString, QString>> moves;
    QList<std::pair<PdfReportRequest, QString>> prints;

    // The server id is the store id with a prefix, for example "srv-r" for "r", so a test can
    // predict it without resolving first.
    static QString serverId(const QString &id) { return QStringLiteral("srv-") + id; }

    StoreValueStream<QList<ServiceUserModel>> *streamServiceUsers(QObject *owner) override
    {
        auto *stream = new StoreValueStream<QList<ServiceUserModel>>(owner);
        watch = new DocumentWatch(stream);
        // The snapshots are ignored and the current list is returned, which is why deliver can
        // fire the watch with no documents. The lambda holds this, so the source must outlive the
        // stream.
        stream->followQuery(watch, [this](const std::vector<DocumentSnapshot> &) { return list; });
        return stream;
    }
    void deliver(const QList<ServiceUserModel> &value)
    {
        // Stored before the signal, because the stream's reader picks the value up from this
        // member when the signal arrives.
        list = value;
        Q_EMIT watch->queryChanged({});
    }

    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override
    {
        // With a delay of 0 the coroutine never suspends, so the patterns or the failure are ready
        // when the call returns. A positive delay gives the test time to see the loading state.
        if (patternsDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(patternsDelayMs));
        if (!patternsFailure.isEmpty())
            throw std::runtime_error(patternsFailure.toStdString());
        co_return QList<ShiftPattern>(patterns); // a copy: the member must stay
    }
    QCoro::Task<QList<SiteModel>> getSites() override
    {
        if (!sitesFailure.isEmpty())
            throw std::runtime_error(sitesFailure.toStdString());
        co_return QList<SiteModel>(sites);
    }
    QCoro::Task<QList<EmployeeModel>> fetchEmployees() override
    {
        if (!staffFailure.isEmpty())
            throw std::runtime_error(staffFailure.toStdString());
        co_return QList<EmployeeModel>(staff);
    }
    QCoro::Task<QString> addServiceUser(ServiceUserModel client) override
    {
        if (!addFailure.isEmpty())
            throw std::runtime_error(addFailure.toStdString());
        added << client;
        // The size is read after the append, so the first client added gets "new-1". The recorded
        // client keeps the id it came with.
        co_return QStringLiteral("new-") + QString::number(added.size());
    }
    QCoro::Task<void> updateServiceUserFields(QString id, DocMap fields) override
    {
        if (!updateFailure.isEmpty())
            throw std::runtime_error(updateFailure.toStdString());
        fieldUpdates.append({id, fields});
        co_return;
    }
    QCoro::Task<void> deleteServiceUser(QString id) override
    {
        if (!deleteFailure.isEmpty())
            throw std::runtime_error(deleteFailure.toStdString());
        deleted << id;
        co_return;
    }
    QCoro::Task<BulkDeleteResult> deleteBrokerClients(QList<ServiceUserModel> clients) override
    {
        brokerDeletes << clients;
        co_return brokerDelete.value_or(BulkDeleteResult{});
    }
    QCoro::Task<QList<ClientResolveWarning>> resolveClientIds(QList<ServiceUserModel> clients,
                                                              QSet<QString> withGeofence) override
    {
        // Recorded before the failure check, unlike the other writes, so a failed attempt shows up
        // in resolves while its ids stay unresolved.
        resolves.append({clients, withGeofence});
        if (!resolveFailure.isEmpty())
            throw std::runtime_error(resolveFailure.toStdString());
        for (const ServiceUserModel &c : clients)
            resolved.insert(c.id());
        co_return QList<ClientResolveWarning>(warnings);
    }
    QString brokerClientId(const QString &clientId) override
    {
        // This is a plain function and not a coroutine, so the exception leaves the call itself
        // instead of waiting in a task.
        if (!resolved.contains(clientId))
            throw std::runtime_error("not resolved");
        return serverId(clientId);
    }
    QCoro::Task<QHash<QString, QString>> getClientBranchIds() override { co_return QHash<QString, QString>(branches); }
    QCoro::Task<void> updateClientBranch(QString brokerClientId, QString siteId) override
    {
        if (!moveFailure.isEmpty())
            throw std::runtime_error(moveFailure.toStdString());
        moves.append({brokerClientId, siteId});
        co_return;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        if (printDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(printDelayMs));
        // Added only after the delay, so a report still being laid out is not yet counted.
        prints.append({request, fileName});
        co_return;
    }
};

inline ShiftPattern fakePattern(const QString &id, const QString &name, const QString &start = QStringLiteral("08:00"),
                                const QString &end = QStringLiteral("14:00"))
{
    return ShiftPattern({id, name, start, end, ShiftPattern::defaultColorValue, QStringLiteral("standard")});
}

inline SiteModel fakeSite(const QString &id, const QString &name, bool isDefault = false)
{
    // Sites made here differ only in id, name and the default flag; address and coordinates are
    // both marked as set.
    SiteModel::Fields f;
    f.id = id;
    f.name = name;
    f.address = QStringLiteral("1 High Street, Preston PR1 1AA");
    f.timezone = QStringLiteral("Europe/London");
    f.latitude = 53.75;
    f.longitude = -2.7;
    f.isDefault = isDefault;
    f.addressSet = true;
    f.coordinatesSet = true;
    return SiteModel(f);
}
