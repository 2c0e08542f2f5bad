// The document database over its REST protocol (one network manager per client); live snapshots by
// re-reading on an interval.
#pragma once

#include "platform/cloud/cloud_options.h"
#include "platform/cloud/document_store.h"

#include <memory>

class CloudAuth;

class RestDocumentStore final : public DocumentStore
{
public:
    /// `auth` supplies the bearer token (none while signed out); it may be null (requests go without one).
    RestDocumentStore(const CloudOptions &options, CloudAuth *auth);
    ~RestDocumentStore() override;

    QCoro::Task<DocumentSnapshot> getDocument(const StorePath &document, int timeoutMs = 0) override;
    QCoro::Task<std::vector<DocumentSnapshot>> runQuery(const DocumentQuery &query, int timeoutMs = 0) override;
    QCoro::Task<void> setDocument(const StorePath &document, const DocMap &data) override;
    QCoro::Task<void> mergeDocument(const StorePath &document, const DocMap &data) override;
    QCoro::Task<void> updateDocument(const StorePath &document, const DocMap &fields) override;
    QCoro::Task<void> deleteDocument(const StorePath &document) override;
    QCoro::Task<QString> addDocument(const StorePath &collection, const DocMap &data) override;
    QCoro::Task<void> commit(const WriteBatch &batch, int timeoutMs = 0) override;
    DocumentWatch *watchDocument(const StorePath &document, QObject *owner) override;
    DocumentWatch *watchQuery(const DocumentQuery &query, QObject *owner) override;

    struct Connection; ///< shared with running requests and watches, which outlive a call

private:
    std::shared_ptr<Connection> m_connection;
};
