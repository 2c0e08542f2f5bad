/*
 * Reads an .xlsx workbook through the orcus library, and is compiled only where that library is
 * available. The bytes first pass checkWorkbookZip; then orcus parses them and calls back into
 * Factory and the objects it hands out, which keep raw cells, shared strings and number formats
 * without making cell texts yet. Once the parse has ended, Assembler sorts the cells where needed
 * and turns them into rows of text, listing the cells it had to read as blank. One ReadState
 * counts filled cells across the sheets, and a callback stops the parse by throwing StopReading.
 */
#ifdef TAVRIN_HAVE_ORCUS

#include "platform/workbook/workbook_cells.h"
#include "platform/workbook/workbook_reader.h"
#include "platform/workbook/workbook_zip_guard.h"

#include <orcus/exception.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/parser_base.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orcus_reader_detail {

namespace ss = orcus::spreadsheet;
namespace si = orcus::spreadsheet::iface;

// These are 2^20 rows and 2^14 columns. positionKey relies on a column fitting 14 bits, and
// RawCell on its fitting 16.
constexpr int kMaxRows = 1'048'576;
constexpr int kMaxColumns = 16'384;

/// Thrown from inside the parse to stop it at once; turned into a WorkbookReadError afterwards.
struct StopReading
{
    // Reaches the user unchanged. The struct is no std::exception, so read() can tell a stop
    // raised here from a failure of the library.
    QString message;
};

// Takes a 0-based column. Letters have no zero digit, hence the c - 1 at each step: 27 starts as c
// = 28 and gives B, then c = 1 gives A, so the name is "AB".
QString columnName(int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// Numbers have two kinds because their formats arrive differently: set_format writes a plain
// number's format into the cell, while a formula's number gets its format from the sheet's loose
// formats in fillFrom.
enum class RawKind : std::uint8_t {
    SharedString,
    Number,
    Boolean,
    // Also used for typed-in values and date-times, which Sheet::pushText stores the same way.
    FormulaText,
    FormulaNumber,
    FormulaBoolean,
    // The starting kind of each formula cell; if no result replaces it, the cell is reported as a
    // problem and read as blank.
    FormulaNoValue,
};

/// A cell as the parse delivered it, before it is read as text. Kept small and trivially copyable: a
/// sheet has one per filled cell, and they may need sorting.
struct RawCell
{
    // Counted from 0, like the column; 1 is added when rows are built or named in messages.
    std::int32_t row = 0;
    std::uint16_t column = 0; ///< checked to be below 16,384 before a cell is kept
    RawKind kind = RawKind::Number;
    // Tells whether index is an xf. A number starts with index 0, which without this flag could
    // not be told from xf 0.
    bool hasFormat = false;
    std::size_t index = 0; ///< shared string index, the xf of a number, or the cell's entry in the sheet's texts
    double number = 0;

    // The column is cut to 16 bits here, so checkPosition must have passed first.
    static RawCell at(ss::row_t row, ss::col_t column, RawKind kind, std::size_t index = 0, double number = 0)
    {
        return RawCell{row, static_cast<std::uint16_t>(column), kind, false, index, number};
    }
};

/// A sheet's cells in the order they came, in blocks that are never moved, so that growing the store
/// neither copies the cells kept so far nor touches fresh memory twice.
class CellStore
{
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // The high bits pick the block and the low 14 bits the place in it: cell 20000 is place 3616
    // of block 1.
    RawCell &operator[](std::size_t i) { return m_blocks[i >> kBlockBits][i & kBlockMask]; }
    const RawCell &operator[](std::size_t i) const { return m_blocks[i >> kBlockBits][i & kBlockMask]; }
    // Needs at least one cell; set_format asks empty() first.
    RawCell &back() { return (*this)[m_size - 1]; }
    void push_back(const RawCell &cell)
    {
        // True for the first cell and after each full block of 16,384, so the last block has room
        // for the write below.
        if ((m_size & kBlockMask) == 0)
            m_blocks.push_back(std::make_unique_for_overwrite<RawCell[]>(kBlockSize));
        m_blocks.back()[m_size & kBlockMask] = cell;
        ++m_size;
    }
    /// The cells in one vector, for sorting.
    std::vector<RawCell> flattened() const
    {
        std::vector<RawCell> out;
        out.reserve(m_size);
        for (std::size_t i = 0; i < m_size; ++i)
            out.push_back((*this)[i]);
        return out;
    }
    // Blocks and size are reset together: push_back takes a new block when the size is a multiple
    // of the block size, and a size left over would make it write into a block that is gone.
    void clear()
    {
        m_blocks.clear();
        m_size = 0;
    }

private:
    static constexpr int kBlockBits = 14;
    static constexpr std::size_t kBlockSize = std::size_t(1) << kBlockBits;
    static constexpr std::size_t kBlockMask = kBlockSize - 1;
    std::vector<std::unique_ptr<RawCell[]>> m_blocks;
    std::size_t m_size = 0;
};

/// A cell position as one key, row above column.
constexpr std::uint64_t positionKey(int row, int column)
{
    // Row 5, column 3 gives 5 * 16384 + 3 = 81923. No two cells share a key as long as columns
    // stay below 16,384.
    return (std::uint64_t(row) << 14) | std::uint64_t(column);
}

// Made once per read and shared by pointer with its sheets and their formulas, so the cell limit
// holds for the workbook as a whole and not for each sheet.
struct ReadState
{
    // Set by read() before the parse starts; countCell uses it without a null check.
    const WorkbookLimits *limits = nullptr;
    std::int64_t filledCells = 0;

    // Called before a cell is stored, so the cell that passes the limit is never kept. Exactly the
    // limit is still allowed, and a cell given twice counts twice.
    void countCell()
    {
        if (++filledCells > limits->maxFilledCells)
            throw StopReading{QStringLiteral("The workbook holds more than %1 filled cells, the most an import reads.")
                                  .arg(limits->maxFilledCells)};
    }
};

// Guards what the rest takes for granted: the 16-bit column of RawCell and the 14-bit column of
// positionKey. References clamps a larger reference to one past the end, so it arrives here as row
// 1,048,576 or column 16,384, counted from 0, and is stopped.
void checkPosition(const QString &sheet, ss::row_t row, ss::col_t column)
{
    if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns)
        throw StopReading{QStringLiteral("The sheet '%1' refers to a cell beyond XFD1048576, the last cell a workbook "
                                         "can have, so the file is damaged.")
                              .arg(sheet)};
}

