/*
 * Builds the JSON details of a note from an editor's draft and, for an edit, merges them into what
 * was stored. detailsFor() is where the steps meet: it picks the builder by catalogue type or
 * kind, puts back an untouched event time, then merges. The builders leave out optional answers
 * that are blank, and the merges read a missing key as a cleared answer, so the two must stay in
 * step. The form helpers turn typed text into values and hold the incident types of each sector.
 */
#include "app/services/core/care_notes/handover_note_details_builder.h"

#include <QTimeZone>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

using Json = HandoverNoteDetailsBuilder::Json;

std::string s(const QString &text)
{
    return text.toStdString();
}

// Writes the key even when the text is blank, as "", unlike putOptional below.
void putText(Json &map, const char *key, const QString &text)
{
    map[key] = s(text.trimmed());
}

// A blank text leaves the key out, which on an edit makes mergeEdit remove the stored answer.
void putOptional(Json &map, const char *key, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        map[key] = s(trimmed);
}

// Only names a kind in the error detailsFor() throws; the kinds it can build share the default.
std::string kindName(HandoverNoteType kind)
{
    switch (kind) {
    case HandoverNoteType::bodyMap:
        return "bodyMap";
    case HandoverNoteType::handover:
        return "handover";
    case HandoverNoteType::unknown:
        return "unknown";
    default:
        return "built-in";
    }
}

} // namespace

// The conversion to UTC has to come first, as the "Z" is simply appended: 14:30 in British Summer
// Time is written as 13:30:00.000Z.
QString handover_form::instantText(const QDateTime &at)
{
    return at.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"Z"_s;
}

