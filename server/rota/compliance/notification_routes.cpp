/*
 * Keeps a register of notifications owed to outside authorities and of duty of candour records,
 * without filing anything itself. A notification takes its authority and label from a fixed type
 * table, and its deadline is worked out from a rule table whenever it is shown, not stored. It
 * starts as a draft and moves by status, each move being decided inside a workerCheckChange
 * callback on the row passed to it. A candour record is instead filled in step by step, and a
 * recorded step stays as it is. The two output builders, noticeOut and candourOut, decide what
 * clients see.
 */
#include "server/rota/compliance/notification_routes.h"

#include "app/services/core/uk_wall_clock.h"

#include "server/rota/care/care_support.h"
#include "server/rota/care/note_routes.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/statutory_rules.h"
#include "server/rota/worker_checks/worker_check_support.h"

#include <QDateTime>
#include <QLocale>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace backend::rota {

namespace {

// One kind of notification. The authority is a code that the regulator check, the suggestions and
// noticeAuthorityName compare by its text, so a new code needs a look at all three.
struct NoticeType
{
    const char *key;
    const char *authority;
    const char *label;
};

// The notification types this server knows; the authority of a new notification comes from its row.
const std::vector<NoticeType> &noticeTypes()
{
    // The key is stored with each notification and looked up again in noticeRules when its
    // deadline is needed. A key without a rule there gets no deadline and is left out of
    // suggestions, so the two tables must change together, and renaming a key cuts off the records
    // already stored under it.
    static const std::vector<NoticeType> types = {
        {"reg16_death_of_service_user", "cqc", "Death of a person using the service (CQC reg 16)"},
        {"reg18_serious_injury", "cqc", "Serious injury to a person using the service (CQC reg 18)"},
        {"reg18_abuse_allegation", "cqc", "Abuse or allegation of abuse (CQC reg 18)"},
        {"reg18_police_involvement", "cqc", "Incident reported to or investigated by the police (CQC reg 18)"},
        {"reg18_service_disruption", "cqc", "Event stopping or seriously disrupting the service (CQC reg 18)"},
        {"dols_outcome", "cqc", "Outcome of a Deprivation of Liberty Safeguards application (CQC reg 18)"},
        {"riddor_death", "hse_riddor", "Work-related death (RIDDOR)"},
        {"riddor_specified_injury", "hse_riddor", "Specified injury to a worker (RIDDOR)"},
        {"riddor_dangerous_occurrence", "hse_riddor", "Dangerous occurrence (RIDDOR)"},
        {"riddor_over_7_day", "hse_riddor", "Over-seven-day incapacitation of a worker (RIDDOR)"},
        {"riddor_occupational_disease", "hse_riddor", "Occupational disease (RIDDOR)"},
        {"safeguarding_adult_concern", "local_authority_safeguarding",
         "Safeguarding concern raised with the local authority"},
        {"lado_allegation_against_staff", "lado", "Allegation against a member of staff (LADO referral)"},
        {"other", "other", "Other notification"},
    };
    return types;
}

// How a type's deadline is counted, from the instrument's own words.
enum class NoticeCount {
    AtAwareness,          ///< due when the provider becomes aware
    DaysAfterEvent,       ///< a number of days after the event, ending 23:59 UK time
    FirstWorkingDayAfter, ///< the end of the first working day after awareness
    None,                 ///< no stated deadline
};

// How the deadline of one type is found. A DaysAfterEvent row must set the day rule, because
// noticeDeadline dereferences it without a test. The basis may be null only beside
// NoticeCount::None, where noticeDeadline returns before reading it.
struct NoticeRule
{
    const char *type;
    NoticeCount count;
    bool immediate; ///< the words say "without delay"
    std::optional<StatutoryRuleKey> days;
    bool fromAwarenessWithoutEvent; ///< no event date: count from awareness rather than call it overdue
    const char *basis;
};

const std::vector<NoticeRule> &noticeRules()
{
    using C = NoticeCount;
    // Three of the four DaysAfterEvent rows are immediate and do not fall back to awareness, so
    // without an event date they have no countable deadline and go on the overdue list. The
    // over-seven-day row is the reverse: not immediate, and counted from awareness when the event
    // date is missing.
    static const std::vector<NoticeRule> rules = {
        {"reg16_death_of_service_user", C::AtAwareness, true, std::nullopt, false,
         "Care Quality Commission (Registration) Regulations 2009 reg 16(1): the registered person \"must notify the "
         "Commission without delay\" of the death of a service user."},
        {"reg18_serious_injury", C::AtAwareness, true, std::nullopt, false,
         "Care Quality Commission (Registration) Regulations 2009 reg 18(1) with (2)(a) and (b): the registered "
         "person \"must notify the Commission without delay\" of a serious injury to a service user."},
        {"reg18_abuse_allegation", C::AtAwareness, true, std::nullopt, false,
         "Care Quality Commission (Registration) Regulations 2009 reg 18(1) with (2)(e): the registered person "
         "\"must notify the Commission without delay\" of any abuse or allegation of abuse."},
        {"reg18_police_involvement", C::AtAwareness, true, std::nullopt, false,
         "Care Quality Commission (Registration) Regulations 2009 reg 18(1) with (2)(f): the registered person "
         "\"must notify the Commission without delay\" of any incident reported to or investigated by the police."},
        {"reg18_service_disruption", C::AtAwareness, true, std::nullopt, false,
         "Care Quality Commission (Registration) Regulations 2009 reg 18(1) with (2)(g): the registered person "
         "\"must notify the Commission without delay\" of an event that stops or may stop the service being carried "
         "on safely."},
        {"dols_outcome", C::AtAwareness, true, std::nullopt, false,
         "Care Quality Commission (Registration) Regulations 2009 reg 18(1) with (2)(c): the registered person "
         "\"must notify the Commission without delay\" of the outcome of a deprivation of liberty application."},
        {"riddor_death", C::DaysAfterEvent, true, StatutoryRuleKey::RiddorReportDays, false,
         "RIDDOR 2013 reg 6 and Schedule 1 paragraph 1: notify \"by the quickest practicable means without delay\" "
         "and send a report \"within 10 days of the incident\" (calendar days, ending 23:59 UK time)."},
        {"riddor_specified_injury", C::DaysAfterEvent, true, StatutoryRuleKey::RiddorReportDays, false,
         "RIDDOR 2013 reg 4(1) and Schedule 1 paragraph 1: notify \"by the quickest practicable means without delay\" "
         "and send a report \"within 10 days of the incident\" (calendar days, ending 23:59 UK time)."},
        {"riddor_dangerous_occurrence", C::DaysAfterEvent, true, StatutoryRuleKey::RiddorReportDays, false,
         "RIDDOR 2013 reg 7 and Schedule 1 paragraph 1: notify \"by the quickest practicable means without delay\" "
         "and send a report \"within 10 days of the incident\" (calendar days, ending 23:59 UK time)."},
        {"riddor_over_7_day", C::DaysAfterEvent, false, StatutoryRuleKey::RiddorOverSevenDayReportDays, true,
         "RIDDOR 2013 reg 4(2) and Schedule 1: send a report \"within 15 days of the accident\" (calendar days, "
         "ending 23:59 UK time)."},
        {"riddor_occupational_disease", C::AtAwareness, true, std::nullopt, false,
         "RIDDOR 2013 reg 8 and Schedule 1 paragraph 2: send a \"report of the diagnosis\" of the disease \"without "
         "delay\"."},
        {"safeguarding_adult_concern", C::FirstWorkingDayAfter, false, std::nullopt, false,
         "Care Act 2014 statutory guidance and the local authority's safeguarding procedures: raise the concern by "
         "the end of the first working day after becoming aware (weekends and bank holidays are not working days)."},
        {"lado_allegation_against_staff", C::FirstWorkingDayAfter, false, std::nullopt, false,
         "Working Together to Safeguard Children and the local authority's procedures: refer an allegation against "
         "a member of staff to the LADO by the end of the first working day after becoming aware (weekends and "
         "bank holidays are not working days)."},
        {"other", C::None, false, std::nullopt, false, nullptr},
    };
    return rules;
}

// Finds a rule by a linear search of the small table. An unknown type gives a null pointer, so
// callers must test the result.
const NoticeRule *noticeRuleOf(const QString &type)
{
    for (const NoticeRule &rule : noticeRules())
        if (type == QLatin1String(rule.type))
            return &rule;
    return nullptr;
}

// Reads a stored instant, giving nothing for null, for a value that is not text and for text that
// does not parse, so callers need only one test. The result is in UTC: "2026-07-01T09:30:00+01:00"
// becomes 08:30 UTC. Text without an offset would be read by Qt as the server's local time.
std::optional<QDateTime> noticeInstant(const RotaJson &value)
{
    if (!value.is_string())
        return std::nullopt;
    QDateTime at = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at.toUTC();
}

// 23:59 UK time on `day`, as an instant.
QDateTime noticeEndOfUkDay(const QDate &day)
{
    // The reading is taken on the UK clock and then converted, so the instant moves with summer
    // time: 23:59 on 1 July is 22:59 UTC, while 23:59 on 1 December is 23:59 UTC.
    return ukWallClockToUtc(UkWallClock::at(day, QTime(23, 59)));
}

// Wording for the sentence built in form, where it follows "file this with". The last return
// serves the "other" authority as well as the empty text that form passes when a record has no
// authority.
const char *noticeAuthorityName(const std::string &authority)
{
    if (authority == "cqc")
        return "the Care Quality Commission";
    if (authority == "hse_riddor")
        return "the Health and Safety Executive (RIDDOR)";
    if (authority == "local_authority_safeguarding")
        return "the local authority's safeguarding team";
    if (authority == "lado")
        return "the local authority designated officer (LADO)";
    return "the authority concerned";
}

// The only values submit accepts for "submission_channel". They are stored as sent, so changing
// one here does not change the records that already hold it.
const QStringList kNoticeChannels = {QStringLiteral("portal"), QStringLiteral("email_form"),
                                     QStringLiteral("online_form"), QStringLiteral("telephone")};

constexpr const char *kNoticeFilingNotice =
    "Nothing is filed with any authority from this application. File the notification yourself, then record here "
    "when and how it was filed.";
constexpr const char *kNoticeNotAccredited =
    "This application is not accredited by the Care Quality Commission or any other authority.";
constexpr const char *kNoticeDisclaimer =
    "These records help you keep track of what you reported and when; they are not legal advice.";
constexpr const char *kCandourBasis =
    "Regulation 20 of the Health and Social Care Act 2008 (Regulated Activities) Regulations 2014 (duty of candour).";
constexpr const char *kCandourNotice =
    "These records keep the steps your organisation took to meet its duty of candour. Nothing here notifies the "
    "relevant person, writes the account or sends the written notification.";

// One step of the candour duty. The key is at once the column in dutyOfCandourKind, the field a
// patch request sends and the key in the answer, so it must match the declared field exactly.
struct CandourStepDef
{
    const char *key;
    const char *label;
};

// The four regulation 20 steps in the order the candour tables list them.
constexpr CandourStepDef kCandourSteps[] = {
    {"notified_at", "Notified"},
    {"apology_given_at", "Apology given"},
    {"account_provided_at", "Account provided"},
    {"follow_up_completed_at", "Follow-up completed"},
};

// Finds a type by its key; null means the key is unknown, which noticeDraftValues turns into a
// refusal and suggestions skips.
const NoticeType *noticeTypeOf(const std::string &key)
{
    for (const NoticeType &type : noticeTypes())
        if (key == type.key)
            return &type;
    return nullptr;
}

// Tells whether a record is past the point where its content may change. A "not_reportable" record
// does not count as filed, so submit still accepts it if the decision turns out differently later.
bool noticeFiled(const RotaJson &record)
{
    return record["status"] == "submitted" || record["status"] == "acknowledged";
}

[[noreturn]] void noticeRefuseFiled()
{
    throw RotaRefusal(409, QStringLiteral("This notification has been filed; what was filed is kept as it is."));
}

// Builds the answer from a chosen list of fields, so "created_by" and "updated_at" stay out and a
// new column shows only once it is named here. Each name must exist in the record, because [] on a
// const JSON object must not be used with a missing key.
RotaJson noticeOut(const RotaJson &record, const NoticeDeadline &deadline)
{
    RotaJson out = RotaJson::object();
    for (const char *key : {"id", "staff_id", "authority", "notification_type", "label", "event_at", "identified_at"})
        out[key] = record[key];
    // A notification without a countable deadline still carries the key, with null, so clients can
    // tell "none" by its value.
    out["deadline_at"] = deadline.at ? RotaJson(stdText(deadline.at->toString(Qt::ISODateWithMs))) : RotaJson();
    out["deadline_basis"] = jsonText(deadline.basis);
    out["due_immediately"] = deadline.dueImmediately;
    for (const char *key : {"status", "submitted_at", "submission_channel", "external_reference", "decision_reason",
                            "acknowledged_at", "retain_until", "source_note_id", "payload", "created_at"})
        out[key] = record[key];
    out["filing_notice"] = kNoticeFilingNotice;
    return out;
}

// For handlers that answer with a single record. It looks up the organisation's bank holiday
// nation on each call, which is why the list and the due board fetch the nation once and call
// noticeOut themselves.
RotaJson noticeOutFor(RotaServer &server, const QString &orgUid, const RotaJson &record)
{
    return noticeOut(record, noticeDeadline(record, organisationBankHolidayNation(server, orgUid)));
}

RotaJson candourOut(const RotaJson &record)
{
    // Starts from a copy of the whole record, unlike noticeOut, so a field added to
    // dutyOfCandourKind reaches clients without a change here.
    RotaJson out = record;
    RotaJson steps = RotaJson::array(), outstanding = RotaJson::array();
    for (const CandourStepDef &step : kCandourSteps) {
        steps.push_back({{"key", step.key}, {"label", step.label}, {"completed_at", record[step.key]}});
        if (record[step.key].is_null())
            outstanding.push_back(step.label);
    }
    out["steps"] = std::move(steps);
    // Must be worked out before the list is cleared below. A record that is not a notifiable
    // safety incident and has no steps done then reads "is_complete" false together with an empty
    // "outstanding_steps".
    out["is_complete"] = outstanding.empty();
    if (record["notifiable_safety_incident"] != true)
        outstanding = RotaJson::array(); // the duty arises only for a notifiable safety incident
    out["outstanding_steps"] = std::move(outstanding);
    out["regulation_20_basis"] = kCandourBasis;
    out["candour_notice"] = kCandourNotice;
    out["not_cqc_accredited_notice"] = kNoticeNotAccredited;
    return out;
}

// Chooses the records for the outstanding list. It has to follow the same rule as candourOut: the
// incident is notifiable and at least one step has no time. Otherwise a listed record could show
// nothing left to do.
bool candourOutstanding(const RotaJson &record)
{
    if (record["notifiable_safety_incident"] != true)
        return false;
    for (const CandourStepDef &step : kCandourSteps)
        if (record[step.key].is_null())
            return true;
    return false;
}

// A CQC notification is refused when the organisation has chosen another care regulator.
void noticeRequireRegulatorScope(RotaServer &server, const QString &orgUid, const NoticeType &type)
{
    // The authority is a C string, so it is wrapped in std::string to compare the text and not the
    // pointers. Other authorities pass here without the organisation profile being read.
    if (std::string(type.authority) != "cqc")
        return;
    const RotaJson profile = organisationProfile(server, orgUid);
    const auto regulator = profile.find("care_regulator");
    // A missing, non-text or empty regulator is let through just like "cqc", so an organisation
    // that has not chosen one can still record CQC notifications.
    if (regulator == profile.end() || !regulator->is_string() || regulator->get<std::string>().empty()
        || *regulator == "cqc")
        return;
    const std::string reason =
        "This is a Care Quality Commission notification, but your organisation's care regulator is \""
        + regulator->get<std::string>() + "\". Choose a notification for your own regulator.";
    // The refusal carries a fixed error code beside the sentence, so a client can recognise this
    // case without matching words. The same text goes under both "reason" and "message".
    RotaJson detail = {{"error", "REGULATOR_SCOPE"}, {"reason", reason}, {"message", reason}};
    throw RotaRefusal(422, RotaJson{{"detail", std::move(detail)}});
}

// The type and description of a new notification; the rest is the server's.
RotaJson noticeDraftValues(RotaServer &server, const QString &orgUid, const RotaJson &body)
{
    // Unknown fields are refused and not dropped, so a client that sends "status" or "event_at"
    // learns that it cannot set them.
    for (const auto &[key, value] : body.items())
        if (key != "notification_type" && key != "payload")
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(key)));
    const auto typeKey = body.find("notification_type");
    // Both tests are needed before the value is read as text below, and the code there relies on
    // careRefuseField not returning.
    if (typeKey == body.end() || !typeKey->is_string())
        careRefuseField("notification_type", QStringLiteral("Choose a notification type."));
    const NoticeType *type = noticeTypeOf(typeKey->get<std::string>());
    if (!type)
        careRefuseField("notification_type", QStringLiteral("Unknown notification type."));
    noticeRequireRegulatorScope(server, orgUid, *type);
    // A missing or null payload is stored as null and an empty object stays an empty object; form
    // copes with both when it looks for the description.
    RotaJson payload = nullptr;
    if (const auto given = body.find("payload"); given != body.end() && !given->is_null()) {
        if (!given->is_object())
            refuseWrongType("payload", "an object");
        payload = RotaJson::object();
        for (const auto &[key, value] : given->items()) {
            if (key != "description")
                throw RotaRefusal(400,
                                  QStringLiteral("Unknown field \"payload.%1\".").arg(QString::fromStdString(key)));
            payload["description"] = readRecordField({.key = "description", .maxLength = 4000}, *given);
        }
    }
    // Authority and label come from the table row and not from the body, so they always agree with
    // the type at the time of creation. They are stored copies: a later change of label in the
    // table leaves existing records as they were.
    return {{"authority", type->authority},
            {"notification_type", type->key},
            {"label", type->label},
            {"payload", std::move(payload)},
            {"status", "draft"}};
}

