// What the care-record route families share: the 422 refusal naming one key, the checks that an id
// belongs to the caller's organisation, and the one place where these families read the organisation's
// sector and features (as the organisation profile and features keep them: no sector until one is
// chosen, so every built-in note type is offered, and each feature at its default until switched).
#pragma once

#include "server/rota/rota_http.h"

#include <QString>

#include <optional>

namespace backend::rota {

class RotaServer;
struct RecordKind;

/// Throws 422 {"detail": [{"loc": ["body", key], "msg": message, "type": "value_error"}]}.
[[noreturn]] void careRefuseField(const char *key, const QString &message);

/// Throws 422 naming `key` when the text is empty after trimming.
void careRequireText(const RotaJson &record, const char *key);

/// Throws 422 naming `key` when the staff member is not the organisation's.
void careRequireStaff(RotaServer &server, const QString &orgUid, const QString &staffId, const char *key);
/// Throws 422 naming `key` when the client is not the organisation's.
void careRequireClient(RotaServer &server, const QString &orgUid, const QString &clientId, const char *key);
/// Throws 422 naming `key` when no record of `kind` with that id is the organisation's.
void careRequireRecord(RotaServer &server, const RecordKind &kind, const QString &orgUid, const QString &id,
                       const char *key);

/// Throws 422 naming `key` when the shift pattern is not the organisation's.
void careRequireShiftPattern(RotaServer &server, const QString &orgUid, const QString &patternId, const char *key);

/// The organisation's sector key ("care", "hospitality", "security", "cleaning"), or none when it has
/// not chosen one, as the organisation profile keeps it.
std::optional<QString> careOrganisationSector(RotaServer &server, const QString &orgUid);
/// Whether the organisation's feature `key` (say "ai_notes_summary_enabled") is on; a key the features
/// do not hold is off.
bool careFeatureEnabled(RotaServer &server, const QString &orgUid, const char *key);

} // namespace backend::rota
