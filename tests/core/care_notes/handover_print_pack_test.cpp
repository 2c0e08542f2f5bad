// The printed notes: each kind's rows, countersignatures, markers, vitals and catalogue values, the
// completion and task rows, the pack's order, the by-client tables and every part of both subtitles.
#include "app/services/core/care_notes/handover_print_pack.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/sector_vocabulary.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

namespace pack = handover_pack;

// Goes through HandoverNoteModel::fromJson rather than setting members, so the tests use the
// model's own reading of details. createdAt fills both timestamps. The details text must be valid
// JSON, because nlohmann's parse throws on anything else.
HandoverNoteModel packNote(const char *type, const char *details, const char *createdAt = "2026-03-14T10:00:00Z")
{
    nlohmann::ordered_json j = {
        {"id", "n1"},        {"organisation_id", "o"},  {"note_type", type},      {"author_type", "staff"},
        {"author_id", "s1"}, {"created_at", createdAt}, {"updated_at", createdAt}};
    // Parsed as ordered_json so that keys keep the order in which they were written. The
    // night_check case relies on this: it expects Room Temp before All Asleep, and a container
    // that sorts its keys would swap them.
    j["details"] = nlohmann::ordered_json::parse(details);
    return HandoverNoteModel::fromJson(j);
}

// Sign-off wording handed as a callback to completionRows, taskRows and packSections. The short
// words "auto" and "signed" show that the pack prints whatever the callback returns. With no
// submission time it returns nullopt whatever the flag says, and the completion rows then read
// "Not submitted".
std::optional<QString> packSignOff(bool autoSubmitted, const std::optional<QDateTime> &at)
{
    if (!at)
        return std::nullopt;
    return autoSubmitted ? u"auto"_s : u"signed"_s;
}

// Both services are process-wide singletons, so state put into them by one test would reach the
// next. The fixture sets them to a known state before each test and empties them again afterwards.
class HandoverPrintPackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The singular word given here is what turns up, in lower case, as "Former care worker" in
        // the countersignature rows.
        SectorVocabulary::instance().adoptFromBroker(std::nullopt, u"care"_s, u"Care Workers"_s, u"Care Worker"_s);
        // With no profile pack adopted, night_check has no catalogue entry, and RowsOfEachKind
        // depends on that for its undefined note type. CountersignaturesAndCatalogueFields adopts
        // an entry for the same key and expects different rows.
        ProfilePackService::instance().clear();
    }
    void TearDown() override
    {
        SectorVocabulary::instance().reset();
        ProfilePackService::instance().clear();
    }
};

