/*
 * Checks how handover notes, their details, signatures, photos and audit entries are read from
 * JSON. The tests build their own JSON, often from the two builders that return a fresh note or
 * audit entry, so they share no state and may run in any order. A note's details come out as a
 * HandoverNoteDetails, which hands back single values as HandoverDetailValue and can turn itself
 * into JSON again. Key order is part of what is tested, which is why the fixtures use
 * ordered_json: plain nlohmann::json would sort the keys before a reader saw them.
 */
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/record_error.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QHash>

#include <stdexcept>

using namespace Qt::StringLiterals;
using HandoverJson = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {

// Leaves out the follow-up, site, signature and deletion keys, so a test can see how they read
// when absent. The details nest an object in a list to give the deep comparison something to go
// down into.
HandoverJson handoverNote()
{
    return HandoverJson::parse(R"({"id":"n-1","organisation_id":"org-1","note_type":"handover",
        "details":{"summary":"Quiet night","checks":[1,2,{"a":true}]},"author_type":"staff","author_id":"s-1",
        "created_at":"2024-05-01T07:00:00Z","updated_at":"2024-05-01T07:05:00Z"})");
}

HandoverJson handoverAudit()
{
    return HandoverJson::parse(
        R"({"id":"a-1","note_id":"n-1","action_type":"edit","actor_type":"admin","actor_id":"u-1",
        "actor_name":"Sam","occurred_at":"2024-05-01T08:00:00Z"})");
}

TEST(HandoverNoteModel, TypeIsReadAndItsTextKept)
{
    // Matching is exact and minds the case: Handover with a capital is as unknown as medication.
    // An unknown type does not fail the note, and noteTypeText still holds what was sent, so the
    // original word is not lost.
    const std::vector<std::pair<const char *, HandoverNoteType>> cases = {
        {"incident", HandoverNoteType::incident},
        {"abc", HandoverNoteType::abc},
        {"health_report", HandoverNoteType::healthReport},
        {"body_map", HandoverNoteType::bodyMap},
        {"periodic_entry", HandoverNoteType::periodicEntry},
        {"cleaning_inspection", HandoverNoteType::cleaningInspection},
        {"handover", HandoverNoteType::handover},
        {"medication", HandoverNoteType::unknown},
        {"Handover", HandoverNoteType::unknown},
    };
    for (const auto &[text, type] : cases) {
        HandoverJson j = handoverNote();
        j["note_type"] = text;
        const HandoverNoteModel m = HandoverNoteModel::fromJson(j);
        EXPECT_EQ(m.noteType, type) << text;
        EXPECT_EQ(m.noteTypeText, QString::fromUtf8(text));
    }
}

TEST(HandoverNoteModel, FollowUpFrequencyIsReadLenientlyAndItsTextKept)
{
    // Three outcomes are kept apart: a known word gives both fields, null gives neither, and an
    // unrecognised or empty text gives the text without a frequency. The empty text must stay a
    // present value and not turn into nullopt.
    const struct
    {
        HandoverJson value;
        std::optional<HandoverFollowUpFrequency> frequency;
        std::optional<QString> text;
    } cases[] = {
        {"every_2_days", HandoverFollowUpFrequency::every2Days, u"every_2_days"_s},
        {"monthly", HandoverFollowUpFrequency::monthly, u"monthly"_s},
        {nullptr, std::nullopt, std::nullopt},
        // A frequency this program does not know yet leaves the note readable.
        {"fortnightly", std::nullopt, u"fortnightly"_s},
        {"", std::nullopt, u""_s},
    };
    for (const auto &c : cases) {
        HandoverJson j = handoverNote();
        j["follow_up_frequency"] = c.value;
        const HandoverNoteModel m = HandoverNoteModel::fromJson(j);
        EXPECT_EQ(m.followUpFrequency, c.frequency) << c.value.dump();
        EXPECT_EQ(m.followUpFrequencyText, c.text) << c.value.dump();
    }
    // Leniency ends at the JSON type: a number is refused, not taken as an unknown frequency.
    HandoverJson wrongType = handoverNote();
    wrongType["follow_up_frequency"] = 7;
    EXPECT_THROW(HandoverNoteModel::fromJson(wrongType), RecordTypeError);
}

