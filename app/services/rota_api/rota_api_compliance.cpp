/*
 * Fetches the compliance reports and registers and turns each JSON answer into its record. A call
 * builds its path, waits on the shared client, checks the outer shape with asJsonObject or
 * asJsonArray or leaves that to the record's own reader, and returns the record by value. Staff
 * ids cross between the two numbering schemes at two points: setWtrOptOut translates on the way
 * out, and bridgedPack on the way back. Nothing is cached here, so every call is a new request,
 * and failures pass to the awaiting caller.
 */
#include "app/services/rota_api/rota_api_compliance.h"

#include "app/models/compliance/compliance_centre_records.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/models/compliance/evidence_pack_records.h"
#include "app/models/compliance/fair_work_agency_pack.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

// The object is built on the first call through the inherited constructor and shared from then on;
// C++ makes that first construction happen once even if threads race for it.
RotaApiCompliance &RotaApiCompliance::instance()
{
    static RotaApiCompliance api;
    return api;
}

namespace {

// Both bounds are sent as given: neither their order nor their validity is checked here, so a
// caller must settle that beforehand. The three period reports share this, which keeps their
// parameter names alike.
QString compliancePeriodPath(const QString &path, const QDate &from, const QDate &to)
{
    return path
           + rotaapi::queryString(
               {{u"from_date"_s, rotaapi::formatDate(from)}, {u"to_date"_s, rotaapi::formatDate(to)}});
}

// One address serves three calls: a GET lists the history, a POST adopts a new document, and
// "/draft" appended to it yields the draft.
const QString kPolicyPath = u"/admin/data-protection/policy-document"_s;

} // namespace

QCoro::Task<ComplianceDashboard> RotaApiCompliance::getComplianceDashboard()
{
    const Json answer = co_await client().get(u"/admin/compliance/dashboard"_s);
    co_return ComplianceDashboard::fromJson(rotaapi::asJsonObject(answer, u"compliance dashboard"_s));
}

QCoro::Task<Schedule3Status> RotaApiCompliance::getSchedule3Status()
{
    const Json answer = co_await client().get(u"/admin/schedule3/status"_s);
    co_return Schedule3Status::fromJson(rotaapi::asJsonObject(answer, u"Schedule 3 status"_s));
}

QCoro::Task<CqcInspectionReport> RotaApiCompliance::getCqcInspectionReport(QDate from, QDate to)
{
    const Json answer = co_await client().get(compliancePeriodPath(u"/admin/compliance/cqc-report"_s, from, to));
    co_return CqcInspectionReport::fromJson(rotaapi::asJsonObject(answer, u"CQC inspection report"_s));
}

QCoro::Task<InspectionPack> RotaApiCompliance::getInspectionPack(QDate from, QDate to)
{
    const Json answer = co_await client().get(compliancePeriodPath(u"/admin/compliance/inspection-pack"_s, from, to));
    co_return InspectionPack::fromJson(rotaapi::asJsonObject(answer, u"inspection pack"_s));
}

QCoro::Task<FairWorkAgencyPack> RotaApiCompliance::getFairWorkAgencyPack(QDate from, QDate to)
{
    const Json answer =
        co_await client().get(compliancePeriodPath(u"/admin/compliance/fair-work-agency-pack"_s, from, to));
    // The ids are mapped after parsing, on typed rows, so the JSON reader needs no knowledge of
    // the bridge.
    co_return bridgedPack(FairWorkAgencyPack::fromJson(rotaapi::asJsonObject(answer, u"Fair Work Agency pack"_s)));
}

// The pack is taken by value and changed in place, so only this copy is touched. A further row
// type carrying a staff id needs its own loop here, or its ids would stay the server's.
FairWorkAgencyPack RotaApiCompliance::bridgedPack(FairWorkAgencyPack pack) const
{
    // Rows rebuilt with the document-store id where the bridge holds one; the registers pass untouched.
    for (FairWorkAgencyLeaveRecordRow &row : pack.annualLeaveRecords)
        row.staffId = core().firestoreEmployeeId(row.staffId);
    for (FairWorkAgencyRightToWorkRow &row : pack.rightToWorkChecks)
        row.staffId = core().firestoreEmployeeId(row.staffId);
    for (WorkingTimeOptOutRow &row : pack.workingTimeOptOuts)
        row.staffId = core().firestoreEmployeeId(row.staffId);
    return pack;
}

