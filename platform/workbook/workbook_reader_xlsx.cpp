// The .xlsx reader: the package's relationships, the workbook, shared strings, styles and each kept
// sheet, streamed part by part from the zip through Expat into the workbook's rows.
#include "platform/workbook/workbook_cells.h"
#include "platform/workbook/workbook_reader.h"
#include "platform/workbook/workbook_xml.h"
#include "platform/workbook/workbook_zip.h"

#include <QDate>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace xlsx_reader_detail {

// Rows are 1-based and columns 0-based throughout this reader, so a row is valid from 1 up to and
// including kMaxRows, while a column has to stay below kMaxColumns.
constexpr int kMaxRows = 1'048'576;
constexpr int kMaxColumns = 16'384;
// Bounds the overrides kept from the content types as well as the relationships of one part.
constexpr int kMaxRelationships = 65'536;
constexpr int kMaxStyles = 262'144; ///< number formats, and cell formats, each
constexpr int kMaxMergedRanges = 100'000;
// Bounds the sum, over a sheet's merged ranges, of the stored rows each one spans. The range count
// alone is not enough: 100,000 ranges of 1,000 filled rows each would mean 100 million row visits.
constexpr std::int64_t kMaxMergedRowVisits = 20'000'000;
// Applies to the whole workbook rather than to one sheet; problems past it are only counted and
// end up as one closing line.
constexpr int kMaxListedProblems = 1000;

using workbook_cells::DateSystem;

// Column letters have no zero digit, so each step takes one off before dividing. Column 27 starts
// as c = 28: 27 % 26 = 1 gives 'B', c becomes 1, 0 % 26 = 0 gives 'A' in front, c becomes 0, and
// the name is "AB".
QString columnName(int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// Cuts at 40 bytes, not 40 characters, so a multi-byte character may be split at the end. Use it
// only for quoting file content in messages.
QString shortText(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(std::min<std::size_t>(text.size(), 40)));
}

