// The "details" map of each note kind the editor writes (incident, ABC record, health report, shift log
// entry, cleaning inspection) and of catalogue types, keys in the order the server keeps them; and an
// edit's merge into what the note held, so keys the form does not own (another app's, a field since
// removed from the catalogue) survive the edit.
#pragma once

#include "app/services/core/care_notes/handover_note_draft.h"

#include <nlohmann/json.hpp>

class HandoverNoteDetailsBuilder
{
public:
    using Json = nlohmann::ordered_json;

    static Json incident(const HandoverNoteDraft::Incident &f);
    static Json abc(const HandoverNoteDraft::Abc &f);
    static Json healthReport(const HandoverNoteDraft::HealthReport &f);
    static Json periodicEntry(const QString &summary, bool isHandoverSummary);
    static Json cleaningInspection(const HandoverNoteDraft::CleaningInspection &f);
    /// {"values": answers} in the type's field order: booleans always (false unless on), numbers read as
    /// whole or decimal numbers when they read, else the text; other kinds as text; empty texts left out.
    static Json catalogue(const NoteTypeOption &type, const QHash<QString, QString> &texts,
                          const QHash<QString, bool> &switches);

    /// The details a save sends: the draft's kind built afresh, merged into the stored map on an edit.
    /// Throws std::logic_error for a kind the editor cannot write.
    static Json detailsFor(const HandoverNoteSave &save);

    /// The keys each built-in kind's form owns (everything else in a stored map is left alone on edit).
    static QStringList keysOf(HandoverNoteType kind);
    /// An edit of a built-in kind: the stored map with the kind's keys set from `built` (a key the form
    /// left out is removed); every other key kept where it was, new keys after them.
    static Json mergeEdit(const Json &stored, const Json &built, HandoverNoteType kind);
    /// An edit of a catalogue note: "values" holding the stored answers with the type's fields replaced
    /// by `built`'s (a field emptied is removed); answers of fields the catalogue no longer lists kept.
    static Json mergeCatalogueEdit(const Json &stored, const Json &built, const NoteTypeOption &type);
};
