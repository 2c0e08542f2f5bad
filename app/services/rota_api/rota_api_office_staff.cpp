/*
 * Sends office-staff account requests to the rota server and turns the answers into
 * OfficeStaffModel values. Creation and update build their JSON bodies by hand because they treat
 * the password and the display name differently. Both return the account as the server answers it,
 * not the fields that were sent. The polling stream repeats the list call, so it sees what
 * getOfficeStaff sees.
 */
#include "app/services/rota_api/rota_api_office_staff.h"

#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

RotaApiOfficeStaff &RotaApiOfficeStaff::instance()
{
    static RotaApiOfficeStaff api;
    return api;
}

QCoro::Task<QList<OfficeStaffModel>> RotaApiOfficeStaff::getOfficeStaff()
{
    const Json answer = co_await client().get(u"/admin/office-staff"_s);
    QList<OfficeStaffModel> staff;
    for (const Json &row : rotaapi::asJsonArray(answer, u"office-staff"_s))
        staff << OfficeStaffModel::fromJson(row);
    co_return staff;
}

// The password key is always in the body, as empty text when none is given, whereas
// updateOfficeStaff leaves the key out.
QCoro::Task<OfficeStaffModel> RotaApiOfficeStaff::createOfficeStaff(OfficeStaffFields fields)
{
    Json body = Json::object();
    body["username"] = fields.username.toStdString();
    body["password"] = fields.password.value_or(QString()).toStdString();
    body["role"] = fields.role.toStdString();
    body["display_name"] = nullptr;
    body["is_admin"] = fields.isAdmin;
    body["can_view_sensitive_hr"] = fields.canViewSensitiveHr;
    const Json answer = co_await client().post(u"/admin/office-staff"_s, std::move(body));
    co_return OfficeStaffModel::fromJson(rotaapi::asJsonObject(answer, u"create office-staff"_s));
}

QCoro::Task<OfficeStaffModel> RotaApiOfficeStaff::updateOfficeStaff(QString accountId, OfficeStaffFields fields)
{
    Json body = Json::object();
    body["username"] = fields.username.toStdString();
    // Tested for presence, not content: an empty but present password is still sent.
    if (fields.password)
        body["password"] = fields.password->toStdString();
    body["role"] = fields.role.toStdString();
    body["is_admin"] = fields.isAdmin;
    body["can_view_sensitive_hr"] = fields.canViewSensitiveHr;
    const Json answer =
        co_await client().patch(u"/admin/office-staff/"_s + rotaapi::pathSegment(accountId), std::move(body));
    co_return OfficeStaffModel::fromJson(rotaapi::asJsonObject(answer, u"update office-staff"_s));
}

QCoro::Task<void> RotaApiOfficeStaff::deleteOfficeStaff(QString accountId)
{
    co_await client().deleteResource(u"/admin/office-staff/"_s + rotaapi::pathSegment(accountId));
}

// The fetch lambda captures this, so the stream must not outlive this object; the one from
// instance() lasts until the process ends.
std::unique_ptr<PollStream<QList<OfficeStaffModel>>> RotaApiOfficeStaff::streamOfficeStaff()
{
    return std::make_unique<PollStream<QList<OfficeStaffModel>>>(
        [this] { return getOfficeStaff(); },
        [](const QList<OfficeStaffModel> &a, const QList<OfficeStaffModel> &b) { return a == b; },
        PollStream<QList<OfficeStaffModel>>::defaultInterval, core().streamTimers());
}
