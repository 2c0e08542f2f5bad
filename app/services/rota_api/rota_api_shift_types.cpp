/*
 * Reads, sets and clears the organisation's allowance per shift type, and reads the server's
 * catalogue of shift-type behaviours. The allowance calls let errors reach the caller, while the
 * catalogue read swallows them and gives an empty list. Setting and clearing share one path built
 * from the shift-type key.
 */
#include "app/services/rota_api/rota_api_shift_types.h"

#include "app/models/shift_type_models.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

RotaApiShiftTypes &RotaApiShiftTypes::instance()
{
    static RotaApiShiftTypes api;
    return api;
}

namespace {

QString shiftTypesPath(const QString &key)
{
    return u"/admin/shift-type-allowances/"_s + rotaapi::pathSegment(key);
}

// An answer of the wrong shape gives no rows, and elements that are not objects are skipped. An
// exception from a row's own parser is not caught here; getShiftTypeBehaviours catches it and
// drops the whole catalogue.
QList<ShiftTypeBehaviourRow> shiftTypesReadCatalogue(const nlohmann::ordered_json &answer)
{
    QList<ShiftTypeBehaviourRow> rows;
    if (!answer.is_object())
        return rows;
    const auto list = answer.find("shift_types");
    if (list == answer.end() || !list->is_array())
        return rows;
    for (const auto &element : *list)
        if (element.is_object())
            rows << ShiftTypeBehaviourRow::fromJson(element);
    return rows;
}

} // namespace

QCoro::Task<QList<ShiftTypeAllowance>> RotaApiShiftTypes::getShiftTypeAllowances()
{
    const Json answer = co_await client().get(u"/admin/shift-type-allowances"_s);
    QList<ShiftTypeAllowance> allowances;
    for (const Json &element : rotaapi::asJsonArray(answer, u"shift type allowances"_s))
        if (element.is_object())
            allowances << ShiftTypeAllowance::fromJson(element);
    co_return allowances;
}

QCoro::Task<ShiftTypeAllowance> RotaApiShiftTypes::setShiftTypeAllowance(QString shiftTypeKey, qint64 allowancePence,
                                                                         std::optional<QDate> effectiveFrom)
{
    Json body = Json::object();
    // Whole pence, so an allowance of £2.50 is passed in and sent as 250.
    body["allowance_pence"] = allowancePence;
    if (effectiveFrom)
        body["effective_from"] = rotaapi::formatDate(*effectiveFrom).toStdString();
    const Json answer = co_await client().put(shiftTypesPath(shiftTypeKey), std::move(body));
    co_return ShiftTypeAllowance::fromJson(rotaapi::asJsonObject(answer, u"set shift type allowance"_s));
}

QCoro::Task<void> RotaApiShiftTypes::clearShiftTypeAllowance(QString shiftTypeKey)
{
    co_await client().deleteResource(shiftTypesPath(shiftTypeKey));
}

QCoro::Task<QList<ShiftTypeBehaviourRow>> RotaApiShiftTypes::getShiftTypeBehaviours()
{
    // The catalogue only enriches the allowance screen: any failure, of the request or of a row,
    // gives the empty catalogue rather than an error.
    try {
        const Json answer = co_await client().get(u"/taxonomy"_s);
        // Reading the rows inside the try matters: moved below it, a row that fails to parse would
        // reach the caller.
        co_return shiftTypesReadCatalogue(answer);
    } catch (...) {
    }
    // Reached only after a caught failure. Callers cannot tell it from a catalogue that is really
    // empty.
    co_return QList<ShiftTypeBehaviourRow>();
}
