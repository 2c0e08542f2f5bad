/*
 * Reads and writes trainings, staff compliance records and credential lists on the server's admin
 * paths. Models carry app-side employee ids while the server has its own staff ids, so the body
 * builders translate ids on the way out and trainingBack and recordBack translate them on the way
 * in. Creating and updating run through both directions and return the model read from the
 * server's answer, not the one passed in. The streams repeat the plain list calls by polling.
 * Nothing is cached here; id translation and stream timers come from core().
 */
#include "app/services/rota_api/rota_api_training.h"

#include "app/models/compliance/compliance_record_model.h"
#include "app/models/record_error.h"
#include "app/models/compliance/training_model.h"
#include "app/models/worker_checks/credential_type_models.h"
#include "app/models/worker_checks/expiring_credential.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

RotaApiTraining &RotaApiTraining::instance()
{
    static RotaApiTraining api;
    return api;
}

namespace {

// Takes the calendar day as the value itself holds it, with no change of time zone, and drops the
// time: 5 March 23:30 goes out as 5 March. Converting to UTC first could move such a value to
// another day.
std::string trainingApiDate(const QDateTime &value)
{
    return rotaapi::formatDate(value.date()).toStdString();
}

// No date becomes an explicit null, so the key stays in the body. On an update this tells the
// server that the date is empty, where a missing key would say nothing about it.
nlohmann::ordered_json trainingApiOptDate(const std::optional<QDateTime> &value)
{
    return value ? nlohmann::ordered_json(trainingApiDate(*value)) : nlohmann::ordered_json();
}

} // namespace

// Used for both creating and updating, so it leaves out the training's own id; updateTraining puts
// that in the path.
RotaApiTraining::Json RotaApiTraining::trainingBody(const TrainingModel &training) const
{
    // Starts as an array so that a training without staff sends [] and not null.
    Json ids = Json::array();
    for (const QString &id : training.assignedStaffIds())
        ids.push_back(core().brokerStaffId(id).toStdString());
    Json body = Json::object();
    body["name"] = training.name().toStdString();
    body["date"] = trainingApiDate(training.date());
    body["end_date"] = trainingApiOptDate(training.endDate());
    body["location"] = training.location().toStdString();
    body["assigned_staff_ids"] = std::move(ids);
    return body;
}

// Carries neither the record's id nor its type label. The reason for a change isn't part of it
// either; updateComplianceRecord adds that to the finished body.
RotaApiTraining::Json RotaApiTraining::complianceRecordBody(const ComplianceRecordModel &record) const
{
    Json body = Json::object();
    body["staff_id"] = core().brokerStaffId(record.staffId()).toStdString();
    body["type"] = record.type().wire().toStdString();
    body["name"] = record.name().toStdString();
    body["reference_number"] = record.referenceNumber().toStdString();
    body["issue_date"] = trainingApiDate(record.issueDate());
    body["expiry_date"] = trainingApiOptDate(record.expiryDate());
    body["notes"] = record.notes().toStdString();
    return body;
}

// Swaps the server's staff ids for employee ids before the model is built, so the model never
// holds the server's form. A missing list is an error, but an empty one passes.
TrainingModel RotaApiTraining::trainingBack(const Json &answer) const
{
    // The answer is const, so the ids are replaced in a copy. If a later id turns out not to be a
    // text, the throw discards the half-translated copy.
    Json copy = answer;
    const auto ids = copy.find("assigned_staff_ids");
    if (ids == copy.end() || !ids->is_array())
        throw RecordTypeError(u"assigned_staff_ids"_s, u"assigned_staff_ids: expected a list"_s);
    for (Json &id : *ids) {
        if (!id.is_string())
            throw RecordTypeError(u"assigned_staff_ids"_s, u"assigned_staff_ids: expected texts"_s);
        id = core().firestoreEmployeeId(QString::fromStdString(id.get<std::string>())).toStdString();
    }
    return TrainingModel::fromJson(copy);
}

