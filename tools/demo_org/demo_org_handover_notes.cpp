// The demo organisation's care log: a month of handover notes of every kind across the clients, written
// through the office route as the screen would, then dated back across the month and, where a carer
// wrote them on shift, given that carer as author (the staff app has no route here, so those two fields
// are set through the rota server's store on a connection of this program's own). One note is edited
// twice, one deleted; open follow-ups include one from long before the month and one overdue.
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/wire_json.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_handover_notes.h"
#include "app/services/rota_api/rota_api_service.h"
#include "server/rota/care/note_routes.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_store.h"
#include "tools/demo_org/demo_org.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

using NoteJson = nlohmann::ordered_json;

struct DemoNote
{
    const char *type;
    int daysAgo;
    int hour, minute;
    int client; ///< index into the clients; -1: about no client
    int staff;  ///< index into the staff; -1: written in the office
    const char *details;
    std::optional<HandoverFollowUpFrequency> followUp = std::nullopt;
};

const QList<DemoNote> &demoNotes()
{
    using F = HandoverFollowUpFrequency;
    static const QList<DemoNote> notes = {
        {"handover", 0, 7, 40, -1, 4,
         R"({"summary":"Quiet night across both houses. Mr Haworth slept through; Mrs Lund up twice, settled with a drink."})"},
        {"periodic_entry", 0, 9, 15, 0, 6,
         R"({"summary":"Breakfast eaten, morning medication given and signed for."})"},
        {"incident", 0, 8, 5, 1, 7,
         R"({"title":"Fall in the bathroom","incident_type":"fall","severity":"moderate","incident_datetime":"@0T07:50:00Z","description":"Found sitting on the bathroom floor, no injury seen. Helped up with the standing aid; GP surgery informed.","action_taken":"Observed for 30 minutes, family told."})"},
        {"body_map", 0, 8, 30, 1, 7,
         R"({"datetime":"@0T08:20:00Z","markers":[{"view":"front","x":0.42,"y":0.61,"region_label":"Left knee","description":"Red mark, 3 cm","severity":"low"},{"view":"back","x":0.55,"y":0.35,"region_label":"Lower back","description":"Slight bruising","severity":"low"},{"view":"left","x":0.5,"y":0.72,"region_label":"Left hip","description":"Tender to touch","severity":"moderate"},{"view":"right","x":0.48,"y":0.2,"region_label":"Right shoulder","description":"No mark, checked","severity":"low"}]})"},
        {"health_report", 1, 14, 10, 2, 9,
         R"({"datetime":"@1T13:30:00Z","temperature":"37.9","spo2":"95","action_taken":"Temperature raised; fluids encouraged and GP called for advice.","observations":"Flushed, a little confused"})",
         F::daily},
        {"abc", 1, 16, 45, 3, 11,
         R"({"title":"Upset at tea time","datetime":"@1T16:20:00Z","antecedent":"Tea served later than usual","behaviour":"Shouted and pushed the plate away","consequence":"Offered a quiet room and a sandwich; calmer after ten minutes"})"},
        {"cleaning_inspection", 1, 11, 0, 4, 12,
         R"({"areas_checked":["Kitchen","Dining room"],"standard_rating":"needs_attention","issues_found":"Fridge seal needs cleaning"})"},
        {"periodic_entry", 2, 13, 0, 0, 6,
         R"({"summary":"Lunch at the day centre, good appetite.","is_handover_summary":false})"},
        {"handover", 2, 19, 55, -1, 13,
         R"({"summary":"Evening calm. Agency carer on Ribble House tomorrow, briefed."})"},
        {"health_report", 3, 10, 20, 5, 14,
         R"({"datetime":"@3T10:00:00Z","weight":"61.4","action_taken":"Weekly weight recorded, steady."})", F::weekly},
        {"incident", 4, 15, 30, 6, 15,
         R"({"title":"Medication refused","incident_type":"medication_error","severity":"low","description":"Refused the afternoon tablets; offered again at 16:00 and taken.","action_taken":"Pharmacist told."})"},
        {"periodic_entry", 5, 21, 0, 2, 9,
         R"({"summary":"Shift log: settled to bed at 21:00, call bell in reach.","is_handover_summary":true})"},
        {"abc", 6, 12, 10, 3, 11,
         R"({"datetime":"@6T11:50:00Z","antecedent":"Loud television in the lounge","behaviour":"Covered ears and left the room","consequence":"Walked in the garden with a carer"})"},
        {"health_report", 9, 9, 0, 7, 16,
         R"({"datetime":"@9T08:40:00Z","temperature":"36.8","action_taken":"Cough checked; no fever. Follow up with the district nurse."})",
         F::every2Days},
        {"incident", 12, 18, 20, 8, 17,
         R"({"title":"Skin tear on forearm","incident_type":"injury","severity":"low","description":"Small skin tear while transferring from the chair.","action_taken":"Cleaned and dressed; district nurse to review."})"},
        {"handover", 14, 7, 30, -1, 4, R"({"summary":"Nothing to report."})"},
        {"periodic_entry", 16, 10, 40, 9, 18, R"({"summary":"Shopping trip to town, enjoyed it."})"},
        {"cleaning_inspection", 18, 11, 30, 4, 12, R"({"areas_checked":["Bathroom"],"standard_rating":"pass"})"},
        {"incident", 21, 20, 15, 1, 7,
         R"({"incident_type":"behavioural","severity":"low","description":"Refused personal care in the evening; tried again later with success."})"},
        {"health_report", 24, 15, 0, 10, 19,
         R"({"datetime":"@24T14:45:00Z","spo2":"97","action_taken":"Oxygen saturation checked after a chest infection: normal."})"},
        {"handover", 27, 7, 45, -1, 13, R"({"summary":"Heating fault in Ribble House reported to the landlord."})"},
        // Open since long before the month: a monthly weight check that is still running.
        {"health_report", 150, 10, 0, 11, 14,
         R"({"datetime":"@150T09:30:00Z","weight":"72.0","action_taken":"Monthly weight check started after weight loss."})",
         F::monthly},
    };
    return notes;
}

