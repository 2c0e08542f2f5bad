/*
 * Builds the rows of the regulatory notification, duty of candour and staff compliance registers.
 * The first two sort by identifiedAt and share the helpers that print a UK wall-clock reading; the
 * third sorts by staff name and then expiry. Readings are printed as held and become real instants
 * only where a deadline is judged. Sorting works on pointers into the caller's lists, so those
 * lists must not change during a call.
 */
#include "app/services/core/reports/compliance_register_rows.h"

#include "app/models/compliance/compliance_record_model.h"
#include "app/models/compliance/statutory_notification_records.h"
#include "app/services/core/reports/report_format.h"
#include "app/services/core/uk_wall_clock.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/// A UK wall-clock reading in `format`; the fields are shown as held, whatever the machine's zone.
QString readingText(const UkWallClock &reading, const QString &format)
{
    // UTC is only a carrier here: it has no clock changes, so no hour is skipped or repeated and
    // the reading comes out with the same date and time that went in.
    return QDateTime(reading.date(), reading.time(), Qt::UTC).toString(format);
}

QString readingOrDash(const std::optional<UkWallClock> &reading, const QString &format)
{
    // A reading that is present but invalid prints as "-" too. Midnight on 1 January 1970 is
    // printed as a date here, unlike in identifiedText.
    return reading && reading->isValid() ? readingText(*reading, format) : u"-"_s;
}

// identifiedAt is not optional in the records, so a missing one has to be recognised by its value.
QString identifiedText(const UkWallClock &reading, const QString &format)
{
    return complianceregisters::isUnrecordedReading(reading) ? u"-"_s : readingText(reading, format);
}

/// Earliest first, readings that stand for nothing recorded last.
bool identifiedBefore(const UkWallClock &a, const UkWallClock &b)
{
    const bool aMissing = complianceregisters::isUnrecordedReading(a);
    const bool bMissing = complianceregisters::isUnrecordedReading(b);
    // With exactly one missing, a goes first when b is the missing one. Recorded against missing
    // gives true and the reverse gives false, as a sort comparison requires.
    if (aMissing != bMissing)
        return bMissing;
    return QDateTime(a.date(), a.time(), Qt::UTC) < QDateTime(b.date(), b.time(), Qt::UTC);
}

QString yesNo(bool value)
{
    return value ? u"Yes"_s : u"No"_s;
}

} // namespace

bool complianceregisters::isUnrecordedReading(const UkWallClock &reading)
{
    // The start of Unix time counts as nothing recorded, so a real reading of exactly that
    // midnight would be treated as missing as well.
    return !reading.isValid() || reading == UkWallClock::at(QDate(1970, 1, 1), QTime(0, 0));
}

