#include "app/services/core/reports/handover_note_report_rows.h"

#include "app/models/care_notes/handover_note_models.h"
#include "app/services/core/reports/report_format.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reportrows {

namespace {

QString instantText(const QDateTime &at, const QString &format)
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(at.toLocalTime(), format);
}

/// The value as plain text: a text itself, a flag true or false, a number in its shortest form, a list
/// its items joined by ", "; empty for null and undefined.
QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue &item : value.toArray()) {
            const QString text = valueText(item).trimmed();
            if (!text.isEmpty())
                items << text;
        }
        return items.join(u", "_s);
    }
    case QJsonValue::Object:
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

} // namespace

QList<ReportRow> buildHandoverNoteHeaderRows(const HandoverNoteModel &note, const std::optional<QString> &authorName,
                                             const std::optional<QString> &subjectName, const QString &dateTimeFormat,
                                             const QString &typeLabel)
{
    QList<ReportRow> rows{
        {u"Type"_s, typeLabel},
        {u"About"_s, reportfmt::orDash(subjectName ? subjectName : note.clientName)},
        {u"Recorded by"_s, reportfmt::orDash(authorName ? authorName : note.authorName)},
        {u"Recorded at"_s, instantText(note.createdAt, dateTimeFormat)},
    };
    if (note.updatedAt != note.createdAt)
        rows.append({u"Last edited"_s, instantText(note.updatedAt, dateTimeFormat)});
    if (note.isDeleted)
        rows.append({u"Status"_s, u"DELETED — retained as part of the record"_s});
    return rows;
}

QList<ReportRow> buildHandoverNoteDetailRows(const HandoverNoteModel &note)
{
    QList<ReportRow> rows;
    // QJsonObject's keys come sorted as texts.
    for (auto it = note.details.constBegin(); it != note.details.constEnd(); ++it) {
        const QString text = valueText(it.value()).trimmed();
        if (!text.isEmpty())
            rows.append({reportfmt::humaniseEnum(it.key()), text});
    }
    return rows;
}

QList<ReportRow> buildHandoverSignatureRows(const std::optional<QList<HandoverSignatureModel>> &signatures,
                                            const QString &dateTimeFormat)
{
    if (!signatures)
        return {{u"Countersignatures"_s, u"NOT KNOWN — this record cannot say either way"_s}};
    if (signatures->isEmpty())
        return {{u"Countersignatures"_s, u"None required — nobody else worked this shift"_s}};
    QList<ReportRow> rows;
    rows.reserve(signatures->size());
    for (const HandoverSignatureModel &s : *signatures)
        rows.append({reportfmt::orDash(s.staffName),
                     s.acknowledgedAt ? u"Countersigned "_s + instantText(*s.acknowledgedAt, dateTimeFormat)
                                      : u"Not yet countersigned"_s});
    return rows;
}

QList<ReportRow> buildHandoverNoteAuditRows(const QList<HandoverNoteAuditEntryModel> &entries,
                                            const QString &dateTimeFormat)
{
    QList<const HandoverNoteAuditEntryModel *> sorted;
    sorted.reserve(entries.size());
    for (const HandoverNoteAuditEntryModel &e : entries)
        sorted.append(&e);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto *a, const auto *b) { return a->occurredAt < b->occurredAt; });
    QList<ReportRow> rows;
    rows.reserve(sorted.size());
    for (const HandoverNoteAuditEntryModel *e : std::as_const(sorted)) {
        const QString actor = e->actorName ? e->actorName->trimmed() : QString();
        const QString by = !actor.isEmpty() ? actor
                                            : reportfmt::humaniseEnum(e->actorType) + u" (record no longer held — "_s
                                                  + e->actorId + u')';
        QStringList before;
        for (const auto &[key, value] : orderedDetails(e->previousDetails, e->previousDetailKeys)) {
            const QString text = valueText(value).trimmed();
            if (!text.isEmpty())
                before << reportfmt::humaniseEnum(key) + u": "_s + valueText(value);
        }
        rows.append({instantText(e->occurredAt, dateTimeFormat), reportfmt::humaniseEnum(e->actionType), by,
                     before.isEmpty() ? u"-"_s : before.join(u'\n')});
    }
    return rows;
}

} // namespace reportrows
