// File storage over its client REST protocol.
#pragma once

#include "platform/cloud/cloud_options.h"
#include "platform/cloud/file_storage.h"

#include <QNetworkAccessManager>
#include <QPointer>

class CloudAuth;

/// How long a request may wait for its whole answer before it fails as "Could not reach the file storage".
struct StorageTimeouts
{
    int readMs = 10000; ///< metadata, listing pages and deletes
    /// An upload waits this long plus the time its body takes at `uploadBytesPerSecond`.
    int uploadBaseMs = 30000;
    qint64 uploadBytesPerSecond = 64 * 1024;

    int uploadMs(qint64 bytes) const;
};

class RestFileStorage final : public FileStorage
{
public:
    /// `auth` supplies the ID token sent with each request (none while signed out); may be null.
    RestFileStorage(const CloudOptions &options, CloudAuth *auth, StorageTimeouts timeouts = {});
    ~RestFileStorage() override;

    QUrl currentDownloadUrl(const QUrl &saved) const override;

    QCoro::Task<StoredFile> upload(const QString &name, const QByteArray &data, const QString &contentType) override;
    QCoro::Task<QUrl> downloadUrl(const QString &name) override;
    QCoro::Task<FolderListing> list(const QString &folder) override;
    QCoro::Task<void> remove(const QString &name) override;

private:
    CloudOptions m_options;
    QPointer<CloudAuth> m_auth;
    StorageTimeouts m_timeouts;
    QNetworkAccessManager m_network;
};