namespace reportrows {

QList<ReportRow> buildRegulatoryNotificationRows(const QList<RegulatoryNotification> &notifications,
                                                 const QString &format, const QDateTime &nowUtc)
{
    // Pointers spare copying whole records while sorting, and the stable sort keeps records with
    // equal readings in their incoming order.
    QList<const RegulatoryNotification *> order;
    order.reserve(notifications.size());
    for (const RegulatoryNotification &n : notifications)
        order << &n;
    std::stable_sort(order.begin(), order.end(),
                     [](const auto *a, const auto *b) { return identifiedBefore(a->identifiedAt, b->identifiedAt); });
    QList<ReportRow> rows;
    rows.reserve(order.size());
    for (const RegulatoryNotification *n : std::as_const(order)) {
        const bool hasDeadline = n->deadlineAt && n->deadlineAt->isValid();
        const bool hasSubmission = n->submittedAt && n->submittedAt->isValid();
        // Instants are compared as instants: the readings go back to UTC by the UK rule.
        const QDateTime deadline = hasDeadline ? ukWallClockToUtc(*n->deadlineAt) : QDateTime();
        // The comparison is strict, so a submission exactly at the deadline is not late.
        const bool late = hasDeadline && hasSubmission && ukWallClockToUtc(*n->submittedAt) > deadline;
        // A summer deadline reading 10:00 is 09:00 UTC, so a nowUtc of 09:30 that day already
        // counts as missed. Missed needs no submission and late needs one, so the two marks never
        // meet in one row.
        const bool missed = hasDeadline && !hasSubmission && n->status != u"not_reportable" && deadline < nowUtc;
        QString deadlineCell;
        // A valid deadline wins over dueImmediately. A "Without delay" row has no deadline to
        // compare with, so it is never marked as missed.
        if (n->dueImmediately && !hasDeadline)
            deadlineCell = u"Without delay"_s;
        else
            deadlineCell = readingOrDash(n->deadlineAt, format) + (missed ? u" — MISSED"_s : QString());
        // The cell order is fixed by the column headings. retainUntil is a date alone, so it is
        // given midnight to fit the same format as the readings.
        rows << ReportRow{reportfmt::humaniseEnum(n->notificationType),
                          reportfmt::humaniseEnum(n->authority),
                          readingOrDash(n->eventAt, format),
                          identifiedText(n->identifiedAt, format),
                          deadlineCell,
                          reportfmt::humaniseEnum(n->status),
                          readingOrDash(n->submittedAt, format) + (late ? u" — AFTER DEADLINE"_s : QString()),
                          reportfmt::orDash(n->submissionChannel),
                          reportfmt::orDash(n->externalReference),
                          reportfmt::orDash(n->decisionReason),
                          n->retainUntil && n->retainUntil->isValid()
                              ? QDateTime(*n->retainUntil, QTime(0, 0), Qt::UTC).toString(format)
                              : u"-"_s};
    }
    return rows;
}

QList<ReportRow> buildDutyOfCandourRows(const QList<DutyOfCandourRecord> &records, const QString &format)
{
    QList<const DutyOfCandourRecord *> order;
    order.reserve(records.size());
    for (const DutyOfCandourRecord &r : records)
        order << &r;
    std::stable_sort(order.begin(), order.end(),
                     [](const auto *a, const auto *b) { return identifiedBefore(a->identifiedAt, b->identifiedAt); });
    QList<ReportRow> rows;
    rows.reserve(order.size());
    // Each stage has its own optional reading, so a stage not yet recorded prints "-" while the
    // rest of the row still shows.
    for (const DutyOfCandourRecord *r : std::as_const(order))
        rows << ReportRow{yesNo(r->notifiableSafetyIncident),
                          reportfmt::orDash(r->relevantPerson),
                          reportfmt::orDash(r->relevantPersonRelationship),
                          reportfmt::humaniseEnum(r->notificationMethod),
                          readingOrDash(r->notifiedAt, format),
                          readingOrDash(r->apologyGivenAt, format),
                          readingOrDash(r->accountProvidedAt, format),
                          readingOrDash(r->followUpCompletedAt, format),
                          yesNo(r->enquiriesOffered),
                          identifiedText(r->identifiedAt, format),
                          reportfmt::orDash(r->notes)};
    return rows;
}

// statusOf and typeLabelOf are called for each record without a test, so both must hold a
// callable; an empty std::function would throw.
QList<ReportRow> buildComplianceRecordRows(const QList<ComplianceRecordModel> &records, const QString &dateFormat,
                                           const QHash<QString, QString> &staffNames,
                                           const std::function<QString(const ComplianceRecordModel &)> &statusOf,
                                           const std::function<QString(const ComplianceRecordModel &)> &typeLabelOf)
{
    struct Keyed
    {
        QString name;
        const ComplianceRecordModel *record;
    };
    QList<Keyed> order;
    order.reserve(records.size());
    for (const ComplianceRecordModel &r : records)
        order << Keyed{staffNames.value(r.staffId()), &r};
    // The name was looked up once and kept beside its record, so comparisons need no hash lookup.
    // A staff id missing from staffNames has an empty name, which sorts ahead of the others.
    std::stable_sort(order.begin(), order.end(), [](const Keyed &a, const Keyed &b) {
        if (a.name != b.name)
            return a.name < b.name;
        const auto &ea = a.record->expiryDate();
        const auto &eb = b.record->expiryDate();
        // Within one name, records with an expiry date come before those without.
        if (ea.has_value() != eb.has_value())
            return ea.has_value();
        // Here either both have a date or neither has. Two undated records compare as equal and
        // keep their order, and testing `ea` first avoids dereferencing an empty optional.
        return ea && *ea < *eb;
    });
    // The date is taken in whatever zone the value carries, with no conversion. An expiry that is
    // present but invalid prints "-", the same as a missing one.
    const auto dateText = [&dateFormat](const QDateTime &at) {
        return at.isValid() ? at.date().toString(dateFormat) : u"-"_s;
    };
    QList<ReportRow> rows;
    rows.reserve(order.size());
    for (const Keyed &k : std::as_const(order)) {
        const ComplianceRecordModel &r = *k.record;
        rows << ReportRow{reportfmt::orDash(k.name),
                          typeLabelOf(r),
                          reportfmt::orDash(r.name()),
                          reportfmt::orDash(r.referenceNumber()),
                          dateText(r.issueDate()),
                          r.expiryDate() ? dateText(*r.expiryDate()) : u"-"_s,
                          statusOf(r),
                          reportfmt::orDash(r.notes())};
    }
    return rows;
}

} // namespace reportrows