ComplianceRecordModel RotaApiTraining::recordBack(const Json &answer) const
{
    // Checked before the id is translated, so an answer without a usable staff id fails with an
    // error that names the field.
    const auto staff = answer.find("staff_id");
    if (staff == answer.end() || !staff->is_string())
        throw RecordTypeError(u"staff_id"_s, u"staff_id: expected a text"_s);
    return ComplianceRecordModel::fromJson(core().withBridgedStaffId(answer));
}

QCoro::Task<QList<TrainingModel>> RotaApiTraining::getTrainings()
{
    const Json answer = co_await client().get(u"/admin/trainings"_s);
    QList<TrainingModel> out;
    // One malformed training fails the whole list: with three elements and a bad second one, the
    // caller gets the exception and not the first training.
    for (const Json &element : rotaapi::asJsonArray(answer, u"trainings"_s)) {
        if (!element.is_object())
            throw RecordTypeError(QString(), u"a training must be an object"_s);
        out << trainingBack(element);
    }
    co_return out;
}

// The caller owns the stream, but its fetch function holds a pointer to this object, which must
// outlive it. The comparison covers whole lists in order, so the same trainings in another order
// count as a change.
std::unique_ptr<PollStream<QList<TrainingModel>>> RotaApiTraining::streamTrainings()
{
    return std::make_unique<PollStream<QList<TrainingModel>>>(
        [this] { return getTrainings(); },
        [](const QList<TrainingModel> &a, const QList<TrainingModel> &b) { return a == b; },
        PollStream<QList<TrainingModel>>::defaultInterval, core().streamTimers());
}

QCoro::Task<TrainingModel> RotaApiTraining::createTraining(TrainingModel training)
{
    Json body = trainingBody(training);
    const Json answer = co_await client().post(u"/admin/trainings"_s, std::move(body));
    co_return trainingBack(rotaapi::asJsonObject(answer, u"create training"_s));
}

QCoro::Task<TrainingModel> RotaApiTraining::updateTraining(TrainingModel training)
{
    // The body holds the full training, so a field the caller left empty is sent as empty, not
    // skipped.
    Json body = trainingBody(training);
    const Json answer =
        co_await client().patch(u"/admin/trainings/"_s + rotaapi::pathSegment(training.id()), std::move(body));
    co_return trainingBack(rotaapi::asJsonObject(answer, u"update training"_s));
}

QCoro::Task<void> RotaApiTraining::deleteTraining(QString trainingId)
{
    co_await client().deleteResource(u"/admin/trainings/"_s + rotaapi::pathSegment(trainingId));
}

QCoro::Task<QList<ComplianceRecordModel>> RotaApiTraining::getComplianceRecords(std::optional<QString> staffId,
                                                                                bool includeHistory)
{
    // The staff id goes as given (a server id), as one encoded query value.
    rotaapi::QueryParams params;
    // Tests whether an id was given, not whether it has text: an empty one still adds the
    // "staff_id" key.
    if (staffId)
        params.append({u"staff_id"_s, *staffId});
    // Sent only when history is wanted; otherwise the key is absent, not "false".
    if (includeHistory)
        params.append({u"include_history"_s, u"true"_s});
    const QString path = u"/admin/compliance-records"_s + (params.isEmpty() ? QString() : rotaapi::queryString(params));
    const QByteArray text = co_await client().getListText(path);
    // Reading finishes before the task returns, so capturing this for recordBack needs no longer
    // lifetime than the call itself. A row that isn't an object throws.
    co_return rotaapi::readList<ComplianceRecordModel>(text, u"compliance-records"_s, [this](const Json &element) {
        if (!element.is_object())
            throw RecordTypeError(QString(), u"a compliance record must be an object"_s);
        return recordBack(element);
    });
}

