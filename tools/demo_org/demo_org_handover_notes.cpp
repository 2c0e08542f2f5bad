// The demo organisation's care log: a month of handover notes of every kind across the clients, written
// through the office route as the screen would, then dated back across the month and, where a carer
// wrote them on shift, given that carer as author (the staff app has no route here, so those two fields
// are set through the rota server's store on a connection of this program's own). One note is edited
// twice, one deleted; open follow-ups include one from long before the month and one overdue. The
// handovers carry the countersignatures the staff phones gave them, and notes of the organisation's own
// types (the night check made with the staff files, a fluid chart made here) hold their answers.
#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/compliance/statutory_notification_records.h"
#include "app/models/wire_json.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_handover_notes.h"
#include "app/services/rota_api/rota_api_notifications.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_tasks.h"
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
    static const QList<DemoNote>
        notes =
            {
                {"handover", 0, 7, 40, -1, 4,
                 R"({"summary":"Quiet night across both houses. Mr Haworth slept through; Mrs Lund up twice, settled with a drink."})"},
                {"periodic_entry", 0, 9, 15, 0, 6,
                 R"({"note_type":"periodic_entry","summary":"Breakfast eaten, morning medication given and signed for.","is_handover_summary":false})"},
                {"incident", 0, 8, 5, 1, 7,
                 R"({"note_type":"incident","title":"Fall in the bathroom","incident_datetime":"@0T07:50:00Z","incident_type":"fall","severity":"moderate","description":"Found sitting on the bathroom floor, no injury seen. Helped up with the standing aid; GP surgery informed.","witnesses":"Night carer on the landing","immediate_action_taken":"Observed for 30 minutes, family told.","reported_to":"GP surgery, family","follow_up_required":false})"},
                {"body_map", 0, 8, 30, 1, 7,
                 R"({"datetime":"@0T08:20:00Z","general_notes":"Checked after the fall in the bathroom.","markers":[{"view":"front","x":0.42,"y":0.61,"region_label":"Left knee","description":"Red mark, 3 cm","severity":"minor"},{"view":"back","x":0.55,"y":0.35,"region_label":"Lower back","description":"Slight bruising","severity":"minor"},{"view":"left","x":0.5,"y":0.72,"region_label":"Left hip","description":"Tender to touch","severity":"moderate"},{"view":"right","x":0.48,"y":0.2,"region_label":"Right shoulder","description":"No mark, checked","severity":"minor"}]})"},
                {"health_report", 1, 14, 10, 2, 9,
                 R"({"note_type":"health_report","datetime":"@1T13:30:00Z","observation_type":"vitals","vitals":{"temperature":37.9,"pulse":92,"oxygen_saturation":95},"symptoms_observed":"Flushed, a little confused","action_taken":"Temperature raised; fluids encouraged and GP called for advice.","gp_contacted":true})",
                 F::daily},
                {"abc", 1, 16, 45, 3, 11,
                 R"({"note_type":"abc","title":"Upset at tea time","datetime":"@1T16:20:00Z","antecedent":"Tea served later than usual","behaviour":"Shouted and pushed the plate away","consequence":"Offered a quiet room and a sandwich; calmer after ten minutes","duration_minutes":10,"intervention_used":"Quiet room, calm voice"})"},
                {"cleaning_inspection", 1, 11, 0, 4, 12,
                 R"({"note_type":"cleaning_inspection","areas_checked":["Kitchen","Dining room"],"standard_rating":"needs_attention","issues_found":"Fridge seal needs cleaning","corrective_action":"Seal cleaned the same afternoon"})"},
                {"periodic_entry", 2, 13, 0, 0, 6,
                 R"({"note_type":"periodic_entry","summary":"Lunch at the day centre, good appetite.","is_handover_summary":false})"},
                {"handover", 2, 19, 55, -1, 13,
                 R"({"summary":"Evening calm. Agency carer on Ribble House tomorrow, briefed."})"},
                {"health_report", 3, 10, 20, 5, 14,
                 R"({"note_type":"health_report","datetime":"@3T10:00:00Z","observation_type":"general","vitals":{"weight":61.4},"action_taken":"Weekly weight recorded, steady.","gp_contacted":false})",
                 F::weekly},
                {"incident", 4, 15, 30, 6, 15, R"({"note_type":"incident","title":"Medication refused","incident_datetime":"@4T15:10:00Z","incident_type":"medication_error","severity":"minor","description":"Refused the afternoon tablets; offered again at 16:00 and taken.","immediate_action_taken":"Pharmacist told.","follow_up_required":false})"},
                {"periodic_entry", 5, 21, 0, 2, 9,
                 R"({"note_type":"periodic_entry","summary":"Shift log: settled to bed at 21:00, call bell in reach.","is_handover_summary":true})"},
                {"abc", 6, 12, 10, 3, 11,
                 R"({"note_type":"abc","datetime":"@6T11:50:00Z","antecedent":"Loud television in the lounge","behaviour":"Covered ears and left the room","consequence":"Walked in the garden with a carer","duration_minutes":5})"},
                {"health_report", 9, 9, 0, 7, 16,
                 R"({"note_type":"health_report","datetime":"@9T08:40:00Z","observation_type":"vitals","vitals":{"temperature":36.8,"blood_pressure":"128/82"},"symptoms_observed":"Dry cough","action_taken":"Cough checked; no fever. Follow up with the district nurse.","gp_contacted":false})",
                 F::every2Days},
                {"incident", 12, 18, 20, 8, 17,
                 R"({"note_type":"incident","title":"Skin tear on forearm","incident_datetime":"@12T18:00:00Z","incident_type":"injury","severity":"minor","description":"Small skin tear while transferring from the chair.","immediate_action_taken":"Cleaned and dressed.","injuries_sustained":"Skin tear, left forearm, 2 cm","follow_up_required":true,"follow_up_notes":"District nurse to review the dressing."})"},
                {"handover", 14, 7, 30, -1, 4, R"({"summary":"Nothing to report."})"},
                {"periodic_entry", 16, 10, 40, 9, 18,
                 R"({"note_type":"periodic_entry","summary":"Shopping trip to town, enjoyed it.","is_handover_summary":false})"},
                {"cleaning_inspection", 18, 11, 30, 4, 12,
                 R"({"note_type":"cleaning_inspection","areas_checked":["Bathroom"],"standard_rating":"pass","products_used":"Antibacterial spray"})"},
                {"incident", 21, 20, 15, 1, 7,
                 R"({"note_type":"incident","incident_datetime":"@21T19:45:00Z","incident_type":"behavioural","severity":"near_miss","description":"Refused personal care in the evening; tried again later with success.","immediate_action_taken":"Gave time and space; a second carer helped later.","follow_up_required":false})"},
                {"health_report", 24, 15, 0, 10, 19,
                 R"({"note_type":"health_report","datetime":"@24T14:45:00Z","observation_type":"vitals","vitals":{"oxygen_saturation":97},"action_taken":"Oxygen saturation checked after a chest infection: normal.","gp_contacted":false})"},
                {"handover", 27, 7, 45, -1, 13,
                 R"({"summary":"Heating fault in Ribble House reported to the landlord."})"},
                // Open since long before the month: a monthly weight check that is still running.
                {"health_report", 150, 10, 0, 11, 14,
                 R"({"note_type":"health_report","datetime":"@150T09:30:00Z","observation_type":"general","vitals":{"weight":72.0},"action_taken":"Monthly weight check started after weight loss.","gp_contacted":false})",
                 F::monthly},
                // Notes of the organisation's own types: the night check (made with the staff files) and the fluid
                // chart below, their answers under "values" in the types' field order.
                {"night_check", 0, 6, 30, 0, 20,
                 R"({"note_type":"night_check","values":{"rooms_checked":6,"settled":true,"observations":"All asleep at the 02:00 and 04:00 checks; Mr Haworth's door left ajar as he asks."}})"},
                {"night_check", 1, 6, 20, 0, 20,
                 R"({"note_type":"night_check","values":{"rooms_checked":5,"settled":false,"observations":"Mrs Lund awake 03:00 to 03:40, sat with her in the lounge."}})"},
                {"fluid_chart", 0, 12, 30, 2, 9,
                 R"({"note_type":"fluid_chart","values":{"drink":"Tea, water with lunch","amount_ml":450,"prompted":true,"next_check":"15:00"}})"},
                {"fluid_chart", 1, 17, 0, 2, 9,
                 R"({"note_type":"fluid_chart","values":{"drink":"Squash","amount_ml":300,"prompted":false}})"},
            };
    return notes;
}

