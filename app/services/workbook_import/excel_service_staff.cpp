// The staff sheet: its readers, the sheet reading and the import that creates the new people.
#include "app/services/workbook_import/excel_service.h"

#include "app/base/app_clock.h"
#include "app/models/leave/annual_leave_record.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/asc_wds_record.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "app/services/logger_service.h"
#include "app/services/workbook_import/workbook_columns.h"
#include "app/services/workbook_import/workbook_import_backend.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <string_view>

using namespace Qt::StringLiterals;

namespace excel_staff_detail {

QString rowText(int n)
{
    // Used both by the warnings built from a kind and by those worded on the spot, so each
    // row-based message names its row in the same form, such as "Row 7". The number is the one the
    // workbook row carries, not an index into the list of rows.
    return u"Row "_s + QString::number(n);
}

/// Lower-cased, with every run of white space, "_" and "-" taken out. White space is the ASCII tab, line
/// feed, vertical tab, form feed, carriage return and space.
QString normalisedChoice(const QString &text)
{
    // Both sides of a comparison must go through this function for it to mean anything. "Zero
    // Hours", "zero-hours" and "ZERO_HOURS" all become "zerohours". Characters outside the listed
    // set stay, so a non-breaking space still makes a text different.
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        if (u != u' ' && (u < 0x09 || u > 0x0D) && u != u'_' && u != u'-')
            out += c;
    }
    return out;
}

// These spellings are what contractStatus() hands back when the typed text matches apart from
// letter case, and they are also printed in the warning as the valid values. A status added here
// is therefore accepted and listed at once.
const QStringList kContractStatuses{u"Active"_s, u"Expired"_s, u"Suspended"_s, u"Notice Period"_s};

const QList<QPair<QString, QString>> &importEmploymentTypes()
{
    // Pairs of stored code and shown label, in the order the warning lists them. The code goes
    // into the staff record; the label is matched and displayed.
    static const QList<QPair<QString, QString>> types{
        {u"permanent"_s, u"Permanent"_s}, {u"fixed_term"_s, u"Fixed-term"_s}, {u"zero_hours"_s, u"Zero-hours"_s},
        {u"low_hours"_s, u"Low-hours"_s}, {u"agency"_s, u"Agency"_s},         {u"bank"_s, u"Bank"_s},
        {u"casual"_s, u"Casual"_s},
    };
    return types;
}

// Codes alone: workerLeaveTypeTable() pairs each with its label from workerLeaveTypeLabel(), so an
// imported sheet is matched against the same labels the rest of the app gets from that function.
const QStringList kWorkerLeaveTypes{u"regular"_s, u"irregular_hours"_s, u"part_year"_s};

// Ends each shared email or mobile warning. It opens with a space and a dash because callers
// append it straight after the other person's quoted name.
QString sharedEnding()
{
    return u" — they may be the same person entered twice. They WERE still imported; check both records and delete one if that was a mistake."_s;
}

int dataRows(const WorkbookSheet *sheet)
{
    // The first row is the header and is not counted, so a sheet of 13 rows gives 12. A null
    // sheet, an empty one and one with a header alone all give 0, which lets callers use the
    // result as a progress total without checks of their own.
    return sheet && sheet->rows.size() > 1 ? int(sheet->rows.size()) - 1 : 0;
}

/// A choice column's values (code, label) with both normalised once, and its labels joined for the warning.
struct ChoiceTable
{
    struct Entry
    {
        QString code, normalisedCode, normalisedLabel;
    };
    QList<Entry> entries;
    QString labels;

    // The codes and labels are normalised here once, so match() has to normalise just the cell.
    // The order of `choices` is kept, and it decides both the order of the labels in the warning
    // and which entry wins if two normalise alike.
    explicit ChoiceTable(const QList<QPair<QString, QString>> &choices)
    {
        QStringList all;
        for (const auto &[code, label] : choices) {
            entries.append({code, normalisedChoice(code), normalisedChoice(label)});
            all << label;
        }
        labels = all.join(u", "_s);
    }
    /// The code of the first choice whose code or label reads as `cell` once normalised.
    std::optional<QString> match(const QString &cell) const
    {
        // A cell such as "Fixed term" becomes "fixedterm", which equals the normalised code of
        // "fixed_term", and that stored code is returned. Nothing is returned when no entry fits;
        // the warning is left to the caller, which knows the row.
        const QString normalised = normalisedChoice(cell);
        for (const Entry &e : entries)
            if (normalised == e.normalisedCode || normalised == e.normalisedLabel)
                return e.code;
        return std::nullopt;
    }
};

const ChoiceTable &employmentTypeTable()
{
    // Built on first use and kept for the life of the program. ChoiceCache holds a reference to
    // it, so it has to stay a static rather than become a value returned by copy.
    static const ChoiceTable table(importEmploymentTypes());
    return table;
}

const ChoiceTable &workerLeaveTypeTable()
{
    static const ChoiceTable table([] {
        QList<QPair<QString, QString>> choices;
        for (const QString &code : kWorkerLeaveTypes)
            choices.append({code, workerLeaveTypeLabel(code)});
        return choices;
    }());
    return table;
}

/// The workforce data set columns by field key, and each fixed-choice column's codes by lower-cased label.
struct AscWdsTables
{
    QHash<QString, const AscWdsColumn *> columns;
    QHash<QString, QMap<QString, QString>> choicesByLabel;

    static const AscWdsTables &instance()
    {
        // Built once, on the first call. The hash stores addresses of the entries of
        // ascWdsColumns(), so it depends on that list staying in place for as long as these tables
        // are used.
        static const AscWdsTables tables = [] {
            AscWdsTables t;
            for (const AscWdsColumn &c : ascWdsColumns()) {
                // If two columns carry the same field key, the first one stands. A plain insert
                // would let the last one replace it.
                if (!t.columns.contains(c.fieldKey))
                    t.columns.insert(c.fieldKey, &c);
                if (c.kind == AscWdsColumnKind::fixedChoice)
                    t.choicesByLabel.insert(c.fieldKey, ascWdsChoiceByLabel(c.fieldKey));
            }
            return t;
        }();
        return tables;
    }
};

/// Reads workforce data set cells against one set of code tables, each table indexed on first use.
class AscWdsCellReader
{
public:
    // The code tables are held by reference and read later, when a column is first met, so `codes`
    // must outlive the reader. `today` is passed in rather than asked for, which gives one sheet a
    // single upper limit for years.
    AscWdsCellReader(const AscWdsReference &codes, const QDate &today) : m_codes(codes), m_today(today) {}