// Collects one formula cell at a time: set_position starts it, a set_result call gives the saved
// result, and commit stores it. Each sheet has one such object and uses it again for each formula.
class Formula final : public si::import_formula
{
public:
    // The pointers are borrowed from the Sheet that owns this object and from the read's state, so
    // the Sheet must stay where it is in memory.
    Formula(CellStore *cells, std::vector<std::string> *texts, ReadState *state, const QString *sheet)
        : m_cells(cells)
        , m_texts(texts)
        , m_state(state)
        , m_sheet(sheet)
    {
    }
    void set_position(ss::row_t row, ss::col_t col) override
    {
        checkPosition(*m_sheet, row, col);
        // Starting from "no value" means that a formula saved without a result is reported instead
        // of being read as 0.
        m_cell = RawCell::at(row, col, RawKind::FormulaNoValue);
        m_text.clear();
    }
    // The formula itself is dropped, since cells show the saved result and nothing is calculated
    // here.
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(std::size_t) override {}
    void set_result_string(std::string_view value) override
    {
        m_cell.kind = RawKind::FormulaText;
        m_text.assign(value);
    }
    void set_result_value(double value) override
    {
        // NaN counts as no result. An infinite value is kept as a number and turned down later by
        // convertNumber.
        m_cell.kind = std::isnan(value) ? RawKind::FormulaNoValue : RawKind::FormulaNumber;
        m_cell.number = value;
    }
    void set_result_bool(bool value) override
    {
        m_cell.kind = RawKind::FormulaBoolean;
        m_cell.number = value ? 1 : 0;
    }
    void set_result_empty() override { m_cell.kind = RawKind::FormulaNoValue; }
    void commit() override
    {
        // A sheet that is passed over stores and counts nothing, though set_position has already
        // checked the cell's place.
        if (!m_cells)
            return;
        m_state->countCell();
        if (m_cell.kind == RawKind::FormulaText) {
            // Taken before the push, so it is the place the text is about to get.
            m_cell.index = m_texts->size();
            m_texts->push_back(std::move(m_text));
        }
        m_cells->push_back(m_cell);
        // The object serves the next formula too, so nothing of this one may remain.
        m_cell = RawCell{};
        m_text.clear();
    }

private:
    CellStore *m_cells; ///< null for a sheet that is passed over
    std::vector<std::string> *m_texts;
    ReadState *m_state;
    const QString *m_sheet;
    RawCell m_cell{};
    std::string m_text{};
};

/// One sheet. A sheet no import would choose keeps nothing but still has its references checked.
class Sheet final : public si::import_sheet
{
public:
    // m_formula keeps the addresses of m_cells, m_texts and m_name, so a Sheet must not be copied
    // or moved; Factory holds it by unique_ptr for that reason. A null cell store tells the
    // formula that the sheet is passed over.
    Sheet(QString name, bool kept, ReadState *state)
        : m_name(std::move(name))
        , m_kept(kept)
        , m_state(state)
        , m_formula(kept ? &m_cells : nullptr, &m_texts, state, &m_name)
    {
    }

