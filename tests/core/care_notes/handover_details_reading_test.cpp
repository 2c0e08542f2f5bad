// Every service that reads a note's details (the detail page's rows and markers, the printed pack, the
// report's detail and history rows, the one-line summary, the editor's form values and the map an edit sends
// back) over details a reader can stumble on: keys left out, values of another kind than their key's, and
// what older notes stored. Each case pins what every reader makes of the same details, so a change in how
// the details are read cannot change what any view shows or what an edit sends.
#include "app/services/core/care_notes/handover_note_detail_rows.h"
#include "app/services/core/care_notes/handover_note_display.h"
#include "app/services/core/care_notes/handover_note_form_values.h"
#include "app/services/core/care_notes/handover_print_pack.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/reports/handover_note_report_rows.h"
#include "app/services/core/sector_vocabulary.h"
#include "tests/core/care_notes/care_note_fixture.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;

// Puts " = " between a row's cells and " | " between rows, so a Title row holding 12 and a Type
// row holding 7 read "Title = 12 | Type = 7". The cells are not quoted or escaped. No rows gives
// an empty text, so a bare "report: " in the cases below means that the report printed nothing.
QString readingRows(const QList<ReportRow> &rows)
{
    QStringList out;
    for (const ReportRow &row : rows)
        out << row.join(u" = "_s);
    return out.join(u" | "_s);
}

// Turns a hash into one comparable text. The values are not quoted, so a value holding a comma
// looks like two entries: "witnesses=Bo, Cy" is the single key witnesses, whose list ["Bo","Cy"]
// was joined for the form.
QString readingHash(const QHash<QString, QString> &texts)
{
    QStringList out;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        out << it.key() + u'=' + it.value();
    // QHash promises no iteration order, and the order can change between runs, so without this
    // sort the expected texts would match only by luck. The finished "key=value" texts are sorted,
    // not the keys alone.
    std::sort(out.begin(), out.end());
    return out.join(u", "_s);
}

// A key that is present but false prints "=off", while a missing key prints nothing. The cases
// rely on that difference: a switch stored as the text "true" is missing from the form's switches,
// not shown as off.
QString readingFlags(const QHash<QString, bool> &flags)
{
    QStringList out;
    for (auto it = flags.constBegin(); it != flags.constEnd(); ++it)
        out << it.key() + (it.value() ? u"=on"_s : u"=off"_s);
    // Sorted for the same reason as in readingHash: the order of a QHash cannot be pinned.
    std::sort(out.begin(), out.end());
    return out.join(u", "_s);
}

/// What every reader makes of `note`, one line per reader.
QStringList readingOf(const HandoverNoteModel &note)
{
    // Collects the page's rows first and its body map markers after them, so both end up in the
    // single "page: " entry.
    QStringList detail;
    // Headings get a leading "# " because they carry a label and no value. Without it, the
    // "Vitals" heading and a row with an empty value would be hard to tell apart in a failure.
    for (const HandoverDetailItem &item : handover_detail::rows(note))
        detail << (item.kind == HandoverDetailItem::Kind::heading ? QString(u"# "_s + item.label)
                                                                  : QString(item.label + u" = "_s + item.value));
    // A marker prints as line / description / time / view @x,y. The view is optional and prints
    // "-" when it has none, as for a stored view of 3, which is a number and not a text. A
    // coordinate of the wrong kind reads as 0: x "0.5" beside y 0.25 gives "@0,0.25".
    for (const BodyMapMarker &m : handover_detail::markers(note.details))
        detail << m.line + u" / "_s + m.description + u" / "_s + m.markedAt + u" / "_s + m.view.value_or(u"-"_s)
                      + u" @"_s + QString::number(m.x) + u',' + QString::number(m.y);
    // Read once and printed below as six groups, because the same stored key can land in several
    // of them. A severity of "near_miss" is in both texts and strings, while follow_up_required
    // true is in texts and switches.
    const HandoverNoteFormValues form = handover_form::formValuesOf(note);
    // The order of these entries is part of every expected reading, as the lists are compared
    // position by position. The form entry separates its groups with " ; " in the order texts,
    // strings, switches, vitals, answer texts, answer switches, and an empty group still leaves
    // its separator, so a value in the wrong group shows up. The pack gets the name "Ann" and no
    // third value; in the handover case these appear as "Submitted by = Ann" and the "Could not be
    // read" countersignatures row.
    return {
        u"page: "_s + detail.join(u" | "_s),
        u"pack: "_s + readingRows(handover_pack::noteRows(note, u"Ann"_s, std::nullopt)),
        u"report: "_s + readingRows(buildHandoverNoteDetailRows(note)),
        u"title: "_s + HandoverNoteDisplay::typeLabelForNote(note) + u" / "_s + HandoverNoteDisplay::summaryLine(note),
        u"form: "_s + readingHash(form.texts) + u" ; "_s + readingHash(form.strings) + u" ; "_s
            + readingFlags(form.switches) + u" ; "_s + readingHash(form.vitals) + u" ; "_s
            + readingHash(form.answerTexts) + u" ; "_s + readingFlags(form.answerSwitches),
        u"sent: "_s + QString::fromStdString(note.details.toJson().dump()),
    };
}

