// Handover notes, their summary and the document vault against the scripted server: each request's
// path, query and body as sent, the answers read through their records, and the guards on answers of
// the wrong shape.
#include "app/models/care_notes/document_records.h"
#include "app/models/care_notes/handover_note_summary.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/record_error.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_handover_notes.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/rota_api_test_support.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::httpAnswer;
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::runVoidTask;
using rotaapitest::ScriptedHttpServer;

using Json = nlohmann::ordered_json;

// A complete note with its nullable members sent as explicit null, used where a test looks mainly
// at the request. Its spelling matters: the follow-up frequency test swaps the text
// `"follow_up_frequency":null` by exact match, and QByteArray::replace changes nothing when the
// match is not found.
const QByteArray kNote =
    R"({"id":"n1","organisation_id":"o1","site_id":null,"shift_entry_id":null,"note_type":"incident",
"details":{"note_type":"incident","title":"Fall"},"author_type":"office_staff","author_id":"a1","author_name":"admin",
"client_name":null,"parent_note_id":null,"is_deleted":false,"follow_up_required":false,"follow_up_frequency":null,
"follow_up_next_due_at":null,"follow_up_status":null,"created_at":"2025-03-05T10:00:00Z","updated_at":"2025-03-05T10:00:00Z"})";

// Holds values that the reading has to settle: a fractional size_bytes, a null retention_label and
// a null legal_hold. The document list test expects 1500, an empty text and false for them.
const QByteArray kDocument =
    R"({"id":"d1","organisation_id":"o1","owner_type":"staff","owner_id":"s1","doc_type":"payslip",
"original_filename":"march.pdf","mime_type":"application/pdf","size_bytes":1500.7,"sha256":null,"uploaded_by_type":"office_staff",
"uploaded_by_id":"a1","uploaded_at":"2025-03-05T10:00:00Z","retention_rule":"nmw_pay","retention_label":null,"retain_until":null,
"legal_hold":null,"legal_hold_reason":null,"deleted_at":null})";

// An empty body gives a null Json, which is not equal to an empty object, so a test can tell
// "nothing sent" from "{}". The ordered Json type keeps members as they arrived, so comparing
// dump() with a literal also checks their order.
Json notesBody(const RecordedRequest &r)
{
    return r.body.isEmpty() ? Json() : Json::parse(r.body.toStdString());
}

class RotaApiNotesDocumentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is in place before the service is constructed and is taken away only after the
        // service has gone, so the service does not exist without one.
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        m_service = std::make_unique<RotaApiService>(m_server.baseUrl());
    }
    void TearDown() override
    {
        // Reset by hand because members are destroyed after TearDown has run; left to that, the
        // service would outlive the store removed on the next line.
        m_service.reset();
        ProtectedStore::install(nullptr);
    }

    /// Answers every request with `answer`.
    void answerAll(const QByteArray &answer)
    {
        // The lambda keeps its own copy of the answer, so temporaries can be passed in. It stays
        // in force until the next call, which is why several requests in a row can share one
        // answer.
        m_server.setResponder([answer](const RecordedRequest &) { return std::optional<QByteArray>(answer); });
    }

    // Needs at least one recorded request, so call it after a task has run.
    const RecordedRequest &last() const { return m_server.requests().last(); }

    // Declared before the service, which is built on this server's base URL, so that it is
    // destroyed after it.
    ScriptedHttpServer m_server;
    std::unique_ptr<RotaApiService> m_service;
};

// --- handover notes ------------------------------------------------------------------------------

