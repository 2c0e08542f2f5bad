/*
 * Builds the titles, rows and subtitle lines of two printed reports from loaded notes, checklist
 * completions and tasks. packSections walks the merged timeline of handover_log and makes one
 * section per entry; for a note, noteRows picks a row builder by note type, with the note type
 * catalogue as the fallback. byClientSections groups notes by site instead and gives each note one
 * row. Many missing values pass through small formatters that print "Not recorded", so a gap stays
 * visible on paper. packSubtitle and byClientSubtitle put counts, filters, cut-short lists and
 * failed loads into one line, taking them from the PackState as given.
 */
#include "app/services/core/care_notes/handover_print_pack.h"

#include "app/models/wire_json.h"
#include "app/services/core/care_notes/handover_note_display.h"
#include "app/services/core/care_notes/handover_note_draft.h"
#include "app/services/core/care_notes/note_type_catalogue.h"
#include "app/services/core/sector_vocabulary.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace handover_pack {

namespace {

const QString kNotRecorded = u"Not recorded"_s;

QLocale packLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom);
}

using PackValue = HandoverDetailValue;

// Text, flag and number are tried in turn. A number uses its integer form when whole() has one;
// otherwise 15 significant digits hide binary rounding, so the sum of 0.1 and 0.2 prints as 0.3.
QString valueText(const PackValue &v)
{
    if (const auto text = v.text())
        return *text;
    if (const auto flag = v.flag())
        return *flag ? u"true"_s : u"false"_s;
    if (const auto number = v.number()) {
        const auto whole = v.whole();
        return whole ? QString::number(*whole) : QString::number(*number, 'g', 15);
    }
    return {}; // a list or a map has no plain form here
}

// A value counts as not recorded when it is absent, when its text is empty and when it is a list
// or map, since valueText gives an empty string for those.
QString packString(const HandoverNoteDetails &details, const QString &key)
{
    const PackValue v = details.value(key);
    if (!v.isPresent())
        return kNotRecorded;
    const QString text = valueText(v);
    return text.isEmpty() ? kNotRecorded : text;
}

// A coded value ("medication_error") in words, as the editor offers it.
QString packCode(const HandoverNoteDetails &details, const QString &key)
{
    const QString code = details.text(key).value_or(QString());
    return !code.isEmpty() ? handover_form::prettyEnumLabel(code) : packString(details, key);
}

QString packDate(const PackValue &v)
{
    if (!v.isPresent())
        return kNotRecorded;
    const QString text = valueText(v);
    if (text.isEmpty())
        return kNotRecorded;
    if (const auto date = wire::parseIsoDate(text))
        return packLocale().toString(*date, u"dd MMM yyyy"_s);
    // Text that is no ISO date is printed as it was stored, so the reader still sees what was
    // entered.
    return text;
}

// Instants print in local time, as the screen shows them.
QString packDateTime(const HandoverNoteDetails &details, const QString &key)
{
    // A missing key is parsed as an empty string; whatever does not parse prints as "Not
    // recorded".
    const auto at = wire::parseIsoDateTime(details.text(key).value_or(QString()));
    if (!at)
        return kNotRecorded;
    return packLocale().toString(at->toLocalTime(), u"dd MMM yyyy HH:mm"_s);
}

QString packBool(const PackValue &v)
{
    if (!v.isPresent())
        return kNotRecorded;
    // The optional is compared with true because a plain truth test would also pass for one that
    // holds false.
    return v.flag() == true ? u"Yes"_s : u"No"_s;
}

QString packMinutes(const HandoverNoteDetails &details, const QString &key)
{
    // Absence is tested before the unit is added, else "Not recorded" would never appear here. A
    // stored 15 prints as "15 minutes".
    const PackValue v = details.value(key);
    if (!v.isPresent())
        return kNotRecorded;
    return valueText(v) + u" minutes"_s;
}

QString hhmm(const QDateTime &at)
{
    return packLocale().toString(at.toLocalTime(), u"HH:mm"_s);
}

