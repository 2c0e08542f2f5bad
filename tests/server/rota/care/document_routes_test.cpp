// The document vault on the rota server: uploads filed under the organisation's own staff, bounded in
// size; holds on a document and on the organisation that stop disposal and erasure; erasure that keeps
// the row and drops the bytes; disposal only once a retention period has run; the schedule's counts and
// the empty disposal log.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/data_protection_models.h"
#include "server/rota/care/document_routes.h"
#include "server/rota/care/document_vault_store.h"
#include "server/rota/record_store.h"

#include <nlohmann/json.hpp>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// One text part of the form. The value is a std::string so that a test can send an overlong one.
struct FormField
{
    const char *name;
    std::string value;
};

// The tests act through HTTP but look for the bytes directly in the vault's store, because an
// erased document is still listed and the listing alone would not show that its content is gone.
class DocumentRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    /// A multipart upload: the text fields, then (when `withFile`) the file part "file".
    Reply upload(const QString &token, const std::vector<FormField> &fields, const QByteArray &bytes,
                 const QByteArray &fileName = "evidence.pdf", bool withFile = true)
    {
        // The header below must carry exactly this text, while each delimiter in the body puts two
        // more dashes before it. It must not occur inside the uploaded bytes.
        const QByteArray boundary = "----tavrin-test-boundary";
        QByteArray body;
        // The empty line ends the part's headers. The line break after the value belongs to the
        // next delimiter, so it adds nothing to the value's length.
        for (const FormField &f : fields)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.name + "\"\r\n\r\n"
                    + QByteArray::fromStdString(f.value) + "\r\n";
        // The part is declared application/pdf whatever the bytes are, which lets a test send
        // content that contradicts its type. The file name is placed between quotes unescaped, so
        // it must not hold a literal quote.
        if (withFile)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName
                    + "\"\r\nContent-Type: application/pdf\r\n\r\n" + bytes + "\r\n";
        // The two dashes after the boundary close the form.
        body += "--" + boundary + "--\r\n";
        // The full path is written out for send(), while the paths given to api() begin at /admin.
        return send("POST", QStringLiteral("/v1/ostrail/admin/documents"), body,
                    {{"Content-Type", "multipart/form-data; boundary=" + boundary},
                     {"Authorization", "Bearer " + token.toLatin1()}});
    }

    // The defaults form an acceptable upload, so a refusal can be traced to the one argument a
    // test changes.
    std::vector<FormField> staffFields(const std::string &staffId, const char *docType = "contract",
                                       const char *rule = "general_hr")
    {
        return {{"owner_type", "staff"}, {"owner_id", staffId}, {"doc_type", docType}, {"retention_rule", rule}};
    }

    // Looks only under this organisation, whose id in the vault is its owner's uid.
    bool hasBytes(const std::string &documentId)
    {
        return backend::rota::DocumentVaultStore(m_rota->store().database())
            .hasBytes(m_org.owner.uid, QString::fromStdString(documentId));
    }

    // Needs the answer to a successful upload, since the id is read from it. The hold and erase
    // paths are built by appending to this one.
    QString one(const Reply &made) const { return QStringLiteral("/admin/documents/") + seg(made.json["id"]); }
};

