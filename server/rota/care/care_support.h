// What the care-record route families share: the 422 refusal naming one key, the checks that an id
// belongs to the caller's organisation, and the one place where these families read the organisation's
// sector and features (as the organisation profile and features keep them: no sector until one is
// chosen, so every built-in note type is offered, and each feature at its default until switched).
#pragma once

#include "server/rota/rota_http.h"

#include <QString>

#include <functional>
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

/// The id list `key` of `body`, when it holds a list of texts: ids `known` does not find in the
/// organisation are refused with 422 naming the key and those ids (unknown, foreign and malformed ids
/// alike: nothing is dropped in silence); a repeated id is collapsed into its first place. Other shapes
/// are left to the record kind to refuse.
void careCheckIdList(RotaJson &body, const char *key, const std::function<bool(const QString &id)> &known,
                     const char *what);

/// Throws 422 naming `key` when the shift pattern is not the organisation's.
void careRequireShiftPattern(RotaServer &server, const QString &orgUid, const QString &patternId, const char *key);

/// The organisation's sector key ("care", "hospitality", "security", "cleaning"), or none when it has
/// not chosen one, as the organisation profile keeps it.
std::optional<QString> careOrganisationSector(RotaServer &server, const QString &orgUid);

} // namespace backend::rota
