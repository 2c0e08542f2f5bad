// What a person reads of a note's stored values: the coded ones in words on the detail page, in the notes
// pack, in a note's own print and in its edit history; instants in local time, flags as Yes or No, and
// maps and lists left as their JSON text.
#include "app/services/core/care_notes/handover_note_detail_rows.h"
#include "app/services/core/care_notes/handover_print_pack.h"
#include "app/services/core/reports/handover_note_report_rows.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Builds the note from JSON, so stored codes reach the views in the form the model reads them. The
// details text must parse, or nlohmann throws.
HandoverNoteModel codedNote(const char *type, const char *details)
{
    nlohmann::ordered_json j = {{"id", "n1"},
                                {"organisation_id", "o"},
                                {"note_type", type},
                                {"author_type", "staff"},
                                {"author_id", "s1"},
                                {"created_at", "2026-12-16T21:40:00.000Z"},
                                {"updated_at", "2026-12-16T21:40:00.000Z"}};
    j["details"] = nlohmann::ordered_json::parse(details);
    return HandoverNoteModel::fromJson(j);
}

// Returns the value of the first row with this label. A missing row gives "(no row)", which cannot
// be mistaken for an empty value or for "Not recorded" when an expectation fails.
QString rowValue(const QList<HandoverDetailItem> &rows, const QString &label)
{
    for (const HandoverDetailItem &item : rows)
        if (item.label == label)
            return item.value;
    return u"(no row)"_s;
}

// The same lookup for printed rows, where column 0 is the field and column 1 its value. value()
// gives an empty string for a column the row lacks, where at() would assert.
QString rowValue(const QList<ReportRow> &rows, const QString &field)
{
    for (const ReportRow &row : rows)
        if (row.value(0) == field)
            return row.value(1);
    return u"(no row)"_s;
}

// Each coded value a note stores, and the words every view of the note shows for it.
struct StoredCode
{
    const char *noteType;
    const char *key;
    const char *stored;
    QString label; ///< the row's label on the page and in the pack
    QString shown;
};

// The label column is needed because the page and the pack name a row differently from its key:
// incident_type is shown as "Type". The note's own print and the history do not use it.
const StoredCode kStoredCodes[] = {
    {"incident", "incident_type", "fall", u"Type"_s, u"Fall"_s},
    {"incident", "incident_type", "medication_error", u"Type"_s, u"Medication Error"_s},
    {"incident", "incident_type", "access_breach", u"Type"_s, u"Access Breach"_s},
    {"incident", "incident_type", "property_damage", u"Type"_s, u"Property Damage"_s},
    {"incident", "severity", "near_miss", u"Severity"_s, u"Near Miss"_s},
    {"incident", "severity", "minor", u"Severity"_s, u"Minor"_s},
    {"incident", "severity", "moderate", u"Severity"_s, u"Moderate"_s},
    {"incident", "severity", "major", u"Severity"_s, u"Major"_s},
    {"health_report", "observation_type", "general", u"Observation type"_s, u"General"_s},
    {"health_report", "observation_type", "vitals", u"Observation type"_s, u"Vitals"_s},
    {"health_report", "observation_type", "appointment", u"Observation type"_s, u"Appointment"_s},
    {"cleaning_inspection", "standard_rating", "needs_attention", u"Standard rating"_s, u"Needs Attention"_s},
    {"cleaning_inspection", "standard_rating", "pass", u"Standard rating"_s, u"Pass"_s},
};

TEST(HandoverStoredCodes, EveryViewShowsTheCodeInWords)
{
    for (const StoredCode &c : kStoredCodes) {
        // The JSON is joined by hand with no escaping, so keys and codes in the table must hold no
        // quotes or backslashes.
        const QString details =
            u"{\""_s + QLatin1StringView(c.key) + u"\":\""_s + QLatin1StringView(c.stored) + u"\"}"_s;
        const HandoverNoteModel note = codedNote(c.noteType, details.toUtf8().constData());
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(rowValue(handover_detail::rows(note), c.label), c.shown);
        EXPECT_EQ(rowValue(handover_pack::noteRows(note, u"Ann"_s, std::nullopt), c.label), c.shown);
        // The history gets a key and a value without the note around them, so the key alone has to
        // tell it that the value is a code.
        EXPECT_EQ(handover_detail::auditValue(QLatin1StringView(c.key),
                                              HandoverDetailValue(QJsonValue(QLatin1StringView(c.stored)))),
                  c.shown);
        // A note's own print lists its details by key in words.
        QString keyWords = QLatin1StringView(c.key).toString().replace(u'_', u' ');
        // Only the first letter is raised, so observation_type becomes "Observation type". The
        // values differ in that each word is capitalised, as in "Medication Error".
        keyWords[0] = keyWords[0].toUpper();
        EXPECT_EQ(rowValue(buildHandoverNoteDetailRows(note), keyWords), c.shown);
    }
}