using HandoverDetailsReadingTest = carenotetest::DefaultWordsTest;

// The readers differ on purpose in these expectations, so one shared rule for odd values would
// break cases. Witnesses stored as ["Bo","Cy"] show as JSON on the page and in the report, as "Not
// recorded" in the pack and as "Bo, Cy" in the form. The number 1e16 is "1e+16" on the page, in
// the report and in the form, but 10000000000000000 in the pack, the title and what is sent.
TEST_F(HandoverDetailsReadingTest, EveryReaderOverMissingWrongAndLegacyValues)
{
    // Switches count only when they are real booleans. With follow_up_required "true" as text, the
    // page says "No" and leaves out the follow-up notes row although notes are stored; with true
    // it says "Yes" and adds that row. In the same way is_handover_summary "yes" leaves the note
    // titled "Shift Log Entry", and only true makes it "Handover Summary".
    const struct
    {
        // The stored type picks the rows to expect. "night_check" has no fixed rows: its page is
        // built from the `values` map, so a list or a text there gives "Nothing was recorded on
        // this note." and the neighbouring key mood shows up only in the report, the form and what
        // is sent.
        const char *type;
        // JSON text, so that a case can hold kinds the builder would not write. Key order matters
        // for the "sent: " entry: top-level keys and those in `values` keep their stored order,
        // while the objects in vitals and markers come back with sorted keys, and a pulse of 72.0
        // comes back as 72.
        const char *details;
        // Six texts in the order readingOf returns them. In the first body map case they disagree
        // about the count: the title says "3 markers" because it counts the whole list
        // [1,{...},{}], while the page and the pack skip the bare 1 and number the two maps 1 and
        // 2. The pack also prints the numeric view as "3", where the page says "Unknown side".
        QStringList reading;
    } cases[] = {
        {"incident",
         "{}",
         {uR"r(page: Title = Not recorded | Date/time = Not recorded | Type = Not recorded | Severity = Not recorded | Description = Not recorded | Witnesses = Not recorded | Immediate action taken = Not recorded | Injuries sustained = Not recorded | Reported to = Not recorded | Follow-up required = Not recorded)r"_s,
          uR"r(pack: Title = Not recorded | Date/time = Not recorded | Type = Not recorded | Severity = Not recorded | Description = Not recorded | Witnesses = Not recorded | Immediate action taken = Not recorded | Injuries sustained = Not recorded | Reported to = Not recorded | Follow-up required = Not recorded)r"_s,
          uR"r(report: )r"_s, uR"r(title: Incident Report / No description)r"_s, uR"r(form:  ;  ;  ;  ;  ; )r"_s,
          uR"r(sent: {})r"_s}},
        {"incident",
         R"({"title":12,"incident_datetime":"yesterday","incident_type":7,"severity":"","description":null,"witnesses":["Bo","Cy"],"follow_up_required":"true","follow_up_notes":"Call"})",
         {uR"r(page: Title = 12 | Date/time = Not recorded | Type = 7 | Severity = Not recorded | Description = Not recorded | Witnesses = ["Bo","Cy"] | Immediate action taken = Not recorded | Injuries sustained = Not recorded | Reported to = Not recorded | Follow-up required = No)r"_s,
          uR"r(pack: Title = 12 | Date/time = Not recorded | Type = 7 | Severity = Not recorded | Description = Not recorded | Witnesses = Not recorded | Immediate action taken = Not recorded | Injuries sustained = Not recorded | Reported to = Not recorded | Follow-up required = No)r"_s,
          uR"r(report: Follow up notes = Call | Follow up required = true | Incident datetime = yesterday | Incident type = 7 | Title = 12 | Witnesses = ["Bo","Cy"])r"_s,
          uR"r(title: Incident Report / No description)r"_s,
          uR"r(form: description=, follow_up_notes=Call, follow_up_required=true, incident_datetime=yesterday, incident_type=7, severity=, title=12, witnesses=Bo, Cy ; follow_up_notes=Call, follow_up_required=true, incident_datetime=yesterday, severity= ;  ;  ;  ; )r"_s,
          uR"r(sent: {"title":12,"incident_datetime":"yesterday","incident_type":7,"severity":"","description":null,"witnesses":["Bo","Cy"],"follow_up_required":"true","follow_up_notes":"Call"})r"_s}},
        {"incident",
         R"({"incident_datetime":"2024-03-05","severity":"near_miss","follow_up_required":true})",
         {uR"r(page: Title = Not recorded | Date/time = 05 Mar 2024 00:00 | Type = Not recorded | Severity = Near Miss | Description = Not recorded | Witnesses = Not recorded | Immediate action taken = Not recorded | Injuries sustained = Not recorded | Reported to = Not recorded | Follow-up required = Yes | Follow-up notes = Not recorded)r"_s,
          uR"r(pack: Title = Not recorded | Date/time = 05 Mar 2024 00:00 | Type = Not recorded | Severity = Near Miss | Description = Not recorded | Witnesses = Not recorded | Immediate action taken = Not recorded | Injuries sustained = Not recorded | Reported to = Not recorded | Follow-up required = Yes | Follow-up notes = Not recorded)r"_s,
          uR"r(report: Follow up required = Yes | Incident datetime = 2024-03-05 | Severity = Near Miss)r"_s,
          uR"r(title: Incident Report / No description)r"_s,
          uR"r(form: follow_up_required=true, incident_datetime=2024-03-05, severity=near_miss ; incident_datetime=2024-03-05, severity=near_miss ; follow_up_required=on ;  ;  ; )r"_s,
          uR"r(sent: {"incident_datetime":"2024-03-05","severity":"near_miss","follow_up_required":true})r"_s}},
        {"abc",
         R"({"duration_minutes":"15","datetime":20240305,"behaviour":true,"antecedent":{"a":1}})",
         {uR"r(page: Title = Not recorded | Date/time = Not recorded | Antecedent = {"a":1} | Behaviour = true | Consequence = Not recorded | Duration = 15 minutes | Triggers identified = Not recorded | Intervention used = Not recorded)r"_s,
          uR"r(pack: Title = Not recorded | Date/time = Not recorded | Antecedent = Not recorded | Behaviour = true | Consequence = Not recorded | Duration = 15 minutes | Triggers identified = Not recorded | Intervention used = Not recorded)r"_s,
          uR"r(report: Antecedent = {"a":1} | Behaviour = Yes | Datetime = 20240305 | Duration minutes = 15)r"_s,
          uR"r(title: ABC Record / No description)r"_s,
          uR"r(form: antecedent=, behaviour=true, datetime=20240305, duration_minutes=15 ; duration_minutes=15 ; behaviour=on ;  ;  ; )r"_s,
          uR"r(sent: {"duration_minutes":"15","datetime":20240305,"behaviour":true,"antecedent":{"a":1}})r"_s}},
        {"health_report",
         R"({"vitals":"36.5","gp_contacted":1,"observation_type":null})",
         {uR"r(page: Date/time = Not recorded | Observation type = Not recorded | Symptoms observed = Not recorded | Medication given = Not recorded | Action taken = Not recorded | GP contacted = No)r"_s, uR"r(pack: Date/time = Not recorded | Observation type = Not recorded | Symptoms observed = Not recorded | Medication given = Not recorded | Action taken = Not recorded | GP contacted = No)r"_s,
          uR"r(report: Gp contacted = 1 | Vitals = 36.5)r"_s, uR"r(title: Health Report / No description)r"_s,
          uR"r(form: gp_contacted=1, observation_type=, vitals=36.5 ; vitals=36.5 ;  ;  ;  ; )r"_s,
          uR"r(sent: {"vitals":"36.5","gp_contacted":1,"observation_type":null})r"_s}},
        {"health_report",
         R"({"vitals":{"temperature":"36.5","pulse":72.0,"weight":null,"blood_pressure":[120,80],"oxygen_saturation":97.5},"gp_contacted":"yes"})",
         {uR"r(page: Date/time = Not recorded | Observation type = Not recorded | # Vitals | Temperature = 36.5°C | Blood pressure = [120,80] | Pulse = 72 bpm | SpO2 = 97.5% | Symptoms observed = Not recorded | Medication given = Not recorded | Action taken = Not recorded | GP contacted = No)r"_s,
          uR"r(pack: Date/time = Not recorded | Observation type = Not recorded | Temperature = 36.5°C | Blood pressure =  | Pulse = 72 bpm | SpO2 = 97.5% | Symptoms observed = Not recorded | Medication given = Not recorded | Action taken = Not recorded | GP contacted = No)r"_s,
          uR"r(report: Gp contacted = yes | Vitals = {"blood_pressure":[120,80],"oxygen_saturation":97.5,"pulse":72,"temperature":"36.5","weight":null})r"_s,
          uR"r(title: Health Report / No description)r"_s,
          uR"r(form: gp_contacted=yes, vitals= ; gp_contacted=yes ;  ; blood_pressure=120, 80, oxygen_saturation=97.5, pulse=72, temperature=36.5, weight= ;  ; )r"_s,
          uR"r(sent: {"vitals":{"blood_pressure":[120,80],"oxygen_saturation":97.5,"pulse":72,"temperature":"36.5","weight":null},"gp_contacted":"yes"})r"_s}},
        {"body_map",
         R"({"markers":[1,{"view":3,"x":"0.5","y":0.25,"region_label":null,"severity":"minor","marked_at":12},{}],"linked_incident_note_id":42,"linked_health_report_note_id":null})",
         {uR"r(page: Date/time = Not recorded | General notes = Not recorded | Linked incident = 42 | 1. Not recorded (Unknown side) — minor / Not recorded / Marked at Not recorded / - @0,0.25 | 2. Not recorded (Unknown side) — Not recorded / Not recorded / Marked at Not recorded / - @0,0)r"_s,
          uR"r(pack: Date/time = Not recorded | General notes = Not recorded | Linked incident = 42 | Marker 1 (Not recorded, 3, minor) = Not recorded — marked at Not recorded | Marker 2 (Not recorded, Unknown side, Not recorded) = Not recorded — marked at Not recorded)r"_s,
          uR"r(report: Linked incident note id = 42 | Markers = [1,{"marked_at":12,"region_label":null,"severity":"minor","view":3,"x":"0.5","y":0.25},{}])r"_s,
          uR"r(title: Body Map / 3 markers)r"_s,
          uR"r(form: linked_health_report_note_id=, linked_incident_note_id=42, markers=1, ,  ;  ;  ;  ;  ; )r"_s,
          uR"r(sent: {"markers":[1,{"marked_at":12,"region_label":null,"severity":"minor","view":3,"x":"0.5","y":0.25},{}],"linked_incident_note_id":42,"linked_health_report_note_id":null})r"_s}},
        {"body_map",
         R"({"markers":{"view":"front"},"general_notes":""})",
         {uR"r(page: Date/time = Not recorded | General notes = Not recorded)r"_s,
          uR"r(pack: Date/time = Not recorded | General notes = Not recorded | Markers = No markers recorded.)r"_s,
          uR"r(report: Markers = {"view":"front"})r"_s, uR"r(title: Body Map / No markers)r"_s,
          uR"r(form: general_notes=, markers= ; general_notes= ;  ;  ;  ; )r"_s,
          uR"r(sent: {"markers":{"view":"front"},"general_notes":""})r"_s}},
        {"periodic_entry",
         R"({"is_handover_summary":"yes","summary":["a"]})",
         {uR"r(page: Summary = ["a"])r"_s, uR"r(pack: Summary = Not recorded)r"_s,
          uR"r(report: Is handover summary = yes | Summary = ["a"])r"_s,
          uR"r(title: Shift Log Entry / No description)r"_s,
          uR"r(form: is_handover_summary=yes, summary=a ; is_handover_summary=yes ;  ;  ;  ; )r"_s,
          uR"r(sent: {"is_handover_summary":"yes","summary":["a"]})r"_s}},
        {"periodic_entry",
         R"({"is_handover_summary":true,"summary":""})",
         {uR"r(page: # Handover Summary | Summary = Not recorded)r"_s,
          uR"r(pack: Type = Handover Summary | Summary = Not recorded)r"_s, uR"r(report: Is handover summary = Yes)r"_s,
          uR"r(title: Handover Summary / )r"_s,
          uR"r(form: is_handover_summary=true, summary= ; summary= ; is_handover_summary=on ;  ;  ; )r"_s,
          uR"r(sent: {"is_handover_summary":true,"summary":""})r"_s}},
        {"cleaning_inspection",
         R"({"areas_checked":"Kitchen","standard_rating":3,"issues_found":5,"products_used":""})",
         {uR"r(page: Areas checked = None recorded | Standard rating = No rating)r"_s,
          uR"r(pack: Areas checked = None recorded | Standard rating = No rating)r"_s,
          uR"r(report: Areas checked = Kitchen | Issues found = 5 | Standard rating = 3)r"_s,
          uR"r(title: Cleaning Inspection / No rating)r"_s,
          uR"r(form: areas_checked=Kitchen, issues_found=5, products_used=, standard_rating=3 ; areas_checked=Kitchen, products_used= ;  ;  ;  ; )r"_s,
          uR"r(sent: {"areas_checked":"Kitchen","standard_rating":3,"issues_found":5,"products_used":""})r"_s}},
        {"cleaning_inspection",
         R"({"areas_checked":["Kitchen",2,null],"standard_rating":"needs_attention"})",
         {uR"r(page: Areas checked = Kitchen, 2,  | Standard rating = Needs Attention)r"_s,
          uR"r(pack: Areas checked = Kitchen | Standard rating = Needs Attention)r"_s,
          uR"r(report: Areas checked = ["Kitchen",2,null] | Standard rating = Needs Attention)r"_s,
          uR"r(title: Cleaning Inspection / Needs Attention)r"_s,
          uR"r(form: areas_checked=Kitchen, 2, , standard_rating=needs_attention ; standard_rating=needs_attention ;  ;  ;  ; )r"_s,
          uR"r(sent: {"areas_checked":["Kitchen",2,null],"standard_rating":"needs_attention"})r"_s}},
        {"handover",
         R"({"summary":7,"checks":[1,{"a":true}]})",
         {uR"r(page: Summary = Nothing to report)r"_s,
          uR"r(pack: Summary = Nothing to report | Submitted by = Ann | Countersignatures = Could not be read. This is not a record that none were required.)r"_s,
          uR"r(report: Checks = [1,{"a":true}] | Summary = 7)r"_s, uR"r(title: Handover / Nothing to report)r"_s,
          uR"r(form: checks=1, , summary=7 ;  ;  ;  ;  ; )r"_s, uR"r(sent: {"summary":7,"checks":[1,{"a":true}]})r"_s}},
        {"night_check",
         R"({"values":[1,2],"mood":"calm"})",
         {uR"r(page: Details = Nothing was recorded on this note.)r"_s,
          uR"r(pack: Details = Nothing was recorded on this note.)r"_s, uR"r(report: Mood = calm | Values = [1,2])r"_s,
          uR"r(title: Night Check / Nothing recorded)r"_s,
          uR"r(form: mood=calm, values=1, 2 ; mood=calm ;  ;  ;  ; )r"_s,
          uR"r(sent: {"values":[1,2],"mood":"calm"})r"_s}},
        {"night_check",
         R"({"values":{"b":true,"a":1.5,"c":{"x":1},"d":null,"e":"","f":1e16}})",
         {uR"r(page: B = true | A = 1.5 | C = {"x":1} | D = Not recorded | E = Not recorded | F = 1e+16)r"_s,
          uR"r(pack: B = true | A = 1.5 | C = Not recorded | D = Not recorded | E = Not recorded | F = 10000000000000000)r"_s,
          uR"r(report: Values = {"a":1.5,"b":true,"c":{"x":1},"d":null,"e":"","f":1e+16})r"_s,
          uR"r(title: Night Check / Yes · 1.5 · 10000000000000000)r"_s,
          uR"r(form: values= ;  ;  ;  ; a=1.5, b=true, c=, d=, e=, f=1e+16 ; a=off, b=on, c=off, d=off, e=off, f=off)r"_s,
          uR"r(sent: {"values":{"b":true,"a":1.5,"c":{"x":1},"d":null,"e":"","f":10000000000000000}})r"_s}},
        {"night_check",
         R"({"values":"x"})",
         {uR"r(page: Details = Nothing was recorded on this note.)r"_s,
          uR"r(pack: Details = Nothing was recorded on this note.)r"_s, uR"r(report: Values = x)r"_s,
          uR"r(title: Night Check / Nothing recorded)r"_s, uR"r(form: values=x ; values=x ;  ;  ;  ; )r"_s,
          uR"r(sent: {"values":"x"})r"_s}},
    };
    // Each case builds its own note, so the cases share nothing but the default words set up by
    // the fixture and can be reordered or added to freely.
    for (const auto &c : cases) {
        const QStringList reading = readingOf(carenotetest::noteWithDetails(c.type, c.details));
        // EXPECT rather than ASSERT, so one run reports every case that changed. The message ends
        // with the full reading, one reader per line, which shows at once which view moved.
        EXPECT_EQ(reading, c.reading) << c.type << " " << c.details << "\n" << reading.join(u'\n').toStdString();
    }
}

