/*
 * Turns a note's stored details into text ready to show. The small formatters each take one stored
 * value and give a display text, with a fixed wording where nothing was stored, and rows() picks
 * labels and formatters by the note's kind. Notes of unknown kind are laid out from the note type
 * catalogue instead. Body map markers and edit history entries have their own paths, built on the
 * same formatters. Nothing here changes a note or keeps state between calls.
 */
#include "app/services/core/care_notes/handover_note_detail_rows.h"

#include "app/services/core/care_notes/handover_note_display.h"
#include "app/services/core/care_notes/handover_note_draft.h"
#include "app/services/core/care_notes/note_type_catalogue.h"
#include "app/services/core/reports/handover_note_report_rows.h"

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

Item row(const QString &label, const QString &value)
{
    return {Item::Kind::row, label, value};
}

QString ukTime(const QDateTime &at)
{
    return handoverPrintTime(at, u"dd MMM yyyy HH:mm"_s);
}

// Lays out the type's fields first, in catalogue order, with "Not recorded" for those unanswered.
// Answers under other keys follow, labelled from the key itself, so an answer whose field is not
// in the catalogue still shows. When the type is not found, every answer takes that second way.
QList<Item> catalogueRows(const HandoverNoteModel &note)
{
    const HandoverNoteDetails values = note.details.answers();
    QList<Item> out;
    QSet<QString> fieldKeys;
    if (const auto option = NoteTypeCatalogue::optionForKey(note.noteTypeText)) {
        for (const NoteTypeField &field : option->fields) {
            // Remembered even when the field has no answer, so that the loop below shows only keys
            // without a field.
            fieldKeys.insert(field.key);
            const HandoverDetailValue v = values.value(field.key);
            const QString shown = field.kind == u"boolean"_s ? handover_detail::yesNo(v)
                                  : field.kind == u"date"_s  ? handover_detail::date(v)
                                                             : handover_detail::text(v);
            out << row(field.label, shown);
        }
    }
    for (const auto &[key, value] : values.ordered()) {
        if (fieldKeys.contains(key))
            continue;
        out << row(NoteTypeCatalogue::prettifyKey(key), handover_detail::text(value));
    }
    // Reached only when the type gave no fields and the note holds no answers.
    if (out.isEmpty())
        out << row(u"Details"_s, u"Nothing was recorded on this note."_s);
    return out;
}

} // namespace

