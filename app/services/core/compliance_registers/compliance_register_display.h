// How the compliance records register and the training list read their records: a record's expiry level
// and kind label, the kinds its dialog offers, the print subtitles, and a training's dates.
#pragma once

#include "app/services/core/compliance_status.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class ComplianceRecordModel;
class ComplianceRecordType;

namespace complianceregister {

/// The level on `ukToday`; the kind expires unless the served catalogue says it does not.
ComplianceStatusLevel levelOf(const ComplianceRecordModel &record, const QDate &ukToday);
/// The server's own label of the record's kind when it sent one, else the catalogue's.
QString kindLabelOf(const ComplianceRecordModel &record);
/// The kinds the record dialog offers, without empty kinds and repeats (the first kept); the edited
/// record's kind last when nothing else lists it.
QList<ComplianceRecordType> offeredKinds(const std::optional<ComplianceRecordType> &current);
/// Whether the catalogue says the kind never expires ("Does not expire" rather than a missing date).
bool kindNeverExpires(const ComplianceRecordType &kind);

/// "4 records · 2 expired or expiring"; "1 record".
QString printSubtitle(const QList<ComplianceRecordModel> &records, const QDate &ukToday);

/// A single day as "dd MMM yyyy" (or "dd MMMM yyyy" with `longDay`), a range as "dd MMM - dd MMM yyyy".
QString trainingDates(const QDate &start, const std::optional<QDate> &end, bool longDay = false);
/// "1 session", "0 sessions".
QString trainingSubtitle(qsizetype sessions);

} // namespace complianceregister
