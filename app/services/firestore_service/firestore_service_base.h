// The handles every part of the document store service shares, the organisation paths, the failure
// shapes and the small live-stream objects the parts hand out.
#pragma once

#include "platform/cloud/document_snapshot.h"
#include "platform/cloud/store_path.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class CloudAuth;
class DocumentStore;
class DocumentWatch;
class FileStorage;

/// A store operation failed; the text is the operation's fixed prefix followed by the cause's text.
class StoreOperationError : public std::runtime_error
{
public:
    explicit StoreOperationError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

/// A live value of the store. `changed` fires after each snapshot once `value()` holds the new value;
/// `failed` fires once when the watch or the reading of a snapshot fails, and nothing follows it. The
/// stream is a child of its owner and stops when the owner goes away.
class StoreStream : public QObject
{
    Q_OBJECT
public:
    explicit StoreStream(QObject *owner) : QObject(owner) {}
    ~StoreStream() override = default;
    /// Stops the watch; no signal follows.
    void cancel();
    bool hasValue() const { return m_hasValue; }

Q_SIGNALS:
    void changed();
    void failed(const QString &error);

protected:
    void attach(DocumentWatch *watch);
    /// Runs `apply` (which stores the new value); a throw becomes `failed` and stops the watch.
    void deliver(const std::function<void()> &apply);

private:
    DocumentWatch *m_watch = nullptr;
    bool m_hasValue = false;
    bool m_stopped = false;
};

template<typename T>
class StoreValueStream final : public StoreStream
{
public:
    using StoreStream::StoreStream;
    /// The latest value; only valid once `hasValue()`.
    const T &value() const { return *m_value; }

    void followDocument(DocumentWatch *watch, std::function<T(const DocumentSnapshot &)> map);
    void followQuery(DocumentWatch *watch, std::function<T(const std::vector<DocumentSnapshot> &)> map);

private:
    std::optional<T> m_value;
};

class FirestoreServiceBase
{
public:
    /// One-shot reads of a collection or a document wait this long at most.
    static constexpr int readTimeoutMs = 10000;

    /// Binds the process-wide document store, accounts client and file storage.
    FirestoreServiceBase();
    FirestoreServiceBase(DocumentStore &store, CloudAuth &auth, FileStorage &storage);
    virtual ~FirestoreServiceBase() = default;

    /// The uid of the signed-in organisation account, read afresh at every call. Throws CloudAuthError
    /// "NO_CURRENT_USER" when nobody is signed in, so no signed-out client ever shares a document.
    QString orgId() const;
    /// organizations/{orgId}
    StorePath orgDoc() const;
    /// organizations/{orgId}/{name}
    StorePath orgCollection(const QString &name) const;

protected:
    /// orgId() for a callable's payload: signed out, the call fails as the functions client fails
    /// then (CallableError "unauthenticated"), which is what callers of a callable catch.
    QString callableOrgId() const;

    DocumentStore &store() const { return *m_store; }
    CloudAuth &auth() const { return *m_auth; }
    FileStorage &storage() const { return *m_storage; }

    /// The text of a caught failure.
    static QString errorText(const std::exception_ptr &error);
    /// Logs `message` with the current exception through the logger.
    static void logCurrent(const QString &message);
    /// Throws StoreOperationError(prefix + the current exception's text).
    [[noreturn]] static void raiseWrapped(const QString &prefix);

private:
    DocumentStore *m_store;
    CloudAuth *m_auth;
    FileStorage *m_storage;
};

#include "platform/cloud/document_watch.h"

template<typename T>
void StoreValueStream<T>::followDocument(DocumentWatch *watch, std::function<T(const DocumentSnapshot &)> map)
{
    QObject::connect(watch, &DocumentWatch::documentChanged, this,
                     [this, map](const DocumentSnapshot &snapshot) { deliver([&] { m_value = map(snapshot); }); });
    attach(watch);
}

template<typename T>
void StoreValueStream<T>::followQuery(DocumentWatch *watch, std::function<T(const std::vector<DocumentSnapshot> &)> map)
{
    QObject::connect(watch, &DocumentWatch::queryChanged, this,
                     [this, map](const std::vector<DocumentSnapshot> &docs) { deliver([&] { m_value = map(docs); }); });
    attach(watch);
}
