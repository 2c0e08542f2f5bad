/*
 * Opens a workbook's zip container from memory and unpacks its entries in chunks, within the
 * limits given. The constructor first walks the central directory itself, then lets libzip open
 * the same bytes and compares the two views entry by entry, so an index means the same part in
 * both. Reads go through libzip but are held to the sizes found by that walk, and one running
 * total of unpacked bytes covers all of them. checkUnread comes last: it unpacks whatever was not
 * read, so that damage there is found too. Every refusal is thrown as a WorkbookReadError.
 */
#include "platform/workbook/workbook_zip.h"

#include "app/base/system_library.h"

#include <zip.h>

#include <algorithm>
#include <cstring>

namespace zip_reader_detail {

// The zip library's functions, found when first wanted (see app/base/system_library.h).
struct ZipCalls
{
    explicit ZipCalls(const SystemLibrary &library)
        : TAVRIN_LIBRARY_FUNCTION(library, zip_fclose)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_discard)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_error_init)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_source_buffer_create)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_open_from_source)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_source_free)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_error_fini)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_get_num_entries)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_stat_init)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_stat_index)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_fopen_index)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_fread)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_error_code_zip)
        , TAVRIN_LIBRARY_FUNCTION(library, zip_file_get_error)
    {
    }
    // The members bear the names of libzip's functions, so the leading :: is needed to take the
    // type of the global function and not of the member.
    decltype(&::zip_fclose) zip_fclose;
    decltype(&::zip_discard) zip_discard;
    decltype(&::zip_error_init) zip_error_init;
    decltype(&::zip_source_buffer_create) zip_source_buffer_create;
    decltype(&::zip_open_from_source) zip_open_from_source;
    decltype(&::zip_source_free) zip_source_free;
    decltype(&::zip_error_fini) zip_error_fini;
    decltype(&::zip_get_num_entries) zip_get_num_entries;
    decltype(&::zip_stat_init) zip_stat_init;
    decltype(&::zip_stat_index) zip_stat_index;
    decltype(&::zip_fopen_index) zip_fopen_index;
    decltype(&::zip_fread) zip_fread;
    decltype(&::zip_error_code_zip) zip_error_code_zip;
    decltype(&::zip_file_get_error) zip_file_get_error;
};

const ZipCalls &zipCalls()
{
    // Built on the first call and shared from then on; the language makes this initialisation safe
    // between threads.
    static const ZipCalls calls(SystemLibrary::zip());
    return calls;
}

constexpr std::int64_t kMegabyte = 1024 * 1024;
// Record signatures as le() gives them: the bytes 50 4B 05 06 in the file read as 0x06054b50.
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kCentralRecord = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;

/// Reads little-endian fields of the container; every read is checked against the file's end first.
class Bytes
{
public:
    explicit Bytes(const QByteArray &bytes)
        : m_data(reinterpret_cast<const unsigned char *>(bytes.constData()))
        , m_size(std::uint64_t(bytes.size()))
    {
    }
    std::uint64_t size() const { return m_size; }
    // Subtracting, not adding, keeps a huge `at` or `length` from wrapping round: in a file of 100
    // bytes, at 90 with length 11 fails because 11 > 10.
    bool has(std::uint64_t at, std::uint64_t length) const { return at <= m_size && length <= m_size - at; }
    // Does no bounds check of its own, so the caller must have established the range. `n` is at
    // most 8, the width of the result.
    std::uint64_t le(std::uint64_t at, int n) const
    {
        std::uint64_t v = 0;
        // Goes from the highest byte down: the bytes 34 12 give 0x12, then 0x1234.
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | m_data[at + std::uint64_t(i)];
        return v;
    }

private:
    const unsigned char *m_data;
    std::uint64_t m_size;
};

// `why` is a clause without a capital or a full stop, as it is set into the middle of the
// sentence.
[[noreturn]] void damaged(const QString &why)
{
    throw WorkbookReadError(QStringLiteral("The workbook is damaged: %1.").arg(why));
}

