#include "app/services/core/care_notes/handover_note_detail_rows.h"

#include "app/services/core/care_notes/handover_note_display.h"
#include "app/services/core/care_notes/handover_note_draft.h"
#include "app/services/core/care_notes/note_type_catalogue.h"
#include "app/services/core/reports/handover_note_report_rows.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Item = HandoverDetailItem;

const QString &notRecorded()
{
    static const QString text = u"Not recorded"_s;
    return text;
}

bool present(const QJsonValue &value)
{
    return !value.isNull() && !value.isUndefined();
}

Item row(const QString &label, const QString &value)
{
    return {Item::Kind::row, label, value};
}

QString ukTime(const QDateTime &at)
{
    return handoverPrintTime(at, u"dd MMM yyyy HH:mm"_s);
}

QList<Item> catalogueRows(const HandoverNoteModel &note)
{
    const QJsonValue raw = note.details.stored().value(u"values"_s);
    const QJsonObject values = raw.isObject() ? raw.toObject() : QJsonObject();
    QList<Item> out;
    QSet<QString> fieldKeys;
    if (const auto option = NoteTypeCatalogue::optionForKey(note.noteTypeText)) {
        for (const NoteTypeField &field : option->fields) {
            fieldKeys.insert(field.key);
            const QJsonValue v = values.value(field.key);
            const QString shown = field.kind == u"boolean"_s ? handover_detail::yesNo(v)
                                  : field.kind == u"date"_s  ? handover_detail::date(v)
                                                             : handover_detail::text(v);
            out << row(field.label, shown);
        }
    }
    for (const QString &key : note.details.valueKeys()) {
        if (fieldKeys.contains(key) || !values.contains(key))
            continue;
        out << row(NoteTypeCatalogue::prettifyKey(key), handover_detail::text(values.value(key)));
    }
    if (out.isEmpty())
        out << row(u"Details"_s, u"Nothing was recorded on this note."_s);
    return out;
}

} // namespace

