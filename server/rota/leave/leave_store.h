// Leave requests on the rota server and what approving one does to the rota. A request names a staff
// member and a run of UK calendar days; the office adds requests on a member's behalf (stored pending),
// staff add theirs from the phone app (addStaffAppRequest here: the local back end has no phone-app
// routes, so tests and the demo organisation call it directly). A request clashes with the member's
// published shifts that overlap its days; a clash is releasable until its shift starts. Releasing a
// clash unassigns the shift in the published rota and in its working copy, so it becomes an open shift
// that needs cover; a shift that has started stays as it is.
//
// Statuses: "pending", "approved", "declined", "cancelled". Staff are never told from here: what would
// go to them is kept as a notice marked not sent.
#pragma once

#include "server/core/sql_database.h"
#include "server/rota/rota_http.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace backend::rota {

class RotaServer;
struct RecordKind;

const RecordKind &leaveRequestKind();
/// The notices a decision would send a staff member, kept unsent.
const RecordKind &leaveNoticeKind();

/// A request as a staff member makes it in the phone app.
struct StaffLeaveRequest
{
    QString staffId;   ///< server staff id
    QString startDate; ///< "yyyy-MM-dd"
    QString endDate;
    QString leaveType = QStringLiteral("annual");
    std::optional<double> paidDays;
    QString note;
    QString requestedAt; ///< UTC instant text; empty: now
};

/// One published shift of the member overlapping a request's days.
struct LeaveClash
{
    QString shiftId;
    QString siteId; ///< the client's server id
    std::optional<QString> siteName;
    QString startsAt;
    QString endsAt;
    QString state;
    bool releasable = false; ///< not started yet
};

class LeaveStore
{
public:
    /// Works over the server's connection of this thread.
    explicit LeaveStore(RotaServer &server);

    static void registerKinds(RotaServer &server);

    /// Stores a phone-app request pending (source "staff_app"); throws RotaRefusal for a request the
    /// office route would refuse too (unknown staff member, bad dates or type). Gives the record.
    RotaJson addStaffAppRequest(const QString &orgUid, const StaffLeaveRequest &request);

    std::optional<RotaJson> request(const QString &orgUid, const QString &requestId);

    /// Refuses with 409 when another pending or approved request of the record's staff member covers any
    /// of its days: one person's leave is asked for once. Run inside the write's transaction.
    void refuseOverlap(const QString &orgUid, const RotaJson &record);

    /// The member's published live shifts overlapping the UK days from..to, by start; releasable when
    /// they start after `nowText`.
    QList<LeaveClash> clashes(const QString &orgUid, const QString &staffId, const QString &fromDate,
                              const QString &toDate, const QString &nowText);

    /// Unassigns every releasable clash of the member over from..to in the published rota and in the
    /// working copy (a copy shift the planner already gave to someone else stays theirs), inside the
    /// caller's transaction when there is one. Gives the released shifts.
    QList<LeaveClash> releaseClashes(const QString &orgUid, const QString &staffId, const QString &fromDate,
                                     const QString &toDate, const QString &nowText);

    /// Keeps what would have been sent to the staff member, marked not sent.
    void recordNotice(const QString &orgUid, const QString &staffId, const QString &requestId, const QString &event,
                      const QString &detail, const QString &nowText);

    static RotaJson clashJson(const LeaveClash &clash);

    /// The approved annual leave of the member on the UK days first..last, in the organisation's unit:
    /// each request's paid amount (in days, its day count when it has none; in hours, nothing without
    /// one), the share of it that falls on days inside the window. Rounded to hundredths.
    double approvedAnnualLeave(const QString &orgUid, const QString &staffId, const QDate &first, const QDate &last,
                               bool inHours);

private:
    SqlDatabase &m_db;
};

/// The leave types a request may carry.
bool isLeaveType(const QString &type);

} // namespace backend::rota