[[noreturn]] void tooManyEntries(std::uint64_t count, std::int64_t most)
{
    throw WorkbookReadError(
        QStringLiteral("The workbook holds %1 files inside it; a workbook may hold at most %2.").arg(count).arg(most));
}

[[noreturn]] void encrypted(const QString &name)
{
    throw WorkbookReadError(QStringLiteral("The workbook is encrypted ('%1' is password-protected). Save it "
                                           "without a password and pick it again.")
                                .arg(name));
}

// Lets a unique_ptr close an opened entry on every way out of a read, exceptions included.
struct ZipFileCloser
{
    void operator()(zip_file_t *f) const { zip_reader_detail::zipCalls().zip_fclose(f); }
};

/// The end record: where the central directory lies and how many records it has.
struct EndRecord
{
    std::uint64_t at = 0;
    std::uint64_t entries = 0;
    std::uint64_t directoryOffset = 0;
    std::uint64_t directorySize = 0;
    std::uint64_t directoryEnd = 0; ///< where the first record after the directory (an end record) starts
};

EndRecord findEndRecord(const Bytes &in)
{
    // An end record has 22 fixed bytes, so a smaller file cannot hold one. The check also keeps
    // the subtractions below from wrapping.
    if (in.size() < 22)
        damaged(QStringLiteral("the end of its zip container could not be found"));
    // A comment of up to 65535 bytes may follow the record, so the search goes back no further
    // than that.
    const std::uint64_t lowest = in.size() > 22 + 65535 ? in.size() - 22 - 65535 : 0;
    // Runs from the end backwards, and the match nearest the end is the one used. Starting one too
    // high makes up for the decrement in the condition: a file of 22 bytes starts at 1, tests
    // position 0 and stops.
    for (std::uint64_t at = in.size() - 22 + 1; at-- > lowest;) {
        if (in.le(at, 4) != kEndRecord)
            continue;
        EndRecord end;
        end.at = at;
        end.directoryEnd = at;
        end.entries = in.le(at + 10, 2);
        end.directorySize = in.le(at + 12, 4);
        end.directoryOffset = in.le(at + 16, 4);
        const bool spans = in.le(at + 4, 2) != 0 || in.le(at + 6, 2) != 0;
        // A field of all ones means that the real value did not fit and is in the zip64 record. A
        // count of 70000, for example, is stored here as 0xFFFF.
        const bool needsZip64 =
            end.entries == 0xFFFF || end.directorySize == 0xFFFFFFFF || end.directoryOffset == 0xFFFFFFFF;
        // The zip64 end record, through its locator just before this one; some writers add it when not needed.
        const bool located = at >= 20 && in.le(at - 20, 4) == kZip64Locator;
        if (needsZip64 && !located)
            damaged(QStringLiteral("its zip container's zip64 end record is missing"));
        if (located) {
            const std::uint64_t record = in.le(at - 20 + 8, 8);
            // The offset comes from the file, so all 56 fixed bytes must be present, and the
            // record must start before the locator, before its signature is trusted.
            if (!in.has(record, 56) || record > at - 20 || in.le(record, 4) != kZip64EndRecord)
                damaged(QStringLiteral("its zip container's zip64 end record is missing"));
            // When the zip64 record was not needed, the values of the plain record stand.
            if (needsZip64) {
                end.entries = in.le(record + 32, 8);
                end.directorySize = in.le(record + 40, 8);
                end.directoryOffset = in.le(record + 48, 8);
            }
            // The directory then ends where the zip64 record starts, even if its values were not
            // used. The walk needs this exact end.
            end.directoryEnd = record;
        }
        if (spans)
            damaged(QStringLiteral("its zip container spans several disks"));
        return end;
    }
    damaged(QStringLiteral("the end of its zip container could not be found"));
}

} // namespace zip_reader_detail