// An edit's earlier details as the history page and the printed history read them.
TEST_F(HandoverDetailsReadingTest, HistoryOverMissingWrongAndLegacyValues)
{
    // The page and the printed history treat the same map differently. On an "edit" the page lists
    // a null as "Not recorded" and keeps a blank " ", while the printed text drops both. For a
    // photo or an AI summary the page shows only its sentences and no earlier values, but the
    // printed text still lists the stored keys.
    const struct
    {
        // Decides which sentences the page writes: "photo_added" names the file, "ai_summarised"
        // gives the notice, model and scope, and "edit" has none and lists the earlier values
        // instead.
        const char *action;
        // Wrong kinds are handled key by key. A numeric original_filename reads "unknown file" on
        // the page, and a numeric scope loses its line, yet an ai_model of 7 is shown as "Model:
        // 7". An identifiable of "true" as text counts as not identifiable; only the boolean adds
        // the sentence about an identifiable name.
        const char *previous;
        // Three parts split by " ; ": the page's sentences with their dark or plain mark, the
        // page's earlier values, and the printed cell. Empty details leave the first two empty and
        // print "-" in the third.
        QString reading;
    } cases[] = {
        {"photo_added", R"({"_audit_note":"photo attached","original_filename":5})",
         u"plain: Photo attached: unknown file ;  ; Audit note: photo attached\nOriginal filename: 5"_s},
        {"photo_added", R"({"_audit_note":"photo attached"})",
         u"plain: Photo attached: unknown file ;  ; Audit note: photo attached"_s},
        {"ai_summarised", R"({"ai_model":null,"scope":3,"identifiable":"true"})",
         u"dark: This record was sent to a third-party AI model for summarisation. | Model: not recorded | No identifiable service user name was included. ;  ; Scope: 3\nIdentifiable: true"_s},
        {"ai_summarised", R"({"ai_model":7,"scope":"one client","identifiable":true})",
         u"dark: This record was sent to a third-party AI model for summarisation. | Model: 7 | Scope: one client | Included an identifiable service user name. ;  ; Ai model: 7\nScope: one client\nIdentifiable: Yes"_s},
        {"edit",
         R"({"severity":"near_miss","gp_contacted":false,"at":"2024-03-05","n":2.50,"list":[1,"a"],"none":null,"blank":" "})",
         u"plain:  ; Severity = Near Miss | Gp contacted = No | At = 2024-03-05 | N = 2.5 | List = [1,\"a\"] | None = Not recorded | Blank =   ; Severity: Near Miss\nGp contacted: No\nAt: 2024-03-05\nN: 2.5\nList: [1,\"a\"]"_s},
        {"edit", "{}", u"plain:  ;  ; -"_s},
    };
    // Every entry has the same actor and time, so a difference between readings can come only from
    // the action and the earlier details.
    for (const auto &c : cases) {
        Json j = {{"id", "a1"},
                  {"note_id", "n1"},
                  {"action_type", c.action},
                  {"actor_type", "admin"},
                  {"actor_id", "u1"},
                  {"occurred_at", "2026-03-14T10:00:00Z"}};
        // Parsed as ordered JSON because both views list the keys in stored order: severity,
        // gp_contacted, at and so on, not alphabetically as the report's detail rows do.
        j["previous_details"] = Json::parse(c.previous);
        const HandoverNoteAuditEntryModel entry = HandoverNoteAuditEntryModel::fromJson(j);
        // The page's reading of the entry: sentences, a flag for a dark first line, and label and
        // value pairs.
        const handover_detail::AuditDetails page = handover_detail::auditDetails(entry);
        QStringList previous;
        for (const auto &[label, value] : page.previous)
            previous << label + u" = "_s + value;
        // Only the details cell is read from this row, so the short "yyyy" time format has no
        // effect on the result.
        const QList<ReportRow> printed = buildHandoverNoteAuditRows({entry}, u"yyyy"_s);
        // Cell 3 comes after time, action and actor. QList::value gives an empty row or text when
        // the index is out of range, so a missing row fails the comparison below instead of
        // stopping the whole run.
        const QString reading = (page.firstLineDark ? u"dark: "_s : u"plain: "_s) + page.lines.join(u" | "_s) + u" ; "_s
                                + previous.join(u" | "_s) + u" ; "_s + printed.value(0).value(3);
        // The reading is printed in full on failure, since line breaks inside the printed cell are
        // hard to follow in a plain comparison.
        EXPECT_EQ(reading, c.reading) << c.previous << "\n" << reading.toStdString();
    }
}

} // namespace TAVRIN_UNIT
} // namespace