RotaJson noticeNote(RotaServer &server, const QString &orgUid, const QString &noteId)
{
    // A note marked as deleted is answered exactly like one that does not exist, so no new
    // notification can be started from it. The form handler reads its note directly and does not
    // make this test.
    const std::optional<RotaJson> note = RecordStore(server.store().database(), handoverNoteKind()).get(orgUid, noteId);
    if (!note || (*note)["is_deleted"] == true)
        throw RotaRefusal(404, QStringLiteral("Note not found."));
    return *note;
}

// One line of the form: what it is called, what it holds and where it came from. A value that is
// not text becomes null; text that passes is kept as it is, since trimming serves only to test for
// blanks.
RotaJson noticeField(const char *label, const RotaJson &value, const char *source)
{
    // A blank text is nothing recorded: the form then says so rather than showing an empty line.
    const bool text = value.is_string() && !QString::fromStdString(value.get<std::string>()).trimmed().isEmpty();
    return {{"label", label}, {"value", text ? value : RotaJson(nullptr)}, {"source", source}};
}

// An instant as a person types it into an authority's form: the UK wall-clock reading, "16 December 2026,
// 12:40". A value that is not an instant is passed on as it is.
RotaJson noticeInstantField(const char *label, const RotaJson &value, const char *source)
{
    // Both the parsed instant and its UK reading must be valid before the text is replaced. For
    // example, "2026-07-01T13:05:00.000Z" becomes "1 July 2026, 14:05", since the UK is an hour
    // ahead of UTC in July.
    if (value.is_string()) {
        const QDateTime at = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
        const UkWallClock wall = ukWallClockOf(at);
        if (at.isValid() && wall.isValid()) {
            // The locale is fixed so that month names come out in English whatever the server's
            // own locale is.
            const QLocale english(QLocale::English, QLocale::UnitedKingdom);
            const QString text =
                english.toString(wall.date(), u"d MMMM yyyy"_s) + u", "_s + wall.time().toString(u"HH:mm"_s);
            return noticeField(label, RotaJson(text.toStdString()), source);
        }
    }
    return noticeField(label, value, source);
}

} // namespace