namespace handover_detail {

QString text(const HandoverDetailValue &value)
{
    if (!value.isPresent())
        return notRecorded();
    const QString t = handoverValueText(value);
    return t.isEmpty() ? notRecorded() : t;
}

// Only a value that gives a non-empty text is turned into words; any other keeps the wording of
// text().
QString code(const HandoverDetailValue &value)
{
    const QString t = text(value);
    return !value.text().value_or(QString()).isEmpty() ? handover_form::prettyEnumLabel(t) : t;
}

QString yesNo(const HandoverDetailValue &value)
{
    if (!value.isPresent())
        return notRecorded();
    // A value that is present but gives no flag reads as "No"; "Not recorded" is kept for an
    // absent one.
    return value.flag().value_or(false) ? u"Yes"_s : u"No"_s;
}

QString minutes(const HandoverDetailValue &value)
{
    if (!value.isPresent())
        return notRecorded();
    return handoverValueText(value) + u" minutes"_s;
}

QString dateTime(const HandoverDetailValue &value)
{
    const auto stored = value.text();
    if (!stored)
        return notRecorded();
    const QDateTime at = QDateTime::fromString(*stored, Qt::ISODateWithMs);
    return at.isValid() ? ukTime(at) : notRecorded();
}

// Reads only the first ten characters and never builds a time, so the day cannot shift with the
// zone: "2024-03-05T23:30:00Z" gives "05 Mar 2024".
QString date(const HandoverDetailValue &value)
{
    if (!value.isPresent())
        return notRecorded();
    const QString t = handoverValueText(value);
    if (t.isEmpty())
        return notRecorded();
    const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    // The tenth index is in range here, as a valid ISO date takes ten characters and a length of
    // exactly ten was tested first. Text that merely begins with a date, such as "2024-03-05 or
    // later", fails this test and is returned whole.
    if (d.isValid() && (t.size() == 10 || t.at(10) == u'T'))
        return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(d, u"dd MMM yyyy"_s);
    return t;
}

// Most rows stand even without an answer, so a gap is visible to the reader. The exceptions are
// follow-up notes, vitals, linked notes and the last three of a cleaning inspection, which appear
// only when there is something to show.
QList<HandoverDetailItem> rows(const HandoverNoteModel &note)
{
    const HandoverNoteDetails &d = note.details;
    const auto v = [&](const char *key) { return d.value(QString::fromLatin1(key)); };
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
        // Once follow-up is required the row always appears, reading "Not recorded" if no notes
        // were given.
        if (v("follow_up_required").flag().value_or(false))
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
        const HandoverNoteDetails vitals = v("vitals").map();
        // Collected apart from the output so that the heading is added only when at least one
        // reading follows it.
        QList<Item> vitalRows;
        // A null unit, not merely an empty one, marks a reading shown as plain text, as blood
        // pressure is. The others get their unit appended, so 37.5 becomes "37.5°C". An absent
        // reading adds no row.
        const auto vital = [&](const QString &key, const QString &label, const QString &unit) {
            const HandoverDetailValue value = vitals.value(key);
            if (value.isPresent())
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
        // The link rows show the stored id itself, not anything about the note it points to.
        if (v("linked_incident_note_id").isPresent())
            out << row(u"Linked incident"_s, handoverValueText(v("linked_incident_note_id")));
        if (v("linked_health_report_note_id").isPresent())
            out << row(u"Linked health report"_s, handoverValueText(v("linked_health_report_note_id")));
        break;
    case HandoverNoteType::periodicEntry:
        // The heading is there only for an entry flagged as a handover summary; a plain entry is
        // just its summary row.
        if (d.flag(u"is_handover_summary"_s))
            out << Item{Item::Kind::heading, HandoverNoteDisplay::typeLabelForNote(note.noteType, d, std::nullopt),
                        QString()};
        out << row(u"Summary"_s, text(v("summary")));
        break;
    case HandoverNoteType::cleaningInspection: {
        QStringList areas;
        for (const HandoverDetailValue &a : v("areas_checked").items())
            areas << handoverValueText(a);
        out << row(u"Areas checked"_s, areas.isEmpty() ? u"None recorded"_s : areas.join(u", "_s))
            << row(u"Standard rating"_s, HandoverNoteDisplay::summaryLine(note.noteType, d));
        for (const auto &[key, label] :
             {std::pair{"issues_found", u"Issues found"_s}, std::pair{"corrective_action", u"Corrective action"_s},
              std::pair{"products_used", u"Products used"_s}}) {
            // Unlike the rows above, these are left out when they hold no text.
            const QString value = v(key).text().value_or(QString());
            if (!value.isEmpty())
                out << row(label, value);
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

// Entries that are not maps are passed over without using up a number: map, text, map gives
// markers 1 and 2. The number therefore matches the place in the returned list, not in the stored
// one.
QList<BodyMapMarker> markers(const HandoverNoteDetails &details)
{
    QList<BodyMapMarker> out;
    int number = 0;
    for (const HandoverDetailValue &entry : details.value(u"markers"_s).items()) {
        if (entry.kind() != HandoverDetailValue::Kind::map)
            continue;
        const HandoverNoteDetails m = entry.map();
        BodyMapMarker marker;
        marker.number = ++number;
        marker.view = m.text(u"view"_s);
        // A missing coordinate becomes 0 and the marker is kept, so its line and description still
        // show.
        marker.x = m.value(u"x"_s).number().value_or(0);
        marker.y = m.value(u"y"_s).number().value_or(0);
        marker.line = QString::number(marker.number) + u". "_s + text(m.value(u"region_label"_s)) + u" ("_s
                      + sideLabel(marker.view) + u") — "_s + text(m.value(u"severity"_s));
        marker.description = text(m.value(u"description"_s));
        marker.markedAt = u"Marked at "_s + dateTime(m.value(u"marked_at"_s));
        out << marker;
    }
    return out;
}

// A marker with no view, or one outside these four, adds no heading here although markers() still
// returns it.
QList<std::pair<QString, QString>> viewsWithMarkers(const QList<BodyMapMarker> &markers)
{
    QList<std::pair<QString, QString>> out;
    for (const QString &view : {u"front"_s, u"back"_s, u"left"_s, u"right"_s})
        if (std::any_of(markers.begin(), markers.end(), [&](const BodyMapMarker &m) { return m.view == view; }))
            out.append({view, sideLabel(view)});
    return out;
}

// Only the first letter of the whole label is raised, so "incident_type" becomes "Incident type",
// where prettyEnumLabel would give "Incident Type".
QString auditLabel(const QString &key)
{
    QString label = key;
    label.replace(u'_', u' ');
    // An empty key has no first character to write to.
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

QString auditValue(const QString &key, const HandoverDetailValue &value)
{
    if (!value.isPresent())
        return notRecorded();
    const QString t = handoverReadableValue(key, value);
    return t.isEmpty() ? notRecorded() : t;
}

// Chooses one of three layouts. The first two fill `lines`, the last fills `previous`, and an
// entry without previous details leaves both empty.
AuditDetails auditDetails(const HandoverNoteAuditEntryModel &entry)
{
    AuditDetails out;
    const HandoverNoteDetails &before = entry.previousDetails;
    // Tested before the action type, so an entry whose details carry this note is shown as a photo
    // whatever its action.
    if (before.text(u"_audit_note"_s) == u"photo attached"_s) {
        out.lines << u"Photo attached: "_s + before.text(u"original_filename"_s).value_or(u"unknown file"_s);
    } else if (entry.actionType == u"ai_summarised"_s) {
        out.firstLineDark = true;
        out.lines << u"This record was sent to a third-party AI model for summarisation."_s;
        const HandoverDetailValue model = before.value(u"ai_model"_s);
        out.lines << u"Model: "_s + (model.isPresent() ? text(model) : u"not recorded"_s);
        // The scope line is dropped when none was stored, whereas the model line above always
        // appears.
        if (const auto scope = before.text(u"scope"_s))
            out.lines << u"Scope: "_s + *scope;
        out.lines << (before.flag(u"identifiable"_s) ? u"Included an identifiable service user name."_s
                                                     : u"No identifiable service user name was included."_s);
    } else if (!before.isEmpty()) {
        // Keys are taken as stored, with no catalogue labels, since the entry is read here without
        // its note's type.
        for (const auto &[key, value] : entry.previousDetails.ordered())
            out.previous.append({auditLabel(key), auditValue(key, value)});
    }
    return out;
}

} // namespace handover_detail