QString workbookSizeText(std::int64_t bytes)
{
    using namespace zip_reader_detail;
    // Whole megabytes only: 67108864 gives "64 MB", while 1572864 stays "1572864 bytes", so the
    // text is never rounded.
    if (bytes >= kMegabyte && bytes % kMegabyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / kMegabyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

void WorkbookZip::Closer::operator()(zip *archive) const
{
    // Discarding closes the archive without trying to write anything back.
    zip_reader_detail::zipCalls().zip_discard(archive);
}

WorkbookZip::WorkbookZip(const QByteArray &bytes, const WorkbookLimits &limits) : m_bytes(bytes), m_limits(limits)
{
    using namespace zip_reader_detail;
    // Comes before libzip sees the bytes, so a container with too many entries is refused before
    // libzip builds its own list of them.
    walkCentralDirectory();
    zip_error_t error;
    zip_reader_detail::zipCalls().zip_error_init(&error);
    // The 0 leaves ownership of the buffer with the caller: libzip reads from it in place, so the
    // bytes must outlive the archive.
    zip_source_t *source = zip_reader_detail::zipCalls().zip_source_buffer_create(
        bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *archive = source ? zip_reader_detail::zipCalls().zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    // An opened archive owns its source; only after a failed open does the source still have to be
    // freed here.
    if (source && !archive)
        zip_reader_detail::zipCalls().zip_source_free(source);
    zip_reader_detail::zipCalls().zip_error_fini(&error);
    if (!archive)
        damaged(QStringLiteral("its zip container could not be opened"));
    // Handed over before the cross-check, so that the archive is closed if the check throws.
    m_archive.reset(archive);
    crossCheckLibzip();
}

WorkbookZip::~WorkbookZip() = default;

void WorkbookZip::walkCentralDirectory()
{
    using namespace zip_reader_detail;
    const Bytes in(m_bytes);
    const EndRecord end = findEndRecord(in);
    if (end.entries > std::uint64_t(m_limits.maxEntries))
        tooManyEntries(end.entries, m_limits.maxEntries);
    // The directory must fill the space up to the end record exactly: offset 900 and size 100 need
    // that record at 1000. The first comparison keeps the subtraction from wrapping.
    if (end.directoryOffset > end.directoryEnd || end.directorySize != end.directoryEnd - end.directoryOffset)
        damaged(QStringLiteral("its zip container's directory is not where its end record says"));

    // The count comes from the file, but has been held to maxEntries above, so this allocation is
    // bounded.
    m_entries.reserve(std::size_t(end.entries));
    std::uint64_t at = end.directoryOffset;
    for (std::uint64_t i = 0; i < end.entries; ++i) {
        // Every record has 46 fixed bytes, and the field reads below rely on this check.
        if (!in.has(at, 46) || at + 46 > end.directoryEnd || in.le(at, 4) != kCentralRecord)
            damaged(QStringLiteral("its zip container's directory holds fewer files than its end record counts"));
        const std::uint64_t flags = in.le(at + 8, 2);
        const std::uint64_t method = in.le(at + 10, 2);
        std::uint64_t compressed = in.le(at + 20, 4);
        std::uint64_t size = in.le(at + 24, 4);
        const std::uint64_t nameLength = in.le(at + 28, 2);
        const std::uint64_t extraLength = in.le(at + 30, 2);
        const std::uint64_t commentLength = in.le(at + 32, 2);
        std::uint64_t disk = in.le(at + 34, 2);
        std::uint64_t local = in.le(at + 42, 4);
        // For "xl/worksheets/sheet1.xml" with no extra field or comment this is 46 + 24 = 70, and
        // the next record starts 70 bytes on.
        const std::uint64_t recordLength = 46 + nameLength + extraLength + commentLength;
        if (at + recordLength > end.directoryEnd)
            damaged(QStringLiteral("a record of its zip container's directory runs past the directory"));
        Entry entry;
        entry.name = QString::fromUtf8(m_bytes.constData() + at + 46, qsizetype(nameLength));
        // The zip64 fields, in their fixed order, for each 32-bit field that is all ones.
        for (std::uint64_t x = at + 46 + nameLength; x + 4 <= at + 46 + nameLength + extraLength;) {
            const std::uint64_t id = in.le(x, 2);
            const std::uint64_t length = in.le(x + 2, 2);
            const std::uint64_t fieldEnd = x + 4 + length;
            // A block that claims to reach past the extra area would make the walk read the file
            // name's or comment's neighbours as fields.
            if (fieldEnd > at + 46 + nameLength + extraLength)
                damaged(QStringLiteral("the record of '%1' in its zip container is malformed").arg(entry.name));
            if (id == 0x0001) {
                std::uint64_t p = x + 4;
                // Takes the next value and moves on, never past the end of this block. Fields that
                // are not all ones take no room: if only `size` and `local` are, `size` is the
                // first 8 bytes and `local` the next 8.
                const auto take = [&](std::uint64_t &field, int width) {
                    if (p + std::uint64_t(width) > fieldEnd)
                        damaged(QStringLiteral("the record of '%1' in its zip container is malformed").arg(entry.name));
                    field = in.le(p, width);
                    p += std::uint64_t(width);
                };
                if (size == 0xFFFFFFFF)
                    take(size, 8);
                if (compressed == 0xFFFFFFFF)
                    take(compressed, 8);
                if (local == 0xFFFFFFFF)
                    take(local, 8);
                if (disk == 0xFFFF)
                    take(disk, 4);
            }
            x = fieldEnd;
        }
        // Either flag bit, or method 99, marks an encrypted part. Checked before the method below,
        // so that the user is told to remove the password and not that the packing is unknown.
        if ((flags & 0x0001) || (flags & 0x0040) || method == 99)
            encrypted(entry.name);
        // 0 is stored and 8 is deflated.
        if (method != 0 && method != 8)
            damaged(QStringLiteral("the part '%1' is packed by a method a workbook never uses").arg(entry.name));
        if (disk != 0)
            damaged(QStringLiteral("its zip container spans several disks"));
        // The local header, and after it the packed data, both wholly before the directory.
        if (!in.has(local, 30) || local + 30 > end.directoryOffset || in.le(local, 4) != kLocalHeader)
            damaged(QStringLiteral("the part '%1' does not start where its zip container says").arg(entry.name));
        // The same two flag bits again, in the local header, which could differ from the
        // directory.
        if (in.le(local + 6, 2) & 0x0041)
            encrypted(entry.name);
        // The lengths are taken from the local header, as its extra field may differ from the
        // directory's. With a header at 0, a name of 19 bytes and no extra field, the data starts
        // at 49.
        const std::uint64_t dataStart = local + 30 + in.le(local + 26, 2) + in.le(local + 28, 2);
        // The start is checked first, so that the subtraction cannot wrap.
        if (dataStart > end.directoryOffset || compressed > end.directoryOffset - dataStart)
            damaged(QStringLiteral("the part '%1' runs past the end of the file").arg(entry.name));
        // A stored part is copied as it is, so both sizes must agree.
        if (method == 0 && compressed != size)
            damaged(QStringLiteral("the part '%1' declares two different sizes").arg(entry.name));
        entry.size = size;
        entry.compressedSize = compressed;
        m_entries.push_back(std::move(entry));
        at += recordLength;
    }
    // All counted records were read, yet the directory goes on. Another record signature here
    // means the count is too low; anything else means the layout is wrong.
    if (at != end.directoryEnd) {
        if (in.has(at, 4) && in.le(at, 4) == kCentralRecord)
            damaged(QStringLiteral("its zip container's directory holds more files than its end record counts"));
        damaged(QStringLiteral("its zip container's directory is not where its end record says"));
    }
    for (int i = 0; i < int(m_entries.size()); ++i) {
        // Part names compare without case: two entries of one name would let two readers see two workbooks.
        const QString &name = m_entries[std::size_t(i)].name;
        const QString folded = name.toLower();
        if (m_byFoldedName.contains(folded))
            damaged(QStringLiteral("its zip container holds the part '%1' twice").arg(name));
        // A repeated name has been refused by now, so neither insert replaces an earlier entry.
        m_byName.insert(name, i);
        m_byFoldedName.insert(folded, i);
    }
}

// Holds libzip's view against the walk's. Entries are later unpacked by index, so count, order and
// sizes must agree, or a part would be read under another's name and limits.
void WorkbookZip::crossCheckLibzip()
{
    using namespace zip_reader_detail;
    const zip_int64_t count = zip_reader_detail::zipCalls().zip_get_num_entries(m_archive.get(), 0);
    // The negative test comes first, since a negative count would turn huge in the conversion.
    if (count < 0 || std::uint64_t(count) != m_entries.size())
        damaged(QStringLiteral("its zip container's directory does not add up"));
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        zip_stat_t st;
        zip_reader_detail::zipCalls().zip_stat_init(&st);
        if (zip_reader_detail::zipCalls().zip_stat_index(m_archive.get(), zip_uint64_t(i), 0, &st) != 0)
            damaged(QStringLiteral("an entry of its zip container is unreadable"));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            encrypted(m_entries[i].name);
        // libzip sets a bit in `valid` for each field it filled in; a size without its bit means
        // nothing and is refused.
        if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE) || st.size != m_entries[i].size
            || st.comp_size != m_entries[i].compressedSize)
            damaged(QStringLiteral("its zip container's directory does not add up"));
    }
}