TEST_F(HandoverPrintPackTest, RowsOfEachKind)
{
    // Markers print their instant in local time, so the expected text is worked out from 08:20 UTC
    // in the zone of the machine running the test. A fixed "08:20" would pass only where local
    // time equals UTC on that day.
    const QString marked =
        QLocale(QLocale::English, QLocale::UnitedKingdom)
            .toString(QDateTime(QDate(2026, 3, 14), QTime(8, 20), Qt::UTC).toLocalTime(), u"dd MMM yyyy HH:mm"_s);
    struct Case
    {
        const char *type;
        const char *details;
        QList<ReportRow> rows;
    };
    // Row lists are compared whole, so a missing, extra or reordered row fails. In the first body
    // map the bare string in markers is skipped and takes no number, while the empty object after
    // it still becomes Marker 3. A view of "left" reads "Left side", a view with no wording of its
    // own such as "underside" prints as stored, and an absent one reads "Unknown side".
    const Case cases[] = {
        {"periodic_entry",
         R"({"summary":"Lunch","is_handover_summary":true})",
         {{u"Type"_s, u"Handover Summary"_s}, {u"Summary"_s, u"Lunch"_s}}},
        {"periodic_entry", R"({"summary":""})", {{u"Summary"_s, u"Not recorded"_s}}},
        {"health_report",
         R"({"vitals":{"pulse":72}})",
         {{u"Date/time"_s, u"Not recorded"_s},
          {u"Observation type"_s, u"Not recorded"_s},
          {u"Pulse"_s, u"72 bpm"_s},
          {u"Symptoms observed"_s, u"Not recorded"_s},
          {u"Medication given"_s, u"Not recorded"_s},
          {u"Action taken"_s, u"Not recorded"_s},
          {u"GP contacted"_s, u"Not recorded"_s}}},
        {"body_map",
         R"({"markers":[{"view":"left","severity":"high","marked_at":"2026-03-14T08:20:00Z"},
                                    {"view":"underside","region_label":"Heel","description":"Blister"},
                                    "not a marker", {}]})",
         {{u"Date/time"_s, u"Not recorded"_s},
          {u"General notes"_s, u"Not recorded"_s},
          {u"Marker 1 (Not recorded, Left side, high)"_s, u"Not recorded \u2014 marked at "_s + marked},
          {u"Marker 2 (Heel, underside, Not recorded)"_s, u"Blister \u2014 marked at Not recorded"_s},
          {u"Marker 3 (Not recorded, Unknown side, Not recorded)"_s, u"Not recorded \u2014 marked at Not recorded"_s}}},
        {"body_map",
         R"({"linked_incident_note_id":"n9"})",
         {{u"Date/time"_s, u"Not recorded"_s},
          {u"General notes"_s, u"Not recorded"_s},
          {u"Linked incident"_s, u"n9"_s},
          {u"Markers"_s, u"No markers recorded."_s}}},
        {"cleaning_inspection",
         R"({"areas_checked":["Kitchen","Lounge"],"standard_rating":"fail","issues_found":"Mould"})",
         {{u"Areas checked"_s, u"Kitchen, Lounge"_s},
          {u"Standard rating"_s, u"Fail"_s},
          {u"Issues found"_s, u"Mould"_s}}},
        {"abc",
         R"({"duration_minutes":15})",
         {{u"Title"_s, u"Not recorded"_s},
          {u"Date/time"_s, u"Not recorded"_s},
          {u"Antecedent"_s, u"Not recorded"_s},
          {u"Behaviour"_s, u"Not recorded"_s},
          {u"Consequence"_s, u"Not recorded"_s},
          {u"Duration"_s, u"15 minutes"_s},
          {u"Triggers identified"_s, u"Not recorded"_s},
          {u"Intervention used"_s, u"Not recorded"_s}}},
        // A note type nobody defined: every value, in stored order, its key in words.
        {"night_check",
         R"({"values":{"room_temp":"21","all_asleep":true}})",
         {{u"Room Temp"_s, u"21"_s}, {u"All Asleep"_s, u"true"_s}}},
        {"night_check", R"({"values":{}})", {{u"Details"_s, u"Nothing was recorded on this note."_s}}},
    };
    // The author name is passed for these kinds too, yet no expected list holds a "Submitted by"
    // or a countersignature row. Those rows belong to the handover kind, tested below.
    for (const Case &c : cases)
        EXPECT_EQ(pack::noteRows(packNote(c.type, c.details), u"Ann"_s, std::nullopt), c.rows) << c.details;

    // Just the last row is compared here. When a follow-up is required the notes about it close
    // the list; when it is not, the list ends with the "No" answer and no notes row follows.
    const QList<ReportRow> incident =
        pack::noteRows(packNote("incident", R"({"follow_up_required":true,"follow_up_notes":"Call GP"})"), {}, {});
    EXPECT_EQ(incident.last(), (ReportRow{u"Follow-up notes"_s, u"Call GP"_s}));
    EXPECT_EQ(pack::noteRows(packNote("incident", R"({"follow_up_required":false})"), {}, {}).last(),
              (ReportRow{u"Follow-up required"_s, u"No"_s}));
}

TEST_F(HandoverPrintPackTest, CountersignaturesAndCatalogueFields)
{
    // The spaces around "Calm", and those around "Bea" below, must be gone from the printed rows.
    const HandoverNoteModel handover = packNote("handover", R"({"summary":" Calm "})");
    const QDateTime at(QDate(2025, 3, 5), QTime(14, 7));
    struct Case
    {
        std::optional<HandoverSignaturesModel> signatures;
        QList<ReportRow> tail;
    };
    // An absent value and an empty list mean different things and must not be merged. nullopt
    // means the signatures could not be read, and the row says so to stop it passing for "none
    // required". An empty list means nobody else was on the shift. In the last case a signer
    // without a name gets the former worker wording, and one without a time is still awaited.
    const Case cases[] = {
        {std::nullopt,
         {{u"Countersignatures"_s, u"Could not be read. This is not a record that none were required."_s}}},
        {HandoverSignaturesModel(u"n1"_s, {}),
         {{u"Countersignatures"_s, u"Nobody else worked this shift, so there is no countersignature to collect."_s}}},
        {HandoverSignaturesModel(u"n1"_s, {{u"a"_s, u" Bea "_s, at}, {u"b"_s, std::nullopt, std::nullopt}}),
         {{u"Bea"_s, u"Countersigned 05 Mar 2025 14:07"_s}, {u"Former care worker"_s, u"Awaiting countersignature"_s}}},
    };
    // The summary and author rows are the same in each case, so a difference can come only from
    // the signatures argument.
    for (const Case &c : cases) {
        QList<ReportRow> expected = {{u"Summary"_s, u"Calm"_s}, {u"Submitted by"_s, u"Ann"_s}};
        expected << c.tail;
        EXPECT_EQ(pack::noteRows(handover, u"Ann"_s, c.signatures), expected);
    }

    QJsonObject served;
    served.insert(u"note_type_catalogue"_s,
                  QJsonDocument::fromJson(R"([{"key":"night_check","label":"Night check","fields":[
                      {"key":"checked_on","label":"Checked on","kind":"date"},
                      {"key":"all_well","label":"All well","kind":"boolean"},
                      {"key":"notes","label":"Notes"}]}])")
                      .array());
    // Adopting must come before the noteRows call below, since that call looks up the labels and
    // kinds of night_check in the service.
    ProfilePackService::instance().adopt(served);
    // Catalogue fields come first, in catalogue order, and stored keys the catalogue lacks follow:
    // extra_key is stored first but printed last. The date kind drops the time, so 22:00 on the
    // 13th stays 13 Mar. The boolean kind wants a JSON true, so the text "yes" reads as No. A
    // field with no stored value still gets its row.
    EXPECT_EQ(pack::noteRows(
                  packNote("night_check",
                           R"({"values":{"extra_key":"kept","checked_on":"2026-03-13T22:00:00","all_well":"yes"}})"),
                  {}, {}),
              (QList<ReportRow>{{u"Checked on"_s, u"13 Mar 2026"_s},
                                {u"All well"_s, u"No"_s},
                                {u"Notes"_s, u"Not recorded"_s},
                                {u"Extra Key"_s, u"kept"_s}}));
}

