/*
 * Sends and reads clients' dated events, with every request going through the shared client and
 * every date through one of two converters: importantDateBody on the way out,
 * importantDateFromJson on the way in. The two share the set of staff ids that had no pair when
 * read; reading fills it and writing consults it. A date holding such an id can therefore be saved
 * only through the same object that read it earlier. The organisation-wide list is also grouped by
 * client here, to be placed on client records.
 */
#include "app/services/rota_api/rota_api_important_dates.h"

#include "app/models/service_user_model.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <QHash>

using namespace Qt::StringLiterals;

// Created on the first call and kept until the program ends, and with it the set of untranslated
// ids, which lets a date read in one place be saved from another.
RotaApiImportantDates &RotaApiImportantDates::instance()
{
    static RotaApiImportantDates api;
    return api;
}

namespace {

QString importantDatesPath(const QString &siteId)
{
    return u"/admin/clients/"_s + rotaapi::pathSegment(siteId) + u"/important-dates"_s;
}

} // namespace

// Employee ids become server ids in list order. With emp1 paired to S1 and S9 read earlier without
// a pair, ["emp1", "S9"] is sent as ["S1", "S9"].
RotaApiImportantDates::Json RotaApiImportantDates::importantDateBody(const ImportantDateModel &date) const
{
    Json ids = Json::array();
    for (const QString &id : date.assignedStaffIds()) {
        QString staffId;
        try {
            staffId = core().brokerStaffId(id);
        } catch (const RotaApiStateError &) {
            // An id that was never read back untranslated is an employee still to be resolved, so
            // the exception goes on to the caller. Swallowing it would send a document-store id as
            // if it were a server id.
            if (!m_untranslatedStaffIds.contains(id))
                throw;
            staffId = id; // read back as a server id: sent back as read
        }
        ids.push_back(staffId.toStdString());
    }
    Json body = Json::object();
    body["date"] = rotaapi::formatDate(date.date().date()).toStdString();
    body["end_date"] = date.endDate() ? Json(rotaapi::formatDate(date.endDate()->date()).toStdString()) : Json();
    body["type"] = date.type().toStdString();
    body["description"] = date.description().toStdString();
    body["requirement"] = date.requirement().toStdString();
    body["assigned_staff_ids"] = std::move(ids);
    return body;
}

// The reverse of importantDateBody, working on a copy of the answer. A missing or null staff list
// becomes an empty one, so the record reader finds the key in either case.
ImportantDateModel RotaApiImportantDates::importantDateFromJson(const Json &answer)
{
    Json copy = answer;
    Json mapped = Json::array();
    const auto ids = copy.find("assigned_staff_ids");
    if (ids != copy.end() && ids->is_array()) {
        for (const Json &id : *ids) {
            // An entry that is not a text is passed on unchanged rather than skipped, leaving it
            // to the record reader to judge.
            if (!id.is_string()) {
                mapped.push_back(id);
                continue;
            }
            const QString staffId = QString::fromStdString(id.get<std::string>());
            const QString employeeId = core().firestoreEmployeeId(staffId);
            // The bridge hands an unknown id back unchanged, so equality means there is no pair.
            // The id is remembered here because importantDateBody has no other way to tell it from
            // an unresolved employee.
            if (employeeId == staffId)
                m_untranslatedStaffIds.insert(staffId);
            mapped.push_back(employeeId.toStdString());
        }
    } else if (ids != copy.end() && !ids->is_null()) {
        mapped = *ids; // the record reader names the wrong type
    }
    // Assigned only now, because ids points at the very member being replaced and is read until
    // this point.
    copy["assigned_staff_ids"] = std::move(mapped);
    return ImportantDateModel::fromJson(copy);
}

QCoro::Task<QList<ImportantDateModel>> RotaApiImportantDates::getImportantDates(QString siteId)
{
    const Json answer = co_await client().get(importantDatesPath(siteId));
    QList<ImportantDateModel> out;
    for (const Json &row : rotaapi::asJsonArray(answer, u"important-dates"_s))
        out.append(importantDateFromJson(rotaapi::asJsonObject(row, u"important-dates"_s)));
    co_return out;
}

QCoro::Task<ImportantDateModel> RotaApiImportantDates::createImportantDate(QString siteId, ImportantDateModel date)
{
    const Json body = importantDateBody(date);
    const Json answer = co_await client().post(importantDatesPath(siteId), body);
    co_return importantDateFromJson(rotaapi::asJsonObject(answer, u"create important date"_s));
}

// Sends the same full body as a create, not just the changed fields. The date's own id goes into
// the path and is not part of the body. The result is built from the server's answer, not from the
// argument.
QCoro::Task<ImportantDateModel> RotaApiImportantDates::updateImportantDate(QString siteId, ImportantDateModel date)
{
    const Json body = importantDateBody(date);
    const Json answer =
        co_await client().patch(importantDatesPath(siteId) + u'/' + rotaapi::pathSegment(date.id()), body);
    co_return importantDateFromJson(rotaapi::asJsonObject(answer, u"update important date"_s));
}

QCoro::Task<void> RotaApiImportantDates::deleteImportantDate(QString siteId, QString dateId)
{
    co_await client().deleteResource(importantDatesPath(siteId) + u'/' + rotaapi::pathSegment(dateId));
}

// Each entry keeps the server's site id untranslated; withBrokerImportantDates does that step. A
// single malformed row throws, so the caller gets the whole list or none of it.
QCoro::Task<QList<OrgImportantDate>> RotaApiImportantDates::getOrgImportantDates(QDate from, QDate to)
{
    const QString query =
        rotaapi::queryString({{u"from_date"_s, rotaapi::formatDate(from)}, {u"to_date"_s, rotaapi::formatDate(to)}});
    const Json answer = co_await client().get(u"/admin/important-dates"_s + query);
    if (!answer.is_array())
        throw RotaApiStateError(u"Expected a JSON array in the broker's org-wide \"important-dates\" response, got: "_s
                                + QString::fromLatin1(answer.type_name()));
    QList<OrgImportantDate> out;
    for (const Json &row : answer) {
        const Json &object = rotaapi::asJsonObject(row, u"important-dates"_s);
        const QString siteId = rotaapi::requireStringField(object, "site_id", u"important-dates"_s);
        const auto name = object.find("site_name");
        // The name is not carried into the result, but its type is still checked: missing, null
        // and text pass, anything else fails the call.
        if (name != object.end() && !name->is_null() && !name->is_string())
            throw RotaApiStateError(
                u"Expected \"site_name\" to be a text or null in the broker's \"important-dates\" response"_s);
        out.append(OrgImportantDate{siteId, importantDateFromJson(object)});
    }
    co_return out;
}

QCoro::Task<QList<ServiceUserModel>> RotaApiImportantDates::withBrokerImportantDates(QList<ServiceUserModel> clients,
                                                                                     QDate from, QDate to)
{
    if (clients.isEmpty())
        co_return clients;
    const QList<OrgImportantDate> dates = co_await getOrgImportantDates(from, to);
    QHash<QString, QList<ImportantDateModel>> byClient;
    // Dates are grouped under document-store ids so that they can be matched with client.id()
    // below. A site without a pair keeps its server id as the key, and its dates then find no
    // client unless one has that same id.
    for (const OrgImportantDate &d : dates)
        byClient[core().firestoreClientId(d.siteId)].append(d.date);
    QList<ServiceUserModel> out;
    out.reserve(clients.size());
    // The result keeps the order and number of the clients passed in.
    for (const ServiceUserModel &client : clients)
        out.append(client.copyWith({.importantDates = byClient.value(client.id())}));
    co_return out;
}