TEST(HandoverStoredCodes, HistoryAndPrintReadInstantsFlagsAndTypes)
{
    // Computed from the UTC instant in the running machine's zone, so the expectation holds
    // wherever the test runs.
    const QString local =
        QLocale(QLocale::English, QLocale::UnitedKingdom)
            .toString(QDateTime(QDate(2026, 12, 16), QTime(21, 40), Qt::UTC).toLocalTime(), u"dd MMM yyyy HH:mm"_s);
    struct Case
    {
        const char *key;
        QJsonValue stored;
        QString shown;
    };
    // The key matters as much as the value: health_report under note_type turns into words, while
    // slipped_on_wet_floor under description is free text and must survive untouched. Numbers
    // carry no unit here, so duration_minutes gives "15" where the pack prints "15 minutes". An
    // empty string and a JSON null both read "Not recorded".
    const Case cases[] = {
        {"incident_datetime", u"2026-12-16T21:40:00.000Z"_s, local},
        {"datetime", u"2026-12-16T21:40:00Z"_s, local},
        {"follow_up_required", true, u"Yes"_s},
        {"gp_contacted", false, u"No"_s},
        {"note_type", u"incident"_s, u"Incident"_s},
        {"note_type", u"health_report"_s, u"Health Report"_s},
        {"duration_minutes", 15, u"15"_s},
        // A date alone, and texts that only look like codes or times, stay as they were written.
        {"due", u"2026-12-16"_s, u"2026-12-16"_s},
        {"summary", u"Tea at 2026-12-16T soon"_s, u"Tea at 2026-12-16T soon"_s},
        {"description", u"slipped_on_wet_floor"_s, u"slipped_on_wet_floor"_s},
        // Maps and lists keep their JSON text.
        {"areas_checked", QJsonArray{u"Kitchen"_s, u"Lounge"_s}, uR"(["Kitchen","Lounge"])"_s},
        {"vitals", QJsonObject{{u"pulse"_s, 72}}, uR"({"pulse":72})"_s},
        {"witnesses", u""_s, u"Not recorded"_s},
        {"witnesses", QJsonValue(), u"Not recorded"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(handover_detail::auditValue(QLatin1StringView(c.key), HandoverDetailValue(c.stored)), c.shown)
            << c.key;

    HandoverNoteAuditEntryModel edit;
    edit.actionType = u"edited"_s;
    edit.actorType = u"office_staff"_s;
    edit.actorName = u"Ann"_s;
    edit.occurredAt = QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC);
    // QJsonObject sorts its keys, so the order they were written in is passed beside it as a list.
    // Without that list follow_up_required would come first; the printed lines below follow the
    // list.
    edit.previousDetails = HandoverNoteDetails(QJsonObject{{u"note_type"_s, u"incident"_s},
                                                           {u"incident_datetime"_s, u"2026-12-16T21:40:00.000Z"_s},
                                                           {u"follow_up_required"_s, true}},
                                               {u"note_type"_s, u"incident_datetime"_s, u"follow_up_required"_s});
    const QList<ReportRow> printed = buildHandoverNoteAuditRows({edit}, u"d MMM yyyy, HH:mm"_s);
    ASSERT_EQ(printed.size(), 1);
    // Column 3 holds the earlier details as one cell, one line for each key, with the same wording
    // auditValue gives for single values.
    EXPECT_EQ(printed[0].value(3),
              u"Note type: Incident\nIncident datetime: "_s + local + u"\nFollow up required: Yes"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
