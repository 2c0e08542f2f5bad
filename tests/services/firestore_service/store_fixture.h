// A local back end on port 0 over a temporary folder, an organisation account signed in through the REST
// accounts client, and a FirestoreService bound to the REST document store and file storage.
#pragma once

#include "app/services/firestore_service/firestore_service.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_callable_functions.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/cloud/rest_document_store.h"
#include "platform/cloud/rest_file_storage.h"
#include "server/local_backend.h"
#include "tests/support/qt_printers.h"

#include "tests/support/run_task.h"

#include "app/services/logger_service.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/write_batch.h"

#include <QEventLoop>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace storetest {

/// Runs a task to its end in a nested event loop; gives its value or rethrows its failure.
template<typename T>
T run(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

/// The text of the failure `fn` throws, or "" when it throws none.
template<typename Fn>
std::string failureText(Fn &&fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

/// Forwards every call to another store; tests override the calls they watch or change.
class ForwardingStore : public DocumentStore
{
public:
    explicit ForwardingStore(DocumentStore &inner) : m_inner(inner) {}
    QCoro::Task<DocumentSnapshot> getDocument(const StorePath &d, int t) override { return m_inner.getDocument(d, t); }
    QCoro::Task<std::vector<DocumentSnapshot>> runQuery(const DocumentQuery &q, int t) override
    {
        return m_inner.runQuery(q, t);
    }
    QCoro::Task<void> setDocument(const StorePath &d, const DocMap &m) override { return m_inner.setDocument(d, m); }
    QCoro::Task<void> mergeDocument(const StorePath &d, const DocMap &m) override
    {
        return m_inner.mergeDocument(d, m);
    }
    QCoro::Task<void> updateDocument(const StorePath &d, const DocMap &m) override
    {
        return m_inner.updateDocument(d, m);
    }
    QCoro::Task<void> deleteDocument(const StorePath &d) override { return m_inner.deleteDocument(d); }
    QCoro::Task<QString> addDocument(const StorePath &c, const DocMap &m) override { return m_inner.addDocument(c, m); }
    QCoro::Task<void> commit(const WriteBatch &b, int t) override { return m_inner.commit(b, t); }
    DocumentWatch *watchDocument(const StorePath &d, QObject *o) override { return m_inner.watchDocument(d, o); }
    DocumentWatch *watchQuery(const DocumentQuery &q, QObject *o) override { return m_inner.watchQuery(q, o); }

protected:
    DocumentStore &m_inner;
};

/// Keeps the reasons the logger was given.
class RecordingReporter final : public CrashReporter
{
public:
    explicit RecordingReporter(QStringList *reasons) : m_reasons(reasons) {}
    void recordNonFatal(const QString &reason, const QString &, const QString &) override { m_reasons->append(reason); }

private:
    QStringList *m_reasons;
};

class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        backend::BackendOptions options;
        options.dataDir = m_dir->path();
        options.passwordIterations = 1000;
        m_backend = std::make_unique<backend::LocalBackend>(options);
        QString error;
        ASSERT_TRUE(m_backend->start(&error)) << error.toStdString();
        m_options = CloudOptions::loopback(m_backend->baseUrl(), QStringLiteral("local-key"), m_backend->projectId(),
                                           m_backend->defaultBucket());
        m_options.snapshotIntervalMs = 50;
        m_auth = std::make_unique<RestCloudAuth>(m_options);
        m_store = std::make_unique<RestDocumentStore>(m_options, m_auth.get());
        m_files = std::make_unique<RestFileStorage>(m_options, m_auth.get());
        CallableFunctions::install(std::make_unique<RestCallableFunctions>(m_options, m_auth.get()));
        m_service = std::make_unique<FirestoreService>(*m_store, *m_auth, *m_files);
        m_uid = signInNewOrg(QStringLiteral("owner@example.org"));
    }

    void TearDown() override
    {
        m_service.reset();
        CallableFunctions::install(nullptr);
        m_files.reset();
        m_store.reset();
        m_auth.reset();
        m_backend.reset();
    }

    /// Makes an organisation account and signs the client in as it; gives its uid.
    QString signInNewOrg(const QString &email)
    {
        const QString password = QStringLiteral("correct-horse");
        const QString uid = m_backend->createOrganisationAccount(email, password);
        run(m_auth->signInWithEmailAndPassword(email, password));
        return uid;
    }

    FirestoreService &service() { return *m_service; }
    DocumentStore &store() { return *m_store; }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<backend::LocalBackend> m_backend;
    CloudOptions m_options;
    std::unique_ptr<RestCloudAuth> m_auth;
    std::unique_ptr<RestDocumentStore> m_store;
    std::unique_ptr<RestFileStorage> m_files;
    std::unique_ptr<FirestoreService> m_service;
    QString m_uid;
};

} // namespace storetest
