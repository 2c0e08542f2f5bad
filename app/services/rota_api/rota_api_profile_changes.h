// The rota server's profile change requests: what staff asked in the staff app to change about their
// name, e-mail, phone, address or photo, listed by status a page of 100 at a time, and the office's
// decision on one (approve as asked, approve with amended values, or reject). Ids are the server's.
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QList>
#include <QString>

#include <optional>

struct ProfileEditRequestModel;
namespace QCoro {
template<typename T>
class Task;
}

/// The optional parts of a decision; an absent text is left out of the body, an empty one is sent.
struct ProfileDecisionOptions
{
    std::optional<QString> adminNote = {};
    bool discardPhoto = false; ///< sent only with "amend_approve"
    std::optional<QString> finalFullName = {};
    std::optional<QString> finalEmail = {};
    std::optional<QString> finalPhone = {};
    std::optional<QString> finalAddress = {};
};

class RotaApiProfileChanges final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiProfileChanges &instance();

    /// Page size of every list call.
    static constexpr int pageSize = 100;

    /// The requests of `status` ("pending", "approved", "rejected", "amended"), at most 100, from `offset`.
    QCoro::Task<QList<ProfileEditRequestModel>> getProfileEditRequests(QString status, int offset = 0);
    /// `action` is "approve", "amend_approve" or "reject". The answer is not read.
    QCoro::Task<void> decideProfileEditRequest(QString requestId, QString action, ProfileDecisionOptions options = {});

    /// The decision body: "action", then the final values and the note as given, "discard_photo" last and
    /// only with "amend_approve".
    static Json decisionBody(const QString &action, const ProfileDecisionOptions &options);
};
