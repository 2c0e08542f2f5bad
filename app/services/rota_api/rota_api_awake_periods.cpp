/*
 * Reads and edits the awake periods of a shift on the rota server. Each call builds its path with
 * awakeApiPath, awaits one request and turns the JSON answer into a record. Reading, amending and
 * deleting all end in awakeApiSummary, so the caller gets the shift's whole summary back; creating
 * checks and returns the single new period.
 */
#include "app/services/rota_api/rota_api_awake_periods.h"

#include "app/models/attendance/awake_period_records.h"
#include "app/models/wire_json.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

RotaApiAwakePeriods &RotaApiAwakePeriods::instance()
{
    static RotaApiAwakePeriods api;
    return api;
}

namespace {

// Without a period id the path names the shift's list, used to read and create; with one it names
// a single period, used to amend and delete.
QString awakeApiPath(const QString &shiftId, const std::optional<QString> &periodId = std::nullopt)
{
    QString path = u"/admin/shifts/"_s + rotaapi::pathSegment(shiftId) + u"/awake-periods"_s;
    if (periodId)
        path += u'/' + rotaapi::pathSegment(*periodId);
    return path;
}

// The body shared by create and amend. A missing staff id or reason is left out altogether, not
// sent as null. The order of start and end is not checked here.
nlohmann::ordered_json awakeApiBody(const std::optional<QString> &staffId, const QDateTime &start, const QDateTime &end,
                                    bool isWorking, const std::optional<QString> &reason)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    if (staffId)
        body["staff_id"] = staffId->toStdString();
    body["started_at"] = wire::formatInstant(start).toStdString();
    body["ended_at"] = wire::formatInstant(end).toStdString();
    body["is_working"] = isWorking;
    if (reason)
        body["reason"] = reason->toStdString();
    return body;
}

// `guardWord` names the calling operation for asJsonObject.
AwakeSummary awakeApiSummary(const nlohmann::ordered_json &answer, const QString &guardWord)
{
    auto summary = AwakeSummary::fromJson(rotaapi::asJsonObject(answer, guardWord));
    // fromJson gives none when the answer lacks its shift; raising here spares the three callers
    // an optional.
    if (!summary)
        throw RotaApiStateError(u"The broker returned an awake-period summary with no shift."_s);
    return std::move(*summary);
}

} // namespace

QCoro::Task<AwakeSummary> RotaApiAwakePeriods::getAwakePeriods(QString shiftId)
{
    const Json answer = co_await client().get(awakeApiPath(shiftId));
    co_return awakeApiSummary(answer, u"awake periods"_s);
}

// Callers that show the night's totals must read the summary again afterwards, since this answer
// holds only the period.
QCoro::Task<AwakePeriod> RotaApiAwakePeriods::createAwakePeriod(QString shiftId, QString staffId, QDateTime start,
                                                                QDateTime end, bool isWorking,
                                                                std::optional<QString> reason)
{
    const Json answer =
        co_await client().post(awakeApiPath(shiftId), awakeApiBody(staffId, start, end, isWorking, reason));
    auto period = AwakePeriod::fromJson(rotaapi::asJsonObject(answer, u"create awake period"_s));
    if (!period)
        throw RotaApiStateError(u"The broker returned an awake period with no id."_s);
    co_return std::move(*period);
}

QCoro::Task<AwakeSummary> RotaApiAwakePeriods::amendAwakePeriod(QString shiftId, QString periodId, QDateTime start,
                                                                QDateTime end, bool isWorking,
                                                                std::optional<QString> reason)
{
    // No staff id is sent: the path already picks out the period, and amending changes only its
    // times, working flag and reason.
    const Json answer = co_await client().patch(awakeApiPath(shiftId, periodId),
                                                awakeApiBody(std::nullopt, start, end, isWorking, reason));
    co_return awakeApiSummary(answer, u"amend awake period"_s);
}

QCoro::Task<AwakeSummary> RotaApiAwakePeriods::deleteAwakePeriod(QString shiftId, QString periodId)
{
    const Json answer = co_await client().deleteResource(awakeApiPath(shiftId, periodId));
    co_return awakeApiSummary(answer, u"delete awake period"_s);
}
