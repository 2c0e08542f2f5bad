// The staff and client routes below "/v1/ostrail/admin/staff", ".../clients" and ".../whatsapp": the
// identity bridge ("resolve" finds or creates the server record of each document-store id), the pushes
// of branch, team leader, contract basis and employment terms, photos, link codes, connect instructions
// and WhatsApp invitations, the delivery log and the bulk deletes. Everything is kept per organisation:
// an id of another organisation is not found. No message leaves the machine: requests to message staff
// are recorded with what became of them and answered as not sent.
#pragma once

#include "server/core/http_frame.h"

namespace backend::rota {

class PeopleStore;
class RotaServer;
class RouteTable;
struct RotaCall;

class PeopleRoutes
{
public:
    /// How long an issued link code stays valid.
    static constexpr qint64 linkCodeLifetimeSeconds = 48 * 3600;
    /// The largest staff photo accepted.
    static constexpr qsizetype maxPhotoBytes = 5 * 1024 * 1024;

    explicit PeopleRoutes(RotaServer &server) : m_server(server) {}

    /// Adds the family's routes (any office-staff member).
    void addRoutes(RouteTable &routes);

private:
    HttpResponse listStaff(const RotaCall &call);
    HttpResponse resolveStaff(const RotaCall &call);
    HttpResponse patchStaff(const RotaCall &call, const QString &staffId);
    HttpResponse deleteStaff(const RotaCall &call);
    HttpResponse issueLinkCode(const RotaCall &call, const QString &staffId);
    HttpResponse inviteOnWhatsApp(const RotaCall &call, const QString &staffId);
    HttpResponse sendConnectInstructions(const RotaCall &call, const QString &staffId);
    HttpResponse bulkSendConnectInstructions(const RotaCall &call);
    HttpResponse uploadPhoto(const RotaCall &call, const QString &staffId);
    HttpResponse photoFile(const RotaCall &call, const QString &staffId);
    HttpResponse deliveryLog(const RotaCall &call);

    HttpResponse listClients(const RotaCall &call);
    HttpResponse resolveClients(const RotaCall &call);
    HttpResponse patchClient(const RotaCall &call, const QString &clientId);
    HttpResponse deleteClients(const RotaCall &call);

    PeopleStore people();

    RotaServer &m_server;
};

} // namespace backend::rota
