/*
 * Filters, describes and checks client data with functions that keep nothing about a client
 * between calls. Typed text passes through one of two readers, for decimals or whole numbers, and
 * the error checks answer with an empty string when the text is acceptable. A blank is acceptable
 * for a radius, and for a coordinate whose partner is blank too, but not for a staff count. The
 * outcome of a save is turned into a single message.
 */
#include "app/services/core/client_rules.h"

#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/scheduling_rules.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace clientrules {

const QStringList &groupChoices()
{
    return SchedulingRuleCatalog::clientGroupCategories();
}

bool matchesFilters(const ServiceUserModel &client, const QString &search, const std::optional<QString> &group)
{
    if (!search.isEmpty() && !client.name().toLower().contains(search.toLower()))
        return false;
    return !group || client.group() == *group;
}

quint32 oneAtATimeHash(const QString &text)
{
    // The sum relies on unsigned 32-bit arithmetic: overflow wraps and right shifts bring in
    // zeros. A signed or wider type, or another order of steps, would give locations different
    // colours.
    quint32 h = 0;
    for (const QChar c : text) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h == 0 ? 1 : h;
}

std::optional<int> locationTintIndex(const QString &location)
{
    // Trimming and lower-casing come before the hash so that " Leeds" and "leeds" share one tint.
    const QString key = location.trimmed().toLower();
    if (key.isEmpty())
        return std::nullopt;
    // The unsigned modulus keeps the index within 0 to 5 even for hashes above the int range.
    return int(oneAtATimeHash(key) % 6u);
}

quint32 locationTintArgb(int index)
{
    static constexpr std::array<quint32, 6> tints = {0xFFBBDEFB, 0xFFE1BEE7, 0xFFC8E6C9,
                                                     0xFFFFE0B2, 0xFFB2EBF2, 0xFFF8BBD0};
    // The double modulus accepts any int. For -1, the first remainder is -1, adding 6 gives 5, and
    // the tint is the last one; 6 wraps round to 0.
    return tints[std::size_t(((index % 6) + 6) % 6)];
}

QString avatarText(const ServiceUserModel &client)
{
    if (!client.initials().isEmpty())
        return client.initials();
    if (!client.name().isEmpty())
        return client.name().left(1);
    return u"?"_s;
}

QString shiftSummary(const ServiceUserModel &client, const QList<ShiftPattern> &patterns, const QString &separator)
{
    QHash<QString, QString> names;
    for (const ShiftPattern &p : patterns)
        names.insert(p.id(), p.name());
    return shiftSummary(client, patterns, names, separator);
}

QString shiftSummary(const ServiceUserModel &client, const QList<ShiftPattern> &patterns,
                     const QHash<QString, QString> &patternNames, const QString &separator)
{
    // The migrated requirements are used for this text alone; the client passed in is const and
    // stays as it was.
    const QMap<QString, int> staffing =
        client.needsLegacyStaffingMigration()
            ? client.migrateLegacyStaffingRequirements(patterns).shiftStaffingRequirements()
            : client.shiftStaffingRequirements();
    if (staffing.isEmpty())
        return u"No shifts assigned"_s;
    QStringList parts;
    // The map runs in order of pattern id, so the parts do too, whatever the order of the pattern
    // list. A part looks like "Early(2)".
    for (auto it = staffing.cbegin(); it != staffing.cend(); ++it)
        parts << patternNames.value(it.key(), it.key()) + u'(' + QString::number(it.value()) + u')';
    return parts.join(separator);
}

QString filterDescription(const QString &search, const std::optional<QString> &group)
{
    QStringList parts;
    const QString trimmed = search.trimmed();
    if (!trimmed.isEmpty())
        parts << u"search \""_s + trimmed + u'"';
    if (group)
        parts << u"group "_s + *group;
    return parts.join(u", "_s);
}

QString printSubtitle(const QString &countedClients, const QString &description)
{
    return description.isEmpty() ? countedClients : countedClients + u" \u00b7 filtered by "_s + description;
}

QString printFileName(const QString &plural, const QDate &day)
{
    static const QRegularExpression spaces(u"\\s+"_s);
    // The replacement edits its string in place, hence the copy of the word. "Young people" on 5
    // March 2026 gives "Young_people_20260305.pdf".
    return QString(plural).replace(spaces, u"_"_s) + u'_' + day.toString(u"yyyyMMdd"_s) + u".pdf"_s;
}

