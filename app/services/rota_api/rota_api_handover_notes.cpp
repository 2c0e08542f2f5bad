/*
 * Turns handover-note operations into HTTP calls on the shared client and turns the answers into
 * models. Each call builds a path or JSON body, awaits the client, checks the JSON shape of the
 * answer where there is one, and only then parses it. Create and update share one body builder,
 * and `saveHandoverNote` chooses between them. Failures are not caught here, so an exception from
 * the client or from a shape check reaches whoever awaits the task.
 */
#include "app/services/rota_api/rota_api_handover_notes.h"

#include "app/models/care_notes/handover_note_summary.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/record_error.h"
#include "app/services/core/care_notes/handover_note_details_builder.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

// The instance is built on the first call and then shared; C++ makes that first construction
// thread-safe.
RotaApiHandoverNotes &RotaApiHandoverNotes::instance()
{
    static RotaApiHandoverNotes api;
    return api;
}

namespace {

using NotesJson = nlohmann::ordered_json;

// Only `noteId` is encoded. `tail` is appended as it stands, so a caller that puts an id in the
// tail must encode that id itself.
QString notesPath(const QString &noteId, const QString &tail = QString())
{
    return u"/admin/handover-notes/"_s + rotaapi::pathSegment(noteId) + tail;
}

// `guard` names the call in the error text, so a bad row in the photo list reads "handover note
// photos: expected an object".
template<typename T>
QList<T> notesReadList(const NotesJson &answer, const QString &guard)
{
    QList<T> out;
    for (const NotesJson &element : rotaapi::asJsonArray(answer, guard)) {
        // One row that is not an object fails the whole list; rows are not skipped, so a caller
        // never takes a partial list for a full one.
        if (!element.is_object())
            throw RecordTypeError(QString(), guard + u": expected an object"_s);
        out << T::fromJson(element);
    }
    return out;
}

/// notesReadList over a list answer's text, read row by row.
template<typename T>
QList<T> notesReadListText(const QByteArray &text, const QString &guard)
{
    return rotaapi::readList<T>(text, guard, [&guard](const NotesJson &element) {
        if (!element.is_object())
            throw RecordTypeError(QString(), guard + u": expected an object"_s);
        return T::fromJson(element);
    });
}

// Steps shared by create and update: the details copy with the kind key, then the site and follow-up.
void notesFillBody(NotesJson &body, const NotesJson &details, const QString &kindKey,
                   const std::optional<QString> &siteId, bool siteAlways, std::optional<bool> followUpRequired,
                   std::optional<HandoverFollowUpFrequency> frequency)
{
    // Works on a copy, so the caller's JSON stays unchanged. Details that are not an object, such
    // as null or an array, become an empty object, because setting a string key on an array would
    // throw.
    NotesJson copy = details.is_object() ? details : NotesJson::object();
    // Replaces any "note_type" already in the details. With ordered JSON an existing key keeps its
    // place and a new one goes last.
    copy["note_type"] = kindKey.toStdString();
    body["details"] = std::move(copy);
    // Three outcomes: a given site is sent as text, no site with `siteAlways` sends null, and no
    // site without it leaves the key out. Null and a missing key mean different things to an
    // update, so they must not be merged.
    if (siteId)
        body["site_id"] = siteId->toStdString();
    else if (siteAlways)
        body["site_id"] = nullptr;
    // Tests whether a value was given, not what it is: an explicit false is still sent, and only
    // an absent value leaves the key out.
    if (followUpRequired)
        body["follow_up_required"] = *followUpRequired;
    if (frequency)
        body["follow_up_frequency"] = handoverFollowUpFrequencyWire(*frequency).toStdString();
}

qint64 notesInterval(const NotesJson &answer, const QString &guard)
{
    const NotesJson &object = rotaapi::asJsonObject(answer, guard);
    const auto it = object.find("periodic_entry_interval_minutes");
    // Only a JSON integer passes. 30 is accepted, while 30.0, "30", null or a missing key throws,
    // so no default interval is ever invented.
    if (it == object.end() || !it->is_number_integer())
        throw RecordTypeError(u"periodic_entry_interval_minutes"_s,
                              u"periodic_entry_interval_minutes: expected an integer"_s);
    return it->get<qint64>();
}

} // namespace

