/*
 * Reads, watches and writes the organisation's service_users documents. The one-off fetch and the
 * stream share one conversion, so both give the same models for the same documents. Single writes
 * rethrow failures with a prefix through raiseWrapped, the fetch logs and rethrows them as they
 * are, and the batch add lets them pass untouched.
 */
#include "app/services/firestore_service/service_users_mixin.h"

#include "app/models/doc_value.h"
#include "app/models/service_user_model.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/write_batch.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

QList<ServiceUserModel> serviceUsersFromDocs(const std::vector<DocumentSnapshot> &docs)
{
    QList<ServiceUserModel> out;
    out.reserve(qsizetype(docs.size()));
    for (const DocumentSnapshot &d : docs)
        out.append(ServiceUserModel::fromSnapshot(d.data, d.path.toString()));
    return out;
}

} // namespace

QCoro::Task<QList<ServiceUserModel>> ServiceUsersMixin::fetchServiceUsers()
{
    try {
        const auto docs = co_await store().runQuery(DocumentQuery(orgCollection(u"service_users"_s)), readTimeoutMs);
        co_return serviceUsersFromDocs(docs);
    } catch (...) {
        logCurrent(u"Error fetching service users"_s);
        throw;
    }
}

StoreValueStream<QList<ServiceUserModel>> *ServiceUsersMixin::streamServiceUsers(QObject *owner)
{
    // Built before the stream is allocated, so a throw here leaves nothing behind.
    const DocumentQuery query(orgCollection(u"service_users"_s));
    auto *stream = new StoreValueStream<QList<ServiceUserModel>>(owner);
    stream->followQuery(store().watchQuery(query, stream), serviceUsersFromDocs);
    return stream;
}

QCoro::Task<QString> ServiceUsersMixin::addServiceUser(ServiceUserModel client)
{
    try {
        // The new id is only returned; the stored map is what toMap() gives. batchAddServiceUsers
        // also writes the id into the document.
        QString id = co_await store().addDocument(orgCollection(u"service_users"_s), client.toMap());
        co_return id;
    } catch (...) {
        raiseWrapped(u"Failed to add service user: "_s);
    }
}

QCoro::Task<void> ServiceUsersMixin::updateServiceUser(QString id, ServiceUserModel client)
{
    try {
        // Sends every key toMap() gives, so edits made elsewhere to those keys since the client
        // was read are overwritten. Use updateServiceUserFields to touch fewer.
        co_await store().updateDocument(orgCollection(u"service_users"_s).child(id), client.toMap());
    } catch (...) {
        raiseWrapped(u"Failed to update service user: "_s);
    }
}

QCoro::Task<void> ServiceUsersMixin::updateServiceUserFields(QString id, DocMap fields)
{
    try {
        co_await store().updateDocument(orgCollection(u"service_users"_s).child(id), fields);
    } catch (...) {
        raiseWrapped(u"Failed to update service user: "_s);
    }
}

QCoro::Task<void> ServiceUsersMixin::deleteServiceUser(QString id)
{
    try {
        co_await store().deleteDocument(orgCollection(u"service_users"_s).child(id));
    } catch (...) {
        raiseWrapped(u"Failed to delete service user: "_s);
    }
}

QCoro::Task<void> ServiceUsersMixin::batchAddServiceUsers(QList<ServiceUserModel> clients)
{
    const StorePath collection = orgCollection(u"service_users"_s);
    // Starts with one batch so back() is valid from the first client on.
    std::vector<WriteBatch> batches(1);
    for (const ServiceUserModel &client : clients) {
        // Checked before adding, so a new batch is opened only when a client needs it: at 500
        // writes a batch, 500 clients fill one and 1001 make batches of 500, 500 and 1.
        if (batches.back().size() == WriteBatch::maxWrites)
            batches.emplace_back();
        // Making the id here, before the write, lets the path and the "id" field carry the same
        // value in a single write.
        const QString id = DocumentStore::newDocumentId();
        DocMap data = client.toMap();
        data.set(u"id"_s, DocValue(id));
        batches.back().set(collection.child(id), data);
    }
    // Each commit is awaited before the next starts, so a failure stops the remaining batches.
    for (const WriteBatch &batch : batches)
        co_await store().commit(batch);
}
