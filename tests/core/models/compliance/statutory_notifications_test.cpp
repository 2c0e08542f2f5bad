/*
 * Pins how regulatory notifications, the due board, duty of candour records and prefilled forms
 * are read from JSON, how their codes become labels, and what the draft types write. Reading is
 * lenient for some faults, which fall back to a default or to unset, and strict for others, which
 * raise RecordTypeError; the tests fix which is which. Times are compared as text through
 * wallText, which shows the UK clock reading and not the UTC instant. Each test parses its own
 * inline payloads, so none depends on another.
 */
#include "app/models/compliance/statutory_notification_records.h"
#include "app/models/record_error.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using NoticeJson = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {

// Gives an unset time its own text, "none", so a missing value cannot be mistaken for a date.
// Because the parameter is an optional, a plain UkWallClock can be passed too and converts
// implicitly.
QString wallText(const std::optional<UkWallClock> &wall)
{
    if (!wall)
        return u"none"_s;
    return wall->date().toString(Qt::ISODate) + u' ' + wall->time().toString(u"HH:mm:ss"_s);
}

TEST(StatutoryNotificationRecords, NotificationReadsDefaultsAndTextForms)
{
    // Only id is sent, so the values below are the defaults. The numeric id 7 is turned into the
    // text "7".
    const auto bare = RegulatoryNotification::fromJson(NoticeJson::parse(R"({"id":7})"));
    EXPECT_EQ(bare.id, u"7"_s);
    EXPECT_EQ(bare.authority, u"other"_s);
    EXPECT_EQ(bare.label, QString());
    EXPECT_EQ(bare.status, u"draft"_s);
    // A missing identified_at becomes this fixed placeholder and not an unset value, so code that
    // shows the time must expect it. An unreadable text, as in the payload below, ends the same
    // way.
    EXPECT_EQ(wallText(bare.identifiedAt), u"1970-01-01 00:00:00"_s);
    EXPECT_FALSE(bare.isAppendOnly());

    const auto full = RegulatoryNotification::fromJson(NoticeJson::parse(
        R"({"id":"n1","authority":"cqc","notification_type":"reg18_serious_injury","event_at":"2026-07-01T09:00:00Z",
            "identified_at":"not a time","due_immediately":"true","status":"submitted","submitted_at":"2026-01-15T09:00:00Z",
            "submission_channel":"portal","external_reference":"CQC-1","retain_until":"2033-07-01T23:30:00-02:00",
            "filing_notice":"Nothing is filed from here."})"));
    // No label was sent, so the notification type stands in for it. With neither present, as in
    // the bare case, the label is empty.
    EXPECT_EQ(full.label, u"reg18_serious_injury"_s);
    // 09:00 UTC in July is 10:00 on the UK clock because of summer time; the January time below
    // stays at 09:00.
    EXPECT_EQ(wallText(full.eventAt), u"2026-07-01 10:00:00"_s);
    EXPECT_EQ(wallText(full.identifiedAt), u"1970-01-01 00:00:00"_s);
    EXPECT_EQ(wallText(full.submittedAt), u"2026-01-15 09:00:00"_s);
    // The text "true" is not a JSON boolean, and it reads as false without raising an error.
    EXPECT_FALSE(full.dueImmediately);
    EXPECT_TRUE(full.isAppendOnly());
    // 23:30 at two hours behind UTC is 01:30 UTC on the next day, so the UK date is 2 July and not
    // the 1 July written in the text.
    EXPECT_EQ(full.retainUntil, QDate(2033, 7, 2));
    EXPECT_EQ(full.externalReference, u"CQC-1"_s);

    auto notReportable = RegulatoryNotification::fromJson(NoticeJson::parse(R"({"id":"n","status":"not_reportable"})"));
    EXPECT_FALSE(notReportable.isAppendOnly());
}

