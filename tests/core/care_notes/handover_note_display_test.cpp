// How a note reads everywhere it is shown: titles, summaries, icons and colours, event times, authors,
// countersignatures and follow-ups; and which note types an organisation is offered.
#include "app/services/core/care_notes/handover_note_display.h"
#include "app/services/core/care_notes/note_type_catalogue.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/sector_vocabulary.h"
#include "tests/core/care_notes/care_note_fixture.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using D = HandoverNoteDisplay;
using T = HandoverNoteType;

// Text that does not parse gives a null document, whose object is empty. A typing slip in a
// details literal therefore reads as "{}" rather than stopping the test. The resulting Qt object
// also sorts its keys, so a case that depends on stored key order has to be built with noteOf.
HandoverNoteDetails obj(const char *json)
{
    return HandoverNoteDetails(QJsonDocument::fromJson(QByteArray(json)).object());
}

// Builds a whole note through the model's own JSON reader, so tests can use the overloads that
// take a note. The default createdAt is the time the event-time test expects as its fallback;
// change the two together.
HandoverNoteModel noteOf(const char *type, const char *details, const char *createdAt = "2026-03-14T10:00:00Z")
{
    nlohmann::ordered_json j = {
        {"id", "n1"},        {"organisation_id", "o"},  {"note_type", type},      {"author_type", "staff"},
        {"author_id", "s1"}, {"created_at", createdAt}, {"updated_at", createdAt}};
    // The ordered JSON type keeps the keys as written, which the stored-order summary case relies
    // on. Unlike obj, malformed text throws here and fails the test.
    j["details"] = nlohmann::ordered_json::parse(details);
    return HandoverNoteModel::fromJson(j);
}

// The organisation's words and the served catalogue are process-wide: each test starts from the defaults.
class HandoverNoteDisplayTest : public carenotetest::DefaultWordsTest
{
protected:
    // Puts the list in a pack under the key the catalogue is read from and hands it to the shared
    // service. It stays in force for the rest of the test, so call it after any check that needs
    // the built-in types.
    static void serveCatalogue(const char *listJson)
    {
        QJsonObject pack;
        pack.insert(u"note_type_catalogue"_s, QJsonDocument::fromJson(QByteArray(listJson)).array());
        ProfilePackService::instance().adopt(pack);
    }
};