TEST_F(HandoverPrintPackTest, CompletionsTasksAndThePacksOrder)
{
    ChecklistCompletionModel c;
    c.id = u"c1"_s;
    c.checklistName = u"Evening"_s;
    c.shiftStartsAt = QDateTime(QDate(2026, 3, 13), QTime(18, 0));
    c.tickedItems = 2;
    c.totalItems = 3;
    c.items = {{u"Doors"_s, true, QDateTime(QDate(2026, 3, 13), QTime(19, 5))},
               {u"Charts"_s, true, std::nullopt},
               {u"Bins"_s, false, std::nullopt}};
    // submittedAt is unset, so the callback gives nothing and the pack supplies "Not submitted". A
    // tick without a time prints as plain "Ticked", not with an empty or invented time.
    EXPECT_EQ(pack::completionRows(c, packSignOff), (QList<ReportRow>{{u"Sign-off"_s, u"Not submitted"_s},
                                                                      {u"Doors"_s, u"Ticked 19:05"_s},
                                                                      {u"Charts"_s, u"Ticked"_s},
                                                                      {u"Bins"_s, u"Not ticked"_s}}));
    TaskOccurrenceModel t;
    t.id = u"t1"_s;
    t.taskName = u"Fridge"_s;
    t.dueAt = QDateTime(QDate(2026, 3, 12), QTime(9, 0));
    t.submittedAt = QDateTime(QDate(2026, 3, 14), QTime(11, 0));
    t.autoSubmitted = true;
    // An unticked item on a submitted task is listed under "Not done", so work that was skipped
    // stays visible on paper.
    t.items = {{u"Read it"_s, false}};
    EXPECT_EQ(
        pack::taskRows(t, packSignOff),
        (QList<ReportRow>{{u"Sign-off"_s, u"auto"_s}, {u"Due"_s, u"12 Mar 2026"_s}, {u"Not done"_s, u"Read it"_s}}));
    t.items.clear();
    EXPECT_EQ(pack::taskRows(t, packSignOff).last(), (ReportRow{u"Items"_s, u"No items on this task."_s}));

    HandoverNoteModel note = packNote("handover", R"({})", "2026-03-14T07:00:00Z");
    note.isDeleted = true;
    // The client callback returns nullopt, which the note's title shows as "-" between the note
    // type and the author.
    const auto sections = pack::packSections(
        {note}, {c}, {t}, {}, [](const HandoverNoteModel &) { return std::optional<QString>(); },
        [](const HandoverNoteModel &) { return u"Ann"_s; }, packSignOff);
    ASSERT_EQ(sections.size(), 3);
    // Sections run newest first across the three kinds of record. The task leads because its
    // submission on 14 Mar at 11:00 places it; its due date of 12 Mar would have put it last. The
    // completion is placed by its shift start on 13 Mar.
    EXPECT_EQ(sections.at(0).title, u"Task \u00b7 Fridge \u00b7 0/0 \u00b7 11:00"_s);
    // The middle of the title is left unchecked, because the note's time there depends on the
    // local zone.
    EXPECT_TRUE(sections.at(1).title.startsWith(u"Handover \u2014 - \u00b7 Ann \u00b7 "_s));
    EXPECT_TRUE(sections.at(1).title.endsWith(u" \u00b7 Deleted"_s));
    EXPECT_EQ(sections.at(2).title, u"Unknown staff member \u00b7 Evening \u00b7 2/3"_s);
}