namespace handover_detail {

QString text(const QJsonValue &value)
{
    if (!present(value))
        return notRecorded();
    const QString t = handoverValueText(value);
    return t.isEmpty() ? notRecorded() : t;
}

QString code(const QJsonValue &value)
{
    const QString t = text(value);
    return value.isString() && !value.toString().isEmpty() ? handover_form::prettyEnumLabel(t) : t;
}

QString yesNo(const QJsonValue &value)
{
    if (!present(value))
        return notRecorded();
    return value.isBool() && value.toBool() ? u"Yes"_s : u"No"_s;
}

QString minutes(const QJsonValue &value)
{
    if (!present(value))
        return notRecorded();
    return handoverValueText(value) + u" minutes"_s;
}

QString dateTime(const QJsonValue &value)
{
    if (!value.isString())
        return notRecorded();
    const QDateTime at = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return at.isValid() ? ukTime(at) : notRecorded();
}

QString date(const QJsonValue &value)
{
    if (!present(value))
        return notRecorded();
    const QString t = handoverValueText(value);
    if (t.isEmpty())
        return notRecorded();
    const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (d.isValid() && (t.size() == 10 || t.at(10) == u'T'))
        return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(d, u"dd MMM yyyy"_s);
    return t;
}

QList<HandoverDetailItem> rows(const HandoverNoteModel &note)
{
    const QJsonObject &d = note.details.stored();
    const auto v = [&](const char *key) { return d.value(QLatin1StringView(key)); };
    QList<Item> out;
    switch (note.noteType) {
    case HandoverNoteType::incident:
        out << row(u"Title"_s, text(v("title"))) << row(u"Date/time"_s, dateTime(v("incident_datetime")))
            << row(u"Type"_s, code(v("incident_type"))) << row(u"Severity"_s, code(v("severity")))
            << row(u"Description"_s, text(v("description"))) << row(u"Witnesses"_s, text(v("witnesses")))
            << row(u"Immediate action taken"_s, text(v("immediate_action_taken")))
            << row(u"Injuries sustained"_s, text(v("injuries_sustained")))
            << row(u"Reported to"_s, text(v("reported_to")))
            << row(u"Follow-up required"_s, yesNo(v("follow_up_required")));
        if (v("follow_up_required").toBool(false))
            out << row(u"Follow-up notes"_s, text(v("follow_up_notes")));
        break;
    case HandoverNoteType::abc:
        out << row(u"Title"_s, text(v("title"))) << row(u"Date/time"_s, dateTime(v("datetime")))
            << row(u"Antecedent"_s, text(v("antecedent"))) << row(u"Behaviour"_s, text(v("behaviour")))
            << row(u"Consequence"_s, text(v("consequence"))) << row(u"Duration"_s, minutes(v("duration_minutes")))
            << row(u"Triggers identified"_s, text(v("triggers_identified")))
            << row(u"Intervention used"_s, text(v("intervention_used")));
        break;
    case HandoverNoteType::healthReport: {
        out << row(u"Date/time"_s, dateTime(v("datetime"))) << row(u"Observation type"_s, code(v("observation_type")));
        const QJsonObject vitals = v("vitals").toObject();
        QList<Item> vitalRows;
        const auto vital = [&](const QString &key, const QString &label, const QString &unit) {
            const QJsonValue value = vitals.value(key);
            if (present(value))
                vitalRows << row(label, unit.isNull() ? text(value) : handoverValueText(value) + unit);
        };
        vital(u"temperature"_s, u"Temperature"_s, u"°C"_s);
        vital(u"blood_pressure"_s, u"Blood pressure"_s, QString());
        vital(u"pulse"_s, u"Pulse"_s, u" bpm"_s);
        vital(u"oxygen_saturation"_s, u"SpO2"_s, u"%"_s);
        vital(u"weight"_s, u"Weight"_s, u" kg"_s);
        if (!vitalRows.isEmpty())
            out << Item{Item::Kind::heading, u"Vitals"_s, QString()} << vitalRows;
        out << row(u"Symptoms observed"_s, text(v("symptoms_observed")))
            << row(u"Medication given"_s, text(v("medication_given")))
            << row(u"Action taken"_s, text(v("action_taken"))) << row(u"GP contacted"_s, yesNo(v("gp_contacted")));
        break;
    }
    case HandoverNoteType::bodyMap:
        out << row(u"Date/time"_s, dateTime(v("datetime"))) << row(u"General notes"_s, text(v("general_notes")));
        if (present(v("linked_incident_note_id")))
            out << row(u"Linked incident"_s, handoverValueText(v("linked_incident_note_id")));
        if (present(v("linked_health_report_note_id")))
            out << row(u"Linked health report"_s, handoverValueText(v("linked_health_report_note_id")));
        break;
    case HandoverNoteType::periodicEntry:
        if (v("is_handover_summary").toBool(false))
            out << Item{Item::Kind::heading, HandoverNoteDisplay::typeLabelForNote(note.noteType, d, std::nullopt),
                        QString()};
        out << row(u"Summary"_s, text(v("summary")));
        break;
    case HandoverNoteType::cleaningInspection: {
        QStringList areas;
        for (const QJsonValue &a : v("areas_checked").toArray())
            areas << handoverValueText(a);
        out << row(u"Areas checked"_s, areas.isEmpty() ? u"None recorded"_s : areas.join(u", "_s))
            << row(u"Standard rating"_s, HandoverNoteDisplay::summaryLine(note.noteType, d));
        for (const auto &[key, label] :
             {std::pair{"issues_found", u"Issues found"_s}, std::pair{"corrective_action", u"Corrective action"_s},
              std::pair{"products_used", u"Products used"_s}}) {
            const QJsonValue value = v(key);
            if (value.isString() && !value.toString().isEmpty())
                out << row(label, value.toString());
        }
        break;
    }
    case HandoverNoteType::handover:
        out << row(u"Summary"_s, HandoverNoteDisplay::summaryLine(note.noteType, d));
        break;
    case HandoverNoteType::unknown:
        out << catalogueRows(note);
        break;
    }
    return out;
}

QString sideLabel(const std::optional<QString> &view)
{
    if (!view)
        return u"Unknown side"_s;
    if (*view == u"front"_s)
        return u"Front"_s;
    if (*view == u"back"_s)
        return u"Back"_s;
    if (*view == u"left"_s)
        return u"Left side"_s;
    if (*view == u"right"_s)
        return u"Right side"_s;
    return *view;
}

QList<BodyMapMarker> markers(const HandoverNoteDetails &details)
{
    QList<BodyMapMarker> out;
    int number = 0;
    for (const QJsonValue &entry : details.stored().value(u"markers"_s).toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject m = entry.toObject();
        BodyMapMarker marker;
        marker.number = ++number;
        if (m.value(u"view"_s).isString())
            marker.view = m.value(u"view"_s).toString();
        marker.x = m.value(u"x"_s).toDouble(0);
        marker.y = m.value(u"y"_s).toDouble(0);
        marker.line = QString::number(marker.number) + u". "_s + text(m.value(u"region_label"_s)) + u" ("_s
                      + sideLabel(marker.view) + u") — "_s + text(m.value(u"severity"_s));
        marker.description = text(m.value(u"description"_s));
        marker.markedAt = u"Marked at "_s + dateTime(m.value(u"marked_at"_s));
        out << marker;
    }
    return out;
}

QList<std::pair<QString, QString>> viewsWithMarkers(const QList<BodyMapMarker> &markers)
{
    QList<std::pair<QString, QString>> out;
    for (const QString &view : {u"front"_s, u"back"_s, u"left"_s, u"right"_s})
        if (std::any_of(markers.begin(), markers.end(), [&](const BodyMapMarker &m) { return m.view == view; }))
            out.append({view, sideLabel(view)});
    return out;
}

QString auditLabel(const QString &key)
{
    QString label = key;
    label.replace(u'_', u' ');
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

QString auditValue(const QString &key, const QJsonValue &value)
{
    if (!present(value))
        return notRecorded();
    const QString t = handoverReadableValue(key, value);
    return t.isEmpty() ? notRecorded() : t;
}

AuditDetails auditDetails(const HandoverNoteAuditEntryModel &entry)
{
    AuditDetails out;
    const QJsonObject &before = entry.previousDetails.stored();
    if (before.value(u"_audit_note"_s).toString() == u"photo attached"_s) {
        const QJsonValue file = before.value(u"original_filename"_s);
        out.lines << u"Photo attached: "_s + (file.isString() ? file.toString() : u"unknown file"_s);
    } else if (entry.actionType == u"ai_summarised"_s) {
        out.firstLineDark = true;
        out.lines << u"This record was sent to a third-party AI model for summarisation."_s;
        const QJsonValue model = before.value(u"ai_model"_s);
        out.lines << u"Model: "_s + (model.isNull() || model.isUndefined() ? u"not recorded"_s : text(model));
        if (before.value(u"scope"_s).isString())
            out.lines << u"Scope: "_s + before.value(u"scope"_s).toString();
        out.lines << (before.value(u"identifiable"_s).toBool(false)
                          ? u"Included an identifiable service user name."_s
                          : u"No identifiable service user name was included."_s);
    } else if (!before.isEmpty()) {
        for (const auto &[key, value] : entry.previousDetails.ordered())
            out.previous.append({auditLabel(key), auditValue(key, value)});
    }
    return out;
}

} // namespace handover_detail
