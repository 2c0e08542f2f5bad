#include "app/services/reports/file_delivery_service.h"

#include "platform/delivery/share_step.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
QString g_folderOverride;
}

QString FileDeliveryService::safeFileName(const QString &fileName)
{
    QString name = fileName;
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    name.remove(QChar(0));
    if (name.trimmed().isEmpty() || name == u"." || name == u"..")
        return {};
    return name;
}

QString FileDeliveryService::exportFolder()
{
    const QString folder = !g_folderOverride.isEmpty()
                               ? g_folderOverride
                               : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/exports"_s;
    QDir dir(folder);
    if (!dir.exists()) {
        if (!QDir().mkpath(folder))
            throw std::runtime_error("Could not create the export folder");
    }
    // Staff data: only this user may read the folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

void FileDeliveryService::setExportFolderForTests(const QString &folder)
{
    g_folderOverride = folder;
}

namespace {

// Writes `bytes` as `fileName` in the export folder, readable by this user alone; gives the path.
QString deliveryWriteExport(const QByteArray &bytes, const QString &fileName)
{
    const QString name = FileDeliveryService::safeFileName(fileName);
    if (name.isEmpty())
        throw std::runtime_error("The file has no usable name");
    const QString path = FileDeliveryService::exportFolder() + u'/' + name;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QString(u"Could not write "_s + name + u": "_s + file.errorString()).toStdString());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

} // namespace

// Named (not anonymous): the delivery's coroutine frames hold what these return.
namespace filedelivery {

/// What a write on the worker gives back: the path, or the failure's words.
struct Written
{
    QString path;
    QString failure;
};

/// The file is written and flushed to disk on a worker: a large export (tens of megabytes) would hold the
/// window meanwhile.
QFuture<Written> writeOnWorker(QByteArray bytes, QString fileName)
{
    return QtConcurrent::run([bytes = std::move(bytes), fileName = std::move(fileName)] {
        try {
            return Written{deliveryWriteExport(bytes, fileName), QString()};
        } catch (const std::exception &e) {
            return Written{QString(), QString::fromUtf8(e.what())};
        }
    });
}

/// The written file's path; a failed write throws the same words the write does.
QString pathOf(const Written &written)
{
    if (!written.failure.isEmpty())
        throw std::runtime_error(written.failure.toStdString());
    return written.path;
}

} // namespace filedelivery

QCoro::Task<void> FileDeliveryService::shareBytes(QByteArray bytes, QString fileName, std::optional<QString> subject)
{
    const filedelivery::Written written = co_await filedelivery::writeOnWorker(std::move(bytes), fileName);
    const QString path = filedelivery::pathOf(written);
    co_await ShareStep::instance().share(path, subject.value_or(safeFileName(fileName)));
}

QCoro::Task<bool> FileDeliveryService::shareBytesConfirmed(QByteArray bytes, QString fileName,
                                                           std::optional<QString> subject)
{
    const filedelivery::Written written = co_await filedelivery::writeOnWorker(std::move(bytes), fileName);
    const QString path = filedelivery::pathOf(written);
    co_return co_await ShareStep::instance().shareConfirmed(path, subject.value_or(safeFileName(fileName)));
}

QCoro::Task<std::optional<PickedFile>> FileDeliveryService::pickFile(QStringList extensions)
{
    co_return co_await FilePicker::instance().pickFile(std::move(extensions));
}

QCoro::Task<std::optional<PickedFile>> FileDeliveryService::pickFileUpTo(QStringList extensions, qint64 maxBytes)
{
    co_return co_await FilePicker::instance().pickFileUpTo(std::move(extensions), maxBytes);
}
