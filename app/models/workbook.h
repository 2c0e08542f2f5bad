// A workbook as the workbook reader hands it over: sheets in workbook order, sparse rows, cell texts.
#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

/// What a cell held, so that a reader of one column can tell a time-of-day cell from typed text.
enum class WorkbookCellKind {
    Text,
    Number,
    DateTime,  ///< text is an ISO-8601 UTC date-time with milliseconds and a trailing Z
    TimeOfDay, ///< text is "HH:mm:ss"
    Boolean,   ///< text is "true" or "false"
};

/// One filled cell. `text` is the cell read as text by the import's rules; `number` keeps the value of a
/// number, date or time cell (the serial for dates and times).
struct WorkbookCell
{
    int column = 0; ///< 0-based
    WorkbookCellKind kind = WorkbookCellKind::Text;
    QString text{};
    double number = 0;

    bool operator==(const WorkbookCell &) const = default;
};

/// One row that holds at least one cell; rows with nothing in them are not kept.
struct WorkbookRow
{
    int number = 0;                  ///< 1-based row of the sheet
    std::vector<WorkbookCell> cells; ///< filled cells only, by ascending column

    const WorkbookCell *cell(int column) const
    {
        if (column < 0)
            return nullptr;
        const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                         [](const WorkbookCell &c, int col) { return c.column < col; });
        return it != cells.end() && it->column == column ? &*it : nullptr;
    }
    /// The text of the cell in this column; nothing for a missing cell or a column of -1.
    std::optional<QString> text(int column) const
    {
        if (const WorkbookCell *c = cell(column))
            return c->text;
        return std::nullopt;
    }
    /// Whether any cell holds text that is not blank.
    bool hasNonBlankText() const
    {
        return std::any_of(cells.begin(), cells.end(),
                           [](const WorkbookCell &c) { return !c.text.trimmed().isEmpty(); });
    }
};

struct WorkbookSheet
{
    QString name{};
    /// False when the reader passed the sheet over (no import would choose it): it then has no rows.
    bool loaded = false;
    std::vector<WorkbookRow> rows; ///< by ascending row number; the first is the header row

    const WorkbookRow *headerRow() const { return rows.empty() ? nullptr : &rows.front(); }
};

struct Workbook
{
    std::vector<WorkbookSheet> sheets; ///< every sheet, in workbook order
    /// Cells that could not be read (read as absent), each naming sheet, row, column and header.
    QStringList cellProblems;

    QStringList sheetNames() const
    {
        QStringList names;
        for (const WorkbookSheet &s : sheets)
            names << s.name;
        return names;
    }
};
