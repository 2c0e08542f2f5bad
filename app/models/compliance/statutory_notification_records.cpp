/*
 * Reads notification and duty-of-candour JSON into value types, builds the bodies for new records
 * and supplies display labels. Each fromJson first checks its value with noticeObject, then reads
 * members through helpers of differing strictness: some turn any kind into text, some throw on a
 * wrong kind, and the time helpers treat an unreadable value as absent. Boards and forms read
 * their lists through noticeRows, which calls the element's fromJson, so an exception in one
 * nested element abandons the whole outer record.
 */
#include "app/models/compliance/statutory_notification_records.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <QTimeZone>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

using NoticeJson = nlohmann::ordered_json;

// Missing and null members get the same answer, nullptr, which is why the helpers built on this
// treat them alike. The pointer refers into the object passed in and must not outlive it.
const NoticeJson *noticeMember(const NoticeJson &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Any value as text: a string as it is, anything else as its JSON text (7 gives "7").
QString noticeTextForm(const NoticeJson &value)
{
    // Strings need their own branch because dump() would keep the JSON quotes and escapes around
    // the text.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// The fallback stands in only for a missing or null member. An empty string that was sent stays
// empty: a status of "" does not become "draft".
QString noticeText(const NoticeJson &object, const char *key, const QString &fallback = {})
{
    const NoticeJson *value = noticeMember(object, key);
    return value ? noticeTextForm(*value) : fallback;
}

// Keeps "not sent" apart from "sent empty": null gives no value, "" gives an empty text.
std::optional<QString> noticeOptText(const NoticeJson &object, const char *key)
{
    const NoticeJson *value = noticeMember(object, key);
    return value ? std::optional<QString>(noticeTextForm(*value)) : std::nullopt;
}

// A text when present: any other kind makes the record unreadable.
std::optional<QString> noticeStrictText(const NoticeJson &object, const char *key)
{
    const NoticeJson *value = noticeMember(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw RecordTypeError(QString::fromUtf8(key), QString::fromUtf8(key) + u" must be a text"_s);
    return QString::fromStdString(value->get<std::string>());
}

// Only a JSON true counts. The number 1, the text "true", null and a missing key all read as false
// without an error.
bool noticeFlag(const NoticeJson &object, const char *key)
{
    const NoticeJson *value = noticeMember(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Never rejects the record for an unreadable time: such a value reads as if none had been sent.
// Callers therefore cannot tell a missing time from a malformed one.
std::optional<UkWallClock> noticeInstant(const NoticeJson &object, const char *key)
{
    const NoticeJson *value = noticeMember(object, key);
    if (!value)
        return std::nullopt;
    const auto parsed = wire::parseIsoDateTime(noticeTextForm(*value));
    if (!parsed)
        return std::nullopt;
    const UkWallClock wall = ukWallClockOf(*parsed);
    // The validity test keeps invalid readings out of the optional, so a caller that finds a value
    // can use it.
    return wall.isValid() ? std::optional<UkWallClock>(wall) : std::nullopt;
}

// Serves fields that are not optional and so need some reading; the 1970 value means "not known"
// and should not be taken as a real event time.
UkWallClock noticeInstantOr1970(const NoticeJson &object, const char *key)
{
    return noticeInstant(object, key).value_or(UkWallClock::at(QDate(1970, 1, 1), QTime(0, 0)));
}

// A date-time with a zone gives its UTC date; a plain date or local date-time its own date.
std::optional<QDate> noticeDate(const NoticeJson &object, const char *key)
{
    const NoticeJson *value = noticeMember(object, key);
    if (!value)
        return std::nullopt;
    const QString text = noticeTextForm(*value);
    // The date-time form is tried before the plain date because its zone can change the day:
    // 2024-07-01T00:30:00+01:00 is 23:30 UTC the evening before and gives 30 June.
    if (const auto parsed = wire::parseIsoDateTime(text)) {
        // Local time here means the text named no zone. Converting it to UTC would make the date
        // depend on the machine: 00:30 on a machine one hour ahead of UTC would fall on the
        // previous day.
        if (parsed->timeSpec() == Qt::LocalTime)
            return parsed->date();
        return parsed->toUTC().date();
    }
    return wire::parseIsoDate(text);
}

// Without this check a text or an array would pass through noticeMember as if each key were
// missing, and a type with no required key would come out as a record full of defaults. The result
// is the same reference that was passed in, not a copy.
const NoticeJson &noticeObject(const NoticeJson &value, const char *what)
{
    if (!value.is_object())
        throw RecordTypeError(QString(), QString::fromUtf8(what) + u" must be an object"_s);
    return value;
}

// A list that is not an array reads as empty; in an array every element must be an object.
template<typename Row>
QList<Row> noticeRows(const NoticeJson &object, const char *key)
{
    QList<Row> out;
    const NoticeJson *rows = noticeMember(object, key);
    if (!rows || !rows->is_array())
        return out;
    for (const NoticeJson &row : *rows) {
        // A null list reads as empty, but a null inside a list throws: [{...}, null] fails as a
        // whole instead of losing one row silently.
        if (!row.is_object())
            throw RecordTypeError(QString::fromUtf8(key),
                                  QString::fromUtf8(key) + u": every element must be an object"_s);
        out.append(Row::fromJson(row));
    }
    return out;
}

// Matching is exact and case-sensitive, and the first matching row wins. A key the table lacks
// still gets a readable text from humanise, so a new server value shows up without a change here.
QString noticeLabel(const QString &key, std::initializer_list<std::pair<const char16_t *, const char16_t *>> table)
{
    for (const auto &[k, label] : table)
        if (key == QStringView(k))
            return QString::fromUtf16(label);
    return notifications::humanise(key);
}

} // namespace

namespace notifications {

// For example "on_hold" gives "On hold". Only the first character is changed; capitals elsewhere
// stay as they were sent.
QString humanise(const QString &key)
{
    if (key.isEmpty())
        return u"Not recorded"_s;
    // Skipping empty parts means leading, trailing or doubled underscores add no extra spaces, so
    // "__on__hold" also gives "On hold". It also ensures that the first piece has a first
    // character to upper-case.
    QStringList pieces = key.split(u'_', Qt::SkipEmptyParts);
    // A key such as "___" has no pieces at all; without this return the indexing below would go
    // out of range.
    if (pieces.isEmpty())
        return key;
    pieces[0][0] = pieces[0][0].toUpper();
    return pieces.join(u' ');
}

// These are display texts only. RegulatoryNotification::isAppendOnly compares the raw key
// "submitted", so rewording "Filed" does not affect it.
QString statusLabel(const QString &status)
{
    return noticeLabel(status, {{u"draft", u"Draft"},
                                {u"due", u"Due"},
                                {u"submitted", u"Filed"},
                                {u"acknowledged", u"Acknowledged by the authority"},
                                {u"not_reportable", u"Decided not reportable"}});
}

// Covers each authority used in notificationTypeOptions. An authority added there without a row
// here would fall back to humanise, which would show "hse_riddor" as "Hse riddor".
QString authorityLabel(const QString &authority)
{
    return noticeLabel(authority, {{u"cqc", u"Care Quality Commission"},
                                   {u"hse_riddor", u"HSE (RIDDOR)"},
                                   {u"local_authority_safeguarding", u"Local authority safeguarding"},
                                   {u"lado", u"LADO"},
                                   {u"other", u"Other"}});
}

// Takes a plain text, while a notification's channel is optional, so the caller has to settle the
// case of no channel first.
QString submissionChannelLabel(const QString &channel)
{
    return noticeLabel(channel, {{u"portal", u"Provider portal"},
                                 {u"email_form", u"Form sent by email"},
                                 {u"online_form", u"Online form"},
                                 {u"telephone", u"Telephone"}});
}

const QList<NotificationTypeOption> &notificationTypeOptions()
{
    // Built once on the first call and kept until the program ends, so callers may hold the
    // reference. Each row is key, authority, label; all three are texts, so a swapped pair would
    // compile.
    static const QList<NotificationTypeOption> options = {
        {u"reg16_death_of_service_user"_s, u"cqc"_s, u"Death of a person using the service (CQC reg 16)"_s},
        {u"reg18_serious_injury"_s, u"cqc"_s, u"Serious injury to a person using the service (CQC reg 18)"_s},
        {u"reg18_abuse_allegation"_s, u"cqc"_s, u"Abuse or allegation of abuse (CQC reg 18)"_s},
        {u"reg18_police_involvement"_s, u"cqc"_s, u"Incident reported to or investigated by the police (CQC reg 18)"_s},
        {u"reg18_service_disruption"_s, u"cqc"_s, u"Event stopping or seriously disrupting the service (CQC reg 18)"_s},
        {u"dols_outcome"_s, u"cqc"_s, u"Outcome of a Deprivation of Liberty Safeguards application (CQC reg 18)"_s},
        {u"riddor_death"_s, u"hse_riddor"_s, u"Work-related death (RIDDOR)"_s},
        {u"riddor_specified_injury"_s, u"hse_riddor"_s, u"Specified injury to a worker (RIDDOR)"_s},
        {u"riddor_dangerous_occurrence"_s, u"hse_riddor"_s, u"Dangerous occurrence (RIDDOR)"_s},
        {u"riddor_over_7_day"_s, u"hse_riddor"_s, u"Over-seven-day incapacitation of a worker (RIDDOR)"_s},
        {u"riddor_occupational_disease"_s, u"hse_riddor"_s, u"Occupational disease (RIDDOR)"_s},
        {u"safeguarding_adult_concern"_s, u"local_authority_safeguarding"_s,
         u"Safeguarding concern raised with the local authority"_s},
        {u"lado_allegation_against_staff"_s, u"lado"_s, u"Allegation against a member of staff (LADO referral)"_s},
        {u"other"_s, u"other"_s, u"Other notification"_s},
    };
    return options;
}

} // namespace notifications

RegulatoryNotification RegulatoryNotification::fromJson(const nlohmann::ordered_json &json)
{
    const NoticeJson &o = noticeObject(json, "a notification");
    RegulatoryNotification n;
    const NoticeJson *id = noticeMember(o, "id");
    // The id is the one member a notification cannot do without. It need not be a text: a numeric
    // 7 is kept as "7".
    if (!id)
        throw RecordTypeError(u"id"_s, u"id is required"_s);
    n.id = noticeTextForm(*id);
    n.authority = noticeText(o, "authority", u"other"_s);
    n.notificationType = noticeText(o, "notification_type");
    // Falls back to the type just read, so it must come after that line. Without a label the raw
    // key, such as "riddor_death", is stored, not a humanised form.
    n.label = noticeText(o, "label", n.notificationType);
    n.eventAt = noticeInstant(o, "event_at");
    n.identifiedAt = noticeInstantOr1970(o, "identified_at");
    // An absent deadline and an unreadable one both leave this empty; no deadline is worked out
    // here.
    n.deadlineAt = noticeInstant(o, "deadline_at");
    // The strict texts throw on a number or object where the fields above would turn it into text,
    // so one mistyped value here rejects the notification.
    n.deadlineBasis = noticeStrictText(o, "deadline_basis");
    n.dueImmediately = noticeFlag(o, "due_immediately");
    n.status = noticeText(o, "status", u"draft"_s);
    n.submittedAt = noticeInstant(o, "submitted_at");
    n.submissionChannel = noticeStrictText(o, "submission_channel");
    n.externalReference = noticeStrictText(o, "external_reference");
    n.decisionReason = noticeStrictText(o, "decision_reason");
    n.retainUntil = noticeDate(o, "retain_until");
    n.filingNotice = noticeText(o, "filing_notice");
    n.staffId = noticeOptText(o, "staff_id");
    return n;
}

NotificationDueEntry NotificationDueEntry::fromJson(const nlohmann::ordered_json &json)
{
    const NoticeJson &o = noticeObject(json, "a due entry");
    NotificationDueEntry e;
    const NoticeJson *notification = noticeMember(o, "notification");
    // Covers a missing, null or mistyped member in one test, since noticeMember returns nullptr
    // for the first two. An entry without its notification is an error, not an empty row.
    if (!notification || !notification->is_object())
        throw RecordTypeError(u"notification"_s, u"notification must be an object"_s);
    e.notification = RegulatoryNotification::fromJson(*notification);
    // Absent days stay empty and so differ from 0 days remaining.
    if (const NoticeJson *days = noticeMember(o, "days_remaining")) {
        if (!days->is_number())
            throw RecordTypeError(u"days_remaining"_s, u"days_remaining must be a number"_s);
        // A fractional number is cut towards zero: 2.9 gives 2 and -0.5 gives 0.
        e.daysRemaining = days->is_number_float() ? qint64(days->get<double>()) : days->get<qint64>();
    }
    // Kept as sent and not compared with the list the entry arrives in; on a board, the list
    // decides where the entry stands.
    e.bucket = noticeText(o, "bucket", u"later"_s);
    return e;
}

NotificationDueBoard NotificationDueBoard::fromJson(const nlohmann::ordered_json &json)
{
    const NoticeJson &o = noticeObject(json, "the due board");
    NotificationDueBoard b;
    // The board date is not optional, so an absent or unreadable one becomes 1 January 1970 and
    // the board still loads.
    b.asAt = noticeDate(o, "as_at").value_or(QDate(1970, 1, 1));
    // The four lists are read independently and keep the server's order. Nothing is sorted, moved
    // between them or checked for duplicates.
    b.overdue = noticeRows<NotificationDueEntry>(o, "overdue");
    b.dueToday = noticeRows<NotificationDueEntry>(o, "due_today");
    b.dueThisWeek = noticeRows<NotificationDueEntry>(o, "due_this_week");
    b.later = noticeRows<NotificationDueEntry>(o, "later");
    b.filingNotice = noticeText(o, "filing_notice");
    b.notCqcAccreditedNotice = noticeText(o, "not_cqc_accredited_notice");
    b.complianceDisclaimer = noticeText(o, "compliance_disclaimer");
    return b;
}

NotificationFormField NotificationFormField::fromJson(const nlohmann::ordered_json &json)
{
    const NoticeJson &o = noticeObject(json, "a form field");
    // The value stays optional so that asPlainText can tell a field with no value from one that is
    // empty. The order must match the struct's members.
    return {noticeText(o, "label"), noticeStrictText(o, "value"), noticeText(o, "source")};
}

PrefilledNotificationForm PrefilledNotificationForm::fromJson(const nlohmann::ordered_json &json)
{
    const NoticeJson &o = noticeObject(json, "the notification form");
    PrefilledNotificationForm f;
    f.formName = noticeText(o, "form_name");
    f.channelGuidance = noticeText(o, "channel_guidance");
    f.fields = noticeRows<NotificationFormField>(o, "fields");
    f.filingNotice = noticeText(o, "filing_notice");
    return f;
}

QString PrefilledNotificationForm::asPlainText() const
{
    QString out = formName + u"\n\n"_s + channelGuidance + u"\n\n"_s;
    // A field without a value prints as "Date: Not recorded", while one holding an empty text
    // prints as "Date: " with nothing after it.
    for (const NotificationFormField &field : fields)
        out += field.label + u": "_s + field.value.value_or(u"Not recorded"_s) + u'\n';
    // Each field line already ends in a line break, so this one leaves a blank line before the
    // notice. With no fields, two blank lines separate the guidance from the notice.
    out += u'\n' + filingNotice + u'\n';
    return out;
}

NotificationSuggestion NotificationSuggestion::fromJson(const nlohmann::ordered_json &json)
{
    const NoticeJson &o = noticeObject(json, "a suggestion");
    // Lenient throughout: a missing member gives an empty text, so a suggestion fails only when it
    // is not an object.
    return {noticeText(o, "notification_type"), noticeText(o, "label"), noticeText(o, "basis")};
}

NotificationSuggestions NotificationSuggestions::fromJson(const nlohmann::ordered_json &json)
{
    const NoticeJson &o = noticeObject(json, "the suggestions");
    NotificationSuggestions s;
    s.noteId = noticeText(o, "note_id");
    s.noteType = noticeOptText(o, "note_type");
    s.suggestedTypes = noticeRows<NotificationSuggestion>(o, "suggested_types");
    // Both notices are optional here, unlike on the boards, where a missing one reads as an empty
    // text.
    s.filingNotice = noticeOptText(o, "filing_notice");
    s.notCqcAccreditedNotice = noticeOptText(o, "not_cqc_accredited_notice");
    return s;
}

nlohmann::ordered_json RegulatoryNotificationDraft::toJson() const
{
    NoticeJson body = NoticeJson::object();
    body["notification_type"] = notificationType.toStdString();
    // Tests whether a description is set, not whether it has content: a set but empty one still
    // sends a payload with "".
    if (description) {
        NoticeJson payload = NoticeJson::object();
        payload["description"] = description->toStdString();
        body["payload"] = std::move(payload);
    }
    return body;
}

CandourStep CandourStep::fromJson(const nlohmann::ordered_json &json)
{
    const NoticeJson &o = noticeObject(json, "a candour step");
    // An unreadable completion time counts as none, so the step then reads as open.
    return {noticeText(o, "key"), noticeText(o, "label"), noticeInstant(o, "completed_at")};
}

DutyOfCandourRecord DutyOfCandourRecord::fromJson(const nlohmann::ordered_json &json)
{
    const NoticeJson &o = noticeObject(json, "a candour record");
    DutyOfCandourRecord r;
    // Unlike a notification, a candour record has no required member; a missing id gives an empty
    // text.
    r.id = noticeText(o, "id");
    r.clientId = noticeOptText(o, "client_id");
    r.sourceNoteId = noticeOptText(o, "source_note_id");
    r.notifiableSafetyIncident = noticeFlag(o, "notifiable_safety_incident");
    r.identifiedAt = noticeInstantOr1970(o, "identified_at");
    // The strict texts are what can reject this record, apart from steps that are not objects; on
    // a board that failure takes the other records with it.
    r.relevantPerson = noticeStrictText(o, "relevant_person");
    r.relevantPersonRelationship = noticeStrictText(o, "relevant_person_relationship");
    r.notifiedAt = noticeInstant(o, "notified_at");
    r.notificationMethod = noticeStrictText(o, "notification_method");
    r.apologyGivenAt = noticeInstant(o, "apology_given_at");
    r.accountProvidedAt = noticeInstant(o, "account_provided_at");
    r.enquiriesOffered = noticeFlag(o, "enquiries_offered");
    r.writtenNotificationDocumentId = noticeOptText(o, "written_notification_document_id");
    r.followUpCompletedAt = noticeInstant(o, "follow_up_completed_at");
    r.notes = noticeStrictText(o, "notes");
    r.retainUntil = noticeDate(o, "retain_until");
    r.steps = noticeRows<CandourStep>(o, "steps");
    // The outstanding steps come from their own list and are not derived from the steps above, so
    // the two may differ. Elements of any kind are kept as text, and a null element becomes
    // "null".
    if (const NoticeJson *outstanding = noticeMember(o, "outstanding_steps"); outstanding && outstanding->is_array())
        for (const NoticeJson &step : *outstanding)
            r.outstandingSteps << noticeTextForm(step);
    // The server's answer as sent; it is not recomputed from the steps, so changing them in memory
    // leaves it as it was.
    r.isComplete = noticeFlag(o, "is_complete");
    r.regulation20Basis = noticeOptText(o, "regulation_20_basis");
    r.candourNotice = noticeOptText(o, "candour_notice");
    r.notCqcAccreditedNotice = noticeOptText(o, "not_cqc_accredited_notice");
    return r;
}

nlohmann::ordered_json DutyOfCandourDraft::toJson() const
{
    NoticeJson body = NoticeJson::object();
    // Sent even when false, so the body always states the decision.
    body["notifiable_safety_incident"] = notifiableSafetyIncident;
    // An unset text leaves its key out altogether and never sends null; a set but empty text is
    // sent as "".
    if (relevantPerson)
        body["relevant_person"] = relevantPerson->toStdString();
    if (relevantPersonRelationship)
        body["relevant_person_relationship"] = relevantPersonRelationship->toStdString();
    return body;
}

DutyOfCandourBoard DutyOfCandourBoard::fromJson(const nlohmann::ordered_json &json)
{
    const NoticeJson &o = noticeObject(json, "the candour board");
    DutyOfCandourBoard b;
    b.asAt = noticeDate(o, "as_at").value_or(QDate(1970, 1, 1));
    // One unreadable record fails the whole board, whereas a missing list gives a board with no
    // records.
    b.records = noticeRows<DutyOfCandourRecord>(o, "records");
    // The basis can be absent, while the three notices below are plain texts that are empty when
    // not sent.
    b.regulation20Basis = noticeOptText(o, "regulation_20_basis");
    b.candourNotice = noticeText(o, "candour_notice");
    b.notCqcAccreditedNotice = noticeText(o, "not_cqc_accredited_notice");
    b.complianceDisclaimer = noticeText(o, "compliance_disclaimer");
    return b;
}
