// What happens to published shifts after publication, and the registers the server keeps about it: open
// shift offers and their withdrawal, staff swap and give-away decisions, the cancellation, shortening or
// move of a shift, the cancellation register, the offer ledger, the notice summary and the
// guaranteed-hours assessments and offers. Staff ids go out through brokerStaffId (an unresolved employee
// stops the call before anything is sent) and come back through firestoreEmployeeId where a record
// holds document-store ids.
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

struct CancelShiftResult;
struct CancellationRegisterReport;
struct GuaranteedHoursAssessment;
struct GuaranteedHoursOffer;
struct GuaranteedHoursReport;
struct NoticeSummary;
struct OfferLedgerReport;
struct OpenShiftModel;
struct SwapRequestModel;

class RotaApiShiftChanges final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiShiftChanges &instance();

    /// Every offer standing against the server shift, whatever its status.
    QCoro::Task<QList<OpenShiftModel>> getOpenShiftOffers(QString shiftId);
    /// Offers the published shift to the employees (document-store ids, in order).
    QCoro::Task<OpenShiftModel> createOpenShiftOffer(QString note, QStringList employeeIds, QString shiftId);
    QCoro::Task<OpenShiftModel> withdrawOpenShiftOffer(QString offerId);

    /// Swaps waiting for a decision; a missing or null "swaps" fails the call (RecordTypeError).
    QCoro::Task<QList<SwapRequestModel>> getOpenSwapRequests();
    /// `decision` "approve" or "reject"; the coverer is a document-store employee id. The answer is not read.
    QCoro::Task<void> decideSwap(QString swapId, QString decision, std::optional<QString> covererEmployeeId,
                                 std::optional<QString> note);

    /// Cancels ("cancelled"), shortens ("curtailed") or moves ("moved") a published server shift.
    QCoro::Task<CancelShiftResult> cancelShift(QString kind, std::optional<QDateTime> newStart,
                                               std::optional<QDateTime> newEnd, QString reason, QString shiftId);

    /// Registers of the inclusive days from..to.
    QCoro::Task<CancellationRegisterReport> getCancellationRegister(QDate from, QDate to);
    QCoro::Task<OfferLedgerReport> getOfferLedger(QDate from, QDate to);
    QCoro::Task<NoticeSummary> getNoticeSummary(QDate from, QDate to);

    QCoro::Task<GuaranteedHoursReport> getGuaranteedHoursReport();
    QCoro::Task<QList<GuaranteedHoursOffer>> getGuaranteedHoursOffers();
    /// Assesses the employee's current reference period; a period already assessed answers 409.
    QCoro::Task<GuaranteedHoursAssessment> assessGuaranteedHours(QString employeeId);
    /// Records one event of an offer after `assessmentId`; the note and the name are sent trimmed, and
    /// not at all when empty.
    QCoro::Task<GuaranteedHoursOffer> recordGuaranteedHoursOffer(QString assessmentId, QString employeeId,
                                                                 QString event, QString note,
                                                                 std::optional<double> offeredWeeklyHours,
                                                                 QString recordedByName);
};
