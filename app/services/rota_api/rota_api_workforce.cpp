/*
 * Serves the workforce data set exports and the sponsorship registers: an operation awaits one
 * request, tests the shape of the answer and maps it to a model. Sponsorships and sponsor events
 * return through sponsorshipBack and eventBack, which replace the server's staff id once the model
 * exists; the status list and the self-check do the same swap inline. The only state kept between
 * calls is the reference copy in m_reference, which ascWdsReference fills and the sign-out signal
 * clears, so one organisation's lists are not handed to the next.
 */
#include "app/services/rota_api/rota_api_workforce.h"

#include "app/models/record_error.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/sponsor_event_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/services/core/org_signals.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <nlohmann/json.hpp>

#include <QObject>

using namespace Qt::StringLiterals;

// The watch object must exist before the connection is made, so it is created in the initialiser
// list. As the connection's context it ends the connection when it is destroyed. Members are
// destroyed in reverse order of declaration, so the watch goes before m_reference and the lambda
// cannot reset a copy that is already gone.
RotaApiWorkforce::RotaApiWorkforce(RotaApiService *core)
    : RotaApiSubsystem(core)
    , m_signOutWatch(std::make_unique<QObject>())
{
    QObject::connect(&OrgSignals::instance(), &OrgSignals::organisationSignedOut, m_signOutWatch.get(),
                     [this] { m_reference.reset(); });
}

// Defined here and not in the header because the unique_ptr members need the full types to delete
// them, and the header only forward-declares AscWdsReference and QObject.
RotaApiWorkforce::~RotaApiWorkforce() = default;

// Callers of the shared instance also share its kept reference. An object constructed separately
// has its own copy and its own sign-out connection.
RotaApiWorkforce &RotaApiWorkforce::instance()
{
    static RotaApiWorkforce api;
    return api;
}

namespace {

const QString kWorkforceAscWdsPath = u"/admin/asc-wds"_s;
const QString kWorkforceSponsorshipsPath = u"/admin/sponsorships"_s;
const QString kWorkforceSponsorshipStatusesPath = u"/admin/sponsorship-statuses"_s;
const QString kWorkforceEventsPath = u"/admin/sponsor-events"_s;

// The reason key is always present, even when the text is empty.
nlohmann::ordered_json workforceReasonBody(const QString &reason)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["reason"] = reason.toStdString();
    return body;
}

nlohmann::ordered_json workforceExportBody(const QString &localEstablishmentId, const QString &periodLabel,
                                           const QString &status)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["local_est_id"] = localEstablishmentId.toStdString();
    body["status"] = status.toStdString();
    // A label of "  Q1  " is sent as "Q1", while one made only of spaces leaves the key out. The
    // establishment id and the status are sent untrimmed.
    if (const QString label = periodLabel.trimmed(); !label.isEmpty())
        body["period_label"] = label.toStdString();
    return body;
}

} // namespace

// Maps first and swaps the id afterwards, so fromJson sees the server's own answer. The model is
// const; the result of withStaffId is what carries the employee id.
SponsorshipModel RotaApiWorkforce::sponsorshipBack(const Json &answer) const
{
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"a sponsorship must be an object"_s);
    const SponsorshipModel model = SponsorshipModel::fromJson(answer);
    return model.withStaffId(core().firestoreEmployeeId(model.staffId));
}

SponsorEventModel RotaApiWorkforce::eventBack(const Json &answer) const
{
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"a sponsor event must be an object"_s);
    const SponsorEventModel event = SponsorEventModel::fromJson(answer);
    // An event need not concern a worker. Without this early return the line below would
    // dereference an empty optional.
    if (!event.staffId)
        return event;
    return event.withStaffId(core().firestoreEmployeeId(*event.staffId));
}

QCoro::Task<QList<AscWdsExport>> RotaApiWorkforce::getAscWdsExports()
{
    const Json answer = co_await client().get(kWorkforceAscWdsPath + u"/exports"_s);
    QList<AscWdsExport> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"asc-wds/exports"_s)) {
        if (!element.is_object())
            throw RecordTypeError(QString(), u"an ASC-WDS export must be an object"_s);
        out << AscWdsExport::fromJson(element);
    }
    co_return out;
}

QCoro::Task<AscWdsCompleteness> RotaApiWorkforce::getAscWdsCompleteness()
{
    const Json answer = co_await client().get(kWorkforceAscWdsPath + u"/completeness"_s);
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"the ASC-WDS completeness must be an object"_s);
    co_return AscWdsCompleteness::fromJson(answer);
}

// Posts to /export, in the singular, while the list and the downloads live under /exports. The
// answer is a single export, mapped like an element of the list.
QCoro::Task<AscWdsExport> RotaApiWorkforce::createAscWdsExport(QString localEstablishmentId, QString periodLabel,
                                                               QString status)
{
    Json body = workforceExportBody(localEstablishmentId, periodLabel, status);
    const Json answer = co_await client().post(kWorkforceAscWdsPath + u"/export"_s, std::move(body));
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"an ASC-WDS export must be an object"_s);
    co_return AscWdsExport::fromJson(answer);
}

// Returns the raw bytes, with no JSON test or mapping. An export id of 42 gives
// /admin/asc-wds/exports/42/download?file= followed by the wire text of the chosen file.
QCoro::Task<QByteArray> RotaApiWorkforce::downloadAscWdsExport(QString exportId, AscWdsExportFile file)
{
    co_return co_await client().getBytes(kWorkforceAscWdsPath + u"/exports/"_s + rotaapi::pathSegment(exportId)
                                         + u"/download?file="_s + ascWdsExportFileWire(file));
}

