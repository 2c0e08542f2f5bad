// Zip containers for the workbook reader's tests and bench, built byte by byte so that a test can forge any
// field (sizes, counts, flags), and through libzip from a generator for parts too large to hold in memory.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <zip.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace workbook_test_zip {

// Builds zip archives in two ways. rawZip writes headers, packed data, central directory and end
// record by hand from RawEntry values, taking a declared size or checksum in place of the real one
// where it is set; crc32, deflated and putLe serve it. bookEntries supplies the parts of a minimal
// workbook as such entries, and entryNamed finds one so that it can be altered before rawZip runs.
// zipWithGeneratedPart instead lets libzip pull a large part piece by piece from a PartGenerator,
// such as the one repeated returns, and reads the finished archive back from a temporary folder.
inline std::uint32_t crc32(const QByteArray &data)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Eight shift steps, one per bit of the index, low bit first; for i = 1 the first step
            // gives 0xEDB88320 and the remaining seven end at 0x77073096.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The register starts as all ones and is inverted at the end, so empty data gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ std::uint8_t(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

/// Raw deflate data: qCompress's zlib stream without its length prefix, zlib header and checksum.
inline QByteArray deflated(const QByteArray &data)
{
    const QByteArray z = qCompress(data, 6);
    // Six bytes go from the front (four of length, two of zlib header) and four from the back (the
    // Adler-32 checksum), so a 100-byte result leaves the 90 bytes from index 6. Zip readers
    // expect the bare deflate stream.
    return z.mid(6, z.size() - 10);
}

// An aggregate whose name and data come first, so RawEntry{"a.xml", bytes} is a complete, honest,
// deflated entry. An unset optional means the real value is computed; a set one changes the header
// fields only, not the bytes stored.
struct RawEntry
{
    QByteArray name;
    QByteArray data;
    bool deflate = true;
    std::optional<std::uint64_t> declaredSize{};       ///< the inflated size the directory claims
    std::optional<std::uint64_t> declaredCompressed{}; ///< the packed size the directory claims
    bool zip64 = false;                                ///< sizes in a zip64 field, the 32-bit ones all ones
    // Copied as is into both headers and acted on nowhere else: setting bit 0, the encryption
    // mark, still leaves the data in the clear.
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> declaredCrc{};
};

