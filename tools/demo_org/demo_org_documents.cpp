// The demo organisation's staff-file documents and its own note type: a care worker's file with a contract,
// a DBS certificate held for a tribunal claim, a payslip whose retention date has come and a photographed
// reference; and a night check type of the organisation's own with three fields.
#include "tools/demo_org/demo_org.h"

#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/document_records.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_tasks.h"
#include "server/rota/care/document_routes.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"

#include <QDate>

#include <algorithm>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

/// A small file that begins as its kind does; the rest is filler text.
QByteArray documentsDemoBytes(const QByteArray &head, int size)
{
    QByteArray bytes = head;
    while (bytes.size() < size)
        bytes += " demo organisation file ";
    return bytes.left(size);
}

} // namespace

QCoro::Task<void> seedDocuments(DemoContext &ctx)
{
    if (ctx.staff.isEmpty())
        co_return;
    RotaApiDocuments &documents = RotaApiDocuments::instance();
    // The staff member with the lowest id, the one the documents pictures open.
    const auto first = std::min_element(ctx.staff.cbegin(), ctx.staff.cend(),
                                        [](const EmployeeModel &a, const EmployeeModel &b) { return a.id() < b.id(); });
    const QString owner = RotaApiService::instance().brokerStaffId(first->id());
    const QByteArray pdf(QByteArrayLiteral("%PDF-1.7\n"));
    const QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);

    co_await documents.uploadDocument(u"contract"_s, documentsDemoBytes(pdf, 184'000),
                                      u"Written statement of particulars.pdf"_s, u"application/pdf"_s, owner,
                                      u"staff"_s, u"general_hr"_s);
    const DocumentModel dbs = co_await documents.uploadDocument(u"dbs_certificate"_s, documentsDemoBytes(pdf, 96'500),
                                                                u"Enhanced DBS certificate.pdf"_s, u"application/pdf"_s,
                                                                owner, u"staff"_s, u"general_hr"_s);
    co_await documents.setDocumentLegalHold(dbs.id, true, u"Employment tribunal ET/2041/26"_s);
    const DocumentModel payslip =
        co_await documents.uploadDocument(u"payslip"_s, documentsDemoBytes(pdf, 41'200), u"Payslip March.pdf"_s,
                                          u"application/pdf"_s, owner, u"staff"_s, u"nmw_pay"_s);
    co_await documents.uploadDocument(u"reference"_s, documentsDemoBytes(jpeg, 1'350'000),
                                      u"Reference from previous employer.jpg"_s, u"image/jpeg"_s, owner, u"staff"_s,
                                      u"general_hr"_s);
    // No route dates a retention period here; the payslip's has come today, so it may be disposed of.
    if (ctx.rotaServer)
        backend::rota::RecordStore(ctx.rotaServer->store().database(), backend::rota::documentKind())
            .set(ctx.orgUid, payslip.id,
                 nlohmann::ordered_json{{"retain_until", ctx.today.toString(Qt::ISODate).toStdString()}});

    // Built before the call: GCC 12 cannot keep a braced list alive across a co_await.
    QList<NoteTypeField> nightCheckFields;
    nightCheckFields.append(NoteTypeField{u"rooms_checked"_s, u"Rooms checked"_s, u"number"_s, true});
    nightCheckFields.append(NoteTypeField{u"settled"_s, u"Everyone settled"_s, u"boolean"_s, true});
    nightCheckFields.append(NoteTypeField{u"observations"_s, u"Observations"_s, u"long_text"_s, false});
    const QString nightCheckDescription =
        u"The hourly checks of a waking night: who was seen, and whether they were settled."_s;
    co_await RotaApiTasks::instance().upsertNoteType(u"night_check"_s, u"Night check"_s, nightCheckDescription,
                                                     nightCheckFields, true);

    say(u"documents: a staff file of four documents (one held, one due for disposal) and a night check note "
        u"type of the organisation's own"_s);
}

} // namespace demoorg
