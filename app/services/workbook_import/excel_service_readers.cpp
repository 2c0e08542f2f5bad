/*
 * Turns the text of workbook cells into typed values, and the names in them into record ids.
 * Sheets and columns are found first by matching words in their titles; the cell readers then trim
 * the text, treat blank as absent, and parse it strictly as a date, number, time, list or yes/no.
 * A cell that can't be read as a date or number adds a sentence to the caller's warnings and
 * yields null or a default, so one bad cell doesn't stop an import, whereas a missing name column
 * throws. Staff, shift patterns and branches are looked up by one normalised form of the name,
 * nameMatchKey, which both sides of a comparison must go through. Results depend on the arguments
 * alone; no state is kept between calls.
 */
#include "app/services/workbook_import/excel_service.h"

#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/services/core/time_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace excel_readers_detail {

// The names Ann and Bo come out as 'Ann', 'Bo' for use inside a message; an empty list gives an
// empty string.
QString quotedJoin(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << u"'"_s + n + u"'"_s;
    return quoted.join(u", "_s);
}

// Narrower than QChar::isDigit, which also accepts digits of other scripts: digitsAt subtracts '0'
// from what passes here, and parsePlainNumber narrows it to char.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

/// Whether the text is a sign (optional), digits with at most one point and a digit on at least one side of
/// it, then an exponent (optional) of "e" or "E", a sign (optional) and digits; nothing else.
bool isPlainDecimal(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype intStart = i;
    while (i < n && isAsciiDigit(text[i]))
        ++i;
    const bool intDigits = i > intStart;
    // With a point, one side may be empty: "5." and ".5" pass, while "." and "+." have no digit at
    // all and are refused. Without a point, the integer digits are required.
    if (i < n && text[i] == u'.') {
        ++i;
        const qsizetype fracStart = i;
        while (i < n && isAsciiDigit(text[i]))
            ++i;
        if (!intDigits && i == fracStart)
            return false;
    } else if (!intDigits) {
        return false;
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        const qsizetype expStart = i;
        while (i < n && isAsciiDigit(text[i]))
            ++i;
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused rather than read
        // as 1.
        if (i == expStart)
            return false;
    }
    // The pattern's "$" also matches before a final line feed; such a text is then refused below all the
    // same, as the number stops short of its end.
    return i == n || (i == n - 1 && text[i] == u'\n');
}

} // namespace excel_readers_detail

WorkbookImportError::WorkbookImportError(const QString &message) : std::runtime_error(message.toStdString()) {}

// Sheet order decides, not word order: the first sheet whose name contains any of the words is
// returned. Only the sheet name is lowered, so the words must be passed in lower case. The result
// points into the workbook passed in and must not outlive it; null means no sheet matched.
const WorkbookSheet *ExcelService::sheetNamed(const Workbook &workbook, const QStringList &words)
{
    for (const WorkbookSheet &sheet : workbook.sheets) {
        const QString lower = sheet.name.toLower();
        for (const QString &word : words)
            if (lower.contains(word))
                return &sheet;
    }
    return nullptr;
}

// The first sheet counts whatever it is called; later ones need one of the word stems in their
// name, so "Training 2026" qualifies through "train".
bool ExcelService::isImportSheet(const QString &name, int index)
{
    if (index == 0)
        return true;
    const QString lower = name.toLower();
    for (const char16_t *word : {u"shift", u"staff", u"client", u"service", u"train"})
        if (lower.contains(QStringView(word)))
            return true;
    return false;
}

// Compares without regard to case or outer spaces. A longer candidate may sit anywhere in the
// header, so "name" also matches "Surname"; findColumn's exclusion list is there to narrow such
// matches.
bool ExcelService::headerMatches(const QString &header, const QString &candidate)
{
    const QString h = header.toLower().trimmed();
    const QString c = candidate.toLower().trimmed();
    // Every string contains the empty string, so a blank candidate would otherwise match any
    // header.
    if (c.isEmpty())
        return false;
    // Candidates of up to three characters must stand as a whole word: "id" matches "Staff ID" but
    // not "Paid". The escape keeps punctuation in the candidate from acting as pattern syntax.
    if (c.size() <= 3 && !c.contains(u' ')) {
        const QRegularExpression word(u"\\b"_s + QRegularExpression::escape(c) + u"\\b"_s);
        return word.match(h).hasMatch();
    }
    return h.contains(c);
}