QList<ReportRow> incidentRows(const HandoverNoteDetails &d)
{
    QList<ReportRow> rows = {
        {u"Title"_s, packString(d, u"title"_s)},
        {u"Date/time"_s, packDateTime(d, u"incident_datetime"_s)},
        {u"Type"_s, packCode(d, u"incident_type"_s)},
        {u"Severity"_s, packCode(d, u"severity"_s)},
        {u"Description"_s, packString(d, u"description"_s)},
        {u"Witnesses"_s, packString(d, u"witnesses"_s)},
        {u"Immediate action taken"_s, packString(d, u"immediate_action_taken"_s)},
        {u"Injuries sustained"_s, packString(d, u"injuries_sustained"_s)},
        {u"Reported to"_s, packString(d, u"reported_to"_s)},
        {u"Follow-up required"_s, packBool(d.value(u"follow_up_required"_s))},
    };
    if (d.value(u"follow_up_required"_s).flag() == true)
        rows.append({u"Follow-up notes"_s, packString(d, u"follow_up_notes"_s)});
    return rows;
}

QList<ReportRow> abcRows(const HandoverNoteDetails &d)
{
    return {
        {u"Title"_s, packString(d, u"title"_s)},
        {u"Date/time"_s, packDateTime(d, u"datetime"_s)},
        {u"Antecedent"_s, packString(d, u"antecedent"_s)},
        {u"Behaviour"_s, packString(d, u"behaviour"_s)},
        {u"Consequence"_s, packString(d, u"consequence"_s)},
        {u"Duration"_s, packMinutes(d, u"duration_minutes"_s)},
        {u"Triggers identified"_s, packString(d, u"triggers_identified"_s)},
        {u"Intervention used"_s, packString(d, u"intervention_used"_s)},
    };
}

QList<ReportRow> healthRows(const HandoverNoteDetails &d)
{
    QList<ReportRow> rows = {
        {u"Date/time"_s, packDateTime(d, u"datetime"_s)},
        {u"Observation type"_s, packCode(d, u"observation_type"_s)},
    };
    // Vitals are read only when stored as a map; with anything else the section goes straight on
    // to the symptoms.
    if (const PackValue vitals = d.value(u"vitals"_s); vitals.kind() == PackValue::Kind::map) {
        const HandoverNoteDetails v = vitals.map();
        const struct
        {
            // The unit is appended as it stands, so a blank in front of it belongs to the string:
            // 72 gives "72 bpm", 98 gives "98%", and blood pressure gets none.
            const char16_t *key, *label, *unit;
        } shown[] = {
            {u"temperature", u"Temperature", u"\u00b0C"},
            {u"blood_pressure", u"Blood pressure", u""},
            {u"pulse", u"Pulse", u" bpm"},
            {u"oxygen_saturation", u"SpO2", u"%"},
            {u"weight", u"Weight", u" kg"},
        };
        for (const auto &s : shown) {
            const QString key = QString::fromUtf16(s.key);
            // A vital sign that was not taken gets no row, unlike the fixed rows, which print "Not
            // recorded".
            if (!v.value(key).isPresent())
                continue;
            rows.append({QString::fromUtf16(s.label), valueText(v.value(key)) + QString::fromUtf16(s.unit)});
        }
    }
    rows.append({u"Symptoms observed"_s, packString(d, u"symptoms_observed"_s)});
    rows.append({u"Medication given"_s, packString(d, u"medication_given"_s)});
    rows.append({u"Action taken"_s, packString(d, u"action_taken"_s)});
    rows.append({u"GP contacted"_s, packBool(d.value(u"gp_contacted"_s))});
    return rows;
}

// Four known codes are put in words; another text is printed as stored, so an unfamiliar code
// still shows up.
QString sideOf(const HandoverNoteDetails &marker)
{
    const PackValue view = marker.value(u"view"_s);
    if (!view.isPresent())
        return u"Unknown side"_s;
    const QString text = valueText(view);
    if (text == u"front")
        return u"Front"_s;
    if (text == u"back")
        return u"Back"_s;
    if (text == u"left")
        return u"Left side"_s;
    if (text == u"right")
        return u"Right side"_s;
    return text;
}

