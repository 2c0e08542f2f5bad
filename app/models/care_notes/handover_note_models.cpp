/*
 * Turns the server's JSON for notes, signatures, photos and audit entries into plain values and
 * gives those values equality and hashes. Each fromJson wraps its object in a wire::JsonReader and
 * pulls fields by key, handing signatures and details to their own readers. Enum texts go through
 * two tables that serve both directions, and a note keeps the raw text beside the enum.
 * HandoverSignaturesModel is derived from a note already read, not from JSON. The hashes draw on
 * no field that the matching equality ignores.
 */
#include "app/models/care_notes/handover_note_models.h"

#include "app/models/wire_json.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// unknown has no row and is reached by matching nothing. A new enumerator needs a row, or its text
// reads as unknown and the enumerator is written as "unknown".
constexpr std::pair<QStringView, HandoverNoteType> kHandoverNoteTypes[] = {
    {u"incident", HandoverNoteType::incident},
    {u"abc", HandoverNoteType::abc},
    {u"health_report", HandoverNoteType::healthReport},
    {u"body_map", HandoverNoteType::bodyMap},
    {u"periodic_entry", HandoverNoteType::periodicEntry},
    {u"cleaning_inspection", HandoverNoteType::cleaningInspection},
    {u"handover", HandoverNoteType::handover},
};

constexpr std::pair<QStringView, HandoverFollowUpFrequency> kHandoverFrequencies[] = {
    {u"daily", HandoverFollowUpFrequency::daily},
    {u"every_2_days", HandoverFollowUpFrequency::every2Days},
    {u"weekly", HandoverFollowUpFrequency::weekly},
    {u"monthly", HandoverFollowUpFrequency::monthly},
};

// Hashes of optional values: none hashes apart from every present value's usual spread.
template<typename T>
size_t handoverHashOptional(const std::optional<T> &value, size_t seed)
{
    // The seed goes into the empty case as well; a bare constant would throw away the hash of the
    // fields before it.
    return value ? qHash(*value, seed) : qHash(0x6e6f6e65, seed);
}

size_t handoverHashOptional(const std::optional<HandoverFollowUpFrequency> &value, size_t seed)
{
    // The + 1 keeps daily, whose number is 0, apart from none: daily hashes 1 and none hashes 0.
    // Overload resolution prefers this function to the template because it is not one.
    return value ? qHash(int(*value) + 1, seed) : qHash(0, seed);
}

template<typename T>
size_t handoverHashList(const QList<T> &list, size_t seed)
{
    for (const T &item : list)
        seed = qHash(item, seed);
    return qHash(list.size(), seed);
}

} // namespace

HandoverNoteType handoverNoteTypeFromWire(const QString &text)
{
    // The match is exact, case included: "body_map" gives bodyMap, "Body_map" gives unknown.
    for (const auto &[wire, value] : kHandoverNoteTypes) {
        if (wire == text)
            return value;
    }
    return HandoverNoteType::unknown;
}

QString handoverNoteTypeWire(HandoverNoteType type)
{
    for (const auto &[wire, value] : kHandoverNoteTypes) {
        if (value == type)
            return wire.toString();
    }
    return u"unknown"_s;
}

QString handoverFollowUpFrequencyWire(HandoverFollowUpFrequency frequency)
{
    for (const auto &[wire, value] : kHandoverFrequencies) {
        if (value == frequency)
            return wire.toString();
    }
    return QString();
}

std::optional<HandoverFollowUpFrequency> handoverFollowUpFrequencyFromWire(const QString &text)
{
    for (const auto &[wire, value] : kHandoverFrequencies) {
        if (wire == text)
            return value;
    }
    return std::nullopt;
}

HandoverSignatureModel HandoverSignatureModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "HandoverSignatureModel");
    // Filled by position in declaration order; staffId and staffName share a type, so swapping
    // them would still compile.
    return {r.optString("staff_id"), r.optString("staff_name"), r.optDateTime("acknowledged_at")};
}

