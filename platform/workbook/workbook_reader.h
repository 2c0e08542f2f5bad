// Reads an .xlsx workbook from bytes in memory into a Workbook, within limits that bound every cost.
#pragma once

#include "app/models/workbook.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

/// The bounds an untrusted workbook is read within. Tests shrink them.
struct WorkbookLimits
{
    std::int64_t maxFileBytes = 64LL * 1024 * 1024;      ///< checked before anything is read
    std::int64_t maxEntries = 4096;                      ///< read from the zip's end record first
    std::int64_t maxInflatedBytes = 256LL * 1024 * 1024; ///< counted while inflating, all entries together
    std::int64_t maxFilledCells = 2'000'000; ///< cells of the sheets that are kept, formatted empty ones too
    std::int64_t maxSharedStrings = 2'000'000;
    /// The texts of all shared strings, and apart from them those of all inline and formula texts, as UTF-8.
    std::int64_t maxSharedStringBytes = 64LL * 1024 * 1024;
    std::int64_t maxCellTextBytes = 128 * 1024; ///< one cell's or shared string's text, as UTF-8
    int maxNesting = 64;                        ///< elements inside elements, in any part
};

struct WorkbookReadOptions
{
    WorkbookLimits limits{};
    /// Which sheets to keep (name, 0-based position); the others are listed by name with no rows. Empty: all.
    std::function<bool(const QString &name, int index)> keepSheet{};
};

/// A file that is not a readable workbook; the message is for the user.
class WorkbookReadError : public std::runtime_error
{
public:
    explicit WorkbookReadError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

class WorkbookReader
{
public:
    virtual ~WorkbookReader() = default;
    /// Throws WorkbookReadError. Safe to call from any thread; holds no state between calls.
    virtual Workbook read(const QByteArray &bytes, const WorkbookReadOptions &options) const = 0;
};

/// The workbook reader: libzip for the container, Expat for each part, every bound counted as it reads.
std::unique_ptr<WorkbookReader> makeWorkbookReader();