TEST_F(RotaApiNotesDocumentsTest, NoteListQueriesInTheirOrder)
{
    RotaApiHandoverNotes api(m_service.get());
    // An empty list is enough here, as the loop looks only at the target that was sent.
    answerAll(jsonAnswer(200, "[]"));
    struct Case
    {
        std::optional<QDate> start, end;
        std::optional<QString> followUp;
        std::optional<int> limit;
        QByteArray target;
    };
    // The query order is not the argument order: follow_up_status is passed third but is written
    // before start_date. An argument that is not given leaves no empty parameter behind, and with
    // none given there is no "?" either.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/v1/ostrail/admin/handover-notes"},
        {QDate(2025, 3, 5), QDate(2025, 3, 9), std::nullopt, 20,
         "/v1/ostrail/admin/handover-notes?start_date=2025-03-05&end_date=2025-03-09&limit=20"},
        {QDate(2025, 3, 5), std::nullopt, u"active"_s, std::nullopt,
         "/v1/ostrail/admin/handover-notes?follow_up_status=active&start_date=2025-03-05"},
        {std::nullopt, std::nullopt, std::nullopt, 50, "/v1/ostrail/admin/handover-notes?limit=50"},
    };
    for (const Case &c : cases) {
        runTask(api.getHandoverNotes(c.start, c.end, c.followUp, c.limit));
        EXPECT_EQ(last().target, c.target);
    }
    // The status is 200 and the JSON is valid, so only the check on the outer shape can reject
    // this answer.
    answerAll(jsonAnswer(200, "{}"));
    try {
        runTask(api.getHandoverNotes());
        // Reached only if nothing was thrown; without it the test would pass when the guard is
        // gone.
        ADD_FAILURE() << "an object was read as a list";
    } catch (const RotaApiStateError &e) {
        EXPECT_STREQ(e.what(), "Expected a JSON array in the broker's \"handover-notes\" response, got: object");
    }
    // An array gets past the outer check, and the failure then comes from reading the element 1 as
    // a note, hence the other exception type.
    answerAll(jsonAnswer(200, "[1]"));
    EXPECT_THROW(runTask(api.getHandoverNotes()), RecordError);
}

TEST_F(RotaApiNotesDocumentsTest, NoteBodiesCarryTheKindKeyAndOnlyWhatIsGiven)
{
    RotaApiHandoverNotes api(m_service.get());
    answerAll(jsonAnswer(200, kNote));
    // The "abc" sits between two other members on purpose. The first case expects "incident" in
    // that same place, which shows that the value is overwritten where it stands and not removed
    // and appended.
    const Json details = Json::parse(R"({"title":"Fall","note_type":"abc","severity":"low"})");
    struct Case
    {
        std::function<void()> call;
        const char *method;
        const char *body;
    };
    // The kind is written into details even when these start out empty, as in the second case,
    // where the text "night_check" is sent for a type of unknown. A missing site differs by call:
    // creating leaves site_id out, while updating sends it as null. The follow-up members appear
    // only when given, and an explicit false counts as given.
    const Case cases[] = {
        {[&] { runTask(api.createHandoverNote(std::nullopt, details, HandoverNoteType::incident)); }, "POST",
         R"({"note_type":"incident","details":{"title":"Fall","note_type":"incident","severity":"low"}})"},
        {[&] {
             runTask(api.createHandoverNote(u"c1"_s, Json::object(), HandoverNoteType::unknown, u"night_check"_s, true,
                                            HandoverFollowUpFrequency::every2Days));
         },
         "POST",
         R"({"note_type":"night_check","details":{"note_type":"night_check"},"site_id":"c1","follow_up_required":true,"follow_up_frequency":"every_2_days"})"},
        {[&] { runTask(api.updateHandoverNote(std::nullopt, details, u"n 1"_s, u"health_report"_s)); }, "PATCH",
         R"({"details":{"title":"Fall","note_type":"health_report","severity":"low"},"site_id":null})"},
        {[&] { runTask(api.updateHandoverNote(u"c2"_s, details, u"n 1"_s, u"abc"_s, false)); }, "PATCH",
         R"({"details":{"title":"Fall","note_type":"abc","severity":"low"},"site_id":"c2","follow_up_required":false})"},
    };
    for (const Case &c : cases) {
        c.call();
        EXPECT_EQ(last().method, c.method);
        EXPECT_EQ(notesBody(last()).dump(), c.body);
    }
    // Still the request of the last case, whose id is "n 1". In a path the space becomes %20,
    // whereas the document queries below expect "+".
    EXPECT_EQ(last().target, "/v1/ostrail/admin/handover-notes/n%201");
    // The caller's details are not changed.
    EXPECT_EQ(details["note_type"], "abc");
    runTask(api.completeHandoverFollowUp(u"n1"_s));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/handover-notes/n1/follow-up/complete");
    // An empty object has to be sent; an empty body would come out of notesBody as null and fail
    // here.
    EXPECT_EQ(notesBody(last()), Json::object());
}