HandoverNoteModel HandoverNoteModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "HandoverNoteModel");
    HandoverNoteModel m;
    m.id = r.requireString("id");
    m.organisationId = r.requireString("organisation_id");
    m.siteId = r.optString("site_id");
    m.shiftEntryId = r.optString("shift_entry_id");
    m.noteTypeText = r.requireString("note_type");
    // An unlisted text such as "visit" is not an error: noteType becomes unknown and noteTypeText
    // keeps "visit".
    m.noteType = handoverNoteTypeFromWire(m.noteTypeText);
    // A missing list stays none while an empty one becomes an empty list; for a handover note,
    // fromNote() gives no state for the first and a fully signed one for the second.
    if (const auto *signatures = r.optArray("handover_signatures")) {
        QList<HandoverSignatureModel> list;
        for (const auto &element : *signatures)
            list.append(HandoverSignatureModel::fromJson(element)); // a non-object fails with a type error
        m.handoverSignatures = list;
    }
    m.details = HandoverNoteDetails::fromJson(r.requireObject("details"));
    m.authorType = r.requireString("author_type");
    m.authorId = r.requireString("author_id");
    m.authorName = r.optString("author_name");
    m.clientName = r.optString("client_name");
    m.parentNoteId = r.optString("parent_note_id");
    m.isDeleted = r.boolean("is_deleted", false);
    m.followUpRequired = r.optBool("follow_up_required");
    m.followUpFrequencyText = r.optString("follow_up_frequency");
    // A set text with no frequency means the repeat was sent but is not in the table; "weekly"
    // fills both.
    if (m.followUpFrequencyText)
        m.followUpFrequency = handoverFollowUpFrequencyFromWire(*m.followUpFrequencyText);
    m.followUpNextDueAt = r.optDateTime("follow_up_next_due_at");
    m.followUpStatus = r.optString("follow_up_status");
    m.createdAt = r.requireDateTime("created_at");
    m.updatedAt = r.requireDateTime("updated_at");
    return m;
}

bool HandoverNoteModel::operator==(const HandoverNoteModel &other) const
{
    // Written out by hand, so a new field has to be added here or notes differing in it alone
    // count as equal.
    return id == other.id && organisationId == other.organisationId && siteId == other.siteId
           && shiftEntryId == other.shiftEntryId && noteType == other.noteType && noteTypeText == other.noteTypeText
           && handoverSignatures == other.handoverSignatures && details == other.details
           && authorType == other.authorType && authorId == other.authorId && authorName == other.authorName
           && clientName == other.clientName && parentNoteId == other.parentNoteId && isDeleted == other.isDeleted
           && followUpRequired == other.followUpRequired && followUpFrequency == other.followUpFrequency
           && followUpFrequencyText == other.followUpFrequencyText && followUpNextDueAt == other.followUpNextDueAt
           && followUpStatus == other.followUpStatus && createdAt == other.createdAt && updatedAt == other.updatedAt;
}

// allSigned tests the member, since `list` has been moved from by then; this relies on signatures
// being declared before allSigned. It is worked out once, so changing signatures afterwards leaves
// it as it was, while signedCount() follows the change.
HandoverSignaturesModel::HandoverSignaturesModel(QString id, QList<HandoverSignatureModel> list)
    : noteId(std::move(id))
    , signatures(std::move(list))
    , allSigned(std::all_of(signatures.cbegin(), signatures.cend(),
                            [](const HandoverSignatureModel &s) { return s.acknowledgedAt.has_value(); }))
{
}

std::optional<HandoverSignaturesModel> HandoverSignaturesModel::fromNote(const HandoverNoteModel &note)
{
    if (note.noteType != HandoverNoteType::handover || !note.handoverSignatures)
        return std::nullopt;
    return HandoverSignaturesModel(note.id, *note.handoverSignatures);
}

qsizetype HandoverSignaturesModel::signedCount() const
{
    return std::count_if(signatures.cbegin(), signatures.cend(),
                         [](const HandoverSignatureModel &s) { return s.acknowledgedAt.has_value(); });
}

