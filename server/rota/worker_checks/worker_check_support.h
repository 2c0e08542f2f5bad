// What the worker-check route families share (right to work, driving licences, the workforce data set,
// sponsorship, extended liability and workplace adjustments): reading stored records, refusing a value
// outside its table, the reason of a withdrawal, and a create that writes the server's own values in the
// same transaction as the record.
#pragma once

#include "server/rota/rota_http.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace backend::rota {

class RotaServer;
struct RecordKind;
struct StaffCaller;

/// The member as a text; none when absent, null or not a text.
std::optional<QString> workerCheckText(const RotaJson &record, const char *key);
/// The member as a "yyyy-MM-dd" date; none when absent, null or unreadable.
std::optional<QDate> workerCheckDate(const RotaJson &record, const char *key);
/// "yyyy-MM-dd", or null for none.
RotaJson workerCheckDateJson(const std::optional<QDate> &date);

/// 422 naming `key` when the body holds a value for it (a text) that is not one of `allowed`; a missing
/// or null value passes unless `required`.
void workerCheckOneOf(const RotaJson &body, const char *key, const QStringList &allowed, bool required = false);

/// The body's "reason": 422 naming it when it is missing, not a text or blank and `required`; trimmed.
/// Without `required` an absent, null or blank reason gives none.
std::optional<QString> workerCheckReason(const RotaJson &body, bool required, qsizetype maxLength = 2000);

/// The staff member's full name, or none when they are not the organisation's.
std::optional<QString> workerCheckStaffName(RotaServer &server, const QString &orgUid, const QString &staffId);

/// Creates the record from `body` and writes `serverValues` (values of the kind's Server fields) over it
/// in one transaction; gives the record as stored.
RotaJson workerCheckCreate(RotaServer &server, const RecordKind &kind, const StaffCaller &caller, const RotaJson &body,
                           const RotaJson &serverValues);

/// Reads the organisation's record (404 with the kind's text when missing), asks `change` for the values
/// to write (it may refuse, say 409 for a second withdrawal) and writes them, all in one transaction, so
/// two requests never both pass the same guard; gives the record after the write.
RotaJson workerCheckChange(RotaServer &server, const RecordKind &kind, const QString &orgUid, const QString &id,
                           const std::function<RotaJson(const RotaJson &record)> &change);

/// The stored record of the organisation, or 404 with the kind's text.
RotaJson workerCheckFind(RotaServer &server, const RecordKind &kind, const QString &orgUid, const QString &id);

/// Today on the UK calendar.
QDate workerCheckTodayUk();

} // namespace backend::rota