TEST_F(RotaApiNotesDocumentsTest, EveryNoteAnswerReadsAFollowUpFrequencyItDoesNotKnow)
{
    RotaApiHandoverNotes api(m_service.get());
    QByteArray note = kNote;
    // Changes only this copy; kNote stays as it is for the other tests.
    note.replace(R"("follow_up_frequency":null)", R"("follow_up_frequency":"fortnightly")");
    // The same altered note goes through each call that returns a note, so a call that read its
    // answer more strictly would show up under its own name. For the list, value(0) yields a
    // default note if the list is empty, so the id check fails instead of an index running out of
    // range.
    const struct
    {
        const char *operation;
        QByteArray answer;
        std::function<HandoverNoteModel()> call;
    } cases[] = {
        {"get", note, [&] { return runTask(api.getHandoverNote(u"n1"_s)); }},
        {"create", note,
         [&] { return runTask(api.createHandoverNote(std::nullopt, Json::object(), HandoverNoteType::incident)); }},
        {"update", note,
         [&] { return runTask(api.updateHandoverNote(std::nullopt, Json::object(), u"n1"_s, u"incident"_s)); }},
        {"complete follow-up", note, [&] { return runTask(api.completeHandoverFollowUp(u"n1"_s)); }},
        {"list", "[" + note + "]", [&] { return runTask(api.getHandoverNotes()).value(0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operation);
        answerAll(jsonAnswer(200, c.answer));
        const HandoverNoteModel read = c.call();
        EXPECT_EQ(read.id, u"n1"_s);
        // The typed value is empty because "fortnightly" matches no known frequency; the text
        // beside it keeps the server's word, so the note can still be read without losing it.
        EXPECT_EQ(read.followUpFrequency, std::nullopt);
        EXPECT_EQ(read.followUpFrequencyText, u"fortnightly"_s);
    }
}

TEST_F(RotaApiNotesDocumentsTest, SettingsPhotosAndHistoryAnswersAreGuarded)
{
    RotaApiHandoverNotes api(m_service.get());
    // The interval is the one the server stored.
    answerAll(jsonAnswer(200, R"({"periodic_entry_interval_minutes":45})"));
    // The numbers sent and answered differ so that returning the argument 30 would fail.
    EXPECT_EQ(runTask(api.updateHandoverNoteSettings(30)), 45);
    EXPECT_EQ(notesBody(last()).dump(), R"({"periodic_entry_interval_minutes":30})");
    // A missing interval and one given as text are both refused: "45" is not converted to 45.
    for (const QByteArray &bad : {QByteArray(R"({})"), QByteArray(R"({"periodic_entry_interval_minutes":"45"})")}) {
        answerAll(jsonAnswer(200, bad));
        EXPECT_THROW(runTask(api.getHandoverNoteSettings()), RecordError) << bad.constData();
    }
    // Here the outer shape is already wrong, so the error is the state error that names the
    // operation, not one about a member.
    answerAll(jsonAnswer(200, "[]"));
    try {
        runTask(api.getHandoverNoteSettings());
        ADD_FAILURE() << "a list was read as settings";
    } catch (const RotaApiStateError &e) {
        EXPECT_STREQ(e.what(),
                     "Expected a JSON object in the broker's \"get handover note settings\" response, got: array");
    }
    // A photo of no bytes with status 200 is a valid answer and comes back empty, not as an error.
    answerAll(httpAnswer(200, QByteArray(), {{"Content-Type", "image/jpeg"}}));
    EXPECT_TRUE(runTask(api.getHandoverNotePhotoBytes(u"n1"_s, u"p/1"_s)).isEmpty());
    // The slash inside the photo id is sent as %2F; sent as it is, it would split the id into two
    // path segments.
    EXPECT_EQ(last().target, "/v1/ostrail/admin/handover-notes/n1/photos/p%2F1/file");
    answerAll(jsonAnswer(200, "{}"));
    try {
        runTask(api.getHandoverNoteAuditLog(u"n1"_s));
        ADD_FAILURE() << "an object was read as a list";
    } catch (const RotaApiStateError &e) {
        EXPECT_STREQ(e.what(),
                     "Expected a JSON array in the broker's \"handover note audit log\" response, got: object");
    }
}

TEST_F(RotaApiNotesDocumentsTest, ASummaryAsksForOnlyWhatIsGivenAndARefusalComesBackAsItCame)
{
    RotaApiHandoverNotes api(m_service.get());
    // The summary is null and no aiModel is given, yet the answer is valid: the counts and the
    // time still have to be read. All the cases below share it, as they differ only in what they
    // ask for.
    const QByteArray summary = R"({"summary":null,"note_count":3,"total_matching":12,"truncated":true,
"scope_description":"Rose House, 1 to 7 March","generated_at":"2025-03-07T18:00:00Z"})";
    answerAll(jsonAnswer(200, summary));
    struct Case
    {
        std::optional<QString> shift, client;
        std::optional<QDate> start, end;
        const char *body;
    };
    // The second argument goes out as site_id, and dates are written as year-month-day. With
    // nothing given the body is still an object, "{}".
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "{}"},
        {u"e1"_s, std::nullopt, std::nullopt, std::nullopt, R"({"shift_entry_id":"e1"})"},
        {std::nullopt, u"c1"_s, QDate(2025, 3, 1), QDate(2025, 3, 7),
         R"({"site_id":"c1","start_date":"2025-03-01","end_date":"2025-03-07"})"},
    };
    for (const Case &c : cases) {
        const HandoverNoteSummary got = runTask(api.summarizeHandoverNotes(c.shift, c.client, c.start, c.end));
        EXPECT_EQ(last().target, "/v1/ostrail/admin/handover-notes/summarize");
        EXPECT_EQ(notesBody(last()).dump(), c.body);
        EXPECT_FALSE(got.summary);
        EXPECT_EQ(got.noteCount, 3);
        EXPECT_TRUE(got.truncated);
        // The trailing Z has to be read as UTC; taken as local time, 18:00 would be another
        // instant on a machine outside UTC.
        EXPECT_EQ(got.generatedAt, QDateTime(QDate(2025, 3, 7), QTime(18, 0), Qt::UTC));
        EXPECT_FALSE(got.aiModel);
    }
    // A server without a summary writer refuses; the refusal is what the caller gets, never a summary.
    answerAll(
        jsonAnswer(503, R"({"detail":"No summary writer is connected to this server; no note left the machine."})"));
    // A refusal by status arrives as a different type from the shape errors above, with the code
    // and the server's "detail" text kept apart for the caller.
    try {
        runTask(api.summarizeHandoverNotes());
        ADD_FAILURE() << "a refusal was read as a summary";
    } catch (const RotaApiException &e) {
        EXPECT_EQ(e.statusCode(), 503);
        EXPECT_EQ(e.detail(), u"No summary writer is connected to this server; no note left the machine."_s);
    }
    // In turn: no generated_at, a fractional note_count, a time that cannot be parsed, and a
    // number as the summary. A null summary is accepted above, so the last case shows that a value
    // of the wrong type is not treated as null.
    for (
        const char *bad :
        {R"({"note_count":3,"total_matching":12,"truncated":true,"scope_description":"x"})",
         R"({"note_count":3.5,"total_matching":12,"truncated":true,"scope_description":"x","generated_at":"2025-03-07T18:00:00Z"})",
         R"({"note_count":3,"total_matching":12,"truncated":true,"scope_description":"x","generated_at":"soon"})",
         R"({"summary":7,"note_count":3,"total_matching":12,"truncated":true,"scope_description":"x","generated_at":"2025-03-07T18:00:00Z"})"}) {
        answerAll(jsonAnswer(200, bad));
        EXPECT_THROW(runTask(api.summarizeHandoverNotes()), RecordError) << bad;
    }
}

