// The words, icon names and colours every view of handover notes shows: titles, one-line summaries,
// event times, authors and countersignatures. Stateless; reads the organisation's words at each call.
#pragma once

#include "app/models/care_notes/handover_note_models.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

/// The colour of a note kind or of a catalogue type, a fixed palette the theme paints in both themes.
enum class NoteColour {
    red,
    purple,
    green,
    orange,
    blueGrey,
    teal,
    indigo,
    grey,
    // The catalogue palette, in the order a type key's hash picks from it.
    brown,
    deepPurple,
    cyan,
    deepOrange,
    lightGreen,
    pink,
    amber,
    blue,
};

class HandoverNoteDisplay
{
public:
    /// "Incident Report", ..., the organisation's handover word for handover, "Note" for unknown.
    static QString typeLabel(HandoverNoteType type);
    /// A shift log entry marked as the handover summary, a catalogue type's label, else typeLabel.
    static QString typeLabelForNote(HandoverNoteType type, const HandoverNoteDetails &details,
                                    const std::optional<QString> &noteTypeKey);
    static QString typeLabelForNote(const HandoverNoteModel &note);
    /// The same for a note known by its kind and catalogue key only (no details read).
    static QString typeLabelForKind(HandoverNoteType type, const std::optional<QString> &noteTypeKey);
    /// The icon's name (the common icon set's names: "warning_amber", "medication", ...).
    static QString typeIcon(HandoverNoteType type, const std::optional<QString> &noteTypeKey);
    static NoteColour typeColor(HandoverNoteType type, const std::optional<QString> &noteTypeKey);
    /// The palette index a catalogue key hashes to (0 to 7, the same on every machine).
    static int catalogueColourIndex(const QString &key);

    /// The one-line summary; a catalogue note's first answers in their stored order.
    static QString summaryLine(HandoverNoteType type, const HandoverNoteDetails &details);
    static QString summaryLine(const HandoverNoteModel &note);

    /// The details carry an event time of their own that reads as a date-time.
    static bool hasOwnEventTime(const HandoverNoteModel &note);
    /// When the recorded event happened, in local time: the details' own time, else "created_at".
    static QDateTime eventTime(const HandoverNoteModel &note);

    /// "staff": the worker word; "office_staff": "Manager"; anything else as it is.
    static QString authorLabel(const QString &authorType);
    static QString authorLabelLower(const QString &authorType);

    static QString signatureName(const HandoverSignatureModel &signature);
    /// "Awaiting countersignature" or "Countersigned 05 Mar 2025 14:07" (local time).
    static QString signatureStateLine(const HandoverSignatureModel &signature);
    /// None when the signatures are not known (no line is shown then).
    static std::optional<QString> countersignatureSummary(const std::optional<HandoverSignaturesModel> &signatures);

    /// The due time lies strictly before `now`; false without one.
    static bool isOverdue(const std::optional<QDateTime> &due, const QDateTime &now);
};
