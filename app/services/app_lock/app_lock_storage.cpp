/*
 * Keeps the app lock's PIN credential, failure count and lockout end in the protected store, and a
 * marker that a lock was set up in the ordinary preferences. The marker lets read() tell a lock
 * whose PIN cannot be read from no lock at all. Writes and deletes go through writeValue() and
 * deleteValue(), which log store errors and return normally, so callers carry on with the state
 * they hold in memory. read() likewise turns store errors into a record instead of throwing.
 */
#include "app/services/app_lock/app_lock_storage.h"

#include "app/services/app_settings.h"
#include "platform/stores/preference_store.h"
#include "platform/stores/protected_store.h"

#include <QCoroTask>
#include <QDebug>

namespace {

QString lockStorageErrorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

AppLockStorage::AppLockStorage(ProtectedStore *secrets, PreferenceStore *preferences)
    : m_secrets(secrets)
    , m_preferences(preferences)
{
}

// The store is chosen at each call: the one given to the constructor, or the shared instance when
// that pointer is null.
ProtectedStore &AppLockStorage::secrets() const
{
    return m_secrets ? *m_secrets : ProtectedStore::instance();
}

PreferenceStore &AppLockStorage::preferences() const
{
    return m_preferences ? *m_preferences : PreferenceStore::instance();
}

QCoro::Task<AppLockRecord> AppLockStorage::read()
{
    // The handlers note what went wrong, and the record to return is decided after the try block.
    bool storeFailed = false;
    bool storeMissing = false;
    QString failure;
    AppLockRecord record;
    try {
        const std::optional<QString> pinText = co_await secrets().read(kPinKey);
        // Without a PIN there is no lock, so the count and lockout are not read and an empty
        // record goes back.
        if (!pinText)
            co_return AppLockRecord{};
        record.credential = PinCredential::parse(*pinText);
        if (!record.credential) {
            qDebug() << "AppLockStorage.read: stored PIN credential is unparseable";
            AppLockRecord unreadable;
            // A damaged credential counts as a lock only if the marker says one was set up; load()
            // then starts locked.
            unreadable.pinUnreadable = lockWasConfigured();
            co_return unreadable;
        }
        if (const auto count = co_await secrets().read(kFailedAttemptsKey)) {
            bool ok = false;
            const int parsed = count->toInt(&ok);
            // A count that is not a number becomes 0 and does not make the whole record
            // unreadable; a lockout time that does not parse is left out in the same way.
            record.failedAttempts = ok ? parsed : 0;
        }
        if (const auto until = co_await secrets().read(kLockedOutUntilKey)) {
            const QDateTime parsed = QDateTime::fromString(*until, Qt::ISODateWithMs);
            if (parsed.isValid())
                record.lockedOutUntil = parsed;
        }
    } catch (const ProtectedStoreMissingError &error) {
        storeMissing = true;
        failure = lockStorageErrorText(error);
    } catch (const ProtectedStoreError &error) {
        storeFailed = true;
        failure = lockStorageErrorText(error);
    }
    // A host with no secure store is treated as having no lock, and the marker is not consulted.
    if (storeMissing) {
        qDebug().noquote() << QStringLiteral("AppLockStorage.read: no secure store on this host: ") + failure;
        co_return AppLockRecord{};
    }
    // A failure in a later read ends here too: the credential already parsed is dropped, and the
    // marker decides whether the PIN is reported as unreadable.
    if (storeFailed) {
        qDebug().noquote() << QStringLiteral("AppLockStorage.read failed: ") + failure;
        AppLockRecord unreadable;
        unreadable.pinUnreadable = lockWasConfigured();
        co_return unreadable;
    }
    co_return record;
}

QCoro::Task<void> AppLockStorage::saveCredential(PinCredential credential)
{
    co_await writeValue(kPinKey, credential.serialise());
    // A new PIN starts with no failures, and a lockout left from the old one is removed.
    co_await saveAttempts(0, std::nullopt);
    setLockWasConfigured(true);
}

QCoro::Task<void> AppLockStorage::saveAttempts(int failedAttempts, std::optional<QDateTime> lockedOutUntil)
{
    co_await writeValue(kFailedAttemptsKey, QString::number(failedAttempts));
    // Written in UTC so that the text names one instant whatever the local zone: 10:00:30 at
    // +02:00 is stored as 08:00:30.000Z. With no lockout the key is deleted, or read() would bring
    // back an earlier one.
    if (lockedOutUntil)
        co_await writeValue(kLockedOutUntilKey, lockedOutUntil->toUTC().toString(Qt::ISODateWithMs));
    else
        co_await deleteValue(kLockedOutUntilKey);
}

QCoro::Task<void> AppLockStorage::clear()
{
    co_await deleteValue(kPinKey);
    co_await deleteValue(kFailedAttemptsKey);
    co_await deleteValue(kLockedOutUntilKey);
    // Removes the marker after the secrets, so the preferences no longer say that a lock was set
    // up.
    setLockWasConfigured(false);
}

// The key and text are taken by value because they must live in the coroutine while the store
// works. The log names the key but not the text, which may be the PIN credential.
QCoro::Task<void> AppLockStorage::writeValue(QString key, QString text)
{
    try {
        co_await secrets().write(key, text);
    } catch (const ProtectedStoreMissingError &error) {
        qDebug().noquote() << QStringLiteral("AppLockStorage: write to ") + key + QStringLiteral(" had no plugin: ")
                                  + lockStorageErrorText(error);
    } catch (const ProtectedStoreError &error) {
        qDebug().noquote() << QStringLiteral("AppLockStorage: write to ") + key + QStringLiteral(" failed: ")
                                  + lockStorageErrorText(error);
    }
}

QCoro::Task<void> AppLockStorage::deleteValue(QString key)
{
    try {
        co_await secrets().remove(key);
    } catch (const ProtectedStoreMissingError &error) {
        qDebug().noquote() << QStringLiteral("AppLockStorage: delete of ") + key + QStringLiteral(" had no plugin: ")
                                  + lockStorageErrorText(error);
    } catch (const ProtectedStoreError &error) {
        qDebug().noquote() << QStringLiteral("AppLockStorage: delete of ") + key + QStringLiteral(" failed: ")
                                  + lockStorageErrorText(error);
    }
}

// Asks a different store from the one holding the PIN, so it can answer when the protected store
// fails. If this read fails as well the answer is false, and read() does not report an unreadable
// PIN.
bool AppLockStorage::lockWasConfigured() const
{
    try {
        return AppSettings::appLockConfigured.value(preferences());
    } catch (const PreferenceStoreError &error) {
        qDebug().noquote() << QStringLiteral("AppLockStorage: could not read the lock marker either: ")
                                  + lockStorageErrorText(error);
        return false;
    }
}

// A marker that cannot be written is logged and the caller goes on. Switching off removes the
// entry instead of storing false.
void AppLockStorage::setLockWasConfigured(bool configured)
{
    try {
        if (configured)
            AppSettings::appLockConfigured.set(true, preferences());
        else
            AppSettings::appLockConfigured.remove(preferences());
    } catch (const PreferenceStoreError &error) {
        qDebug().noquote() << QStringLiteral("AppLockStorage: could not write the lock marker: ")
                                  + lockStorageErrorText(error);
    }
}