QList<ReportRow> bodyMapRows(const HandoverNoteDetails &d)
{
    QList<ReportRow> rows = {
        {u"Date/time"_s, packDateTime(d, u"datetime"_s)},
        {u"General notes"_s, packString(d, u"general_notes"_s)},
    };
    // Links are optional, so an absent one leaves no row. The row prints the stored id itself, not
    // the title of the linked note.
    if (d.value(u"linked_incident_note_id"_s).isPresent())
        rows.append({u"Linked incident"_s, packString(d, u"linked_incident_note_id"_s)});
    if (d.value(u"linked_health_report_note_id"_s).isPresent())
        rows.append({u"Linked health report"_s, packString(d, u"linked_health_report_note_id"_s)});
    int n = 0;
    for (const PackValue &m : d.value(u"markers"_s).items()) {
        // Skipped before n is raised, so the numbers stay without gaps: map, text, map gives
        // Marker 1 and Marker 2.
        if (m.kind() != PackValue::Kind::map)
            continue;
        const HandoverNoteDetails marker = m.map();
        ++n;
        const auto orNot = [](const QString &text) { return text.isEmpty() ? kNotRecorded : text; };
        // arg() fills in the number before the stored texts are joined on, so a "%1" inside a
        // label is left alone. A full field reads "Marker 1 (Left arm, Front, mild)".
        const QString field = u"Marker %1 ("_s.arg(n) + orNot(valueText(marker.value(u"region_label"_s))) + u", "_s
                              + sideOf(marker) + u", "_s + orNot(valueText(marker.value(u"severity"_s))) + u")"_s;
        const auto at = wire::parseIsoDateTime(marker.text(u"marked_at"_s).value_or(QString()));
        const QString when = at ? packLocale().toString(at->toLocalTime(), u"dd MMM yyyy HH:mm"_s) : kNotRecorded;
        rows.append({field, orNot(valueText(marker.value(u"description"_s))) + u" \u2014 marked at "_s + when});
    }
    // Goes by the markers printed, not the items stored, so a list without a usable marker gets
    // this row too.
    if (n == 0)
        rows.append({u"Markers"_s, u"No markers recorded."_s});
    return rows;
}

QList<ReportRow> cleaningRows(const HandoverNoteModel &note)
{
    const HandoverNoteDetails &d = note.details;
    QStringList areas;
    for (const PackValue &a : d.value(u"areas_checked"_s).items())
        if (const auto area = a.text())
            areas << *area;
    QList<ReportRow> rows = {
        {u"Areas checked"_s, areas.isEmpty() ? u"None recorded"_s : areas.join(u", "_s)},
        {u"Standard rating"_s, HandoverNoteDisplay::summaryLine(note.noteType, d)},
    };
    const std::pair<const char16_t *, const char16_t *> optional[] = {{u"issues_found", u"Issues found"},
                                                                      {u"corrective_action", u"Corrective action"},
                                                                      {u"products_used", u"Products used"}};
    for (const auto &[key, label] : optional) {
        const QString text = d.text(QString::fromUtf16(key)).value_or(QString());
        if (!text.isEmpty())
            rows.append({QString::fromUtf16(label), text});
    }
    return rows;
}

// Three cases must stay apart: no signatures object means they could not be read, an empty list
// means there is nobody to sign, and otherwise there is one row per signature. Merging the first
// two would hide a failed read behind the statement that nobody else worked the shift.
QList<ReportRow> handoverRows(const HandoverNoteModel &note, const QString &author,
                              const std::optional<HandoverSignaturesModel> &signatures)
{
    QList<ReportRow> rows = {
        {u"Summary"_s, HandoverNoteDisplay::summaryLine(note)},
        {u"Submitted by"_s, author},
    };
    if (!signatures) {
        rows.append({u"Countersignatures"_s, u"Could not be read. This is not a record that none were required."_s});
    } else if (signatures->signatures.isEmpty()) {
        rows.append(
            {u"Countersignatures"_s, u"Nobody else worked this shift, so there is no countersignature to collect."_s});
    } else {
        for (const HandoverSignatureModel &s : signatures->signatures)
            rows.append({HandoverNoteDisplay::signatureName(s), HandoverNoteDisplay::signatureStateLine(s)});
    }
    return rows;
}