// --- documents -------------------------------------------------------------------------------------

TEST_F(RotaApiNotesDocumentsTest, DocumentPathsAndQueriesAsSent)
{
    RotaApiDocuments api(m_service.get());
    answerAll(jsonAnswer(200, "[" + kDocument + "]"));
    const QList<DocumentModel> all = runTask(api.getDocuments());
    EXPECT_EQ(last().target, "/v1/ostrail/admin/documents");
    // Asserted, not just expected, because the lines below index the first element.
    ASSERT_EQ(all.size(), 1);
    // The 1500.7 in the answer is cut, not rounded, which would give 1501. A note_count of 3.5 is
    // refused in the summary test, so the two records treat fractions differently.
    EXPECT_EQ(all[0].sizeBytes, 1500);
    EXPECT_EQ(all[0].retentionLabel, QString());
    EXPECT_FALSE(all[0].legalHold);
    runTask(api.getDocuments(u"staff"_s, u"s 1&2"_s));
    // In a query the space becomes "+" and the ampersand %26; left as it is, the ampersand would
    // end owner_id at "s 1" and start another parameter.
    EXPECT_EQ(last().target, "/v1/ostrail/admin/documents?owner_type=staff&owner_id=s+1%262");

    // Both deletions return nothing, so an answer with no body must count as success.
    answerAll(httpAnswer(204));
    struct Case
    {
        std::function<void()> call;
        QByteArray target;
    };
    // The first call gives no reason, yet the default "Retention period expired" is sent. Disposal
    // addresses the document itself and erasure a path below it, with DELETE for both.
    const Case cases[] = {
        {[&] { runVoidTask(api.disposeDocument(u"d/1"_s)); },
         "/v1/ostrail/admin/documents/d%2F1?reason=Retention+period+expired"},
        {[&] { runVoidTask(api.eraseDocument(u"d1"_s, u"Asked by the worker & HR"_s)); },
         "/v1/ostrail/admin/documents/d1/erase?reason=Asked+by+the+worker+%26+HR"},
    };
    for (const Case &c : cases) {
        c.call();
        EXPECT_EQ(last().method, "DELETE");
        EXPECT_EQ(last().target, c.target);
    }

    answerAll(jsonAnswer(200, "{}"));
    try {
        runTask(api.getDocuments());
        ADD_FAILURE() << "an object was read as a list";
    } catch (const RotaApiStateError &e) {
        EXPECT_STREQ(e.what(), "Expected a JSON array in the broker's \"documents\" response, got: object");
    }
    // One bad document fails the whole list.
    answerAll(jsonAnswer(200, "[" + kDocument + R"(,{"id":"d2"}])"));
    // The first document is complete and the second has only an id, so the error must come from
    // the second, and the first is not handed back on its own.
    EXPECT_THROW(runTask(api.getDocuments()), RecordTypeError);
}