// The arguments are taken by value because the coroutine may be suspended while the request runs;
// references to a caller's temporaries could dangle by then.
QCoro::Task<QList<HandoverNoteModel>> RotaApiHandoverNotes::getHandoverNotes(std::optional<QDate> startDate,
                                                                             std::optional<QDate> endDate,
                                                                             std::optional<QString> followUpStatus,
                                                                             std::optional<int> limit)
{
    // Only the filters given are added, in a fixed order: status, start, end, limit.
    rotaapi::QueryParams params;
    if (followUpStatus)
        params.append({u"follow_up_status"_s, *followUpStatus});
    if (startDate)
        params.append({u"start_date"_s, rotaapi::formatDate(*startDate)});
    if (endDate)
        params.append({u"end_date"_s, rotaapi::formatDate(*endDate)});
    if (limit)
        params.append({u"limit"_s, QString::number(*limit)});
    // The status is encoded like the other values, so no text can add a parameter of its own.
    const QByteArray text = co_await client().getListText(u"/admin/handover-notes"_s + rotaapi::queryString(params));
    co_return notesReadListText<HandoverNoteModel>(text, u"handover-notes"_s);
}

QCoro::Task<HandoverNoteModel> RotaApiHandoverNotes::getHandoverNote(QString noteId)
{
    const Json answer = co_await client().get(notesPath(noteId));
    co_return HandoverNoteModel::fromJson(rotaapi::asJsonObject(answer, u"get handover note"_s));
}

QCoro::Task<HandoverNoteModel>
RotaApiHandoverNotes::createHandoverNote(std::optional<QString> siteId, Json details, HandoverNoteType kind,
                                         std::optional<QString> noteTypeKey, std::optional<bool> followUpRequired,
                                         std::optional<HandoverFollowUpFrequency> followUpFrequency)
{
    // `value_or` evaluates its argument even when `noteTypeKey` is set, so `handoverNoteTypeWire`
    // is called for every kind passed in, including `unknown`.
    const QString kindKey = noteTypeKey.value_or(handoverNoteTypeWire(kind));
    Json body = Json::object();
    body["note_type"] = kindKey.toStdString();
    // `siteAlways` is false here: a new note has no earlier site to clear, so a missing one is
    // simply left out.
    notesFillBody(body, details, kindKey, siteId, false, followUpRequired, followUpFrequency);
    const Json answer = co_await client().post(u"/admin/handover-notes"_s, std::move(body));
    co_return HandoverNoteModel::fromJson(rotaapi::asJsonObject(answer, u"create handover note"_s));
}

QCoro::Task<HandoverNoteModel>
RotaApiHandoverNotes::updateHandoverNote(std::optional<QString> siteId, Json details, QString noteId,
                                         QString noteTypeKey, std::optional<bool> followUpRequired,
                                         std::optional<HandoverFollowUpFrequency> followUpFrequency, bool keepSite)
{
    Json body = Json::object();
    // Unlike create, the kind key travels only inside "details". `keepSite` matters only when
    // `siteId` is empty; a given site is sent either way.
    notesFillBody(body, details, noteTypeKey, siteId, !keepSite, followUpRequired, followUpFrequency);
    const Json answer = co_await client().patch(notesPath(noteId), std::move(body));
    co_return HandoverNoteModel::fromJson(rotaapi::asJsonObject(answer, u"update handover note"_s));
}

QCoro::Task<HandoverNoteModel> RotaApiHandoverNotes::saveHandoverNote(HandoverNoteSave save)
{
    Json details = HandoverNoteDetailsBuilder::detailsFor(save);
    // An edit takes the note's id and kind key from the stored note, so the kind in the draft does
    // not choose the key that is sent.
    if (save.editing) {
        HandoverNoteModel updated =
            co_await updateHandoverNote(save.siteId, std::move(details), save.editing->id, save.editing->noteTypeText,
                                        save.followUpRequired, save.followUpFrequency, save.keepSite);
        co_return updated;
    }
    // For a catalogue type the key decides what is sent and `unknown` merely fills the parameter.
    // A draft without one passes no key, so create falls back to the wire text of `draft.kind`.
    const HandoverNoteType kind = save.draft.catalogueType ? HandoverNoteType::unknown : save.draft.kind;
    const std::optional<QString> key =
        save.draft.catalogueType ? std::optional<QString>(save.draft.catalogueType->key) : std::nullopt;
    HandoverNoteModel created = co_await createHandoverNote(save.siteId, std::move(details), kind, key,
                                                            save.followUpRequired, save.followUpFrequency);
    co_return created;
}