// "@N" in a details text is the day N days back, so event times fall on the note's own day.
QString demoDetailsText(const char *text, const QDate &today)
{
    QString out = QString::fromUtf8(text);
    static const QRegularExpression day(u"@(\\d+)T"_s);
    QRegularExpressionMatch m;
    while ((m = day.match(out)).hasMatch())
        out.replace(m.capturedStart(), m.capturedLength(),
                    today.addDays(-m.captured(1).toInt()).toString(Qt::ISODate) + u"T"_s);
    return out;
}

} // namespace

QCoro::Task<void> seedHandoverNotes(DemoContext &ctx)
{
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(u"--data"_s);
    if (at < 0 || at + 1 >= args.size() || ctx.staff.isEmpty() || ctx.clients.isEmpty()) {
        say(u"handover notes: no data folder, staff or clients; nothing written"_s);
        co_return;
    }
    RotaApiService &server = RotaApiService::instance();
    RotaApiHandoverNotes &notes = RotaApiHandoverNotes::instance();
    co_await server.resolveStaffIds(ctx.staff);
    co_await server.resolveClientIds(ctx.clients);
    const QString orgUid = FirestoreService::instance().orgId();
    backend::rota::RotaStore store(args.at(at + 1), u"demo-handover-notes"_s);
    backend::rota::RecordStore::migrate(store.database(), backend::rota::handoverNoteKind());
    backend::rota::RecordStore records(store.database(), backend::rota::handoverNoteKind());

    QStringList ids;
    for (const DemoNote &d : demoNotes()) {
        const NoteJson details = NoteJson::parse(demoDetailsText(d.details, ctx.today).toStdString());
        std::optional<QString> site;
        if (d.client >= 0 && d.client < ctx.clients.size())
            site = server.brokerClientId(ctx.clients.at(d.client).id());
        const HandoverNoteModel made = co_await notes.createHandoverNote(
            site, details, handoverNoteTypeFromWire(QString::fromLatin1(d.type)), QString::fromLatin1(d.type),
            d.followUp ? std::optional<bool>(true) : std::nullopt, d.followUp);
        ids << made.id;
        const QDateTime written(ctx.today.addDays(-d.daysAgo), QTime(d.hour, d.minute));
        backend::rota::RotaJson values{{"created_at", wire::formatInstant(written.toUTC()).toStdString()},
                                       {"updated_at", wire::formatInstant(written.toUTC()).toStdString()}};
        if (d.staff >= 0 && d.staff < ctx.staff.size()) {
            values["author_type"] = "staff";
            values["author_id"] = server.brokerStaffId(ctx.staff.at(d.staff).id()).toStdString();
            values["author_name"] = ctx.staff.at(d.staff).name().toStdString();
        }
        records.set(orgUid, made.id, values);
    }
    // The overdue follow-up: the raised temperature's daily check was due yesterday morning.
    records.set(orgUid, ids.at(4),
                backend::rota::RotaJson{
                    {"follow_up_next_due_at",
                     wire::formatInstant(QDateTime(ctx.today.addDays(-1), QTime(9, 0)).toUTC()).toStdString()}});

    // Edited twice (each earlier version kept in its history), and one deleted.
    const HandoverNoteModel incident = co_await notes.getHandoverNote(ids.at(2));
    NoteJson first = NoteJson::parse(demoDetailsText(demoNotes().at(2).details, ctx.today).toStdString());
    first["description"] = "Found sitting on the bathroom floor by the sink, no injury seen. Helped up with the "
                           "standing aid; GP surgery informed.";
    co_await notes.updateHandoverNote(incident.siteId, first, incident.id, incident.noteTypeText);
    first["action_taken"] = "Observed for 30 minutes, family told. Falls sensor to be fitted.";
    co_await notes.updateHandoverNote(incident.siteId, first, incident.id, incident.noteTypeText);
    co_await notes.deleteHandoverNote(ids.at(16));
    say(u"handover notes: "_s + QString::number(ids.size()) + u" written, one edited twice, one deleted"_s);
}

} // namespace demoorg