    const QString &name() const { return m_name; }
    bool kept() const { return m_kept; }
    CellStore &cells() { return m_cells; }
    /// The texts of text results, typed-in values and date-times, by RawCell::index.
    const std::vector<std::string> &texts() const { return m_texts; }
    // Formats, by positionKey, that did not directly follow a stored number in their cell;
    // fillFrom looks up those of formula numbers.
    const std::unordered_map<std::uint64_t, std::size_t> &looseFormats() const { return m_looseFormats; }

    si::import_formula *get_formula() override { return &m_formula; }

    // The value is stored as text and not tried as a number, so "12" arriving here stays the text
    // "12".
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        checkPosition(m_name, row, col);
        if (m_kept)
            pushText(row, col, std::string(s));
    }
    // The index is kept unchecked; convert compares it with the finished list of shared strings.
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override
    {
        checkPosition(m_name, row, col);
        if (m_kept)
            push(RawCell::at(row, col, RawKind::SharedString, sindex));
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        checkPosition(m_name, row, col);
        if (m_kept)
            push(RawCell::at(row, col, RawKind::Number, 0, value));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override
    {
        checkPosition(m_name, row, col);
        if (m_kept)
            push(RawCell::at(row, col, RawKind::Boolean, 0, value ? 1.0 : 0.0));
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override
    {
        checkPosition(m_name, row, col);
        if (!m_kept)
            return;
        char buffer[64];
        // Gives the same shape as serialDateTimeText: 2 January 2024, 3:04:05 becomes
        // "2024-01-02T03:04:05.000Z". It is kept as a finished text, so the date system has no
        // effect on it.
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%06.3fZ", year, month, day, hour, minute,
                      second);
        pushText(row, col, std::string(buffer));
    }
    void set_format(ss::row_t row, ss::col_t col, std::size_t xf) override
    {
        checkPosition(m_name, row, col);
        if (!m_kept)
            return;
        // A format belongs to the cell stored last when the place matches and that cell is a plain
        // number. The kind matters: a text cell uses index for its text, and writing an xf there
        // would make it show another text.
        if (!m_cells.empty() && m_cells.back().row == row && m_cells.back().column == col
            && m_cells.back().kind == RawKind::Number) {
            m_cells.back().index = xf;
            m_cells.back().hasFormat = true;
        } else {
            // Holds formats of formula numbers, texts and empty cells alike; a later format for
            // the same place replaces the earlier one.
            m_looseFormats[positionKey(row, col)] = xf;
        }
    }
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, std::size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    // The same bounds as checkPosition, so the library is told of the whole grid a sheet can have.
    ss::range_size_t get_sheet_size() const override { return {kMaxRows, kMaxColumns}; }

private:
    // Callers have already checked the position and that the sheet is kept.
    void push(const RawCell &cell)
    {
        m_state->countCell();
        m_cells.push_back(cell);
    }
    // The cell stores the place its text is about to take in m_texts, so the two pushes must stay
    // together and texts must not be removed or reordered.
    void pushText(ss::row_t row, ss::col_t col, std::string text)
    {
        m_state->countCell();
        m_cells.push_back(RawCell::at(row, col, RawKind::FormulaText, m_texts.size()));
        m_texts.push_back(std::move(text));
    }

    QString m_name;
    bool m_kept;
    ReadState *m_state;
    CellStore m_cells;
    std::vector<std::string> m_texts;
    std::unordered_map<std::uint64_t, std::size_t> m_looseFormats;
    Formula m_formula;
};

// Gathers the shared strings in file order. Cells refer to them by position, so an entry must
// never be merged, dropped or moved.
class SharedStrings final : public si::import_shared_strings
{
public:
    // Kept as raw UTF-8 with the escapes still in; Assembler decodes them once the parse is over.
    std::vector<std::string> strings;

    std::size_t append(std::string_view s) override
    {
        strings.emplace_back(s);
        return strings.size() - 1;
    }
    // An equal text is stored again on purpose. For "a", "a", "b" a cell refers to "b" as 2, and
    // merging the first two would make that index wrong.
    std::size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(std::size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    // A text with mixed formatting comes in pieces, which are joined without their fonts and
    // colours: "Net " and "price" become the one entry "Net price".
    void append_segment(std::string_view s) override { m_segments.append(s); }
    std::size_t commit_segments() override
    {
        strings.push_back(std::move(m_segments));
        // A moved-from string has no promised content, so it is emptied before the next text's
        // pieces are added.
        m_segments.clear();
        return strings.size() - 1;
    }

private:
    std::string m_segments;
};

/// Keeps only what tells a date from a number: each cell format's number format and the custom codes.
class Styles final : public si::import_styles
{
public:
    // The place in this list is the xf a cell carries; the value is the id of its number format.
    std::vector<std::size_t> xfNumberFormats;
    // Keyed by number format id. An id without an entry is judged by its number alone.
    std::unordered_map<std::size_t, QString> customCodes;

