// What every part of the back end shares: the project, the clock, the database and the token signer.
#pragma once

#include <QString>

#include <functional>

namespace backend {

class AccountStore;
class DocumentStore;
class SqlDatabase;
class TokenSigner;

/// Owned by LocalBackend; the parts hold a reference and never outlive it.
struct BackendContext
{
    QString projectId;
    QString dataDir;
    std::function<qint64()> nowMicros; ///< the clock (injectable for tests)
    int passwordIterations = 0;
    SqlDatabase *db = nullptr;
    TokenSigner *signer = nullptr;
    AccountStore *accounts = nullptr;
    DocumentStore *documents = nullptr;
    /// Called with the uid of an account about to be deleted, for the data other parts keep for it (the
    /// rota server's accounts). May throw, which keeps the account.
    std::function<void(const QString &uid)> accountDeleted;

    qint64 nowSeconds() const { return nowMicros() / 1000000; }
    qint64 nowMillis() const { return nowMicros() / 1000; }
    /// "projects/{project}/databases/(default)/documents"
    QString documentsRoot() const { return QStringLiteral("projects/") + projectId + QStringLiteral("/databases/(default)/documents"); }
};

} // namespace backend
