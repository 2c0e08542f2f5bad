/*
 * Stores, lists, disposes of and erases documents on the server, and reads or sets legal holds.
 * Requests go through the shared client; answers about one document and the rows of the list pass
 * through the same reader, documentsRead, while both organisation hold calls end in
 * readOrgLegalHold. An answer of the wrong outer shape throws instead of becoming an empty record.
 * Disposal and erasure return nothing, so for them completing without an exception is the sign of
 * success.
 */
#include "app/services/rota_api/rota_api_documents.h"

#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

RotaApiDocuments &RotaApiDocuments::instance()
{
    static RotaApiDocuments api;
    return api;
}

OrgLegalHold readOrgLegalHold(const nlohmann::ordered_json &answer)
{
    // This also catches an empty answer body, which the client delivers as null: without the check
    // it could be mistaken for "no hold". An empty object does pass, and reads as no hold with no
    // reason.
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"a legal hold answer must be an object"_s);
    const wire::JsonReader r(answer, "legal hold");
    return OrgLegalHold{r.boolean("legal_hold", false), r.optString("reason")};
}

namespace {

// Shared by the hold on one document and the hold on the organisation. The reason is passed on
// whatever `on` says, so a caller lifting a hold must pass none for null to be sent.
nlohmann::ordered_json documentsHoldBody(bool on, const std::optional<QString> &reason)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["legal_hold"] = on;
    body["reason"] = wire::optionalString(reason);
    return body;
}

// Also handed to readList as the row reader, so a listed document and a single one meet the same
// check.
DocumentModel documentsRead(const nlohmann::ordered_json &answer)
{
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"a document must be an object"_s);
    return DocumentModel::fromJson(answer);
}

} // namespace

QCoro::Task<QList<DocumentModel>> RotaApiDocuments::getDocuments(std::optional<QString> ownerType,
                                                                 std::optional<QString> ownerId)
{
    // The filters are independent: either may go alone, and a parameter that is not given is left
    // out of the query. An owner id without its type is sent as it is.
    rotaapi::QueryParams query;
    if (ownerType)
        query.append({u"owner_type"_s, *ownerType});
    if (ownerId)
        query.append({u"owner_id"_s, *ownerId});
    const QByteArray text = co_await client().getListText(u"/admin/documents"_s + rotaapi::queryString(query));
    // The text is held in a local because the rows are read from it only after the request has
    // finished.
    co_return rotaapi::readList<DocumentModel>(text, u"documents"_s, documentsRead);
}

QCoro::Task<DocumentModel> RotaApiDocuments::uploadDocument(QString docType, QByteArray bytes, QString fileName,
                                                            QString contentType, QString ownerId, QString ownerType,
                                                            QString retentionRule)
{
    // The four texts travel as form fields beside the file. Parameters are taken by value so that
    // the coroutine owns them while it is suspended, even if the caller's variables are gone.
    RotaApiClient::FormFields fields = {{u"owner_type"_s, ownerType},
                                        {u"owner_id"_s, ownerId},
                                        {u"doc_type"_s, docType},
                                        {u"retention_rule"_s, retentionRule}};
    const Json answer = co_await client().postMultipart(std::move(bytes), std::move(fileName), std::move(contentType),
                                                        u"/admin/documents"_s, std::move(fields));
    co_return documentsRead(answer);
}

QCoro::Task<void> RotaApiDocuments::disposeDocument(QString documentId)
{
    // The reason rides in the query because deleteResource takes a path and no body. It is the
    // fixed disposalReason, so callers cannot word it themselves.
    rotaapi::QueryParams query;
    query.append({u"reason"_s, QString::fromLatin1(disposalReason)});
    co_await client().deleteResource(u"/admin/documents/"_s + rotaapi::pathSegment(documentId)
                                     + rotaapi::queryString(query));
}

// Differs from disposal in two ways: the path ends in "/erase", and the reason is the caller's
// own, sent unchecked even when empty.
QCoro::Task<void> RotaApiDocuments::eraseDocument(QString documentId, QString reason)
{
    rotaapi::QueryParams query;
    query.append({u"reason"_s, reason});
    co_await client().deleteResource(u"/admin/documents/"_s + rotaapi::pathSegment(documentId) + u"/erase"_s
                                     + rotaapi::queryString(query));
}

QCoro::Task<DocumentModel> RotaApiDocuments::setDocumentLegalHold(QString documentId, bool on,
                                                                  std::optional<QString> reason)
{
    // Placing and lifting use the same POST; only "legal_hold" in the body tells them apart. The
    // answer is the document itself, so the caller can replace its copy.
    const Json answer = co_await client().post(
        u"/admin/documents/"_s + rotaapi::pathSegment(documentId) + u"/legal-hold"_s, documentsHoldBody(on, reason));
    co_return documentsRead(answer);
}

QCoro::Task<OrgLegalHold> RotaApiDocuments::getOrgLegalHold()
{
    const Json answer = co_await client().get(u"/admin/documents/legal-hold"_s);
    co_return readOrgLegalHold(answer);
}

QCoro::Task<OrgLegalHold> RotaApiDocuments::setOrgLegalHold(bool on, std::optional<QString> reason)
{
    // The result is read from the server's answer and not assumed from the arguments.
    const Json answer = co_await client().post(u"/admin/documents/legal-hold"_s, documentsHoldBody(on, reason));
    co_return readOrgLegalHold(answer);
}

QCoro::Task<RetentionSchedule> RotaApiDocuments::getRetentionSchedule()
{
    const Json answer = co_await client().get(u"/admin/retention/schedule"_s);
    // Checked before the record's reader runs, so an empty answer body fails here with a clear
    // message.
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"a retention schedule must be an object"_s);
    co_return RetentionSchedule::fromJson(answer);
}

QCoro::Task<CareRecordDisposalReport> RotaApiDocuments::getCareRecordDisposals()
{
    const Json answer = co_await client().get(u"/admin/data-protection/care-record-disposals"_s);
    co_return CareRecordDisposalReport::fromJson(rotaapi::asJsonObject(answer, u"care record disposals"_s));
}
