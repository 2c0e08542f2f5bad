// libFuzzer target for the workbook reader. An input is either a whole file, as a user might pick it, or
// (when it starts with "PARTS\n") the parts of a package, each "name\ncontent" and separated by "\n@@@@\n",
// which are zipped stored with true checksums first, so that mutations reach the XML readers instead of
// stopping at the zip's checksums. The bounds are small so that each run stays short.
#include "platform/workbook/workbook_reader.h"
#include "tests/platform/workbook/workbook_test_zip.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray packageOf(const QByteArray &input)
{
    static const QByteArray separator = "\n@@@@\n";
    QList<workbook_test_zip::RawEntry> entries;
    for (qsizetype at = 6; at <= input.size();) {
        qsizetype end = input.indexOf(separator, at);
        if (end < 0)
            end = input.size();
        const QByteArray part = input.mid(at, end - at);
        const qsizetype newline = part.indexOf('\n');
        if (newline > 0)
            entries << workbook_test_zip::RawEntry{part.left(newline), part.mid(newline + 1), false};
        at = end + separator.size();
    }
    return workbook_test_zip::rawZip(entries);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const auto reader = makeWorkbookReader();
    QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (input.startsWith("PARTS\n"))
        input = packageOf(input);
    WorkbookReadOptions options;
    options.limits.maxFileBytes = 4 * 1024 * 1024;
    options.limits.maxInflatedBytes = 16 * 1024 * 1024;
    options.limits.maxFilledCells = 200'000;
    options.limits.maxSharedStrings = 200'000;
    options.limits.maxSharedStringBytes = 8 * 1024 * 1024;
    try {
        const Workbook book = reader->read(input, options);
        // Touch what an import reads, so that a bad value is used and not only made.
        std::size_t cells = 0;
        for (const WorkbookSheet &sheet : book.sheets)
            for (const WorkbookRow &row : sheet.rows)
                for (const WorkbookCell &cell : row.cells)
                    cells += std::size_t(cell.text.size()) + (cell.column >= 0);
        return cells == std::size_t(-1) ? 1 : 0;
    } catch (const WorkbookReadError &) {
        return 0;
    }
}