// Appends the low n bytes of v, lowest first: 0x04034b50 with n = 4 becomes 50 4b 03 04, the "PK"
// signature. Higher bytes are dropped silently, and n must not exceed 8, as a shift by 64 bits is
// undefined.
inline void putLe(QByteArray &out, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

/// A zip of the entries in order. `counted` is the entry count the end record declares (all by default):
/// fewer hides the last records from it, though the directory's size still covers them.
inline QByteArray rawZip(const QList<RawEntry> &entries, int counted = -1)
{
    // Local headers and data go to out while the matching directory records gather in directory,
    // which can be appended only once all entries are written.
    QByteArray out, directory;
    for (const RawEntry &e : entries) {
        const QByteArray packed = e.deflate ? deflated(e.data) : e.data;
        // Taken before this entry's header is written, since the directory must point at the
        // header's first byte; the first entry gets 0.
        const std::uint64_t offset = std::uint64_t(out.size());
        // The checksum covers the unpacked data, also for deflated entries.
        const std::uint32_t crc = e.declaredCrc.value_or(crc32(e.data));
        const std::uint64_t size = e.declaredSize.value_or(std::uint64_t(e.data.size()));
        const std::uint64_t compressed = e.declaredCompressed.value_or(std::uint64_t(packed.size()));
        const std::uint16_t method = e.deflate ? 8 : 0;
        putLe(out, 0x04034b50, 4);
        putLe(out, e.zip64 ? 45 : 20, 2);
        putLe(out, e.flags, 2);
        putLe(out, method, 2);
        putLe(out, 0, 4); // time and date
        putLe(out, crc, 4);
        // All ones in a 32-bit size tells a reader to take the value from the zip64 field. The
        // order differs between the two: packed size first here, unpacked size first there.
        putLe(out, e.zip64 ? 0xFFFFFFFF : compressed, 4);
        putLe(out, e.zip64 ? 0xFFFFFFFF : size, 4);
        putLe(out, std::uint64_t(e.name.size()), 2);
        // The length of the whole extra field: 2 bytes of id, 2 of length and two 8-byte sizes
        // make 20, while the inner length written below counts just the 16.
        putLe(out, e.zip64 ? 20 : 0, 2);
        out += e.name;
        if (e.zip64) {
            putLe(out, 0x0001, 2);
            putLe(out, 16, 2);
            putLe(out, size, 8);
            putLe(out, compressed, 8);
        }
        // The packed bytes are written whole whatever size was declared, so a forged size does not
        // shift the entries that follow or their offsets.
        out += packed;

        putLe(directory, 0x02014b50, 4);
        putLe(directory, e.zip64 ? 45 : 20, 2);
        putLe(directory, e.zip64 ? 45 : 20, 2);
        putLe(directory, e.flags, 2);
        putLe(directory, method, 2);
        putLe(directory, 0, 4);
        putLe(directory, crc, 4);
        putLe(directory, e.zip64 ? 0xFFFFFFFF : compressed, 4);
        putLe(directory, e.zip64 ? 0xFFFFFFFF : size, 4);
        putLe(directory, std::uint64_t(e.name.size()), 2);
        putLe(directory, e.zip64 ? 20 : 0, 2);
        putLe(directory, 0, 2); // comment
        putLe(directory, 0, 2); // disk
        putLe(directory, 0, 2); // internal attributes
        putLe(directory, 0, 4); // external attributes
        // The offset stays a plain 32-bit value even for a zip64 entry, which is why the zip64
        // field below holds two sizes and no offset.
        putLe(directory, offset, 4);
        directory += e.name;
        if (e.zip64) {
            putLe(directory, 0x0001, 2);
            putLe(directory, 16, 2);
            putLe(directory, size, 8);
            putLe(directory, compressed, 8);
        }
    }
    // Must be read before the directory is appended, because it is where the directory starts.
    const std::uint64_t directoryOffset = std::uint64_t(out.size());
    // Any negative value means all entries; 0 is a real claim of an empty archive, and a number
    // above the list's size claims records that do not exist.
    const int count = counted < 0 ? int(entries.size()) : counted;
    out += directory;
    putLe(out, 0x06054b50, 4);
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    // The count is written twice: entries on this disk, then entries in total. Both carry the same
    // claim.
    putLe(out, std::uint64_t(count), 2);
    putLe(out, std::uint64_t(count), 2);
    putLe(out, std::uint64_t(directory.size()), 4);
    putLe(out, directoryOffset, 4);
    putLe(out, 0, 2);
    return out;
}

/// The parts of a one-sheet workbook (relationships relative, as most producers write them).
inline QList<RawEntry> bookEntries(const QByteArray &sheetData, const QList<QByteArray> &sharedStrings = {},
                                   const QByteArray &styles = {}, const QByteArray &sheetName = "Staff")
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QList<RawEntry> parts;
    parts << RawEntry{"[Content_Types].xml",
                      "<?xml version=\"1.0\"?><Types "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
                      "PartName=\"/xl/workbook.xml\" "
                      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                      "</Types>"};
    parts << RawEntry{"_rels/.rels", "<?xml version=\"1.0\"?><Relationships "
                                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                     "<Relationship Id=\"rId1\" Type=\""
                                         + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"};
    // The sheet name is inserted unescaped, so a caller must pass it XML-ready, for instance "A
    // &amp;amp; B". The r:id here has to match the rId1 of the worksheet relationship in the next
    // part.
    parts << RawEntry{"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns + " xmlns:r=\"" + rel
                                             + "\"><sheets><sheet name=\"" + sheetName
                                             + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"};
    // Targets are resolved against xl/, the folder of the workbook part, so
    // "worksheets/sheet1.xml" names the entry xl/worksheets/sheet1.xml added last.
    parts << RawEntry{"xl/_rels/workbook.xml.rels",
                      "<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                      "Id=\"rId1\" Type=\""
                          + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\""
                          + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\""
                          + rel + "/styles\" Target=\"styles.xml\"/></Relationships>"};
    QByteArray sst = "<sst " + ns + ">";
    // Each string is the inner XML of an item, such as "<t>Ann</t>", and its position in the list
    // is the index that cells refer to. An empty list still yields the part, with an empty sst
    // element.
    for (const QByteArray &si : sharedStrings)
        sst += "<si>" + si + "</si>";
    parts << RawEntry{"xl/sharedStrings.xml", sst + "</sst>"};
    parts << RawEntry{"xl/styles.xml", "<styleSheet " + ns + ">" + styles + "</styleSheet>"};
    // The sheet data is raw XML too: the caller writes the row elements, well formed or
    // deliberately not.
    parts << RawEntry{"xl/worksheets/sheet1.xml", "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>" + sheetData
                                                      + "</sheetData></worksheet>"};
    return parts;
}

// Gives a pointer into the list itself, so a test can change an entry in place before zipping. The
// match is exact and the first one wins; null means no such name. The pointer must not be used
// after the list grows or shrinks.
inline RawEntry *entryNamed(QList<RawEntry> &entries, const QByteArray &name)
{
    for (RawEntry &e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

/// Makes a part's bytes on demand, `size` of them at most at a time; returns fewer (or none) at its end.
using PartGenerator = std::function<QByteArray(std::size_t size)>;

/// A zip (through libzip, deflated) of small entries and one generated part that need never be whole in
/// memory.
inline QByteArray zipWithGeneratedPart(const QList<RawEntry> &small, const QByteArray &name, PartGenerator generate)
{
    struct Source
    {
        PartGenerator generate;
        QByteArray pending;
    };
    // The folder is deleted when this function leaves, by return or by exception, so the archive
    // has to be read into memory before then.
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("book.xlsx")).toLocal8Bit();
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open failed");
    for (const RawEntry &e : small) {
        // The final 0 tells libzip not to free the buffer. It keeps the pointer and reads the
        // bytes in zip_close, so the list must stay alive and unchanged until then. Just the name
        // and data of an entry count here; its forged fields are ignored.
        zip_source_t *s = zip_source_buffer(archive, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        if (zip_file_add(archive, e.name.constData(), s, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("zip_file_add failed");
    }
    // Lives on the stack and is used by the callback during zip_close, which therefore has to run
    // in this function.
    Source state{std::move(generate), {}};
    // Captures nothing, so that it converts to the plain function pointer libzip takes; the state
    // arrives through user instead.
    const auto callback = [](void *user, void *data, zip_uint64_t length, zip_source_cmd_t cmd) -> zip_int64_t {
        auto *src = static_cast<Source *>(user);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_READ: {
            // The generator must not return more than length bytes, as the copy below trusts its
            // size. An empty chunk returns 0, which libzip takes as the end of the part.
            const QByteArray chunk = src->generate(std::size_t(length));
            std::memcpy(data, chunk.constData(), std::size_t(chunk.size()));
            return zip_int64_t(chunk.size());
        }
        case ZIP_SOURCE_STAT: {
            auto *st = static_cast<zip_stat_t *>(data);
            // Leaves every field marked as not known, the size among them, since the part's length
            // is not known before it has been generated.
            zip_stat_init(st);
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return 2 * sizeof(int);
        // Seeking is not among the listed commands, so libzip treats the part as a stream to be
        // read forward. The -1 ends the argument list.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
        }
    };
    zip_source_t *s = zip_source_function(archive, callback, &state);
    const zip_int64_t index = zip_file_add(archive, name.constData(), s, ZIP_FL_ENC_UTF_8);
    // Level 1 is the fastest deflate setting, which matters for parts this large.
    if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) != 0)
        throw std::runtime_error("zip_file_add failed");
    // This is where the work happens: libzip reads the buffers, calls the generator and writes the
    // file.
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close failed");
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the zip back");
    return file.readAll();
}

/// A generator that writes `head`, then `item(i)` for i in [0, count), then `tail`.
inline PartGenerator repeated(QByteArray head, std::int64_t count, std::function<QByteArray(std::int64_t)> item,
                              QByteArray tail)
{
    struct State
    {
        QByteArray head, tail, buffer;
        std::int64_t count, next = 0;
        bool headDone = false, tailDone = false;
        std::function<QByteArray(std::int64_t)> item;
    };
    // Shared because std::function copies its target: all copies of one generator advance the same
    // position, so it can be run through just once.
    auto st = std::make_shared<State>();
    st->head = std::move(head);
    st->tail = std::move(tail);
    st->count = count;
    st->item = std::move(item);
    return [st](std::size_t size) {
        // Whole pieces are added until the request is covered, so the buffer can exceed size by
        // part of one piece. With head "ab", two items "xyz", tail "!" and size 4, the calls
        // return "abxy", "zxyz", "!" and then nothing.
        while (std::size_t(st->buffer.size()) < size) {
            if (!st->headDone) {
                st->buffer += st->head;
                st->headDone = true;
            } else if (st->next < st->count) {
                st->buffer += st->item(st->next++);
            } else if (!st->tailDone) {
                st->buffer += st->tail;
                st->tailDone = true;
            } else {
                break;
            }
        }
        const QByteArray out = st->buffer.left(qsizetype(size));
        // Keeps what was not handed out for the next call, so a piece may be split at any byte.
        st->buffer.remove(0, out.size());
        return out;
    };
}

} // namespace workbook_test_zip