// The order matters: each hold is lifted before the next step, and the erasure comes last because
// it cannot be repeated or undone.
TEST_F(DocumentRoutesTest, ADocumentHeldRefusedReleasedAndErased)
{
    const std::string staff = resolveStaff(m_org, "emp-1");
    const Reply made = upload(m_org.token, staffFields(staff), "%PDF-1.4 contract");
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    // Reading the answer through the app's own model checks that the keys the server writes are
    // the ones the app reads.
    const DocumentModel document = DocumentModel::fromJson(made.json);
    EXPECT_EQ(document.organisationId, m_org.owner.uid);
    EXPECT_EQ(document.ownerId, QString::fromStdString(staff));
    EXPECT_EQ(document.originalFilename, QStringLiteral("evidence.pdf"));
    EXPECT_EQ(document.mimeType, QStringLiteral("application/pdf"));
    // "%PDF-1.4" is 8 bytes, the space 1 and "contract" 8, which makes 17.
    EXPECT_EQ(document.sizeBytes, 17);
    // A SHA-256 digest is 32 bytes, so 64 characters in hex.
    EXPECT_EQ(document.sha256->size(), 64);
    EXPECT_EQ(document.retentionLabel, QStringLiteral("General HR records"));
    EXPECT_FALSE(document.retainUntil); // no retention period is set here
    EXPECT_FALSE(document.isDisposable());
    // Checked before anything is removed, so that the later false means the bytes were dropped and
    // not that they were never stored.
    EXPECT_TRUE(hasBytes(made.json["id"]));

    const QString path = one(made);
    EXPECT_EQ(
        api("GET", QStringLiteral("/admin/documents?owner_type=staff&owner_id=") + seg(staff), m_org.token).json.size(),
        1u);
    EXPECT_EQ(
        api("GET", QStringLiteral("/admin/documents?owner_type=staff&owner_id=someone-else"), m_org.token).json.size(),
        0u);

    // A plain DELETE is a disposal and depends on the retention date, while /erase does not. No
    // date is set, so the disposal is refused because the period has not begun. The plus signs in
    // the query stand for spaces.
    const Reply early = api("DELETE", path + QStringLiteral("?reason=Retention+period+expired"), m_org.token);
    EXPECT_EQ(early.status, 409);
    EXPECT_NE(early.json.value("detail", std::string()).find("has not started"), std::string::npos)
        << early.body.toStdString();

    // A hold needs a reason; under it neither disposal nor erasure goes ahead.
    EXPECT_EQ(
        api("POST", path + QStringLiteral("/legal-hold"), m_org.token, Json{{"legal_hold", true}, {"reason", " "}})
            .status,
        422);
    const Reply held = api("POST", path + QStringLiteral("/legal-hold"), m_org.token,
                           Json{{"legal_hold", true}, {"reason", "Tribunal claim"}});
    ASSERT_EQ(held.status, 200) << held.body.toStdString();
    EXPECT_TRUE(DocumentModel::fromJson(held.json).legalHold);
    EXPECT_EQ(held.json["legal_hold_reason"], "Tribunal claim");
    // The hold is the only obstacle: the same request succeeds further down with the retention
    // period still not started.
    const Reply refused = api("DELETE", path + QStringLiteral("/erase?reason=Asked+by+the+worker"), m_org.token);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.json["detail"], "This document is under legal hold, so it cannot be disposed of or erased.");
    // Releasing needs no reason, and it clears the one stored with the hold.
    const Reply released = api("POST", path + QStringLiteral("/legal-hold"), m_org.token,
                               Json{{"legal_hold", false}, {"reason", nullptr}});
    EXPECT_FALSE(released.json["legal_hold"].get<bool>());
    EXPECT_TRUE(released.json["legal_hold_reason"].is_null());

    // The organisation's hold stops it as well, until lifted.
    const QString orgHold = QStringLiteral("/admin/documents/legal-hold");
    // Before anyone has set it, the organisation's hold reads as off with no reason.
    EXPECT_EQ(api("GET", orgHold, m_org.token).json, (Json{{"legal_hold", false}, {"reason", nullptr}}));
    EXPECT_EQ(api("POST", orgHold, m_org.token, Json{{"legal_hold", true}, {"reason", "Inquiry"}}).json["legal_hold"],
              true);
    // The document's own hold is already released, so this refusal can come only from the
    // organisation's, and its text says so.
    EXPECT_EQ(api("DELETE", path + QStringLiteral("/erase?reason=x"), m_org.token).json["detail"],
              "The organisation's documents are under legal hold, so none can be disposed of or erased.");
    EXPECT_EQ(api("POST", orgHold, m_org.token, Json{{"legal_hold", false}, {"reason", nullptr}}).json,
              (Json{{"legal_hold", false}, {"reason", nullptr}}));
    // Three DELETE requests have been refused by now, and none touched the bytes.
    EXPECT_TRUE(hasBytes(made.json["id"]));

    // Erasure needs a reason; it keeps the row as the record of the file and drops the bytes.
    EXPECT_EQ(api("DELETE", path + QStringLiteral("/erase?reason=+"), m_org.token).status, 422);
    const Reply erased = api("DELETE", path + QStringLiteral("/erase?reason=Asked+by+the+worker"), m_org.token);
    ASSERT_EQ(erased.status, 200) << erased.body.toStdString();
    EXPECT_TRUE(DocumentModel::fromJson(erased.json).deletedAt.has_value());
    EXPECT_FALSE(hasBytes(made.json["id"]));
    // The unfiltered list still holds the erased document, marked by its deletion time.
    const Reply listed = api("GET", QStringLiteral("/admin/documents"), m_org.token);
    ASSERT_EQ(listed.json.size(), 1u);
    EXPECT_FALSE(listed.json[0]["deleted_at"].is_null());
    // A second erasure is a conflict rather than a 404, because the row is still there.
    EXPECT_EQ(api("DELETE", path + QStringLiteral("/erase?reason=again"), m_org.token).status, 409);
}

