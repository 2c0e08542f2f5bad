// Fetches pictures for screens (organisation logos, later staff photos): one network client, a memory
// cache of decoded images, a cap on what is downloaded and decoded, and the decoding on a worker
// thread so a large picture never stalls the window.
//
//     QPointer<NavSidebar> self(this);
//     const QImage logo = co_await ImageLoader::instance().load(url, QSize(80, 80));
//     if (!self || logo.isNull())
//         co_return;   // gone, or no picture: keep the placeholder
#pragma once

#include "app/base/service_holder.h"

#include <QCache>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

namespace QCoro {
template<typename T>
class Task;
}
class QNetworkAccessManager;

class ImageLoader
{
public:
    static constexpr qint64 maxDownloadBytes = 5 * 1024 * 1024; ///< a larger answer is dropped unread
    static constexpr int maxSide = 4096;                        ///< a picture larger on a side is refused
    static constexpr int cacheKilobytes = 32 * 1024;            ///< decoded images kept, by their size
    static constexpr int timeoutMs = 8000;

    ImageLoader();
    ~ImageLoader();
    ImageLoader(const ImageLoader &) = delete;
    ImageLoader &operator=(const ImageLoader &) = delete;

    /// The picture at `url`, scaled down to fit `fitTo` keeping its proportions (an empty size keeps
    /// it as it is). Answers a null image when the address is not valid, cannot be fetched, answers
    /// more than maxDownloadBytes, is not a picture or is larger than maxSide; never throws. A picture
    /// once read is answered from the cache. The loader must outlive the load (it is process-wide).
    QCoro::Task<QImage> load(QUrl url, QSize fitTo = {});

    /// Decodes `bytes` as `load` does (runs on the calling thread; `load` calls it on a worker).
    static QImage decode(const QByteArray &bytes, QSize fitTo);

    /// A photo's bytes decoded for showing at `fitTo` (scaled down, proportions kept): the header is read
    /// first and decoding refused past photoAllocationMb of pixels, whatever the file claims. Null when
    /// the bytes are no picture. `decodePhotoInBackground` runs it on a worker thread.
    static constexpr int photoAllocationMb = 256;
    static constexpr int photoMaxSide = 16384;
    static QImage decodePhoto(const QByteArray &bytes, QSize fitTo);
    static QCoro::Task<QImage> decodePhotoInBackground(QByteArray bytes, QSize fitTo);

    static ImageLoader &instance();
    static ServiceHolder<ImageLoader> &holder();

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
    QCache<QString, QImage> m_cache;
};
