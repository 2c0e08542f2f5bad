/*
 * Decides whether a workbook's bytes may go on to parsing, throwing WorkbookReadError at the first
 * check that fails. Cheap tests on the raw bytes come first (size, leading signature, entry count
 * in the end record), and only then does libzip open the container. One loop then inflates the
 * entries chunk by chunk, feeding a shared byte total, the document type search and the samples
 * that show whether an XML part is complete. The date system is picked up on the way. When a part
 * looks cut short, a second, slower pass parses the XML parts whole to word the message.
 */
#include "platform/workbook/workbook_zip_guard.h"

#include <QXmlStreamReader>

#include <zip.h>

#include <cstring>
#include <memory>

namespace zip_guard_detail {

constexpr std::int64_t kMegabyte = 1024 * 1024;

// Only exact multiples are shown in megabytes, so no size is rounded: 67108864 gives "64 MB",
// while 1572864 (one and a half) stays "1572864 bytes".
QString sizeText(std::int64_t bytes)
{
    if (bytes >= kMegabyte && bytes % kMegabyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / kMegabyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Reads `n` bytes, at most 8, least significant first. Going from the last byte down, 50 4B gives
// 0x4B and then 0x4B50. The caller must make sure that `p` has `n` bytes left.
std::uint64_t readLe(const unsigned char *p, int n)
{
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

/// The number of entries the zip's end record declares, or -1 when there is no end record.
std::int64_t declaredEntries(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    // The end record takes 22 bytes without its comment, so anything shorter cannot hold one.
    if (size < 22)
        return -1;
    // The record may be followed by a comment of up to 65535 bytes, so the search runs backwards
    // over that span and takes the match nearest the end. For 100000 bytes it tries offsets 99978
    // down to 34443.
    const qsizetype lowest = std::max<qsizetype>(0, size - 22 - 65535);
    for (qsizetype at = size - 22; at >= lowest; --at) {
        if (readLe(data + at, 4) != 0x06054b50)
            continue;
        std::int64_t entries = std::int64_t(readLe(data + at + 10, 2));
        // 0xFFFF in the 16-bit count means that the real count may be in the zip64 record. Its
        // 20-byte locator sits right before the end record and gives that record's offset. Without
        // a locator, 65535 is taken as the count itself.
        if (entries == 0xFFFF && at >= 20 && readLe(data + at - 20, 4) == 0x07064b50) {
            const std::uint64_t record = readLe(data + at - 20 + 8, 8);
            if (record + 56 <= std::uint64_t(size) && readLe(data + record, 4) == 0x06064b50)
                entries = std::int64_t(std::min<std::uint64_t>(readLe(data + record + 32, 8), 1ULL << 40));
        }
        return entries;
    }
    return -1;
}

// Discarding closes the archive without writing anything back.
struct ZipCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

// The archive reads straight from `bytes` without taking a copy or ownership (the 0 argument), so
// `bytes` must stay alive and unchanged as long as the archive does. Returns null on failure.
std::unique_ptr<zip_t, ZipCloser> openZip(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // A successful open hands the source to the archive; after a failed one it is still ours to
    // free.
    if (!archive)
        zip_source_free(source);
    zip_error_fini(&error);
    return std::unique_ptr<zip_t, ZipCloser>(archive);
}

bool isXmlPart(const QString &name)
{
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

// The first workbookPr element decides. A missing attribute, a missing element or a parse error
// before it gives false, the 1900 date system.
bool readsDate1904(const QByteArray &workbookPart)
{
    QXmlStreamReader xml(workbookPart);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("workbookPr")) {
            const auto value = xml.attributes().value(QLatin1String("date1904"));
            return value == QLatin1String("1") || value == QLatin1String("true");
        }
    }
    return false;
}

/// Whether an XML part ends by closing the element it began with (a part cut short does not). `head` is
/// its first bytes, `tail` its last.
bool endsItsRootElement(const QByteArray &head, const QByteArray &tail)
{
    QXmlStreamReader xml(head);
    QByteArray root;
    while (!xml.atEnd() && root.isEmpty()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            root = xml.qualifiedName().toUtf8();
    }
    // No element began within `head`. Running out of input is accepted, since the root may start
    // further on; a real syntax error is not.
    if (root.isEmpty())
        return !xml.hasError() || xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    if (xml.readNext() == QXmlStreamReader::EndElement && xml.qualifiedName().toUtf8() == root)
        return true; // an empty root, <root/>
    // The qualified name keeps its prefix, so a root <x:worksheet> needs </x:worksheet> at the
    // end, with only white space after it.
    return tail.trimmed().endsWith(QByteArray("</" + root + ">"));
}

} // namespace zip_guard_detail

WorkbookZipFacts checkWorkbookZip(const QByteArray &bytes, const WorkbookLimits &limits)
{
    using namespace zip_guard_detail;
    if (bytes.size() > limits.maxFileBytes)
        throw WorkbookReadError(QStringLiteral("The file is larger than %1, the most a workbook may be.")
                                    .arg(sizeText(limits.maxFileBytes)));
    static const char kOle[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (bytes.startsWith(QByteArray(kOle, 8)))
        throw WorkbookReadError(QStringLiteral(
            "This is an older Excel file (.xls) or a password-protected workbook. Open it in Excel, remove any "
            "password and save it as an Excel Workbook (.xlsx), then pick it again."));
    if (!bytes.startsWith(QByteArrayLiteral("PK\x03\x04")))
        throw WorkbookReadError(QStringLiteral("This file is not an Excel workbook (.xlsx)."));

    // Checked before libzip opens the container, so an excessive declared count is refused before
    // a listing is built. The count libzip itself arrives at is checked again below.
    const std::int64_t entries = declaredEntries(bytes);
    if (entries < 0)
        throw WorkbookReadError(
            QStringLiteral("The workbook is damaged: the end of its zip container could not be found."));
    if (entries > limits.maxEntries)
        throw WorkbookReadError(QStringLiteral("The workbook holds %1 files inside it; a workbook may hold at most %2.")
                                    .arg(entries)
                                    .arg(limits.maxEntries));

    auto archive = openZip(bytes);
    if (!archive)
        throw WorkbookReadError(QStringLiteral("The workbook is damaged: its zip container could not be opened."));
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count > limits.maxEntries)
        throw WorkbookReadError(QStringLiteral("The workbook holds %1 files inside it; a workbook may hold at most %2.")
                                    .arg(count)
                                    .arg(limits.maxEntries));

    WorkbookZipFacts facts;
    bool hasWorkbookPart = false;
    std::int64_t inflated = 0;
    static const QByteArray kDoctype = QByteArrayLiteral("<!DOCTYPE");
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0)
            throw WorkbookReadError(
                QStringLiteral("The workbook is damaged: an entry of its zip container is unreadable."));
        const QString name = QString::fromUtf8(st.name ? st.name : "");
        // Tested before opening the entry, so that the user is told about the password and not
        // that the part is damaged.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw WorkbookReadError(QStringLiteral("The workbook is encrypted ('%1' is password-protected). Save it "
                                                   "without a password and pick it again.")
                                        .arg(name));
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!file)
            throw WorkbookReadError(
                QStringLiteral("The workbook is damaged: the part '%1' could not be unpacked.").arg(name));
        const bool xml = isXmlPart(name);
        // Every part the parser might be pointed at is searched for a document type; pictures are not parts
        // it reads (and an SVG picture may carry one).
        const bool searched = xml || !name.startsWith(QLatin1String("xl/media/"));
        const bool workbookPart = name == QLatin1String("xl/workbook.xml");
        hasWorkbookPart = hasWorkbookPart || workbookPart;
        QByteArray tail;       // the end of the previous chunk, so a token split across chunks is seen
        QByteArray whole;      // the workbook part only (small), for its date system
        QByteArray head, last; // the part's first and last bytes, to see that it is complete
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), chunk.data(), zip_uint64_t(chunk.size()));
            if (n < 0)
                throw WorkbookReadError(
                    QStringLiteral("The workbook is damaged: the part '%1' could not be unpacked.").arg(name));
            if (n == 0)
                break;
            // Counts bytes really unpacked, summed over the entries, not the sizes the container
            // declares. The check follows each chunk, so the limit is overrun by at most 64 KB
            // before the throw.
            inflated += n;
            if (inflated > limits.maxInflatedBytes)
                throw WorkbookReadError(
                    QStringLiteral("The workbook unpacks to more than %1, the most a workbook may hold.")
                        .arg(sizeText(limits.maxInflatedBytes)));
            // A view of `chunk` without a copy, valid only until the next zip_fread overwrites the
            // buffer.
            const QByteArray read = QByteArray::fromRawData(chunk.constData(), qsizetype(n));
            if (searched) {
                // A document type either lies in this chunk or starts in the tail kept from the chunks before
                // and ends in this one's first bytes.
                const qsizetype keep = kDoctype.size() - 1;
                // `keep` is 8, one less than the token's length. If one chunk ends in "<!DOC" and
                // the next starts with "TYPE", only the joined piece contains it.
                if (read.contains(kDoctype) || QByteArray(tail + read.left(keep)).contains(kDoctype))
                    throw WorkbookReadError(QStringLiteral("The workbook part '%1' declares a document type, which a "
                                                           "workbook never does; the file was refused.")
                                                .arg(name));
                // A chunk shorter than `keep` is joined to the old tail, so a token spread over
                // several small reads is still found.
                tail = read.size() >= keep ? QByteArray(read.right(keep)) : QByteArray(tail + read).right(keep);
            }
            if (xml) {
                if (head.size() < 4096)
                    head.append(chunk.constData(), std::min<qsizetype>(qsizetype(n), 4096 - head.size()));
                last = read.size() >= 512 ? QByteArray(read.right(512)) : QByteArray(last + read).right(512);
                // The size is tested before appending, so `whole` can pass 4 MB by up to one
                // chunk; later chunks are left out.
                if (workbookPart && whole.size() < 4 * kMegabyte)
                    whole.append(chunk.constData(), qsizetype(n));
            }
        }
        if (workbookPart)
            facts.date1904 = readsDate1904(whole);
        if (xml && !endsItsRootElement(head, last)) {
            // This starts again from the first entry, so the message may name another part than
            // `name`. If it finds nothing broken, the cut-short wording is used.
            const QString broken = describeBrokenPart(bytes);
            throw WorkbookReadError(
                QStringLiteral("The workbook is damaged: %1.")
                    .arg(broken.isEmpty() ? QStringLiteral("the part '%1' was cut short").arg(name) : broken));
        }
    }
    if (!hasWorkbookPart)
        throw WorkbookReadError(
            QStringLiteral("The file has no workbook part (xl/workbook.xml), so it is not an Excel workbook."));
    return facts;
}

// Opens the container anew and holds one unpacked part at a time. An empty result also covers a
// container that will not open, and parts that cannot be opened are passed over.
QString describeBrokenPart(const QByteArray &bytes)
{
    using namespace zip_guard_detail;
    auto archive = openZip(bytes);
    if (!archive)
        return {};
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *rawName = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        const QString name = QString::fromUtf8(rawName ? rawName : "");
        if (!isXmlPart(name))
            continue;
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!file)
            continue;
        QByteArray content;
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        // A read error ends the loop just as the end of the data does; what was unpacked until
        // then is still parsed.
        for (zip_int64_t n; (n = zip_fread(file.get(), chunk.data(), zip_uint64_t(chunk.size()))) > 0;)
            content.append(chunk.constData(), qsizetype(n));
        QXmlStreamReader xml(content);
        // atEnd() also turns true at the first error, so the line and column reported are where
        // parsing stopped.
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            return QStringLiteral("the part '%1' is broken at line %2, column %3 (%4)")
                .arg(name)
                .arg(xml.lineNumber())
                .arg(xml.columnNumber())
                .arg(xml.errorString());
    }
    return {};
}
