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
    std::int64_t maxFilledCells = 2'000'000;             ///< in the sheets that are kept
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

/// The reader of this build (the spreadsheet import library where it is available, else one that
/// refuses every file with "Reading workbooks is not available on this build.").
std::unique_ptr<WorkbookReader> makeWorkbookReader();