// Prints the catalogue's fields first, in its order and by their kind, even where no answer was
// given. Answers under other keys follow with a prettified key, so they are still printed when the
// catalogue lacks the field or the whole type.
QList<ReportRow> catalogueRows(const HandoverNoteModel &note)
{
    QList<ReportRow> rows;
    const HandoverNoteDetails values = note.details.answers();
    const auto option = NoteTypeCatalogue::optionForKey(note.noteTypeText);
    QStringList defined;
    if (option) {
        for (const NoteTypeField &field : option->fields) {
            // Remembered so that the second loop does not print the same answer again.
            defined << field.key;
            const PackValue v = values.value(field.key);
            QString text;
            if (field.kind == u"boolean")
                text = packBool(v);
            else if (field.kind == u"date")
                text = packDate(v);
            else
                text = packString(values, field.key);
            rows.append({field.label, text});
        }
    }
    for (const QString &key : values.keys())
        if (values.contains(key) && !defined.contains(key))
            rows.append({NoteTypeCatalogue::prettifyKey(key), packString(values, key)});
    if (rows.isEmpty())
        rows.append({u"Details"_s, u"Nothing was recorded on this note."_s});
    return rows;
}

QString noteSectionTitle(const HandoverNoteModel &note, const NoteClientName &clientName, const NoteName &staffName)
{
    return HandoverNoteDisplay::typeLabelForNote(note) + u" \u2014 "_s + clientName(note).value_or(u"-"_s)
           + u" \u00b7 "_s + staffName(note) + u" \u00b7 "_s + handover_log::noteWhen(note)
           + (note.isDeleted ? u" \u00b7 Deleted"_s : QString());
}

} // namespace

// The plural is a bare "s", so the noun must take one: 0 gives "0 notes", 1 gives "1 note".
QString counted(qsizetype n, const QString &noun)
{
    return QString::number(n) + u' ' + noun + (n == 1 ? QString() : u"s"_s);
}

// The switch has no default, so a compiler that checks enum switches can point out a type added
// without a case. Author and signatures matter to the handover case alone.
QList<ReportRow> noteRows(const HandoverNoteModel &note, const QString &author,
                          const std::optional<HandoverSignaturesModel> &signatures)
{
    const HandoverNoteDetails &d = note.details;
    switch (note.noteType) {
    case HandoverNoteType::incident:
        return incidentRows(d);
    case HandoverNoteType::abc:
        return abcRows(d);
    case HandoverNoteType::healthReport:
        return healthRows(d);
    case HandoverNoteType::bodyMap:
        return bodyMapRows(d);
    case HandoverNoteType::periodicEntry: {
        QList<ReportRow> rows;
        if (d.flag(u"is_handover_summary"_s))
            rows.append({u"Type"_s, HandoverNoteDisplay::typeLabelForNote(note.noteType, d, std::nullopt)});
        rows.append({u"Summary"_s, packString(d, u"summary"_s)});
        return rows;
    }
    case HandoverNoteType::cleaningInspection:
        return cleaningRows(note);
    case HandoverNoteType::handover:
        return handoverRows(note, author, signatures);
    case HandoverNoteType::unknown:
        break;
    }
    return catalogueRows(note);
}

QList<ReportRow> completionRows(const ChecklistCompletionModel &c, const SignOff &signOff)
{
    QList<ReportRow> rows = {{u"Sign-off"_s, signOff(c.autoSubmitted, c.submittedAt).value_or(u"Not submitted"_s)}};
    for (const ChecklistCompletionItemModel &item : c.items) {
        QString state = u"Not ticked"_s;
        // The time is an extra: a ticked item without one prints as plain "Ticked", and a time on
        // an unticked item is ignored.
        if (item.ticked)
            state = item.tickedAt ? u"Ticked "_s + hhmm(*item.tickedAt) : u"Ticked"_s;
        rows.append({item.text, state});
    }
    if (c.items.isEmpty())
        rows.append({u"Items"_s, u"No items on this checklist."_s});
    return rows;
}