// Takes the first cell in header order that matches a candidate and no excluded phrase; an
// excluded cell is passed over and the search goes on. With candidate "name" and exclusion
// "client", the headers "Client Name", "Name" give the second. The value returned is the cell's
// own column number, not its position in the list, and -1 means none.
int ExcelService::findColumn(const WorkbookRow &header, const QStringList &candidates, const QStringList &noneOf)
{
    for (const WorkbookCell &cell : header.cells) {
        if (cell.text.trimmed().isEmpty())
            continue;
        const auto matches = [&cell](const QString &c) { return headerMatches(cell.text, c); };
        if (std::any_of(candidates.begin(), candidates.end(), matches)
            && std::none_of(noneOf.begin(), noneOf.end(), matches))
            return cell.column;
    }
    return -1;
}

// Takes the result of findColumn, whose -1 becomes an exception carrying a message worded for the
// user.
void ExcelService::requireNameColumnFound(int columnIndex, const QString &sheetName)
{
    if (columnIndex == -1)
        throw WorkbookImportError(u"Could not find a 'Name' column in the '"_s + sheetName
                                  + u"' sheet. Please check the file matches the template format."_s);
}

// Null, empty and whitespace-only text all become null, so callers have one case for "nothing
// entered"; other text comes back trimmed.
std::optional<QString> ExcelService::blankToNull(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

namespace excel_readers_detail {

/// `count` ASCII digits at `at` read as a number, or -1.
int digitsAt(QStringView t, qsizetype at, qsizetype count)
{
    // Too short a text gives -1 as well, so callers may ask for digits past the end without
    // checking the length first.
    if (at + count > t.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!isAsciiDigit(t[i]))
            return -1;
        // Callers ask for at most four digits, so the value stays within 9999 and can't overflow.
        value = value * 10 + (t[i].unicode() - u'0');
    }
    return value;
}

/// yyyy-MM-dd, then (optional) a "T" or a space and HH:mm, :ss and a fraction of one to nine digits, then
/// (optional) "Z" or an offset of ±HH:mm or ±HHmm; nothing else. `ok` says whether the text had that form
/// (even when its date or time is impossible).
std::optional<QDateTime> isoDateTime(QStringView t, bool &ok)
{
    ok = false;
    const qsizetype n = t.size();
    const int year = digitsAt(t, 0, 4);
    // The length test must come before the two index reads: digitsAt has only shown that four
    // characters exist, and t[7] needs eight.
    if (year < 0 || n < 10 || t[4] != u'-' || t[7] != u'-')
        return std::nullopt;
    const int month = digitsAt(t, 5, 2), day = digitsAt(t, 8, 2);
    if (month < 0 || day < 0)
        return std::nullopt;
    qsizetype i = 10;
    int h = 0, min = 0, sec = 0, ms = 0;
    if (i < n && (t[i] == u'T' || t[i] == u' ')) {
        h = digitsAt(t, i + 1, 2);
        // Hours can't stand alone: "2026-04-30T09" is refused, as a colon and two minute digits
        // must follow.
        if (h < 0 || i + 3 >= n || t[i + 3] != u':')
            return std::nullopt;
        min = digitsAt(t, i + 4, 2);
        if (min < 0)
            return std::nullopt;
        // Steps over the separator, HH, the colon and mm: from 10 to 16, where seconds or a zone
        // may begin.
        i += 6;
        if (i < n && t[i] == u':') {
            sec = digitsAt(t, i + 1, 2);
            if (sec < 0)
                return std::nullopt;
            i += 3;
            if (i < n && t[i] == u'.') {
                const qsizetype from = ++i;
                // Stops after nine digits; a tenth is left unread and makes the end-of-text check
                // below refuse the whole text.
                while (i < n && i - from < 9 && isAsciiDigit(t[i]))
                    ++i;
                if (i == from)
                    return std::nullopt;
                // The first three digits, padded: ".5" is 500 ms.
                for (qsizetype k = 0; k < 3; ++k)
                    ms = ms * 10 + (from + k < i ? t[from + k].unicode() - u'0' : 0);
            }
        }
    }
    enum class Zone { none, utc, offset } zone = Zone::none;
    int offset = 0;
    if (i < n && t[i] == u'Z') {
        zone = Zone::utc;
        ++i;
    } else if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        const int sign = t[i] == u'-' ? -1 : 1;
        const int oh = digitsAt(t, i + 1, 2);
        if (oh < 0)
            return std::nullopt;
        // The colon is optional, so "+0530" and "+05:30" both work, but the minutes are required.
        qsizetype at = i + 3;
        if (at < n && t[at] == u':')
            ++at;
        const int om = digitsAt(t, at, 2);
        if (om < 0)
            return std::nullopt;
        zone = Zone::offset;
        // The offset is in seconds and the sign covers hours and minutes alike: "-05:30" gives -(5
        // * 3600 + 30 * 60) = -19800.
        offset = sign * (oh * 3600 + om * 60);
        i = at + 2;
    }
    if (i != n)
        return std::nullopt;
    // Set before the calendar check, so "2026-02-30" returns null with `ok` true and the caller
    // can tell an impossible date from another format.
    ok = true;
    const QDate date(year, month, day);
    const QTime time(h, min, sec, ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    switch (zone) {
    // A text without a zone is taken as local time on the machine running the import.
    case Zone::none:
        return QDateTime(date, time);
    case Zone::utc:
        return QDateTime(date, time, Qt::UTC);
    case Zone::offset:
        return QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    return std::nullopt;
}

/// d/M/yyyy with one or two digits for the day and the month.
std::optional<QDateTime> dayMonthYear(QStringView t)
{
    // A missing slash gives -1 from indexOf, which the range tests refuse. For "5/12/2026" the
    // slashes are at 1 and 4, leaving 9 - 4 - 1 = 4 characters for the year, and the result is 5
    // December at local midnight.
    const qsizetype first = t.indexOf(u'/');
    if (first < 1 || first > 2)
        return std::nullopt;
    const qsizetype second = t.indexOf(u'/', first + 1);
    if (second - first - 1 < 1 || second - first - 1 > 2 || t.size() - second - 1 != 4)
        return std::nullopt;
    const int day = digitsAt(t, 0, first);
    const int month = digitsAt(t, first + 1, second - first - 1);
    const int year = digitsAt(t, second + 1, 4);
    if (day < 0 || month < 0 || year < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

bool isAscii(QStringView t)
{
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0x80; });
}

/// The same reading by the two patterns, for texts with characters beyond ASCII (whose digits the
/// patterns take as digits too).
std::optional<QDateTime> parseDateByPatterns(const QString &t)
{
    static const QRegularExpression iso(
        u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?(Z|[+-]\\d{2}:?\\d{2})?$"_s);
    // Once this pattern matches, its answer is final: an impossible date or time returns null
    // without trying the other pattern.
    if (const auto m = iso.match(t); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const int h = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
        const int min = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
        const int s = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
        // Padding before the cut makes the fraction milliseconds: "5" becomes "500", and "12345"
        // becomes "1234500", cut to "123".
        const int ms = m.captured(7).isEmpty() ? 0 : QString(m.captured(7) + u"00"_s).left(3).toInt();
        const QTime time(h, min, s, ms);
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        const QString zone = m.captured(8);
        if (zone.isEmpty())
            return QDateTime(date, time);
        if (zone == u"Z"_s)
            return QDateTime(date, time, Qt::UTC);
        // With the colon gone the digits sit at fixed places: "+05:30" becomes "+0530", hours at 1
        // and minutes at 3.
        const QString digits = QString(zone).remove(u':');
        const int offset =
            (digits.mid(1, 2).toInt() * 3600 + digits.mid(3, 2).toInt() * 60) * (digits.startsWith(u'-') ? -1 : 1);
        return QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    static const QRegularExpression dmy(u"^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"_s);
    if (const auto m = dmy.match(t); m.hasMatch()) {
        const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
    }
    return std::nullopt;
}

} // namespace excel_readers_detail

// Tries year-first text, then day/month/year; a slash date is never read as month first. Null
// covers both blank and unreadable text, so parseDateCell rules out blank before calling, to know
// when a warning is due.
std::optional<QDateTime> ExcelService::parseDateString(const std::optional<QString> &text)
{
    using namespace excel_readers_detail;
    if (!text)
        return std::nullopt;
    // A view into the caller's string, not a copy. The parsers count positions from 0, so outer
    // spaces must go first.
    const QStringView t = QStringView(*text).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (!isAscii(t))
        return parseDateByPatterns(t.toString());
    bool isoForm = false;
    // Text in year-first form ends here even when `iso` is empty, since its date or time is then
    // impossible.
    if (auto iso = isoDateTime(t, isoForm); iso || isoForm)
        return iso;
    return dayMonthYear(t);
}

std::optional<QDateTime> ExcelService::parseDateCell(const std::optional<QString> &text, const QString &label,
                                                     int rowNumber, ImportWarnings &warnings)
{
    // The overload below does the reading and the wording; its messages are gathered in a plain
    // list and then passed on, so the text of the warning exists once.
    QStringList worded;
    auto date = parseDateCell(text, label, rowNumber, worded);
    warnings << worded;
    return date;
}

// A blank cell gives null silently; text that can't be read gives null and one warning quoting the
// trimmed text with its row and label.
std::optional<QDateTime> ExcelService::parseDateCell(const std::optional<QString> &text, const QString &label,
                                                     int rowNumber, QStringList &warnings)
{
    const auto trimmed = blankToNull(text);
    if (!trimmed)
        return std::nullopt;
    const auto date = parseDateString(trimmed);
    if (!date)
        warnings << u"Row "_s + QString::number(rowNumber) + u": '"_s + label + u"' could not be read as a date ('"_s
                        + *trimmed + u"') — left blank. Use yyyy-MM-dd (e.g. 2026-04-30) or dd/MM/yyyy."_s;
    return date;
}

// Splits on semicolons only, so "Smith, Ann; Bo;;" gives "Smith, Ann" and "Bo". Order and
// duplicates are kept, and null gives an empty list.
QStringList ExcelService::parseListCell(const std::optional<QString> &text)
{
    QStringList out;
    if (!text)
        return out;
    for (const QString &piece : text->split(u';')) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Anything outside these four words is false, including blank, null and misspellings, and no
// warning is raised.
bool ExcelService::parseYesNo(const std::optional<QString> &text)
{
    const QString t = text.value_or(QString()).trimmed().toLower();
    return t == u"yes"_s || t == u"y"_s || t == u"true"_s || t == u"1"_s;
}

// Expects trimmed text, as a leading space is refused. Null means not a number, which covers
// "1,200" and "12 hrs" too.
std::optional<double> ExcelService::parsePlainNumber(const QString &text)
{
    // A plain decimal in the C locale: sign, digits, one point, exponent. No "nan", "inf" or grouping.
    if (!excel_readers_detail::isPlainDecimal(text))
        return std::nullopt;
    // Only ASCII is left: narrowed on the stack for a usual length.
    char small[64];
    // Holds the characters only when there are more than 64. It is declared out here because
    // `chars` points into it until the parse is finished.
    QByteArray large;
    char *chars = small;
    if (text.size() > qsizetype(sizeof small)) {
        large.resize(text.size());
        chars = large.data();
    }
    for (qsizetype i = 0; i < text.size(); ++i)
        chars[i] = char(text[i].unicode());
    const char *end = chars + text.size();
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over.
    const char *begin = chars + (text.startsWith(u'+') ? 1 : 0);
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    // Refuses values beyond the range of double, such as "1e999", and any parse that stopped
    // before the end of the text.
    if (result.ec == std::errc() && result.ptr == end && std::isfinite(value))
        return value;
    return std::nullopt;
}

// A blank cell takes the default silently; text that isn't a number takes it with a warning naming
// the default used.
double ExcelService::parseNumOrDefault(const std::optional<QString> &text, const QString &label, int rowNumber,
                                       QStringList &warnings, double defaultValue)
{
    const auto trimmed = blankToNull(text);
    if (!trimmed)
        return defaultValue;
    if (const auto value = parsePlainNumber(*trimmed))
        return *value;
    warnings << u"Row "_s + QString::number(rowNumber) + u": '"_s + label + u"' could not be read as a number ('"_s
                    + *trimmed + u"') — used the default of "_s + _trimNum(defaultValue) + u" instead."_s;
    return defaultValue;
}

// The default should be zero or more: it passes through the same check, so a negative one would
// make even a blank cell be reported as negative. With such a default, a cell causes at most one
// warning, either unreadable or negative.
double ExcelService::parseNonNegativeOrDefault(const std::optional<QString> &text, const QString &label, int rowNumber,
                                               QStringList &warnings, double defaultValue)
{
    const double value = parseNumOrDefault(text, label, rowNumber, warnings, defaultValue);
    if (value >= 0)
        return value;
    warnings << u"Row "_s + QString::number(rowNumber) + u": '"_s + label + u"' was negative ("_s
                    + blankToNull(text).value_or(QString()) + u") — used the default of "_s + _trimNum(defaultValue)
                    + u" instead."_s;
    return defaultValue;
}

QString ExcelService::_trimNum(double value)
{
    // Whole numbers are written without a point or exponent: 8.0 gives "8" and 7.5 gives "7.5".
    // Below 1e15 the cast fits qint64 and doubles still hold whole numbers exactly.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> ExcelService::parseTimeString(const std::optional<QString> &text)
{
    // The leading :: picks the free function; without it the name would find this method, which
    // would call itself without end.
    return ::parseTimeString(text);
}

std::optional<QString> ExcelService::timeCell(const WorkbookRow &row, int column)
{
    const WorkbookCell *cell = row.cell(column);
    if (!cell)
        return std::nullopt;
    // A time cell on a full minute is cut directly: "08:30:00" has eight characters and gives
    // "08:30". Other text, including times with seconds other than zero, goes through the parser.
    if (cell->kind == WorkbookCellKind::TimeOfDay && cell->text.size() == 8 && cell->text.endsWith(u":00"_s))
        return cell->text.left(5);
    return parseTimeString(cell->text);
}

// Makes names typed in different programs compare equal: case, outer spaces, curly quotes, long
// dashes, no-break spaces and the ellipsis character are evened out, so "O’Brien " and "o'brien"
// share a key. Repeated spaces inside a name are kept and still tell names apart. The key is for
// comparison, not display.
QString ExcelService::nameMatchKey(const QString &text)
{
    // The marks replaced are all in the Basic Multilingual Plane; a pair of surrogates passes as it is and a
    // lone one reads as the replacement character, as a walk by code point gives it.
    const auto plain = [](char16_t u) { return u < 0xA0 || (u > 0xA0 && u < 0x2010) || (u > 0x2033 && u < 0xD800); };
    // Shortcut for text with nothing to replace. A mark added to the loop below must also be left
    // out of the ranges in `plain`, or text holding it would skip the replacement.
    if (std::all_of(text.begin(), text.end(), [&plain](QChar c) { return plain(c.unicode()); }))
        return text.toLower().trimmed();
    QString out;
    // An ellipsis grows from one character to three, so the two extra leave room for one; more
    // only cost a reallocation.
    out.reserve(text.size() + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
        } else if (QChar::isSurrogate(u)) {
            out += QChar(QChar::ReplacementCharacter);
        } else if (u == 0x00A0) {
            out += u' ';
        } else if (u >= 0x2010 && u <= 0x2015) {
            out += u'-';
        } else if (u == 0x2018 || u == 0x2019 || u == 0x201A || u == 0x201B || u == 0x2032) {
            out += u'\'';
        } else if (u == 0x201C || u == 0x201D || u == 0x201E || u == 0x2033) {
            out += u'"';
        } else if (u == 0x2026) {
            out += u"..."_s;
        } else {
            out += text[i];
        }
    }
    return out.toLower().trimmed();
}

// Each name lands in exactly one of the three lists, in input order, and a name given twice is
// reported twice. Two staff members called Sam Lee make that name ambiguous rather than picking
// one of them. The unknown and ambiguous lists keep the spelling as entered, for use in messages.
StaffNameResolution ExcelService::resolveStaffIds(const QStringList &names, const QList<EmployeeModel> &staff)
{
    // Keeps all ids for a key, not just one, because the count is what separates a match from an
    // ambiguity.
    QHash<QString, QStringList> idsByKey;
    for (const EmployeeModel &e : staff)
        idsByKey[nameMatchKey(e.name())] << e.id();
    StaffNameResolution result;
    for (const QString &name : names) {
        const QStringList ids = idsByKey.value(nameMatchKey(name));
        if (ids.size() == 1)
            result.ids << ids.front();
        else if (ids.isEmpty())
            result.unknown << name;
        else
            result.ambiguous << name;
    }
    return result;
}

// `cellPhrase` lands in mid-sentence, so it should read like "row 7's 'Manager'". Null means there
// is nothing to report.
std::optional<QString> ExcelService::staffNameAmbiguityWarning(const QStringList &ambiguous, const QString &cellPhrase)
{
    if (ambiguous.isEmpty())
        return std::nullopt;
    return u"More than one person in your staff list is called "_s + excel_readers_detail::quotedJoin(ambiguous)
           + u", so "_s + cellPhrase
           + u" could not be matched to one of them and was left unset. Rename them so they can be told apart, or set this by hand."_s;
}

std::optional<QString> ExcelService::_resolveOneStaffName(const std::optional<QString> &text,
                                                          const QList<EmployeeModel> &staff, const QString &label,
                                                          int rowNumber, QStringList &warnings)
{
    const auto name = blankToNull(text);
    if (!name)
        return std::nullopt;
    // One name goes in, so exactly one of the three lists has an entry and the branches below
    // cover every outcome.
    const StaffNameResolution r = resolveStaffIds({*name}, staff);
    if (!r.ids.isEmpty())
        return r.ids.front();
    if (!r.ambiguous.isEmpty()) {
        // The dereference relies on the test just above: the warning is null only for an empty
        // list.
        warnings << *staffNameAmbiguityWarning(r.ambiguous,
                                               u"row "_s + QString::number(rowNumber) + u"'s '"_s + label + u"'"_s);
    } else {
        warnings
            << u"Row "_s + QString::number(rowNumber) + u": '"_s + label + u"' names '"_s + *name
                   + u"', who is not in your staff list — left unset. Import the Staff sheet first, and check the spelling matches."_s;
    }
    return std::nullopt;
}

// The order of `names` is the order of preference: the first with a matching pattern decides.
// Unlike staff and branch lookups, patterns sharing a name are not reported as ambiguous.
std::optional<QString> ExcelService::resolveShiftPatternIdByName(const QList<ShiftPattern> &patterns,
                                                                 const QStringList &names)
{
    QHash<QString, QString> idByKey;
    for (const ShiftPattern &p : patterns)
        idByKey.insert(nameMatchKey(p.name()), p.id()); // a later pattern of the same key wins
    for (const QString &name : names) {
        const auto it = idByKey.constFind(nameMatchKey(name));
        if (it != idByKey.constEnd())
            return *it;
    }
    return std::nullopt;
}

// Adds no warning itself; the second value tells the caller whether no branch or several had the
// name. The id is set only with `matched`.
QPair<std::optional<QString>, BranchNameMatch> ExcelService::resolveBranchIdByName(const QList<SiteModel> &sites,
                                                                                   const QString &name)
{
    const QString key = nameMatchKey(name);
    QStringList ids;
    for (const SiteModel &site : sites)
        if (nameMatchKey(site.name()) == key)
            ids << site.id();
    if (ids.size() == 1)
        return {ids.front(), BranchNameMatch::matched};
    return {std::nullopt, ids.isEmpty() ? BranchNameMatch::unknown : BranchNameMatch::ambiguous};
}

// The first branch flagged as default wins; with none flagged, the first in the list stands in, so
// null means there are no branches at all.
std::optional<SiteModel> ExcelService::_defaultBranch(const QList<SiteModel> &sites)
{
    for (const SiteModel &site : sites)
        if (site.isDefault())
            return site;
    if (sites.isEmpty())
        return std::nullopt;
    return sites.front();
}

QString ExcelService::_branchNameList(const QList<SiteModel> &sites)
{
    QStringList names;
    for (const SiteModel &site : sites)
        names << site.name();
    return excel_readers_detail::quotedJoin(names);
}

// Joins name and day so that the same session compares equal however its name was typed: "Fire
// Safety " on 5 April 2026 gives "fire safety|2026-4-5". Month and day are not zero-padded, so
// build keys here rather than by hand. Invalid dates all give "0-0-0".
QString ExcelService::_trainingSessionKey(const QString &name, const QDate &date)
{
    return nameMatchKey(name) + u"|"_s + QString::number(date.year()) + u"-"_s + QString::number(date.month()) + u"-"_s
           + QString::number(date.day());
}
