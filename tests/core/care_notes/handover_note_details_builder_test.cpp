// The details each kind writes (keys, order, what is left out), the typed numbers and areas, an edit's
// merge into the stored map, the detail page's rows and markers, and the printed rows of a note and its
// history. Runs under every test zone: instants go out in UTC and come back in local time.
#include "app/services/core/care_notes/handover_note_detail_rows.h"
#include "app/services/core/care_notes/handover_note_details_builder.h"
#include "app/services/core/reports/handover_note_report_rows.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;
using Builder = HandoverNoteDetailsBuilder;

// Builds a note through the same fromJson path that stored notes take, for the fixed client "Mary
// Hart" and with no author name. The two instants are equal by default, which the header rows test
// needs: the "Last edited" row is expected only after updatedAt is moved on.
HandoverNoteModel storedNote(const char *type, const char *details, const char *createdAt = "2026-03-14T10:00:00Z",
                             const char *updatedAt = "2026-03-14T10:00:00Z")
{
    Json j = {{"id", "n1"},        {"organisation_id", "o"},  {"note_type", type},       {"author_type", "staff"},
              {"author_id", "s1"}, {"created_at", createdAt}, {"updated_at", updatedAt}, {"client_name", "Mary Hart"}};
    j["details"] = Json::parse(details);
    return HandoverNoteModel::fromJson(j);
}

// Lists keys in the order they are written, which works because Json is nlohmann's ordered type;
// the plain type would hand them back sorted and the order checks would prove nothing. The
// argument must be an object, since key() throws on the elements of an array.
QStringList keysOf(const Json &map)
{
    QStringList out;
    for (auto it = map.begin(); it != map.end(); ++it)
        out << QString::fromStdString(it.key());
    return out;
}

TEST(HandoverNoteDetailsBuilder, IncidentWritesOnlyWhatWasGivenInOrderAndTheInstantInUtc)
{
    // 14:07 local on 5 March, whatever zone the test runs in.
    const QDateTime at(QDate(2025, 3, 5), QTime(14, 7));
    // The title and the follow-up notes are left unset so that the first check can show their keys
    // missing altogether, not written as empty.
    HandoverNoteDraft::Incident f{.at = at,
                                  .incidentType = u"fall"_s,
                                  .severity = u"near_miss"_s,
                                  .description = u"  Slipped  "_s,
                                  .immediateActionTaken = u"Helped up"_s};
    const Json bare = Builder::incident(f);
    // follow_up_required is written even though nobody set it, while the unset title and notes
    // have no key.
    EXPECT_EQ(keysOf(bare), (QStringList{u"note_type"_s, u"incident_datetime"_s, u"incident_type"_s, u"severity"_s,
                                         u"description"_s, u"immediate_action_taken"_s, u"follow_up_required"_s}));
    // The expected text is computed from the same local time so that it holds in any zone: two
    // hours ahead of UTC, 14:07 becomes 12:07:00.000Z. Seconds are written as a fixed 00.000.
    EXPECT_EQ(bare["incident_datetime"], at.toUTC().toString(u"yyyy-MM-ddTHH:mm:00.000Z"_s).toStdString());
    EXPECT_EQ(bare["description"], "Slipped");

    // Follow-up notes typed and the switch then turned off are still kept.
    f.followUpNotes = u"Check again"_s;
    f.title = u"Kitchen fall"_s;
    const Json full = Builder::incident(f);
    // The title goes in straight after note_type, not at the end, although it was set last.
    EXPECT_EQ(keysOf(full).at(1), u"title"_s);
    EXPECT_EQ(full["follow_up_required"], false);
    EXPECT_EQ(full["follow_up_notes"], "Check again");
}

