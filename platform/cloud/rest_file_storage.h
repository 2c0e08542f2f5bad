// File storage over its client REST protocol.
#pragma once

#include "platform/cloud/cloud_options.h"
#include "platform/cloud/file_storage.h"

#include <QNetworkAccessManager>
#include <QPointer>

class CloudAuth;

class RestFileStorage final : public FileStorage
{
public:
    /// `auth` supplies the ID token sent with each request (none while signed out); may be null.
    RestFileStorage(const CloudOptions &options, CloudAuth *auth);
    ~RestFileStorage() override;

    QCoro::Task<StoredFile> upload(const QString &name, const QByteArray &data, const QString &contentType) override;
    QCoro::Task<QUrl> downloadUrl(const QString &name) override;
    QCoro::Task<FolderListing> list(const QString &folder) override;
    QCoro::Task<void> remove(const QString &name) override;

private:
    CloudOptions m_options;
    QPointer<CloudAuth> m_auth;
    QNetworkAccessManager m_network;
};