    /// `trimmed` is the cell's trimmed, non-empty text.
    DocValue read(const AscWdsColumn &column, const QString &trimmed)
    {
        // Labels and yes/no words are compared in lower case. Codes of a code list are compared as
        // typed, through `trimmed`, so their letter case counts.
        const QString lower = trimmed.toLower();
        switch (column.kind) {
        case AscWdsColumnKind::codeList: {
            // In option order, the first option whose code is the text or whose label reads as it.
            const CodeTable &table = codeTable(column.fieldKey);
            const qsizetype byCode = table.byCode.value(trimmed, -1);
            const qsizetype byLabel = table.byLabel.value(lower, -1);
            // Minus one stands for "not found". When both lookups hit, the lower index wins: a
            // text that is the code of option 5 and the label of option 2 gives the code of option
            // 2. When one hit is missing the other is taken, and with neither the result stays
            // negative and reads as null.
            const qsizetype first = byCode < 0 ? byLabel : byLabel < 0 ? byCode : std::min(byCode, byLabel);
            return first < 0 ? DocValue() : DocValue(table.options[first].code);
        }
        case AscWdsColumnKind::fixedChoice: {
            const auto &tables = AscWdsTables::instance();
            const auto known = tables.choicesByLabel.constFind(column.fieldKey);
            // Falls back to building the label map on the spot when the field is not in the shared
            // tables, so the reader does not depend on the column having been indexed as a fixed
            // choice.
            const QMap<QString, QString> byLabel =
                known != tables.choicesByLabel.constEnd() ? *known : ascWdsChoiceByLabel(column.fieldKey);
            // Labels are tried before codes, so if a text is the label of one choice and the code
            // of another, the label decides.
            if (const auto it = byLabel.constFind(lower); it != byLabel.constEnd())
                return DocValue(*it);
            for (const AscWdsChoice &choice : ascWdsFixedChoices(column.fieldKey))
                if (choice.code == lower)
                    return DocValue(choice.code);
            return DocValue();
        }
        case AscWdsColumnKind::year: {
            const auto value = ExcelService::parsePlainNumber(trimmed);
            // The text may be any plain number, but it must be whole and lie from 1900 to the
            // current year, both included. With today in 2026, "2026" is read and "2027" and
            // "2019.5" give null.
            if (!value || *value != std::trunc(*value) || *value < 1900 || *value > m_today.year())
                return DocValue();
            return DocValue(qint64(*value));
        }
        case AscWdsColumnKind::yesNo:
            // The same four words for yes as in isYes(), but here a text that is neither yes nor
            // no gives null, so the caller can warn about it. isYes() treats such a text as no.
            if (lower == u"yes"_s || lower == u"y"_s || lower == u"true"_s || lower == u"1"_s)
                return DocValue(true);
            if (lower == u"no"_s || lower == u"n"_s || lower == u"false"_s || lower == u"0"_s)
                return DocValue(false);
            return DocValue();
        }
        return DocValue();
    }

private:
    // Indexes into `options` rather than copies of the codes, because read() has to compare the
    // positions of a code hit and a label hit to keep option order.
    struct CodeTable
    {
        QList<AscWdsOption> options;
        QHash<QString, qsizetype> byCode;  ///< each code's first option
        QHash<QString, qsizetype> byLabel; ///< each lower-cased label's first option
    };

    // Returns a reference into m_tables, which a later insert may move. read() uses it up before
    // it asks for another table; do not keep it across a second call.
    const CodeTable &codeTable(const QString &fieldKey)
    {
        if (const auto it = m_tables.constFind(fieldKey); it != m_tables.constEnd())
            return *it;
        CodeTable table;
        table.options = m_codes.optionsFor(fieldKey);
        for (qsizetype i = 0; i < table.options.size(); ++i) {
            // The first option keeps its place when a code occurs twice, and the label index below
            // follows the same rule. read() relies on this to find the earliest option that fits.
            if (!table.byCode.contains(table.options[i].code))
                table.byCode.insert(table.options[i].code, i);
            const QString label = table.options[i].label.toLower();
            if (!table.byLabel.contains(label))
                table.byLabel.insert(label, i);
        }
        return *m_tables.insert(fieldKey, std::move(table));
    }

    const AscWdsReference &m_codes;
    QDate m_today;
    QHash<QString, CodeTable> m_tables;
};

} // namespace excel_staff_detail

// --- the warnings' words -------------------------------------------------------------------------------

QString ImportWarning::text() const
{
    // A warning holds its texts packed into `a` and `split`, and the sentence is put together here
    // on demand. For a changed username, `a` is the typed name and `split` the number added:
    // "anna" and 3 give "anna3". For groups, `split` is where the person's name ends and the raw
    // cell text begins. Code that fills these fields must pack them the same way.
    switch (kind) {
    case ImportWarningKind::usernameChanged:
        return importWarningText(row, kind, field, a, a + QString::number(split));
    case ImportWarningKind::groupsUnscheduled:
        return importWarningText(row, kind, field, a.left(split), a.mid(split));
    case ImportWarningKind::holidaysNotDates:
        return importWarningText(row, kind, field, {}, a);
    default:
        return importWarningText(row, kind, field, a, {});
    }
}