TEST(HandoverNoteDetailsBuilder, HealthVitalsNumbersAreasAndDurations)
{
    // The observation type is "vitals" but no measurement is given, so the next check shows that
    // the key depends on the measurements and not on the type.
    HandoverNoteDraft::HealthReport h{
        .at = QDateTime(QDate(2026, 3, 14), QTime(9, 0)), .observationType = u"vitals"_s, .actionTaken = u"Rested"_s};
    EXPECT_FALSE(Builder::healthReport(h).contains("vitals"));
    h.bloodPressure = u"120/80"_s;
    // Only the measurement that was given appears; the others are not written as null.
    EXPECT_EQ(Builder::healthReport(h)["vitals"].dump(), R"({"blood_pressure":"120/80"})");
    h.temperature = handover_form::readDecimal(u"37"_s);
    h.pulse = handover_form::readWhole(u"72"_s);
    const Json vitals = Builder::healthReport(h)["vitals"];
    // A typed "37" has to stay a decimal in the JSON, while the pulse has to stay whole and print
    // "72", not "72.0".
    EXPECT_TRUE(vitals["temperature"].is_number_float());
    EXPECT_EQ(vitals["pulse"].dump(), "72");
    // The order is fixed by the builder: temperature comes first although blood pressure was
    // filled in before it.
    EXPECT_EQ(keysOf(vitals), (QStringList{u"temperature"_s, u"blood_pressure"_s, u"pulse"_s}));

    const struct
    {
        QString text;
        std::optional<double> decimal;
    } decimals[] = {{u"37"_s, 37.0},          {u" 36.6 "_s, 36.6},      {u"high"_s, std::nullopt},
                    {u""_s, std::nullopt},    {u"nan"_s, std::nullopt}, {u"inf"_s, std::nullopt},
                    {u"37,5"_s, std::nullopt}};
    for (const auto &c : decimals)
        EXPECT_EQ(handover_form::readDecimal(c.text), c.decimal) << c.text.toStdString();

    // Each part is trimmed and blank parts are dropped, so stray commas do not create nameless
    // areas.
    EXPECT_EQ(handover_form::splitAreas(u"kitchen, ,  lounge,"_s), (QStringList{u"kitchen"_s, u"lounge"_s}));
    EXPECT_TRUE(handover_form::splitAreas(u" , ,"_s).isEmpty());
    // Unlike vitals, an empty list of areas is still written, as [].
    const Json areas = Builder::cleaningInspection({.areasChecked = {}, .standardRating = u"pass"_s});
    EXPECT_EQ(areas["areas_checked"].dump(), "[]");

    // A negative duration is written as 0.
    EXPECT_EQ(Builder::abc({.at = QDateTime(QDate(2026, 3, 1), QTime(8, 0)), .durationMinutes = -4})["duration_minutes"]
                  .dump(),
              "0");
    EXPECT_EQ(handover_form::prettyEnumLabel(u"near_miss"_s), u"Near Miss"_s);
    // Doubled and trailing underscores must not leave extra spaces in the label.
    EXPECT_EQ(handover_form::prettyEnumLabel(u"medication__error_"_s), u"Medication Error"_s);
    // Pins the length of the healthcare list and the first security entry, so adding or reordering
    // incident types means changing these two lines as well.
    EXPECT_EQ(handover_form::incidentTypesFor(OrganisationSector::healthcare).size(), 13);
    EXPECT_EQ(handover_form::incidentTypesFor(OrganisationSector::security).first(), u"trespass"_s);
}

