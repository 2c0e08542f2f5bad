// The document database behind an interface: the REST client in production, fakes in tests.
#pragma once

#include "app/models/doc_value.h"
#include "platform/cloud/document_snapshot.h"

#include <QString>

#include <memory>
#include <vector>

namespace QCoro {
template<typename T>
class Task;
}
class DocumentQuery;
class DocumentWatch;
class QObject;
class StorePath;
class WriteBatch;

/// Every failure is a DocumentStoreError with the service's status name. A time-out of 0 means none;
/// a read that outlasts its time-out fails with "DEADLINE_EXCEEDED". Fields may hold the write-only
/// values (DocValue::arrayRemove, serverTimestamp, deleteField): they become transforms of the write.
class DocumentStore
{
public:
    virtual ~DocumentStore() = default;

    /// The document, or a snapshot with `exists` false when there is none.
    virtual QCoro::Task<DocumentSnapshot> getDocument(const StorePath &document, int timeoutMs = 0) = 0;
    /// The query's documents in its order.
    virtual QCoro::Task<std::vector<DocumentSnapshot>> runQuery(const DocumentQuery &query, int timeoutMs = 0) = 0;

    /// Replaces the document, creating it when missing.
    virtual QCoro::Task<void> setDocument(const StorePath &document, const DocMap &data) = 0;
    /// Writes only the given fields (nested maps merge) and keeps every other; creates when missing.
    virtual QCoro::Task<void> mergeDocument(const StorePath &document, const DocMap &data) = 0;
    /// Writes the given fields (dotted keys name nested fields) of a document that must exist ("NOT_FOUND").
    virtual QCoro::Task<void> updateDocument(const StorePath &document, const DocMap &fields) = 0;
    /// Deleting a missing document succeeds.
    virtual QCoro::Task<void> deleteDocument(const StorePath &document) = 0;
    /// Writes a new document under a client-made id in `collection`; gives the id.
    virtual QCoro::Task<QString> addDocument(const StorePath &collection, const DocMap &data) = 0;
    /// All writes or none. An empty batch succeeds without a request.
    virtual QCoro::Task<void> commit(const WriteBatch &batch, int timeoutMs = 0) = 0;

    /// Live snapshots; the watch is a child of `owner`.
    virtual DocumentWatch *watchDocument(const StorePath &document, QObject *owner) = 0;
    virtual DocumentWatch *watchQuery(const DocumentQuery &query, QObject *owner) = 0;

    /// A fresh document id: 20 characters of [A-Za-z0-9], never all digits.
    static QString newDocumentId();

    /// The process-wide store: the REST client over CloudOptions::active() and CloudAuth::instance()
    /// unless a test installed another.
    static DocumentStore &instance();
    static void install(std::unique_ptr<DocumentStore> store); ///< tests; nullptr restores the default
};
