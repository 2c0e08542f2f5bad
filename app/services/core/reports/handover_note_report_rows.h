// The printed sections of one handover or care note (its record lines, its recorded details and its
// countersignatures) and of a note's edit history. Two-column rows under "Field" and "Value", except the
// history's four columns.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QList>
#include <QString>

#include <optional>

struct HandoverNoteAuditEntryModel;
struct HandoverNoteModel;
struct HandoverSignatureModel;

namespace reportrows {

/// "Type", "About", "Recorded by", "Recorded at", then "Last edited" when the note changed after it was
/// recorded and "Status" for a deleted note. A given subject or author name wins over the note's own.
/// Instants in `dateTimeFormat`, local time, English names.
QList<ReportRow> buildHandoverNoteHeaderRows(const HandoverNoteModel &note, const std::optional<QString> &authorName,
                                             const std::optional<QString> &subjectName, const QString &dateTimeFormat,
                                             const QString &typeLabel);
/// One row per detail whose value reads as something, by key: the humanised key and the trimmed value.
QList<ReportRow> buildHandoverNoteDetailRows(const HandoverNoteModel &note);
/// None: the record cannot say; an empty list: nobody else worked the shift; otherwise one row per
/// countersignature, in the given order.
QList<ReportRow> buildHandoverSignatureRows(const std::optional<QList<HandoverSignatureModel>> &signatures,
                                            const QString &dateTimeFormat);
/// Headers "When", "Action", "By", "What it said before"; earliest first.
QList<ReportRow> buildHandoverNoteAuditRows(const QList<HandoverNoteAuditEntryModel> &entries,
                                            const QString &dateTimeFormat);

} // namespace reportrows