// Works out when a notification is due from its type, its two instants and the nation whose bank
// holidays apply. As nothing is stored, a changed rule or nation shows at the next reading, for
// old records too. An unknown type, or one without a rule to count by, returns an empty result
// with no basis.
NoticeDeadline noticeDeadline(const RotaJson &record, BankHolidayNation nation)
{
    NoticeDeadline out;
    const NoticeRule *rule = noticeRuleOf(textOf(record, "notification_type"));
    if (!rule || rule->count == NoticeCount::None)
        return out;
    out.basis = QString::fromUtf8(rule->basis);
    out.dueImmediately = rule->immediate;
    // The moment of awareness and the moment of the event are kept apart because each rule starts
    // from one or the other; either may be absent.
    const std::optional<QDateTime> aware = noticeInstant(memberOr(record, "identified_at"));
    const std::optional<QDateTime> event = noticeInstant(memberOr(record, "event_at"));
    switch (rule->count) {
    case NoticeCount::AtAwareness:
        // The deadline is the moment of awareness itself. On the due board such a notification is
        // due today on that UK day and overdue from the next.
        out.at = aware;
        break;
    case NoticeCount::FirstWorkingDayAfter:
        // The UK date is taken before working days are added, so a late evening in summer counts
        // on the right day. Awareness on Friday 6 March 2026 gives Monday 9 March at 23:59,
        // weekends being skipped.
        if (aware)
            out.at = noticeEndOfUkDay(addWorkingDays(ukWallClockOf(*aware).date(), 1, nation));
        break;
    case NoticeCount::DaysAfterEvent: {
        // The event comes first. Awareness stands in only where the rule allows it, and otherwise
        // there is no starting point and no deadline.
        const std::optional<QDateTime> from = event ? event : rule->fromAwarenessWithoutEvent ? aware : std::nullopt;
        if (!event && rule->fromAwarenessWithoutEvent)
            *out.basis += QStringLiteral(" No date of the accident is recorded, so the days are counted from when you "
                                         "became aware of it.");
        // Leaves the deadline empty but raises a flag, so that the due board can tell this urgent
        // case from a type that simply has no deadline. The basis text gets the explanation that
        // clients show.
        if (!event && !rule->fromAwarenessWithoutEvent) {
            out.eventDateMissing = true;
            *out.basis += QStringLiteral(" No date of the incident is recorded, so the report's deadline cannot be "
                                         "counted: notify without delay and record when it happened.");
        }
        if (from) {
            // The number of days is looked up for the UK day the count starts from. With a ten-day
            // rule, an event at 14:00 on 1 June is due on 11 June at 23:59 UK time. An event at
            // 23:30 UTC on 30 June already falls on 1 July in the UK and is counted from there.
            const qint64 days = statutoryWhole(*rule->days, ukWallClockOf(*from).date(), 10);
            out.at = noticeEndOfUkDay(ukWallClockOf(*from).date().addDays(days));
        }
        break;
    }
    // Not reached, since this case returned above; it is listed so that the switch names each
    // value of the enum.
    case NoticeCount::None:
        break;
    }
    return out;
}