TEST_F(DocumentRoutesTest, UploadsAreRefusedNamingWhatIsWrong)
{
    const std::string staff = resolveStaff(m_org, "emp-1");
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    // A real id in the other organisation. It must get the same 404 as "nobody", so the answer
    // does not reveal that it exists.
    const std::string theirStaff = resolveStaff(other, "emp-9");
    struct Case
    {
        std::vector<FormField> fields;
        QByteArray bytes;
        bool withFile;
        int status;
        // Null for the 404 and 413 cases, where no field is checked.
        const char *key; ///< the key a 422 names
    };
    // Starts with the PDF marker, so the content check passes and the form fields decide the
    // outcome.
    const QByteArray pdf = "%PDF-1.7 x";
    // Most rows alter one thing in an acceptable upload. An owner type that is not accepted gives
    // 422, while an accepted type with an unknown id gives 404. The last row is oversized and is
    // not a PDF either, yet it must answer 413, so the size decides before the content.
    const Case cases[] = {
        // An owner outside the organisation is not found, as one that does not exist.
        {staffFields(theirStaff), pdf, true, 404, nullptr},
        {staffFields("nobody"), pdf, true, 404, nullptr},
        {{{"owner_type", "client"}, {"owner_id", staff}, {"doc_type", "contract"}, {"retention_rule", "general_hr"}},
         pdf,
         true,
         422,
         "owner_type"},
        {{{"owner_type", "right_to_work_check"},
          {"owner_id", "no-such-check"},
          {"doc_type", "rtw_evidence"},
          {"retention_rule", "rtw_check"}},
         pdf,
         true,
         404,
         nullptr},
        {staffFields(staff, "Contract!"), pdf, true, 422, "doc_type"},
        {staffFields(staff, "unheard_of"), pdf, true, 422, "doc_type"},
        {staffFields(staff, "contract", "forever"), pdf, true, 422, "retention_rule"},
        {{{"owner_type", "staff"}, {"owner_id", staff}, {"doc_type", "contract"}}, pdf, true, 422, "retention_rule"},
        {staffFields(std::string(1001, 'x')), pdf, true, 422, "form"},
        {staffFields(staff), "", true, 422, "file"},
        {staffFields(staff), pdf, false, 422, "file"},
        // Declared a PDF, but its bytes are not one.
        {staffFields(staff), "MZ\x90 not a pdf", true, 422, "file"},
        {staffFields(staff), "\x89PNG\r\n\x1A\n", true, 422, "file"},
        {staffFields(staff), QByteArray(backend::rota::DocumentRoutes::maxDocumentBytes + 1, 'a'), true, 413, nullptr},
    };
    for (const Case &c : cases) {
        const Reply r = upload(m_org.token, c.fields, c.bytes, "a.pdf", c.withFile);
        EXPECT_EQ(r.status, c.status) << r.body.toStdString().substr(0, 300);
        // The second element of "loc" is the field's name. The shape is tested first because a
        // refusal may carry plain text as its detail; the branch below then turns a missing field
        // name into a failure instead of letting it pass unnoticed.
        if (c.key && r.json.contains("detail") && r.json["detail"].is_array()) {
            EXPECT_EQ(r.json["detail"][0]["loc"][1], c.key) << r.body.toStdString();
        } else if (c.key) {
            ADD_FAILURE() << "no key named: " << r.body.toStdString();
        }
    }
    // The limit and the file's size to one decimal, the size rounded up (never reading as the limit).
    for (const auto &[size, text] : {std::pair{10'484'764, "10.5"}, std::pair{10'000'001, "10.1"}}) {
        // The marker takes 5 bytes, so the file is exactly "size" bytes long. A megabyte is
        // 1,000,000 bytes here: 10,484,764 reads as 10.5, and 10,000,001 as 10.1, where ordinary
        // rounding would give 10.0 and seem to equal the limit.
        const Reply large = upload(m_org.token, staffFields(staff), "%PDF-" + QByteArray(size - 5, 'a'));
        EXPECT_EQ(large.status, 413);
        EXPECT_EQ(large.json["detail"],
                  std::string("A document can be at most 10.0 MB; this file is ") + text + " MB.");
    }
    // A body that is not multipart form data.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/documents"), m_org.token, Json{{"owner_type", "staff"}}).status, 422);
    // A file name is kept as a plain base name: its last path segment, without control, format, quote or
    // path characters and undecodable bytes (the stored file has its own id).
    const struct
    {
        // Raw bytes, since a sent name need not be valid UTF-8. Some literals below are split in
        // two because a hex escape takes in every hex digit that follows: unsplit, "\xAE" would
        // swallow the "fd" of "fdp".
        QByteArray sent;
        // Null when nothing usable is left, as for "../"; the upload is accepted all the same.
        // Both kinds of slash separate segments, so "..\..\etc/passwd" becomes "passwd", and %22
        // is treated as a quote and dropped.
        Json kept;
    } names[] = {
        {"..\\..\\etc/passwd", "passwd"},
        {"/etc/shadow", "shadow"},
        {"C:\\Users\\a\\scan.pdf", "scan.pdf"},
        {"../", nullptr},
        {"..", nullptr},
        {"esc\x1B[31mred.pdf", "esc[31mred.pdf"},
        {"a%22quoted%22.pdf", "aquoted.pdf"},
        {"what?<*>|.pdf", "what.pdf"},
        {"invoice\xE2\x80\xAE"
         "fdp.exe",
         "invoicefdp.exe"},
        {"bad\xFF\xFE"
         "bytes.pdf",
         "badbytes.pdf"},
        {"tab\there.pdf", "tabhere.pdf"},
    };
    // Counts the accepted uploads for the check at the end of the test.
    int kept = 0;
    for (const auto &n : names) {
        const Reply named = upload(m_org.token, staffFields(staff), pdf, n.sent);
        ASSERT_EQ(named.status, 201) << n.sent.toStdString() << " " << named.body.toStdString();
        EXPECT_EQ(named.json["original_filename"], n.kept) << n.sent.toStdString();
        ++kept;
    }
    // Two file parts: which one is meant cannot be told, so neither is taken.
    {
        // Built by hand because upload() writes at most one file part.
        const QByteArray boundary = "----tavrin-test-boundary";
        QByteArray body;
        for (const FormField &f : staffFields(staff))
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.name + "\"\r\n\r\n"
                    + QByteArray::fromStdString(f.value) + "\r\n";
        // Both parts are acceptable on their own, so only their number is wrong.
        for (const char *file : {"a.pdf", "b.pdf"})
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + file
                    + "\"\r\nContent-Type: application/pdf\r\n\r\n" + pdf + "\r\n";
        body += "--" + boundary + "--\r\n";
        const Reply two = send("POST", QStringLiteral("/v1/ostrail/admin/documents"), body,
                               {{"Content-Type", "multipart/form-data; boundary=" + boundary},
                                {"Authorization", "Bearer " + m_org.token.toLatin1()}});
        EXPECT_EQ(two.status, 422) << two.body.toStdString();
        EXPECT_EQ(two.json["detail"][0]["loc"][1], "file") << two.body.toStdString();
    }
    // Nothing refused was kept.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/documents"), m_org.token).json.size(), size_t(kept));
}

