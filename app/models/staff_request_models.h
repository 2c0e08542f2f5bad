// Requests staff make from their phone app and offers made to them, as the rota server sends them:
// leave requests, shift swaps and give-aways, profile change requests and open-shift offers.
#pragma once

#include "app/base/app_clock.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>

/// Turns a server staff id into the document-store staff id; gives the server id itself when it knows
/// none (the identity bridge of the server service).
using FirestoreEmployeeIdMap = std::function<QString(const QString &serverStaffId)>;

enum class TimeOffRequestStatus { pending, approved, denied, cancelled };

/// "declined" gives denied; a missing or unrecognised text gives pending.
TimeOffRequestStatus timeOffRequestStatusFromWire(const std::optional<QString> &text);

/// One leave request. Readers throw RecordTypeError naming the key for a required key that is missing
/// or of the wrong type, RecordFormatError for a date text that is not ISO 8601.
struct TimeOffRequestModel
{
    QString id;
    QString staffId; ///< document-store staff id
    QDateTime startDate;
    QDateTime endDate;
    QString note;
    TimeOffRequestStatus status = TimeOffRequestStatus::pending;
    QDateTime requestedAt;
    std::optional<QDateTime> decidedAt;
    QString responseNote;
    QString leaveType = QStringLiteral("annual");
    std::optional<double> paidDays;

    static TimeOffRequestModel fromJson(const nlohmann::ordered_json &json,
                                        const FirestoreEmployeeIdMap &firestoreEmployeeId);

    /// Calendar days covered, both ends included, counted on the dates as parsed; never below 1.
    double rangeDayCount() const;
};

enum class SwapType { giveAway, direct };
enum class SwapStatus { pending, peerAccepted, approved, rejected, cancelled, unknown };

/// "direct" gives direct, anything else (or none) a give-away.
SwapType swapTypeFromWire(const std::optional<QString> &text);
/// The wire texts "pending", "peer_accepted", "approved", "rejected", "cancelled"; anything else unknown.
SwapStatus swapStatusFromWire(const std::optional<QString> &text);

/// A shift named by a swap request.
struct SwapShiftRef
{
    std::optional<QString> date;
    std::optional<QString> slotId; ///< rota slot identifier
    std::optional<QString> siteName;
    std::optional<QString> shiftPatternName;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
};

/// A request to swap a shift with a colleague (direct) or to give it away.
struct SwapRequestModel
{
    QString id;
    QString requesterEmployeeId; ///< document-store staff id
    SwapType type = SwapType::giveAway;
    // The target colleague, held under each role that applies (document-store ids).
    std::optional<QString> directPartnerEmployeeId; ///< type direct
    std::optional<QString> acceptedByEmployeeId;    ///< type give-away
    std::optional<QString> coveringEmployeeId;      ///< status approved, either type
    QString shiftDate;                              ///< of the requester's shift; empty when not sent
    QString shiftSlotId;                            ///< of the requester's shift; empty when not sent
    std::optional<QString> shiftSiteName;
    std::optional<QString> shiftPatternName;
    std::optional<QString> shiftStartTime;
    std::optional<QString> shiftEndTime;
    SwapShiftRef offeredShift; ///< all none for a give-away
    SwapStatus status = SwapStatus::unknown;
    QString note;
    QString responseNote;
    std::optional<QString> swapGroupId;
    std::optional<QString> cancelReason;
    std::optional<QDateTime> expiresAt; ///< none also when the text sent is not a date-time

    static SwapRequestModel fromJson(const nlohmann::ordered_json &json,
                                     const FirestoreEmployeeIdMap &firestoreEmployeeId);

    /// True when there is an expiry and `now` is after it.
    bool isExpired(const QDateTime &now = AppClock::nowUtc()) const;
};

/// A staff member's request to change their profile details, and the decision on it. Ids as sent.
struct ProfileEditRequestModel
{
    QString id;
    QString staffId; ///< server staff id
    QString staffFullName;
    QString status; ///< "pending", "approved", "rejected", "amended"
    std::optional<QString> requestedFullName;
    std::optional<QString> requestedEmail;
    std::optional<QString> requestedPhone;
    std::optional<QString> requestedAddress;
    bool hasRequestedPhoto = false;
    bool photoWasSubmitted = false;
    std::optional<QString> finalFullName;
    std::optional<QString> finalEmail;
    std::optional<QString> finalPhone;
    std::optional<QString> finalAddress;
    bool hasFinalPhoto = false;
    std::optional<QString> adminNote;
    QDateTime createdAt;
    std::optional<QDateTime> decidedAt;

    static ProfileEditRequestModel fromJson(const nlohmann::ordered_json &json);
};

enum class OpenShiftStatus { open, filled, withdrawn, unknown };

/// "open", "filled", "withdrawn"; anything else unknown.
OpenShiftStatus openShiftStatusFromWire(const std::optional<QString> &text);

/// An offer of an unfilled shift to staff.
struct OpenShiftModel
{
    QString id;
    OpenShiftStatus status = OpenShiftStatus::unknown;
    QString note;
    QStringList offeredToStaffIds; ///< server staff ids as sent

    static OpenShiftModel fromJson(const nlohmann::ordered_json &json);

    bool isTargeted() const { return !offeredToStaffIds.isEmpty(); }
};