QCoro::Task<QList<ComplianceRecordModel>> RotaApiTraining::getComplianceRecordsOfDirectoryStaff()
{
    // Called with the defaults, so it covers the records of all staff and doesn't ask for history.
    const QList<ComplianceRecordModel> records = co_await getComplianceRecords();
    const RotaApiService &core = RotaApiService::instance();
    QList<ComplianceRecordModel> out;
    out.reserve(records.size());
    for (const ComplianceRecordModel &r : records) {
        // The records are rebuilt field by field to replace the staff id. A field added to the
        // model must be copied here too, or it would keep its default value in this list while
        // getComplianceRecords still returned it.
        ComplianceRecordModel::Fields f;
        f.id = r.id();
        f.staffId = core.firestoreEmployeeId(r.staffId());
        f.type = r.type();
        f.name = r.name();
        f.referenceNumber = r.referenceNumber();
        f.issueDate = r.issueDate();
        f.expiryDate = r.expiryDate();
        f.notes = r.notes();
        f.typeLabel = r.typeLabel();
        out.append(ComplianceRecordModel(std::move(f)));
    }
    co_return out;
}

// Polls with the default arguments, without history. The same lifetime rule holds as for
// streamTrainings.
std::unique_ptr<PollStream<QList<ComplianceRecordModel>>> RotaApiTraining::streamComplianceRecords()
{
    return std::make_unique<PollStream<QList<ComplianceRecordModel>>>(
        [this] { return getComplianceRecords(); },
        [](const QList<ComplianceRecordModel> &a, const QList<ComplianceRecordModel> &b) { return a == b; },
        PollStream<QList<ComplianceRecordModel>>::defaultInterval, core().streamTimers());
}

QCoro::Task<ComplianceRecordModel> RotaApiTraining::createComplianceRecord(ComplianceRecordModel record)
{
    Json body = complianceRecordBody(record);
    const Json answer = co_await client().post(u"/admin/compliance-records"_s, std::move(body));
    co_return recordBack(rotaapi::asJsonObject(answer, u"create compliance record"_s));
}

QCoro::Task<ComplianceRecordModel> RotaApiTraining::updateComplianceRecord(ComplianceRecordModel record, QString reason)
{
    Json body = complianceRecordBody(record);
    // Added after the shared body is built, since creating a record sends no reason.
    body["reason"] = reason.toStdString();
    const Json answer =
        co_await client().patch(u"/admin/compliance-records/"_s + rotaapi::pathSegment(record.id()), std::move(body));
    co_return recordBack(rotaapi::asJsonObject(answer, u"update compliance record"_s));
}

QCoro::Task<void> RotaApiTraining::withdrawComplianceRecord(QString recordId, QString reason)
{
    rotaapi::QueryParams query;
    // The reason travels in the query because deleteResource is given only a path. Building it
    // with queryString keeps spaces or an ampersand in the reason inside one value.
    query.append({u"reason"_s, reason});
    const QString path = u"/admin/compliance-records/"_s + rotaapi::pathSegment(recordId) + rotaapi::queryString(query);
    co_await client().deleteResource(path);
}

QCoro::Task<QList<ExpiringCredential>> RotaApiTraining::getExpiringCredentials()
{
    // The 30-day look-ahead is fixed in the path, so callers can't widen it.
    const Json answer = co_await client().get(u"/admin/credential-expiry?lookahead_days=30"_s);
    QList<ExpiringCredential> out;
    // Unlike the trainings list, an element that gives no value is skipped and the rest are kept
    // in order: of three elements with an unreadable second, the first and third are returned.
    for (const Json &element : rotaapi::asJsonArray(answer, u"expiring credentials"_s))
        if (auto row = ExpiringCredential::fromJson(element))
            out << *row;
    co_return out;
}

QCoro::Task<QList<CredentialTypeOption>> RotaApiTraining::getCredentialTypes()
{
    const Json answer = co_await client().get(u"/admin/credential-types"_s);
    QList<CredentialTypeOption> out;
    // Skips elements that give no option, as above, so the result can be shorter than the server's
    // list.
    for (const Json &element : rotaapi::asJsonArray(answer, u"credential types"_s))
        if (auto option = CredentialTypeOption::fromJson(element))
            out << *option;
    co_return out;
}