QCoro::Task<void> RotaApiHandoverNotes::deleteHandoverNote(QString noteId)
{
    co_await client().deleteResource(notesPath(noteId));
}

QCoro::Task<HandoverNoteModel> RotaApiHandoverNotes::completeHandoverFollowUp(QString noteId)
{
    // The note is named by the path alone, so the body is an empty object.
    const Json answer = co_await client().post(notesPath(noteId, u"/follow-up/complete"_s), Json::object());
    co_return HandoverNoteModel::fromJson(rotaapi::asJsonObject(answer, u"complete handover follow-up"_s));
}

QCoro::Task<QList<HandoverNotePhotoModel>> RotaApiHandoverNotes::getHandoverNotePhotos(QString noteId)
{
    const Json answer = co_await client().get(notesPath(noteId, u"/photos"_s));
    co_return notesReadList<HandoverNotePhotoModel>(answer, u"handover note photos"_s);
}

QCoro::Task<QByteArray> RotaApiHandoverNotes::getHandoverNotePhotoBytes(QString noteId, QString photoId)
{
    // The photo id is encoded here because `notesPath` leaves its tail alone. Note 12 and photo 3
    // give "/admin/handover-notes/12/photos/3/file". The answer is returned as raw bytes, with no
    // JSON check.
    co_return co_await client().getBytes(notesPath(noteId, u"/photos/"_s + rotaapi::pathSegment(photoId) + u"/file"_s));
}

QCoro::Task<QList<HandoverNoteAuditEntryModel>> RotaApiHandoverNotes::getHandoverNoteAuditLog(QString noteId)
{
    const Json answer = co_await client().get(notesPath(noteId, u"/audit-log"_s));
    co_return notesReadList<HandoverNoteAuditEntryModel>(answer, u"handover note audit log"_s);
}

QCoro::Task<qint64> RotaApiHandoverNotes::getHandoverNoteSettings()
{
    const Json answer = co_await client().get(u"/admin/handover-notes/settings"_s);
    co_return notesInterval(answer, u"get handover note settings"_s);
}

QCoro::Task<qint64> RotaApiHandoverNotes::updateHandoverNoteSettings(qint64 minutes)
{
    // The double braces matter: they make an object with one key, whereas a single pair would make
    // a two-element array.
    Json body{{"periodic_entry_interval_minutes", minutes}};
    const Json answer = co_await client().patch(u"/admin/handover-notes/settings"_s, std::move(body));
    // Returns the interval read from the answer, not `minutes`, so a caller should show this
    // result.
    co_return notesInterval(answer, u"update handover note settings"_s);
}

QCoro::Task<HandoverNoteSummary> RotaApiHandoverNotes::summarizeHandoverNotes(std::optional<QString> shiftEntryId,
                                                                              std::optional<QString> brokerClientId,
                                                                              std::optional<QDate> startDate,
                                                                              std::optional<QDate> endDate)
{
    // Starts as an object because a default `Json` is null; with no arguments given, the server
    // then receives {}.
    Json body = Json::object();
    if (shiftEntryId)
        body["shift_entry_id"] = shiftEntryId->toStdString();
    if (brokerClientId)
        body["site_id"] = brokerClientId->toStdString();
    if (startDate)
        body["start_date"] = rotaapi::formatDate(*startDate).toStdString();
    if (endDate)
        body["end_date"] = rotaapi::formatDate(*endDate).toStdString();
    const Json answer = co_await client().post(u"/admin/handover-notes/summarize"_s, std::move(body));
    co_return HandoverNoteSummary::fromJson(rotaapi::asJsonObject(answer, u"summarize handover notes"_s));
}