// What `a` and `b` mean depends on the kind: mostly `a` is the text typed in the cell, but it is
// the sheet's name for a skipped row and the person's name for one that was not imported. The
// wording of several kinds is repeated in the public readers further down, which return plain
// strings, so a change has to be made in both places.
QString importWarningText(int row, ImportWarningKind kind, ImportWarningField field, const QString &a, const QString &b)
{
    using namespace excel_staff_detail;
    const QString rn = rowText(row);
    const QString label = importWarningLabel(field);
    switch (kind) {
    case ImportWarningKind::worded:
        // The text is already a whole sentence. No row prefix is added, so a warning of this kind
        // has to name its row itself if it concerns one.
        return a;
    case ImportWarningKind::skippedNoName:
        return rn + u": skipped — it has data in it but no name in the '"_s + a + u"' sheet's Name column."_s;
    case ImportWarningKind::hoursBlank:
        return rn + u": 'Contract Hours' is required but was blank"_s;
    case ImportWarningKind::hoursNotNumber:
        return rn + u": 'Contract Hours' could not be read as a number ('"_s + a
               + u"') — enter a number of hours, e.g. 37.5"_s;
    case ImportWarningKind::hoursNegative:
        return rn + u": 'Contract Hours' cannot be negative ("_s + a + u")"_s;
    case ImportWarningKind::hoursOverWeek:
        return rn + u": 'Contract Hours' was "_s + a + u" — a week has only 168 hours"_s;
    case ImportWarningKind::notImportedSeeAbove:
        return rn + u": '"_s + a + u"' was NOT imported (see above)."_s;
    case ImportWarningKind::numberDefault:
        // The default shown comes from importWarningDefault(), while the default used is the
        // number passed to nonNegativeOrDefault(). The two must be changed together, or the
        // message names a value the record did not get.
        return rn + u": '"_s + label + u"' could not be read as a number ('"_s + a + u"') — used the default of "_s
               + importWarningDefault(field) + u" instead."_s;
    case ImportWarningKind::numberNegativeDefault:
        return rn + u": '"_s + label + u"' was negative ("_s + a + u") — used the default of "_s
               + importWarningDefault(field) + u" instead."_s;
    case ImportWarningKind::locationRetired:
        return rn
               + u": the Location column is no longer used — staff are assigned to a branch through the Site column instead. '"_s
               + a + u"' was ignored."_s;
    case ImportWarningKind::contractStatusUnknown:
        return rn + u": unrecognized Contract Status '"_s + a
               + u"' — imported as written, and treated as schedulable. Valid values: "_s
               + kContractStatuses.join(u", "_s);
    case ImportWarningKind::dateUnreadable:
        return rn + u": '"_s + label + u"' could not be read as a date ('"_s + a
               + u"') — left blank. Use yyyy-MM-dd (e.g. 2026-04-30) or dd/MM/yyyy."_s;
    case ImportWarningKind::groupsUnscheduled: {
        // The cell is split again and filtered with the same test that raised the warning in
        // parseStaffSheet(). Keep the two alike: if they differed, the list printed here could be
        // empty or name groups that do match.
        QStringList unscheduled;
        for (const QString &g : ExcelService::parseListCell(b))
            if (!SchedulingRuleCatalog::isClientGroupCategory(g))
                unscheduled << g;
        return rn + u" ('"_s + a
               + u"'): these Groups are not categories this app schedules by and will not be used for Group matching: "_s
               + unscheduled.join(u", "_s) + u"."_s;
    }
    case ImportWarningKind::holidaysNotDates: {
        // The raw cell is parsed a second time to find the pieces at fault. For "2026-12-25;
        // Christmas" the first piece is a date and is kept on the record, so "Christmas" alone is
        // listed here.
        QStringList notDates;
        for (const QString &piece : ExcelService::parseListCell(b))
            if (!ExcelService::parseDateString(piece))
                notDates << piece;
        return rn + u": 'Holiday Dates' entries that are not dates were left out: "_s + notDates.join(u", "_s)
               + u". Use yyyy-MM-dd, separated with \";\"."_s;
    }
    case ImportWarningKind::payNotNumber:
        return rn + u": '"_s + label + u"' could not be read as a number ('"_s + a
               + u"') — left blank, so this person is on the organisation default. Enter a plain number, e.g. 12.50 (no currency symbol)."_s;
    case ImportWarningKind::payNegative:
        return rn + u": '"_s + label + u"' was negative ("_s + a
               + u") — left blank, so this person is on the organisation default."_s;
    case ImportWarningKind::workerLeaveTypeUnknown:
        return rn + u": unrecognised Worker Leave Type '"_s + a + u"' — left unset (valid values: "_s
               + workerLeaveTypeTable().labels + u")"_s;
    case ImportWarningKind::employmentTypeUnknown:
        return rn + u": unrecognized Employment Type '"_s + a + u"' — left unset (valid values: "_s
               + employmentTypeTable().labels + u")"_s;
    case ImportWarningKind::usernameChanged:
        return rn + u": username '"_s + a + u"' already used — changed to '"_s + b + u"'"_s;
    case ImportWarningKind::ascWdsNotRecognised:
        return rn + u": '"_s + a + u"' is not a recognised "_s + label
               + u" — left blank. Pick a value from the \"Skills for Care Codes\" sheet, or set it on the staff member's Skills for Care record in the app."_s;
    }
    return a;
}