QList<ReportRow> taskRows(const TaskOccurrenceModel &t, const SignOff &signOff)
{
    QList<ReportRow> rows = {
        {u"Sign-off"_s, signOff(t.autoSubmitted, t.submittedAt).value_or(u"Not submitted"_s)},
        {u"Due"_s, packLocale().toString(t.dueAt.date(), u"d MMM yyyy"_s)},
    };
    // State first, then text: the reverse of completionRows.
    for (const TaskOccurrenceItemModel &item : t.items)
        rows.append({item.ticked ? u"Done"_s : u"Not done"_s, item.text});
    if (t.items.isEmpty())
        rows.append({u"Items"_s, u"No items on this task."_s});
    return rows;
}

QList<PdfReportSection>
packSections(const QList<HandoverNoteModel> &notes, const QList<ChecklistCompletionModel> &completions,
             const QList<TaskOccurrenceModel> &tasks, const QHash<QString, HandoverSignaturesModel> &signatures,
             const NoteClientName &clientName, const NoteName &staffName, const SignOff &signOff)
{
    QList<PdfReportSection> out;
    for (const handover_log::Entry &entry : handover_log::timeline(notes, completions, tasks)) {
        if (const auto *note = std::get_if<HandoverNoteModel>(&entry)) {
            const auto found = signatures.constFind(note->id);
            // An id that is not in the hash becomes an empty optional, which handoverRows prints
            // as a failed read. A handover whose signatures were read must therefore have an entry
            // in the hash, even one with an empty list.
            const std::optional<HandoverSignaturesModel> signed_ =
                found == signatures.constEnd() ? std::nullopt : std::optional<HandoverSignaturesModel>(*found);
            out.append({noteSectionTitle(*note, clientName, staffName), noteRows(*note, staffName(*note), signed_)});
        } else if (const auto *c = std::get_if<ChecklistCompletionModel>(&entry)) {
            QString title = c->staffName.value_or(u"Unknown staff member"_s) + u" \u00b7 "_s + c->checklistName
                            + u" \u00b7 "_s + QString::number(c->tickedItems) + u"/"_s + QString::number(c->totalItems);
            // The timeline falls back to the shift's start for a checklist without ticks, but the
            // title shows a time just when there is a last tick.
            if (c->lastTickedAt)
                title += u" \u00b7 "_s + hhmm(*c->lastTickedAt);
            out.append({title, completionRows(*c, signOff)});
        } else {
            const auto &t = std::get<TaskOccurrenceModel>(entry);
            QString title = u"Task \u00b7 "_s + t.taskName + u" \u00b7 "_s + QString::number(t.tickedItems) + u"/"_s
                            + QString::number(t.totalItems);
            // Same preference as the timeline's order except for its last step: the due time is
            // not used here, as the rows already have a "Due" line.
            if (const auto at = t.completedAt ? t.completedAt : t.submittedAt)
                title += u" \u00b7 "_s + hhmm(*at);
            out.append({title, taskRows(t, signOff)});
        }
    }
    return out;
}