TEST_F(DocumentRoutesTest, DisposalWaitsForTheRetentionDateAndTheScheduleCountsWhatIsKept)
{
    const std::string staff = resolveStaff(m_org, "emp-1");
    // The three files are 5, 5 and 7 bytes, which gives the 17 expected in the schedule. The
    // payslip falls under its own rule, and the other two share general_hr.
    const Reply payslip = upload(m_org.token, staffFields(staff, "payslip", "nmw_pay"), "%PDF-");
    const Reply contract = upload(m_org.token, staffFields(staff), "%PDF-");
    const Reply reference = upload(m_org.token, staffFields(staff, "reference"), "%PDF-1.");
    ASSERT_EQ(reference.status, 201);
    ASSERT_EQ(api("POST", one(reference) + QStringLiteral("/legal-hold"), m_org.token,
                  Json{{"legal_hold", true}, {"reason", "Claim"}})
                  .status,
              200);

    // No route sets a retention date here; set two by hand to see disposal follow them.
    backend::rota::RecordStore store(m_rota->store().database(), backend::rota::documentKind());
    // The server's own notion of today is used rather than the machine's local date, so both sides
    // agree on which day is due.
    const QString today = backend::rota::rotaTodayUk();
    const QDate day = QDate::fromString(today, Qt::ISODate);
    // The payslip becomes due in ten days and the contract today. The reference gets no date at
    // all.
    store.set(m_org.owner.uid, QString::fromStdString(payslip.json["id"]),
              Json{{"retain_until", day.addDays(10).toString(Qt::ISODate).toStdString()}});
    store.set(m_org.owner.uid, QString::fromStdString(contract.json["id"]),
              Json{{"retain_until", today.toStdString()}});

    Reply schedule = api("GET", QStringLiteral("/admin/retention/schedule"), m_org.token);
    ASSERT_EQ(schedule.status, 200) << schedule.body.toStdString();
    RetentionSchedule s = RetentionSchedule::fromJson(schedule.json);
    EXPECT_EQ(s.totalDocuments, 3);
    EXPECT_EQ(s.totalBytes, 17);
    // The reference counts twice: it is the one on hold and also the one awaiting a date. The
    // contract is the one due now, so a document is due on its retention date itself and not only
    // the day after.
    EXPECT_EQ(s.onLegalHold, 1);
    EXPECT_EQ(s.awaitingAnchor, 1);
    EXPECT_EQ(s.dueNow, 1);
    ASSERT_EQ(s.rules.size(), 2);
    EXPECT_EQ(s.rules[0].rule, QStringLiteral("nmw_pay"));
    // The payslip's ten days fall within the schedule's horizon, though it is not due yet.
    EXPECT_EQ(s.rules[0].dueWithinHorizon, 1);
    EXPECT_EQ(s.rules[1].rule, QStringLiteral("general_hr"));
    EXPECT_EQ(s.rules[1].documentCount, 2);
    EXPECT_FALSE(s.rules[1].isStatutory());

    // A date is set but lies ahead, so the refusal names it instead of saying that the period has
    // not started.
    const Reply kept = api("DELETE", one(payslip) + QStringLiteral("?reason=Retention+period+expired"), m_org.token);
    EXPECT_EQ(kept.status, 409);
    EXPECT_NE(kept.json.value("detail", std::string()).find("must be kept until"), std::string::npos);
    EXPECT_EQ(api("DELETE", one(contract) + QStringLiteral("?reason=Retention+period+expired"), m_org.token).status,
              204);
    EXPECT_FALSE(hasBytes(contract.json["id"]));
    // The disposed document still has its row, so a repeat is a conflict and not a 404.
    EXPECT_EQ(api("DELETE", one(contract) + QStringLiteral("?reason=Retention+period+expired"), m_org.token).status,
              409);

    // Unlike the document list, which kept the erased row in the first test, the schedule no
    // longer counts a disposed document. The payslip and the reference remain, and neither is due.
    s = RetentionSchedule::fromJson(api("GET", QStringLiteral("/admin/retention/schedule"), m_org.token).json);
    EXPECT_EQ(s.totalDocuments, 2);
    EXPECT_EQ(s.dueNow, 0);

    // Nothing destroys a care record here: the log is empty.
    const Reply log = api("GET", QStringLiteral("/admin/data-protection/care-record-disposals"), m_org.token);
    // The contract disposed of above does not appear here: this log covers care records, not
    // documents from the vault.
    const CareRecordDisposalReport report = CareRecordDisposalReport::fromJson(log.json);
    EXPECT_TRUE(report.rows.isEmpty());
    EXPECT_EQ(report.total, 0);
}

} // namespace TAVRIN_UNIT
} // namespace
