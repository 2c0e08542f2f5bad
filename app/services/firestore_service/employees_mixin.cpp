/*
 * Reads, watches and changes the organisation's staff documents. Reads, updates and deletes go
 * straight to the document store, while creation goes through callable functions that receive the
 * signed-in uid as "orgId". Snapshots become models through EmployeeModel::fromSnapshot in both
 * the one-shot reads and the live stream. Failures differ by operation: the list read logs and
 * rethrows, the single read logs and yields none, and update and delete raise a wrapped error.
 */
#include "app/services/firestore_service/employees_mixin.h"

#include "app/models/doc_value.h"
#include "app/models/employee_model.h"
#include "app/services/app_functions.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/document_store.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QList<EmployeeModel> employeesFromDocs(const std::vector<DocumentSnapshot> &docs)
{
    QList<EmployeeModel> out;
    out.reserve(qsizetype(docs.size()));
    for (const DocumentSnapshot &d : docs)
        out.append(EmployeeModel::fromSnapshot(d.data, d.path.toString()));
    return out;
}

} // namespace

// Starts from the full map and drops two keys, so an update built from it names neither.
// GroupsMixin builds its batched member updates from this too, so a key removed here stays out of
// both write paths.
DocMap EmployeesMixin::employeeWriteMap(const EmployeeModel &employee)
{
    DocMap map = employee.toMap();
    map.remove(u"fcm_tokens"_s);
    map.remove(u"availabilityLockOverrides"_s);
    return map;
}

QCoro::Task<QList<EmployeeModel>> EmployeesMixin::fetchEmployees()
{
    try {
        const auto docs = co_await store().runQuery(DocumentQuery(orgCollection(u"employees"_s)), readTimeoutMs);
        co_return employeesFromDocs(docs);
    } catch (...) {
        logCurrent(u"Error fetching staff"_s);
        throw;
    }
}

QCoro::Task<std::optional<EmployeeModel>> EmployeesMixin::fetchEmployeeById(QString id)
{
    // The path is built inside the try, so a signed-out orgId() failure is also logged and read as
    // none; callers can't tell it from a missing document.
    try {
        const DocumentSnapshot d = co_await store().getDocument(orgCollection(u"employees"_s).child(id), readTimeoutMs);
        if (!d.exists)
            co_return std::nullopt;
        co_return EmployeeModel::fromSnapshot(d.data, d.path.toString());
    } catch (...) {
        logCurrent(u"Error fetching employee"_s);
    }
    co_return std::nullopt;
}

StoreValueStream<QList<EmployeeModel>> *EmployeesMixin::streamEmployees(QObject *owner)
{
    // Built before the stream is allocated: when signed out, this throws straight to the caller
    // and no stream is left behind.
    const DocumentQuery query(orgCollection(u"employees"_s));
    auto *stream = new StoreValueStream<QList<EmployeeModel>>(owner);
    stream->followQuery(store().watchQuery(query, stream), employeesFromDocs);
    return stream;
}

QCoro::Task<void> EmployeesMixin::updateEmployee(QString id, EmployeeModel employee)
{
    // Being signed out also surfaces as the wrapped error, because the path is resolved inside the
    // try.
    try {
        co_await store().updateDocument(orgCollection(u"employees"_s).child(id), employeeWriteMap(employee));
    } catch (...) {
        raiseWrapped(u"Failed to update employee: "_s);
    }
}

QCoro::Task<void> EmployeesMixin::deleteEmployee(QString id)
{
    try {
        co_await store().deleteDocument(orgCollection(u"employees"_s).child(id));
    } catch (...) {
        raiseWrapped(u"Failed to delete employee: "_s);
    }
}

QCoro::Task<BulkCreatedEmployees> EmployeesMixin::bulkCreateEmployees(QList<EmployeeModel> employees)
{
    const std::optional<CloudUser> user = auth().currentUser();
    if (!user)
        throw std::runtime_error("No organisation account is signed in.");
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["orgId"] = user->uid.toStdString();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const EmployeeModel &e : employees)
        list.push_back(docToJson(e.toCallableMap()));
    data["employees"] = std::move(list);
    const nlohmann::ordered_json result =
        co_await AppFunctions::call(QStringLiteral("bulkCreateEmployees"), data, CallableFunctions::Result::Object);
    BulkCreatedEmployees created;
    const auto count = result.find("createdCount");
    // A value such as 3.0 is refused too, since it parses as a floating number. The function has
    // already answered by now, so this throw doesn't mean that no staff were created.
    if (count == result.end() || !count->is_number_integer())
        throw std::runtime_error("The server's answer to the staff import had no count of the staff it created.");
    created.createdCount = count->get<qint64>();
    // Entries that aren't strings are skipped, so ["a", null, "b"] gives two ids and the list can
    // be shorter than createdCount.
    if (const auto ids = result.find("ids"); ids != result.end() && ids->is_array())
        for (const auto &id : *ids)
            if (id.is_string())
                created.ids << QString::fromStdString(id.get<std::string>());
    co_return created;
}

QCoro::Task<QString> EmployeesMixin::createEmployee(EmployeeModel employee)
{
    const std::optional<CloudUser> user = auth().currentUser();
    if (!user)
        throw std::runtime_error("No organisation account is signed in.");
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["orgId"] = user->uid.toStdString();
    data["employee"] = docToJson(employee.toCallableMap());
    const nlohmann::ordered_json result =
        co_await AppFunctions::call(QStringLiteral("createEmployee"), data, CallableFunctions::Result::Anything);
    // The shape is checked before the lookup because this call accepts any kind of answer. An
    // empty result means no id came back, not that the call failed.
    if (result.is_object()) {
        const auto id = result.find("id");
        if (id != result.end() && id->is_string())
            co_return QString::fromStdString(id->get<std::string>());
    }
    co_return QString();
}
