// What the note editor hands over to be saved: the chosen kind or catalogue type, the form's values of
// that kind, the client and the follow-up; and the rules the form reads typed text by (numbers, areas,
// coded values in words, the incident types of a sector). Plain values: no wire format here.
#pragma once

#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/services/core/organisation_sector.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

struct HandoverNoteDraft
{
    struct Incident
    {
        QString title = {};
        QDateTime at = {}; ///< local; an edit not re-picked carries the stored text in `storedAt` instead
        QString incidentType = {};
        QString severity = {};
        QString description = {};
        QString witnesses = {};
        QString immediateActionTaken = {};
        QString injuriesSustained = {};
        QString reportedTo = {};
        bool followUpRequired = false;
        QString followUpNotes = {};
    };
    struct Abc
    {
        QString title = {};
        QDateTime at = {};
        QString antecedent = {};
        QString behaviour = {};
        QString consequence = {};
        qint64 durationMinutes = 0;
        QString triggersIdentified = {};
        QString interventionUsed = {};
    };
    struct HealthReport
    {
        QDateTime at = {};
        QString observationType = {};
        QString actionTaken = {};
        QString symptomsObserved = {};
        QString medicationGiven = {};
        bool gpContacted = false;
        std::optional<double> temperature = {};
        std::optional<double> oxygenSaturation = {};
        std::optional<double> weight = {};
        std::optional<qint64> pulse = {};
        QString bloodPressure = {};
    };
    struct PeriodicEntry
    {
        QString summary = {};
        bool isHandoverSummary = false;
    };
    struct CleaningInspection
    {
        QStringList areasChecked = {};
        QString standardRating = {}; ///< empty when none was chosen
        QString issuesFound = {};
        QString correctiveAction = {};
        QString productsUsed = {};
    };

    HandoverNoteType kind = HandoverNoteType::unknown;
    std::optional<NoteTypeOption> catalogueType; ///< set for a catalogue-defined type (kind unknown)
    /// The stored event-time text, sent as it was when the user did not pick a new time on an edit.
    std::optional<QString> storedEventTime;
    Incident incident;
    Abc abc;
    HealthReport health;
    PeriodicEntry periodic;
    CleaningInspection cleaning;
    QHash<QString, QString> catalogueTexts;
    QHash<QString, bool> catalogueSwitches;
};

/// One save: a new note, or an edit of `editing` (its stored details are the starting point).
struct HandoverNoteSave
{
    HandoverNoteDraft draft;
    std::optional<HandoverNoteModel> editing;
    std::optional<QString> siteId; ///< the server's client id
    bool keepSite = false;         ///< an edit whose client is none of the loaded ones: no "site_id" sent
    std::optional<bool> followUpRequired;
    std::optional<HandoverFollowUpFrequency> followUpFrequency;
};

namespace handover_form {

/// "2025-03-05T14:07:00.000Z": the instant in UTC with milliseconds.
QString instantText(const QDateTime &at);
/// The trimmed text as a decimal number (a full stop as the decimal mark); none when empty, not a number,
/// or not finite.
std::optional<double> readDecimal(const QString &text);
/// The trimmed text as a whole number; none when empty or not one.
std::optional<qint64> readWhole(const QString &text);
/// The comma-separated areas: each part trimmed, empty ones dropped, in order.
QStringList splitAreas(const QString &text);
/// "near_miss" -> "Near Miss".
QString prettyEnumLabel(const QString &value);
/// The incident types a sector offers, in order (the full list of thirteen for a sector without one).
QStringList incidentTypesFor(OrganisationSector sector);
/// True when the sector has an incident type list of its own.
bool hasOwnIncidentTypes(OrganisationSector sector);

} // namespace handover_form