std::optional<double> readDecimal(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // Qt reads "inf" and "nan" as successful conversions, so the success flag alone would let them
    // through.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString coordinatePairError(const QString &text, const QString &otherText, const QString &name)
{
    // Just the blank field of a half-filled pair gets this message, which puts it where the typing
    // is needed.
    if (text.trimmed().isEmpty() && !otherText.trimmed().isEmpty())
        return u"Enter a "_s + name + u" too, or clear both to remove the geofence"_s;
    return {};
}

QString coordinateRangeError(const QString &text, bool longitude)
{
    if (text.trimmed().isEmpty())
        return {};
    const double limit = longitude ? 180.0 : 90.0;
    const std::optional<double> value = readDecimal(text);
    // Both limits are included: a latitude of 90 passes and 90.1 does not. Text that is not a
    // number gets the same message as one out of range.
    if (value && *value >= -limit && *value <= limit)
        return {};
    return longitude ? u"Must be -180 to 180"_s : u"Must be -90 to 90"_s;
}

QString coordinateError(const QString &text, const QString &otherText, bool longitude)
{
    const QString pair = coordinatePairError(text, otherText, longitude ? u"longitude"_s : u"latitude"_s);
    // The two errors cannot meet, since the pair error needs a blank field and the range error a
    // filled one.
    return pair.isEmpty() ? coordinateRangeError(text, longitude) : pair;
}

std::optional<int> readWholeNumber(const QString &text)
{
    bool ok = false;
    const int value = QLocale::c().toInt(text.trimmed(), &ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString radiusError(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<int> value = readWholeNumber(text);
    // "12.5" and numbers too large for an int fail here, while "0" and "-5" do read as whole
    // numbers and get the range message below.
    if (!value)
        return u"Must be a positive whole number"_s;
    if (*value < 1 || *value > 100000)
        return u"Must be 1\u2013100000 metres"_s;
    return {};
}

std::optional<int> radiusValue(const QString &text)
{
    // Blank text has no radius error either, so an empty error alone does not mean that there is a
    // number.
    if (text.trimmed().isEmpty() || !radiusError(text).isEmpty())
        return std::nullopt;
    return readWholeNumber(text);
}

QString staffCountError(const QString &text)
{
    const std::optional<int> value = readWholeNumber(text);
    // Blank text does not read as a number, so an empty count box is invalid.
    return value && *value >= 1 ? QString() : u"Invalid"_s;
}

QString sixDecimals(double value)
{
    return QString::number(value, 'f', 6);
}

QMap<QString, int> buildShiftStaffingForSave(const QStringList &selected, const QMap<QString, QString> &countTexts)
{
    QMap<QString, int> out;
    for (const QString &id : selected) {
        const auto box = countTexts.constFind(id);
        if (box == countTexts.cend())
            continue;
        // The 1 stands in for unreadable text alone. A typed "0" reads as a number and is stored
        // as 0, so the minimum has to be enforced by staffCountError beforehand.
        out.insert(id, readWholeNumber(*box).value_or(1));
    }
    return out;
}

// The stages are tested in order: sync, move, then ignored parts. The first problem decides the
// message, so an unsynced save says nothing of its move or warnings. A save without a move passes
// the second test because moveDone starts as true.
SaveBar saveBar(const SaveOutcome &o, const QString &clientWord)
{
    const QString head = o.name + u' ' + (o.editing ? u"updated"_s : u"added"_s);
    if (!o.mirrored) {
        // The automatic resolve of the rota screens sends no position and no move: say so.
        if (o.sentWithMirrorOnly)
            return {head + u", but couldn't be synced to Ostrail yet. Re-save to retry."_s, SaveBarKind::warning};
        return {head + u", but couldn't be synced to Ostrail yet \u2014 it will retry automatically."_s,
                SaveBarKind::warning};
    }
    if (!o.moveDone)
        return {head + u", but couldn't be moved to "_s + o.branchName
                    + u" \u2014 it is still at its previous site. Try again from Edit "_s + clientWord + u'.',
                SaveBarKind::warning};
    if (!o.warnings.isEmpty())
        return {head + u", but Ostrail ignored part of it: "_s + o.warnings.join(u' '), SaveBarKind::warning};
    return {head + u" successfully"_s, SaveBarKind::success};
}

} // namespace clientrules
