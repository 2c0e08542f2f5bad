/*
 * Keeps an organisation's documents in two parts, a descriptive record and the file's bytes,
 * joined by the record's id and written in one transaction. Upload checks the form, the owner and
 * the content before it writes anything. Disposal and erasure share one hold check, then mark the
 * record as deleted and drop its bytes, so the row outlives the file. A hold can sit on one
 * document or on the whole organisation, and either one blocks both ways of destruction. The
 * retention schedule is counted from the records that are not yet destroyed.
 */
#include "server/rota/care/document_routes.h"

#include "app/models/care_notes/document_records.h"
#include "server/core/multipart.h"
#include "server/rota/care/care_support.h"
#include "server/rota/care/document_vault_store.h"
#include "server/rota/organisation/organisation_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <QCryptographicHash>
#include <QDate>

#include <nlohmann/json.hpp>

#include <map>
#include <vector>

namespace backend::rota {

namespace {

// The section of the organisation store that keeps the organisation-wide hold. Reader and writer
// must use the same name, or a hold that was placed would not stop a disposal.
const char *const holdSection = "document_hold";
// Counted on the raw bytes of a form part before decoding, whereas the reason limit below counts
// QString characters.
constexpr qsizetype maxFieldBytes = 1000;
constexpr qsizetype maxReasonLength = 500;

// The key is what an upload sends and what its record keeps. The label is copied into the record
// at upload, so a changed label here reaches new documents and the schedule, but not the records
// already stored.
struct RetentionRule
{
    const char *key;
    const char *label;
};

// The rules a document may be kept under, in the schedule's order. No period is set for any of them.
const std::vector<RetentionRule> &documentRules()
{
    // The order here is the order of the schedule's rows. The upload refusal spells out these keys
    // in its text, so a new rule has to be added there as well. The table is static, which keeps
    // the pointers given out by documentRule valid.
    static const std::vector<RetentionRule> rules = {
        {"rtw_check", "Right to work checks"},
        {"nmw_pay", "Pay records (National Minimum Wage)"},
        {"general_hr", "General HR records"},
    };
    return rules;
}

// Returns null for a key outside the table: upload refuses it, while the schedule still lists such
// a rule under its bare key.
const RetentionRule *documentRule(const QString &key)
{
    for (const RetentionRule &r : documentRules())
        if (key == QLatin1String(r.key))
            return &r;
    return nullptr;
}

const char *documentRuleBasis()
{
    return "No retention period is set on this server.";
}

// A missing, null or non-boolean value reads as false, so callers can ask without checking the key
// first.
bool documentFlag(const RotaJson &record, const char *key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_boolean() && it->get<bool>();
}

// A document as the routes answer it: the stored record with the organisation's id after its own.
RotaJson documentAnswer(const RotaJson &stored, const QString &orgUid)
{
    RotaJson out = RotaJson::object();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        out[it.key()] = it.value();
        if (it.key() == "id")
            out["organisation_id"] = orgUid.toStdString();
    }
    // Written again after the copy so that the answer carries a real boolean even where the stored
    // value is null or absent.
    out["legal_hold"] = documentFlag(stored, "legal_hold");
    return out;
}

// Has the same two keys as a hold read from a body, so the organisation's hold is answered in one
// shape before and after its first change.
RotaJson holdDefaults()
{
    return RotaJson{{"legal_hold", false}, {"reason", nullptr}};
}

// The body of a hold change: {"legal_hold": bool, "reason": text or null}; placing a hold needs a reason.
RotaJson readHold(const RotaJson &body)
{
    refuseUnknownKeys(body, {"legal_hold", "reason"});
    const auto on = optFlag(body, "legal_hold");
    // A missing flag is refused instead of being read as false, so an empty body cannot lift a
    // hold by accident.
    if (!on)
        careRefuseField("legal_hold", QStringLiteral("\"legal_hold\" must be true or false."));
    const auto reason = nullableText(body, "reason");
    // The reason is optional twice over, as an absent key and as a null value. Both become an
    // empty text here, as does a reason made of spaces.
    const QString text = reason && *reason ? (*reason)->trimmed() : QString();
    if (*on && text.isEmpty())
        careRefuseField("reason", QStringLiteral("A reason is required to place a legal hold."));
    if (text.size() > maxReasonLength)
        careRefuseField("reason", QStringLiteral("The reason must be at most %1 characters.").arg(maxReasonLength));
    // Lifting a hold discards any reason sent with it: false with "case closed" is kept as false
    // with null. The length limit above applies to that reason all the same.
    return RotaJson{{"legal_hold", *on}, {"reason", *on ? RotaJson(text.toStdString()) : RotaJson()}};
}

} // namespace

