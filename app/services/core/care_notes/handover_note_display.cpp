/*
 * Turns a handover note's kind, details and signatures into the words, icon names and colours that
 * views show. Most functions switch on the kind; the unknown kind stands for catalogue notes, so
 * there the type key picks the label, icon or colour, and the stored answers make the summary. The
 * overloads taking a whole note only unpack it and pass it on. Nothing is kept between calls
 * except one constant icon table, and the organisation's own words are fetched from
 * SectorVocabulary each time they are needed.
 */
#include "app/services/core/care_notes/handover_note_display.h"

#include "app/models/wire_json.h"
#include "app/services/core/care_notes/note_type_catalogue.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"

#include <QHash>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

QString handoverWord()
{
    return SectorVocabulary::instance().handover().value();
}

// A text value as stored; `fallback` when the key is missing or holds null (or is not a text).
QString textOr(const HandoverNoteDetails &details, const QString &key, const QString &fallback)
{
    return details.text(key).value_or(fallback);
}

// Tries flag, then number, then text, and returns an empty string for anything else, which
// catalogueSummary takes as nothing to show. A true flag gives "Yes" and a whole number prints
// without decimals.
QString plainValueText(const HandoverDetailValue &value)
{
    if (const auto flag = value.flag())
        return *flag ? u"Yes"_s : u"No"_s;
    if (const auto number = value.number()) {
        if (const auto whole = value.whole())
            return QString::number(*whole);
        // Fifteen significant digits hide binary rounding noise, so a sum stored as
        // 0.30000000000000004 shows as 0.3.
        return QString::number(*number, 'g', 15);
    }
    if (const auto text = value.text())
        return text->trimmed();
    return {}; // a list or a map has no one-line form
}

// Joins the first three answers that have something to show. Blank ones are skipped without using
// up a place, so "", true, 4, "ok", "late" gives "Yes · 4 · ok". A false flag does count, as "No".
QString catalogueSummary(const HandoverNoteDetails &details)
{
    QStringList texts;
    for (const auto &[key, value] : details.answers().ordered()) {
        if (!value.isPresent())
            continue;
        const QString text = plainValueText(value);
        if (text.isEmpty())
            continue;
        texts << text;
        if (texts.size() == 3)
            break;
    }
    return texts.isEmpty() ? u"Nothing recorded"_s : texts.join(u" \u00b7 "_s);
}

// The event time as stored, not yet parsed. Incidents keep it under a different key from the other
// three kinds; kinds without an event time give none, which sends eventTime to the creation time.
std::optional<QString> rawEventTime(const HandoverNoteModel &note)
{
    switch (note.noteType) {
    case HandoverNoteType::incident:
        return note.details.text(u"incident_datetime"_s);
    case HandoverNoteType::abc:
    case HandoverNoteType::healthReport:
    case HandoverNoteType::bodyMap:
        return note.details.text(u"datetime"_s);
    default:
        return std::nullopt;
    }
}

} // namespace

QString HandoverNoteDisplay::typeLabel(HandoverNoteType type)
{
    switch (type) {
    case HandoverNoteType::incident:
        return u"Incident Report"_s;
    case HandoverNoteType::abc:
        return u"ABC Record"_s;
    case HandoverNoteType::healthReport:
        return u"Health Report"_s;
    case HandoverNoteType::bodyMap:
        return u"Body Map"_s;
    case HandoverNoteType::periodicEntry:
        return u"Shift Log Entry"_s;
    case HandoverNoteType::cleaningInspection:
        return u"Cleaning Inspection"_s;
    case HandoverNoteType::handover:
        return handoverWord();
    case HandoverNoteType::unknown:
        break;
    }
    return u"Note"_s;
}

// Passes empty details, so a shift log entry marked as the handover summary can't be recognised
// here and gets the plain "Shift Log Entry" label.
QString HandoverNoteDisplay::typeLabelForKind(HandoverNoteType type, const std::optional<QString> &noteTypeKey)
{
    return typeLabelForNote(type, HandoverNoteDetails(), noteTypeKey);
}

