// The care-note routes below "/v1/ostrail/admin": the note type catalogue (the built-in types the
// organisation's sector is offered, then its own; admins add and switch them) and the handover notes.
#pragma once

#include "server/core/http_frame.h"
#include "server/rota/rota_http.h"

#include <QString>

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;
struct RotaCall;

const RecordKind &noteTypeKind();
const RecordKind &handoverNoteKind();
const RecordKind &handoverNoteAuditKind();
const RecordKind &handoverNoteSettingsKind();

/// The organisation's note types as the list answers them, in order: the built-in types of its sector
/// (all seven without a sector), then its own; inactive ones only with `includeInactive`. The profile
/// pack's "note_type_catalogue" is this same list.
RotaJson noteTypeCatalogue(RotaServer &server, const QString &orgUid, bool includeInactive);

class NoteRoutes
{
public:
    /// The most fields one note type may ask for (the note types screen offers as many rows).
    static constexpr int maxNoteTypeFields = 12;

    explicit NoteRoutes(RotaServer &server) : m_server(server) {}

    void addRoutes(RouteTable &routes);

private:
    HttpResponse listNoteTypes(const RotaCall &call);
    HttpResponse upsertNoteType(const RotaCall &call);
    HttpResponse listNotes(const RotaCall &call);
    HttpResponse getNote(const RotaCall &call);
    HttpResponse createNote(const RotaCall &call);
    HttpResponse patchNote(const RotaCall &call);
    HttpResponse deleteNote(const RotaCall &call);
    HttpResponse completeFollowUp(const RotaCall &call);
    HttpResponse auditLog(const RotaCall &call);
    HttpResponse settings(const RotaCall &call, bool write);
    HttpResponse summarize(const RotaCall &call);

    RotaJson requireNote(const RotaCall &call);
    /// Refuses a note type the organisation is not offered or has switched off, and an incident type
    /// outside its sector's list.
    void checkTypes(const QString &orgUid, const QString &noteType, const RotaJson &details);

    RotaServer &m_server;
};

} // namespace backend::rota