HandoverNotePhotoModel HandoverNotePhotoModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "HandoverNotePhotoModel");
    HandoverNotePhotoModel m;
    // The first bad key in this order is the one the exception names, as a failed read throws at
    // once.
    m.id = r.requireString("id");
    m.noteId = r.requireString("note_id");
    m.filePath = r.requireString("file_path");
    m.originalFilename = r.optString("original_filename");
    m.mimeType = r.requireString("mime_type");
    m.sizeBytes = r.requireInt("size_bytes");
    m.uploadedByType = r.requireString("uploaded_by_type");
    m.uploadedById = r.requireString("uploaded_by_id");
    m.uploadedAt = r.requireDateTime("uploaded_at");
    return m;
}

HandoverNoteAuditEntryModel HandoverNoteAuditEntryModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "HandoverNoteAuditEntryModel");
    HandoverNoteAuditEntryModel m;
    m.id = r.requireString("id");
    m.noteId = r.requireString("note_id");
    m.actionType = r.requireString("action_type");
    m.actorType = r.requireString("actor_type");
    m.actorName = r.optString("actor_name");
    m.actorId = r.requireString("actor_id");
    m.occurredAt = r.requireDateTime("occurred_at");
    // An absent object and an empty one both leave previousDetails empty and compare equal.
    if (const auto *previous = r.optObject("previous_details"))
        m.previousDetails = HandoverNoteDetails::fromJson(*previous);
    return m;
}

bool HandoverNoteAuditEntryModel::operator==(const HandoverNoteAuditEntryModel &other) const
{
    // Leaving actorName out must be matched in qHash: adding it there alone would give equal rows
    // different hashes.
    return id == other.id && noteId == other.noteId && actionType == other.actionType && actorType == other.actorType
           && actorId == other.actorId && occurredAt == other.occurredAt && previousDetails == other.previousDetails;
}

size_t qHash(const HandoverSignatureModel &s, size_t seed)
{
    seed = handoverHashOptional(s.staffId, seed);
    seed = handoverHashOptional(s.staffName, seed);
    return handoverHashOptional(s.acknowledgedAt, seed);
}

size_t qHash(const HandoverNoteModel &n, size_t seed)
{
    // followUpFrequencyText is compared but not hashed. Two otherwise equal notes with the
    // unlisted texts "yearly" and "hourly" share a hash, and operator== tells them apart.
    seed = qHashMulti(seed, n.id, n.organisationId, int(n.noteType), n.noteTypeText, n.details, n.authorType,
                      n.authorId, n.isDeleted, n.createdAt, n.updatedAt);
    seed = handoverHashOptional(n.siteId, seed);
    seed = handoverHashOptional(n.shiftEntryId, seed);
    // -1 is no possible list size, so a list that was not sent is hashed unlike an empty one,
    // which ends in size 0.
    seed = n.handoverSignatures ? handoverHashList(*n.handoverSignatures, seed) : qHash(-1, seed);
    seed = handoverHashOptional(n.authorName, seed);
    seed = handoverHashOptional(n.clientName, seed);
    seed = handoverHashOptional(n.parentNoteId, seed);
    seed = handoverHashOptional(n.followUpRequired, seed);
    seed = handoverHashOptional(n.followUpFrequency, seed);
    seed = handoverHashOptional(n.followUpNextDueAt, seed);
    return handoverHashOptional(n.followUpStatus, seed);
}

size_t qHash(const HandoverSignaturesModel &s, size_t seed)
{
    return handoverHashList(s.signatures, qHashMulti(seed, s.noteId, s.allSigned));
}

size_t qHash(const HandoverNotePhotoModel &p, size_t seed)
{
    // The defaulted operator== picks up new fields by itself; this list does not. A field left out
    // costs extra collisions but keeps equal photos on equal hashes.
    seed = qHashMulti(seed, p.id, p.noteId, p.filePath, p.mimeType, p.sizeBytes, p.uploadedByType, p.uploadedById,
                      p.uploadedAt);
    return handoverHashOptional(p.originalFilename, seed);
}

size_t qHash(const HandoverNoteAuditEntryModel &e, size_t seed)
{
    // previousDetails goes through the details' own qHash, so rows whose old answers differ just
    // in key order hash alike, as they compare equal.
    return qHashMulti(seed, e.id, e.noteId, e.actionType, e.actorType, e.actorId, e.occurredAt, e.previousDetails);
}
