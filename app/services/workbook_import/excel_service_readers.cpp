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

QString quotedJoin(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << u"'"_s + n + u"'"_s;
    return quoted.join(u", "_s);
}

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
        if (i == expStart)
            return false;
    }
    // The pattern's "$" also matches before a final line feed; such a text is then refused below all the
    // same, as the number stops short of its end.
    return i == n || (i == n - 1 && text[i] == u'\n');
}

} // namespace excel_readers_detail

WorkbookImportError::WorkbookImportError(const QString &message) : std::runtime_error(message.toStdString()) {}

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

bool ExcelService::headerMatches(const QString &header, const QString &candidate)
{
    const QString h = header.toLower().trimmed();
    const QString c = candidate.toLower().trimmed();
    if (c.isEmpty())
        return false;
    if (c.size() <= 3 && !c.contains(u' ')) {
        const QRegularExpression word(u"\\b"_s + QRegularExpression::escape(c) + u"\\b"_s);
        return word.match(h).hasMatch();
    }
    return h.contains(c);
}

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

void ExcelService::requireNameColumnFound(int columnIndex, const QString &sheetName)
{
    if (columnIndex == -1)
        throw WorkbookImportError(u"Could not find a 'Name' column in the '"_s + sheetName
                                  + u"' sheet. Please check the file matches the template format."_s);
}

std::optional<QString> ExcelService::blankToNull(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QDateTime> ExcelService::parseDateString(const std::optional<QString> &text)
{
    const QString t = text.value_or(QString()).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression iso(
        u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?(Z|[+-]\\d{2}:?\\d{2})?$"_s);
    if (const auto m = iso.match(t); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const int h = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
        const int min = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
        const int s = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
        const int ms = m.captured(7).isEmpty() ? 0 : QString(m.captured(7) + u"00"_s).left(3).toInt();
        const QTime time(h, min, s, ms);
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        const QString zone = m.captured(8);
        if (zone.isEmpty())
            return QDateTime(date, time);
        if (zone == u"Z"_s)
            return QDateTime(date, time, Qt::UTC);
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

bool ExcelService::parseYesNo(const std::optional<QString> &text)
{
    const QString t = text.value_or(QString()).trimmed().toLower();
    return t == u"yes"_s || t == u"y"_s || t == u"true"_s || t == u"1"_s;
}

std::optional<double> ExcelService::parsePlainNumber(const QString &text)
{
    // A plain decimal in the C locale: sign, digits, one point, exponent. No "nan", "inf" or grouping.
    if (!excel_readers_detail::isPlainDecimal(text))
        return std::nullopt;
    const QByteArray latin = text.toLatin1();
    const char *begin = latin.constData() + (latin.startsWith('+') ? 1 : 0);
    double value = 0;
    const auto result = std::from_chars(begin, latin.constData() + latin.size(), value);
    if (result.ec == std::errc() && result.ptr == latin.constData() + latin.size() && std::isfinite(value))
        return value;
    return std::nullopt;
}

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
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> ExcelService::parseTimeString(const std::optional<QString> &text)
{
    return ::parseTimeString(text);
}

std::optional<QString> ExcelService::timeCell(const WorkbookRow &row, int column)
{
    const WorkbookCell *cell = row.cell(column);
    if (!cell)
        return std::nullopt;
    if (cell->kind == WorkbookCellKind::TimeOfDay && cell->text.size() == 8 && cell->text.endsWith(u":00"_s))
        return cell->text.left(5);
    return parseTimeString(cell->text);
}

QString ExcelService::nameMatchKey(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t cp : text.toUcs4()) {
        if (cp == 0x00A0)
            out += u' ';
        else if (cp >= 0x2010 && cp <= 0x2015)
            out += u'-';
        else if (cp == 0x2018 || cp == 0x2019 || cp == 0x201A || cp == 0x201B || cp == 0x2032)
            out += u'\'';
        else if (cp == 0x201C || cp == 0x201D || cp == 0x201E || cp == 0x2033)
            out += u'"';
        else if (cp == 0x2026)
            out += u"..."_s;
        else
            out += QString::fromUcs4(&cp, 1);
    }
    return out.toLower().trimmed();
}

StaffNameResolution ExcelService::resolveStaffIds(const QStringList &names, const QList<EmployeeModel> &staff)
{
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
    const StaffNameResolution r = resolveStaffIds({*name}, staff);
    if (!r.ids.isEmpty())
        return r.ids.front();
    if (!r.ambiguous.isEmpty()) {
        warnings << *staffNameAmbiguityWarning(r.ambiguous,
                                               u"row "_s + QString::number(rowNumber) + u"'s '"_s + label + u"'"_s);
    } else {
        warnings
            << u"Row "_s + QString::number(rowNumber) + u": '"_s + label + u"' names '"_s + *name
                   + u"', who is not in your staff list — left unset. Import the Staff sheet first, and check the spelling matches."_s;
    }
    return std::nullopt;
}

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

QString ExcelService::_trainingSessionKey(const QString &name, const QDate &date)
{
    return nameMatchKey(name) + u"|"_s + QString::number(date.year()) + u"-"_s + QString::number(date.month()) + u"-"_s
           + QString::number(date.day());
}