TEST_F(HandoverNoteDisplayTest, TitlesIconsAndColoursByKind)
{
    struct Case
    {
        T type;
        const char *details;
        std::optional<QString> key;
        QString title;
        QString icon;
        NoteColour colour;
    };
    // An unknown type falls back to its key. An absent or empty key gives the plain "Note" in
    // grey, although the hash of an empty key is 0 and would otherwise pick brown. The rows with a
    // real key take their colour from catalogueColourIndex itself, so they only check that it is
    // added to brown; the index values are fixed by the hash vectors test.
    const Case cases[] = {
        {T::incident, "{}", u"incident"_s, u"Incident Report"_s, u"warning_amber"_s, NoteColour::red},
        {T::abc, "{}", u"abc"_s, u"ABC Record"_s, u"psychology_alt"_s, NoteColour::purple},
        {T::healthReport, "{}", u"health_report"_s, u"Health Report"_s, u"medical_services"_s, NoteColour::green},
        {T::bodyMap, "{}", u"body_map"_s, u"Body Map"_s, u"accessibility_new"_s, NoteColour::orange},
        {T::periodicEntry, "{}", u"periodic_entry"_s, u"Shift Log Entry"_s, u"notes"_s, NoteColour::blueGrey},
        {T::periodicEntry, R"({"is_handover_summary":true})", u"periodic_entry"_s, u"Handover Summary"_s, u"notes"_s,
         NoteColour::blueGrey},
        // Only the boolean marks the summary; the text "true" does not.
        {T::periodicEntry, R"({"is_handover_summary":"true"})", u"periodic_entry"_s, u"Shift Log Entry"_s, u"notes"_s,
         NoteColour::blueGrey},
        {T::cleaningInspection, "{}", u"cleaning_inspection"_s, u"Cleaning Inspection"_s, u"cleaning_services"_s,
         NoteColour::teal},
        {T::handover, "{}", u"handover"_s, u"Handover"_s, u"assignment_turned_in"_s, NoteColour::indigo},
        {T::unknown, "{}", u""_s, u"Note"_s, u"description"_s, NoteColour::grey},
        {T::unknown, "{}", std::nullopt, u"Note"_s, u"description"_s, NoteColour::grey},
        {T::unknown, "{}", u"near_miss"_s, u"Near Miss"_s, u"report_problem_outlined"_s,
         NoteColour(int(NoteColour::brown) + D::catalogueColourIndex(u"near_miss"_s))},
        {T::unknown, "{}", u"wound_care_plan"_s, u"Wound Care Plan"_s, u"description"_s,
         NoteColour(int(NoteColour::brown) + D::catalogueColourIndex(u"wound_care_plan"_s))},
    };
    for (const Case &c : cases) {
        // Names the failing row by key and details, since several rows share a type. A row without
        // a key shows "(none)", which keeps it apart from the row whose key is empty.
        const QString what = c.key.value_or(u"(none)"_s) + u" "_s + QString::fromLatin1(c.details);
        EXPECT_EQ(D::typeLabelForNote(c.type, obj(c.details), c.key), c.title) << what.toStdString();
        EXPECT_EQ(D::typeIcon(c.type, c.key), c.icon) << what.toStdString();
        EXPECT_EQ(D::typeColor(c.type, c.key), c.colour) << what.toStdString();
    }
    // The organisation's handover word is read at each call.
    SectorVocabulary::instance().adoptFromBroker(u"Shift Report"_s, u"care"_s, std::nullopt, std::nullopt);
    EXPECT_EQ(D::typeLabel(T::handover), u"Shift Report"_s);
    // The summary title is the organisation's handover word followed by "Summary", so it changes
    // with that word. No key is passed, as a known type does not need one here.
    EXPECT_EQ(D::typeLabelForNote(T::periodicEntry, obj(R"({"is_handover_summary":true})"), std::nullopt),
              u"Shift Report Summary"_s);
}