TEST(HandoverNoteModel, FollowUpStateAndOptionalKeys)
{
    const HandoverNoteModel plain = HandoverNoteModel::fromJson(handoverNote());
    EXPECT_FALSE(plain.hasActiveFollowUp());
    EXPECT_FALSE(plain.isDeleted);
    EXPECT_EQ(plain.followUpRequired, std::nullopt);
    EXPECT_EQ(plain.siteId, std::nullopt);
    EXPECT_FALSE(plain.handoverSignatures.has_value()); // not sent: no list, not an empty one

    // A follow-up is active on the exact word alone; Active with a capital or a null leaves it
    // inactive without an error.
    for (const auto &[status, active] : std::vector<std::pair<HandoverJson, bool>>{
             {"active", true}, {"completed", false}, {"Active", false}, {nullptr, false}}) {
        HandoverJson j = handoverNote();
        j["follow_up_status"] = status;
        EXPECT_EQ(HandoverNoteModel::fromJson(j).hasActiveFollowUp(), active) << status.dump();
    }
}

TEST(HandoverNoteModel, RequiredKeysAndWrongTypesFail)
{
    // A nullptr here tells the loop to erase the key, not to send a null; the other values replace
    // or add to what the fixture holds. The second signature is a text, not an object, and a bad
    // list fails the whole note.
    const std::vector<std::pair<const char *, HandoverJson>> cases = {
        {"id", nullptr},         {"organisation_id", nullptr},
        {"note_type", nullptr},  {"details", nullptr},
        {"details", "text"},     {"author_type", nullptr},
        {"author_id", 4},        {"created_at", nullptr},
        {"updated_at", nullptr}, {"handover_signatures", HandoverJson::parse(R"([{"staff_id":"s-2"}, "s-3"])")},
        {"is_deleted", "no"},
    };
    for (const auto &[key, value] : cases) {
        HandoverJson j = handoverNote();
        if (value.is_null())
            j.erase(key);
        else
            j[key] = value;
        EXPECT_THROW(HandoverNoteModel::fromJson(j), RecordTypeError) << key << " " << value.dump();
    }
    HandoverJson badTime = handoverNote();
    badTime["created_at"] = "yesterday";
    EXPECT_THROW(HandoverNoteModel::fromJson(badTime), RecordFormatError);
}

TEST(HandoverNoteModel, EqualityComparesDetailsDeeplyWhateverTheKeyOrder)
{
    const HandoverNoteModel a = HandoverNoteModel::fromJson(handoverNote());
    HandoverJson reordered = handoverNote();
    reordered["details"] = HandoverJson::parse(R"({"checks":[1,2,{"a":true}],"summary":"Quiet night"})");
    const HandoverNoteModel b = HandoverNoteModel::fromJson(reordered);
    EXPECT_EQ(a, b);
    // Equal notes must hash alike, or a QHash keyed by them would miss an entry it holds, so the
    // hash may not depend on key order either.
    EXPECT_EQ(qHash(a), qHash(b));

    // One change each: list elements swapped, a flag flipped inside the nested object, a key
    // dropped. Object keys may move freely, but list order counts.
    for (const char *changedDetails :
         {R"({"summary":"Quiet night","checks":[2,1,{"a":true}]})",
          R"({"summary":"Quiet night","checks":[1,2,{"a":false}]})", R"({"summary":"Quiet night"})"}) {
        HandoverJson j = handoverNote();
        j["details"] = HandoverJson::parse(changedDetails);
        EXPECT_NE(HandoverNoteModel::fromJson(j), a) << changedDetails;
    }
    HandoverJson signedList = handoverNote();
    signedList["handover_signatures"] = HandoverJson::array();
    EXPECT_NE(HandoverNoteModel::fromJson(signedList), a); // an empty list is not the same as none
}