TEST(StatutoryNotificationRecords, WrongKindsAreTypeErrors)
{
    // The first payload lacks the required id. The others put a number, a boolean, an array and an
    // object where optional text belongs; unlike a numeric id, none of these is converted.
    const char *cases[] = {
        R"({})",
        R"({"id":"n","deadline_basis":3})",
        R"({"id":"n","submission_channel":true})",
        R"({"id":"n","external_reference":["x"]})",
        R"({"id":"n","decision_reason":{}})",
    };
    for (const char *text : cases)
        EXPECT_THROW(RegulatoryNotification::fromJson(NoticeJson::parse(text)), RecordTypeError) << text;
    EXPECT_THROW(RegulatoryNotification::fromJson(NoticeJson::array()), RecordTypeError);
    EXPECT_THROW(NotificationDueEntry::fromJson(NoticeJson::parse(R"({"notification":"n1"})")), RecordTypeError);
    EXPECT_THROW(
        NotificationDueEntry::fromJson(NoticeJson::parse(R"({"notification":{"id":"n"},"days_remaining":"2"})")),
        RecordTypeError);
    // A bucket that is a list must hold objects, so the 1 fails the whole board. A bucket that is
    // not a list at all is tolerated, as the next test shows with overdue.
    EXPECT_THROW(NotificationDueBoard::fromJson(NoticeJson::parse(R"({"later":[1]})")), RecordTypeError);
    EXPECT_THROW(DutyOfCandourRecord::fromJson(NoticeJson::parse(R"({"id":"c","relevant_person":5})")),
                 RecordTypeError);
    EXPECT_THROW(DutyOfCandourRecord::fromJson(NoticeJson::parse(R"({"id":"c","notes":false})")), RecordTypeError);
}

TEST(StatutoryNotificationRecords, DueBoardBucketsAndDayCounts)
{
    const auto board = NotificationDueBoard::fromJson(NoticeJson::parse(
        R"({"as_at":"2026-12-15","overdue":{"x":1},"due_today":[],"later":[
            {"notification":{"id":"a"},"days_remaining":2.9},
            {"notification":{"id":"b"},"days_remaining":-1.5,"bucket":"no_deadline"},
            {"notification":{"id":"c"}}]})"));
    EXPECT_EQ(board.asAt, QDate(2026, 12, 15));
    EXPECT_TRUE(board.overdue.isEmpty());
    ASSERT_EQ(board.later.size(), 3);
    EXPECT_EQ(board.later[0].daysRemaining, 2);
    // Day counts are cut towards zero: 2.9 gives 2 and -1.5 gives -1, where rounding down would
    // give -2.
    EXPECT_EQ(board.later[1].daysRemaining, -1);
    EXPECT_EQ(board.later[1].bucket, u"no_deadline"_s);
    // No count was sent, so it stays unset; 0 would be a real day count.
    EXPECT_EQ(board.later[2].daysRemaining, std::nullopt);
    EXPECT_EQ(board.later[2].bucket, u"later"_s);
    EXPECT_FALSE(board.isEmpty());
    const auto empty = NotificationDueBoard::fromJson(NoticeJson::parse(R"({"as_at":"soon"})"));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.asAt, QDate(1970, 1, 1));
}

TEST(StatutoryNotificationRecords, FormPlainText)
{
    const auto form = PrefilledNotificationForm::fromJson(NoticeJson::parse(
        R"({"form_name":"Statutory notification","channel_guidance":"File it yourself.","fields":[
            {"label":"Type","value":"Serious injury","source":"notification"},{"label":"Client","source":"note"}],
            "filing_notice":"Nothing is sent from here."})"));
    // Title, guidance, fields and filing notice are set apart by blank lines, with one "label:
    // value" line per field. The Client field has no value and prints "Not recorded" so the gap
    // stays visible.
    EXPECT_EQ(
        form.asPlainText(),
        u"Statutory notification\n\nFile it yourself.\n\nType: Serious injury\nClient: Not recorded\n\nNothing is sent from here.\n"_s);
    const auto bare = PrefilledNotificationForm::fromJson(
        NoticeJson::parse(R"({"form_name":"F","channel_guidance":"G","fields":7,"filing_notice":"N"})"));
    // A fields value that is not a list reads as no fields. The empty block still leaves its line
    // break, hence three breaks between G and N where the other parts have two.
    EXPECT_EQ(bare.asPlainText(), u"F\n\nG\n\n\nN\n"_s);
    EXPECT_THROW(PrefilledNotificationForm::fromJson(NoticeJson::parse(R"({"fields":[{"label":"x","value":1}]})")),
                 RecordTypeError);
}

