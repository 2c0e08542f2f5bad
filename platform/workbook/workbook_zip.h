// A workbook's zip container, checked once as a whole and then read entry by entry as it inflates.
#pragma once

#include "platform/workbook/workbook_reader.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct zip;

/// Opens the container held in `bytes` (which must outlive it). Before anything inflates, the file size,
/// the entry count of the end record, the central directory (walked once: exactly the records the end
/// record counts, each with its local header and data inside the file, none encrypted) and libzip's own
/// listing are checked. Each entry then inflates only as libzip lists it, counted against the workbook's
/// inflated-byte limit as it streams and checked against the sizes its directory record declares. Every
/// failure throws WorkbookReadError with a message for the user.
class WorkbookZip
{
public:
    WorkbookZip(const QByteArray &bytes, const WorkbookLimits &limits);
    ~WorkbookZip();
    WorkbookZip(const WorkbookZip &) = delete;
    WorkbookZip &operator=(const WorkbookZip &) = delete;

    /// The entry holding a part name without its leading "/" (exactly, else ignoring case, as part names
    /// are compared), or -1.
    int find(const QString &partName) const;
    QString name(int entry) const { return m_entries[std::size_t(entry)].name; }

    /// Inflates the entry, handing its bytes to `sink` in chunks of at most 64 KB.
    void read(int entry, const std::function<void(const char *data, std::size_t size)> &sink);
    /// Inflates (and checks) every entry that was not read, throwing the bytes away: no entry of a workbook
    /// passes unchecked, whether or not it is a part the reader needs.
    void checkUnread();

private:
    struct Entry
    {
        QString name;
        std::uint64_t size = 0; ///< inflated size, as the directory record declares it
        std::uint64_t compressedSize = 0;
        bool read = false;
    };

    void walkCentralDirectory();
    void crossCheckLibzip();

    const QByteArray &m_bytes;
    const WorkbookLimits &m_limits;
    std::vector<Entry> m_entries;
    QHash<QString, int> m_byName;
    QHash<QString, int> m_byFoldedName;
    std::int64_t m_inflated = 0;
    struct Closer
    {
        void operator()(zip *archive) const;
    };
    std::unique_ptr<zip, Closer> m_archive;
};

/// "64 MB" for a whole number of megabytes, else "N bytes": how the reader's messages name a size.
QString workbookSizeText(std::int64_t bytes);