// A reader sees the details as the writer stored them ("first three values", the print of a note),
// not in the sorted order a Qt JSON object keeps; the same holds for an edit's earlier details.
TEST(HandoverNoteModel, DetailsKeepTheStoredKeyOrder)
{
    // The keys are chosen so that stored and sorted order differ: sorted they would be action,
    // added, body, zone.
    HandoverJson j = handoverNote();
    j["details"] = HandoverJson::parse(R"({"zone":"Lounge","action":"Sat with her","body":"Fell","added":1})");
    const HandoverNoteModel note = HandoverNoteModel::fromJson(j);
    EXPECT_EQ(note.details.storedKeys(), (QStringList{u"zone"_s, u"action"_s, u"body"_s, u"added"_s}));
    QStringList shown;
    for (const auto &[key, value] : note.details.ordered())
        shown << key;
    EXPECT_EQ(shown, note.details.storedKeys());

    // A key set after reading follows the stored ones; a key gone from the map is not shown.
    QJsonObject edited = note.details.stored();
    // body is still named in storedKeys() but gone from the map, so the walk skips it. a_new_one
    // is in the map but not among the stored keys, so it comes last, though sorting would put it
    // first.
    edited.remove(u"body"_s);
    edited.insert(u"a_new_one"_s, true);
    shown.clear();
    for (const auto &[key, value] : HandoverNoteDetails(edited, note.details.storedKeys()).ordered())
        shown << key;
    EXPECT_EQ(shown, (QStringList{u"zone"_s, u"action"_s, u"added"_s, u"a_new_one"_s}));

    // The keys inside values have an order list of their own; sorted they would read bed,
    // checked_by, temp.
    j["details"] = HandoverJson::parse(R"({"values":{"temp":"36.9","checked_by":"Ann","bed":4}})");
    EXPECT_EQ(HandoverNoteModel::fromJson(j).details.storedValueKeys(),
              (QStringList{u"temp"_s, u"checked_by"_s, u"bed"_s}));

    HandoverJson audit = handoverAudit();
    audit["previous_details"] = HandoverJson::parse(R"({"summary":"Busy night","actions":"Called GP"})");
    EXPECT_EQ(HandoverNoteAuditEntryModel::fromJson(audit).previousDetails.storedKeys(),
              (QStringList{u"summary"_s, u"actions"_s}));
}

// The typed getters answer only for a value of their own kind; the catalogue answers keep their stored order
// with an answer added after reading at the end.
TEST(HandoverNoteDetails, TypedGettersReadOnlyTheirOwnKind)
{
    HandoverJson j = handoverNote();
    j["details"] =
        HandoverJson::parse(R"({"summary":"Quiet","ok":true,"n":3,"none":null,"values":{"temp":"36.9","bed":4}})");
    const HandoverNoteDetails details = HandoverNoteModel::fromJson(j).details;
    EXPECT_EQ(details.text(u"summary"_s), u"Quiet"_s);
    for (const QString &key : {u"n"_s, u"none"_s, u"ok"_s, u"missing"_s})
        EXPECT_FALSE(details.text(key).has_value()) << key.toStdString();
    EXPECT_TRUE(details.flag(u"ok"_s));
    EXPECT_TRUE(details.flag(u"summary"_s, true)) << "not a flag: the caller's answer";
    EXPECT_FALSE(details.flag(u"missing"_s));
    // A null counts as contained although text() gives nothing for it, so contains() tells it from
    // a missing key.
    EXPECT_TRUE(details.contains(u"none"_s));
    EXPECT_FALSE(details.contains(u"missing"_s));
    EXPECT_EQ(details.keys(), (QStringList{u"summary"_s, u"ok"_s, u"n"_s, u"none"_s, u"values"_s}));

    // toObject() returns a copy, so the changed answers must be inserted into edited again, or the
    // new key would be lost.
    QJsonObject answers = details.stored().value(u"values"_s).toObject();
    answers.insert(u"added"_s, true);
    QJsonObject edited = details.stored();
    edited.insert(u"values"_s, answers);
    // The third argument carries the order of the answers. Sorted, added would come first; as a
    // key unknown to that list it goes behind temp and bed.
    const HandoverNoteDetails withAnswer(edited, details.storedKeys(), details.storedValueKeys());
    EXPECT_EQ(withAnswer.valueKeys(), (QStringList{u"temp"_s, u"bed"_s, u"added"_s}));
    EXPECT_EQ(HandoverNoteDetails(details.stored()), details) << "the key order takes no part in equality";
}

