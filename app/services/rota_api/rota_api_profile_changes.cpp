/*
 * Lists staff requests to change their profile and sends the office's decision on one. The list is
 * read strictly: an answer without a proper "requests" list raises an error rather than passing
 * for an empty page. The decision body is built by a static function apart from the coroutine that
 * posts it, so it can be produced without a request.
 */
#include "app/services/rota_api/rota_api_profile_changes.h"

#include "app/models/staff_request_models.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

RotaApiProfileChanges &RotaApiProfileChanges::instance()
{
    static RotaApiProfileChanges api;
    return api;
}

QCoro::Task<QList<ProfileEditRequestModel>> RotaApiProfileChanges::getProfileEditRequests(QString status, int offset)
{
    rotaapi::QueryParams query = {{u"status"_s, status}, {u"limit"_s, QString::number(pageSize)}};
    // Left out for the first page. The second page of pending requests asks for status pending,
    // limit 100 and offset 100.
    if (offset > 0)
        query.append({u"offset"_s, QString::number(offset)});
    const Json answer = co_await client().get(u"/admin/profile-edit-requests"_s + rotaapi::queryString(query));
    const QString guard = u"get profile edit requests"_s;
    const Json &object = rotaapi::asJsonObject(answer, guard);
    const auto requests = object.find("requests");
    // A missing list and one of the wrong type raise the same error; the missing one is reported
    // as "null", since there is no value to take a type name from.
    if (requests == object.end() || !requests->is_array())
        throw RotaApiStateError(u"Expected \"requests\" to be a list in the broker's \""_s + guard
                                + u"\" response, got: "_s
                                + QString::fromLatin1(requests == object.end() ? "null" : requests->type_name()));
    QList<ProfileEditRequestModel> out;
    out.reserve(qsizetype(requests->size()));
    for (const Json &element : *requests)
        out << ProfileEditRequestModel::fromJson(rotaapi::asJsonObject(element, guard));
    co_return out;
}

RotaApiProfileChanges::Json RotaApiProfileChanges::decisionBody(const QString &action,
                                                                const ProfileDecisionOptions &options)
{
    Json body = Json::object();
    body["action"] = action.toStdString();
    // The braced list needs entries of one type, so a new field here must be a
    // std::optional<QString> too. The values are not filtered by action: a final value given with
    // "approve" is sent as well.
    for (const auto &[key, value] :
         {std::pair{"final_full_name", &options.finalFullName}, std::pair{"final_email", &options.finalEmail},
          std::pair{"final_phone", &options.finalPhone}, std::pair{"final_address", &options.finalAddress},
          std::pair{"admin_note", &options.adminNote}})
        if (*value)
            body[key] = (*value)->toStdString();
    // Sent even when false: "amend_approve" with only finalPhone "0123" gives
    // {"action":"amend_approve","final_phone":"0123","discard_photo":false}.
    if (action == u"amend_approve"_s)
        body["discard_photo"] = options.discardPhoto;
    return body;
}

QCoro::Task<void> RotaApiProfileChanges::decideProfileEditRequest(QString requestId, QString action,
                                                                  ProfileDecisionOptions options)
{
    co_await client().post(u"/admin/profile-edit-requests/"_s + rotaapi::pathSegment(requestId) + u"/decide"_s,
                           decisionBody(action, options));
}