// Strips the four characters XML counts as white space. The result points into the caller's buffer
// and lives no longer than it does.
std::string_view trimmed(std::string_view s)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// from_chars takes no leading '+', so it is removed first. The whole text must be used up: "12a",
// "1.5", an empty text and a value too large for 64 bits all give nullopt rather than a partial
// number.
std::optional<std::int64_t> integerOf(std::string_view s)
{
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

// Reads without regard to the locale, so the decimal separator is always a point, and exponents
// such as "1.5E3" are accepted. from_chars also accepts "inf" and "nan"; NumberReader::read turns
// those away.
std::optional<double> numberOf(std::string_view s)
{
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

// Makes a missing attribute compare like an empty one, so callers need no null test of their own.
std::string_view view(const char *s)
{
    return s ? std::string_view(s) : std::string_view();
}

QString qtext(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

/// A cell reference ("B12", "$B$12") as a 1-based row and 0-based column; the row is 0 when the reference
/// has no digits. Letters and digits past the last cell are kept just past it, so the caller can say so.
struct CellRef
{
    int row = 0;
    int column = -1;
};

// Letters count in base 26 with A = 1, so "B12" gives column 2 - 1 = 1 and row 12. Both numbers
// stop growing one past their maximum, which keeps long input from overflowing and still lets
// beginCell see that it is too far. Missing letters, missing digits or trailing characters give
// nullopt; row 0 comes from a text such as "A0" and is left for callers to refuse.
std::optional<CellRef> cellRefOf(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && s[i] == '$')
        ++i;
    int column = 0;
    const std::size_t lettersStart = i;
    // Clearing bit 0x20 turns a lower-case ASCII letter into its capital, so "b12" and "B12" give
    // the same cell.
    for (; i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z')); ++i)
        column = std::min(column * 26 + ((s[i] & ~0x20) - 'A' + 1), kMaxColumns + 1);
    if (i == lettersStart)
        return std::nullopt;
    if (i < s.size() && s[i] == '$')
        ++i;
    int row = 0;
    const std::size_t digitsStart = i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        row = std::min(row * 10 + (s[i] - '0'), kMaxRows + 1);
    if (i != s.size() || i == digitsStart)
        return std::nullopt;
    return CellRef{row, column - 1};
}

QString badReference(std::string_view text)
{
    return QStringLiteral("The workbook holds a cell reference that cannot be read ('%1'), so the file is damaged.")
        .arg(shortText(text));
}

QString beyondLastCell(const QString &sheet)
{
    return QStringLiteral("The sheet '%1' refers to a cell beyond XFD1048576, the last cell a workbook can have, so "
                          "the file is damaged.")
        .arg(sheet);
}

QString tooMany(const QString &part, std::int64_t most, const QString &what)
{
    // The three texts go into one arg() call, which fills all the places in a single pass; chained
    // calls would treat a "%1" inside a part name as another place to fill.
    return QStringLiteral("The workbook part '%1' holds more than %2 %3, the most a workbook may.")
        .arg(part, QString::number(most), what);
}

QString textTooLong(const WorkbookLimits &limits)
{
    return QStringLiteral("The workbook holds a text of more than %1 in one cell, the most an import reads.")
        .arg(workbookSizeText(limits.maxCellTextBytes));
}

// --- part names ----------------------------------------------------------------------------------

QString folderOf(const QString &part)
{
    // The slash stays on the folder, so a name can be appended directly; a part at the package
    // root gives an empty folder.
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

/// The relationships part that belongs to a part ("xl/workbook.xml" → "xl/_rels/workbook.xml.rels").
QString relationshipsOf(const QString &part)
{
    const QString folder = folderOf(part);
    return folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels");
}

/// A relationship's target as a part name from the package root, without the leading "/": an absolute
/// target ("/xl/worksheets/sheet1.xml") from the root, a relative one from the source part's folder, with
/// "." and ".." taken out and escapes decoded. Empty when the target climbs above the root.
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    QString t = target;
    // The fragment goes before the escapes are decoded, so that a "%23" in a part name becomes a
    // '#' of the name and does not cut it short.
    if (const qsizetype hash = t.indexOf(u'#'); hash >= 0)
        t.truncate(hash);
    t = QUrl::fromPercentEncoding(t.toUtf8());
    // Backslashes are turned into slashes, and escapes decoded, before the path is split, so
    // "..%2F" and "..\" are resolved like a plain "../".
    t.replace(u'\\', u'/');
    const QString path = t.startsWith(u'/') ? t.mid(1) : folderOf(sourcePart) + t;
    QStringList out;
    // With source "xl/workbook.xml" and target "../docs/a.xml" the path is "xl/../docs/a.xml":
    // "xl" is added, ".." takes it off again, and "docs/a.xml" is left. Empty segments from
    // doubled slashes are skipped.
    for (const QString &segment : path.split(u'/')) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (out.isEmpty())
                return {};
            out.removeLast();
        } else {
            out << segment;
        }
    }
    return out.join(u'/');
}

// --- small parts ---------------------------------------------------------------------------------

struct Relationship
{
    QString id;
    QString type;
    QString target; ///< resolved
};

// Collects the relationships of one part. The source part decides where relative targets start,
// while the second name only serves messages. The document's root is at depth 1, so the wanted
// elements are at depth 2.
class RelationshipsReader final : public WorkbookXmlHandler
{
public:
    RelationshipsReader(QString sourcePart, QString part) : m_source(std::move(sourcePart)), m_part(std::move(part)) {}
    std::vector<Relationship> relationships;

    void start(std::string_view name, const char **attributes, int depth) override
    {
        if (depth != 2 || name != "Relationship")
            return;
        if (relationships.size() >= std::size_t(kMaxRelationships))
            return fail(tooMany(m_part, kMaxRelationships, QStringLiteral("relationships")));
        // An external target is an address outside the package, not a part name, so it is neither
        // resolved nor kept. A sheet whose relationship is external therefore finds none in withId
        // and is reported as missing its part.
        if (view(attribute(attributes, "TargetMode")) == "External")
            return;
        relationships.push_back({qtext(attribute(attributes, "Id")), qtext(attribute(attributes, "Type")),
                                 resolveTarget(m_source, qtext(attribute(attributes, "Target")))});
    }
    void end(std::string_view, int) override {}
    void text(const char *, std::size_t) override {}

    // Compares only the end of the type, because the transitional and strict forms of the format
    // use different address prefixes before the same last word. Callers pass the leading slash so
    // that the whole last word has to match. The first match wins, and the pointer holds only
    // while the vector is left unchanged.
    const Relationship *ofType(const char *suffix) const
    {
        for (const Relationship &r : relationships)
            if (r.type.endsWith(QLatin1String(suffix)))
                return &r;
        return nullptr;
    }
    // Ids are compared exactly, and the first of any duplicates is taken. Null means the id names
    // no relationship kept here.
    const Relationship *withId(const QString &id) const
    {
        for (const Relationship &r : relationships)
            if (r.id == id)
                return &r;
        return nullptr;
    }

private:
    QString m_source;
    QString m_part;
};

// Keeps the content types given to single parts, not the defaults by file extension. They serve
// read() twice: to find a part when the relationships do not lead to one, and to refuse a package
// of another kind.
class ContentTypesReader final : public WorkbookXmlHandler
{
public:
    std::vector<std::pair<QString, QString>> overrides; ///< part name (no leading "/"), content type

    void start(std::string_view name, const char **attributes, int depth) override
    {
        if (depth != 2 || name != "Override")
            return;
        if (overrides.size() >= std::size_t(kMaxRelationships))
            return fail(tooMany(QStringLiteral("[Content_Types].xml"), kMaxRelationships, QStringLiteral("types")));
        QString part = qtext(attribute(attributes, "PartName"));
        // Content types write part names from the root with a slash, while resolveTarget gives
        // them without one; removing it lets the two be compared.
        if (part.startsWith(u'/'))
            part.remove(0, 1);
        overrides.emplace_back(part, qtext(attribute(attributes, "ContentType")));
    }
    void end(std::string_view, int) override {}
    void text(const char *, std::size_t) override {}

    // A fragment such as ".main+xml" also fits the main part of other Office packages, so a hit
    // does not prove a workbook; read() checks the full type afterwards.
    QString partOfType(const char *fragment) const
    {
        for (const auto &[part, type] : overrides)
            if (type.contains(QLatin1String(fragment)))
                return part;
        return {};
    }
};

// The relationship id is what leads to the sheet's part, by way of RelationshipsReader::withId on
// the workbook's own relationships.
struct SheetEntry
{
    QString name;
    QString relationshipId;
};

class WorkbookPartReader final : public WorkbookXmlHandler
{
public:
    WorkbookPartReader(QString part, std::int64_t maxSheets) : m_part(std::move(part)), m_maxSheets(maxSheets) {}
    bool date1904 = false;
    std::vector<SheetEntry> sheets;

    void start(std::string_view name, const char **attributes, int depth) override
    {
        if (depth == 2 && name == "workbookPr") {
            // Both spellings of a true XML boolean count; anything else, or no attribute, leaves
            // the 1900 date system.
            const std::string_view v = view(attribute(attributes, "date1904"));
            date1904 = v == "1" || v == "true";
        } else if (depth == 2 && name == "sheets") {
            // Depth and name alone would also match a "sheet" element under some other depth-2
            // parent, so the flag ties it to the sheet list.
            m_inSheets = true;
        } else if (depth == 3 && m_inSheets && name == "sheet") {
            if (std::int64_t(sheets.size()) >= m_maxSheets)
                return fail(tooMany(m_part, m_maxSheets, QStringLiteral("sheets")));
            sheets.push_back({qtext(attribute(attributes, "name")), qtext(attribute(attributes, "id"))});
        }
    }
    void end(std::string_view name, int depth) override
    {
        if (depth == 2 && name == "sheets")
            m_inSheets = false;
    }
    void text(const char *, std::size_t) override {}

private:
    QString m_part;
    std::int64_t m_maxSheets;
    bool m_inSheets = false;
};

/// Keeps what tells a date from a number: each cell format's number format, and the custom codes.
class StylesReader final : public WorkbookXmlHandler
{
public:
    explicit StylesReader(QString part) : m_part(std::move(part)) {}
    // A cell's style number is a position in this vector, so each <xf> must add exactly one entry,
    // in file order.
    std::vector<int> xfFormats;
    QHash<int, QString> codes;

    void start(std::string_view name, const char **attributes, int depth) override
    {
        // Each new depth-2 element sets both flags afresh. The test on "cellXfs" matters because
        // <cellStyleXfs> holds <xf> elements too, and counting those would shift every cell's
        // style.
        if (depth == 2) {
            m_inFormats = name == "numFmts";
            m_inCellXfs = name == "cellXfs";
        } else if (depth == 3 && m_inFormats && name == "numFmt") {
            if (codes.size() >= kMaxStyles)
                return fail(tooMany(m_part, kMaxStyles, QStringLiteral("number formats")));
            const auto id = integerOf(view(attribute(attributes, "numFmtId")));
            // The upper bound keeps the id within an int. A format with an unreadable or larger id
            // is dropped, since codes are looked up by id and not by position.
            if (id && *id >= 0 && *id < (1 << 30))
                codes.insert(int(*id), qtext(attribute(attributes, "formatCode")));
        } else if (depth == 3 && m_inCellXfs && name == "xf") {
            if (xfFormats.size() >= std::size_t(kMaxStyles))
                return fail(tooMany(m_part, kMaxStyles, QStringLiteral("cell formats")));
            const auto id = integerOf(view(attribute(attributes, "numFmtId")));
            // An unreadable id still adds an entry, as number format 0, which is General; skipping
            // it would give all later cell formats the wrong position.
            xfFormats.push_back(id && *id >= 0 && *id < (1 << 30) ? int(*id) : 0);
        }
    }
    void end(std::string_view, int depth) override
    {
        if (depth == 2)
            m_inFormats = m_inCellXfs = false;
    }
    void text(const char *, std::size_t) override {}

private:
    QString m_part;
    bool m_inFormats = false;
    bool m_inCellXfs = false;
};

/// The text of a string item (<si> or <is>): its own <t>, or the <t> of each rich run joined; the phonetic
/// reading (<rPh>) is left out. `base` is the depth of the item's element.
class StringItemText
{
public:
    // Has to be called at the start of each item: it drops whatever state the last one left and
    // sets the depth that start() and end() measure from.
    void begin(int base)
    {
        m_base = base;
        m_inText = false;
        m_phonetic = 0;
        m_inRun = false;
    }
    void start(std::string_view name, int depth)
    {
        // For an <si> at depth 2, a plain <t> sits at depth 3, and a rich one at depth 4 inside an
        // <r> at depth 3. An <rPh> at depth 3 stores its own depth, and until it closes each <t>
        // under it is ignored.
        if (depth == m_base + 1 && name == "rPh")
            m_phonetic = depth;
        else if (!m_phonetic && name == "t" && (depth == m_base + 1 || (depth == m_base + 2 && m_inRun)))
            m_inText = true;
        else if (depth == m_base + 1 && name == "r")
            m_inRun = true;
    }
    void end(int depth)
    {
        if (depth == m_phonetic)
            m_phonetic = 0;
        else if (depth == m_base + 1)
            m_inRun = false;
        // The close of an element at either level where a <t> can sit stops the text, so white
        // space between the runs is not taken in.
        m_inText = m_inText && !(depth == m_base + 1 || depth == m_base + 2);
    }
    bool inText() const { return m_inText; }

private:
    int m_base = 0;
    int m_phonetic = 0;
    bool m_inRun = false;
    bool m_inText = false;
};

/// The shared strings, as UTF-8 in one block with their starts; each read as text once, when a cell asks.
class SharedStrings final : public WorkbookXmlHandler
{
public:
    explicit SharedStrings(const WorkbookLimits &limits) : m_limits(limits) {}

    void start(std::string_view name, const char **, int depth) override
    {
        if (depth == 2 && name == "si") {
            if (std::int64_t(m_starts.size()) >= m_limits.maxSharedStrings)
                return fail(QStringLiteral("The workbook holds more than %1 shared texts, the most an import reads.")
                                .arg(m_limits.maxSharedStrings));
            // An item's end is not stored; it is the start of the next. The starts are 32-bit, so
            // the byte limit on shared texts has to stay below 4 GiB for them to hold.
            m_starts.push_back(std::uint32_t(m_text.size()));
            m_item.begin(depth);
            m_inItem = true;
        } else if (m_inItem) {
            m_item.start(name, depth);
        }
    }
    void end(std::string_view, int depth) override
    {
        if (depth == 2)
            m_inItem = false;
        else if (m_inItem)
            m_item.end(depth);
    }
    void text(const char *data, std::size_t size) override
    {
        if (!m_inItem || !m_item.inText())
            return;
        // Expat may hand over one text in several pieces, so both bounds are tested on the sum so
        // far, and before the piece is appended. The first covers the whole block, the second only
        // the current item, which runs from the last start to the end of the block.
        if (std::int64_t(m_text.size() + size) > m_limits.maxSharedStringBytes)
            return fail(QStringLiteral("The workbook's shared texts come to more than %1, the most an import reads.")
                            .arg(workbookSizeText(m_limits.maxSharedStringBytes)));
        if (std::int64_t(m_text.size() + size - m_starts.back()) > m_limits.maxCellTextBytes)
            return fail(textTooLong(m_limits));
        m_text.append(data, size);
    }

    std::size_t size() const { return m_starts.size(); }
    // Call it only once the part is fully parsed, with i below size(): the first call sizes the
    // caches to the number of items found. They are not resized later, so a returned reference
    // stays good. Cells that copy the same item share its character data.
    const QString &at(std::size_t i)
    {
        if (m_texts.empty()) {
            m_texts.resize(m_starts.size());
            m_made.resize(m_starts.size());
        }
        if (!m_made[i]) {
            const std::size_t start = m_starts[i];
            // With "ab" and "c" stored, the block is "abc" and the starts are 0 and 2. Item 0
            // covers bytes 0 to 2, and item 1, having no next start, runs to the end of the block.
            const std::size_t end = i + 1 < m_starts.size() ? m_starts[i + 1] : m_text.size();
            m_texts[i] = workbook_cells::decodeEscapes(std::string_view(m_text).substr(start, end - start));
            m_made[i] = true;
        }
        return m_texts[i];
    }

private:
    // Held by reference, so the limits must outlive this object; in read() they belong to the
    // caller's options.
    const WorkbookLimits &m_limits;
    std::string m_text;
    std::vector<std::uint32_t> m_starts;
    std::vector<QString> m_texts;
    std::vector<bool> m_made;
    StringItemText m_item;
    bool m_inItem = false;
};

// --- cells ---------------------------------------------------------------------------------------

/// Remembers the text of the last values seen in each of its slots, so that a value repeated down a column
/// (a date, a rate) shares one text instead of formatting and allocating it again.
class TextCache
{
public:
    // Calls `make` only when the slot holds another value. A text is found by its value alone, so
    // one cache must always be used with the same `make`; that is why NumberReader keeps three of
    // them.
    template<typename Make>
    QString get(double value, Make make)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // The multiplication spreads the bits and the shift keeps the top 10 of 64, so the index
        // runs from 0 to 1023 and matches kSlots. Two values that meet in one slot simply replace
        // each other; the cost is a text made again, not a wrong one.
        Slot &slot = m_slots[(bits * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits)];
        // The value 0.0 has all bits zero, just like a fresh slot, so without `used` the first
        // zero would come back with an empty text. Comparing bits rather than doubles also keeps
        // 0.0 and -0.0 apart.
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

/// What a cell format makes of a number.
enum class Shown : std::uint8_t {
    Unknown,
    Number,
    DateTime,
    DateOrTime, ///< a time-only format: a time of day for a serial below one day, else a date-time
};

/// How the cells' numbers read: the styles, the date system and the texts already made.
class NumberReader
{
public:
    // Sizes the cache from the cell formats, so the styles must be fully parsed before this is
    // built. The pointer may be null for a workbook without styles; otherwise the styles must
    // outlive the reader.
    NumberReader(const StylesReader *styles, DateSystem dates) : m_styles(styles), m_dates(dates)
    {
        if (styles)
            m_shownByXf.assign(styles->xfFormats.size(), Shown::Unknown);
    }
    DateSystem dates() const { return m_dates; }

    /// False with the problem when the value cannot be read as the cell's format shows it.
    bool read(double value, int xf, WorkbookCell &cell, QString &problem)
    {
        if (!std::isfinite(value)) {
            problem = QStringLiteral("the cell holds a number that is not finite");
            return false;
        }
        // Set before the format is known because each kind keeps the raw serial beside its text.
        // When read() returns false the cell is partly filled, and the caller must drop it.
        cell.number = value;
        const Shown shown = shownBy(xf);
        if (shown == Shown::Number) {
            cell.kind = WorkbookCellKind::Number;
            cell.text = m_numberTexts.get(value, &workbook_cells::numberText);
            return true;
        }
        // With a time-only format, 0.5 is noon, a time of day, but 1.5 has a whole day in it and
        // goes on to the date-time branch, as does a negative value.
        if (shown == Shown::DateOrTime && value >= 0 && value < 1) {
            cell.kind = WorkbookCellKind::TimeOfDay;
            cell.text = m_timeTexts.get(value, &workbook_cells::serialTimeText);
            return true;
        }
        // A serial outside the date range becomes a null text, so the cache can hold the failure
        // like any other result and the isNull() test finds it again for a repeated value.
        const QString text = m_dateTexts.get(value, [this](double serial) {
            return workbook_cells::serialDateTimeText(serial, m_dates).value_or(QString());
        });
        if (text.isNull()) {
            // The 1900 date system counts 29 February 1900 as serial 60 although that year was no
            // leap year. It gets a message of its own because the number itself is not out of
            // range.
            problem =
                m_dates == DateSystem::From1900 && std::floor(value) == 60
                    ? QStringLiteral("the cell holds 29 February 1900, a date that does not exist")
                    : QStringLiteral("the cell holds a date out of range (%1)").arg(workbook_cells::numberText(value));
            return false;
        }
        cell.kind = WorkbookCellKind::DateTime;
        cell.text = text;
        return true;
    }

private:
    Shown shownBy(int xf)
    {
        const bool known = xf >= 0 && std::size_t(xf) < m_shownByXf.size();
        // Taken as a reference so that the answer worked out below is stored for the next cell
        // with this format. Style numbers that name no cell format share m_unformatted. A known
        // one implies that m_styles is not null, since without styles the vector is empty.
        Shown &shown = known ? m_shownByXf[std::size_t(xf)] : m_unformatted;
        if (shown != Shown::Unknown)
            return shown;
        int formatId = 0;
        QString code;
        if (known) {
            formatId = m_styles->xfFormats[std::size_t(xf)];
            // The code is empty when the styles part declares none for this id, as is usual for
            // built-in formats, so the id is passed along with it below.
            code = m_styles->codes.value(formatId);
        }
        if (!workbook_cells::isDateFormat(formatId, code))
            shown = Shown::Number;
        else if (workbook_cells::isTimeOnlyFormat(formatId, code))
            shown = Shown::DateOrTime;
        else
            shown = Shown::DateTime;
        return shown;
    }

    const StylesReader *m_styles;
    DateSystem m_dates;
    std::vector<Shown> m_shownByXf;
    Shown m_unformatted = Shown::Unknown;
    TextCache m_numberTexts, m_dateTexts, m_timeTexts;
};

/// A date cell's ISO-8601 text ("2026-04-30", "2026-04-30T09:15:00.250", an optional "Z" or offset, or a
/// time alone) as the cell reads it, with its serial in the workbook's date system.
bool readIsoDate(std::string_view s, DateSystem dates, WorkbookCell &cell)
{
    s = trimmed(s);
    std::size_t i = 0;
    // Reads exactly n digits and moves `i` past them. After a failure `i` may stand partway, so
    // callers give up at once instead of trying another form.
    const auto digits = [&](int n, int &out) {
        if (i + std::size_t(n) > s.size())
            return false;
        out = 0;
        for (int k = 0; k < n; ++k, ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    // Moves on only when the character matches, which makes it fit for optional separators as well
    // as required ones.
    const auto take = [&](char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    long long ms = 0;
    bool hasDate = false, hasTime = false;
    // Position 4 tells the two forms apart: "2026-04-30" has a '-' there, while "09:15:00.250" has
    // a digit. The length test comes first so that s[4] exists.
    if (s.size() >= 10 && s[4] == '-') {
        if (!digits(4, year) || !take('-') || !digits(2, month) || !take('-') || !digits(2, day))
            return false;
        hasDate = true;
        if (!take('T') && !take(' '))
            hasTime = false;
        else
            hasTime = true;
    } else {
        hasTime = true;
    }
    if (hasTime) {
        if (!digits(2, hour) || !take(':') || !digits(2, minute))
            return false;
        // Seconds may be left out, but a second colon must be followed by two digits.
        if (take(':') && !digits(2, second))
            return false;
        if (take('.') || take(',')) {
            // Digits are weighted 100, 10, 1 and then 0, so ".25" gives 200 + 50 = 250 ms, and a
            // fourth digit or any later one is read but adds nothing. The fraction is cut off, not
            // rounded.
            int scale = 100;
            const std::size_t from = i;
            for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
                ms += (s[i] - '0') * scale;
                scale /= 10;
            }
            if (i == from)
                return false;
        }
    }
    long long offsetMinutes = 0;
    // "+02:00" gives 120 minutes and "-05:00" gives -300; the colon between is optional. With 'Z'
    // or no offset at all the time is taken as it is written.
    if (!take('Z') && i < s.size() && (s[i] == '+' || s[i] == '-')) {
        const bool west = s[i++] == '-';
        int oh = 0, om = 0;
        if (!digits(2, oh))
            return false;
        take(':');
        if (!digits(2, om))
            return false;
        offsetMinutes = (west ? -1 : 1) * (oh * 60LL + om);
    }
    if (i != s.size() || hour > 23 || minute > 59 || second > 59)
        return false;
    // Taking the offset off gives UTC, and the result may fall outside the day: 01:00+02:00 gives
    // -3,600,000 ms, and 23:00-05:00 gives 28 hours. The branches below bring it back into range.
    long long msOfDay = ((hour * 60LL + minute) * 60 + second) * 1000 + ms - offsetMinutes * 60'000;
    if (!hasDate) {
        // Without a date there is no day to carry into, so the time wraps round: 01:00+02:00
        // becomes 23:00. The extra addition is needed because % keeps the sign of a negative
        // number.
        msOfDay = ((msOfDay % 86'400'000) + 86'400'000) % 86'400'000;
        cell.kind = WorkbookCellKind::TimeOfDay;
        cell.number = double(msOfDay) / 86'400'000.0;
        cell.text = workbook_cells::serialTimeText(cell.number);
        return true;
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    long long julian = date.toJulianDay();
    // Integer division rounds towards zero, so the negative case is written out to round down:
    // -3,600,000 ms becomes -(89,999,999 / 86,400,000) = -1 day, and the next line turns the rest
    // into 23:00 of the day before.
    julian += msOfDay >= 0 ? msOfDay / 86'400'000 : -((-msOfDay + 86'399'999) / 86'400'000);
    msOfDay = ((msOfDay % 86'400'000) + 86'400'000) % 86'400'000;
    static const long long k1904 = QDate(1904, 1, 1).toJulianDay();
    // Counting from 30 December 1899 makes 1 March 1900 serial 61, which is right for that day and
    // all later ones. Earlier days come out one too high, so 28 February 1900 goes from 60 to 59
    // and 1 January 1900 from 2 to 1.
    static const long long k1900 = QDate(1899, 12, 30).toJulianDay();
    static const long long kMarch1900 = QDate(1900, 3, 1).toJulianDay();
    double serial = double(dates == DateSystem::From1904 ? julian - k1904 : julian - k1900);
    if (dates == DateSystem::From1900 && julian < kMarch1900)
        serial -= 1; // the 1900 count has a 29 February 1900 between
    serial += double(msOfDay) / 86'400'000.0;
    // Tested after the offset has moved the day, since that can carry a date past either end:
    // 9999-12-31T23:00-05:00 lands in the year 10000 and is refused. The cell is not touched
    // before this test passes.
    const QDate utc = QDate::fromJulianDay(julian);
    if (!utc.isValid() || utc.year() < 1 || utc.year() > 9999)
        return false;
    cell.kind = WorkbookCellKind::DateTime;
    cell.number = serial;
    // The text is always full UTC with milliseconds, so "2026-04-30" alone becomes
    // "2026-04-30T00:00:00.000Z".
    cell.text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7Z")
                    .arg(utc.year(), 4, 10, QLatin1Char('0'))
                    .arg(utc.month(), 2, 10, QLatin1Char('0'))
                    .arg(utc.day(), 2, 10, QLatin1Char('0'))
                    .arg(int(msOfDay / 3'600'000), 2, 10, QLatin1Char('0'))
                    .arg(int(msOfDay / 60'000 % 60), 2, 10, QLatin1Char('0'))
                    .arg(int(msOfDay / 1000 % 60), 2, 10, QLatin1Char('0'))
                    .arg(int(msOfDay % 1000), 3, 10, QLatin1Char('0'));
    return true;
}

enum class CellType : std::uint8_t {
    Number,
    Shared,
    Formula, ///< t="str", a formula's text result
    Inline,
    Boolean,
    Error,
    Date,
    Unknown,
};

// A cell without a type attribute holds a number, the format's default. Any other unlisted type
// becomes Unknown here, and finishCell reports it only if the cell has a value.
CellType cellTypeOf(std::string_view t)
{
    if (t.empty() || t == "n")
        return CellType::Number;
    if (t == "s")
        return CellType::Shared;
    if (t == "str")
        return CellType::Formula;
    if (t == "inlineStr")
        return CellType::Inline;
    if (t == "b")
        return CellType::Boolean;
    if (t == "e")
        return CellType::Error;
    if (t == "d")
        return CellType::Date;
    return CellType::Unknown;
}

// Held until the sheet ends, because whether a merge hides the cell and what its column is headed
// are known only then.
struct Problem
{
    int row; ///< 1-based
    int column;
    QString what;
};

// All four bounds are inclusive, and addMerge makes sure that the first ones are not above the
// last ones.
struct MergedRange
{
    int firstRow, lastRow, firstColumn, lastColumn;
};

/// Counts the cells of every kept sheet and the problems of the whole workbook.
struct ReadState
{
    // One state serves all sheets in turn, so the limits on cells and texts hold for the workbook
    // as a whole and a new sheet does not start from zero.
    const WorkbookLimits &limits;
    std::int64_t cells = 0;
    std::int64_t cellTextBytes = 0; ///< of inline and formula texts, which each cell holds on its own
    int listedProblems = 0;
    int unlistedProblems = 0;
};

/// One sheet, streamed row by row into the workbook's rows; merged ranges are applied at its end.
class SheetReader final : public WorkbookXmlHandler
{
public:
    SheetReader(WorkbookSheet &sheet, ReadState &state, SharedStrings *strings, NumberReader &numbers)
        : m_sheet(sheet)
        , m_state(state)
        , m_strings(strings)
        , m_numbers(numbers)
    {
    }

    void start(std::string_view name, const char **attributes, int depth) override
    {
        // A depth field other than 0 means that element is open. The innermost is asked first, so
        // an element counts only at its exact place: a <c> only directly in a row, a <v> only
        // directly in a cell. Elements elsewhere are passed over.
        if (m_cellDepth) {
            if (depth == m_cellDepth + 1) {
                if (name == "v") {
                    m_inValue = true;
                    // Set apart from the text, so that finishCell can tell whether there was a <v>
                    // at all.
                    m_hasValue = true;
                } else if (name == "f") {
                    m_hasFormula = true;
                } else if (name == "is") {
                    m_inlineDepth = depth;
                    m_hasInline = true;
                    m_inline.begin(depth);
                }
            } else if (m_inlineDepth) {
                m_inline.start(name, depth);
            }
        } else if (m_rowDepth) {
            if (depth == m_rowDepth + 1 && name == "c")
                beginCell(attributes, depth);
        } else if (m_dataDepth) {
            if (depth == m_dataDepth + 1 && name == "row")
                beginRow(attributes, depth);
        } else if (depth == 2 && name == "sheetData") {
            m_dataDepth = depth;
        } else if (depth == 2 && name == "mergeCells") {
            m_inMerges = true;
        } else if (depth == 3 && m_inMerges && name == "mergeCell") {
            addMerge(view(attribute(attributes, "ref")));
        }
    }

    void end(std::string_view, int depth) override
    {
        // Mirrors start(), innermost first. While <is> is open its depth is the cell's plus one,
        // so it must be tested before the general case that closes <v>, and everything deeper
        // belongs to the string item.
        if (m_cellDepth) {
            if (depth == m_cellDepth)
                finishCell();
            else if (depth == m_inlineDepth)
                m_inlineDepth = 0;
            else if (m_inlineDepth)
                m_inline.end(depth);
            else if (depth == m_cellDepth + 1)
                m_inValue = false;
        } else if (depth == m_rowDepth) {
            m_rowDepth = 0;
        } else if (depth == m_dataDepth) {
            m_dataDepth = 0;
        } else if (depth == 2) {
            m_inMerges = false;
        }
    }

    void text(const char *data, std::size_t size) override
    {
        // Text is kept only inside <v> or inside the parts of an inline string that count. Formula
        // text falls in neither, so it is dropped unread.
        std::string *into = m_inValue ? &m_value : (m_inlineDepth && m_inline.inText() ? &m_inlineText : nullptr);
        if (!into)
            return;
        // Measured on the sum so far because one value can arrive in several calls.
        if (std::int64_t(into->size() + size) > m_state.limits.maxCellTextBytes)
            return fail(textTooLong(m_state.limits));
        into->append(data, size);
    }

    /// After the parse: rows in order, merged-away cells dropped, problems named.
    void finish(QStringList &problems)
    {
        // The order matters: applyMerges finds rows and cells by binary search, so they must be
        // sorted first, and the header row is looked up after merging so that it is the one the
        // finished sheet will have.
        putInOrder();
        applyMerges();
        const WorkbookRow *header = m_sheet.headerRow();
        for (const Problem &p : m_problems) {
            if (mergedAway(p.row, p.column))
                continue;
            if (m_state.listedProblems >= kMaxListedProblems) {
                ++m_state.unlistedProblems;
                continue;
            }
            ++m_state.listedProblems;
            // The column's heading is added only for rows below the header row; a problem in the
            // header or above it is named by its column letter alone.
            const auto headerText = header && header->number < p.row ? header->text(p.column) : std::nullopt;
            const QString named = headerText && !headerText->trimmed().isEmpty()
                                      ? QStringLiteral(" ('%1')").arg(headerText->trimmed())
                                      : QString();
            problems << QStringLiteral("Sheet '%1', row %2, column %3%4: %5 — read as blank.")
                            .arg(m_sheet.name, QString::number(p.row), columnName(p.column), named, p.what);
        }
    }

private:
    void beginRow(const char **attributes, int depth)
    {
        m_rowDepth = depth;
        // A row without a number follows the one before. m_rowNumber starts at 0, so the first
        // such row is 1, and after a row marked 7 the next is 8.
        if (const char *r = attribute(attributes, "r")) {
            const auto n = integerOf(r);
            if (!n || *n < 1)
                return fail(badReference(r));
            if (*n > kMaxRows)
                return fail(beyondLastCell(m_sheet.name));
            m_rowNumber = int(*n);
        } else {
            if (m_rowNumber >= kMaxRows)
                return fail(beyondLastCell(m_sheet.name));
            ++m_rowNumber;
        }
        // One before the first column, so that a first cell without a reference lands in column 0
        // when beginCell counts up.
        m_column = -1;
    }

    void beginCell(const char **attributes, int depth)
    {
        // Counted before the content is known, so a cell that has only a style, or whose value
        // cannot be read, uses up the limit as well.
        if (++m_state.cells > m_state.limits.maxFilledCells)
            return fail(QStringLiteral("The workbook holds more than %1 filled cells, the most an import reads.")
                            .arg(m_state.limits.maxFilledCells));
        m_cellDepth = depth;
        m_cellRow = m_rowNumber;
        // One pass over the attributes: a sheet has a cell element for each of up to millions of cells.
        const char *r = nullptr, *t = nullptr, *s = nullptr;
        // The list alternates names and values and ends with a null name. Only the one-letter
        // names r, t and s are wanted.
        for (const char **a = attributes; a[0]; a += 2) {
            const char *name = a[0];
            if (name[0] && name[1]) {
                // A name longer than one letter can only matter if it has a namespace prefix,
                // which is cut off here. Declarations have to be skipped first: "xmlns:r" would
                // otherwise be left as "r" and taken for the cell's reference.
                const char *colon = std::strchr(name, ':');
                if (!colon || std::strncmp(name, "xmlns", 5) == 0)
                    continue;
                name = colon + 1;
            }
            if (name[0] && !name[1]) {
                if (name[0] == 'r')
                    r = a[1];
                else if (name[0] == 't')
                    t = a[1];
                else if (name[0] == 's')
                    s = a[1];
            }
        }
        if (r) {
            const auto ref = cellRefOf(r);
            if (!ref || ref->row == 0)
                return fail(badReference(r));
            if (ref->row > kMaxRows || ref->column >= kMaxColumns)
                return fail(beyondLastCell(m_sheet.name));
            // The cell's own reference decides the row, even when it differs from the enclosing
            // row's number. m_rowNumber is not changed, so later cells without a reference go back
            // to the enclosing row.
            m_cellRow = ref->row;
            m_column = ref->column;
        } else {
            if (m_column + 1 >= kMaxColumns)
                return fail(beyondLastCell(m_sheet.name));
            ++m_column;
        }
        const std::string_view type = view(t);
        m_type = cellTypeOf(type);
        if (m_type == CellType::Unknown)
            m_unknownType = shortText(type);
        // No style attribute means cell format 0, the first one. An unreadable or out-of-range
        // number becomes -1, which NumberReader treats as unformatted, so the cell's value is
        // still read.
        const auto style = s ? integerOf(s) : std::optional<std::int64_t>(0);
        m_style = style && *style >= 0 && *style < kMaxStyles ? int(*style) : -1;
        m_value.clear();
        m_inlineText.clear();
        m_hasValue = m_hasFormula = m_hasInline = m_inValue = false;
        m_inlineDepth = 0;
    }

    void finishCell()
    {
        // Cleared before anything else, so every early return below leaves the reader out of the
        // cell. A cell that returns without keep() is simply absent from the row, which is how a
        // blank is stored.
        m_cellDepth = 0;
        m_inValue = false;
        WorkbookCell cell;
        cell.column = m_column;
        QString problem;
        if (m_type == CellType::Inline) {
            // An inline string is kept even if its text is empty, unlike an empty <v>, which
            // leaves the cell blank.
            if (m_hasInline) {
                cell.kind = WorkbookCellKind::Text;
                if (!countText(m_inlineText.size()))
                    return;
                cell.text = workbook_cells::decodeEscapes(m_inlineText);
                return keep(std::move(cell));
            }
            if (m_hasFormula)
                addProblem(QStringLiteral("the cell is a formula with no saved value (formulas are not worked out "
                                          "here)"));
            return;
        }
        const std::string_view value = m_value;
        // A cell without a value is dropped without a word, whatever its type, unless it has a
        // formula; then the user is told that a result is missing.
        if (!m_hasValue || value.empty()) {
            if (m_hasFormula)
                addProblem(QStringLiteral("the cell is a formula with no saved value (formulas are not worked out "
                                          "here)"));
            return;
        }
        switch (m_type) {
        case CellType::Number: {
            const auto number = numberOf(value);
            if (!number)
                return addProblem(
                    QStringLiteral("the cell holds a number that cannot be read ('%1')").arg(shortText(value)));
            if (!m_numbers.read(*number, m_style, cell, problem))
                return addProblem(problem);
            return keep(std::move(cell));
        }
        case CellType::Shared: {
            const auto index = integerOf(value);
            // m_strings is null when the package has no shared strings part, and then each such
            // reference is a problem. The index must be checked here, since SharedStrings::at does
            // not check it.
            if (!index || *index < 0 || !m_strings || std::uint64_t(*index) >= m_strings->size())
                return addProblem(QStringLiteral("the cell refers to a shared text the file does not hold"));
            cell.kind = WorkbookCellKind::Text;
            cell.text = m_strings->at(std::size_t(*index));
            return keep(std::move(cell));
        }
        case CellType::Formula:
            cell.kind = WorkbookCellKind::Text;
            // Formula and inline texts are counted because each cell holds its own copy; shared
            // texts were already bounded when their part was parsed.
            if (!countText(value.size()))
                return;
            cell.text = workbook_cells::decodeEscapes(value);
            return keep(std::move(cell));
        case CellType::Boolean: {
            const std::string_view v = trimmed(value);
            const auto n = integerOf(v);
            // Takes the words "true" and "false" as well as any integer, where everything but 0 is
            // true.
            if (!n && v != "true" && v != "false")
                return addProblem(
                    QStringLiteral("the cell holds a true/false value that cannot be read ('%1')").arg(shortText(v)));
            const bool on = n ? *n != 0 : v == "true";
            cell.kind = WorkbookCellKind::Boolean;
            cell.number = on ? 1 : 0;
            cell.text = on ? QStringLiteral("true") : QStringLiteral("false");
            return keep(std::move(cell));
        }
        case CellType::Error:
            return addProblem(QStringLiteral("the cell holds the error %1").arg(shortText(trimmed(value))));
        case CellType::Date:
            if (!readIsoDate(value, m_numbers.dates(), cell))
                return addProblem(
                    QStringLiteral("the cell holds a date that cannot be read ('%1')").arg(shortText(value)));
            return keep(std::move(cell));
        // Inline cells have returned before the switch, so only an unknown type gets to the
        // message below.
        case CellType::Inline:
        case CellType::Unknown:
            break;
        }
        addProblem(QStringLiteral("the cell has a type this reader does not know ('%1')").arg(m_unknownType));
    }

    /// Counts a cell's own text against the bound of all such texts; false when it is passed.
    bool countText(std::size_t bytes)
    {
        // Counts the raw bytes, before escapes are decoded. The bound has the same size as the one
        // on shared texts but a counter of its own.
        m_state.cellTextBytes += std::int64_t(bytes);
        if (m_state.cellTextBytes <= m_state.limits.maxSharedStringBytes)
            return true;
        fail(QStringLiteral("The workbook's cell texts come to more than %1, the most an import reads.")
                 .arg(workbookSizeText(m_state.limits.maxSharedStringBytes)));
        return false;
    }

    // Uses the position of the cell being read, so it must be called before the next beginCell
    // moves on.
    void addProblem(const QString &what) { m_problems.push_back({m_cellRow, m_column, what}); }

    void keep(WorkbookCell &&cell)
    {
        std::vector<WorkbookRow> &rows = m_sheet.rows;
        if (rows.empty() || rows.back().number != m_cellRow) {
            if (!rows.empty() && m_cellRow < rows.back().number)
                m_rowsOutOfOrder = true;
            // A row is added only together with its first cell, so no stored row is empty and
            // cells.back() above always has something to return.
            rows.push_back(WorkbookRow{m_cellRow, {}});
        } else if (cell.column <= rows.back().cells.back().column) {
            m_cellsOutOfOrder = true;
        }
        rows.back().cells.push_back(std::move(cell));
    }

    /// Rows by number and cells by column; a cell given twice keeps its last value.
    void putInOrder()
    {
        std::vector<WorkbookRow> &rows = m_sheet.rows;
        if (m_rowsOutOfOrder) {
            // The sort has to be stable: parts of a row that occurs twice stay in file order,
            // which is what lets the last value win below.
            std::stable_sort(rows.begin(), rows.end(),
                             [](const WorkbookRow &a, const WorkbookRow &b) { return a.number < b.number; });
            std::size_t out = 0;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (out > 0 && rows[out - 1].number == rows[i].number) {
                    auto &into = rows[out - 1].cells;
                    into.insert(into.end(), std::make_move_iterator(rows[i].cells.begin()),
                                std::make_move_iterator(rows[i].cells.end()));
                    // The appended cells may lie left of those already there, or repeat them, so
                    // the cell pass has to run even if keep() saw nothing out of order.
                    m_cellsOutOfOrder = true;
                } else {
                    // The test avoids moving a row onto itself, which could leave it empty.
                    if (out != i)
                        rows[out] = std::move(rows[i]);
                    ++out;
                }
            }
            rows.resize(out);
        }
        if (!m_cellsOutOfOrder)
            return;
        for (WorkbookRow &row : rows) {
            auto &cells = row.cells;
            std::stable_sort(cells.begin(), cells.end(),
                             [](const WorkbookCell &a, const WorkbookCell &b) { return a.column < b.column; });
            std::size_t out = 0;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                // For columns 0, 1, 1, 2 the third cell replaces the second. The fourth then moves
                // down to position 2, since `out` (2) is no longer equal to `i` (3), and three
                // cells are left.
                if (out > 0 && cells[out - 1].column == cells[i].column)
                    cells[out - 1] = std::move(cells[i]);
                else if (out++ != i)
                    cells[out - 1] = std::move(cells[i]);
            }
            cells.resize(out);
        }
    }

    void addMerge(std::string_view ref)
    {
        if (m_merges.size() >= std::size_t(kMaxMergedRanges))
            return fail(QStringLiteral("The sheet '%1' holds more than %2 merged ranges, the most an import reads.")
                            .arg(m_sheet.name, QString::number(kMaxMergedRanges)));
        const std::size_t colon = ref.find(':');
        // A reference to a single cell has nothing to hide, so it is passed over.
        if (colon == std::string_view::npos)
            return;
        const auto first = cellRefOf(ref.substr(0, colon));
        const auto last = cellRefOf(ref.substr(colon + 1));
        if (!first || !last || first->row == 0 || last->row == 0)
            return; // a range that names no cells merges none
        // A range may be written from any two opposite corners; "C3:A1" is stored just like
        // "A1:C3".
        m_merges.push_back({std::min(first->row, last->row), std::max(first->row, last->row),
                            std::min(first->column, last->column), std::max(first->column, last->column)});
    }

    /// Every cell of a merged range but its first holds nothing, as a spreadsheet shows it.
    void applyMerges()
    {
        if (m_merges.empty())
            return;
        std::vector<WorkbookRow> &rows = m_sheet.rows;
        const auto rowAt = [&rows](int number) {
            return std::lower_bound(rows.begin(), rows.end(), number,
                                    [](const WorkbookRow &r, int n) { return r.number < n; });
        };
        // The work is added up from the row positions before any of it is done, so a sheet with
        // too many overlapping ranges is refused at little cost.
        std::int64_t visits = 0;
        for (const MergedRange &m : m_merges)
            visits += rowAt(m.lastRow + 1) - rowAt(m.firstRow);
        if (visits > kMaxMergedRowVisits)
            throw WorkbookReadError(
                QStringLiteral("The sheet '%1' merges more cells than an import reads.").arg(m_sheet.name));
        // The hidden cells are listed first and removed afterwards. Removing them range by range
        // would shift the positions and change what a later, overlapping range finds.
        std::vector<std::pair<std::size_t, std::size_t>> away; // row, cell
        for (const MergedRange &m : m_merges) {
            for (auto row = rowAt(m.firstRow); row != rows.end() && row->number <= m.lastRow; ++row) {
                auto cell = std::lower_bound(row->cells.begin(), row->cells.end(), m.firstColumn,
                                             [](const WorkbookCell &c, int col) { return c.column < col; });
                // The first cell is recognised by its position, so if it is blank and not stored,
                // the others are dropped all the same and the merged area reads as blank.
                for (; cell != row->cells.end() && cell->column <= m.lastColumn; ++cell)
                    if (row->number != m.firstRow || cell->column != m.firstColumn)
                        away.emplace_back(std::size_t(row - rows.begin()), std::size_t(cell - row->cells.begin()));
            }
        }
        if (away.empty())
            return;
        // Sorting brings each row's cells together in rising order, which the single pass below
        // depends on. Overlapping ranges list a cell twice, and a duplicate would stall `next`
        // there, so they are removed.
        std::sort(away.begin(), away.end());
        away.erase(std::unique(away.begin(), away.end()), away.end());
        for (std::size_t i = 0; i < away.size();) {
            auto &cells = rows[away[i].first].cells;
            std::size_t out = 0, next = i;
            // With cells 0 to 3 and positions 1 and 2 listed, cell 0 stays, 1 and 2 are skipped,
            // and 3 moves to position 1. `next` then stands at the first entry of the following
            // row.
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (next < away.size() && away[next].first == away[i].first && away[next].second == c) {
                    ++next;
                    continue;
                }
                if (out != c)
                    cells[out] = std::move(cells[c]);
                ++out;
            }
            cells.resize(out);
            i = next;
        }
        // Restores the rule that each stored row has at least one cell.
        std::erase_if(rows, [](const WorkbookRow &r) { return r.cells.empty(); });
    }

    bool mergedAway(int row, int column) const
    {
        if (m_merges.size() > 10'000)
            return false; // too many to test each problem against; a spurious line is harmless
        return std::any_of(m_merges.begin(), m_merges.end(), [row, column](const MergedRange &m) {
            return row >= m.firstRow && row <= m.lastRow && column >= m.firstColumn && column <= m.lastColumn
                   && !(row == m.firstRow && column == m.firstColumn);
        });
    }

    WorkbookSheet &m_sheet;
    ReadState &m_state;
    SharedStrings *m_strings;
    NumberReader &m_numbers;
    // Each holds the depth of its open element, or 0 for none; 0 cannot be mistaken for a real
    // depth because the root is at 1.
    int m_dataDepth = 0, m_rowDepth = 0, m_cellDepth = 0, m_inlineDepth = 0;
    bool m_inMerges = false;
    int m_rowNumber = 0; ///< 1-based
    int m_column = -1;
    int m_cellRow = 0;
    CellType m_type = CellType::Number;
    QString m_unknownType;
    int m_style = 0;
    bool m_hasValue = false, m_hasFormula = false, m_hasInline = false, m_inValue = false;
    std::string m_value, m_inlineText;
    StringItemText m_inline;
    bool m_rowsOutOfOrder = false, m_cellsOutOfOrder = false;
    std::vector<Problem> m_problems;
    std::vector<MergedRange> m_merges;
};

// --- the workbook --------------------------------------------------------------------------------

class XlsxWorkbookReader final : public WorkbookReader
{
public:
    Workbook read(const QByteArray &bytes, const WorkbookReadOptions &options) const override
    {
        const WorkbookLimits &limits = options.limits;
        if (bytes.size() > limits.maxFileBytes)
            throw WorkbookReadError(QStringLiteral("The file is larger than %1, the most a workbook may be.")
                                        .arg(workbookSizeText(limits.maxFileBytes)));
        // Tested before the zip signature, so that these files get advice the user can act on
        // instead of the plain refusal below.
        static const char kOle[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (bytes.startsWith(QByteArray(kOle, 8)))
            throw WorkbookReadError(QStringLiteral(
                "This is an older Excel file (.xls) or a password-protected workbook. Open it in Excel, remove any "
                "password and save it as an Excel Workbook (.xlsx), then pick it again."));
        if (!bytes.startsWith(QByteArrayLiteral("PK\x03\x04")))
            throw WorkbookReadError(QStringLiteral("This file is not an Excel workbook (.xlsx)."));

        WorkbookZip zip(bytes, limits);
        WorkbookXmlBounds bounds;
        bounds.maxDepth = limits.maxNesting;
        const auto parse = [&zip, &bounds](int entry, WorkbookXmlHandler &handler) {
            parseWorkbookPart(zip, entry, handler, bounds);
        };

        // The workbook part: the package's office document, else the one the content types name, else where
        // every producer puts it.
        ContentTypesReader types;
        if (const int entry = zip.find(QStringLiteral("[Content_Types].xml")); entry >= 0)
            parse(entry, types);
        QString workbookPart;
        if (const int entry = zip.find(QStringLiteral("_rels/.rels")); entry >= 0) {
            RelationshipsReader packageRels(QString(), zip.name(entry));
            parse(entry, packageRels);
            if (const Relationship *office = packageRels.ofType("/officeDocument"))
                workbookPart = office->target;
        }
        // Each fallback applies when the name found so far is empty and also when it leads to no
        // entry in the zip, so a dangling relationship does not stop the import.
        if (workbookPart.isEmpty() || zip.find(workbookPart) < 0)
            workbookPart = types.partOfType(".main+xml");
        if (workbookPart.isEmpty() || zip.find(workbookPart) < 0)
            workbookPart = QStringLiteral("xl/workbook.xml");
        // Refuses other Office packages, such as text documents, by the type declared for the
        // chosen part. Part names are compared without regard to case, as the packaging format
        // prescribes, and a part with no declared type is let through. "ms-excel" covers the
        // macro-enabled and similar workbook types.
        for (const auto &[part, type] : types.overrides)
            if (part.compare(workbookPart, Qt::CaseInsensitive) == 0 && !type.contains(QLatin1String("spreadsheetml"))
                && !type.contains(QLatin1String("ms-excel")))
                throw WorkbookReadError(QStringLiteral("This file is not an Excel workbook (.xlsx)."));
        const int workbookEntry = zip.find(workbookPart);
        if (workbookEntry < 0)
            throw WorkbookReadError(
                QStringLiteral("The file has no workbook part (xl/workbook.xml), so it is not an Excel workbook."));
        WorkbookPartReader workbook(zip.name(workbookEntry), limits.maxEntries);
        parse(workbookEntry, workbook);
        if (workbook.sheets.empty())
            throw WorkbookReadError(QStringLiteral("The workbook has no sheets."));

        RelationshipsReader rels(workbookPart, relationshipsOf(workbookPart));
        if (const int entry = zip.find(relationshipsOf(workbookPart)); entry >= 0)
            parse(entry, rels);

        // The worksheets in workbook order (chart and dialog sheets hold no cells to import).
        Workbook book;
        std::vector<int> sheetEntries;
        for (const SheetEntry &s : workbook.sheets) {
            const Relationship *r = rels.withId(s.relationshipId);
            // A sheet is left out only when its relationship says that it is another kind. One
            // with no relationship or no entry stops the import instead, so that a lost worksheet
            // does not go unnoticed.
            if (r && !r->type.endsWith(QLatin1String("/worksheet")))
                continue;
            const int entry = r ? zip.find(r->target) : -1;
            if (entry < 0)
                throw WorkbookReadError(
                    QStringLiteral("The workbook is damaged: the part of its sheet '%1' is missing.").arg(s.name));
            WorkbookSheet sheet;
            sheet.name = s.name;
            // The index passed counts only the worksheets: in a workbook with Data, a chart sheet
            // and Totals, Totals is 1. Sheets not kept stay in the book with their names but no
            // rows, and sheetEntries must grow in step with book.sheets.
            sheet.loaded = !options.keepSheet || options.keepSheet(s.name, int(book.sheets.size()));
            book.sheets.push_back(std::move(sheet));
            sheetEntries.push_back(entry);
        }
        if (book.sheets.empty())
            throw WorkbookReadError(QStringLiteral("The workbook has no sheets."));

        const bool anyKept =
            std::any_of(book.sheets.begin(), book.sheets.end(), [](const WorkbookSheet &s) { return s.loaded; });
        std::optional<StylesReader> styles;
        std::optional<SharedStrings> strings;
        // Styles and shared strings can be large and only the cells need them, so they are not
        // parsed when no sheet is kept.
        if (anyKept) {
            const Relationship *r = rels.ofType("/styles");
            const int entry = zip.find(r ? r->target : QStringLiteral("xl/styles.xml"));
            if (entry >= 0) {
                styles.emplace(zip.name(entry));
                parse(entry, *styles);
            }
            const Relationship *s = rels.ofType("/sharedStrings");
            QString part = s ? s->target : types.partOfType("sharedStrings+xml");
            if (part.isEmpty())
                part = QStringLiteral("xl/sharedStrings.xml");
            if (const int stringsEntry = zip.find(part); stringsEntry >= 0) {
                strings.emplace(limits);
                parse(stringsEntry, *strings);
            }
        }

        // Built once for all sheets, so the format decisions and cached texts carry over from one
        // to the next. It points into `styles`, which must therefore be parsed before this line
        // and not replaced after it.
        NumberReader numbers(styles ? &*styles : nullptr,
                             workbook.date1904 ? DateSystem::From1904 : DateSystem::From1900);
        ReadState state{limits};
        for (std::size_t i = 0; i < book.sheets.size(); ++i) {
            if (!book.sheets[i].loaded)
                continue;
            // The sheet is filled in place through a reference, so book.sheets must not grow from
            // here on. finish() has to follow the parse, since until then rows may be unsorted and
            // merges not applied.
            SheetReader sheet(book.sheets[i], state, strings ? &*strings : nullptr, numbers);
            parse(sheetEntries[i], sheet);
            sheet.finish(book.cellProblems);
        }
        if (state.unlistedProblems > 0)
            book.cellProblems
                << QStringLiteral("%1 more cells could not be read (read as blank).").arg(state.unlistedProblems);
        zip.checkUnread();
        return book;
    }
};

} // namespace xlsx_reader_detail

// The only function outside the detail namespace, so callers see just the WorkbookReader
// interface. The reader has no fields of its own and read() keeps its state in locals, so one
// reader can be used for any number of files.
std::unique_ptr<WorkbookReader> makeWorkbookReader()
{
    using namespace xlsx_reader_detail;
    return std::make_unique<XlsxWorkbookReader>();
}