QList<PdfReportSection> byClientSections(const QList<HandoverNoteModel> &notes, const NoteClientName &clientName,
                                         const NoteName &staffName)
{
    struct Group
    {
        QString title;
        QList<HandoverNoteModel> notes;
    };
    QList<Group> groups;
    // Maps a site to its index in groups. An index stays right while groups grows, where a pointer
    // or reference to an element could be left dangling.
    QHash<QString, qsizetype> at;
    for (const HandoverNoteModel &note : notes) {
        // Grouping goes by site, not by name, so two sites with the same name get sections of
        // their own. Notes without a site share one group.
        const QString key = note.siteId.value_or(u"__unassigned__"_s);
        if (!at.contains(key)) {
            at.insert(key, groups.size());
            groups.append({clientName(note).value_or(u"Unassigned"_s), {}});
        }
        groups[at.value(key)].notes.append(note);
    }
    // From here the indexes in "at" no longer match the groups. The comparison is case-sensitive,
    // so "West" comes before "east", and equal titles keep the order in which they were first met.
    // "Unassigned" is sorted in like a name.
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
        return QString::compare(a.title, b.title, Qt::CaseSensitive) < 0;
    });
    QList<PdfReportSection> out;
    for (Group &g : groups) {
        // Ordered by creation, while the row may show an event time, so the printed times need not
        // descend.
        std::stable_sort(g.notes.begin(), g.notes.end(), [](const HandoverNoteModel &a, const HandoverNoteModel &b) {
            return a.createdAt > b.createdAt;
        });
        PdfReportSection section{g.title, {}};
        for (const HandoverNoteModel &note : g.notes)
            section.rows.append({HandoverNoteDisplay::typeLabelForNote(note),
                                 handover_log::noteWhen(note) + (note.isDeleted ? u" \u00b7 Deleted"_s : QString()),
                                 staffName(note)});
        out.append(section);
    }
    return out;
}

// Gives an empty list when nothing is filtered; the subtitles leave out their "filtered by" part
// when PackState's filters are empty.
QStringList filterDescription(const std::optional<QString> &typeLabel, const std::optional<QString> &clientWordAndName,
                              bool showDeleted)
{
    QStringList out;
    if (typeLabel)
        out << u"type "_s + *typeLabel;
    if (clientWordAndName)
        out << *clientWordAndName;
    if (showDeleted)
        out << u"including deleted"_s;
    return out;
}

// One note, no completions and two tasks give "1 note · 0 checklist completions, 2 completed
// tasks" after the dates; with no tasks the last count is dropped. Limits and failures are
// separate tests, so several can appear in one line.
QString packSubtitle(const PackState &s)
{
    const QLocale uk = packLocale();
    QStringList parts;
    parts << uk.toString(s.range.start, u"d MMM yyyy"_s) + u" - "_s + uk.toString(s.range.end, u"d MMM yyyy"_s);
    parts << counted(s.notes, u"note"_s);
    QString secondary = counted(s.completions, u"checklist completion"_s);
    if (s.tasks > 0)
        secondary += u", "_s + counted(s.tasks, u"completed task"_s);
    parts << secondary;
    if (!s.filters.isEmpty())
        parts << u"filtered by "_s + s.filters.join(u", "_s);
    if (s.notesTruncated)
        parts << u"newest 1000 notes only - older notes are not listed"_s;
    if (s.followUpsFailed)
        parts << u"notes with an open follow-up COULD NOT BE LOADED - older ones may be missing from this pack"_s;
    if (s.completionsTruncated)
        parts << u"newest 500 checklist completions only - older completions in this range are not listed"_s;
    if (s.completionsFailed)
        parts << u"checklist completions COULD NOT BE LOADED and are missing from this pack"_s;
    if (s.tasksFailed)
        parts << u"completed tasks COULD NOT BE LOADED and are missing from this pack"_s;
    // Added unconditionally: even a complete load cannot show work that nobody opened.
    parts << u"checklist completions and completed tasks show only what "_s + s.workersLower
                 + u" actually opened - an empty or short list does not mean everything was done"_s;
    return parts.join(u" \u00b7 "_s);
}

// Speaks of notes alone, because byClientSections prints no completions or tasks. The 1000 in the
// text repeats the notes cap, so both subtitles have to change with it.
QString byClientSubtitle(const PackState &s)
{
    QStringList parts;
    parts << counted(s.notes, u"note"_s);
    if (!s.filters.isEmpty())
        parts << u"filtered by "_s + s.filters.join(u", "_s);
    if (s.notesTruncated)
        parts << u"newest 1000 only - older notes are not listed"_s;
    if (s.followUpsFailed)
        parts << u"notes with an open follow-up COULD NOT BE LOADED - older ones may be missing"_s;
    return parts.join(u" \u00b7 "_s);
}

} // namespace handover_pack
