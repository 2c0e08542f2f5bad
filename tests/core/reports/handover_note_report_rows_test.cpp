/*
 * Checks the builders that turn a handover note into report text: header, detail, countersignature
 * and audit rows. Each test makes its models by hand, calls one builder and compares the whole
 * returned list, so row order, wording and left-out rows are all fixed here. The header and detail
 * tests start from one shared sample note and change only what they need. Much of the checking
 * concerns absent data, where a missing value, a blank text and an empty list can lead to
 * different rows.
 */
#include "app/services/core/reports/handover_note_report_rows.h"

#include "app/models/care_notes/handover_note_models.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The single d prints the day unpadded, hence 5 Mar and not 05 Mar in the expected texts.
const QString kFormat = u"d MMM yyyy, HH:mm"_s;

HandoverNoteModel note()
{
    HandoverNoteModel n;
    n.id = u"n1"_s;
    n.clientName = u"Rose House"_s;
    n.authorName = u"  Ann Lee "_s;
    n.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    // Equal times mean the note was never edited, so the header must have no "Last edited" row.
    // Setting updatedAt alone is enough to make that row appear.
    n.updatedAt = n.createdAt;
    return n;
}

} // namespace

TEST(HandoverNoteReportRows, HeaderRows)
{
    HandoverNoteModel edited = note();
    // 3600 seconds moves 14:07 to 15:07, the time expected in the "Last edited" row.
    edited.updatedAt = edited.createdAt.addSecs(3600);
    edited.isDeleted = true;
    struct Case
    {
        const char *name;
        HandoverNoteModel note;
        // For author and subject, nullopt falls back to the note's own name, while a given text
        // wins even when blank: the subject " " yields "-", not Rose House.
        std::optional<QString> author;
        std::optional<QString> subject;
        QList<ReportRow> rows;
    };
    const QList<Case> cases = {
        {"the note's own names, not edited",
         note(),
         std::nullopt,
         std::nullopt,
         {{u"Type"_s, u"Incident"_s},
          {u"About"_s, u"Rose House"_s},
          {u"Recorded by"_s, u"Ann Lee"_s},
          {u"Recorded at"_s, u"5 Mar 2026, 14:07"_s}}},
        {"given names win; edited and deleted",
         edited,
         u"Bea"_s,
         u" "_s,
         {{u"Type"_s, u"Incident"_s},
          {u"About"_s, u"-"_s},
          {u"Recorded by"_s, u"Bea"_s},
          {u"Recorded at"_s, u"5 Mar 2026, 14:07"_s},
          {u"Last edited"_s, u"5 Mar 2026, 15:07"_s},
          {u"Status"_s, u"DELETED — retained as part of the record"_s}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(buildHandoverNoteHeaderRows(c.note, c.author, c.subject, kFormat, u"Incident"_s), c.rows) << c.name;
}

TEST(HandoverNoteReportRows, DetailRowsByKeyWithBlankValuesLeftOut)
{
    HandoverNoteModel n = note();
    // The rows come out in key order, ate_lunch, fluid_ml, items, mood, because QJsonObject keeps
    // its keys sorted. The blank text and the null produce no row at all.
    n.details = HandoverNoteDetails(QJsonObject{{u"mood"_s, u" calm "_s},
                                                {u"ate_lunch"_s, true},
                                                {u"blank"_s, u"  "_s},
                                                {u"fluid_ml"_s, 250},
                                                {u"none"_s, QJsonValue()},
                                                {u"items"_s, QJsonArray{u"a"_s, 2}}});
    EXPECT_EQ(buildHandoverNoteDetailRows(n), (QList<ReportRow>{{u"Ate lunch"_s, u"Yes"_s},
                                                                {u"Fluid ml"_s, u"250"_s},
                                                                {u"Items"_s, u"[\"a\",2]"_s},
                                                                {u"Mood"_s, u"calm"_s}}));
    n.details = HandoverNoteDetails(QJsonObject{{u"x"_s, u""_s}});
    EXPECT_TRUE(buildHandoverNoteDetailRows(n).isEmpty());
}

TEST(HandoverNoteReportRows, Countersignatures)
{
    const HandoverSignatureModel signedOne{u"s1"_s, u" Cal "_s, QDateTime(QDate(2026, 3, 5), QTime(20, 0))};
    const HandoverSignatureModel pending{u"s2"_s, std::nullopt, std::nullopt};
    struct Case
    {
        // nullopt means the signatures are unknown and an empty list means none were needed; the
        // two must never share a wording.
        std::optional<QList<HandoverSignatureModel>> signatures;
        QList<ReportRow> rows;
    };
    for (const Case &c :
         QList<Case>{{std::nullopt, {{u"Countersignatures"_s, u"NOT KNOWN — this record cannot say either way"_s}}},
                     {QList<HandoverSignatureModel>{},
                      {{u"Countersignatures"_s, u"None required — nobody else worked this shift"_s}}},
                     {QList<HandoverSignatureModel>{signedOne, pending},
                      {{u"Cal"_s, u"Countersigned 5 Mar 2026, 20:00"_s}, {u"-"_s, u"Not yet countersigned"_s}}}})
        EXPECT_EQ(buildHandoverSignatureRows(c.signatures, kFormat), c.rows);
}

TEST(HandoverNoteReportRows, AuditRowsEarliestFirst)
{
    HandoverNoteAuditEntryModel edit;
    edit.actionType = u"details_edited"_s;
    edit.actorType = u"office_staff"_s;
    edit.actorId = u"os-9"_s;
    edit.occurredAt = QDateTime(QDate(2026, 3, 6), QTime(9, 0));
    // The second argument gives the key order for the audit text: mood comes before fluid_ml,
    // although sorted keys would put fluid_ml first. The blank entry is still dropped.
    edit.previousDetails =
        HandoverNoteDetails(QJsonObject{{u"mood"_s, u"low"_s}, {u"blank"_s, u" "_s}, {u"fluid_ml"_s, 100}},
                            {u"mood"_s, u"blank"_s, u"fluid_ml"_s});
    HandoverNoteAuditEntryModel created;
    created.actionType = u"created"_s;
    created.actorType = u"carer"_s;
    created.actorName = u"Ann Lee"_s;
    created.actorId = u"s1"_s;
    created.occurredAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    // The later entry is passed first to prove the sorting. The edit has no actorName, so its
    // actor is shown by the humanised type and the id os-9.
    EXPECT_EQ(buildHandoverNoteAuditRows({edit, created}, kFormat),
              (QList<ReportRow>{{u"5 Mar 2026, 14:07"_s, u"Created"_s, u"Ann Lee"_s, u"-"_s},
                                {u"6 Mar 2026, 09:00"_s, u"Details edited"_s,
                                 u"Office staff (record no longer held — os-9)"_s, u"Mood: low\nFluid ml: 100"_s}}));
}