// The field's kind decides how typed text is stored. For "number", "12" becomes 12 and "2.50"
// becomes 2.5, but "a few" is kept as text so that the answer is not lost. A boolean with no
// switch value is stored as false, and a text of spaces is left out.
TEST(HandoverNoteDetailsBuilder, CatalogueAnswersByFieldKind)
{
    NoteTypeOption type;
    type.key = u"night_check"_s;
    type.fields = {{u"rooms"_s, u"Rooms"_s, u"number"_s, false},
                   {u"weight"_s, u"Weight"_s, u"number"_s, false},
                   {u"words"_s, u"Words"_s, u"number"_s, false},
                   {u"ok"_s, u"All well"_s, u"boolean"_s, true},
                   {u"notes"_s, u"Notes"_s, u"text"_s, false}};
    const Json built = Builder::catalogue(
        type, {{u"rooms"_s, u"12"_s}, {u"weight"_s, u"2.50"_s}, {u"words"_s, u"a few"_s}, {u"notes"_s, u"  "_s}}, {});
    EXPECT_EQ(built.dump(), R"({"values":{"rooms":12,"weight":2.5,"words":"a few","ok":false}})");
    // A type with no fields still gets its `values` map, empty.
    NoteTypeOption empty;
    EXPECT_EQ(Builder::catalogue(empty, {}, {}).dump(), R"({"values":{}})");
}

TEST(HandoverNoteDetailsBuilder, AnEditStartsFromTheStoredMap)
{
    // Another app's key, a title now cleared, and a stored time not picked again.
    const HandoverNoteModel note = storedNote(
        "incident", R"({"note_type":"incident","title":"Old","incident_datetime":"2026-03-01T09:30:12.345678Z",
                       "incident_type":"fall","severity":"minor","description":"d","immediate_action_taken":"a",
                       "follow_up_required":false,"app_ref":"X-9"})");
    // The draft's time is 14 March, yet the stored text must be sent, because storedEventTime says
    // the time was not picked again. Formatting it anew would lose the seconds and the fraction
    // .345678.
    HandoverNoteSave save;
    save.editing = note;
    save.draft.kind = HandoverNoteType::incident;
    save.draft.storedEventTime = u"2026-03-01T09:30:12.345678Z"_s;
    save.draft.incident = {.at = QDateTime(QDate(2026, 3, 14), QTime(10, 0)),
                           .incidentType = u"fall"_s,
                           .severity = u"major"_s,
                           .description = u"d2"_s,
                           .immediateActionTaken = u"a"_s};
    const Json sent = Builder::detailsFor(save);
    // The stored key order survives, the cleared title is removed rather than sent empty, and the
    // unknown app_ref stays at the end.
    EXPECT_EQ(keysOf(sent),
              (QStringList{u"note_type"_s, u"incident_datetime"_s, u"incident_type"_s, u"severity"_s, u"description"_s,
                           u"immediate_action_taken"_s, u"follow_up_required"_s, u"app_ref"_s}));
    EXPECT_EQ(sent["incident_datetime"], "2026-03-01T09:30:12.345678Z");
    EXPECT_EQ(sent["severity"], "major");
    EXPECT_EQ(sent["app_ref"], "X-9");

    // A catalogue edit keeps the answer of a field the catalogue no longer lists.
    const HandoverNoteModel catalogueNote =
        storedNote("night_check", R"({"note_type":"night_check","values":{"old_field":"kept","rooms":3}})");
    NoteTypeOption type;
    type.key = u"night_check"_s;
    type.fields = {{u"rooms"_s, u"Rooms"_s, u"number"_s, false}};
    // Here the merge happens inside `values`: rooms goes from 3 to 4 while old_field stays in
    // place ahead of it.
    HandoverNoteSave catalogueSave;
    catalogueSave.editing = catalogueNote;
    catalogueSave.draft.catalogueType = type;
    catalogueSave.draft.catalogueTexts = {{u"rooms"_s, u"4"_s}};
    EXPECT_EQ(Builder::detailsFor(catalogueSave).dump(),
              R"({"note_type":"night_check","values":{"old_field":"kept","rooms":4}})");

    HandoverNoteSave bodyMap;
    bodyMap.draft.kind = HandoverNoteType::bodyMap;
    // A body map has no details to build here, so asking for them is a programming error and
    // throws instead of sending an empty map.
    EXPECT_THROW(Builder::detailsFor(bodyMap), std::logic_error);
}