// h = (h * 31 + c) mod 2^31 over the UTF-16 units, then mod 8: the same key has the same colour on every
// machine (vectors worked out by hand, the long key past 31 bits).
TEST_F(HandoverNoteDisplayTest, CatalogueColourHashVectors)
{
    // The index can be checked by hand: 31 is one less than a multiple of 8 and 2^31 is a multiple
    // of 8, so each step is c - h modulo 8. For "near_miss" the running values are 6, 7, 2, 0, 7,
    // 6, 3, 0, 3, which gives 3. For "a", code 97, it is 1.
    const std::pair<QString, int> cases[] = {
        {u""_s, 0},
        {u"a"_s, 1},
        {u"near_miss"_s, 3},
        {u"accident_record"_s, 1},
        {u"night_check"_s, 1},
        {u"wound_care_plan"_s, 3},
        {u"vehicle_check_long_key_that_overflows_31_bits"_s, 2},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(D::catalogueColourIndex(key), expected) << key.toStdString();
    // Ties the index to the enum's order: brown plus 3 must be deepOrange. Inserting or moving a
    // colour between them would change what stored notes show, and this line would fail.
    EXPECT_EQ(D::typeColor(T::unknown, u"near_miss"_s), NoteColour::deepOrange);
}

TEST_F(HandoverNoteDisplayTest, SummaryLines)
{
    struct Case
    {
        T type;
        const char *details;
        QString line;
    };
    // Each type reads its own key, and a missing, null or wrongly shaped value gives that type's
    // fallback text. Incident and abc texts are kept with their spaces, while a handover summary
    // is trimmed and a blank one counts as nothing to report. A rating outside the three known
    // ones is shown as stored after "Rating:". For a catalogue note, nulls, blanks and lists are
    // skipped and false reads as "No".
    const Case cases[] = {
        {T::incident, R"({"description":"Slipped in the bathroom"})", u"Slipped in the bathroom"_s},
        {T::incident, R"({"description":null})", u"No description"_s},
        {T::incident, R"({"description":""})", u""_s}, // an empty text is kept as it is
        {T::abc, R"({"behaviour":" shouting "})", u" shouting "_s},
        {T::abc, "{}", u"No description"_s},
        {T::healthReport, R"({"action_taken":"GP called"})", u"GP called"_s},
        {T::periodicEntry, R"({"summary":"Lunch eaten"})", u"Lunch eaten"_s},
        {T::bodyMap, "{}", u"No markers"_s},
        {T::bodyMap, R"({"markers":[]})", u"No markers"_s},
        {T::bodyMap, R"({"markers":[{}]})", u"1 marker"_s},
        {T::bodyMap, R"({"markers":[{},{},{}]})", u"3 markers"_s},
        {T::cleaningInspection, R"({"standard_rating":"pass"})", u"Pass"_s},
        {T::cleaningInspection, R"({"standard_rating":"needs_attention"})", u"Needs Attention"_s},
        {T::cleaningInspection, R"({"standard_rating":"fail"})", u"Fail"_s},
        {T::cleaningInspection, R"({"standard_rating":"excellent"})", u"Rating: excellent"_s},
        {T::cleaningInspection, R"({"standard_rating":""})", u"No rating"_s},
        {T::handover, R"({"summary":"   "})", u"Nothing to report"_s},
        {T::handover, R"({"summary":"  All calm  "})", u"All calm"_s},
        {T::unknown, R"({"values":[1]})", u"Nothing recorded"_s},
        {T::unknown, R"({"values":{"a":null,"b":"  "}})", u"Nothing recorded"_s},
        {T::unknown, R"({"values":{"ok":false,"t":36.6}})", u"No \u00b7 36.6"_s},
        // A value of another shape than its key's does not fail the view.
        {T::incident, R"({"description":42})", u"No description"_s},
        {T::unknown, R"({"values":{"list":[1,2],"x":"y"}})", u"y"_s},
    };
    // This overload gets a Qt object, so answers come in sorted key order. The rows with two
    // answers use keys already in that order ("ok" before "t"), which keeps their expected lines
    // independent of it.
    for (const Case &c : cases)
        EXPECT_EQ(D::summaryLine(c.type, obj(c.details)), c.line) << c.details;

    // Stored order, not the sorted order of a Qt object: null, blanks, true, 7, x, y give "Yes · 7 · x".
    const HandoverNoteModel note =
        noteOf("night_check", R"({"values":{"z_null":null,"y_blank":"  ","x_flag":true,"w_n":7,"v":"x","u":"y"}})");
    // The overload that takes the note joins at most three answers, and skipped ones do not use up
    // a place: the null and the blank come first, yet three values still show. Sorted keys would
    // have given "y · x · 7" instead.
    EXPECT_EQ(D::summaryLine(note), u"Yes \u00b7 7 \u00b7 x"_s);
}

TEST_F(HandoverNoteDisplayTest, EventTimesTakeTheDetailsOwnTimeWhenItReads)
{
    struct Case
    {
        const char *type;
        const char *details;
        bool own;
        QDateTime expected;
    };
    // Must be the same instant as noteOf's default createdAt, because every row without a usable
    // time of its own falls back to it.
    const QDateTime created = QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC);
    // Each type has its own time key or none: a periodic entry ignores "datetime" even when it
    // reads well. A time written without a zone, as in the abc row, is taken as local, so its
    // expected value is built without Qt::UTC.
    const Case cases[] = {
        {"incident", R"({"incident_datetime":"2026-07-01T08:30:00.000Z"})", true,
         QDateTime(QDate(2026, 7, 1), QTime(8, 30), Qt::UTC)},
        {"incident", R"({"incident_datetime":"yesterday"})", false, created},
        {"incident", R"({"datetime":"2026-07-01T08:30:00Z"})", false, created}, // not an incident's key
        {"abc", R"({"datetime":"2026-03-13T21:15:00"})", true, QDateTime(QDate(2026, 3, 13), QTime(21, 15))},
        {"health_report", R"({"datetime":"2026-03-13T21:15:00Z"})", true,
         QDateTime(QDate(2026, 3, 13), QTime(21, 15), Qt::UTC)},
        {"body_map", R"({})", false, created},
        {"periodic_entry", R"({"datetime":"2026-03-13T21:15:00Z"})", false, created},
    };
    for (const Case &c : cases) {
        const HandoverNoteModel note = noteOf(c.type, c.details);
        EXPECT_EQ(D::hasOwnEventTime(note), c.own) << c.details;
        EXPECT_EQ(D::eventTime(note), c.expected) << c.details;
        // QDateTime equality compares instants, so the check above would pass for a UTC value too.
        // This one makes sure the time is handed out as local, ready to be shown.
        EXPECT_EQ(D::eventTime(note).timeSpec(), Qt::LocalTime) << c.details;
    }
}

