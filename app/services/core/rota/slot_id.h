// Rota slot identifiers: one staffing position of one shift pattern on one day for one client, written
// "{clientId}_{yyyy-MM-dd}_{shiftPatternId}" for the first position and with "_{n}" appended for position n.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>

/// A rota slot identifier read back into its pieces. The client id and the date never contain "_"; the
/// pattern id may, so only a trailing whole-number piece after at least two pattern pieces is taken as the
/// position ("c1_2025-03-03_night_2" is pattern "night" at position 2, "c1_2025-03-03_7" is pattern "7").
/// A position is written as build() writes it: plain digits without a leading zero (at most 18 of them);
/// "+2", "02", " 2", "-2" or "0" stay part of the pattern id, so no two ids name one slot.
struct RotaSlotId
{
    QString clientId;
    QString date; ///< the second piece as written; not checked to be a date
    QString shiftPatternId;
    qint64 position = 0; ///< 0 for the first position (no suffix)

    /// "{clientId}_{yyyy-MM-dd}_{shiftPatternId}", plus "_" and `position` when it is above 0.
    static QString build(const QString &clientId, const QDate &day, const QString &shiftPatternId, qint64 position = 0);

    /// Throws RecordFormatError "Not a valid rota grid slotId (expected at least siteId_date_patternId): "
    /// + the id in double quotes when it has fewer than three "_" pieces.
    static RotaSlotId parse(const QString &slotId);
    /// As parse, none instead of the error.
    static std::optional<RotaSlotId> tryParse(const QString &slotId);

    /// The date piece read as "yyyy-MM-dd"; none when it is not one (older weekday keys such as "Mon").
    std::optional<QDate> day() const;

    bool operator==(const RotaSlotId &) const = default;
};

/// The pieces of a rota slot identifier as views into it, read as RotaSlotId::tryParse reads them, for loops
/// that need a piece or two without copying all three. Valid only while the identifier it was read from lives.
struct RotaSlotIdView
{
    QStringView clientId;
    QStringView date;
    QStringView shiftPatternId;
    qint64 position = 0;

    static std::optional<RotaSlotIdView> tryParse(QStringView slotId);
    /// As RotaSlotId::day().
    std::optional<QDate> day() const;
    /// "{date}_{shiftPatternId}": the two pieces stand side by side in the id.
    QStringView dayAndPattern() const { return QStringView(date.begin(), shiftPatternId.end()); }
    /// The id without its position: "{clientId}_{date}_{shiftPatternId}", the shift all its positions share.
    QStringView shift() const { return QStringView(clientId.begin(), shiftPatternId.end()); }
};

/// Slot identifiers read once and kept, for loops that ask about the same ids again and again (the
/// scheduler scores every candidate for every slot). Not shared between threads: give each run its own.
class RotaSlotIdCache
{
public:
    /// The pieces of `slotId`, none when it is malformed.
    std::optional<RotaSlotId> get(const QString &slotId);

private:
    QHash<QString, std::optional<RotaSlotId>> m_parsed;
};