const RecordKind &regulatoryNotificationKind()
{
    // No field here can be written by a client: all are Server fields or stamps. The handlers
    // therefore check the request themselves and pass the values in, and a new field needs a
    // handler that sets it. There is no deadline column, because noticeDeadline derives it on
    // reading.
    static const RecordKind kind{
        .table = "regulatory_notifications",
        .notFound = "Notification not found.",
        .fields = {RecordField::server("staff_id"),
                   {.key = "authority", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "notification_type", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "label", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "payload", .type = FieldType::Document, .write = FieldWrite::Server},
                   {.key = "source_note_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "event_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "identified_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "status", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "submitted_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "submission_channel", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "external_reference", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "decision_reason", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "acknowledged_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "retain_until", .type = FieldType::Date, .write = FieldWrite::Server},
                   RecordField::server("created_by"),
                   RecordField::stamp("created_at"),
                   RecordField::stamp("updated_at")},
        .order = {{"identified_at", true}},
    };
    return kind;
}

const RecordKind &dutyOfCandourKind()
{
    // A client may give three fields, and only on creation: whether the incident is notifiable,
    // the relevant person and the relationship. The step times are Server fields, so they are
    // written through recordCandourSteps and its test against overwriting. If the notifiable flag
    // is left out it falls back to false, and the record then lists no outstanding steps.
    static const RecordKind kind{
        .table = "duty_of_candour_records",
        .notFound = "Record not found.",
        .fields =
            {{.key = "client_id", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "source_note_id", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "notifiable_safety_incident",
              .type = FieldType::Flag,
              .nullable = false,
              .write = FieldWrite::CreateOnly,
              .fallback = "false"},
             {.key = "identified_at", .type = FieldType::Instant, .write = FieldWrite::Server},
             {.key = "relevant_person", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
             {.key = "relevant_person_relationship",
              .type = FieldType::Text,
              .write = FieldWrite::CreateOnly,
              .maxLength = 200},
             {.key = "notified_at", .type = FieldType::Instant, .write = FieldWrite::Server},
             {.key = "notification_method", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "apology_given_at", .type = FieldType::Instant, .write = FieldWrite::Server},
             {.key = "account_provided_at", .type = FieldType::Instant, .write = FieldWrite::Server},
             {.key = "enquiries_offered",
              .type = FieldType::Flag,
              .nullable = false,
              .write = FieldWrite::Server,
              .fallback = "false"},
             {.key = "written_notification_document_id", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "follow_up_completed_at", .type = FieldType::Instant, .write = FieldWrite::Server},
             {.key = "notes", .type = FieldType::Text, .write = FieldWrite::Server},
             {.key = "retain_until", .type = FieldType::Date, .write = FieldWrite::Server},
             RecordField::server("created_by"),
             RecordField::stamp("created_at")},
        .order = {{"identified_at", true}},
    };
    return kind;
}

void NotificationRoutes::addRoutes(RouteTable &routes)
{
    // Only the two kinds defined here are registered; the handover note kind used below is
    // borrowed from the note routes.
    for (const RecordKind *kind : {&regulatoryNotificationKind(), &dutyOfCandourKind()})
        m_server.registerKind(*kind);
    // Shortens the table below, where each route uses session access and a handler of this object.
    // The kind tells which record the id in the path belongs to: a note, a notification or a
    // candour record. Routes without an id pass none.
    const auto route = [&](const char *verb, const char *path,
                           HttpResponse (NotificationRoutes::*handler)(const RotaCall &),
                           const RecordKind *kind = nullptr) {
        routes.add(verb, QString::fromLatin1(path), Access::Session, this, handler, kind);
    };
    const RecordKind *notice = &regulatoryNotificationKind();
    const RecordKind *note = &handoverNoteKind();
    const RecordKind *candour = &dutyOfCandourKind();
    route("GET", "/admin/regulatory-notifications", &NotificationRoutes::listNotifications);
    route("POST", "/admin/regulatory-notifications", &NotificationRoutes::createNotification);
    route("GET", "/admin/regulatory-notifications/due", &NotificationRoutes::dueBoard);
    route("POST", "/admin/regulatory-notifications/from-note/{noteId}", &NotificationRoutes::createFromNote, note);
    route("GET", "/admin/regulatory-notifications/from-note/{noteId}/suggestions", &NotificationRoutes::suggestions,
          note);
    route("GET", "/admin/regulatory-notifications/{notificationId}/form", &NotificationRoutes::form, notice);
    route("POST", "/admin/regulatory-notifications/{notificationId}/acknowledge", &NotificationRoutes::acknowledge,
          notice);
    route("POST", "/admin/regulatory-notifications/{notificationId}/not-reportable", &NotificationRoutes::notReportable,
          notice);
    route("POST", "/admin/regulatory-notifications/{notificationId}/submit", &NotificationRoutes::submit, notice);
    route("PATCH", "/admin/regulatory-notifications/{notificationId}", &NotificationRoutes::markDue, notice);
    route("GET", "/admin/duty-of-candour", &NotificationRoutes::listCandour);
    route("POST", "/admin/duty-of-candour", &NotificationRoutes::createCandour);
    route("GET", "/admin/duty-of-candour/outstanding", &NotificationRoutes::outstandingCandour);
    route("PATCH", "/admin/duty-of-candour/{recordId}", &NotificationRoutes::recordCandourSteps, candour);
}

HttpResponse NotificationRoutes::listNotifications(const RotaCall &call)
{
    // Read once, before the loop, since it is the same for each record of the organisation.
    const BankHolidayNation nation = organisationBankHolidayNation(m_server, call.caller.orgUid);
    RotaJson out = RotaJson::array();
    for (const RotaJson &record :
         RecordStore(m_server.store().database(), regulatoryNotificationKind()).list(call.caller.orgUid))
        out.push_back(noticeOut(record, noticeDeadline(record, nation)));
    return HttpResponse::json(200, out);
}

HttpResponse NotificationRoutes::dueBoard(const RotaCall &call)
{
    // Days left are counted in UK calendar days from today to the deadline's UK day.
    const BankHolidayNation nation = organisationBankHolidayNation(m_server, call.caller.orgUid);
    // Today is taken from the UK clock to match the deadlines: at 23:30 UTC on 1 July it is
    // already 2 July there.
    const QDate today = ukWallClockOf(rotaNow()).date();
    RotaJson overdue = RotaJson::array(), dueToday = RotaJson::array(), thisWeek = RotaJson::array(),
             later = RotaJson::array();
    for (const RotaJson &record :
         RecordStore(m_server.store().database(), regulatoryNotificationKind()).list(call.caller.orgUid)) {
        // Only work still open belongs on the board. Filed, acknowledged and not-reportable
        // records drop out, while "draft" and "due" are treated alike.
        if (record["status"] != "draft" && record["status"] != "due")
            continue;
        const NoticeDeadline deadline = noticeDeadline(record, nation);
        RotaJson entry = {{"notification", noticeOut(record, deadline)}, {"days_remaining", nullptr}};
        // Must come before the test for a missing deadline, which is also true here and would put
        // an urgent report under "later". The days stay null because there is no date to count to,
        // and the bucket name tells it apart from a deadline that has passed.
        if (deadline.eventDateMissing) {
            entry["bucket"] = "immediate_no_event_date";
            overdue.push_back(std::move(entry));
            continue;
        }
        // Reached by types without a stated deadline, and by records whose moment of awareness is
        // missing or unreadable when their rule needs it.
        if (!deadline.at) {
            entry["bucket"] = "no_deadline";
            later.push_back(std::move(entry));
            continue;
        }
        // Whole days between two UK dates, so the time of day plays no part. If today is 10 June,
        // a deadline on 9 June gives -1 and is overdue, 10 June gives 0 and is due today even
        // after its hour has passed, 17 June gives 7 and is due this week, and 18 June gives 8 and
        // is later.
        const qint64 days = today.daysTo(ukWallClockOf(*deadline.at).date());
        entry["days_remaining"] = days;
        // The list and the bucket name are chosen by the same limits in two separate lines; change
        // both together, or an entry will sit in one list under the name of another.
        RotaJson &list = days < 0 ? overdue : days == 0 ? dueToday : days <= 7 ? thisWeek : later;
        entry["bucket"] = days < 0 ? "overdue" : days == 0 ? "due_today" : days <= 7 ? "due_this_week" : "later";
        list.push_back(std::move(entry));
    }
    RotaJson out = RotaJson::object();
    out["as_at"] = stdText(today.toString(Qt::ISODate));
    out["overdue"] = std::move(overdue);
    out["due_today"] = std::move(dueToday);
    out["due_this_week"] = std::move(thisWeek);
    out["later"] = std::move(later);
    out["filing_notice"] = kNoticeFilingNotice;
    out["not_cqc_accredited_notice"] = kNoticeNotAccredited;
    out["compliance_disclaimer"] = kNoticeDisclaimer;
    return HttpResponse::json(200, out);
}

HttpResponse NotificationRoutes::createNotification(const RotaCall &call)
{
    RotaJson values = noticeDraftValues(m_server, call.caller.orgUid, jsonObjectBody(call.request));
    // Awareness is the moment of this request, and no event date is set on this path. The
    // immediate types that count days from the event therefore start without a deadline and appear
    // on the board as "immediate_no_event_date".
    values["identified_at"] = rotaNowText().toStdString();
    values["created_by"] = call.caller.staffId.toStdString();
    // The request body is replaced by an empty object: its content has already been checked and
    // placed among the server's own values.
    const RotaJson record =
        workerCheckCreate(m_server, regulatoryNotificationKind(), call.caller, RotaJson::object(), values);
    return HttpResponse::json(201, noticeOutFor(m_server, call.caller.orgUid, record));
}

HttpResponse NotificationRoutes::createFromNote(const RotaCall &call)
{
    // Looked up first, so a missing or deleted note answers 404 before the body is examined.
    const RotaJson note = noticeNote(m_server, call.caller.orgUid, call.param("noteId"));
    RotaJson values = noticeDraftValues(m_server, call.caller.orgUid, jsonObjectBody(call.request));
    // The provider became aware of the event when the note was written.
    values["identified_at"] =
        note["created_at"].is_string() ? note["created_at"] : RotaJson(rotaNowText().toStdString());
    // Keeps the link that form follows to fill in the person, the author and the time of the note.
    values["source_note_id"] = note["id"];
    // When it happened: the incident time the note records, when it is an instant.
    if (const auto happened = noticeInstant(memberOr(memberOr(note, "details"), "incident_datetime")))
        values["event_at"] = stdText(happened->toString(Qt::ISODateWithMs));
    values["created_by"] = call.caller.staffId.toStdString();
    // If the note gave no readable incident time, "event_at" is absent from these values, and the
    // deadline follows the rules for a missing event date.
    const RotaJson record =
        workerCheckCreate(m_server, regulatoryNotificationKind(), call.caller, RotaJson::object(), values);
    return HttpResponse::json(201, noticeOutFor(m_server, call.caller.orgUid, record));
}

HttpResponse NotificationRoutes::suggestions(const RotaCall &call)
{
    const RotaJson note = noticeNote(m_server, call.caller.orgUid, call.param("noteId"));
    // An incident note suggests what it may need reporting as; CQC types only under the CQC (or no regulator).
    const QString regulator = textOf(organisationProfile(m_server, call.caller.orgUid), "care_regulator");
    // An unset regulator counts as the CQC, the same rule as in noticeRequireRegulatorScope. If
    // the two drifted apart, this could suggest a type that creation then refuses.
    const bool underCqc = regulator.isEmpty() || regulator == QLatin1String("cqc");
    const RotaJson &details = memberOr(note, "details");
    const QString incident = textOf(details, "incident_type");
    QStringList types;
    // The tests inside are independent and their results add up. A safeguarding incident whose
    // "reported_to" mentions the police gives three types: the abuse allegation, the safeguarding
    // concern and the police involvement. A fall or an injury counts only when its severity is
    // "major". Other kinds of note suggest nothing.
    if (textOf(note, "note_type") == QLatin1String("incident")) {
        if (incident == QLatin1String("safeguarding"))
            types << QStringLiteral("reg18_abuse_allegation") << QStringLiteral("safeguarding_adult_concern");
        if ((incident == QLatin1String("fall") || incident == QLatin1String("injury"))
            && textOf(details, "severity") == QLatin1String("major"))
            types << QStringLiteral("reg18_serious_injury");
        if (textOf(details, "reported_to").contains(QLatin1String("police"), Qt::CaseInsensitive))
            types << QStringLiteral("reg18_police_involvement");
    }
    RotaJson suggested = RotaJson::array();
    for (const QString &key : types) {
        const NoticeType *type = noticeTypeOf(key.toStdString());
        const NoticeRule *rule = noticeRuleOf(key);
        // Drops a key that is missing from either table, and the CQC types for an organisation
        // under another regulator. In the safeguarding example that leaves only the concern for
        // the local authority.
        if (!type || !rule || (std::string(type->authority) == "cqc" && !underCqc))
            continue;
        // The basis may be null in the rule table, so it is replaced by an empty text before it is
        // turned into JSON.
        suggested.push_back(
            {{"notification_type", type->key}, {"label", type->label}, {"basis", rule->basis ? rule->basis : ""}});
    }
    RotaJson out = RotaJson::object();
    out["note_id"] = note["id"];
    out["note_type"] = note["note_type"];
    out["suggested_types"] = std::move(suggested);
    out["filing_notice"] = kNoticeFilingNotice;
    out["not_cqc_accredited_notice"] = kNoticeNotAccredited;
    return HttpResponse::json(200, out);
}

HttpResponse NotificationRoutes::form(const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    // Here the record itself is needed; the handlers that change a record make the same call only
    // for its refusal.
    const RotaJson record = workerCheckFind(m_server, regulatoryNotificationKind(), org, call.param("notificationId"));
    RotaJson fields = RotaJson::array();
    fields.push_back(noticeField("Notification", record["label"], "Notification"));
    fields.push_back(noticeInstantField("When the provider became aware", record["identified_at"], "Notification"));
    fields.push_back(noticeInstantField("When it happened", record["event_at"], "Notification"));
    // The payload can be null or an object without a description, so both are tested before
    // reading; either way the line stays on the form with a null value.
    const RotaJson description = record["payload"].is_object() && record["payload"].contains("description")
                                     ? record["payload"]["description"]
                                     : RotaJson(nullptr);
    fields.push_back(noticeField("What happened", description, "Notification"));
    // The note lines appear only for a notification made from a note. If that note can no longer
    // be found they are still listed, with null values, so the person filing sees what has to be
    // filled in by hand.
    if (record["source_note_id"].is_string()) {
        const std::optional<RotaJson> note =
            RecordStore(m_server.store().database(), handoverNoteKind())
                .get(org, QString::fromStdString(record["source_note_id"].get<std::string>()));
        const RotaJson none = nullptr;
        fields.push_back(
            noticeField("Person using the service", note ? (*note)["client_name"] : none, "Handover note"));
        fields.push_back(noticeField("Recorded by", note ? (*note)["author_name"] : none, "Handover note"));
        fields.push_back(noticeInstantField("Note written", note ? (*note)["created_at"] : none, "Handover note"));
    }
    const RotaJson profile = organisationProfile(m_server, org);
    // Reading with a default keeps a profile that lacks the name or the provider id from raising
    // an error; the line then has no value.
    fields.push_back(noticeField("Provider", profile.value("name", RotaJson(nullptr)), "Organisation profile"));
    fields.push_back(
        noticeField("CQC provider ID", profile.value("cqc_provider_id", RotaJson(nullptr)), "Organisation profile"));
    RotaJson out = RotaJson::object();
    out["form_name"] = record["label"];
    const std::string authority =
        record["authority"].is_string() ? record["authority"].get<std::string>() : std::string();
    out["channel_guidance"] = std::string("Nothing is sent from here: file this with ") + noticeAuthorityName(authority)
                              + " through its own channel, then record the filing here.";
    out["fields"] = std::move(fields);
    out["filing_notice"] = kNoticeFilingNotice;
    return HttpResponse::json(200, out);
}

HttpResponse NotificationRoutes::acknowledge(const RotaCall &call)
{
    // The result is not used: the call is there to refuse an unknown id before anything else in
    // the request is judged. The change below looks the record up again by the same id.
    workerCheckFind(m_server, regulatoryNotificationKind(), call.caller.orgUid, call.param("notificationId"));
    const QString reference = call.request.queryValue(QStringLiteral("external_reference")).trimmed();
    if (reference.size() > 200)
        careRefuseField("external_reference", QStringLiteral("The reference must be at most 200 characters."));
    const RotaJson record = workerCheckChange(
        m_server, regulatoryNotificationKind(), call.caller.orgUid, call.param("notificationId"),
        [&](const RotaJson &row) {
            // Decided on the row handed to the callback, not on the one looked up earlier. A
            // second acknowledgement is refused too, which keeps the first "acknowledged_at".
            if (row["status"] != "submitted")
                throw RotaRefusal(409, QStringLiteral("Only a filed notification can be acknowledged."));
            RotaJson values = {{"status", "acknowledged"}, {"acknowledged_at", rotaNowText().toStdString()}};
            // The reference is optional here. When it is blank the key is left out of the change,
            // so one recorded by submit is kept.
            if (!reference.isEmpty())
                values["external_reference"] = reference.toStdString();
            return values;
        });
    return HttpResponse::json(200, noticeOutFor(m_server, call.caller.orgUid, record));
}

HttpResponse NotificationRoutes::notReportable(const RotaCall &call)
{
    workerCheckFind(m_server, regulatoryNotificationKind(), call.caller.orgUid, call.param("notificationId"));
    const RotaJson body = jsonObjectBody(call.request);
    const std::optional<QString> reason = optText(body, "decision_reason");
    if (!reason || reason->trimmed().isEmpty())
        careRefuseField("decision_reason", QStringLiteral("Say why this is not reportable."));
    // The length is measured before trimming, so spaces at either end count towards the 2000.
    if (reason->size() > 2000)
        careRefuseField("decision_reason", QStringLiteral("The reason must be at most 2000 characters."));
    const RotaJson record = workerCheckChange(
        m_server, regulatoryNotificationKind(), call.caller.orgUid, call.param("notificationId"),
        [&](const RotaJson &row) {
            // The filed test comes first so that a filed record gets its own explanation. Both
            // "draft" and "due" pass, and the reason is stored trimmed.
            if (noticeFiled(row))
                noticeRefuseFiled();
            if (row["status"] == "not_reportable")
                throw RotaRefusal(409, QStringLiteral("This notification is already decided not reportable."));
            return RotaJson{{"status", "not_reportable"}, {"decision_reason", reason->trimmed().toStdString()}};
        });
    return HttpResponse::json(200, noticeOutFor(m_server, call.caller.orgUid, record));
}

HttpResponse NotificationRoutes::submit(const RotaCall &call)
{
    workerCheckFind(m_server, regulatoryNotificationKind(), call.caller.orgUid, call.param("notificationId"));
    const RotaJson body = jsonObjectBody(call.request);
    // The accepted fields are listed by hand because the change below writes only named values; a
    // misspelt field would otherwise be lost without notice.
    for (const auto &[key, value] : body.items())
        if (key != "submission_channel" && key != "external_reference" && key != "submitted_at")
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(key)));
    // The callback below reads the channel straight from the const body, so this test has to come
    // first and must insist on the field being there.
    workerCheckOneOf(body, "submission_channel", kNoticeChannels, true);
    if (!body.contains("submitted_at"))
        careRefuseField("submitted_at", QStringLiteral("Say when it was filed."));
    const RotaJson submittedAt =
        readRecordField({.key = "submitted_at", .type = FieldType::Instant, .nullable = false}, body);
    RotaJson reference = nullptr;
    if (body.contains("external_reference"))
        reference = readRecordField({.key = "external_reference", .maxLength = 200}, body);
    // A reference of spaces only is stored as null. Unlike acknowledge, submit writes the
    // reference in either case, so the field always reflects this filing.
    if (reference.is_string()) {
        const QString trimmed = QString::fromStdString(reference.get<std::string>()).trimmed();
        reference = trimmed.isEmpty() ? RotaJson(nullptr) : RotaJson(trimmed.toStdString());
    }
    const RotaJson record = workerCheckChange(m_server, regulatoryNotificationKind(), call.caller.orgUid,
                                              call.param("notificationId"), [&](const RotaJson &row) {
                                                  // Anything not yet filed may be submitted, whether
                                                  // "draft", "due" or "not_reportable"; the step
                                                  // through "due" is not required. A second filing is
                                                  // refused, so the first channel, time and reference
                                                  // stand.
                                                  if (noticeFiled(row))
                                                      noticeRefuseFiled();
                                                  return RotaJson{{"status", "submitted"},
                                                                  {"submission_channel", body["submission_channel"]},
                                                                  {"submitted_at", submittedAt},
                                                                  {"external_reference", reference}};
                                              });
    return HttpResponse::json(200, noticeOutFor(m_server, call.caller.orgUid, record));
}