TEST_F(HandoverNoteDisplayTest, AuthorsCountersignaturesAndFollowUps)
{
    // The last two words are the plural and the singular for staff. The author label takes the
    // singular, so swapping these arguments would show "Care Workers" for one person.
    SectorVocabulary::instance().adoptFromBroker(std::nullopt, u"care"_s, u"Care Workers"_s, u"Care Worker"_s);
    EXPECT_EQ(D::authorLabel(u"staff"_s), u"Care Worker"_s);
    EXPECT_EQ(D::authorLabelLower(u"staff"_s), u"care worker"_s);
    EXPECT_EQ(D::authorLabel(u"office_staff"_s), u"Manager"_s);
    EXPECT_EQ(D::authorLabel(u"system"_s), u"system"_s);

    // Built in local time because the state line prints the local clock; a UTC value would make
    // the expected "14:07" depend on the machine's zone.
    const QDateTime at = QDateTime(QDate(2025, 3, 5), QTime(14, 7)); // local
    EXPECT_EQ(D::signatureName({u"s1"_s, u"  Ann Lee "_s, at}), u"Ann Lee"_s);
    // A blank name counts as missing. Both give "Former" and the organisation's staff word in
    // lower case.
    EXPECT_EQ(D::signatureName({u"s1"_s, u"   "_s, at}), u"Former care worker"_s);
    EXPECT_EQ(D::signatureName({u"s1"_s, std::nullopt, at}), u"Former care worker"_s);
    EXPECT_EQ(D::signatureStateLine({u"s1"_s, u"Ann"_s, at}), u"Countersigned 05 Mar 2025 14:07"_s);
    EXPECT_EQ(D::signatureStateLine({u"s1"_s, u"Ann"_s, std::nullopt}), u"Awaiting countersignature"_s);

    // A signature counts as given when it has a time; the name plays no part in the count.
    const HandoverSignatureModel yes{u"a"_s, u"A"_s, at}, no{u"b"_s, u"B"_s, std::nullopt};
    struct Case
    {
        std::optional<HandoverSignaturesModel> signatures;
        std::optional<QString> line;
    };
    // With one of two signed, the line reads "1 of 2" and adds "outstanding"; at two of two that
    // ending goes. An empty list is a real answer and has its own line, unlike an absent one.
    const Case cases[] = {
        {std::nullopt, std::nullopt}, // not loaded: no line, never "none required"
        {HandoverSignaturesModel(u"n"_s, {}), u"No countersignature required"_s},
        {HandoverSignaturesModel(u"n"_s, {yes, no}), u"Countersigned by 1 of 2 - outstanding"_s},
        {HandoverSignaturesModel(u"n"_s, {yes, no, no}), u"Countersigned by 1 of 3 - outstanding"_s},
        {HandoverSignaturesModel(u"n"_s, {yes, yes}), u"Countersigned by 2 of 2"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(D::countersignatureSummary(c.signatures), c.line);

    const QDateTime now(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);
    EXPECT_FALSE(D::isOverdue(std::nullopt, now));
    // The comparison is strict: a follow-up due at this very moment is not yet overdue, and one
    // millisecond earlier it is. One without a due time is not overdue.
    EXPECT_FALSE(D::isOverdue(now, now));
    EXPECT_TRUE(D::isOverdue(now.addMSecs(-1), now));
    EXPECT_FALSE(D::isOverdue(now.addDays(7), now));
}

TEST_F(HandoverNoteDisplayTest, OfferedTypesFollowTheSectorUntilACatalogueIsServed)
{
    // Keeps the order of the options, so the comparisons below check the order in which types are
    // offered as well as which ones.
    const auto keys = [](const QList<NoteTypeOption> &options) {
        QStringList out;
        for (const NoteTypeOption &o : options)
            out << o.key;
        return out;
    };
    struct Case
    {
        std::optional<OrganisationSector> sector;
        QStringList keys;
    };
    // Without a known sector all seven types are offered, so nothing is hidden by a sector that
    // could not be read. Retail and security get only the three types shared by every sector.
    const Case cases[] = {
        {OrganisationSector::care,
         {u"incident"_s, u"abc"_s, u"health_report"_s, u"body_map"_s, u"periodic_entry"_s, u"handover"_s}},
        {OrganisationSector::cleaningFm, {u"incident"_s, u"periodic_entry"_s, u"cleaning_inspection"_s, u"handover"_s}},
        {OrganisationSector::retail, {u"incident"_s, u"periodic_entry"_s, u"handover"_s}},
        {OrganisationSector::security, {u"incident"_s, u"periodic_entry"_s, u"handover"_s}},
        {std::nullopt,
         {u"incident"_s, u"abc"_s, u"health_report"_s, u"body_map"_s, u"periodic_entry"_s, u"cleaning_inspection"_s,
          u"handover"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keys(NoteTypeCatalogue::optionsFor(c.sector)), c.keys);
    EXPECT_EQ(NoteTypeCatalogue::optionsFor(OrganisationSector::care).first().label, u"Incident Report"_s);
    // Handover is among the offered types, yet a lookup by its key finds no option. Callers must
    // not expect every offered key to be found this way.
    EXPECT_FALSE(NoteTypeCatalogue::optionForKey(u"handover"_s));
    EXPECT_EQ(NoteTypeCatalogue::labelForKey(u"incident"_s), u"Incident Report"_s);
    // Keys match by exact case. "Incident" is not the built-in key, so it is merely put into words
    // and stays "Incident" instead of becoming "Incident Report".
    EXPECT_EQ(NoteTypeCatalogue::labelForKey(u"Incident"_s), u"Incident"_s);
    EXPECT_EQ(NoteTypeCatalogue::labelForKey(u"wound_care_plan"_s), u"Wound Care Plan"_s);

    // A served catalogue is offered whole, whatever the sector; entries that do not read are dropped.
    serveCatalogue(R"([{"key":"incident","label":"Accident or incident"},{"label":"no key"},
                       {"key":"night_check","label":"Night check","is_offered_to_this_sector":false}])");
    // An entry marked as not offered to this sector is still listed, and the built-in handover
    // type is not added to a served list that lacks it.
    EXPECT_EQ(keys(NoteTypeCatalogue::optionsFor(OrganisationSector::retail)),
              (QStringList{u"incident"_s, u"night_check"_s}));
    EXPECT_EQ(NoteTypeCatalogue::labelForKey(u"incident"_s), u"Accident or incident"_s);
    // The served label wins over the key put into words, which would have been "Night Check" with
    // a capital C.
    EXPECT_EQ(D::typeLabelForNote(T::unknown, {}, u"night_check"_s), u"Night check"_s);
}

TEST_F(HandoverNoteDisplayTest, KeysInWords)
{
    // Underscores separate words and empty pieces are dropped, so doubled or trailing ones leave
    // no extra spaces. Only the first letter of a word is raised and the rest is left alone, which
    // keeps "ABC" whole.
    const std::pair<QString, QString> cases[] = {
        {u"night_check"_s, u"Night Check"_s},
        {u"night__check_"_s, u"Night Check"_s},
        {u"ABC_lite"_s, u"ABC Lite"_s},
        {u""_s, u""_s},
        {u"___"_s, u""_s},
        {u"wound_care_plan"_s, u"Wound Care Plan"_s},
    };
    for (const auto &[key, words] : cases)
        EXPECT_EQ(NoteTypeCatalogue::prettifyKey(key), words) << key.toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
