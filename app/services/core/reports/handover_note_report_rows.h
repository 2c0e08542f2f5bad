// The printed rows of one handover note (its record lines, its recorded details, its countersignatures)
// and of a note's edit history. Times are printed in local time, as the screens show them, with English
// month and weekday names.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QList>
#include <QString>

#include <optional>

class HandoverDetailValue;
struct HandoverNoteAuditEntryModel;
struct HandoverNoteModel;
struct HandoverSignatureModel;

/// "Type", "About", "Recorded by", "Recorded at", then "Last edited" when the note was changed and
/// "Status" for a deleted note.
QList<ReportRow> buildHandoverNoteHeaderRows(const HandoverNoteModel &note, const std::optional<QString> &authorName,
                                             const std::optional<QString> &subjectName, const QString &timeFormat,
                                             const QString &typeLabel);
/// One row per details key (sorted as texts) whose value reads as a non-blank text.
QList<ReportRow> buildHandoverNoteDetailRows(const HandoverNoteModel &note);
/// The countersignatures, or the one row that says none were required or that the record cannot say.
QList<ReportRow> buildHandoverSignatureRows(const std::optional<QList<HandoverSignatureModel>> &signatures,
                                            const QString &timeFormat);
/// "When", "Action", "By", "What it said before": oldest first.
QList<ReportRow> buildHandoverNoteAuditRows(const QList<HandoverNoteAuditEntryModel> &entries,
                                            const QString &timeFormat);

/// A stored details value as printed: texts as they are, flags as true or false, numbers as numbers,
/// maps and lists as compact JSON.
QString handoverValueText(const HandoverDetailValue &value);
/// A stored details value as a person reads it: the coded values of "note_type", "incident_type",
/// "severity", "observation_type" and "standard_rating" as words ("near_miss" gives Near Miss), an ISO-8601
/// date-time in local time as "dd MMM yyyy HH:mm", flags as Yes or No, numbers as numbers, maps and lists
/// as compact JSON, other texts as they are.
QString handoverReadableValue(const QString &key, const HandoverDetailValue &value);
/// Whether `key` of a note's details holds a coded value (lower-case words joined by "_").
bool handoverCodedKey(const QString &key);
/// A local time in `format` with English names ("Thu 5 Mar 2026, 14:07").
QString handoverPrintTime(const class QDateTime &at, const QString &format);