int WorkbookZip::find(const QString &partName) const
{
    // The exact spelling is tried first, then the one without case. Folded names are unique, so
    // the second lookup has one candidate at most.
    if (const auto it = m_byName.constFind(partName); it != m_byName.constEnd())
        return it.value();
    if (const auto it = m_byFoldedName.constFind(partName.toLower()); it != m_byFoldedName.constEnd())
        return it.value();
    // read() does not check its index, so callers must test for this first.
    return -1;
}

void WorkbookZip::read(int index, const std::function<void(const char *, std::size_t)> &sink)
{
    using namespace zip_reader_detail;
    Entry &entry = m_entries[std::size_t(index)];
    // Set before unpacking, so checkUnread does not unpack the part a second time and count its
    // bytes twice.
    entry.read = true;
    std::unique_ptr<zip_file_t, ZipFileCloser> file(
        zip_reader_detail::zipCalls().zip_fopen_index(m_archive.get(), zip_uint64_t(index), 0));
    if (!file)
        damaged(QStringLiteral("the part '%1' could not be unpacked").arg(entry.name));
    char chunk[64 * 1024];
    std::uint64_t got = 0;
    for (;;) {
        const zip_int64_t n = zip_reader_detail::zipCalls().zip_fread(file.get(), chunk, sizeof chunk);
        if (n < 0) {
            // libzip compares the checksum when it reaches the end of the entry, so the sink may
            // already have received all of the data when this is thrown.
            if (zip_reader_detail::zipCalls().zip_error_code_zip(
                    zip_reader_detail::zipCalls().zip_file_get_error(file.get()))
                == ZIP_ER_CRC)
                damaged(QStringLiteral("the part '%1' fails its checksum").arg(entry.name));
            damaged(QStringLiteral("the part '%1' could not be unpacked").arg(entry.name));
        }
        if (n == 0)
            break;
        got += std::uint64_t(n);
        // Never reset between parts: with a limit of 256 MB, a part of 200 MB leaves 56 MB for the
        // rest. Reading a part again counts again.
        m_inflated += n;
        if (m_inflated > m_limits.maxInflatedBytes)
            throw WorkbookReadError(
                QStringLiteral("The workbook unpacks to more than %1, the most a workbook may hold.")
                    .arg(workbookSizeText(m_limits.maxInflatedBytes)));
        // Both bounds are tested before the sink is called, so it does not get a chunk that breaks
        // one of them.
        if (got > entry.size)
            damaged(QStringLiteral("the part '%1' unpacks to more than its zip container declares").arg(entry.name));
        sink(chunk, std::size_t(n));
    }
    // The data ended early: 900 bytes unpacked where 1000 were declared.
    if (got != entry.size)
        damaged(QStringLiteral("the part '%1' unpacks to less than its zip container declares").arg(entry.name));
}

void WorkbookZip::checkUnread()
{
    // The empty sink drops the bytes; what counts are the size, checksum and total limits that
    // read() enforces on the way.
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (!m_entries[std::size_t(i)].read)
            read(i, [](const char *, std::size_t) {});
}
