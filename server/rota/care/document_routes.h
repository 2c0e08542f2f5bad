// The organisation's document vault below "/v1/ostrail/admin/documents": files filed under a staff member
// or a right-to-work check of the organisation, each with its document type and retention rule; a
// document or the whole organisation under legal hold; disposal (only once a retention period has run,
// and never under a hold) and erasure on request (the row stays as the record that the file existed; the
// bytes go). Admins read the retention schedule ("/admin/retention/schedule") and the log of destroyed
// care records ("/admin/data-protection/care-record-disposals": nothing is destroyed here, so it is
// empty). No retention periods are defined on this server: "retain_until" stays null and the schedule
// counts those documents as awaiting the start of their period.
#pragma once

#include "app/models/care_notes/document_records.h"
#include "server/core/http_frame.h"

#include <QtGlobal>

namespace backend {
class SqlDatabase;
}

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;
struct RotaCall;

const RecordKind &documentKind();

/// Whether the organisation-wide legal hold is on: nothing of the organisation may then be disposed of,
/// erased or deleted, the organisation itself included.
bool organisationUnderLegalHold(RotaServer &server, const QString &orgUid);
/// The same over a connection to the rota tables (for work outside a request).
bool organisationUnderLegalHold(SqlDatabase &rotaDb, const QString &orgUid);
/// What a refused deletion of an organisation under the hold says.
QString organisationHeldText();

class DocumentRoutes
{
public:
    /// The largest file one document may hold (decimal megabytes, as file sizes are shown).
    static constexpr qint64 maxDocumentBytes = maxDocumentUploadBytes;
    /// The look-ahead of the schedule's due counts.
    static constexpr int scheduleHorizonDays = 90;

    explicit DocumentRoutes(RotaServer &server) : m_server(server) {}

    void addRoutes(RouteTable &routes);

private:
    HttpResponse listDocuments(const RotaCall &call);
    HttpResponse uploadDocument(const RotaCall &call);
    HttpResponse disposeDocument(const RotaCall &call);
    HttpResponse eraseDocument(const RotaCall &call);
    HttpResponse setDocumentHold(const RotaCall &call);
    HttpResponse organisationHold(const RotaCall &call, bool write);
    HttpResponse retentionSchedule(const RotaCall &call);
    HttpResponse careRecordDisposals(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