HttpResponse NotificationRoutes::markDue(const RotaCall &call)
{
    workerCheckFind(m_server, regulatoryNotificationKind(), call.caller.orgUid, call.param("notificationId"));
    const RotaJson body = jsonObjectBody(call.request);
    for (const auto &[key, value] : body.items())
        if (key != "status")
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(key)));
    // The default makes a missing status fail in the same way as a wrong one. All other moves have
    // handlers of their own with their own required values.
    if (body.value("status", RotaJson()) != "due")
        careRefuseField("status", QStringLiteral("A notification can only be marked due here."));
    const RotaJson record = workerCheckChange(
        m_server, regulatoryNotificationKind(), call.caller.orgUid, call.param("notificationId"),
        [&](const RotaJson &row) {
            if (noticeFiled(row))
                noticeRefuseFiled();
            // Filed records were refused above, so this stops one already "due" and one decided
            // not reportable. The move changes only the status; the deadline and the place on the
            // board stay the same.
            if (row["status"] != "draft")
                throw RotaRefusal(409, QStringLiteral("Only a draft notification can be marked due."));
            return RotaJson{{"status", "due"}};
        });
    return HttpResponse::json(200, noticeOutFor(m_server, call.caller.orgUid, record));
}

HttpResponse NotificationRoutes::listCandour(const RotaCall &call)
{
    RotaJson out = RotaJson::array();
    for (const RotaJson &record :
         RecordStore(m_server.store().database(), dutyOfCandourKind()).list(call.caller.orgUid))
        out.push_back(candourOut(record));
    return HttpResponse::json(200, out);
}