QString HandoverNoteDisplay::typeLabelForNote(HandoverNoteType type, const HandoverNoteDetails &details,
                                              const std::optional<QString> &noteTypeKey)
{
    // Both special cases must come before typeLabel, which knows only the kind and would answer
    // "Shift Log Entry" or "Note". An unknown kind with a missing or empty key still ends as
    // "Note".
    if (type == HandoverNoteType::periodicEntry && details.flag(u"is_handover_summary"_s))
        return handoverWord() + u" Summary"_s;
    if (type == HandoverNoteType::unknown && noteTypeKey && !noteTypeKey->isEmpty())
        return NoteTypeCatalogue::labelForKey(*noteTypeKey);
    return typeLabel(type);
}

QString HandoverNoteDisplay::typeLabelForNote(const HandoverNoteModel &note)
{
    return typeLabelForNote(note.noteType, note.details, note.noteTypeText);
}

QString HandoverNoteDisplay::typeIcon(HandoverNoteType type, const std::optional<QString> &noteTypeKey)
{
    // A key without an entry in the table falls through to the switch and ends with the general
    // "description" icon, so a new catalogue type works before it has an icon of its own.
    if (type == HandoverNoteType::unknown && noteTypeKey) {
        static const QHash<QString, QString> own = {
            {u"accident_record"_s, u"personal_injury"_s}, {u"near_miss"_s, u"report_problem_outlined"_s},
            {u"medication_record"_s, u"medication"_s},    {u"vehicle_check"_s, u"directions_car"_s},
            {u"permit_to_work"_s, u"assignment"_s},       {u"temperature_check"_s, u"thermostat"_s},
            {u"toolbox_talk"_s, u"engineering"_s},
        };
        if (const auto it = own.constFind(*noteTypeKey); it != own.constEnd())
            return *it;
    }
    switch (type) {
    case HandoverNoteType::incident:
        return u"warning_amber"_s;
    case HandoverNoteType::abc:
        return u"psychology_alt"_s;
    case HandoverNoteType::healthReport:
        return u"medical_services"_s;
    case HandoverNoteType::bodyMap:
        return u"accessibility_new"_s;
    case HandoverNoteType::periodicEntry:
        return u"notes"_s;
    case HandoverNoteType::cleaningInspection:
        return u"cleaning_services"_s;
    case HandoverNoteType::handover:
        return u"assignment_turned_in"_s;
    case HandoverNoteType::unknown:
        break;
    }
    return u"description"_s;
}

// A base-31 rolling hash over the UTF-16 units, cut to 31 bits at each step. For "ab": 97, then 97
// * 31 + 98 = 3105, and 3105 % 8 = 1. An empty key gives 0. Changing the arithmetic would recolour
// existing catalogue types.
int HandoverNoteDisplay::catalogueColourIndex(const QString &key)
{
    quint32 h = 0;
    for (const QChar c : key)
        h = (h * 31u + c.unicode()) & 0x7fffffffu;
    return int(h % 8u);
}

NoteColour HandoverNoteDisplay::typeColor(HandoverNoteType type, const std::optional<QString> &noteTypeKey)
{
    // Relies on the eight catalogue colours standing together in NoteColour from brown to blue:
    // index 1 is deepPurple, index 7 is blue. Inserting or reordering enumerators there changes
    // the result, and the modulus in catalogueColourIndex must match their number.
    if (type == HandoverNoteType::unknown && noteTypeKey && !noteTypeKey->isEmpty())
        return NoteColour(int(NoteColour::brown) + catalogueColourIndex(*noteTypeKey));
    switch (type) {
    case HandoverNoteType::incident:
        return NoteColour::red;
    case HandoverNoteType::abc:
        return NoteColour::purple;
    case HandoverNoteType::healthReport:
        return NoteColour::green;
    case HandoverNoteType::bodyMap:
        return NoteColour::orange;
    case HandoverNoteType::periodicEntry:
        return NoteColour::blueGrey;
    case HandoverNoteType::cleaningInspection:
        return NoteColour::teal;
    case HandoverNoteType::handover:
        return NoteColour::indigo;
    case HandoverNoteType::unknown:
        break;
    }
    return NoteColour::grey;
}

