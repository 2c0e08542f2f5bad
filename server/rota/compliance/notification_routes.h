// The statutory notification and duty-of-candour routes below "/v1/ostrail/admin": notifications raised
// by hand or from a handover note, marked due, recorded as filed (by a person, elsewhere: nothing is filed
// from here), acknowledged or decided not reportable; filed ones are kept as filed. No deadline rule is
// held here, so none is worked out: the due board lists every outstanding notification under "later".
// Candour records keep the four regulation 20 steps, each recorded once.
#pragma once

#include "server/core/http_frame.h"
#include "server/rota/rota_http.h"
#include "server/rota/statutory_rules.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;
struct RotaCall;

const RecordKind &regulatoryNotificationKind();
const RecordKind &dutyOfCandourKind();

/// A notification's deadline as its type's rule gives it: the instant (dated ones end 23:59 UK time), the
/// instrument's words with how the days are counted, whether the words say "without delay", and whether
/// the event date the count needs is missing (such a one is overdue). No rule: nothing.
struct NoticeDeadline
{
    std::optional<QDateTime> at;
    std::optional<QString> basis;
    bool dueImmediately = false;
    bool eventDateMissing = false;
};
NoticeDeadline noticeDeadline(const RotaJson &record, BankHolidayNation nation);

class NotificationRoutes
{
public:
    explicit NotificationRoutes(RotaServer &server) : m_server(server) {}

    /// Adds the routes (any office-staff member of the organisation).
    void addRoutes(RouteTable &routes);

private:
    HttpResponse listNotifications(const RotaCall &call);
    HttpResponse dueBoard(const RotaCall &call);
    HttpResponse createNotification(const RotaCall &call);
    HttpResponse createFromNote(const RotaCall &call);
    HttpResponse suggestions(const RotaCall &call);
    HttpResponse form(const RotaCall &call);
    HttpResponse acknowledge(const RotaCall &call);
    HttpResponse notReportable(const RotaCall &call);
    HttpResponse submit(const RotaCall &call);
    HttpResponse markDue(const RotaCall &call);

    HttpResponse listCandour(const RotaCall &call);
    HttpResponse outstandingCandour(const RotaCall &call);
    HttpResponse createCandour(const RotaCall &call);
    HttpResponse recordCandourSteps(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
