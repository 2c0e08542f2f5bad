// A stored note's details as the note editor's fields show them: the service reads the note's typed
// details, the form only sets texts, choices and switches from what this gives.
#pragma once

#include "app/models/care_notes/handover_note_models.h"

#include <QHash>
#include <QString>

struct HandoverNoteFormValues
{
    /// Every stored key with its value as a field shows it: a text as it is, a number without a needless
    /// ".0", a flag "true" or "false", a list its items joined by ", ", anything else empty.
    QHash<QString, QString> texts;
    /// The stored values that are texts (a coded choice, an instant), by key.
    QHash<QString, QString> strings;
    /// The stored values that are flags, by key.
    QHash<QString, bool> switches;
    /// The health report's vitals, by their keys, as texts.
    QHash<QString, QString> vitals;
    /// A catalogue note's answers ("values"): each as text, and the flags among them.
    QHash<QString, QString> answerTexts;
    QHash<QString, bool> answerSwitches;
};

namespace handover_form {

/// What the editor shows of `note`'s stored details.
HandoverNoteFormValues formValuesOf(const HandoverNoteModel &note);

} // namespace handover_form