// Each stored value reads only as its own kind: a number is no text, a "true" text no flag, a 1 no flag, a
// list no map; a missing key and a null differ only in `kind`.
TEST(HandoverDetailValue, EachKindReadsOnlyAsItself)
{
    using Kind = HandoverDetailValue::Kind;
    // Empty braces mean that the getter must answer nothing. 1 and 1.0 both read as number 1.0 and
    // whole 1, while 2.5 has no whole. items counts list elements, so a map gives 0, and the JSON
    // text is filled just for lists and maps. The map was stored as b, a but prints as a, b, since
    // its JSON text has sorted keys.
    const struct
    {
        const char *key;
        Kind kind;
        std::optional<QString> text;
        std::optional<bool> flag;
        std::optional<double> number;
        std::optional<qint64> whole;
        qsizetype items;
        QString json;
    } cases[] = {
        {"missing", Kind::missing, {}, {}, {}, {}, 0, {}},
        {"none", Kind::null, {}, {}, {}, {}, 0, {}},
        {"t", Kind::text, u"true"_s, {}, {}, {}, 0, {}},
        {"empty", Kind::text, u""_s, {}, {}, {}, 0, {}},
        {"on", Kind::flag, {}, true, {}, {}, 0, {}},
        {"one", Kind::number, {}, {}, 1.0, 1, 0, {}},
        {"oneDecimal", Kind::number, {}, {}, 1.0, 1, 0, {}},
        {"half", Kind::number, {}, {}, 2.5, {}, 0, {}},
        {"list", Kind::list, {}, {}, {}, {}, 3, uR"([1,"a",null])"_s},
        {"map", Kind::map, {}, {}, {}, {}, 0, uR"({"a":1,"b":[true]})"_s},
    };
    HandoverJson j = handoverNote();
    j["details"] = HandoverJson::parse(R"({"none":null,"t":"true","empty":"","on":true,"one":1,"oneDecimal":1.0,
        "half":2.5,"list":[1,"a",null],"map":{"b":[true],"a":1}})");
    const HandoverNoteDetails details = HandoverNoteModel::fromJson(j).details;
    for (const auto &c : cases) {
        const HandoverDetailValue v = details.value(QString::fromLatin1(c.key));
        SCOPED_TRACE(c.key);
        EXPECT_EQ(v.kind(), c.kind);
        EXPECT_EQ(v.isPresent(), c.kind != Kind::missing && c.kind != Kind::null);
        EXPECT_EQ(v.text(), c.text);
        EXPECT_EQ(v.flag(), c.flag);
        EXPECT_EQ(v.number(), c.number);
        EXPECT_EQ(v.whole(), c.whole);
        EXPECT_EQ(v.items().size(), c.items);
        EXPECT_EQ(v.jsonText(), c.json);
        EXPECT_EQ(v.map().isEmpty(), c.kind != Kind::map);
    }
    // Nested values come back with the same getters: the map, then b, then its first element,
    // which is the flag true.
    EXPECT_EQ(details.value(u"map"_s).map().value(u"b"_s).items().value(0).flag(), true);
    EXPECT_EQ(details.value(u"list"_s).items().value(1).text(), u"a"_s);
}

// The details go back to the server as they came: keys and catalogue answers in stored order, whole numbers
// whole, and a "values" that is no map left as it was.
TEST(HandoverNoteDetails, ToJsonGivesBackWhatWasRead)
{
    // Comparing the dumped text makes key order and number form count: 3 must not come back as
    // 3.0, and the answers must not be sorted to put bed first.
    for (const char *stored : {R"({"zone":"Lounge","n":3,"x":2.5,"none":null,"ok":false,"list":[1,{"a":"b"}]})",
                               R"({"values":{"temp":"36.9","checked_by":"Ann","bed":4},"note_type":"night_check"})",
                               R"({"values":[1,2]})", "{}"}) {
        const HandoverJson details = HandoverJson::parse(stored);
        EXPECT_EQ(HandoverNoteDetails::fromJson(details).toJson().dump(), details.dump()) << stored;
    }
    HandoverJson j = handoverNote();
    j["details"] = HandoverJson::parse(R"({"values":{"b":1,"a":2}})");
    const HandoverNoteDetails details = HandoverNoteModel::fromJson(j).details;
    EXPECT_EQ(details.answers().keys(), (QStringList{u"b"_s, u"a"_s}));
    // A values entry that is a text has no answers to give; reading them yields an empty result
    // instead of an error.
    EXPECT_TRUE(HandoverNoteDetails::fromJson(HandoverJson::parse(R"({"values":"x"})")).answers().isEmpty());
}