HttpResponse NotificationRoutes::outstandingCandour(const RotaCall &call)
{
    RotaJson records = RotaJson::array();
    // The steps are tested after the records are read, so the list always follows the current step
    // table.
    for (const RotaJson &record :
         RecordStore(m_server.store().database(), dutyOfCandourKind()).list(call.caller.orgUid))
        if (candourOutstanding(record))
            records.push_back(candourOut(record));
    RotaJson out = RotaJson::object();
    out["as_at"] = rotaTodayUk().toStdString();
    out["records"] = std::move(records);
    out["regulation_20_basis"] = kCandourBasis;
    out["candour_notice"] = kCandourNotice;
    out["not_cqc_accredited_notice"] = kNoticeNotAccredited;
    out["compliance_disclaimer"] = kNoticeDisclaimer;
    return HttpResponse::json(200, out);
}

HttpResponse NotificationRoutes::createCandour(const RotaCall &call)
{
    RotaJson body = jsonObjectBody(call.request);
    // Trims both texts and turns a blank one into null, so "no person recorded" has a single form
    // in the table. A value that is not text is not replaced here; the body goes on to the create
    // call with the field as sent.
    for (const char *key : {"relevant_person", "relevant_person_relationship"})
        if (const auto text = optText(body, key))
            body[key] = text->trimmed().isEmpty() ? RotaJson(nullptr) : RotaJson(text->trimmed().toStdString());
    // The moment of awareness and the creator are passed apart from the body, as server values,
    // since a client may not choose them.
    const RotaJson record = workerCheckCreate(
        m_server, dutyOfCandourKind(), call.caller, body,
        RotaJson{{"identified_at", rotaNowText().toStdString()}, {"created_by", call.caller.staffId.toStdString()}});
    return HttpResponse::json(201, candourOut(record));
}