bool organisationUnderLegalHold(RotaServer &server, const QString &orgUid)
{
    return organisationUnderLegalHold(server.store().database(), orgUid);
}

// Takes the database alone, for callers that have no server at hand. An organisation that never
// stored a hold gets the defaults and so reads as not held.
bool organisationUnderLegalHold(SqlDatabase &rotaDb, const QString &orgUid)
{
    const RotaJson hold = OrganisationStore(rotaDb).section(orgUid, holdSection, holdDefaults());
    return documentFlag(hold, "legal_hold");
}

QString organisationHeldText()
{
    return QStringLiteral("The organisation is under an organisation-wide legal hold, so it cannot be deleted until "
                          "the hold is lifted.");
}

// Describes the record beside the file, not the file itself, whose table comes with this kind's
// migration. Upload fills the create-only keys and leaves retain_until unset, so a new document
// has no end date. The length limits must fit what the handlers write: 64 is exactly a SHA-256 in
// hex, and 255 is where a file name is cut.
const RecordKind &documentKind()
{
    // Every key is written by the upload handler (create-only) or by the hold, disposal and erasure
    // handlers; no route patches a document.
    static const RecordKind kind{
        .table = "documents",
        .notFound = "Document not found.",
        .fields =
            {{.key = "owner_type", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 40},
             {.key = "owner_id", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
             {.key = "doc_type", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 64},
             {.key = "original_filename", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 255},
             {.key = "mime_type", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
             {.key = "size_bytes", .type = FieldType::Integer, .write = FieldWrite::CreateOnly, .least = 0},
             {.key = "sha256", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 64},
             {.key = "uploaded_by_type", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 40},
             {.key = "uploaded_by_id", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
             {.key = "uploaded_at", .type = FieldType::Instant, .write = FieldWrite::CreateOnly},
             {.key = "retention_rule", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 40},
             {.key = "retention_label", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
             {.key = "retain_until", .type = FieldType::Date, .write = FieldWrite::Server},
             {.key = "legal_hold",
              .type = FieldType::Flag,
              .nullable = false,
              .write = FieldWrite::Server,
              .fallback = "false"},
             {.key = "legal_hold_reason",
              .type = FieldType::Text,
              .write = FieldWrite::Server,
              .maxLength = maxReasonLength},
             {.key = "deleted_at", .type = FieldType::Instant, .write = FieldWrite::Server},
             {.key = "deletion_reason",
              .type = FieldType::Text,
              .write = FieldWrite::Server,
              .maxLength = maxReasonLength}},
        .filters = {{"owner_type", "owner_type"}, {"owner_id", "owner_id"}},
        .order = {{"uploaded_at", true}},
        .migrations = {{1, {DocumentVaultStore::createBytesTable()}}},
    };
    return kind;
}

void DocumentRoutes::addRoutes(RouteTable &routes)
{
    m_server.registerKind(documentKind());
    const QString base = QStringLiteral("/admin/documents");
    const QString one = base + QStringLiteral("/{documentId}");
    // The routes on a single document are given this address. It points to a function static, so
    // it stays valid after this method returns.
    const RecordKind *document = &documentKind();
    routes.add("GET", base, Access::Session, this, &DocumentRoutes::listDocuments);
    routes.add("POST", base, Access::Session, this, &DocumentRoutes::uploadDocument);
    routes.add("DELETE", one, Access::Session, this, &DocumentRoutes::disposeDocument, document);
    routes.add("DELETE", one + QStringLiteral("/erase"), Access::Session, this, &DocumentRoutes::eraseDocument,
               document);
    routes.add("POST", one + QStringLiteral("/legal-hold"), Access::Session, this, &DocumentRoutes::setDocumentHold,
               document);
    // The organisation-wide hold has no document id in its path and asks for admin access, where
    // the routes on single documents ask for a session. One handler serves both methods, and the
    // flag selects reading or writing.
    routes.add("GET", base + QStringLiteral("/legal-hold"), Access::Admin,
               [this](const RotaCall &call) { return organisationHold(call, false); });
    routes.add("POST", base + QStringLiteral("/legal-hold"), Access::Admin,
               [this](const RotaCall &call) { return organisationHold(call, true); });
    routes.add("GET", QStringLiteral("/admin/retention/schedule"), Access::Admin, this,
               &DocumentRoutes::retentionSchedule);
    routes.add("GET", QStringLiteral("/admin/data-protection/care-record-disposals"), Access::Admin, this,
               &DocumentRoutes::careRecordDisposals);
}

// Adds no condition on deleted_at, so a client tells destroyed documents by that key in the
// answer.
HttpResponse DocumentRoutes::listDocuments(const RotaCall &call)
{
    const RecordKind &kind = documentKind();
    const RotaJson stored = RecordStore(m_server.store().database(), kind)
                                .list(call.caller.orgUid, RecordQuery::fromRequest(kind, call.request));
    RotaJson out = RotaJson::array();
    for (const RotaJson &row : stored)
        out.push_back(documentAnswer(row, call.caller.orgUid));
    return HttpResponse::json(200, out);
}

namespace {

// A size in megabytes to one decimal; a file's size is rounded up, so a file over the limit never reads as
// the limit itself.
QString documentMegabytes(qint64 bytes, bool roundUp)
{
    // A megabyte is 1,000,000 bytes here, so a tenth is 100,000. For 5,000,001 bytes, rounding up
    // gives 51 tenths and "5.1", while rounding down gives 50 tenths and "5.0".
    const qint64 tenths = roundUp ? (bytes + 99999) / 100000 : bytes / 100000;
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

// The name the browser or client sent, reduced to a plain base name kept as text (the stored file has an
// id of its own): only its last path segment, without control or format characters (line breaks,
// direction overrides), quotes, path or wildcard characters or undecodable bytes. None when nothing is left.
QString documentPlainFileName(const QString &sent)
{
    // Both kinds of slash count as separators, whatever system the client runs on. With neither
    // present both searches give -1, and the cut starts at 0 and keeps the whole name.
    const QString base = sent.mid(qMax(sent.lastIndexOf(QLatin1Char('/')), sent.lastIndexOf(QLatin1Char('\\'))) + 1);
    QString out;
    out.reserve(base.size());
    for (const QChar c : base) {
        const QChar::Category category = c.category();
        // Works on single UTF-16 units, so both halves of a surrogate pair are dropped and a
        // character such as an emoji disappears from the name.
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate
            || category == QChar::Other_NotAssigned || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph || c == QChar::ReplacementCharacter
            || QStringView(u"\"'`:*?<>|").contains(c))
            continue;
        out += c;
    }
    // Trimming follows the filter because removed quotes can leave spaces at the ends. The cut at
    // 255 matches the limit of original_filename in the record kind.
    out = out.trimmed().left(255);
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        return {};
    return out;
}

} // namespace

HttpResponse DocumentRoutes::uploadDocument(const RotaCall &call)
{
    const Multipart form = readMultipart(call.request.header("Content-Type"), call.request.body, "form-data");
    // Tested ahead of the general fault so that the sender learns the real cause and not just that
    // the form is unreadable.
    if (form.fault == MultipartFault::TooManyParts)
        throw RotaRefusal(422, QStringLiteral("The upload holds too many parts."));
    if (!form.ok())
        throw RotaRefusal(
            422, QStringLiteral("A document is uploaded as multipart form data with its file in the part \"file\"."));
    // Points into form.parts, so the form must stay alive and unchanged until the bytes have been
    // stored.
    const MultipartPart *file = nullptr;
    std::map<QByteArray, QString> fields;
    for (const MultipartPart &part : form.parts) {
        if (part.name == "file") {
            if (file)
                careRefuseField("file", QStringLiteral("Upload one file at a time."));
            file = &part;
        } else {
            // Applies to every part not named "file", including names that nothing below reads.
            // Such extra fields are collected and then ignored.
            if (part.bytes.size() > maxFieldBytes)
                careRefuseField("form", QStringLiteral("A form field holds at most %1 bytes.").arg(maxFieldBytes));
            // When a field is repeated, the last value wins.
            fields[part.name] = QString::fromUtf8(part.bytes).trimmed();
        }
    }
    if (!file)
        careRefuseField("file", QStringLiteral("Choose a file to upload."));
    // The limit is rounded down and the file's size up, so the message does not show two equal
    // figures for a file just over the limit.
    if (file->bytes.size() > maxDocumentBytes)
        throw RotaRefusal(413, QStringLiteral("A document can be at most %1 MB; this file is %2 MB.")
                                   .arg(documentMegabytes(maxDocumentBytes, false))
                                   .arg(documentMegabytes(file->bytes.size(), true)));
    if (file->bytes.isEmpty())
        careRefuseField("file", QStringLiteral("The file is empty."));

    // Absent and blank fields get the same refusal. The values were trimmed when collected, so a
    // field of spaces is already empty here, and the calls below report the first missing field in
    // their own order.
    const auto field = [&](const char *key) {
        const auto it = fields.find(QByteArray(key));
        if (it == fields.end() || it->second.isEmpty())
            careRefuseField(key, QStringLiteral("\"%1\" must not be blank.").arg(QLatin1String(key)));
        return it->second;
    };
    const QString ownerType = field("owner_type");
    const QString ownerId = field("owner_id");
    const QString docType = field("doc_type");
    const QString ruleKey = field("retention_rule");
    // With only these two owner types let through, the not-found message below can choose its
    // wording with a single test.
    if (ownerType != QLatin1String("staff") && ownerType != QLatin1String("right_to_work_check"))
        careRefuseField("owner_type",
                        QStringLiteral("A document is filed under \"staff\" or \"right_to_work_check\"."));
    if (!documentTypeKeys().contains(docType))
        careRefuseField(
            "doc_type",
            QStringLiteral("\"doc_type\" must be one of %1.").arg(documentTypeKeys().join(QStringLiteral(", "))));
    const RetentionRule *rule = documentRule(ruleKey);
    if (!rule)
        careRefuseField("retention_rule",
                        QStringLiteral("The retention rule must be \"rtw_check\", \"nmw_pay\" or \"general_hr\"."));

    SqlDatabase &db = m_server.store().database();
    DocumentVaultStore vault(db);
    // The owner is looked up in the caller's organisation before any content is checked, so a
    // document cannot be filed under another organisation's staff member or check.
    if (!vault.ownerExists(call.caller.orgUid, ownerType, ownerId))
        throw RotaRefusal(404, ownerType == QLatin1String("staff") ? QStringLiteral("Staff member not found.")
                                                                   : QStringLiteral("Right-to-work check not found."));

    // The file must be what its part says it is: a PDF or a picture, by its first bytes.
    const QString mime = QString::fromLatin1(file->contentType).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    // The declared type was cut at the first semicolon and put in lower case, so "Image/PNG;
    // name=x" is compared as "image/png". That same text is stored as mime_type.
    if (!documentBytesMatchType(file->bytes, mime))
        careRefuseField("file", QStringLiteral("The file must be a PDF, JPEG, PNG, WebP or HEIC file whose content "
                                               "matches its declared type."));

    const QString fileName = documentPlainFileName(file->fileName.value_or(QString()));

    RotaJson record = RotaJson::object();
    record["owner_type"] = ownerType.toStdString();
    record["owner_id"] = ownerId.toStdString();
    record["doc_type"] = docType.toStdString();
    // A name with nothing usable left is stored as null. It does not stop the upload, since the
    // bytes are filed under the record's id.
    record["original_filename"] = fileName.isEmpty() ? RotaJson() : RotaJson(fileName.toStdString());
    record["mime_type"] = mime.toStdString();
    record["size_bytes"] = file->bytes.size();
    record["sha256"] = QCryptographicHash::hash(file->bytes, QCryptographicHash::Sha256).toHex().toStdString();
    record["uploaded_by_type"] = "office_staff";
    // The uploader comes from the session and not from the form, so a sender cannot name somebody
    // else.
    record["uploaded_by_id"] = call.caller.staffId.toStdString();
    record["uploaded_at"] = rotaNowText().toStdString();
    record["retention_rule"] = rule->key;
    record["retention_label"] = rule->label;
    RotaJson stored;
    // The record is created first because its id is the key for the bytes. Sharing one transaction
    // keeps a failed write of the bytes from leaving a record without its file.
    db.transaction([&] {
        stored = RecordStore(db, documentKind()).create(call.caller, record);
        vault.putBytes(call.caller.orgUid, QString::fromStdString(stored["id"].get<std::string>()), file->bytes);
    });
    return HttpResponse::json(201, documentAnswer(stored, call.caller.orgUid));
}

namespace {

// Refuses disposal or erasure while the document or the organisation is under legal hold, and either of
// them once the document was already destroyed.
void documentRefuseUnderHold(RotaServer &server, const QString &orgUid, const RotaJson &document)
{
    // Comes before the hold checks, so a destroyed document is reported as destroyed even while a
    // hold is on. The key is read directly from a const object, so the record passed in must carry
    // deleted_at, if only as null.
    if (!document["deleted_at"].is_null())
        throw RotaRefusal(409, QStringLiteral("This document was already disposed of or erased."));
    if (documentFlag(document, "legal_hold"))
        throw RotaRefusal(409,
                          QStringLiteral("This document is under legal hold, so it cannot be disposed of or erased."));
    // The organisation's hold is read at the time of each request. It is not copied into the
    // documents, so it also covers those uploaded after it was placed.
    if (organisationUnderLegalHold(server, orgUid))
        throw RotaRefusal(
            409,
            QStringLiteral("The organisation's documents are under legal hold, so none can be disposed of or erased."));
}

} // namespace

// The ordinary end of a document: it needs a retention date that has been reached and takes an
// optional reason. Each refusal throws inside the transaction before the first write, so a refused
// call changes nothing.
HttpResponse DocumentRoutes::disposeDocument(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    const QString id = call.param("documentId");
    HttpResponse answer = HttpResponse::empty(204);
    db.transaction([&] {
        RecordStore store(db, documentKind());
        const auto document = store.get(call.caller.orgUid, id);
        if (!document)
            throw RotaRefusal(404, QStringLiteral("Document not found."));
        documentRefuseUnderHold(m_server, call.caller.orgUid, *document);
        const QString until = textOf(*document, "retain_until");
        // No end date means the period is still open, not that it has run out, so the document is
        // kept.
        if (until.isEmpty())
            throw RotaRefusal(
                409,
                QStringLiteral("This document's retention period has not started, so it cannot be disposed of yet."));
        // ISO dates sort as text in calendar order, so no parsing is needed. The last day itself
        // qualifies: a document kept until the 10th can be disposed of on the 10th.
        if (until > rotaTodayUk())
            throw RotaRefusal(409, QStringLiteral("This document must be kept until %1.").arg(until));
        // A reason that is too long is cut to fit its field here, because it is optional. Erasure
        // refuses one instead.
        const QString reason = call.request.queryValue(QStringLiteral("reason")).trimmed().left(maxReasonLength);
        store.set(call.caller.orgUid, id,
                  RotaJson{{"deleted_at", rotaNowText().toStdString()},
                           {"deletion_reason", reason.isEmpty() ? RotaJson() : RotaJson(reason.toStdString())}});
        DocumentVaultStore(db).dropBytes(call.caller.orgUid, id);
    });
    return answer;
}

// Destroys a document without looking at retain_until, so it also works before the retention
// period has ended or begun. In return a reason is required, and both kinds of hold still block
// it.
HttpResponse DocumentRoutes::eraseDocument(const RotaCall &call)
{
    const QString reason = call.request.queryValue(QStringLiteral("reason")).trimmed();
    SqlDatabase &db = m_server.store().database();
    const QString id = call.param("documentId");
    RotaJson erased;
    db.transaction([&] {
        RecordStore store(db, documentKind());
        const auto document = store.get(call.caller.orgUid, id);
        if (!document)
            throw RotaRefusal(404, QStringLiteral("Document not found."));
        // Checked after the lookup, so an unknown id answers 404 even when the reason is missing
        // too.
        if (reason.isEmpty())
            throw RotaRefusal(422, QStringLiteral("A reason is required to erase a document."));
        if (reason.size() > maxReasonLength)
            throw RotaRefusal(422, QStringLiteral("The reason must be at most %1 characters.").arg(maxReasonLength));
        documentRefuseUnderHold(m_server, call.caller.orgUid, *document);
        // The row stays, as the record that the file existed and was erased; the bytes go.
        store.set(call.caller.orgUid, id,
                  RotaJson{{"deleted_at", rotaNowText().toStdString()}, {"deletion_reason", reason.toStdString()}});
        DocumentVaultStore(db).dropBytes(call.caller.orgUid, id);
        // Read again so that the answer shows the record as stored. The row was found earlier in
        // this transaction and is only updated, so the result can be dereferenced.
        erased = *store.get(call.caller.orgUid, id);
    });
    return HttpResponse::json(200, documentAnswer(erased, call.caller.orgUid));
}

HttpResponse DocumentRoutes::setDocumentHold(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    const QString id = call.param("documentId");
    RotaJson held;
    db.transaction([&] {
        RecordStore store(db, documentKind());
        if (!store.get(call.caller.orgUid, id))
            throw RotaRefusal(404, QStringLiteral("Document not found."));
        // The body is read after the document was found, so an unknown id answers 404 whatever the
        // body holds.
        const RotaJson hold = readHold(jsonObjectBody(call.request));
        // Flag and reason are written together, so lifting a hold also clears the reason it was
        // placed for.
        store.set(call.caller.orgUid, id,
                  RotaJson{{"legal_hold", hold["legal_hold"]}, {"legal_hold_reason", hold["reason"]}});
        held = *store.get(call.caller.orgUid, id);
    });
    return HttpResponse::json(200, documentAnswer(held, call.caller.orgUid));
}

// Reads or replaces the organisation-wide hold. The holds on single documents are kept apart from
// it, so lifting this one does not release a document that has a hold of its own.
HttpResponse DocumentRoutes::organisationHold(const RotaCall &call, bool write)
{
    OrganisationStore store(m_server.store().database());
    if (!write)
        return HttpResponse::json(200, store.section(call.caller.orgUid, holdSection, holdDefaults()));
    const RotaJson hold = readHold(jsonObjectBody(call.request));
    store.setSection(call.caller.orgUid, holdSection, hold);
    return HttpResponse::json(200, hold);
}

// Counts the documents in one pass, in total and by rule, then puts the rules in order for the
// answer. Days are compared as ISO text against the UK day and a horizon counted from it.
HttpResponse DocumentRoutes::retentionSchedule(const RotaCall &call)
{
    const RotaJson documents = RecordStore(m_server.store().database(), documentKind()).list(call.caller.orgUid);
    const QString today = rotaTodayUk();
    const QString horizon = QDate::fromString(today, Qt::ISODate).addDays(scheduleHorizonDays).toString(Qt::ISODate);
    struct RuleCount
    {
        qint64 documents = 0;
        qint64 dueWithinHorizon = 0;
    };
    std::map<std::string, RuleCount> byRule;
    // The map sorts by key, so the order in which rules were first met is kept separately for
    // those outside the rule table.
    std::vector<std::string> ruleOrder;
    qint64 total = 0, bytes = 0, held = 0, awaiting = 0, due = 0;
    for (const RotaJson &d : documents) {
        if (!d["deleted_at"].is_null())
            continue; // destroyed: no longer kept
        ++total;
        // A size that is not an integer adds nothing to the total, but its document is still
        // counted.
        bytes += d["size_bytes"].is_number_integer() ? d["size_bytes"].get<qint64>() : 0;
        const bool onHold = documentFlag(d, "legal_hold");
        held += onHold ? 1 : 0;
        const std::string rule = textOf(d, "retention_rule").toStdString();
        // Must come before the lookup with square brackets below, which creates the entry and
        // would make every rule look known.
        if (!byRule.count(rule))
            ruleOrder.push_back(rule);
        RuleCount &count = byRule[rule];
        ++count.documents;
        const QString until = textOf(d, "retain_until");
        // A document without an end date counts as awaiting even when it is on hold. One with a
        // date that is on hold enters neither due count, since it cannot be disposed of.
        if (until.isEmpty()) {
            ++awaiting;
        } else if (!onHold) {
            // Overdue documents count in both figures. With today the 10th and a horizon of 5
            // days, an end on the 10th raises both, one on the 12th only the horizon count, and
            // one on the 16th neither.
            due += until <= today ? 1 : 0;
            count.dueWithinHorizon += until <= horizon ? 1 : 0;
        }
    }
    // The rules in use, in the rule table's order (a rule outside it last, as first met).
    std::vector<std::string> ordered;
    // A rule without any kept document gets no row.
    for (const RetentionRule &r : documentRules())
        if (byRule.count(r.key))
            ordered.push_back(r.key);
    for (const std::string &r : ruleOrder)
        if (!documentRule(QString::fromStdString(r)))
            ordered.push_back(r);
    RotaJson rules = RotaJson::array();
    for (const std::string &key : ordered) {
        const RetentionRule *r = documentRule(QString::fromStdString(key));
        rules.push_back(RotaJson{{"rule", key},
                                 {"label", r ? r->label : key},
                                 {"basis", documentRuleBasis()},
                                 {"document_count", byRule[key].documents},
                                 {"due_within_horizon", byRule[key].dueWithinHorizon}});
    }
    RotaJson out = RotaJson::object();
    // The counts are taken against the UK calendar day, so the schedule is as of that day.
    out["as_of"] = today.toStdString();
    out["horizon_days"] = scheduleHorizonDays;
    out["total_documents"] = total;
    out["total_bytes"] = bytes;
    out["on_legal_hold"] = held;
    out["awaiting_anchor"] = awaiting;
    out["due_now"] = due;
    out["rules"] = std::move(rules);
    return HttpResponse::json(200, out);
}

HttpResponse DocumentRoutes::careRecordDisposals(const RotaCall &)
{
    // Nothing destroys a care record on this server, so the log is empty.
    return HttpResponse::json(
        200, RotaJson{{"rows", RotaJson::array()}, {"total", 0}, {"by_record_type", RotaJson::object()}});
}

} // namespace backend::rota
