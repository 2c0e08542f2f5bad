/*
 * Gives the service parts their organisation paths, error helpers and live streams. A stream's
 * follow method connects the watch's data signal and then calls attach for failures; each snapshot
 * then passes through deliver, which stores the value and emits changed. m_stopped guards both
 * routes, so after a failure or cancel() nothing more is emitted.
 */
#include "app/services/firestore_service/firestore_service_base.h"

#include "app/services/logger_service.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/file_storage.h"

using namespace Qt::StringLiterals;

void StoreStream::cancel()
{
    // Set before the watch is cancelled, so a signal it raises meanwhile is dropped.
    m_stopped = true;
    if (m_watch)
        m_watch->cancel();
    m_watch = nullptr;
}

void StoreStream::attach(DocumentWatch *watch)
{
    m_watch = watch;
    connect(watch, &DocumentWatch::failed, this, [this](const QString &code, const QString &message) {
        if (m_stopped)
            return;
        m_stopped = true;
        m_watch = nullptr;
        Q_EMIT failed(message.isEmpty() ? code : code + u": "_s + message);
    });
    // Keeps cancel() from reaching a watch that has already been destroyed.
    connect(watch, &QObject::destroyed, this, [this] { m_watch = nullptr; });
}

void StoreStream::deliver(const std::function<void()> &apply)
{
    if (m_stopped)
        return;
    try {
        apply();
    } catch (...) {
        const QString text = LoggerService::describe(std::current_exception());
        // Stopping comes before the signal, so a handler of failed sees a stream that has already
        // ended. A throwing map leaves the last good value in place.
        cancel();
        Q_EMIT failed(text);
        return;
    }
    // Set before the signal so that handlers can call value().
    m_hasValue = true;
    Q_EMIT changed();
}

FirestoreServiceBase::FirestoreServiceBase()
    : FirestoreServiceBase(DocumentStore::instance(), CloudAuth::instance(), FileStorage::instance())
{
}

FirestoreServiceBase::FirestoreServiceBase(DocumentStore &store, CloudAuth &auth, FileStorage &storage)
    : m_store(&store)
    , m_auth(&auth)
    , m_storage(&storage)
{
}

QString FirestoreServiceBase::orgId() const
{
    const auto user = m_auth->currentUser();
    if (!user || user->uid.isEmpty())
        throw CloudAuthError(u"NO_CURRENT_USER"_s, u"No organisation account is signed in"_s);
    return user->uid;
}

QString FirestoreServiceBase::callableOrgId() const
{
    const auto user = m_auth->currentUser();
    if (!user || user->uid.isEmpty())
        throw CallableError(u"unauthenticated"_s, u"You are signed out. Sign in again and retry."_s);
    return user->uid;
}

StorePath FirestoreServiceBase::orgDoc() const
{
    return StorePath::parse(u"organizations"_s).child(orgId());
}

StorePath FirestoreServiceBase::orgCollection(const QString &name) const
{
    return orgDoc().child(name);
}

QString FirestoreServiceBase::errorText(const std::exception_ptr &error)
{
    return LoggerService::describe(error);
}

// Call this and raiseWrapped from inside a catch block; elsewhere there is no current exception to
// describe.
void FirestoreServiceBase::logCurrent(const QString &message)
{
    LoggerService::error(message, std::current_exception());
}

void FirestoreServiceBase::raiseWrapped(const QString &prefix)
{
    throw StoreOperationError(prefix + errorText(std::current_exception()));
}