HttpResponse NotificationRoutes::recordCandourSteps(const RotaCall &call)
{
    workerCheckFind(m_server, dutyOfCandourKind(), call.caller.orgUid, call.param("recordId"));
    const RotaJson body = jsonObjectBody(call.request);
    RotaJson values = RotaJson::object();
    for (const auto &item : body.items()) {
        const std::string &key = item.key();
        // The accepted names come from the step table itself, so a step added there can be
        // recorded without a change here. A step may not be null, which means that this route
        // cannot clear one.
        const bool isStep = std::any_of(std::begin(kCandourSteps), std::end(kCandourSteps),
                                        [&](const CandourStepDef &step) { return key == step.key; });
        if (isStep)
            values[key] = readRecordField({.key = key.c_str(), .type = FieldType::Instant, .nullable = false}, body);
        else if (key == "enquiries_offered")
            values[key] =
                readRecordField({.key = "enquiries_offered", .type = FieldType::Flag, .nullable = false}, body);
        else
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(key)));
    }
    // The steps stand or fall together: if the row already has "notified_at" and the request sends
    // it along with "apology_given_at", the whole request is refused and the apology is not
    // recorded either. No order between the steps is required.
    const RotaJson record = workerCheckChange(
        m_server, dutyOfCandourKind(), call.caller.orgUid, call.param("recordId"), [&](const RotaJson &row) {
            // A step once recorded is a record of what was done: it is never overwritten.
            for (const CandourStepDef &step : kCandourSteps)
                if (values.contains(step.key) && !row[step.key].is_null())
                    throw RotaRefusal(
                        409, QStringLiteral("The \"%1\" step is already recorded; a recorded step is not changed.")
                                 .arg(QString::fromLatin1(step.label)));
            // The flag moves one way. It may be sent while the row holds false, but once it is
            // true any further value is refused, even another true.
            if (values.contains("enquiries_offered") && row["enquiries_offered"] == true)
                throw RotaRefusal(409, QStringLiteral("Further enquiries are already recorded as offered."));
            return values;
        });
    return HttpResponse::json(200, candourOut(record));
}

} // namespace backend::rota
