// The image service over files in a temporary folder: a picture scaled to fit, the cache, and every
// refusal (no address, no file, not a picture, a picture too large on a side, an answer over the cap).
#include "app/services/images/image_loader.h"

#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

class ImageLoaderTest : public ::testing::Test
{
protected:
    QUrl writePicture(const QString &name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return QUrl::fromLocalFile(path);
    }
    QUrl writeBytes(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    }
    QImage load(const QUrl &url, QSize fit = {}) { return testsupport::runTask(loader.load(url, fit)); }

    QTemporaryDir dir;
    ImageLoader loader;
};

TEST_F(ImageLoaderTest, ScalesToFitAndAnswersFromTheCache)
{
    const QUrl url = writePicture(u"logo.png"_s, QSize(400, 200));
    const QImage fitted = load(url, QSize(80, 80));
    EXPECT_EQ(fitted.size(), QSize(80, 40));
    EXPECT_EQ(load(url).size(), QSize(400, 200)); // no size: as it is
    EXPECT_EQ(load(writePicture(u"small.png"_s, QSize(20, 10)), QSize(80, 80)).size(), QSize(20, 10)); // never enlarged

    QFile::remove(url.toLocalFile());
    EXPECT_EQ(load(url, QSize(80, 80)).size(), QSize(80, 40)); // read once, kept
}

TEST_F(ImageLoaderTest, RefusalsAnswerANullImage)
{
    // A real picture with padding after it: read when the file is under the cap, refused over it.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    EXPECT_FALSE(load(writeBytes(u"padded.png"_s, png + QByteArray(1024, '\0'))).isNull());
    const QByteArray overCap = png + QByteArray(int(ImageLoader::maxDownloadBytes), '\0');
    const std::vector<std::pair<const char *, QUrl>> cases = {
        {"no address", QUrl()},
        {"no such file", QUrl::fromLocalFile(dir.filePath(u"missing.png"_s))},
        {"not a picture", writeBytes(u"notes.png"_s, "just some text")},
        {"too large on a side", writePicture(u"wide.png"_s, QSize(ImageLoader::maxSide + 1, 4))},
        {"over the download cap", writeBytes(u"huge.png"_s, overCap)},
    };
    for (const auto &[what, url] : cases) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(load(url, QSize(80, 80)).isNull());
    }
}

} // namespace TAVRIN_UNIT
} // namespace
