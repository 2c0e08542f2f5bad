// The visa sponsorship routes below "/v1/ostrail/admin": sponsorships as records corrected in place,
// the salary evidence and Appendix D checklist of one sponsorship from what this server holds, the
// sponsor self-check, and reportable sponsor events with their dismissal or reporting, once each.
// Every route is for admins whose account may see sensitive HR records. Reading the events or the
// self-check records what the worker's records show (sponsor_event_detection.h), once per sponsorship,
// type and window; the salary evidence compares the worker's pay records with the CoS. Appendix D looks
// at the right-to-work checks, the CoS entries, the pay records and the document vault.
#pragma once

#include "server/core/http_frame.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;
struct RotaCall;

const RecordKind &sponsorshipKind();
const RecordKind &sponsorEventKind();

/// Stores a detected event of one of the organisation's sponsorships ("event_type", "detected_on",
/// "report_due_by" and optionally "event_window_start", "event_window_end", "summary", "evidence");
/// gives the stored event, status "detected". Throws RotaRefusal when the sponsorship is not the
/// organisation's or a value is unreadable.
nlohmann::ordered_json recordSponsorEvent(RotaServer &server, const QString &orgUid, const QString &sponsorshipId,
                                          const nlohmann::ordered_json &event);

class SponsorshipRoutes
{
public:
    explicit SponsorshipRoutes(RotaServer &server) : m_server(server) {}

    /// Adds the routes (admins with sensitive HR access).
    void addRoutes(RouteTable &routes);

private:
    HttpResponse list(const RotaCall &call);
    HttpResponse create(const RotaCall &call);
    HttpResponse patch(const RotaCall &call);
    HttpResponse salaryEvidence(const RotaCall &call);
    HttpResponse appendixD(const RotaCall &call);
    HttpResponse selfCheck(const RotaCall &call);
    HttpResponse listEvents(const RotaCall &call);
    HttpResponse dismissEvent(const RotaCall &call);
    HttpResponse reportEvent(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
