// The document vault's records: file sizes and type labels as every documents screen shows them, when a
// document may be disposed of, and the defaults of the schedule, disposal log and summary readers.
#include "app/models/care_notes/document_records.h"
#include "app/models/care_notes/handover_note_summary.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/models/record_error.h"
#include "tests/support/qt_printers.h"

#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;

// A document that reads without error, built afresh for each caller, so a test can spoil one key
// of its own copy. retain_until, legal_hold and deleted_at are left out to show how they read when
// absent.
Json documentJson()
{
    return Json::parse(R"({"id":"d1","organisation_id":"o1","owner_type":"staff","owner_id":"s1","doc_type":"contract",
        "mime_type":"application/pdf","size_bytes":10,"uploaded_by_type":"office_staff","uploaded_by_id":"a1",
        "uploaded_at":"2025-03-05T10:00:00Z","retention_rule":"general_hr"})");
}

TEST(DocumentRecords, FileSizesStepByThousands)
{
    // The unit is picked before rounding, so 999999 stays in kB and rounds up to 1000 kB. One
    // decimal is shown below ten of a unit: 9999 is 9.999 kB and prints as 10.0 kB, while 10000
    // prints as 10 kB. Nothing above GB is used, so 5000000000000 stays 5000 GB.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {-5, "-5 B"},
        {1000, "1.0 kB"},
        {1500, "1.5 kB"},
        {9999, "10.0 kB"},
        {10000, "10 kB"},
        {999999, "1000 kB"},
        {1000000, "1.0 MB"},
        {2500000000, "2.5 GB"},
        {5000000000000, "5000 GB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(formatFileSize(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(DocumentRecords, TypeLabelsFromTheTableElseTheKeyWithBlanks)
{
    EXPECT_EQ(docTypeLabel(u"payslip"_s), u"Payslip"_s);
    EXPECT_EQ(docTypeLabel(u"rtw_evidence"_s), u"Right to work evidence"_s);
    EXPECT_EQ(docTypeLabel(u"night_log"_s), u"night log"_s);
}

TEST(DocumentRecords, AFileMustBeginAsItsTypeDoes)
{
    struct Case
    {
        QByteArray bytes;
        const char *type;
        bool matches;
    };
    // The HEIC literals are split after \x18 because the f of ftyp is a hex digit and would be
    // drawn into the escape; the blank after \xE1 guards the e of exif likewise. Zero bytes would
    // end a plain C string, so the length is given: 4 bytes plus the 12 that follow make 16.
    const Case cases[] = {
        {"%PDF-1.7\n...", "application/pdf", true},
        {"%PD", "application/pdf", false},
        {"\xFF\xD8\xFF\xE1 exif", "image/jpeg", true},
        {"\x89PNG\r\n\x1A\n....", "image/png", true},
        {"\x89PNG\r\n\x1A\n....", "image/jpeg", false},
        {"RIFF\x10\x20\x30\x40WEBPVP8 ", "image/webp", true},
        {"RIFF\x10\x20\x30\x40WAVEfmt ", "image/webp", false},
        {QByteArray("\0\0\0\x18"
                    "ftypheic....",
                    16),
         "image/heic", true},
        {QByteArray("\0\0\0\x18"
                    "ftypmp42....",
                    16),
         "image/heic", false},
        {"%PDF-1.7", "text/plain", false},
        {"", "application/pdf", false},
    };
    // RIFF alone is not enough: the name after the next four bytes must be WEBP, so the WAVE case
    // fails. text/plain fails even on bytes that begin as a PDF.
    for (const Case &c : cases)
        EXPECT_EQ(documentBytesMatchType(c.bytes, QString::fromLatin1(c.type)), c.matches) << c.type;
    EXPECT_EQ(documentTypeKeys().size(), 11);
    EXPECT_EQ(documentTypeKeys().first(), u"rtw_evidence"_s);
    EXPECT_EQ(documentTypeKeys().last(), u"other"_s);
}

TEST(DocumentRecords, DefaultsAndWhenADocumentMayBeDisposedOf)
{
    DocumentModel d = DocumentModel::fromJson(documentJson());
    EXPECT_EQ(d.retentionLabel, QString());
    EXPECT_FALSE(d.legalHold);
    EXPECT_FALSE(d.deletedAt);
    EXPECT_FALSE(d.isDisposable()); // no retain_until: the period has not started

    // The clock is passed in, so the cases do not depend on the day the test runs. The end date is
    // inclusive, and a hold outweighs a date already past.
    const QDateTime now(QDate(2025, 6, 10), QTime(15, 0));
    struct Case
    {
        const char *retainUntil;
        bool hold;
        bool disposable;
    };
    const Case cases[] = {
        {"2025-06-10", false, true}, // today itself
        {"2025-06-09", false, true},
        {"2025-06-11", false, false}, // tomorrow
        {"2025-06-01", true, false},  // on hold: never
    };
    for (const Case &c : cases) {
        Json j = documentJson();
        j["retain_until"] = c.retainUntil;
        j["legal_hold"] = c.hold;
        EXPECT_EQ(DocumentModel::fromJson(j).isDisposableAt(now), c.disposable) << c.retainUntil;
    }
    Json deleted = documentJson();
    deleted["deleted_at"] = nullptr;
    EXPECT_FALSE(DocumentModel::fromJson(deleted).deletedAt);
    // A missing required key is a RecordTypeError, while a key of the right JSON type with
    // unreadable text, as below, is a RecordFormatError.
    for (const char *key : {"id", "mime_type", "uploaded_at"}) {
        Json bad = documentJson();
        bad.erase(key);
        EXPECT_THROW(DocumentModel::fromJson(bad), RecordTypeError) << key;
    }
    Json badTime = documentJson();
    badTime["uploaded_at"] = "yesterday";
    EXPECT_THROW(DocumentModel::fromJson(badTime), RecordFormatError);
}

TEST(DocumentRecords, DisposalEntriesReadTheirDatesLeniently)
{
    // February has no 30th day and "never" is no time, yet the entry must still be read, whereas a
    // document with such an uploaded_at is refused.
    const Json entry = Json::parse(R"({"id":"x1","record_type":"regulatory_notification","record_id":"r1",
        "record_dated":"2025-02-30","disposed_at":"never","disposal_reason":"organisation_deleted"})");
    const CareRecordDisposal d = CareRecordDisposal::fromJson(entry);
    EXPECT_FALSE(d.recordDated);
    EXPECT_FALSE(d.disposedAt); // no date, never the moment the answer was read
    Json absent = entry;
    absent.erase("disposed_at");
    EXPECT_FALSE(CareRecordDisposal::fromJson(absent).disposedAt);
    Json when = entry;
    when["disposed_at"] = "2025-03-01T09:00:00Z";
    EXPECT_EQ(CareRecordDisposal::fromJson(when).disposedAt, QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC));
    Json dated = entry;
    dated["record_dated"] = "2025-02-28";
    EXPECT_EQ(CareRecordDisposal::fromJson(dated).recordDated, QDate(2025, 2, 28));
    // Leniency covers the text of a date, not its JSON type: a number still throws. client_id is
    // absent from the base entry, so it may be left out but is checked once sent.
    for (const auto &[key, value] :
         std::vector<std::pair<const char *, Json>>{{"id", nullptr}, {"client_id", 3}, {"record_dated", 3}}) {
        Json bad = entry;
        bad[key] = value;
        EXPECT_THROW(CareRecordDisposal::fromJson(bad), RecordTypeError) << key;
    }
    // Rows that are no list give an empty report, but a list holding something other than an
    // object throws, as checked at the end.
    for (const char *rows : {R"({"rows":{"a":1}})", R"({"rows":"none","total":null})"}) {
        const CareRecordDisposalReport r = CareRecordDisposalReport::fromJson(Json::parse(rows));
        EXPECT_TRUE(r.rows.isEmpty());
        EXPECT_EQ(r.total, 0);
    }
    // Without a total the entries received are the count; a total below them is announced as the entries.
    const Json twoRows = Json::parse(R"({"rows":[
        {"id":"a","record_type":"handover_note","record_id":"n1","disposal_reason":"organisation_deleted"},
        {"id":"b","record_type":"handover_note","record_id":"n2","disposal_reason":"organisation_deleted"}]})");
    // Each tuple holds the total sent, the total read and the count announced. With two rows, a
    // sent 0 stays 0 but destroyedCount() gives 2, and 5 gives 5: the larger of total and rows.
    for (const auto &[total, expectTotal, expectCount] :
         std::vector<std::tuple<Json, qint64, qint64>>{{nullptr, 2, 2}, {0, 0, 2}, {5, 5, 5}}) {
        Json answer = twoRows;
        // A null in the table means the key is left out, not sent as null.
        if (!total.is_null())
            answer["total"] = total;
        const CareRecordDisposalReport r = CareRecordDisposalReport::fromJson(answer);
        EXPECT_EQ(r.total, expectTotal) << total.dump();
        EXPECT_EQ(r.destroyedCount(), expectCount) << total.dump();
    }
    EXPECT_THROW(CareRecordDisposalReport::fromJson(Json::parse(R"({"rows":[1]})")), RecordTypeError);
    EXPECT_THROW(CareRecordDisposalReport::fromJson(Json::parse(R"({"by_record_type":{"a":"1"}})")), RecordTypeError);
}

} // namespace TAVRIN_UNIT
} // namespace