namespace excel_staff_detail {

/// The cell's text trimmed, or nothing when it is missing or blank; shares the cell's text when there is
/// nothing to trim.
std::optional<QString> trimmedCell(const WorkbookRow &row, int column)
{
    // A missing cell and one holding just white space both come back as nothing. The readers below
    // count on this: a present value has at least one character, and they need no test for empty
    // text.
    const WorkbookCell *cell = row.cell(column);
    if (!cell)
        return std::nullopt;
    QString t = cell->text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// Contract hours are the one number without which a person is not imported. Each way of failing
// adds its own warning and returns nothing, and parseStaffSheet() then drops the row. Zero and
// exactly 168 are both accepted; 168 is 7 days of 24 hours.
std::optional<double> requiredHours(const std::optional<QString> &trimmed, int row, ImportWarnings &w)
{
    if (!trimmed) {
        w.add(row, ImportWarningKind::hoursBlank, ImportWarningField::none, {});
        return std::nullopt;
    }
    const auto value = ExcelService::parsePlainNumber(*trimmed);
    if (!value) {
        w.add(row, ImportWarningKind::hoursNotNumber, ImportWarningField::none, *trimmed);
        return std::nullopt;
    }
    if (*value < 0) {
        w.add(row, ImportWarningKind::hoursNegative, ImportWarningField::none, *trimmed);
        return std::nullopt;
    }
    if (*value > 168) {
        w.add(row, ImportWarningKind::hoursOverWeek, ImportWarningField::none, *trimmed);
        return std::nullopt;
    }
    return *value;
}

// Unlike contract hours, a bad pay figure does not stop the row: the field stays empty, which the
// warning describes as being on the organisation default. Zero is a real value here and is kept,
// so an empty result and 0 must not be treated as the same.
std::optional<double> optionalPay(const std::optional<QString> &trimmed, ImportWarningField field, int row,
                                  ImportWarnings &w)
{
    if (!trimmed)
        return std::nullopt;
    const auto value = ExcelService::parsePlainNumber(*trimmed);
    if (!value) {
        w.add(row, ImportWarningKind::payNotNumber, field, *trimmed);
        return std::nullopt;
    }
    if (*value < 0) {
        w.add(row, ImportWarningKind::payNegative, field, *trimmed);
        return std::nullopt;
    }
    return *value;
}

/// A number that is not negative, else the field's default (20 min hours, 48 max hours, 0 days' leave).
double nonNegativeOrDefault(const std::optional<QString> &trimmed, ImportWarningField field, double defaultValue,
                            int row, ImportWarnings &w)
{
    // A blank cell takes the default without a warning; an unreadable or negative one takes the
    // same default with a warning. Zero passes as typed, so minimum hours of "0" stay 0 and do not
    // become 20.
    if (!trimmed)
        return defaultValue;
    const auto value = ExcelService::parsePlainNumber(*trimmed);
    if (!value) {
        w.add(row, ImportWarningKind::numberDefault, field, *trimmed);
        return defaultValue;
    }
    if (*value < 0) {
        w.add(row, ImportWarningKind::numberNegativeDefault, field, *trimmed);
        return defaultValue;
    }
    return *value;
}

QString contractStatus(const std::optional<QString> &trimmed, int row, ImportWarnings &w)
{
    if (!trimmed)
        return u"Active"_s;
    // Letter case is ignored but spacing is not: "notice period" becomes "Notice Period", while
    // "notice-period" is unknown. An unknown status is warned about and kept as typed, so callers
    // can receive a text that is not in kContractStatuses.
    for (const QString &status : kContractStatuses)
        if (trimmed->compare(status, Qt::CaseInsensitive) == 0)
            return status;
    w.add(row, ImportWarningKind::contractStatusUnknown, ImportWarningField::none, *trimmed);
    return *trimmed;
}

std::optional<QDateTime> dateCell(const std::optional<QString> &trimmed, ImportWarningField field, int row,
                                  ImportWarnings &w)
{
    if (!trimmed)
        return std::nullopt;
    // A blank cell gives no date and no warning, and an unreadable one gives no date with a
    // warning. Either way the person is still imported.
    auto date = ExcelService::parseDateString(trimmed);
    if (!date) {
        w.add(row, ImportWarningKind::dateUnreadable, field, *trimmed);
        return date;
    }
    // Birth, start and end are calendar days: the day as written, at local midnight. A workbook's date cell
    // reads as midnight UTC, which west of Greenwich is the evening before.
    return QDateTime(date->date(), QTime(0, 0));
}

/// A choice cell read once per distinct text: a sheet holds few of them, typed again and again.
class ChoiceCache
{
public:
    // The table is kept by reference and has to outlive the cache. The two tables used in this
    // import are function statics, so they do.
    ChoiceCache(const ChoiceTable &table, ImportWarningKind unknown) : m_table(table), m_unknown(unknown) {}

    std::optional<QString> read(const std::optional<QString> &trimmed, int row, ImportWarnings &w)
    {
        if (!trimmed)
            return std::nullopt;
        // The key is the text as typed, so "Bank" and "bank" take two entries with the same code.
        // A text that matches nothing is remembered too, as an empty code, and is then not looked
        // up again.
        auto it = m_seen.constFind(*trimmed);
        if (it == m_seen.constEnd()) {
            const std::optional<QString> code = m_table.match(*trimmed);
            // Once the cache is full, new texts are still matched and answered but no longer
            // stored, which bounds the memory a sheet full of distinct values can take.
            if (m_seen.size() >= kMaxRemembered)
                return remembered(code, *trimmed, row, w);
            it = m_seen.insert(*trimmed, code);
        }
        return remembered(*it, *trimmed, row, w);
    }

private:
    static constexpr qsizetype kMaxRemembered = 4096;
    std::optional<QString> remembered(const std::optional<QString> &code, const QString &trimmed, int row,
                                      ImportWarnings &w) const
    {
        // The warning is raised here and not at the lookup, so each row with an unknown text gets
        // its own warning even when the answer came from the cache.
        if (!code)
            w.add(row, m_unknown, ImportWarningField::none, trimmed);
        return code;
    }

    const ChoiceTable &m_table;
    ImportWarningKind m_unknown;
    QHash<QString, std::optional<QString>> m_seen;
};

/// Whether the trimmed text is yes, y, true or 1 in any letter case (no other letters lower-case to these).
bool isYes(const std::optional<QString> &trimmed)
{
    // "true" is the longest word accepted, so anything above four characters is a no. The limit
    // also keeps the loop below inside the five-character buffer.
    if (!trimmed || trimmed->size() > 4)
        return false;
    char lower[5] = {};
    for (qsizetype i = 0; i < trimmed->size(); ++i) {
        const char16_t u = (*trimmed)[i].unicode();
        // Any character outside ASCII settles the answer as no, and it also keeps the narrowing to
        // char below free of loss.
        if (u >= 0x80)
            return false;
        lower[i] = char(u >= u'A' && u <= u'Z' ? u - u'A' + u'a' : u);
    }
    const std::string_view t(lower, std::size_t(trimmed->size()));
    return t == "yes" || t == "y" || t == "true" || t == "1";
}

} // namespace excel_staff_detail

// --- staff-only readers ---------------------------------------------------------------------------------

std::optional<double> ExcelService::parseRequiredHours(const std::optional<QString> &text, int rowNumber,
                                                       QStringList &warnings)
{
    // Runs the sheet's own reader with a temporary warning list and turns the result into text, so
    // both routes apply the same limits and wording. Warnings are appended; what the caller
    // already had in the list stays.
    ImportWarnings w;
    const auto hours = excel_staff_detail::requiredHours(blankToNull(text), rowNumber, w);
    warnings << w.texts();
    return hours;
}

// Takes the column label as free text where optionalPay() takes a warning field, so it words its
// messages itself. The rules are the same: blank is silent, unreadable or negative warns and gives
// nothing, zero is kept.
std::optional<double> ExcelService::parseOptionalPayCell(const std::optional<QString> &text, const QString &label,
                                                         int rowNumber, QStringList &warnings)
{
    const auto trimmed = blankToNull(text);
    if (!trimmed)
        return std::nullopt;
    const QString prefix = excel_staff_detail::rowText(rowNumber) + u": '"_s + label + u"'"_s;
    const auto value = parsePlainNumber(*trimmed);
    if (!value) {
        warnings
            << prefix + u" could not be read as a number ('"_s + *trimmed
                   + u"') — left blank, so this person is on the organisation default. Enter a plain number, e.g. 12.50 (no currency symbol)."_s;
        return std::nullopt;
    }
    if (*value < 0) {
        warnings << prefix + u" was negative ("_s + *trimmed
                        + u") — left blank, so this person is on the organisation default."_s;
        return std::nullopt;
    }
    return *value;
}

// Same rules as contractStatus() above, for callers that collect plain strings. A new rule for
// statuses has to go into both.
QString ExcelService::parseContractStatus(const std::optional<QString> &text, QStringList &warnings, int rowNumber)
{
    using namespace excel_staff_detail;
    const auto trimmed = blankToNull(text);
    if (!trimmed)
        return u"Active"_s;
    for (const QString &status : kContractStatuses)
        if (trimmed->compare(status, Qt::CaseInsensitive) == 0)
            return status;
    warnings << rowText(rowNumber) + u": unrecognized Contract Status '"_s + *trimmed
                    + u"' — imported as written, and treated as schedulable. Valid values: "_s
                    + kContractStatuses.join(u", "_s);
    return *trimmed;
}

std::optional<QString> ExcelService::parseEmploymentType(const std::optional<QString> &text, QStringList &warnings,
                                                         int rowNumber)
{
    using namespace excel_staff_detail;
    const auto trimmed = blankToNull(text);
    if (!trimmed)
        return std::nullopt;
    const ChoiceTable &types = employmentTypeTable();
    // Matches through the same table as the sheet import, so "Zero Hours" gives "zero_hours" here
    // as well. No cache is used, since this reads one cell at a time.
    if (auto code = types.match(*trimmed))
        return code;
    warnings << rowText(rowNumber) + u": unrecognized Employment Type '"_s + *trimmed
                    + u"' — left unset (valid values: "_s + types.labels + u")"_s;
    return std::nullopt;
}

std::optional<QString> ExcelService::parseWorkerLeaveType(const std::optional<QString> &text, QStringList &warnings,
                                                          int rowNumber)
{
    using namespace excel_staff_detail;
    const auto trimmed = blankToNull(text);
    if (!trimmed)
        return std::nullopt;
    const ChoiceTable &types = workerLeaveTypeTable();
    if (auto code = types.match(*trimmed))
        return code;
    warnings << rowText(rowNumber) + u": unrecognised Worker Leave Type '"_s + *trimmed
                    + u"' — left unset (valid values: "_s + types.labels + u")"_s;
    return std::nullopt;
}

// Gives null for a blank cell, for a field key with no column and for a text that is not
// recognised. No warning is raised, so a caller that needs to tell these apart has to check the
// text itself.
DocValue ExcelService::_parseAscWdsCell(const QString &fieldKey, const std::optional<QString> &text,
                                        const AscWdsReference &codes, const QDate &today)
{
    using namespace excel_staff_detail;
    const auto trimmed = blankToNull(text);
    if (!trimmed)
        return DocValue();
    const AscWdsColumn *column = AscWdsTables::instance().columns.value(fieldKey);
    if (!column)
        return DocValue();
    // A new reader is made for each call, so a code list is indexed again each time.
    // parseStaffSheet() keeps one reader for the whole sheet instead.
    return AscWdsCellReader(codes, today).read(*column, *trimmed);
}

QString ExcelService::emailKey(const std::optional<QString> &email)
{
    // Two addresses that differ in letter case or outer spaces give the same key. A missing
    // address gives an empty key, which callers must leave out, or all people without one would
    // seem to share it.
    return email.value_or(QString()).trimmed().toLower();
}

QString ExcelService::mobileKey(const std::optional<QString> &mobile)
{
    QString digits;
    for (const QChar c : mobile.value_or(QString()))
        if (c >= u'0' && c <= u'9')
            digits += c;
    // Comparing the last nine digits makes the national and international forms of a number meet:
    // "01234 567890" and "+44 1234 567890" both give "234567890". Shorter numbers are compared
    // whole, and a text without digits gives an empty key, which callers skip.
    return digits.size() > 9 ? digits.right(9) : digits;
}

// --- the sheet ------------------------------------------------------------------------------------------

StaffSheetReading ExcelService::parseStaffSheet(const WorkbookSheet &sheet, const AscWdsReference &codes,
                                                const QList<SiteModel> &branches, QHash<QString, QString> &emailOwners,
                                                const QSet<QString> &existingNameKeys,
                                                QHash<QString, QString> &mobileOwners, const QString &sheetName,
                                                QSet<QString> &existingUsernames, const QDate &today)
{
    using namespace excel_staff_detail;
    StaffSheetReading out;
    if (sheet.rows.empty())
        return out;
    const WorkbookRow &header = sheet.rows.front();
    const int nameCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"name");
    const int roleCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"role");
    const int hoursCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"contract_hours");
    const int minCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"min_hours");
    const int maxCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"max_hours");
    const int birthCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"date_of_birth");
    const int startCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"start_date");
    const int locationCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"location");
    const int usernameCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"username");
    const int statusCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"contract_status");
    const int endCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"service_end_date");
    const int groupsCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"assigned_groups");
    const int holidaysCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"holidays");
    const int hourlyCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"hourlyRate");
    const int thresholdCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"overtimeThresholdHours");
    const int multiplierCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"overtimeMultiplier");
    const int overtimeRateCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"overtimeRate");
    const int emailCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"email");
    const int phoneCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"phone");
    const int addressCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"address");
    const int leaveTypeCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"workerLeaveType");
    const int employmentCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"employmentType");
    const int entitlementCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"annualLeaveEntitlement");
    const int leaderCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"is_general_team_leader");
    const int whatsappCol =
        findWorkbookColumn(header, WorkbookSheetKind::staff, u"whatsapp_notifications_enabled_by_admin");
    const int hasWhatsappCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"has_whatsapp");
    const int siteCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"branch");
    std::vector<std::pair<const AscWdsColumn *, int>> ascCols;
    // The position in this list is used later as the index into ascWdsSeen and for
    // ascWdsWarningField(), so it has to keep the order of ascWdsColumns() with one entry for each
    // column, found or not.
    for (const AscWdsColumn &a : ascWdsColumns())
        ascCols.emplace_back(&a, ExcelService::findColumn(header, a.candidates, a.noneOf));
    // Comes before the row loop because a row counts as a person by its name cell. Without that
    // column the loop would have nothing to tell people from blank rows.
    requireNameColumnFound(nameCol, sheetName);
    AscWdsCellReader ascWdsCells(codes, today);
    // Each data set column's answers by typed text: a sheet repeats a few codes over many rows.
    std::vector<QHash<QString, DocValue>> ascWdsSeen(ascCols.size());
    ChoiceCache leaveTypes(workerLeaveTypeTable(), ImportWarningKind::workerLeaveTypeUnknown);
    ChoiceCache employmentTypes(employmentTypeTable(), ImportWarningKind::employmentTypeUnknown);
    // Per lower-cased typed user name, the first number not yet tried after it: the taken names only grow,
    // so a name typed again carries on from there.
    QHash<QString, int> nextUsernameNumber;

    // A Site cell is looked up when there are at least two branches to choose between. With none
    // or one, the typed sites are set aside and summed up in a single warning after the loop.
    const bool branchLookup = branches.size() >= 2;
    QStringList existingNames, earlierNames, sitesAside;
    int blankSites = 0;
    QSet<QString> seenKeys;
    ImportWarnings &w = out.warnings;
    const auto cell = [](const WorkbookRow &row, int column) { return trimmedCell(row, column); };
    const QStringList general{u"General"_s}; // shared by every row without groups
    // The row count less the header is the most that can be built; skipped rows leave some of it
    // unused. The early return above ensures there is at least one row, so this cannot go below
    // zero.
    out.staff.reserve(qsizetype(sheet.rows.size()) - 1);
    out.branchIds.reserve(qsizetype(sheet.rows.size()) - 1);
    for (std::size_t i = 1; i < sheet.rows.size(); ++i) {
        const WorkbookRow &row = sheet.rows[i];
        const int n = row.number;
        const auto name = cell(row, nameCol);
        if (!name) {
            // A wholly blank row passes in silence, while a row with data but no name is reported,
            // since somebody may be missing from the import.
            if (row.hasNonBlankText())
                w.add(n, ImportWarningKind::skippedNoName, ImportWarningField::none, sheetName);
            continue;
        }
        const QString key = nameMatchKey(*name);
        // Tested before any other cell is read, so a person already on the staff list gets no
        // warnings about the rest of the row. The names are gathered for one message at the end.
        if (existingNameKeys.contains(key)) {
            existingNames << *name;
            continue;
        }
        // Taken now but acted on at the end of the row. The key is added to seenKeys once a person
        // is built, so a row dropped for bad hours does not make the next one of that name look
        // like a repeat.
        const bool repeat = seenKeys.contains(key);

        EmployeeModel::Fields f;
        f.name = *name;
        f.role = cell(row, roleCol).value_or(QString());
        // A sheet without the column gives each person 37.5 hours. If the column is there, a blank
        // cell is an error and the row is dropped, with a second warning that names the person.
        if (hoursCol == -1) {
            f.contractHours = 37.5;
        } else {
            const auto hours = requiredHours(cell(row, hoursCol), n, w);
            if (!hours) {
                w.add(n, ImportWarningKind::notImportedSeeAbove, ImportWarningField::none, *name);
                continue;
            }
            f.contractHours = *hours;
        }
        f.minHours = nonNegativeOrDefault(cell(row, minCol), ImportWarningField::minHours, 20, n, w);
        f.maxHours = nonNegativeOrDefault(cell(row, maxCol), ImportWarningField::maxHours, 48, n, w);
        if (const auto location = cell(row, locationCol))
            w.add(n, ImportWarningKind::locationRetired, ImportWarningField::none, *location);
        f.contractStatus = contractStatus(cell(row, statusCol), n, w);
        f.dateOfBirth = dateCell(cell(row, birthCol), ImportWarningField::dateOfBirth, n, w);
        f.startDate = dateCell(cell(row, startCol), ImportWarningField::startDate, n, w);
        f.serviceEndDate = dateCell(cell(row, endCol), ImportWarningField::contractExpiry, n, w);

        const WorkbookCell *groupsCell = row.cell(groupsCol);
        const QStringList groups = groupsCell ? parseListCell(groupsCell->text) : QStringList();
        // An empty list passes all_of, so there is no warning then. That is also why groupsCell
        // can be used here without a null test: a non-empty list can only have come from a cell.
        // Unknown groups are warned about but stay on the record.
        if (!std::all_of(groups.begin(), groups.end(), &SchedulingRuleCatalog::isClientGroupCategory))
            w.add(n, ImportWarningKind::groupsUnscheduled, ImportWarningField::none, *name, groupsCell->text);
        f.assignedGroups = groups.isEmpty() ? general : groups;

        if (const WorkbookCell *holidaysCell = row.cell(holidaysCol)) {
            // One flag for the whole cell, so a cell with three bad entries gives one warning.
            // Good dates are kept whether or not others in the cell fail; the warning's text picks
            // out the bad ones later.
            bool notDates = false;
            for (const QString &piece : parseListCell(holidaysCell->text)) {
                if (const auto date = parseDateString(piece))
                    f.holidays << *date;
                else
                    notDates = true;
            }
            if (notDates)
                w.add(n, ImportWarningKind::holidaysNotDates, ImportWarningField::none, {}, holidaysCell->text);
        }

        f.hourlyRate = optionalPay(cell(row, hourlyCol), ImportWarningField::hourlyRate, n, w);
        f.overtimeThresholdHours = optionalPay(cell(row, thresholdCol), ImportWarningField::overtimeThreshold, n, w);
        f.overtimeMultiplier = optionalPay(cell(row, multiplierCol), ImportWarningField::overtimeMultiplier, n, w);
        f.overtimeRate = optionalPay(cell(row, overtimeRateCol), ImportWarningField::overtimeRate, n, w);
        f.email = cell(row, emailCol);
        f.phone = cell(row, phoneCol);
        f.address = cell(row, addressCol);
        f.workerLeaveType = leaveTypes.read(cell(row, leaveTypeCol), n, w);
        f.employmentType = employmentTypes.read(cell(row, employmentCol), n, w);
        f.annualLeaveEntitlement =
            nonNegativeOrDefault(cell(row, entitlementCol), ImportWarningField::annualLeaveEntitlement, 0, n, w);
        f.isGeneralTeamLeader = isYes(cell(row, leaderCol));
        // With the column present a blank cell means no. With the column absent the field is left
        // alone and keeps the default of the record.
        if (whatsappCol != -1)
            f.whatsappNotificationsEnabledByAdmin = isYes(cell(row, whatsappCol));
        // A blank Has WhatsApp cell is "not stated", not No.
        if (const auto hasWhatsapp = cell(row, hasWhatsappCol))
            f.hasWhatsapp = isYes(hasWhatsapp);

        std::optional<QString> branchId;
        if (const auto site = cell(row, siteCol)) {
            if (branchLookup) {
                // Three outcomes: a match sets the branch, while an unknown name and a name shared
                // by several branches leave the person unassigned, each with its own advice. None
                // of them stops the import.
                const auto [id, match] = resolveBranchIdByName(branches, *site);
                if (match == BranchNameMatch::matched)
                    branchId = id;
                else if (match == BranchNameMatch::unknown)
                    w << rowText(n) + u": '"_s + *name + u"' was imported with no branch — Site '"_s + *site
                             + u"' is not one of your branches. Unassigned staff are offered on every branch, so nobody is hidden. Your branches are: "_s
                             + _branchNameList(branches) + u"."_s;
                else
                    w << rowText(n) + u": '"_s + *name
                             + u"' was imported with no branch — more than one of your branches is called '"_s + *site
                             + u"', so we could not tell which one you meant. Rename one of them on the Sites screen, then set this person's branch from their edit screen."_s;
            } else {
                sitesAside << *site;
            }
        } else if (siteCol != -1 && branchLookup) {
            ++blankSites;
        }

        if (const auto typed = cell(row, usernameCol)) {
            QString username = *typed;
            const QString typedKey = username.toLower();
            // Usernames are compared in lower case but stored as typed. The set holds existing
            // staff and the rows accepted so far, so both kinds of clash are caught here.
            if (existingUsernames.contains(typedKey)) {
                int &next = nextUsernameNumber[typedKey];
                // Numbering starts at 2, as a new entry in the hash is 0. With "anna" and "anna2"
                // taken, k = 2 is refused, k = 3 gives "anna3", and 4 is kept as the start for the
                // next "anna". The loop ends because the set of taken names is finite.
                for (int k = std::max(next, 2);; ++k) {
                    username = *typed + QString::number(k);
                    if (!existingUsernames.contains(typedKey + QString::number(k))) {
                        next = k + 1;
                        break;
                    }
                }
                w.add(n, ImportWarningKind::usernameChanged, ImportWarningField::none, *typed, username);
            }
            // Has to follow the renaming, so that the name actually given is reserved. Leaving it
            // out would let a later row take the same username.
            existingUsernames.insert(username.toLower());
            f.username = username;
        }

        const QString eKey = f.email ? emailKey(f.email) : QString();
        const QString mKey = f.phone ? mobileKey(f.phone) : QString();
        // An empty key maps to the end iterator, which reads as "nobody shares it". The iterators
        // point into the owner tables, so they are used for the warnings before the inserts
        // further down, which may invalidate them.
        const auto emailOwner = eKey.isEmpty() ? emailOwners.constEnd() : emailOwners.constFind(eKey);
        const auto mobileOwner = mKey.isEmpty() ? mobileOwners.constEnd() : mobileOwners.constFind(mKey);
        const bool sharesEmail = emailOwner != emailOwners.constEnd();
        const bool sharesMobile = mobileOwner != mobileOwners.constEnd();
        // When both details lead to the same name, one warning covers them. If the email belongs
        // to one person and the mobile to another, each gets its own warning. The comparison is by
        // name, as that is what the tables hold.
        if (sharesEmail && sharesMobile && *emailOwner == *mobileOwner) {
            w << rowText(n) + u": '"_s + *name + u"' shares an email address ("_s + *f.email
                     + u") and a mobile number ("_s + *f.phone + u") with '"_s + *emailOwner + u"'"_s + sharedEnding();
        } else {
            if (sharesEmail)
                w << rowText(n) + u": '"_s + *name + u"' shares an email address ("_s + *f.email + u") with '"_s
                         + *emailOwner + u"'"_s + sharedEnding();
            if (sharesMobile)
                w << rowText(n) + u": '"_s + *name + u"' shares a mobile number ("_s + *f.phone + u") with '"_s
                         + *mobileOwner + u"'"_s + sharedEnding();
        }
        // The first holder of an address or number stays its owner. If rows 2, 3 and 4 share an
        // email, the warnings for rows 3 and 4 both name the person in row 2.
        if (!eKey.isEmpty() && !sharesEmail)
            emailOwners.insert(eKey, *name);
        if (!mKey.isEmpty() && !sharesMobile)
            mobileOwners.insert(mKey, *name);

        for (std::size_t c = 0; c < ascCols.size(); ++c) {
            const auto &[column, at] = ascCols[c];
            const auto text = cell(row, at);
            if (!text)
                continue;
            DocValue value;
            if (column->kind != AscWdsColumnKind::codeList && column->kind != AscWdsColumnKind::fixedChoice) {
                // A year or a yes/no reads at once: remembering it would cost more than reading it again.
                value = ascWdsCells.read(*column, *text);
            } else {
                // One cache for each column, because the same text can stand for different codes
                // in different columns. Null answers are remembered as well, and the warning below
                // is still raised for each row.
                QHash<QString, DocValue> &seen = ascWdsSeen[c];
                if (const auto known = seen.constFind(*text); known != seen.constEnd()) {
                    value = *known;
                } else {
                    value = ascWdsCells.read(*column, *text);
                    if (seen.size() < 4096)
                        seen.insert(*text, value);
                }
            }
            // An unrecognised answer is warned about and left out of the record; the person is
            // imported with the rest of their answers.
            if (value.isNull())
                w.add(n, ImportWarningKind::ascWdsNotRecognised, ascWdsWarningField(int(c)), *text);
            else
                f.ascWds = f.ascWds.withField(column->fieldKey, value);
        }

        out.staff << EmployeeModel(std::move(f));
        // One entry for each person, empty when there is no branch. Both lists go to
        // createEmployees() side by side, so they must be added to together to keep the same index
        // for the same person.
        out.branchIds << branchId;
        seenKeys.insert(key);
        if (repeat)
            earlierNames << *name;
    }

    if (!existingNames.isEmpty())
        w << QString::number(existingNames.size())
                 + u" row(s) were skipped because someone with the same name is already in your staff list: "_s
                 + existingNames.join(u", "_s)
                 + u". Nothing about those people was changed — edit them individually if their details have moved on."_s;
    // These rows were imported, unlike those in the message above. A name on three rows counts as
    // two here, as the first one is not a repeat.
    if (!earlierNames.isEmpty())
        w << QString::number(earlierNames.size())
                 + u" row(s) name someone an EARLIER row of this sheet already names: "_s + earlierNames.join(u", "_s)
                 + u". All of them were imported, because two people can genuinely share a name — check whether the sheet was pasted in twice, and delete the extra staff member if so."_s;
    if (!branchLookup) {
        if (branches.isEmpty() && !sitesAside.isEmpty()) {
            w << u"The Site column on the Staff sheet was ignored — no branches came back for your organisation, either because it has none yet or because the list could not be read. Everyone was imported unassigned, which means they are offered on every branch. Set each person's branch from their edit screen once your branches are set up."_s;
        } else if (branches.size() == 1) {
            const QString only = nameMatchKey(branches.front().name());
            // With a single branch, a site that names it is no surprise and is not counted. The
            // comparison uses the same key as people's names, and the warning appears if at least
            // one row named another site.
            const auto different = std::count_if(sitesAside.begin(), sitesAside.end(),
                                                 [&only](const QString &s) { return nameMatchKey(s) != only; });
            if (different > 0)
                w << u"The Site column on the Staff sheet was ignored — your organisation has one branch, '"_s
                         + branches.front().name() + u"', so there is nothing to choose. "_s
                         + QString::number(different) + u" row(s) named a different site."_s;
        }
    } else if (blankSites > 0) {
        w << QString::number(blankSites)
                 + u" staff row(s) left Site blank, so they were imported with no branch. That is a perfectly normal state — unassigned staff are offered on every branch rather than none — but if you meant to base them somewhere, set it from their edit screen."_s;
    }
    return out;
}

