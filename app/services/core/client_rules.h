// The rules of the clients register and the client record dialog that need no window: the search and
// group filter, the avatar's text and tint, the shift summary, the printed subtitle and file name, the
// checks of typed coordinates, radius and staff counts, and the bar that says how far a save got.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class ServiceUserModel;
class ShiftPattern;

namespace clientrules {

/// The seven client groups, in the order every picker lists them.
const QStringList &groupChoices();

/// Keeps a client whose name, lower-cased, contains `search` lower-cased (not trimmed), and whose
/// group equals `group` exactly when one is set.
bool matchesFilters(const ServiceUserModel &client, const QString &search, const std::optional<QString> &group);

/// Jenkins' one-at-a-time hash over the UTF-16 code units; 0 counts as 1.
quint32 oneAtATimeHash(const QString &text);
/// Which of the six location colours a location takes (none for a blank location): the trimmed,
/// lower-cased location's hash modulo 6.
std::optional<int> locationTintIndex(const QString &location);
/// ARGB of the six location colours.
quint32 locationTintArgb(int index);

/// The initials, else the first character of the name, else "?".
QString avatarText(const ServiceUserModel &client);

/// "No shifts assigned", or every requirement (after the legacy migration) as the pattern's name (the
/// id when no pattern has it) with the count in brackets, joined by `separator`.
QString shiftSummary(const ServiceUserModel &client, const QList<ShiftPattern> &patterns,
                     const QString &separator = QStringLiteral(" \u2022 "));
/// The same with the pattern names by id worked out once (a list shows one line per client).
QString shiftSummary(const ServiceUserModel &client, const QList<ShiftPattern> &patterns,
                     const QHash<QString, QString> &patternNames, const QString &separator);

/// `search "ann", group Weekend`: what the printed list was filtered by, or "".
QString filterDescription(const QString &search, const std::optional<QString> &group);
/// "3 clients", with " · filtered by " and the description when there is one.
QString printSubtitle(const QString &countedClients, const QString &description);
/// The plural word with every run of white space made "_", then "_yyyyMMdd.pdf".
QString printFileName(const QString &plural, const QDate &day);

/// A finite number read in the C locale from the trimmed text; none for anything else ("nan", "inf").
std::optional<double> readDecimal(const QString &text);
/// "Enter a latitude too, or clear both to remove the geofence" when this field is blank and the other is not.
QString coordinatePairError(const QString &text, const QString &otherText, const QString &name);
/// "Must be -90 to 90" (or -180 to 180 with `longitude`) for a filled field that is not such a number.
QString coordinateRangeError(const QString &text, bool longitude);
/// The pair and range checks of one coordinate field.
QString coordinateError(const QString &text, const QString &otherText, bool longitude);
/// "Must be a positive whole number" or "Must be 1–100000 metres"; "" for blank or a valid radius.
QString radiusError(const QString &text);
/// The radius of a valid entry; none when blank.
std::optional<int> radiusValue(const QString &text);
/// A whole number read from the trimmed text; none when it is not one.
std::optional<int> readWholeNumber(const QString &text);
/// "Invalid" unless the count reads as a whole number of at least 1.
QString staffCountError(const QString &text);
/// A position as the dialog shows it: exactly 6 decimals.
QString sixDecimals(double value);

/// The saved requirements: for each selected pattern id, in order, that has a count box, its count
/// (1 when the box does not read as a whole number); ids without a box are dropped.
QMap<QString, int> buildShiftStaffingForSave(const QStringList &selected, const QMap<QString, QString> &countTexts);

/// How far a client save got, and the bar that says so.
struct SaveOutcome
{
    QString name{};
    bool editing = false;
    bool mirrored = false;
    QStringList warnings{};
    bool moveDone = true;
    QString branchName{};            ///< the site the move was for
    bool sentWithMirrorOnly = false; ///< a position, radius or move that only this save's mirror sends
};
enum class SaveBarKind { success, warning };
struct SaveBar
{
    QString text;
    SaveBarKind kind = SaveBarKind::warning;
};
/// The one bar after a save; `clientWord` is the singular client word.
SaveBar saveBar(const SaveOutcome &outcome, const QString &clientWord);

} // namespace clientrules
