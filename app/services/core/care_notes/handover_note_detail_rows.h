// What a note's detail page shows of its details, laid out for its kind: label and value rows with
// their headings, the body map's markers with their diagram positions, and an edit history entry's
// lines. Times in local time as "dd MMM yyyy HH:mm".
#pragma once

#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/handover_note_models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct HandoverDetailItem
{
    enum class Kind { row, heading };
    Kind kind = Kind::row;
    QString label;
    QString value;

    bool operator==(const HandoverDetailItem &) const = default;
};

struct BodyMapMarker
{
    int number = 0;              ///< from 1, in list order of the map entries
    std::optional<QString> view; ///< as stored
    double x = 0;                ///< fraction of the diagram's width
    double y = 0;
    QString line; ///< "1. Left wrist (Front) — minor"
    QString description;
    QString markedAt; ///< "Marked at …"

    bool operator==(const BodyMapMarker &) const = default;
};

namespace handover_detail {

/// "Not recorded" for none or an empty text, else the value as text.
QString text(const HandoverDetailValue &value);
/// A coded value ("near_miss") as words ("Near Miss"); "Not recorded" for none or an empty text.
QString code(const HandoverDetailValue &value);
QString yesNo(const HandoverDetailValue &value);
QString minutes(const HandoverDetailValue &value);
/// An ISO-8601 date-time in local time, "dd MMM yyyy HH:mm"; "Not recorded" when it does not read.
QString dateTime(const HandoverDetailValue &value);
/// An ISO-8601 date as "dd MMM yyyy", no zone conversion; other text unchanged.
QString date(const HandoverDetailValue &value);

/// The rows of the note's kind, in order. Body maps give their four rows only (markers below).
QList<HandoverDetailItem> rows(const HandoverNoteModel &note);
/// "Front", "Back", "Left side", "Right side", another view as it is, "Unknown side" for none.
QString sideLabel(const std::optional<QString> &view);
/// The map entries of "markers", numbered from 1.
QList<BodyMapMarker> markers(const HandoverNoteDetails &details);
/// The four views in order, each with its heading, that hold at least one marker.
QList<std::pair<QString, QString>> viewsWithMarkers(const QList<BodyMapMarker> &markers);

/// A history row's label of a previous-details key: "_" to blanks, first letter upper-cased.
QString auditLabel(const QString &key);
/// A history row's previous value under `key`: "Not recorded" for none or empty, coded values as words,
/// date-times in local time, flags as Yes or No, maps and lists as JSON text.
QString auditValue(const QString &key, const HandoverDetailValue &value);

/// What a history row shows of an entry's previous details: the file of a photo attached; the model, scope
/// and naming of an AI summary (its first line in the text colour); else the previous content, label and
/// value in stored order.
struct AuditDetails
{
    bool firstLineDark = false;
    QStringList lines;
    QList<std::pair<QString, QString>> previous;
};
AuditDetails auditDetails(const HandoverNoteAuditEntryModel &entry);

} // namespace handover_detail
