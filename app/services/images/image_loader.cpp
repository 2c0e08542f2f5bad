/*
 * Downloads, decodes and caches pictures. A load goes from the cache check to a capped request,
 * then to decoding on a worker thread, and back to the cache; each failure on that path ends in a
 * null image. Photos use a separate decoder with wider limits and no cache.
 */
#include "app/services/images/image_loader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// Starts the request; the reply stops reading once the answer passes the cap, whatever its headers
/// announced. (Outside the coroutine: its frame may hold no lambda.)
QNetworkReply *imageLoaderGet(QNetworkAccessManager &network, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(ImageLoader::timeoutMs);
    QNetworkReply *reply = network.get(request);
    // The announced total can stop a large answer early; the received count covers a total that is
    // unknown (-1) or too low.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > ImageLoader::maxDownloadBytes || total > ImageLoader::maxDownloadBytes)
            reply->abort();
    });
    return reply;
}

} // namespace

ServiceHolder<ImageLoader> &ImageLoader::holder()
{
    static ServiceHolder<ImageLoader> h(AppServices::Tier::services, [] { return std::make_unique<ImageLoader>(); });
    return h;
}

ImageLoader &ImageLoader::instance()
{
    return holder().instance();
}

ImageLoader::ImageLoader() : m_network(std::make_unique<QNetworkAccessManager>()), m_cache(cacheKilobytes) {}

ImageLoader::~ImageLoader() = default;

QImage ImageLoader::decode(const QByteArray &bytes, QSize fitTo)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The header's size is checked before any pixel is decoded: a small file may claim a huge picture.
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return {};
    // Only ever scales down: 1000x500 fitted to 80x80 is read as 80x40, while 60x30 stays as it
    // is.
    if (fitTo.isValid() && (size.width() > fitTo.width() || size.height() > fitTo.height()))
        reader.setScaledSize(size.scaled(fitTo, Qt::KeepAspectRatio));
    return reader.read();
}

QImage ImageLoader::decodePhoto(const QByteArray &bytes, QSize fitTo)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The side limit alone would admit 16384x16384, which at 4 bytes a pixel needs 1024 MB; this
    // limit refuses such an allocation.
    reader.setAllocationLimit(photoAllocationMb);
    // Applies the orientation stored in the photo, so it shows upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > photoMaxSide || size.height() > photoMaxSide)
        return {};
    if (fitTo.isValid() && (size.width() > fitTo.width() || size.height() > fitTo.height()))
        reader.setScaledSize(size.scaled(fitTo, Qt::KeepAspectRatio));
    return reader.read();
}

QCoro::Task<QImage> ImageLoader::decodePhotoInBackground(QByteArray bytes, QSize fitTo)
{
    // The worker gets its own copies of the arguments, so the caller's bytes need not outlive the
    // call.
    co_return co_await QtConcurrent::run(&ImageLoader::decodePhoto, bytes, fitTo);
}

QCoro::Task<QImage> ImageLoader::load(QUrl url, QSize fitTo)
{
    if (!url.isValid() || url.isEmpty())
        co_return QImage();
    // The size is part of the key, so one address shown at two sizes takes two entries; an unset
    // size reads "@-1x-1".
    const QString key = url.toString() + u'@' + QString::number(fitTo.width()) + u'x' + QString::number(fitTo.height());
    if (const QImage *cached = m_cache.object(key))
        co_return *cached;

    // The reply belongs to the network manager and may be destroyed during the wait; the QPointer
    // then turns null.
    QPointer<QNetworkReply> reply = imageLoaderGet(*m_network, url);
    co_await qCoro(reply.data()).waitForFinished();
    if (!reply)
        co_return QImage();
    reply->deleteLater();
    // Also taken after the size cap or the timeout aborts the reply.
    if (reply->error() != QNetworkReply::NoError)
        co_return QImage();
    const QByteArray bytes = reply->readAll();
    if (bytes.size() > maxDownloadBytes)
        co_return QImage();

    const QImage image = co_await QtConcurrent::run(&ImageLoader::decode, bytes, fitTo);
    // Failures are not cached, so the next load tries again. Cost is in kilobytes, at least 1 so
    // tiny images still count: 80x80 at 4 bytes a pixel costs 25. The cache owns its copy and may
    // drop it at once if it exceeds the whole budget, so the local image is returned.
    if (!image.isNull())
        m_cache.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    co_return image;
}