// Picks the one detail that best stands for each kind. The unknown case breaks out of the switch
// to the catalogue summary.
QString HandoverNoteDisplay::summaryLine(HandoverNoteType type, const HandoverNoteDetails &details)
{
    const QString none = u"No description"_s;
    switch (type) {
    case HandoverNoteType::incident:
        return textOr(details, u"description"_s, none);
    case HandoverNoteType::abc:
        return textOr(details, u"behaviour"_s, none);
    case HandoverNoteType::healthReport:
        return textOr(details, u"action_taken"_s, none);
    case HandoverNoteType::periodicEntry:
        return textOr(details, u"summary"_s, none);
    case HandoverNoteType::bodyMap: {
        const qsizetype n = details.value(u"markers"_s).items().size();
        if (n == 0)
            return u"No markers"_s;
        return QString::number(n) + (n == 1 ? u" marker"_s : u" markers"_s);
    }
    case HandoverNoteType::cleaningInspection: {
        const QString rating = textOr(details, u"standard_rating"_s, {});
        if (rating == u"pass")
            return u"Pass"_s;
        if (rating == u"needs_attention")
            return u"Needs Attention"_s;
        if (rating == u"fail")
            return u"Fail"_s;
        // The codes are matched exactly, case included, so a stored "Pass" shows as "Rating:
        // Pass". A missing or empty rating shows "No rating".
        return rating.isEmpty() ? u"No rating"_s : u"Rating: "_s + rating;
    }
    case HandoverNoteType::handover: {
        // Trimmed before the test, so a summary of spaces alone also reads "Nothing to report".
        const QString summary = textOr(details, u"summary"_s, {}).trimmed();
        return summary.isEmpty() ? u"Nothing to report"_s : summary;
    }
    case HandoverNoteType::unknown:
        break;
    }
    return catalogueSummary(details);
}

QString HandoverNoteDisplay::summaryLine(const HandoverNoteModel &note)
{
    return summaryLine(note.noteType, note.details);
}

// True exactly when eventTime would use the details' own time: both read the same raw text through
// the same parser. Keep the two in step.
bool HandoverNoteDisplay::hasOwnEventTime(const HandoverNoteModel &note)
{
    const auto raw = rawEventTime(note);
    return raw && wire::parseIsoDateTime(*raw).has_value();
}

QDateTime HandoverNoteDisplay::eventTime(const HandoverNoteModel &note)
{
    // Text that is there but does not parse is treated like missing text, and the creation time is
    // used.
    if (const auto raw = rawEventTime(note))
        if (const auto parsed = wire::parseIsoDateTime(*raw))
            return parsed->toLocalTime();
    return note.createdAt.toLocalTime();
}

QString HandoverNoteDisplay::authorLabel(const QString &authorType)
{
    if (authorType == u"staff")
        return SectorVocabulary::instance().worker().value();
    if (authorType == u"office_staff")
        return u"Manager"_s;
    return authorType;
}

QString HandoverNoteDisplay::authorLabelLower(const QString &authorType)
{
    return authorLabel(authorType).toLower();
}

// A missing or blank name is taken to be someone who has left; with "carer" as the worker word it
// gives "Former carer".
QString HandoverNoteDisplay::signatureName(const HandoverSignatureModel &signature)
{
    const QString name = signature.staffName.value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name;
    return u"Former "_s + SectorVocabulary::instance().workerLower();
}

QString HandoverNoteDisplay::signatureStateLine(const HandoverSignatureModel &signature)
{
    if (!signature.acknowledgedAt)
        return u"Awaiting countersignature"_s;
    // The fixed UK English locale keeps the month name in English whatever the machine's own
    // locale is.
    return u"Countersigned "_s
           + QLocale(QLocale::English, QLocale::UnitedKingdom)
                 .toString(signature.acknowledgedAt->toLocalTime(), u"dd MMM yyyy HH:mm"_s);
}

// Keeps three states apart: signatures not known (no line), known but empty (none required), and a
// count. Two signed out of three gives "Countersigned by 2 of 3 - outstanding".
std::optional<QString>
HandoverNoteDisplay::countersignatureSummary(const std::optional<HandoverSignaturesModel> &signatures)
{
    if (!signatures)
        return std::nullopt;
    if (signatures->signatures.isEmpty())
        return u"No countersignature required"_s;
    const qsizetype done = signatures->signedCount();
    const qsizetype all = signatures->signatures.size();
    QString line = u"Countersigned by %1 of %2"_s.arg(done).arg(all);
    if (done != all)
        line += u" - outstanding"_s;
    return line;
}

bool HandoverNoteDisplay::isOverdue(const std::optional<QDateTime> &due, const QDateTime &now)
{
    // A due time equal to `now` is not yet overdue. QDateTime compares instants, so the two may be
    // in different time zones.
    return due && *due < now;
}