TEST(StatutoryNotificationRecords, LabelsAndHumanise)
{
    // humanise drops empty parts between underscores and capitalises the first letter, but returns
    // "__" unchanged as it has no words. Unknown codes fall back to readable text, so fax_machine
    // becomes "Fax machine". The lookup is case-sensitive: submitted gives "Filed", while
    // Submitted is not found and stays as it is.
    const std::pair<QString, QString> cases[] = {
        {notifications::humanise(QString()), u"Not recorded"_s},
        {notifications::humanise(u"__"_s), u"__"_s},
        {notifications::humanise(u"_late__filing_notice_"_s), u"Late filing notice"_s},
        {notifications::submissionChannelLabel(u"fax_machine"_s), u"Fax machine"_s},
        {notifications::submissionChannelLabel(u"email_form"_s), u"Form sent by email"_s},
        {notifications::statusLabel(u"submitted"_s), u"Filed"_s},
        {notifications::statusLabel(u"Submitted"_s), u"Submitted"_s},
        {notifications::authorityLabel(u"hse_riddor"_s), u"HSE (RIDDOR)"_s},
    };
    for (const auto &[got, want] : cases)
        EXPECT_EQ(got, want);
    // Must hold before first() and last() are called, which need a non-empty list. Adding a type
    // changes this count.
    ASSERT_EQ(notifications::notificationTypeOptions().size(), 14);
    EXPECT_EQ(notifications::notificationTypeOptions().first().key, u"reg16_death_of_service_user"_s);
    EXPECT_EQ(notifications::notificationTypeOptions().last().authority, u"other"_s);
}

TEST(StatutoryNotificationRecords, CandourRecordConversions)
{
    const auto record = DutyOfCandourRecord::fromJson(NoticeJson::parse(
        R"({"id":12,"client_id":3,"notifiable_safety_incident":true,"notified_at":"garbage","apology_given_at":"2026-07-01T09:15:00Z",
            "enquiries_offered":1,"steps":{"k":"v"},"outstanding_steps":[1,"apology"],"is_complete":false,"retain_until":"2036-01-01"})"));
    EXPECT_EQ(record.id, u"12"_s);
    EXPECT_EQ(record.clientId, u"3"_s);
    EXPECT_TRUE(record.notifiableSafetyIncident);
    EXPECT_EQ(wallText(record.identifiedAt), u"1970-01-01 00:00:00"_s);
    // An unreadable notified_at is left unset, while the missing identified_at above gets the 1970
    // placeholder. The two fields must not be handled alike.
    EXPECT_EQ(record.notifiedAt, std::nullopt);
    EXPECT_EQ(wallText(record.apologyGivenAt), u"2026-07-01 10:15:00"_s);
    EXPECT_FALSE(record.enquiriesOffered);
    EXPECT_TRUE(record.steps.isEmpty());
    // List items that are numbers are kept as text, so 1 becomes "1" instead of being dropped.
    EXPECT_EQ(record.outstandingSteps, (QStringList{u"1"_s, u"apology"_s}));
    EXPECT_EQ(record.retainUntil, QDate(2036, 1, 1));

    const auto board = DutyOfCandourBoard::fromJson(NoticeJson::parse(
        R"({"as_at":"2026-12-15T10:00:00Z","records":[{"id":"c1","steps":[{"key":"notified","label":"Notified","completed_at":"2026-01-15T09:00:00Z"},{"key":"apology"}]}],
            "candour_notice":"Regulation 20."})"));
    EXPECT_EQ(board.asAt, QDate(2026, 12, 15));
    ASSERT_EQ(board.records.size(), 1);
    ASSERT_EQ(board.records[0].steps.size(), 2);
    EXPECT_EQ(wallText(board.records[0].steps[0].completedAt), u"2026-01-15 09:00:00"_s);
    EXPECT_EQ(board.records[0].steps[1].completedAt, std::nullopt);
    EXPECT_EQ(board.candourNotice, u"Regulation 20."_s);
    EXPECT_EQ(board.complianceDisclaimer, QString());
}

TEST(StatutoryNotificationRecords, DraftBodies)
{
    // Comparing the dumped text pins key order as well as content, and shows that unset optionals
    // are left out and not written as null. The extra parentheses keep the commas inside the
    // braces from splitting the macro's arguments.
    EXPECT_EQ((DutyOfCandourDraft{true, std::nullopt, std::nullopt}.toJson().dump()),
              R"({"notifiable_safety_incident":true})");
    EXPECT_EQ(
        (DutyOfCandourDraft{false, u"Ann"_s, u"Daughter"_s}.toJson().dump()),
        R"({"notifiable_safety_incident":false,"relevant_person":"Ann","relevant_person_relationship":"Daughter"})");
    EXPECT_EQ((RegulatoryNotificationDraft{u"other"_s, std::nullopt}.toJson().dump()),
              R"({"notification_type":"other"})");
    // The description goes inside a payload object, which exists only when there is a description
    // to carry.
    EXPECT_EQ((RegulatoryNotificationDraft{u"other"_s, u"Fell"_s}.toJson().dump()),
              R"({"notification_type":"other","payload":{"description":"Fell"}})");
}

} // namespace TAVRIN_UNIT
} // namespace
