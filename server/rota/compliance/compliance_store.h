// What the compliance registers keep and share: the 48-hour opt-outs of staff members (one record per
// staff member that ever opted out; a withdrawal keeps the signed date and sets the end), the adopted
// versions of the appropriate policy document, the 48-hour measure over published shifts that the
// compliance report and the rota's working-time check both use, and the row counts of the evidence
// tables. Records go out in their wire shape ({"id", then the fields}). Every statement binds its values;
// table names are this file's own constants.
#pragma once

#include "server/core/sql_database.h"
#include "server/rota/rota_http.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace backend::rota {

class RotaServer;
struct RecordKind;
struct StaffCaller;

constexpr double kWtrWeeklyLimitHours = 48.0;

/// The reference window of `weeks` weeks (at least 1) whose last day is `lastDay`.
struct WtrWindow
{
    QDate from;
    QDate to;
    qint64 weeks = 1;
};
WtrWindow wtrWindowEnding(const QDate &lastDay, qint64 weeks);

/// The weekly average of `minutes` over the window, hours to two decimals.
double wtrAverageWeeklyHours(qint64 minutes, qint64 weeks);
/// Over the 48-hour limit (by whole minutes, as the rota's rules measure it).
bool wtrOverLimit(double averageWeeklyHours);

/// One worker's published minutes over a window.
struct WtrWorkerMinutes
{
    QString staffId;
    qint64 minutes = 0;
    qint64 shifts = 0;
};
/// Published live shifts on the window's days, summed per worker, in staff-id order.
QList<WtrWorkerMinutes> wtrPublishedMinutes(SqlDatabase &db, const QString &orgUid, const WtrWindow &window);

/// One evidence table's size for the organisation.
struct RetentionCount
{
    QString table; ///< the register's name as the dashboard reports it ("cancellation_register")
    qint64 rowCount = 0;
    std::optional<QString> earliest; ///< the oldest row's time column, as stored
};

class ComplianceStore
{
public:
    explicit ComplianceStore(SqlDatabase &db) : m_db(db) {}

    static const RecordKind &optOutKind();
    static const RecordKind &policyDocumentKind();
    static void registerKinds(RotaServer &server);

    // --- 48-hour opt-outs ---
    /// The opt-out record of each staff member that has one, by server staff id.
    QHash<QString, RotaJson> optOuts(const QString &orgUid);
    /// Whether the staff member's opt-out stands.
    bool optedOut(const QString &orgUid, const QString &staffId);
    /// Records a standing opt-out signed on `signedOn`, or (when `optedOut` is false) its withdrawal
    /// ending on `endsOn`; one transaction. A withdrawal keeps the signed date; an end before it is
    /// refused (422). Gives the stored record.
    RotaJson setOptOut(const StaffCaller &caller, const QString &staffId, bool optedOut,
                       const std::optional<QDate> &signedOn, const std::optional<QDate> &endsOn);

    // --- the appropriate policy document ---
    /// Every adopted version, newest first.
    RotaJson policyVersions(const QString &orgUid);
    /// Adopts `content` as the next version (superseding the one in force) in one transaction; gives
    /// the new version as stored.
    RotaJson adoptPolicy(const StaffCaller &caller, const QString &name, const std::optional<QString> &role,
                         const QString &content, qint64 templateVersion);

    // --- evidence tables ---
    /// Row count and earliest time of each evidence table, in a fixed order.
    QList<RetentionCount> retentionCounts(const QString &orgUid);

private:
    SqlDatabase &m_db;
};

} // namespace backend::rota