std::optional<double> handover_form::readDecimal(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Gives none for "37.5" and for a number too large for 64 bits, so a caller can go on to try
// readDecimal.
std::optional<qint64> handover_form::readWhole(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Blank parts are dropped: "Kitchen, , Hall," gives "Kitchen" and "Hall".
QStringList handover_form::splitAreas(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(u',')) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

// Only the first letter of each part is changed, so capitals further on stay. Doubled or leading
// underscores add no blanks, as empty parts are skipped.
QString handover_form::prettyEnumLabel(const QString &value)
{
    QStringList words;
    for (const QString &part : value.split(u'_', Qt::SkipEmptyParts))
        words << part.left(1).toUpper() + part.mid(1);
    return words.join(u' ');
}

// Must name the same sectors as the cases of incidentTypesFor(). A sector added here alone would
// be reported as having its own types while getting the default list.
bool handover_form::hasOwnIncidentTypes(OrganisationSector sector)
{
    switch (sector) {
    case OrganisationSector::care:
    case OrganisationSector::security:
    case OrganisationSector::hospitality:
    case OrganisationSector::cleaningFm:
    case OrganisationSector::other:
        return true;
    default:
        return false;
    }
}

QStringList handover_form::incidentTypesFor(OrganisationSector sector)
{
    switch (sector) {
    case OrganisationSector::care:
        return {u"fall"_s,         u"injury"_s,          u"behavioural"_s, u"medication_error"_s,
                u"safeguarding"_s, u"property_damage"_s, u"other"_s};
    case OrganisationSector::security:
        return {u"trespass"_s,  u"theft"_s,  u"altercation"_s,     u"access_breach"_s, u"alarm_activation"_s,
                u"vandalism"_s, u"injury"_s, u"property_damage"_s, u"other"_s};
    case OrganisationSector::hospitality:
        return {u"injury"_s, u"property_damage"_s, u"theft"_s, u"vandalism"_s, u"altercation"_s, u"other"_s};
    case OrganisationSector::cleaningFm:
        return {u"injury"_s, u"property_damage"_s, u"vandalism"_s, u"other"_s};
    case OrganisationSector::other:
        return {u"injury"_s, u"property_damage"_s, u"other"_s};
    // The default list holds every type of the sectors above, so a type added to one of them
    // belongs here too.
    default:
        return {u"fall"_s,         u"injury"_s,          u"behavioural"_s,      u"medication_error"_s,
                u"safeguarding"_s, u"property_damage"_s, u"trespass"_s,         u"theft"_s,
                u"altercation"_s,  u"access_breach"_s,   u"alarm_activation"_s, u"vandalism"_s,
                u"other"_s};
    }
}

// Each key written here must also be in keysOf(), or clearing its answer in an edit would leave
// the stored one in place. The same holds for the other builders of fixed kinds.
Json HandoverNoteDetailsBuilder::incident(const HandoverNoteDraft::Incident &f)
{
    Json map = Json::object();
    map["note_type"] = handoverNoteTypeWire(HandoverNoteType::incident).toStdString();
    putOptional(map, "title", f.title);
    map["incident_datetime"] = s(handover_form::instantText(f.at));
    map["incident_type"] = s(f.incidentType);
    map["severity"] = s(f.severity);
    putText(map, "description", f.description);
    putOptional(map, "witnesses", f.witnesses);
    putText(map, "immediate_action_taken", f.immediateActionTaken);
    putOptional(map, "injuries_sustained", f.injuriesSustained);
    putOptional(map, "reported_to", f.reportedTo);
    map["follow_up_required"] = f.followUpRequired;
    // Written whenever there is text, whatever the flag above says; the detail page shows it only
    // with the flag set.
    putOptional(map, "follow_up_notes", f.followUpNotes);
    return map;
}

Json HandoverNoteDetailsBuilder::abc(const HandoverNoteDraft::Abc &f)
{
    Json map = Json::object();
    map["note_type"] = handoverNoteTypeWire(HandoverNoteType::abc).toStdString();
    putOptional(map, "title", f.title);
    map["datetime"] = s(handover_form::instantText(f.at));
    putText(map, "antecedent", f.antecedent);
    putText(map, "behaviour", f.behaviour);
    putText(map, "consequence", f.consequence);
    // A negative duration is stored as 0.
    map["duration_minutes"] = std::max<qint64>(0, f.durationMinutes);
    putOptional(map, "triggers_identified", f.triggersIdentified);
    putOptional(map, "intervention_used", f.interventionUsed);
    return map;
}

Json HandoverNoteDetailsBuilder::healthReport(const HandoverNoteDraft::HealthReport &f)
{
    Json map = Json::object();
    map["note_type"] = handoverNoteTypeWire(HandoverNoteType::healthReport).toStdString();
    map["datetime"] = s(handover_form::instantText(f.at));
    map["observation_type"] = s(f.observationType);
    // Readings are collected first so that a report without any gets no "vitals" key. On an edit
    // that missing key removes the stored vitals, and a map that is present replaces the stored
    // one whole.
    Json vitals = Json::object();
    if (f.temperature)
        vitals["temperature"] = *f.temperature;
    putOptional(vitals, "blood_pressure", f.bloodPressure);
    if (f.pulse)
        vitals["pulse"] = *f.pulse;
    if (f.oxygenSaturation)
        vitals["oxygen_saturation"] = *f.oxygenSaturation;
    if (f.weight)
        vitals["weight"] = *f.weight;
    if (!vitals.empty())
        map["vitals"] = std::move(vitals);
    putOptional(map, "symptoms_observed", f.symptomsObserved);
    putOptional(map, "medication_given", f.medicationGiven);
    putText(map, "action_taken", f.actionTaken);
    map["gp_contacted"] = f.gpContacted;
    return map;
}

Json HandoverNoteDetailsBuilder::periodicEntry(const QString &summary, bool isHandoverSummary)
{
    Json map = Json::object();
    map["note_type"] = handoverNoteTypeWire(HandoverNoteType::periodicEntry).toStdString();
    putText(map, "summary", summary);
    map["is_handover_summary"] = isHandoverSummary;
    return map;
}

Json HandoverNoteDetailsBuilder::cleaningInspection(const HandoverNoteDraft::CleaningInspection &f)
{
    Json map = Json::object();
    map["note_type"] = handoverNoteTypeWire(HandoverNoteType::cleaningInspection).toStdString();
    // The list is written even when no area was checked, as an empty array.
    Json areas = Json::array();
    for (const QString &area : f.areasChecked)
        areas.push_back(s(area.trimmed()));
    map["areas_checked"] = std::move(areas);
    map["standard_rating"] = s(f.standardRating);
    putOptional(map, "issues_found", f.issuesFound);
    putOptional(map, "corrective_action", f.correctiveAction);
    putOptional(map, "products_used", f.productsUsed);
    return map;
}

// Switches are always written, false when untouched, while blank texts are left out. The answers
// go under "values", apart from the flat keys of the fixed kinds.
Json HandoverNoteDetailsBuilder::catalogue(const NoteTypeOption &type, const QHash<QString, QString> &texts,
                                           const QHash<QString, bool> &switches)
{
    Json values = Json::object();
    for (const NoteTypeField &field : type.fields) {
        const std::string key = s(field.key);
        if (field.kind == u"boolean"_s) {
            values[key] = switches.value(field.key, false);
            continue;
        }
        const QString text = texts.value(field.key).trimmed();
        if (text.isEmpty())
            continue;
        if (field.kind == u"number"_s) {
            // Whole numbers are tried first so that "12" is stored as the integer 12 and not as a
            // decimal. "12.5" then becomes a decimal, and "about 12" is kept as text so that
            // nothing typed is lost.
            if (const auto whole = handover_form::readWhole(text))
                values[key] = *whole;
            else if (const auto decimal = handover_form::readDecimal(text))
                values[key] = *decimal;
            else
                values[key] = s(text);
        } else {
            values[key] = s(text);
        }
    }
    Json map = Json::object();
    map["values"] = std::move(values);
    return map;
}

// The keys a form owns in the stored details, which mergeEdit may erase. A kind without a list
// owns none, so nothing of it would be erased.
QStringList HandoverNoteDetailsBuilder::keysOf(HandoverNoteType kind)
{
    switch (kind) {
    case HandoverNoteType::incident:
        return {u"note_type"_s,          u"title"_s,       u"incident_datetime"_s,  u"incident_type"_s,
                u"severity"_s,           u"description"_s, u"witnesses"_s,          u"immediate_action_taken"_s,
                u"injuries_sustained"_s, u"reported_to"_s, u"follow_up_required"_s, u"follow_up_notes"_s};
    case HandoverNoteType::abc:
        return {u"note_type"_s,        u"title"_s,       u"datetime"_s,         u"antecedent"_s,
                u"behaviour"_s,        u"consequence"_s, u"duration_minutes"_s, u"triggers_identified"_s,
                u"intervention_used"_s};
    case HandoverNoteType::healthReport:
        return {u"note_type"_s,         u"datetime"_s,         u"observation_type"_s, u"vitals"_s,
                u"symptoms_observed"_s, u"medication_given"_s, u"action_taken"_s,     u"gp_contacted"_s};
    case HandoverNoteType::periodicEntry:
        return {u"note_type"_s, u"summary"_s, u"is_handover_summary"_s};
    case HandoverNoteType::cleaningInspection:
        return {u"note_type"_s,    u"areas_checked"_s,     u"standard_rating"_s,
                u"issues_found"_s, u"corrective_action"_s, u"products_used"_s};
    default:
        return {};
    }
}

// Lays the built details over the stored ones without losing keys the form does not know. With
// "title" and "extra" stored and the title now blank, `built` has no "title": it is erased, while
// "extra" stays.
Json HandoverNoteDetailsBuilder::mergeEdit(const Json &stored, const Json &built, HandoverNoteType kind)
{
    const QStringList owned = keysOf(kind);
    // Stored details that are not an object are dropped, and the result starts empty.
    Json out = stored.is_object() ? stored : Json::object();
    for (const QString &key : owned) {
        const std::string k = s(key);
        if (!built.contains(k))
            out.erase(k);
    }
    for (auto it = built.begin(); it != built.end(); ++it)
        out[it.key()] = it.value();
    return out;
}

// Does the same as mergeEdit one level down, within "values", where the type's fields are the
// owned keys. Stored answers under other keys are kept, as is everything beside "values".
Json HandoverNoteDetailsBuilder::mergeCatalogueEdit(const Json &stored, const Json &built, const NoteTypeOption &type)
{
    Json out = stored.is_object() ? stored : Json::object();
    const auto storedValues = out.find("values");
    // A copy is taken, so the changes below reach the result only when it is assigned back at the
    // end.
    Json values = storedValues != out.end() && storedValues->is_object() ? *storedValues : Json::object();
    const Json fresh = built.contains("values") ? built.at("values") : Json::object();
    for (const NoteTypeField &field : type.fields) {
        const std::string key = s(field.key);
        if (fresh.contains(key))
            values[key] = fresh.at(key);
        else
            values.erase(key);
    }
    out["values"] = std::move(values);
    return out;
}

// A catalogue type goes before the draft's kind, which is then not looked at. Kinds without a
// builder, such as body maps, throw std::logic_error.
Json HandoverNoteDetailsBuilder::detailsFor(const HandoverNoteSave &save)
{
    const HandoverNoteDraft &d = save.draft;
    if (d.catalogueType) {
        const Json built = catalogue(*d.catalogueType, d.catalogueTexts, d.catalogueSwitches);
        return save.editing ? mergeCatalogueEdit(save.editing->details.toJson(), built, *d.catalogueType) : built;
    }
    Json built;
    // The key the event time is stored under; it is null for kinds that write no such time, so the
    // step below passes them over.
    const char *timeKey = "datetime";
    switch (d.kind) {
    case HandoverNoteType::incident:
        built = incident(d.incident);
        timeKey = "incident_datetime";
        break;
    case HandoverNoteType::abc:
        built = abc(d.abc);
        break;
    case HandoverNoteType::healthReport:
        built = healthReport(d.health);
        break;
    case HandoverNoteType::periodicEntry:
        built = periodicEntry(d.periodic.summary, d.periodic.isHandoverSummary);
        timeKey = nullptr;
        break;
    case HandoverNoteType::cleaningInspection:
        built = cleaningInspection(d.cleaning);
        timeKey = nullptr;
        break;
    default:
        throw std::logic_error("HandoverNoteEditor cannot build details for unsupported type: " + kindName(d.kind));
    }
    // An event time the user did not pick again goes back exactly as it was stored.
    if (timeKey && d.storedEventTime)
        built[timeKey] = s(*d.storedEventTime);
    // The merge comes last because it copies from `built`, which must already hold the stored
    // time.
    return save.editing ? mergeEdit(save.editing->details.toJson(), built, d.kind) : built;
}