QCoro::Task<AscWdsReference> RotaApiWorkforce::ascWdsReference()
{
    if (m_reference)
        co_return *m_reference;
    const Json answer = co_await client().get(kWorkforceAscWdsPath + u"/reference"_s);
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"the ASC-WDS reference must be an object"_s);
    AscWdsReference reference = AscWdsReference::fromJson(answer);
    // Stored only after the shape test and the mapping have succeeded, so a failed call leaves
    // m_reference empty and the next call fetches again. The caller receives its own value, which
    // stays valid when a sign-out clears the kept one.
    m_reference = std::make_unique<AscWdsReference>(reference);
    co_return reference;
}

QCoro::Task<QList<SponsorshipModel>> RotaApiWorkforce::getSponsorships()
{
    const Json answer = co_await client().get(kWorkforceSponsorshipsPath);
    QList<SponsorshipModel> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"sponsorships"_s))
        out << sponsorshipBack(element);
    co_return out;
}

QCoro::Task<QList<SponsorshipModel>> RotaApiWorkforce::getSponsorshipStatuses()
{
    const Json answer = co_await client().get(kWorkforceSponsorshipStatusesPath);
    QList<SponsorshipModel> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"sponsorship statuses"_s)) {
        if (!element.is_object())
            throw RecordTypeError(QString(), u"a sponsorship status must be an object"_s);
        // Status elements carry only part of a sponsorship, so they are read with
        // rotaFactsFromJson and cannot go through sponsorshipBack, which reads a full record.
        const SponsorshipModel facts = SponsorshipModel::rotaFactsFromJson(element);
        out << facts.withStaffId(core().firestoreEmployeeId(facts.staffId));
    }
    co_return out;
}

QCoro::Task<SponsorshipModel> RotaApiWorkforce::createSponsorship(SponsorshipDraft draft, QString employeeId)
{
    Json body = draft.toJson();
    // Written after the draft's own fields, so it replaces any staff_id among them. The id is
    // resolved before the post, so a failure there sends nothing.
    body["staff_id"] = core().brokerStaffId(employeeId).toStdString();
    const Json answer = co_await client().post(kWorkforceSponsorshipsPath, std::move(body));
    co_return sponsorshipBack(answer);
}

// Adds no staff_id to the draft's fields: the sponsorship id in the path selects the record to
// patch.
QCoro::Task<SponsorshipModel> RotaApiWorkforce::updateSponsorship(SponsorshipDraft draft, QString sponsorshipId)
{
    Json body = draft.toJson();
    const Json answer = co_await client().patch(kWorkforceSponsorshipsPath + u'/' + rotaapi::pathSegment(sponsorshipId),
                                                std::move(body));
    co_return sponsorshipBack(answer);
}

QCoro::Task<SalaryEvidenceReport> RotaApiWorkforce::getSponsorshipSalaryEvidence(QString sponsorshipId)
{
    const Json answer = co_await client().get(kWorkforceSponsorshipsPath + u'/' + rotaapi::pathSegment(sponsorshipId)
                                              + u"/salary-evidence"_s);
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"the salary evidence must be an object"_s);
    co_return SalaryEvidenceReport::fromJson(answer);
}

QCoro::Task<AppendixDReport> RotaApiWorkforce::getSponsorshipAppendixD(QString sponsorshipId)
{
    const Json answer = co_await client().get(kWorkforceSponsorshipsPath + u'/' + rotaapi::pathSegment(sponsorshipId)
                                              + u"/appendix-d"_s);
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"the Appendix D report must be an object"_s);
    co_return AppendixDReport::fromJson(answer);
}

QCoro::Task<SponsorSelfCheckReport> RotaApiWorkforce::getSponsorSelfCheck()
{
    const Json answer = co_await client().get(kWorkforceSponsorshipsPath + u"/mock-audit"_s);
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"the self-check must be an object"_s);
    const SponsorSelfCheckReport report = SponsorSelfCheckReport::fromJson(answer);
    // No worker list is different from an empty one: without a list the report is returned as it
    // came, while an empty list is passed on as empty.
    if (!report.workers)
        co_return report;
    QList<SponsorSelfCheckWorker> rows;
    // Each row is copied because the report is const. The copies get the employee id in the same
    // order, and withWorkers then yields the report with the new rows.
    for (SponsorSelfCheckWorker row : *report.workers) {
        row.staffId = core().firestoreEmployeeId(row.staffId);
        rows << row;
    }
    co_return report.withWorkers(rows);
}

QCoro::Task<QList<SponsorEventModel>> RotaApiWorkforce::getSponsorEvents()
{
    const Json answer = co_await client().get(kWorkforceEventsPath);
    QList<SponsorEventModel> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"sponsor events"_s))
        out << eventBack(element);
    co_return out;
}

// The answer is read back as an event, so the caller gets the state after the dismissal without
// fetching the list again.
QCoro::Task<SponsorEventModel> RotaApiWorkforce::dismissSponsorEvent(QString eventId, QString reason)
{
    Json body = workforceReasonBody(reason);
    const Json answer = co_await client().post(
        kWorkforceEventsPath + u'/' + rotaapi::pathSegment(eventId) + u"/dismiss"_s, std::move(body));
    co_return eventBack(answer);
}

QCoro::Task<SponsorEventModel> RotaApiWorkforce::markSponsorEventReported(QString eventId,
                                                                          std::optional<QString> smsReference)
{
    // Starts as an explicit object because a default-constructed Json is null, and without a
    // reference the body would then be null instead of {}.
    Json body = Json::object();
    if (smsReference)
        body["sms_reference"] = smsReference->toStdString();
    const Json answer = co_await client().post(
        kWorkforceEventsPath + u'/' + rotaapi::pathSegment(eventId) + u"/reported"_s, std::move(body));
    co_return eventBack(answer);
}