// --- the import -----------------------------------------------------------------------------------------

void ExcelService::advanceProgress(int &done, int to, int total, const WorkbookImportProgress &progress)
{
    // Moves one step at a time, so a jump from 2 to 5 reports 3, 4 and 5. The count does not go
    // back: if `done` has already reached `to`, nothing is reported. `done` is advanced even
    // without a callback.
    while (done < to) {
        ++done;
        if (progress)
            progress(done, total);
    }
}

std::function<void(int)> ExcelService::progressFrom(int &done, int base, int total, WorkbookImportProgress progress)
{
    // The returned function keeps a reference to `done`, so it must not be called once that
    // variable is gone. Its argument is a running total and not a step: with base 2, a call with 3
    // brings the count to 5.
    return [&done, base, total, progress](int through) { advanceProgress(done, base + through, total, progress); };
}

const WorkbookSheet *ExcelService::staffSheet(const Workbook &workbook)
{
    // Without a sheet found under that name the first sheet is taken, so a workbook with a single
    // sheet under another name still works. Null means the workbook has no sheets, which
    // importEmployeesCounted() accepts.
    if (const WorkbookSheet *sheet = sheetNamed(workbook, {u"staff"_s}))
        return sheet;
    return workbook.sheets.empty() ? nullptr : &workbook.sheets.front();
}