/// The countersignatures a handover note was given on the staff phones: the day's notes by the two
/// carers on shift with it (all signed, and one still outstanding), a quiet day nobody else worked, and
/// the oldest one from before countersigning was kept (no list at all).
struct DemoSignatures
{
    int note;     ///< index into demoNotes()
    int signedBy; ///< how many of the two carers have countersigned; -1: nobody else worked
};

const QList<DemoSignatures> &demoSignatures()
{
    static const QList<DemoSignatures> list = {{0, 2}, {8, 1}, {15, -1}};
    return list;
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

    // The fluid chart, a type of the organisation's own beside the night check (built before the call:
    // GCC 12 cannot keep a braced list alive across a co_await).
    QList<NoteTypeField> fluidFields;
    fluidFields.append(NoteTypeField{u"drink"_s, u"Drink offered"_s, u"text"_s, true});
    fluidFields.append(NoteTypeField{u"amount_ml"_s, u"Amount taken (ml)"_s, u"number"_s, true});
    fluidFields.append(NoteTypeField{u"prompted"_s, u"Needed prompting"_s, u"boolean"_s, false});
    fluidFields.append(NoteTypeField{u"next_check"_s, u"Next check"_s, u"time"_s, false});
    const QString fluidDescription = u"What a client at risk of dehydration drank, and when to offer again."_s;
    co_await RotaApiTasks::instance().upsertNoteType(u"fluid_chart"_s, u"Fluid chart"_s, fluidDescription, fluidFields,
                                                     true);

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
    for (const DemoSignatures &sig : demoSignatures()) {
        const DemoNote &d = demoNotes().at(sig.note);
        NoteJson list = NoteJson::array();
        for (int i = 0; sig.signedBy >= 0 && i < 2; ++i) {
            const EmployeeModel &carer = ctx.staff.at((d.staff + 1 + i) % ctx.staff.size());
            NoteJson one{{"staff_id", server.brokerStaffId(carer.id()).toStdString()},
                         {"staff_name", carer.name().toStdString()}};
            if (i < sig.signedBy) {
                const QDateTime signedAt =
                    QDateTime(ctx.today.addDays(-d.daysAgo), QTime(d.hour, d.minute)).addSecs(60 * (10 + 7 * i));
                one["acknowledged_at"] = wire::formatInstant(signedAt.toUTC()).toStdString();
            }
            list.push_back(std::move(one));
        }
        records.set(orgUid, ids.at(sig.note), backend::rota::RotaJson{{"handover_signatures", list}});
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
    first["immediate_action_taken"] = "Observed for 30 minutes, family told. Falls sensor to be fitted.";
    co_await notes.updateHandoverNote(incident.siteId, first, incident.id, incident.noteTypeText);
    co_await notes.deleteHandoverNote(ids.at(16));

    // A serious injury six days ago that the Commission is still to be told of: raised from its note
    // (aware when the note was written), not filed, so it stands overdue on the notifications board.
    const NoteJson fall = NoteJson::parse(
        demoDetailsText(R"({"note_type":"incident","title":"Fall on the garden steps",)"
                        R"("incident_datetime":"@6T10:05:00Z","incident_type":"fall","severity":"major",)"
                        R"("description":"Slipped on the wet garden steps; fractured wrist confirmed at A&E.",)"
                        R"("immediate_action_taken":"First aid, ambulance called, family told.",)"
                        R"("injuries_sustained":"Fractured left wrist","reported_to":"Ambulance service, family",)"
                        R"("follow_up_required":false})",
                        ctx.today)
            .toStdString());
    const std::optional<QString> fallSite = server.brokerClientId(ctx.clients.at(2).id());
    const HandoverNoteModel fallNote = co_await notes.createHandoverNote(
        fallSite, fall, handoverNoteTypeFromWire(u"incident"_s), u"incident"_s, std::nullopt, std::nullopt);
    const QString fallWritten = wire::formatInstant(QDateTime(ctx.today.addDays(-6), QTime(10, 20)).toUTC());
    records.set(
        orgUid, fallNote.id,
        backend::rota::RotaJson{{"created_at", fallWritten.toStdString()}, {"updated_at", fallWritten.toStdString()}});
    RegulatoryNotificationDraft injury;
    injury.notificationType = u"reg18_serious_injury"_s;
    injury.description = u"Fractured wrist after a fall on the garden steps."_s;
    co_await RotaApiNotifications::instance().createNotificationFromNote(fallNote.id, injury);
    say(u"handover notes: "_s + QString::number(ids.size())
        + u" written (four of the organisation's own two types), handovers countersigned, one edited twice, one "
          u"deleted; a serious injury raised with the Commission and not yet filed"_s);
}

} // namespace demoorg