TEST(HandoverSignaturesModel, CountsAcknowledgedSignatures)
{
    // s-2 has a time of acknowledgement and s-3 a null, so signedCount() is 1 of 2 and allSigned
    // is false.
    HandoverJson j = handoverNote();
    j["handover_signatures"] = HandoverJson::parse(R"([
        {"staff_id":"s-2","staff_name":"Bo","acknowledged_at":"2024-05-01T07:30:00Z"},
        {"staff_id":"s-3","staff_name":"Cy","acknowledged_at":null}])");
    const HandoverNoteModel note = HandoverNoteModel::fromJson(j);
    const auto state = HandoverSignaturesModel::fromNote(note);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->noteId, u"n-1"_s);
    EXPECT_EQ(state->signedCount(), 1);
    EXPECT_FALSE(state->allSigned);

    // With nobody listed there is nobody left to sign, so an empty list counts as all signed with
    // 0 signatures. This differs from a note without a list, which yields no state at all.
    const HandoverSignaturesModel none(u"n-2"_s, {});
    EXPECT_TRUE(none.allSigned);
    EXPECT_EQ(none.signedCount(), 0);

    // Only a handover note that carries a list has a countersignature state.
    EXPECT_FALSE(HandoverSignaturesModel::fromNote(HandoverNoteModel::fromJson(handoverNote())).has_value());
    // Still carries both signatures, so the note type alone makes the difference.
    HandoverJson incident = j;
    incident["note_type"] = "incident";
    EXPECT_FALSE(HandoverSignaturesModel::fromNote(HandoverNoteModel::fromJson(incident)).has_value());

    const HandoverSignaturesModel same(u"n-1"_s, *note.handoverSignatures);
    EXPECT_EQ(same, *state);
    EXPECT_EQ(qHash(same), qHash(*state));
    // auto copies the list, so reversing it leaves the note's own list as it was. The same two
    // signatures in another order make a different state.
    auto reversed = *note.handoverSignatures;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_NE(HandoverSignaturesModel(u"n-1"_s, reversed), *state); // order counts
}

TEST(HandoverNotePhotoModel, ReadsAndRequiresAnIntegerSize)
{
    const HandoverJson photo = HandoverJson::parse(R"({"id":"p-1","note_id":"n-1","file_path":"notes/n-1/p-1.jpg",
        "mime_type":"image/jpeg","size_bytes":20480,"uploaded_by_type":"staff","uploaded_by_id":"s-1",
        "uploaded_at":"2024-05-01T07:10:00Z"})");
    const HandoverNotePhotoModel m = HandoverNotePhotoModel::fromJson(photo);
    EXPECT_EQ(m.sizeBytes, 20480);
    EXPECT_EQ(m.originalFilename, std::nullopt);
    EXPECT_EQ(m, HandoverNotePhotoModel::fromJson(photo));

    // A size with a fraction is refused, not rounded or cut.
    HandoverJson real = photo;
    real["size_bytes"] = 20480.5;
    EXPECT_THROW(HandoverNotePhotoModel::fromJson(real), RecordTypeError);
}

TEST(HandoverNoteAuditEntryModel, ActorNameTakesNoPartInEquality)
{
    const HandoverNoteAuditEntryModel a = HandoverNoteAuditEntryModel::fromJson(handoverAudit());
    EXPECT_TRUE(a.previousDetails.isEmpty());

    // A changed name with the same actor_id is the same entry, so both the comparison and the hash
    // must leave the name out.
    HandoverJson renamed = handoverAudit();
    renamed["actor_name"] = "Samantha";
    const HandoverNoteAuditEntryModel b = HandoverNoteAuditEntryModel::fromJson(renamed);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    // The earlier details do count: a summary against none makes the entries differ, and so does
    // another actor_id below.
    HandoverJson withPrevious = handoverAudit();
    withPrevious["previous_details"] = HandoverJson::parse(R"({"summary":"Busy night"})");
    const HandoverNoteAuditEntryModel c = HandoverNoteAuditEntryModel::fromJson(withPrevious);
    EXPECT_EQ(c.previousDetails.text(u"summary"_s), u"Busy night"_s);
    EXPECT_NE(c, a);

    HandoverJson otherActor = handoverAudit();
    otherActor["actor_id"] = "u-2";
    EXPECT_NE(HandoverNoteAuditEntryModel::fromJson(otherActor), a);
}

} // namespace TAVRIN_UNIT
} // namespace