QCoro::Task<SheetImportResult> ExcelService::importEmployees(const Workbook &workbook, WorkbookImportProgress progress)
{
    const WorkbookSheet *sheet = staffSheet(workbook);
    int done = 0;
    // `done` lives in this coroutine's frame and is lent by reference, which holds because the
    // inner task is awaited here. The workbook is also held by reference, so the caller has to
    // keep it alive until the task finishes.
    co_return co_await importEmployeesCounted(sheet, progress, done, excel_staff_detail::dataRows(sheet));
}

// Gathers what the server knows, has parseStaffSheet() build the people, then sends them in one
// call. `done` and `total` belong to the caller, and counting carries on from the value `done` has
// on entry. The sheet is read after several awaits, so it must live until the task ends.
QCoro::Task<SheetImportResult>
ExcelService::importEmployeesCounted(const WorkbookSheet *sheet, WorkbookImportProgress progress, int &done, int total)
{
    SheetImportResult result;
    if (!sheet || sheet->rows.empty())
        co_return result;
    const int rows = excel_staff_detail::dataRows(sheet);
    // Stands outside any try block, so a failure here ends the import. The name, username, email
    // and mobile checks all start from this list, and without it people already on the staff list
    // would be created again.
    const QList<EmployeeModel> existing = co_await m_backend->employees();
    QSet<QString> nameKeys, usernames;
    QHash<QString, QString> emailOwners, mobileOwners;
    for (const EmployeeModel &e : existing) {
        nameKeys.insert(nameMatchKey(e.name()));
        // Lower-cased to agree with the test in parseStaffSheet(). Empty usernames, emails and
        // mobiles are left out, and where two existing people share an email or mobile the first
        // one listed is named as its owner.
        if (const QString u = e.username().trimmed().toLower(); !u.isEmpty())
            usernames.insert(u);
        if (const QString k = emailKey(e.email()); !k.isEmpty() && !emailOwners.contains(k))
            emailOwners.insert(k, e.name());
        if (const QString k = mobileKey(e.phone()); !k.isEmpty() && !mobileOwners.contains(k))
            mobileOwners.insert(k, e.name());
    }
    QList<SiteModel> sites;
    // A failure to load the branches is logged and the list stays empty. The import goes on,
    // people are created unassigned, and any typed sites lead to the warning about ignored sites.
    try {
        sites = co_await m_backend->sites();
    } catch (const std::exception &) {
        qDebug().noquote() << (u"Could not load branches for the staff import: "_s
                               + LoggerService::describeForUser(std::current_exception()));
    }
    AscWdsReference codes;
    // Treated like the branches: on failure `codes` stays as it was made and the staff are still
    // imported, because the data set answers are an addition to the record and not needed to
    // create it.
    try {
        codes = co_await m_backend->ascWdsReference();
    } catch (const std::exception &) {
        qDebug().noquote() << (u"No Skills for Care code tables for this staff import: "_s
                               + LoggerService::describeForUser(std::current_exception()));
    }
    StaffSheetReading reading = parseStaffSheet(*sheet, codes, sites, emailOwners, nameKeys, mobileOwners, sheet->name,
                                                usernames, AppClock::today());
    // Copied before the early return below, so the reasons for skipped rows reach the user even
    // when nobody was built.
    result.warnings = reading.warnings;

    // The rows not built are done at once; each built person once their server steps are.
    const int base = done + rows - int(reading.staff.size());
    advanceProgress(done, base, total, progress);
    if (reading.staff.isEmpty())
        co_return result;
    const std::function<void(int)> pushed = progressFrom(done, base, total, progress);
    const ImportedRecordsOutcome created =
        co_await m_backend->createEmployees(reading.staff, reading.branchIds, pushed);
    // Brings the count to the end of the sheet even if the callback was not called for each
    // person, for example when some could not be created. If it already got there, nothing more is
    // reported.
    advanceProgress(done, base + int(reading.staff.size()), total, progress);
    // The count is what the server step reports as created, which can be lower than the number of
    // people read. Its warnings come after those from reading the sheet.
    result.count = created.created;
    result.warnings << created.warnings;
    co_return result;
}
