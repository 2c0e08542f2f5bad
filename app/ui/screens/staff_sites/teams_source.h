// Where the team leaders, groups, shift patterns and shift allowances screens write, and read what is
// their own (shift patterns, allowances, the offered shift types): the shared document store and rota
// server, behind one seam that tests replace with a scripted source. Staff and clients come from
// `OrgDirectory`.
#pragma once

#include "app/base/service_holder.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
struct ClientAssignmentWrite;
class EmployeeModel;
class ServiceUserModel;
class ShiftPattern;
class StaffRecordsService;
struct PdfReportRequest;
struct ShiftTypeAllowance;
struct ShiftTypeBehaviourRow;

/// One staff member's changed group list in a membership write.
struct GroupMemberGroups
{
    QString staffId;
    QStringList assignedGroups;
};

class TeamsSource
{
public:
    virtual ~TeamsSource() = default;

    // --- document store -------------------------------------------------------------------------
    /// Writes one client's staffing requirements (only those keys); other keys stay as stored.
    virtual QCoro::Task<void> updateClientStaffing(ClientAssignmentWrite write) = 0;
    /// Records a pattern's unpaid break on the organisation (none removes the entry).
    virtual QCoro::Task<void> updateShiftPatternBreak(QString patternId, std::optional<int> minutes) = 0;
    /// One atomic batch: the client's "assigned_staff_ids" and each listed member's "assigned_groups".
    virtual QCoro::Task<void> updateGroupMembership(QString clientId, QStringList assignedStaffIds,
                                                    QList<GroupMemberGroups> members) = 0;

    // --- both stores -----------------------------------------------------------------------------
    /// The team leader writes (a client's leader, the general flag), which span the document store and the
    /// rota server.
    virtual StaffRecordsService &records() = 0;

    // --- rota server ----------------------------------------------------------------------------
    virtual QCoro::Task<QList<ShiftPattern>> getShiftPatterns() = 0;
    virtual QCoro::Task<ShiftPattern> createShiftPattern(ShiftPattern pattern) = 0;
    virtual QCoro::Task<ShiftPattern> updateShiftPattern(ShiftPattern pattern) = 0;
    virtual QCoro::Task<void> deleteShiftPattern(QString patternId) = 0;

    virtual QCoro::Task<QList<ShiftTypeAllowance>> getShiftTypeAllowances() = 0;
    virtual QCoro::Task<void> setShiftTypeAllowance(QString shiftType, qint64 pence, QDate effectiveFrom) = 0;
    virtual QCoro::Task<void> clearShiftTypeAllowance(QString shiftType) = 0;
    /// Never fails: an empty list when the reference table cannot be read.
    virtual QCoro::Task<QList<ShiftTypeBehaviourRow>> getShiftTypeBehaviours() = 0;

    /// The shift types the organisation's profile pack offers; empty when it offers none.
    virtual QStringList offeredShiftTypes() const = 0;

    // --- printing -------------------------------------------------------------------------------
    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static TeamsSource &instance();
    static ServiceHolder<TeamsSource> &holder();
};