TEST_F(HandoverPrintPackTest, ByClientTablesAndSubtitles)
{
    // An empty site string leaves siteId unset instead of storing an empty id, which gives the
    // note that belongs to no client.
    const auto about = [](const char *site, const char *createdAt) {
        HandoverNoteModel n = packNote("handover", "{}", createdAt);
        if (*site)
            n.siteId = QString::fromLatin1(site);
        return n;
    };
    HandoverNoteModel deleted = about("s-bob", "2026-03-14T09:00:00Z");
    deleted.isDeleted = true;
    const QList<HandoverNoteModel> notes = {about("s-ada", "2026-03-13T09:00:00Z"),
                                            about("s-bob", "2026-03-12T09:00:00Z"), deleted,
                                            about("", "2026-03-11T09:00:00Z")};
    const auto names = [](const HandoverNoteModel &n) -> std::optional<QString> {
        if (!n.siteId)
            return std::nullopt;
        return *n.siteId == u"s-ada" ? u"ada"_s : u"Bob"_s;
    };
    // Notes are grouped by the name the callback returns, and the nullopt of a note without a site
    // becomes the "Unassigned" group.
    const auto sections = pack::byClientSections(notes, names, [](const HandoverNoteModel &) { return u"Ann"_s; });
    QStringList titles;
    for (const auto &s : sections)
        titles << s.title;
    // The groups are sorted by character code, so capitals come before small letters: B, U, a. A
    // sort that ignored case would put ada first, and one by newest note would put ada ahead of
    // Unassigned.
    EXPECT_EQ(titles, (QStringList{u"Bob"_s, u"Unassigned"_s, u"ada"_s}));
    ASSERT_EQ(sections.at(0).rows.size(), 2);
    // Rows within a group run newest first. Bob's deleted note of 14 Mar was given after his note
    // of 12 Mar but is row 0, and deletion marks it without removing it.
    EXPECT_TRUE(sections.at(0).rows.at(0).at(1).endsWith(u" \u00b7 Deleted"_s));
    EXPECT_EQ(sections.at(0).rows.at(0).at(2), u"Ann"_s);

    pack::PackState state;
    state.range = {QDate(2026, 3, 11), QDate(2026, 3, 14)};
    state.notes = 1;
    state.workersLower = u"care workers"_s;
    const QString closing = u"checklist completions and completed tasks show only what care workers actually opened "
                            "- an empty or short list does not mean everything was done"_s;
    // The two zero counts differ: completions are stated even at 0, while a task count of 0 is
    // left out. The closing sentence is expected in both subtitles here, as it tells the reader
    // not to take a short list as proof of work done.
    EXPECT_EQ(pack::packSubtitle(state),
              u"11 Mar 2026 - 14 Mar 2026 \u00b7 1 note \u00b7 0 checklist completions \u00b7 "_s + closing);
    state.notes = 2;
    state.completions = 1;
    state.tasks = 1;
    state.filters = pack::filterDescription(u"Incident Report"_s, u"client c-gone"_s, true);
    // Setting these flags together fixes the order of the warnings as well as their wording.
    // Truncation and failure are separate facts, so the completions carry both.
    state.notesTruncated = state.completionsTruncated = state.completionsFailed = state.tasksFailed =
        state.followUpsFailed = true;
    EXPECT_EQ(pack::packSubtitle(state),
              u"11 Mar 2026 - 14 Mar 2026 \u00b7 2 notes \u00b7 1 checklist completion, 1 completed task \u00b7 "
              "filtered by type Incident Report, client c-gone, including deleted \u00b7 newest 1000 notes only - "
              "older notes are not listed \u00b7 notes with an open follow-up COULD NOT BE LOADED - older ones may "
              "be missing from this pack \u00b7 newest 500 checklist completions only - older completions in this "
              "range are not listed \u00b7 checklist completions COULD NOT BE LOADED and are missing from this pack "
              "\u00b7 completed tasks COULD NOT BE LOADED and are missing from this pack \u00b7 "_s
                  + closing);
    state.followUpsFailed = false;
    // The completion and task flags are still set, yet nothing of them shows here, because the
    // by-client tables list notes alone. followUpsFailed is cleared just above, so its warning is
    // not part of this check.
    EXPECT_EQ(pack::byClientSubtitle(state),
              u"2 notes \u00b7 filtered by type Incident Report, client c-gone, "
              "including deleted \u00b7 newest 1000 only - older notes are not listed"_s);
    EXPECT_EQ(pack::counted(0, u"note"_s), u"0 notes"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