QCoro::Task<Wtr48hReport> RotaApiCompliance::getWtr48hReport()
{
    const Json answer = co_await client().get(u"/admin/compliance/wtr/48h"_s);
    co_return Wtr48hReport::fromJson(rotaapi::asJsonObject(answer, u"WTR 48h report"_s));
}

QCoro::Task<QList<WtrOptOutEntry>> RotaApiCompliance::getWtrOptOutRegister()
{
    const Json answer = co_await client().get(u"/admin/compliance/wtr/opt-out-register"_s);
    QList<WtrOptOutEntry> out;
    // Server order is kept. A row whose fromJson throws ends the whole call, so a caller gets no
    // partial register.
    for (const Json &element : rotaapi::asJsonArray(answer, u"wtr/opt-out-register"_s))
        out << WtrOptOutEntry::fromJson(element);
    co_return out;
}

QCoro::Task<WtrOptOutEntry> RotaApiCompliance::setWtrOptOut(QString employeeId, bool optedOut,
                                                            std::optional<QDate> signedDate,
                                                            std::optional<QDate> endDate)
{
    // The id is resolved before the body is built, because the path below must carry the server's
    // staff id and not the caller's.
    const QString staffId = core().brokerStaffId(employeeId);
    Json body = Json::object();
    body["opted_out"] = optedOut;
    // An absent date leaves its key out altogether instead of sending null, unlike the role in
    // adoptPolicyDocument.
    if (signedDate)
        body["signed_date"] = rotaapi::formatDate(*signedDate).toStdString();
    if (endDate)
        body["end_date"] = rotaapi::formatDate(*endDate).toStdString();
    const Json answer =
        co_await client().put(u"/admin/staff/"_s + rotaapi::pathSegment(staffId) + u"/wtr-opt-out"_s, std::move(body));
    co_return WtrOptOutEntry::fromJson(rotaapi::asJsonObject(answer, u"WTR opt-out"_s));
}

QCoro::Task<PolicyDraft> RotaApiCompliance::getPolicyDraft()
{
    const Json answer = co_await client().get(kPolicyPath + u"/draft"_s);
    // The answer goes to the reader without a shape check here; an empty answer body reaches it as
    // a null JSON value.
    co_return PolicyDraft::fromJson(answer);
}

QCoro::Task<QList<PolicyDocument>> RotaApiCompliance::getPolicyHistory()
{
    const Json answer = co_await client().get(kPolicyPath);
    QList<PolicyDocument> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"policy-document"_s))
        out << PolicyDocument::fromJson(element);
    co_return out;
}

QCoro::Task<PolicyDocument> RotaApiCompliance::adoptPolicyDocument(QString adoptedByName, QString adoptedByRole,
                                                                   QString content)
{
    Json body = Json::object();
    body["adopted_by_name"] = adoptedByName.toStdString();
    const QString role = adoptedByRole.trimmed();
    // The key is always present: " Manager " goes as "Manager", while "   " trims to nothing and
    // goes as null. Both branches are wrapped in Json because the conditional operator needs one
    // common type.
    body["adopted_by_role"] = role.isEmpty() ? Json(nullptr) : Json(role.toStdString());
    body["content"] = content.toStdString();
    const Json answer = co_await client().post(kPolicyPath, std::move(body));
    co_return PolicyDocument::fromJson(answer);
}

QCoro::Task<DpiaFacts> RotaApiCompliance::getDpiaFacts()
{
    const Json answer = co_await client().get(u"/admin/data-protection/dpia-facts"_s);
    co_return DpiaFacts::fromJson(answer);
}