TEST_F(RotaApiNotesDocumentsTest, AnUploadSendsItsFieldsInOrderThenTheFile)
{
    RotaApiDocuments api(m_service.get());
    answerAll(jsonAnswer(201, kDocument));
    // The arguments are not in the order of the form: owner type and owner id come late in the
    // call but are the first two fields in the body.
    const DocumentModel stored = runTask(api.uploadDocument(u"payslip"_s, "%PDF bytes", u"march.pdf"_s,
                                                            u"application/pdf"_s, u"s1"_s, u"staff"_s, u"nmw_pay"_s));
    EXPECT_EQ(stored.id, u"d1"_s);
    EXPECT_EQ(last().target, "/v1/ostrail/admin/documents");
    EXPECT_TRUE(last().header("Content-Type").startsWith("multipart/form-data"));
    const QByteArray &body = last().body;
    // Each search starts where the previous text was found, so the loop checks the order of the
    // parts as well as their presence. After a miss the position stays put, and the remaining
    // parts are still checked.
    qsizetype at = 0;
    for (const QByteArray &expected :
         {QByteArray("name=\"owner_type\"\r\n\r\nstaff"), QByteArray("name=\"owner_id\"\r\n\r\ns1"),
          QByteArray("name=\"doc_type\"\r\n\r\npayslip"), QByteArray("name=\"retention_rule\"\r\n\r\nnmw_pay"),
          QByteArray("name=\"file\"; filename=\"march.pdf\""), QByteArray("%PDF bytes")}) {
        const qsizetype found = body.indexOf(expected, at);
        EXPECT_GE(found, 0) << expected.constData();
        at = found < 0 ? at : found;
    }
    // A malformed content type stops the upload before anything is sent.
    const qsizetype sent = m_server.requests().size();
    EXPECT_THROW(
        runTask(api.uploadDocument(u"payslip"_s, "x", u"a.pdf"_s, u"not a type"_s, u"s1"_s, u"staff"_s, u"nmw_pay"_s)),
        RecordFormatError);
    EXPECT_EQ(m_server.requests().size(), sent);
}