TEST(HandoverNoteDetailRows, RowsByKind)
{
    // With only a pulse stored, the "Vitals" heading has a single row under it. The type
    // "gone_type" is in no catalogue, so labels come from the keys: bed_check reads "Bed Check"
    // and _x reads "X".
    const struct
    {
        const char *type;
        const char *details;
        QList<HandoverDetailItem> expected;
    } cases[] = {
        {"health_report",
         R"({"datetime":"bad","vitals":{"pulse":72}})",
         {{HandoverDetailItem::Kind::row, u"Date/time"_s, u"Not recorded"_s},
          {HandoverDetailItem::Kind::row, u"Observation type"_s, u"Not recorded"_s},
          {HandoverDetailItem::Kind::heading, u"Vitals"_s, {}},
          {HandoverDetailItem::Kind::row, u"Pulse"_s, u"72 bpm"_s},
          {HandoverDetailItem::Kind::row, u"Symptoms observed"_s, u"Not recorded"_s},
          {HandoverDetailItem::Kind::row, u"Medication given"_s, u"Not recorded"_s},
          {HandoverDetailItem::Kind::row, u"Action taken"_s, u"Not recorded"_s},
          {HandoverDetailItem::Kind::row, u"GP contacted"_s, u"Not recorded"_s}}},
        {"gone_type",
         R"({"values":{"bed_check":"done","_x":""}})",
         {{HandoverDetailItem::Kind::row, u"Bed Check"_s, u"done"_s},
          {HandoverDetailItem::Kind::row, u"X"_s, u"Not recorded"_s}}},
        {"gone_type",
         R"({"values":[1]})",
         {{HandoverDetailItem::Kind::row, u"Details"_s, u"Nothing was recorded on this note."_s}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(handover_detail::rows(storedNote(c.type, c.details)), c.expected) << c.type << c.details;

    // Notes without the switch do not add a follow-up notes row; the list ends at "Follow-up
    // required", which reads "Not recorded" because the key is missing.
    const auto incident = handover_detail::rows(storedNote("incident", R"({"follow_up_notes":"n"})"));
    EXPECT_EQ(incident.last().label, u"Follow-up required"_s);
    EXPECT_EQ(incident.last().value, u"Not recorded"_s);
}

TEST(HandoverNoteDetailRows, MarkersNumberMapsOnlyAndKnowTheirViews)
{
    const HandoverNoteModel note = storedNote(
        "body_map", R"({"markers":[{"view":"front","x":0.25,"y":0.5,"region_label":"Left wrist","severity":"minor"},
                                  "junk",{"view":"top"},{}]})");
    const QList<BodyMapMarker> markers = handover_detail::markers(note.details);
    // ASSERT, because the lines below index up to markers[2]. "junk" is skipped without using up a
    // number, while the empty map counts as marker 3.
    ASSERT_EQ(markers.size(), 3);
    EXPECT_EQ(markers[0].line, u"1. Left wrist (Front) — minor"_s);
    EXPECT_DOUBLE_EQ(markers[0].x, 0.25);
    // An unknown view is shown as stored, "top"; a missing one reads "Unknown side".
    EXPECT_EQ(markers[1].line, u"2. Not recorded (top) — Not recorded"_s);
    EXPECT_EQ(markers[2].line, u"3. Not recorded (Unknown side) — Not recorded"_s);
    EXPECT_DOUBLE_EQ(markers[2].x, 0.0);
    // Only the front is listed: a marker with an unknown or missing view adds no view of its own.
    EXPECT_EQ(handover_detail::viewsWithMarkers(markers),
              (QList<std::pair<QString, QString>>{{u"front"_s, u"Front"_s}}));
    // Audit labels capitalise just the first word, unlike prettyEnumLabel, which capitalises each
    // one.
    EXPECT_EQ(handover_detail::auditLabel(u"follow_up_notes"_s), u"Follow up notes"_s);
    EXPECT_EQ(handover_detail::auditValue(
                  u"areas"_s, HandoverDetailValue(QJsonValue(QJsonArray::fromStringList({u"a"_s, u"b"_s})))),
              uR"(["a","b"])"_s);
}

TEST(HandoverNoteReportRows, HeaderSignaturesDetailsAndHistory)
{
    const QString format = u"d MMM yyyy, HH:mm"_s;
    HandoverNoteModel note = storedNote("incident", R"({"b":" ","a":true,"c":2.5})");
    // Taken from the same formatter because the printed time is local and differs between test
    // zones.
    const QString created = handoverPrintTime(note.createdAt, format);
    EXPECT_EQ(buildHandoverNoteHeaderRows(note, std::nullopt, std::nullopt, format, u"Incident Report"_s),
              (QList<ReportRow>{{u"Type"_s, u"Incident Report"_s},
                                {u"About"_s, u"Mary Hart"_s},
                                {u"Recorded by"_s, u"-"_s},
                                {u"Recorded at"_s, created}}));
    note.isDeleted = true;
    // One minute later than createdAt is enough for the "Last edited" row, which comes fifth,
    // after the four rows above.
    note.updatedAt = note.createdAt.addSecs(60);
    const auto rows = buildHandoverNoteHeaderRows(note, u"Ann"_s, u"Bob"_s, format, u"T"_s);
    EXPECT_EQ(rows.at(4).at(0), u"Last edited"_s);
    EXPECT_EQ(rows.last(), (ReportRow{u"Status"_s, u"DELETED — retained as part of the record"_s}));
    // The blank b is left out, and true prints as "Yes".
    EXPECT_EQ(buildHandoverNoteDetailRows(note), (QList<ReportRow>{{u"A"_s, u"Yes"_s}, {u"C"_s, u"2.5"_s}}));

    // No list and an empty list must not be mixed up: nullopt means the signatures are not known,
    // while an empty list states that none were required.
    EXPECT_EQ(buildHandoverSignatureRows(std::nullopt, format).first().at(1),
              u"NOT KNOWN — this record cannot say either way"_s);
    EXPECT_EQ(buildHandoverSignatureRows(QList<HandoverSignatureModel>{}, format).first().at(1),
              u"None required — nobody else worked this shift"_s);
    HandoverSignatureModel unsigned_;
    EXPECT_EQ(buildHandoverSignatureRows(QList<HandoverSignatureModel>{unsigned_}, format),
              (QList<ReportRow>{{u"-"_s, u"Not yet countersigned"_s}}));

    const auto entry = [](const char *json) { return HandoverNoteAuditEntryModel::fromJson(Json::parse(json)); };
    // Given newest first, with 12:00 before 11:00; the printed history is expected oldest first.
    const QList<HandoverNoteAuditEntryModel> history = {
        entry(R"({"id":"2","note_id":"n1","action_type":"deleted","actor_type":"office_staff","actor_id":"u9",
                  "occurred_at":"2026-03-14T12:00:00Z"})"),
        entry(R"({"id":"1","note_id":"n1","action_type":"edited","actor_type":"staff","actor_id":"s1",
                  "actor_name":" Ann ","occurred_at":"2026-03-14T11:00:00Z",
                  "previous_details":{"summary":"Before","blank":" ","is_handover_summary":false}})")};
    const QList<ReportRow> audit = buildHandoverNoteAuditRows(history, format);
    ASSERT_EQ(audit.size(), 2);
    // mid(1) drops the time cell, which depends on the zone. " Ann " is trimmed and the blank
    // value is left out.
    EXPECT_EQ(audit[0].mid(1), (ReportRow{u"Edited"_s, u"Ann"_s, u"Summary: Before\nIs handover summary: No"_s}));
    // Without an actor name the row falls back to the role and the id u9, and without earlier
    // details it prints "-".
    EXPECT_EQ(audit[1].mid(1), (ReportRow{u"Deleted"_s, u"Office staff (record no longer held — u9)"_s, u"-"_s}));
}

} // namespace TAVRIN_UNIT
} // namespace
