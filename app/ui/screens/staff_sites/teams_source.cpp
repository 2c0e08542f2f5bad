/*
 * Forwards the team screens' reads and writes to the shared services and holds next to no state of
 * its own. Staffing and break writes go through the client staffing helpers, group membership to
 * the document store, and patterns and allowances to the rota server. Arguments are taken by value
 * and moved on, so a task does not depend on the caller's variables. Callers reach the source
 * through its holder, which creates it with the factory given below.
 */
#include "app/ui/screens/staff_sites/teams_source.h"

#include "app/models/employee_model.h"
#include "app/models/organisation/profile_pack.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/shift_type_models.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_shift_types.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/staff_records/client_staffing.h"
#include "app/services/staff_records/staff_records_service.h"

#include <qcoro/qcorotask.h>

namespace {

/// Reads the shared services at every call, so a replaced service is followed.
class SharedTeamsSource final : public TeamsSource
{
public:
    QCoro::Task<void> updateClientStaffing(ClientAssignmentWrite write) override
    {
        return clientstaffing::writeClient(std::move(write));
    }
    QCoro::Task<void> updateShiftPatternBreak(QString patternId, std::optional<int> minutes) override
    {
        return clientstaffing::writeBreak(std::move(patternId), minutes);
    }
    QCoro::Task<void> updateGroupMembership(QString clientId, QStringList assignedStaffIds,
                                            QList<GroupMemberGroups> members) override
    {
        // The document store call takes plain pairs, so each member is repacked as id and groups:
        // staff "s1" with groups A and B becomes ("s1", {A, B}). Order and duplicates are kept,
        // and an empty member list is passed on empty.
        QList<QPair<QString, QStringList>> groups;
        for (const GroupMemberGroups &member : std::as_const(members))
            groups.append({member.staffId, member.assignedGroups});
        return FirestoreService::instance().batchUpdateGroupMembershipFields(
            std::move(clientId), std::move(assignedStaffIds), std::move(groups));
    }

    // Hands out a reference to the member below, so it must not be used after this source is gone.
    StaffRecordsService &records() override { return m_records; }

    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override { return RotaApiSites::instance().getShiftPatterns(); }
    QCoro::Task<ShiftPattern> createShiftPattern(ShiftPattern pattern) override
    {
        return RotaApiSites::instance().createShiftPattern(std::move(pattern));
    }
    QCoro::Task<ShiftPattern> updateShiftPattern(ShiftPattern pattern) override
    {
        return RotaApiSites::instance().updateShiftPattern(std::move(pattern));
    }
    QCoro::Task<void> deleteShiftPattern(QString patternId) override
    {
        return RotaApiSites::instance().deleteShiftPattern(std::move(patternId));
    }

    QCoro::Task<QList<ShiftTypeAllowance>> getShiftTypeAllowances() override
    {
        return RotaApiShiftTypes::instance().getShiftTypeAllowances();
    }
    QCoro::Task<void> setShiftTypeAllowance(QString shiftType, qint64 pence, QDate effectiveFrom) override
    {
        // Awaited here and not returned like its neighbours, so any result of the call is dropped
        // and this task completes with no value.
        co_await RotaApiShiftTypes::instance().setShiftTypeAllowance(std::move(shiftType), pence, effectiveFrom);
    }
    QCoro::Task<void> clearShiftTypeAllowance(QString shiftType) override
    {
        return RotaApiShiftTypes::instance().clearShiftTypeAllowance(std::move(shiftType));
    }
    QCoro::Task<QList<ShiftTypeBehaviourRow>> getShiftTypeBehaviours() override
    {
        return RotaApiShiftTypes::instance().getShiftTypeBehaviours();
    }

    QStringList offeredShiftTypes() const override
    {
        // No pack loaded and a pack without shift types look the same to the caller: an empty
        // list. The list is returned by value, so it stays usable if the pack is replaced later.
        const std::optional<ProfilePack> &pack = ProfilePackService::instance().pack();
        return pack ? pack->shiftTypes : QStringList();
    }

    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }

private:
    StaffRecordsService m_records;
};

} // namespace

ServiceHolder<TeamsSource> &TeamsSource::holder()
{
    // Built on the first call and shared by all later ones. The lambda is only a recipe; the
    // source itself is made when the holder runs it.
    static ServiceHolder<TeamsSource> h(AppServices::Tier::screens,
                                        [] { return std::make_unique<SharedTeamsSource>(); });
    return h;
}

TeamsSource &TeamsSource::instance()
{
    return holder().instance();
}
