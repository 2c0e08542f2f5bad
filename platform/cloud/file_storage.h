// File storage behind an interface: the REST client in production, fakes in tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace QCoro {
template<typename T>
class Task;
}

/// What the service reports of a stored file.
struct StoredFile
{
    QString name; ///< the full object name, "organization_logos/o1/logo_1.jpg"
    QString bucket;
    QString contentType;
    qint64 size = 0;
    QStringList downloadTokens;
};

/// One level of a folder: the files directly in it and the sub-folders ("a/b/").
struct FolderListing
{
    QStringList files;
    QStringList folders;
};

/// Object names are "/"-separated; each segment must be non-empty and not "." or ".." (FileStorageError
/// "invalid-argument" otherwise). Every failure is a FileStorageError.
class FileStorage
{
public:
    virtual ~FileStorage() = default;

    /// Stores `data` under `name`, replacing any file there.
    virtual QCoro::Task<StoredFile> upload(const QString &name, const QByteArray &data, const QString &contentType) = 0;
    /// The long-lived address that downloads the file without signing in; "no-download-url" when the
    /// file has no download token.
    virtual QCoro::Task<QUrl> downloadUrl(const QString &name) = 0;
    /// The folder's files and sub-folders (every page); `folder` without or with a trailing "/",
    /// empty for the top level.
    virtual QCoro::Task<FolderListing> list(const QString &folder) = 0;
    virtual QCoro::Task<void> remove(const QString &name) = 0;
    /// The address to load a saved download address from now. The local back end's addresses carry the
    /// loopback port it had on the day, which changes with every start (and a move to a cloud project
    /// leaves them on this computer): such an address is rebased onto this storage's base and bucket,
    /// keeping the object name and its token. Any other address is given back as it is.
    virtual QUrl currentDownloadUrl(const QUrl &saved) const { return saved; }

    /// Joins segments into an object name, checking each (for names built from ids).
    static QString objectName(const QStringList &segments);
    /// Throws FileStorageError when `name` is not a valid object name.
    static void checkName(const QString &name);

    static FileStorage &instance();
    static void install(std::unique_ptr<FileStorage> storage); ///< tests; nullptr restores the default
};