    void set_font_count(std::size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    // Fonts, fills, borders and protection are not kept, so the index given back for them means
    // nothing here and 0 will do.
    std::size_t commit_font() override { return 0; }
    void set_fill_count(std::size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    std::size_t commit_fill() override { return 0; }
    void set_border_count(std::size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                          ss::color_elem_t) override
    {
    }
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    std::size_t commit_border() override { return 0; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    std::size_t commit_cell_protection() override { return 0; }
    void set_number_format_count(std::size_t) override {}
    void set_number_format_identifier(std::size_t id) override { m_formatId = id; }
    void set_number_format_code(std::string_view s) override
    {
        m_formatCode = QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    // Files the code under its id. With code "dd.mm.yyyy" under id 164, a cell format naming 164
    // is later found to be a date.
    std::size_t commit_number_format() override
    {
        customCodes[m_formatId] = m_formatCode;
        m_formatCode.clear();
        return m_formatId;
    }
    void set_cell_xf_count(std::size_t) override {}
    void set_cell_style_xf_count(std::size_t) override {}
    void set_dxf_count(std::size_t) override {}
    void set_xf_font(std::size_t) override {}
    void set_xf_fill(std::size_t) override {}
    void set_xf_border(std::size_t) override {}
    void set_xf_protection(std::size_t) override {}
    void set_xf_number_format(std::size_t index) override { m_xfFormat = index; }
    void set_xf_style_xf(std::size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    // Each cell format must add one entry, even one without a number format, because cells refer
    // to formats by position. The pending id goes back to 0 so that the next format does not
    // inherit it; 0 with no code is shown as a plain number.
    std::size_t commit_cell_xf() override
    {
        xfNumberFormats.push_back(m_xfFormat);
        m_xfFormat = 0;
        return xfNumberFormats.size() - 1;
    }
    // Style formats set their number format through the same call as cell formats. Their pending
    // id is dropped, and no entry is added, since one would shift the positions cells refer to.
    std::size_t commit_cell_style_xf() override
    {
        m_xfFormat = 0;
        return 0;
    }
    std::size_t commit_dxf() override
    {
        m_xfFormat = 0;
        return 0;
    }
    void set_cell_style_count(std::size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(std::size_t) override {}
    void set_cell_style_builtin(std::size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    std::size_t commit_cell_style() override { return 0; }

private:
    std::size_t m_formatId = 0;
    QString m_formatCode;
    std::size_t m_xfFormat = 0;
};

// Takes the workbook-wide settings and keeps none. The date system is not learned from
// set_origin_date but from the zip check, whose answer read() passes to Assembler.
class GlobalSettings final : public si::import_global_settings
{
public:
    void set_origin_date(int, int, int) override {}
    void set_default_formula_grammar(ss::formula_grammar_t) override {}
    ss::formula_grammar_t get_default_formula_grammar() const override { return ss::formula_grammar_t::xlsx; }
    void set_character_set(orcus::character_set_t) override {}
};

/// Reads "A1" style references (with optional "$" and a sheet prefix), clamped just past the last cell so
/// that the position check sees anything larger.
class References final : public si::import_reference_resolver
{
    // A reference is nearly always capitals and digits: those are answered without asking the C library
    // (which agrees on them in every locale).
    static bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || std::isalpha(c); }
    static int upper(unsigned char c) { return c >= 'A' && c <= 'Z' ? c : std::toupper(c); }

public:
    // Gives row and column counted from 0: "$B$3" gives row 2, column 1. "XFE1" works out to
    // column 16,385, one past the last, and is left for checkPosition to stop.
    ss::src_address_t resolve_address(std::string_view address) override
    {
        // The last "!" ends the sheet prefix; searching from the back copes with a quoted sheet
        // name that holds a "!" itself.
        if (const auto bang = address.rfind('!'); bang != std::string_view::npos)
            address.remove_prefix(bang + 1);
        std::int64_t column = 0, row = 0;
        std::size_t i = 0;
        if (i < address.size() && address[i] == '$')
            ++i;
        // Clamping at every step, not once at the end, keeps the sum small however many letters or
        // digits follow, so it cannot overflow.
        for (; i < address.size() && isLetter(static_cast<unsigned char>(address[i])); ++i)
            column = std::min<std::int64_t>(column * 26 + (upper(static_cast<unsigned char>(address[i])) - 'A' + 1),
                                            kMaxColumns + 1);
        if (i < address.size() && address[i] == '$')
            ++i;
        for (; i < address.size() && address[i] >= '0' && address[i] <= '9'; ++i)
            row = std::min<std::int64_t>(row * 10 + (address[i] - '0'), kMaxRows + 1);
        // Turns down a missing column or row, row 0 and anything left over, as in "A", "7", "A0"
        // and "A1x".
        if (column == 0 || row == 0 || i != address.size())
            throw StopReading{
                // The reference is cut to 40 characters so that a long one does not fill the
                // message.
                QStringLiteral(
                    "The workbook holds a cell reference that cannot be read ('%1'), so the file is damaged.")
                    .arg(QString::fromUtf8(address.data(), qsizetype(address.size())).left(40))};
        ss::src_address_t result{};
        result.sheet = 0;
        result.row = ss::row_t(row - 1);
        result.column = ss::col_t(column - 1);
        return result;
    }
    // "B2:D5" gives rows 1 to 4 and columns 1 to 3, counted from 0; a single "B2" is a range whose
    // first and last cell are the same.
    ss::src_range_t resolve_range(std::string_view range) override
    {
        ss::src_range_t result{};
        const auto colon = range.find(':');
        result.first = resolve_address(range.substr(0, colon));
        result.last = colon == std::string_view::npos ? result.first : resolve_address(range.substr(colon + 1));
        return result;
    }
};

// Gives the library the objects it reports to and owns them, so they outlive the parse and
// Assembler can read them afterwards.
class Factory final : public si::import_factory
{
public:
    // Both arguments are borrowed and must live as long as the factory.
    Factory(const WorkbookReadOptions &options, ReadState *state) : m_options(options), m_state(state) {}

    si::import_global_settings *get_global_settings() override { return &m_settings; }
    si::import_shared_strings *get_shared_strings() override { return &m_strings; }
    si::import_styles *get_styles() override { return &m_styles; }
    si::import_reference_resolver *get_reference_resolver(ss::formula_ref_context_t) override { return &m_references; }

    si::import_sheet *append_sheet(ss::sheet_t index, std::string_view name) override
    {
        const QString sheetName = QString::fromUtf8(name.data(), qsizetype(name.size()));
        // The position is the number of sheets added so far. An empty keepSheet must not be
        // called, so its absence is tested first and means keep.
        const bool keep = !m_options.keepSheet || m_options.keepSheet(sheetName, int(m_sheets.size()));
        Q_UNUSED(index);
        // A sheet that is not kept is added as well, so later sheets hold their positions and it
        // can still be listed by name.
        m_sheets.push_back(std::make_unique<Sheet>(sheetName, keep, m_state));
        return m_sheets.back().get();
    }
    // Needs an exact match, capitals included; of two sheets with one name the first is given, and
    // null when there is none.
    si::import_sheet *get_sheet(std::string_view name) override
    {
        const QString wanted = QString::fromUtf8(name.data(), qsizetype(name.size()));
        for (auto &sheet : m_sheets)
            if (sheet->name() == wanted)
                return sheet.get();
        return nullptr;
    }
    si::import_sheet *get_sheet(ss::sheet_t index) override
    {
        // An index outside the list gives null.
        return index >= 0 && std::size_t(index) < m_sheets.size() ? m_sheets[std::size_t(index)].get() : nullptr;
    }
    // Nothing is done at the end of the parse; read() starts the assembling itself.
    void finalize() override {}

    std::vector<std::unique_ptr<Sheet>> &sheets() { return m_sheets; }
    const SharedStrings &strings() const { return m_strings; }
    const Styles &styles() const { return m_styles; }

private:
    const WorkbookReadOptions &m_options;
    ReadState *m_state;
    GlobalSettings m_settings;
    SharedStrings m_strings;
    Styles m_styles;
    References m_references;
    // Held by pointer so that a growing list does not move a Sheet: append_sheet has handed out
    // its address, and its Formula points into it.
    std::vector<std::unique_ptr<Sheet>> m_sheets;
};

/// Remembers the text of the last values seen in each of its slots, so that a value repeated down a column
/// (a date, a rate) shares one text instead of formatting and allocating it again.
class TextCache
{
public:
    // The text is kept by value alone, so make must give the same text for the same value for as
    // long as the cache lives.
    template<typename Make>
    QString get(double value, Make make)
    {
        std::uint64_t bits = 0;
        // The bits are compared, not the numbers, so 0.0 and -0.0 count as different values.
        std::memcpy(&bits, &value, sizeof bits);
        // The slot comes from the top 10 bits of the product. The low bits of the value would be a
        // poor choice: 1.0 and 2.0 differ only in their high bits and would fall into one slot.
        Slot &slot = m_slots[(bits * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits)];
        // Two values that meet in a slot replace each other, which costs time but never gives a
        // wrong text. The used flag is needed because 0.0 has the bits of a fresh slot.
        if (!slot.used || slot.bits != bits) {
            slot.text = make(value);
            slot.bits = bits;
            slot.used = true;
        }
        return slot.text;
    }

private:
    static constexpr int kSlotBits = 10;
    static constexpr std::size_t kSlots = std::size_t(1) << kSlotBits;
    struct Slot
    {
        std::uint64_t bits = 0;
        bool used = false;
        QString text;
    };
    std::vector<Slot> m_slots = std::vector<Slot>(kSlots);
};

/// Turns what the parse collected into the workbook's sheets, rows and cell texts.
class Assembler
{
public:
    // Build this after the parse has ended, since the shared strings are copied here. Each is
    // decoded once, and the cells that refer to it then share the decoded text.
    Assembler(Factory &factory, workbook_cells::DateSystem dates) : m_factory(factory), m_dates(dates)
    {
        const auto &raw = factory.strings().strings;
        m_strings.reserve(raw.size());
        for (const std::string &s : raw)
            m_strings.push_back(workbook_cells::decodeEscapes(s));
    }

    // Works once: fill empties each kept sheet's cells, so a second call would find none.
    Workbook build()
    {
        Workbook book;
        book.sheets.reserve(m_factory.sheets().size());
        for (auto &sheet : m_factory.sheets()) {
            WorkbookSheet out;
            out.name = sheet->name();
            // A sheet that was passed over stays in the list with its name, no rows and loaded set
            // to false.
            out.loaded = sheet->kept();
            if (sheet->kept())
                fill(*sheet, out, book.cellProblems);
            book.sheets.push_back(std::move(out));
        }
        return book;
    }

private:
    // A cell read as blank, held back until the sheet's rows are complete, because its message may
    // quote the column's header.
    struct Problem
    {
        int row;
        int column;
        QString what;
    };

    /// What a cell format makes of a number.
    enum class Shown : std::uint8_t {
        Unknown,
        Number,
        DateTime,
        DateOrTime, ///< a time-only format: a time of day for a serial below one day, else a date-time
    };

    void fill(Sheet &sheet, WorkbookSheet &out, QStringList &problems)
    {
        CellStore &stored = sheet.cells();
        const auto before = [](const RawCell &a, const RawCell &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        // Cells come in document order, which is almost always already by row and column.
        bool sorted = true;
        // Equal neighbours count as sorted, so a cell given twice in a row does not force a sort.
        for (std::size_t i = 1; i < stored.size() && sorted; ++i)
            sorted = !before(stored[i], stored[i - 1]);
        if (sorted) {
            fillFrom(sheet, stored, out, problems);
        } else {
            std::vector<RawCell> cells = stored.flattened();
            // The store is freed before sorting, so the sheet's cells are not held twice while it
            // runs.
            stored.clear();
            // Must be stable: fillFrom keeps the last of several cells at one place, which has to
            // be the one given last.
            std::stable_sort(cells.begin(), cells.end(), before);
            fillFrom(sheet, cells, out, problems);
        }
        // Frees this sheet's raw cells before the next sheet adds its texts.
        stored.clear();
    }

    /// `cells` are by row and column; a cell given twice keeps its last value.
    template<typename Cells>
    void fillFrom(const Sheet &sheet, Cells &cells, WorkbookSheet &out, QStringList &problems)
    {
        // Counts the changes of row: cells in rows 1, 1 and 3 make 2. It can exceed the rows
        // built, as a row whose cells are all blank adds none.
        std::size_t rowCount = 0;
        for (std::size_t i = 0; i < cells.size(); ++i)
            rowCount += i == 0 || cells[i].row != cells[i - 1].row;
        out.rows.reserve(rowCount);
        std::vector<Problem> found;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // A later cell at the same place replaces this one, and a problem in the replaced cell
            // is not reported.
            if (i + 1 < cells.size() && cells[i + 1].row == cells[i].row && cells[i + 1].column == cells[i].column)
                continue;
            RawCell &raw = cells[i];
            // A formula number's index is still free here, so it can take the xf. The lookup needs
            // the cell's final place, not the order in which format and result arrived.
            if (!raw.hasFormat && raw.kind == RawKind::FormulaNumber) {
                const auto loose = sheet.looseFormats().find(positionKey(raw.row, raw.column));
                if (loose != sheet.looseFormats().end()) {
                    raw.index = loose->second;
                    raw.hasFormat = true;
                }
            }
            WorkbookCell cell;
            cell.column = raw.column;
            QString problem;
            if (!convert(sheet, raw, cell, problem)) {
                if (!problem.isEmpty())
                    found.push_back({raw.row, raw.column, problem});
                continue;
            }
            // A row is started by its first cell that converts, so a row with nothing readable
            // does not appear.
            if (out.rows.empty() || out.rows.back().number != raw.row + 1) {
                out.rows.push_back(WorkbookRow{raw.row + 1, {}});
                // Counts the row's remaining cells, repeated and unreadable ones included, so the
                // space reserved is enough for the row.
                std::size_t end = i + 1;
                while (end < cells.size() && cells[end].row == raw.row)
                    ++end;
                out.rows.back().cells.reserve(end - i);
            }
            out.rows.back().cells.push_back(std::move(cell));
        }
        const WorkbookRow *header = out.headerRow();
        for (const Problem &p : found) {
            // The header names a column only for cells below it; a problem in the header row
            // itself or above it goes without a name.
            const auto headerText = header && header->number < p.row + 1 ? header->text(p.column) : std::nullopt;
            const QString named = headerText && !headerText->trimmed().isEmpty()
                                      ? QStringLiteral(" ('%1')").arg(headerText->trimmed())
                                      : QString();
            // The messages follow the order of the cells, by row and then column, each with its
            // row counted from 1 and its column in letters, as in "row 5, column C ('Rate')".
            problems << QStringLiteral("Sheet '%1', row %2, column %3%4: %5 — read as blank.")
                            .arg(out.name)
                            .arg(p.row + 1)
                            .arg(columnName(p.column), named, p.what);
        }
    }

    /// How a number in cell format `xf` is shown (any xf when the cell has none), worked out once per format.
    Shown shownBy(const RawCell &raw)
    {
        const auto &xfFormats = m_factory.styles().xfNumberFormats;
        // An xf beyond the list is treated like no format at all, which also keeps the lookups
        // below within bounds.
        const bool formatted = raw.hasFormat && raw.index < xfFormats.size();
        // A reference, so that the answer set below is remembered for the next cell. Nothing
        // between here and there may resize m_shownByXf.
        Shown &known = formatted ? shownSlot(raw.index) : m_unformatted;
        if (known != Shown::Unknown)
            return known;
        // Without a format, id 0 and an empty code remain, and isDateFormat then answers that it
        // is a plain number.
        int formatId = 0;
        QString code;
        if (formatted) {
            formatId = int(xfFormats[raw.index]);
            const auto custom = m_factory.styles().customCodes.find(std::size_t(formatId));
            if (custom != m_factory.styles().customCodes.end())
                code = custom->second;
        }
        if (!workbook_cells::isDateFormat(formatId, code))
            known = Shown::Number;
        else if (workbook_cells::isTimeOnlyFormat(formatId, code))
            known = Shown::DateOrTime;
        else
            known = Shown::DateTime;
        return known;
    }

    // The list is sized at first use and then stays, since formats no longer change after the
    // parse. The caller must have checked xf against that size.
    Shown &shownSlot(std::size_t xf)
    {
        if (m_shownByXf.size() != m_factory.styles().xfNumberFormats.size())
            m_shownByXf.assign(m_factory.styles().xfNumberFormats.size(), Shown::Unknown);
        return m_shownByXf[xf];
    }

    bool convertNumber(const RawCell &raw, WorkbookCell &cell, QString &problem)
    {
        if (!std::isfinite(raw.number)) {
            problem = QStringLiteral("the cell holds a number that is not finite");
            return false;
        }
        // The number itself is kept for dates and times too, next to their text.
        cell.number = raw.number;
        const Shown shown = shownBy(raw);
        if (shown == Shown::Number) {
            cell.kind = WorkbookCellKind::Number;
            cell.text = m_numberTexts.get(raw.number, &workbook_cells::numberText);
            return true;
        }
        // With the format "h:mm", 0.5 gives "12:00:00", but 1.5 holds a whole day as well and goes
        // on to the date-time: 1900-01-01T12:00:00.000Z in the 1900 system.
        if (shown == Shown::DateOrTime && raw.number >= 0 && raw.number < 1) {
            cell.kind = WorkbookCellKind::TimeOfDay;
            cell.text = m_timeTexts.get(raw.number, &workbook_cells::serialTimeText);
            return true;
        }
        // A serial with no date is remembered as a null text, so a bad value repeated down a
        // column is not worked out again; a real date is never null.
        const QString text = m_dateTexts.get(raw.number, [this](double serial) {
            return workbook_cells::serialDateTimeText(serial, m_dates).value_or(QString());
        });
        if (text.isNull()) {
            // The 1904 system has no such gap: its day 60 is 1 March 1904.
            problem = m_dates == workbook_cells::DateSystem::From1900 && std::floor(raw.number) == 60
                          ? QStringLiteral("the cell holds 29 February 1900, a date that does not exist")
                          : QStringLiteral("the cell holds a date out of range (%1)")
                                .arg(workbook_cells::numberText(raw.number));
            return false;
        }
        cell.kind = WorkbookCellKind::DateTime;
        cell.text = text;
        return true;
    }

    // Either fills the cell and gives true, or gives false with the reason in problem, and the
    // cell is then left out of its row.
    bool convert(const Sheet &sheet, const RawCell &raw, WorkbookCell &cell, QString &problem)
    {
        switch (raw.kind) {
        case RawKind::SharedString:
            // Checked here because set_string takes any index and the list is complete only after
            // the parse.
            if (raw.index >= m_strings.size()) {
                problem = QStringLiteral("the cell refers to a shared text the file does not hold");
                return false;
            }
            cell.kind = WorkbookCellKind::Text;
            cell.text = m_strings[raw.index];
            return true;
        case RawKind::FormulaText:
            cell.kind = WorkbookCellKind::Text;
            // These texts were stored raw, unlike the shared strings, so their escapes are decoded
            // here.
            cell.text = workbook_cells::decodeEscapes(sheet.texts()[raw.index]);
            return true;
        case RawKind::Number:
        case RawKind::FormulaNumber:
            return convertNumber(raw, cell, problem);
        case RawKind::Boolean:
        case RawKind::FormulaBoolean:
            cell.kind = WorkbookCellKind::Boolean;
            cell.number = raw.number;
            cell.text = raw.number != 0 ? QStringLiteral("true") : QStringLiteral("false");
            return true;
        case RawKind::FormulaNoValue:
            problem = QStringLiteral("the cell is a formula with no saved value (formulas are not worked out here)");
            return false;
        }
        // Not reached while each RawKind has its case above. A new kind without one would vanish
        // unreported, because problem is empty.
        return false;
    }

    Factory &m_factory;
    workbook_cells::DateSystem m_dates;
    std::vector<QString> m_strings;
    std::vector<Shown> m_shownByXf;
    Shown m_unformatted = Shown::Unknown;
    // Three caches, since one number has three texts: 0.5 is "0.5", "12:00:00" or, in the 1900
    // system, "1899-12-31T12:00:00.000Z".
    TextCache m_numberTexts, m_dateTexts, m_timeTexts;
};

class OrcusWorkbookReader final : public WorkbookReader
{
public:
    Workbook read(const QByteArray &bytes, const WorkbookReadOptions &options) const override
    {
        // Comes before the library sees the bytes, and also finds out which date system the
        // workbook uses.
        const WorkbookZipFacts facts = checkWorkbookZip(bytes, options.limits);
        ReadState state;
        state.limits = &options.limits;
        // Declared outside the try block because Assembler still reads it after the library's
        // filter is gone.
        Factory factory(options, &state);
        try {
            orcus::orcus_xlsx filter(&factory);
            // The view does not copy the bytes, so they must stay unchanged until the parse
            // returns.
            filter.read_stream(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        } catch (const StopReading &stop) {
            throw WorkbookReadError(stop.message);
        } catch (const std::exception &e) {
            // Looked for only after a failure: a message naming the broken part is preferred, and
            // the library's own words, cut to 300 characters, are the fallback.
            const QString broken = describeBrokenPart(bytes);
            if (!broken.isEmpty())
                throw WorkbookReadError(QStringLiteral("The workbook is damaged: %1.").arg(broken));
            throw WorkbookReadError(
                QStringLiteral("The workbook could not be read: %1.").arg(QString::fromUtf8(e.what()).left(300)));
        }
        // Sheets that were passed over count here, so a workbook in which keepSheet chose none is
        // still returned.
        if (factory.sheets().empty())
            throw WorkbookReadError(QStringLiteral("The workbook has no sheets."));
        Assembler assembler(factory, facts.date1904 ? workbook_cells::DateSystem::From1904
                                                    : workbook_cells::DateSystem::From1900);
        return assembler.build();
    }
};

} // namespace orcus_reader_detail

// Callers get the plain WorkbookReader interface and own the object; the orcus types stay inside
// this source.
std::unique_ptr<WorkbookReader> makeWorkbookReader()
{
    using namespace orcus_reader_detail;
    return std::make_unique<OrcusWorkbookReader>();
}

#endif