TEST_F(RotaApiNotesDocumentsTest, HoldsSendBothMembersAndReadThePair)
{
    RotaApiDocuments api(m_service.get());
    answerAll(jsonAnswer(200, kDocument));
    runTask(api.setDocumentLegalHold(u"d1"_s, true, u"Tribunal"_s));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/documents/d1/legal-hold");
    EXPECT_EQ(notesBody(last()).dump(), R"({"legal_hold":true,"reason":"Tribunal"})");
    runTask(api.setDocumentLegalHold(u"d1"_s, false, std::nullopt));
    // Without a reason the member is sent as null, not left out as the optional members of a new
    // note are.
    EXPECT_EQ(notesBody(last()).dump(), R"({"legal_hold":false,"reason":null})");

    struct Case
    {
        const char *answer;
        std::optional<OrgLegalHold> pair; ///< none: a type error
    };
    // Missing and null members both mean no hold and no reason. A member of another type is an
    // error: "yes" is not taken as true, nor 5 as a text.
    const Case cases[] = {
        {R"({"legal_hold":true,"reason":"Inquiry"})", OrgLegalHold{true, u"Inquiry"_s}},
        {R"({})", OrgLegalHold{false, std::nullopt}},
        {R"({"legal_hold":null,"reason":null})", OrgLegalHold{false, std::nullopt}},
        {R"({"legal_hold":"yes"})", std::nullopt},
        {R"({"legal_hold":true,"reason":5})", std::nullopt},
    };
    for (const Case &c : cases) {
        answerAll(jsonAnswer(200, c.answer));
        if (c.pair) {
            EXPECT_EQ(runTask(api.getOrgLegalHold()), *c.pair) << c.answer;
        } else {
            EXPECT_THROW(runTask(api.getOrgLegalHold()), RecordTypeError) << c.answer;
        }
    }
    // The hold for the whole organisation uses a path without a document id, but its body has the
    // same two members as the hold on one document.
    answerAll(jsonAnswer(200, R"({"legal_hold":false,"reason":null})"));
    runTask(api.setOrgLegalHold(false, std::nullopt));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/documents/legal-hold");
    EXPECT_EQ(notesBody(last()).dump(), R"({"legal_hold":false,"reason":null})");
}

TEST_F(RotaApiNotesDocumentsTest, ScheduleAndDisposalLogAnswers)
{
    RotaApiDocuments api(m_service.get());
    // The server may write whole numbers with a fraction part: 90.0 and 12.0 have to arrive as the
    // integers 90 and 12.
    answerAll(jsonAnswer(
        200, R"({"as_of":"2025-03-05","horizon_days":90.0,"total_documents":12.0,"total_bytes":3000,"on_legal_hold":1,
"awaiting_anchor":12,"due_now":0,"rules":[{"rule":"nmw_pay","label":"Pay","basis":"Statute","document_count":2,"due_within_horizon":0}]})"));
    const RetentionSchedule schedule = runTask(api.getRetentionSchedule());
    EXPECT_EQ(last().target, "/v1/ostrail/admin/retention/schedule");
    EXPECT_EQ(schedule.totalDocuments, 12);
    EXPECT_EQ(schedule.horizonDays, 90);
    ASSERT_EQ(schedule.rules.size(), 1);
    EXPECT_FALSE(schedule.rules[0].isStatutory()); // "Statute" is not "statute"

    answerAll(jsonAnswer(200, R"({"rows":[{"id":"x1","record_type":"handover_note","record_id":"n1","client_id":null,
"record_dated":"not a date","disposed_at":"2025-03-01T09:00:00Z","disposal_reason":"organisation_deleted"}],
"by_record_type":{"handover_note":1.0}})"));
    const CareRecordDisposalReport report = runTask(api.getCareRecordDisposals());
    EXPECT_EQ(last().target, "/v1/ostrail/admin/data-protection/care-record-disposals");
    ASSERT_EQ(report.rows.size(), 1);
    // An unreadable date leaves this field empty and keeps the row, unlike the summary's
    // generated_at, where "soon" fails the whole answer.
    EXPECT_FALSE(report.rows[0].recordDated);
    EXPECT_EQ(report.total, 1); // no "total": the rows received
    // The counts are read into a list of pairs, here one pair, with 1.0 read as the integer 1.
    EXPECT_EQ(report.byRecordType, (QList<QPair<QString, qint64>>{{u"handover_note"_s, 1}}));
    answerAll(jsonAnswer(200, "[]"));
    try {
        runTask(api.getCareRecordDisposals());
        ADD_FAILURE() << "a list was read as the log";
    } catch (const RotaApiStateError &e) {
        EXPECT_STREQ(e.what(), "Expected a JSON object in the broker's \"care record disposals\" response, got: array");
    }
}

} // namespace TAVRIN_UNIT
} // namespace
