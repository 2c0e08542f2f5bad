/*
 * Turns a handover note and its edit history into label-and-value text rows for a report. The
 * detail and audit builders pass each stored value through handoverReadableValue, which handles
 * flags, coded words and date-times itself and leaves the remaining kinds to handoverValueText.
 * Every time shown goes through handoverPrintTime, so zone and language are settled in one place.
 * The functions keep no state between calls apart from one constant key list, so they can be
 * called in any order.
 */
#include "app/services/core/reports/handover_note_report_rows.h"

#include "app/models/care_notes/handover_note_models.h"
#include "app/models/wire_json.h"
#include "app/services/core/care_notes/handover_note_draft.h"
#include "app/services/core/reports/report_format.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// The locale is fixed so that month and weekday names don't follow the machine's language; the
// time zone still does.
QString handoverPrintTime(const QDateTime &at, const QString &format)
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(at.toLocalTime(), format);
}

QString handoverValueText(const HandoverDetailValue &value)
{
    using Kind = HandoverDetailValue::Kind;
    switch (value.kind()) {
    case Kind::text:
        return *value.text();
    case Kind::flag:
        return *value.flag() ? u"true"_s : u"false"_s;
    case Kind::number: {
        const double d = *value.number();
        // Whole values print without a decimal point (37.0 gives "37"). The 1e15 bound keeps the
        // cast within qint64, and infinity fails it too. Other values get 15 significant digits,
        // which hides binary rounding: 0.1 + 0.2 gives "0.3".
        if (std::floor(d) == d && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case Kind::list:
    case Kind::map:
        return value.jsonText();
    // Null and missing both give an empty text, which the detail and audit builders then drop.
    case Kind::null:
    case Kind::missing:
        break;
    }
    return QString();
}

bool handoverCodedKey(const QString &key)
{
    // The match is exact and case-sensitive. A key left out of this list has its code printed as
    // stored.
    static const QStringList coded = {u"note_type"_s, u"incident_type"_s, u"severity"_s, u"observation_type"_s,
                                      u"standard_rating"_s};
    return coded.contains(key);
}

QString handoverReadableValue(const QString &key, const HandoverDetailValue &value)
{
    // Flags are taken first because handoverValueText would print them as true or false.
    if (const auto flag = value.flag())
        return *flag ? u"Yes"_s : u"No"_s;
    const auto stored = value.text();
    if (!stored)
        return handoverValueText(value);
    const QString &text = *stored;
    if (handoverCodedKey(key))
        return handover_form::prettyEnumLabel(text);
    // Only a full date-time is an instant: a date alone, or a number, stays as written.
    if (text.size() > 10 && text.at(10) == u'T')
        if (const auto at = wire::parseIsoDateTime(text))
            return handoverPrintTime(*at, u"dd MMM yyyy HH:mm"_s);
    // Also reached by a text with "T" at index 10 that doesn't parse as a date-time.
    return text;
}

QList<ReportRow> buildHandoverNoteHeaderRows(const HandoverNoteModel &note, const std::optional<QString> &authorName,
                                             const std::optional<QString> &subjectName, const QString &timeFormat,
                                             const QString &typeLabel)
{
    QList<ReportRow> rows;
    rows.append({u"Type"_s, typeLabel});
    // A name passed in wins over the note's own, even when it is an empty text; only an absent one
    // falls back.
    rows.append({u"About"_s, reportfmt::orDash(subjectName ? subjectName : note.clientName)});
    rows.append({u"Recorded by"_s, reportfmt::orDash(authorName ? authorName : note.authorName)});
    rows.append({u"Recorded at"_s, handoverPrintTime(note.createdAt, timeFormat)});
    if (note.updatedAt != note.createdAt)
        rows.append({u"Last edited"_s, handoverPrintTime(note.updatedAt, timeFormat)});
    if (note.isDeleted)
        rows.append({u"Status"_s, u"DELETED — retained as part of the record"_s});
    return rows;
}

QList<ReportRow> buildHandoverNoteDetailRows(const HandoverNoteModel &note)
{
    // Sorting is by raw key, not by the printed label, so row order doesn't depend on how the
    // details were stored.
    QList<std::pair<QString, HandoverDetailValue>> entries = note.details.ordered();
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ReportRow> rows;
    for (const auto &[key, value] : entries) {
        // A false flag ("No") and a zero ("0") are not blank, so they keep their rows.
        const QString text = handoverReadableValue(key, value).trimmed();
        if (!text.isEmpty())
            rows.append({reportfmt::humaniseEnum(key), text});
    }
    return rows;
}

QList<ReportRow> buildHandoverSignatureRows(const std::optional<QList<HandoverSignatureModel>> &signatures,
                                            const QString &timeFormat)
{
    // An absent list means unknown, while an empty one means nobody had to sign; merging the two
    // would make the record claim something it doesn't know.
    if (!signatures)
        return {{u"Countersignatures"_s, u"NOT KNOWN — this record cannot say either way"_s}};
    if (signatures->isEmpty())
        return {{u"Countersignatures"_s, u"None required — nobody else worked this shift"_s}};
    QList<ReportRow> rows;
    for (const HandoverSignatureModel &s : *signatures)
        rows.append({reportfmt::orDash(s.staffName),
                     s.acknowledgedAt ? u"Countersigned "_s + handoverPrintTime(*s.acknowledgedAt, timeFormat)
                                      : u"Not yet countersigned"_s});
    return rows;
}

QList<ReportRow> buildHandoverNoteAuditRows(const QList<HandoverNoteAuditEntryModel> &entries,
                                            const QString &timeFormat)
{
    QList<HandoverNoteAuditEntryModel> sorted = entries;
    // Stable, so edits with the same time keep the order they arrived in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.occurredAt < b.occurredAt; });
    QList<ReportRow> rows;
    for (const HandoverNoteAuditEntryModel &e : sorted) {
        // A blank name counts as absent, and the row then identifies the actor by type and id.
        const QString name = e.actorName.value_or(QString()).trimmed();
        const QString by = !name.isEmpty() ? name
                                           : reportfmt::humaniseEnum(e.actorType) + u" (record no longer held — "_s
                                                 + e.actorId + u")"_s;
        QStringList lines;
        // Unlike the detail rows, these keep the order that ordered() gives.
        for (const auto &[key, value] : e.previousDetails.ordered()) {
            const QString text = handoverReadableValue(key, value).trimmed();
            if (!text.isEmpty())
                lines << reportfmt::humaniseEnum(key) + u": "_s + text;
        }
        rows.append({handoverPrintTime(e.occurredAt, timeFormat), reportfmt::humaniseEnum(e.actionType), by,
                     lines.isEmpty() ? u"-"_s : lines.join(u'\n')});
    }
    return rows;
}
