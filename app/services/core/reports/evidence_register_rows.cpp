/*
 * Converts inspection reports and evidence packs into CSV tables, PDF sections and finally named
 * files. The small helpers at the top fix how dates, flags, counts and absent values look, and the
 * builders use them to make one row per record. inspectionPackItems() and fairWorkAgencyItems()
 * pair those tables with file names, and encodeItems() turns the pairs into bytes through csvtext.
 * The code keeps no state of its own. Each builder lists its headers and its cells separately, so
 * both lists have to change together and in the same order.
 */
#include "app/services/core/reports/evidence_register_rows.h"

#include "app/models/compliance/compliance_evidence.h"
#include "app/models/compliance/evidence_pack_records.h"
#include "app/models/compliance/evidence_register_records.h"
#include "app/models/compliance/fair_work_agency_pack.h"
#include "app/services/core/care_notes/note_type_catalogue.h"
#include "app/services/core/compliance/compliance_centre_texts.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/compliance_register_rows.h"
#include "app/services/core/worker_checks/credential_catalogue.h"
#include "app/services/core/uk_wall_clock.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString evidenceYesNo(bool value)
{
    return value ? u"yes"_s : u"no"_s;
}

// An absent text becomes an empty string, which the CSV writer prints as an empty field; absent
// and empty therefore look the same in the export.
QString evidenceOptionalText(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// Accepts a plain QDate as well, through the implicit conversion to optional. An absent or invalid
// date gives an empty cell, and the year-first form sorts correctly as plain text.
QString evidenceDate(const std::optional<QDate> &date)
{
    return date && date->isValid() ? date->toString(u"yyyy-MM-dd"_s) : QString();
}

/// A UK wall-clock reading as "yyyy-MM-dd HH:mm"; empty when absent or unreadable.
QString evidenceMinuteStamp(const std::optional<UkWallClock> &reading)
{
    if (!reading || !reading->isValid())
        return {};
    // Fields only: a reading in the hour the machine's own clock skips must not move.
    return reading->date().toString(u"yyyy-MM-dd"_s) + u' ' + reading->time().toString(u"HH:mm"_s);
}

// An absent number becomes an invalid QVariant and so an empty field, which keeps "not recorded"
// apart from a recorded 0.
QVariant evidenceOptionalWhole(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Each name is read up to its terminating zero, so only zero-terminated literals may be passed in.
// Nothing checks the number of headers against the width of the rows added later.
CsvRow evidenceHeaders(std::initializer_list<const char16_t *> names)
{
    CsvRow row;
    row.reserve(qsizetype(names.size()));
    for (const char16_t *name : names)
        row.append(QString::fromUtf16(name));
    return row;
}

/// A map of counts as printed: "none recorded", else "Label: n" joined by ", ".
QString evidenceCounts(const QList<QPair<QString, qint64>> &counts)
{
    if (counts.isEmpty())
        return u"none recorded"_s;
    QStringList parts;
    parts.reserve(counts.size());
    // Statuses, record types, cancellation kinds and note types all go through this same label
    // lookup when they are printed for the PDF sections.
    for (const auto &[key, count] : counts)
        parts.append(NoteTypeCatalogue::labelForKey(key) + u": "_s + QString::number(count));
    return parts.join(u", "_s);
}

// Only a missing value prints "no data"; a real zero prints "0.0", followed by the suffix. The
// suffix is left off the "no data" text, so there is never a stray percent sign.
QString evidenceNoData(const std::optional<double> &value, const QString &suffix = {})
{
    return value ? evidencerows::oneDecimalAwayFromZero(*value) + suffix : u"no data"_s;
}

// The locale is pinned to British English so that the month's short name doesn't follow the
// language of the machine. The instant is shown in local time.
QString evidenceNarrativeTime(const QDateTime &instant)
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(instant.toLocalTime(), u"dd MMM yyyy HH:mm"_s);
}

} // namespace

namespace evidencerows {

// Example: 92.25 becomes 922.5, rounds to 923 and prints as "92.3". Formatting 92.25 directly with
// one decimal could give 92.2, since the value lies exactly halfway. Infinite and not-a-number
// values skip the arithmetic and print as Qt names them.
QString oneDecimalAwayFromZero(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const double rounded = std::round(value * 10.0) / 10.0; // std::round takes halves away from zero
    // A small negative such as -0.04 rounds to negative zero, which compares equal to 0 and is
    // replaced here, so "-0.0" is never printed.
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 1);
}

// Writes one row per record in the order the report holds them. The disclaimer is a cell of each
// row, so with no records it doesn't appear in the table at all.
CsvTable buildCqcComplianceRecordsCsv(const CqcInspectionReport &report)
{
    CsvTable table{evidenceHeaders({u"Staff id", u"Staff name", u"Type", u"Name", u"Expiry date", u"Status",
                                    u"Record id", u"Disclaimer"}),
                   {}};
    table.rows.reserve(report.complianceRecords.records.size());
    for (const CqcComplianceRecordStatusRow &r : report.complianceRecords.records)
        table.rows.append({r.staffId, evidenceOptionalText(r.staffName), ComplianceDisplay::labelForKey(r.type), r.name,
                           r.expiryDate ? evidenceDate(r.expiryDate->date()) : QString(), r.status, r.id,
                           report.disclaimer});
    return table;
}

// Lays the report out as section, metric and value, one figure per row, instead of one wide row.
// The cancellation and note counts add a row for each key present, so the table's length depends
// on the data and a reader should look figures up by name, not by position.
CsvTable buildCqcSummaryCsv(const CqcInspectionReport &report)
{
    CsvTable table{evidenceHeaders({u"Section", u"Metric", u"Value"}), {}};
    // Holds the local table by reference, so each call appends straight to it and the order of the
    // calls below is the order of the rows.
    auto add = [&table](const QString &section, const QString &metric, const QVariant &value) {
        table.rows.append({section, metric, value});
    };
    // A missing figure stays an invalid QVariant and gives an empty field, where the PDF sections
    // say "no data". A present one is passed as text in the form of csvReal(), so 40 reads "40.0";
    // a negative one still counts as a number there and gets no apostrophe.
    auto real = [](const std::optional<double> &value) { return value ? QVariant(csvReal(*value)) : QVariant(); };
    const QString reportSection = u"Report"_s;
    add(reportSection, u"Organisation id"_s, report.organisationId);
    add(reportSection, u"From date"_s, evidenceDate(report.fromDate.date()));
    add(reportSection, u"To date"_s, evidenceDate(report.toDate.date()));
    // Keeps milliseconds and the instant's own time zone, unlike csvTimestamp(), which converts to
    // local time and stops at seconds.
    add(reportSection, u"Generated at"_s, report.generatedAt.toString(Qt::ISODateWithMs));
    add(reportSection, u"Not CQC-accredited notice"_s, report.notCqcAccreditedNotice);
    add(reportSection, u"Disclaimer"_s, report.disclaimer);
    const CqcStaffingCoverageSection &staffing = report.staffingCoverage;
    const QString staffingSection = u"Staffing & coverage"_s;
    add(staffingSection, u"Regulation"_s, staffing.regulation);
    add(staffingSection, u"Total shift offers"_s, staffing.totalShiftOffers);
    add(staffingSection, u"Timesheet periods"_s, staffing.timesheetPeriodsCount);
    add(staffingSection, u"Scheduled hours"_s, real(staffing.scheduledHours));
    add(staffingSection, u"Payable hours"_s, real(staffing.payableHours));
    add(staffingSection, u"Coverage rate (%)"_s, real(staffing.coverageRate));
    add(staffingSection, u"Entries needing attention"_s, staffing.entriesNeedingAttention);
    const CqcNoticeAndCancellationSection &notice = report.noticeAndCancellations;
    const QString noticeSection = u"Notice & cancellations"_s;
    add(noticeSection, u"Regulation"_s, notice.regulation);
    add(noticeSection, u"Total shift offers"_s, notice.totalShiftOffers);
    add(noticeSection, u"Met notice threshold"_s, notice.metNoticeThresholdCount);
    add(noticeSection, u"Notice breaches"_s, notice.noticeBreachCount);
    add(noticeSection, u"Notice compliance rate (%)"_s, real(notice.noticeComplianceRate));
    // The kind is printed here as the key the report holds, whereas the PDF section passes it
    // through the label lookup. The total in the row after the loop is the report's own figure and
    // isn't added up from these counts.
    for (const auto &[kind, count] : notice.cancellationCounts)
        add(noticeSection, u"Cancellations — "_s + kind, count);
    add(noticeSection, u"Total cancellations"_s, notice.totalCancellations);
    const QString handoverSection = u"Handover notes"_s;
    add(handoverSection, u"Regulation"_s, report.handoverNotes.regulation);
    for (const auto &[key, count] : report.handoverNotes.countsByType)
        add(handoverSection, u"Notes — "_s + NoteTypeCatalogue::labelForKey(key), count);
    add(handoverSection, u"Total notes"_s, report.handoverNotes.total);
    return table;
}

// Builds the fixed sections first and adds the narrative only when there is one. The narrative's
// time is ignored without a narrative, so passing it alone changes nothing.
QList<PdfReportSection> buildCqcReportSections(const CqcInspectionReport &report,
                                               const std::optional<QDateTime> &narrativeGeneratedAt,
                                               const std::optional<QString> &narrative)
{
    const CqcStaffingCoverageSection &staffing = report.staffingCoverage;
    const CqcNoticeAndCancellationSection &notice = report.noticeAndCancellations;
    QList<PdfReportSection> sections = {
        {u"Report"_s,
         {{u"Not CQC-accredited notice"_s, report.notCqcAccreditedNotice}, {u"Disclaimer"_s, report.disclaimer}}},
        {u"Compliance records (as of "_s
             + DateText::format(report.complianceRecords.asOf.date(), DateText::Day, DateText::British) + u")"_s,
         {{u"By status"_s, evidenceCounts(report.complianceRecords.countsByStatus)},
          {u"By type"_s, evidenceCounts(report.complianceRecords.countsByType)}}},
        {u"Staffing coverage"_s,
         {{u"Total shift offers"_s, QString::number(staffing.totalShiftOffers)},
          {u"Timesheet periods"_s, QString::number(staffing.timesheetPeriodsCount)},
          {u"Scheduled hours"_s, evidenceNoData(staffing.scheduledHours)},
          {u"Payable hours"_s, evidenceNoData(staffing.payableHours)},
          {u"Coverage rate"_s, evidenceNoData(staffing.coverageRate, u"%"_s)},
          {u"Entries needing attention"_s, QString::number(staffing.entriesNeedingAttention)}}},
        {u"Notice and cancellations"_s,
         {{u"Total shift offers"_s, QString::number(notice.totalShiftOffers)},
          {u"Met notice threshold"_s, QString::number(notice.metNoticeThresholdCount)},
          {u"Notice breaches"_s, QString::number(notice.noticeBreachCount)},
          {u"Notice compliance rate"_s, evidenceNoData(notice.noticeComplianceRate, u"%"_s)},
          {u"Cancellations by kind"_s, evidenceCounts(notice.cancellationCounts)},
          {u"Total cancellations"_s, QString::number(notice.totalCancellations)}}},
        {u"Handover notes"_s,
         {{u"By type"_s, evidenceCounts(report.handoverNotes.countsByType)},
          {u"Total"_s, QString::number(report.handoverNotes.total)}}},
    };
    // This section has to stay last: its heading and the notes below refer to the data and figures
    // "above".
    if (narrative) {
        PdfReportSection section{u"AI-generated narrative — verify against the source data above"_s,
                                 {{u"Narrative"_s, *narrative}}};
        // Without a valid time for the narrative, its age can't be compared, so both the time row
        // and the note are left out while the text itself is still printed.
        if (narrativeGeneratedAt && narrativeGeneratedAt->isValid()) {
            section.rows.append({u"Narrative generated"_s, evidenceNarrativeTime(*narrativeGeneratedAt)});
            if (report.generatedAt.isValid()) {
                // Whole minutes from the narrative to the figures; either side of an hour earns the note.
                const qint64 minutes = narrativeGeneratedAt->secsTo(report.generatedAt) / 60;
                // A positive count means that the narrative is older than the figures. The
                // division drops spare seconds: a gap of 3,659 seconds gives 60 and no note, while
                // 3,660 gives 61 and earns one. Negative gaps round towards zero too, so the other
                // branch has the same limit.
                if (minutes > 60)
                    section.rows.append({u"Note"_s, u"This narrative was written before the figures above were "
                                                    u"produced. Where the two disagree, the figures are current and "
                                                    u"this narrative is not."_s});
                else if (minutes < -60)
                    section.rows.append({u"Note"_s, u"This narrative was written after the figures above were "
                                                    u"produced. Where the two disagree, check the source records."_s});
            }
        }
        sections.append(section);
    }
    return sections;
}

// An invalid instant gives an empty cell. A valid one is printed in the machine's local time
// without an offset, so the same instant can read differently on machines set to different zones.
QString csvTimestamp(const QDateTime &instant)
{
    if (!instant.isValid())
        return {};
    return instant.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// Uses the shortest text that reads back as the same double and makes whole numbers look like
// reals: 40 becomes "40.0", while 7.25 and 1e+20 stay as they are.
QString csvReal(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // The finite check matters because "inf" has neither a point nor an e and would otherwise turn
    // into "inf.0".
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

// Puts both ends of the period after the prefix as eight digits each, year first, so files with
// the same prefix sort by period. The prefix brings its own trailing hyphen.
QString evidenceFileName(const QString &prefix, const QDate &from, const QDate &to)
{
    return prefix + from.toString(u"yyyyMMdd"_s) + u'-' + to.toString(u"yyyyMMdd"_s) + u".csv"_s;
}

// Takes the entries and the disclaimer instead of a whole pack because both the inspection pack
// and the Fair Work Agency pack export their ledger through it. A changed column therefore shows
// up in both exports.
CsvTable buildOfferLedgerRowsCsv(const QList<OfferLedgerEntry> &entries, const QString &disclaimer)
{
    CsvTable table{evidenceHeaders({u"Recorded at", u"Staff id", u"Shift id", u"Outcome", u"Notice hours",
                                    u"Met notice threshold", u"Channel", u"Payload hash", u"Record id", u"Disclaimer"}),
                   {}};
    table.rows.reserve(entries.size());
    for (const OfferLedgerEntry &e : entries)
        table.rows.append({csvTimestamp(e.recordedAt), e.staffId, e.shiftId, e.outcome, csvReal(e.noticeHours),
                           evidenceYesNo(e.metThreshold), e.channel, e.payloadHash, e.id, disclaimer});
    return table;
}

// Also shared by both packs. The original minutes are printed for each entry, but the revised
// minutes can be absent, and an empty cell there is different from a revision to 0 minutes.
CsvTable buildCancellationRowsCsv(const QList<CancellationRegisterEntry> &entries, const QString &disclaimer)
{
    CsvTable table{evidenceHeaders({u"Recorded at", u"Staff id", u"Shift id", u"Kind", u"Notice hours",
                                    u"Original minutes", u"Revised minutes", u"Reason", u"Record id", u"Disclaimer"}),
                   {}};
    table.rows.reserve(entries.size());
    for (const CancellationRegisterEntry &e : entries)
        table.rows.append({csvTimestamp(e.recordedAt), e.staffId, e.shiftId, e.kind, csvReal(e.noticeHours),
                           e.originalMinutes, evidenceOptionalWhole(e.revisedMinutes), evidenceOptionalText(e.reason),
                           e.id, disclaimer});
    return table;
}

// Contracted hours may be missing and then leave an empty cell, so an unknown contract isn't
// mistaken for one of 0.0 hours. The other hour figures are printed for each assessment.
CsvTable buildGuaranteedHoursRowsCsv(const QList<GuaranteedHoursAssessment> &entries, const QString &disclaimer)
{
    CsvTable table{evidenceHeaders({u"Assessed at", u"Staff id", u"Period start", u"Period end", u"Reference weeks",
                                    u"Average weekly hours", u"Contracted hours", u"Low-hours threshold", u"Qualifies",
                                    u"Rationale", u"Record id", u"Disclaimer"}),
                   {}};
    table.rows.reserve(entries.size());
    for (const GuaranteedHoursAssessment &e : entries)
        table.rows.append({csvTimestamp(e.assessedAt), e.staffId, evidenceDate(e.periodStart),
                           evidenceDate(e.periodEnd), e.referenceWeeks, csvReal(e.avgWeeklyHours),
                           e.contractedHours ? QVariant(csvReal(*e.contractedHours)) : QVariant(),
                           csvReal(e.lowHoursThreshold), evidenceYesNo(e.qualifies), e.rationale, e.id, disclaimer});
    return table;
}

// Prints one row per staff pay period. The rate basis belongs to the pack, so it is read once and
// repeated in each row; the money columns go through formatPence(), while the minutes stay plain
// numbers.
CsvTable buildTravelTimeNmwCsv(const InspectionPack &pack)
{
    CsvTable table{
        evidenceHeaders({u"Staff name", u"Period start", u"Period end", u"Worked minutes", u"Travel minutes",
                         u"Total minutes", u"Gross pay", u"Average hourly rate (inc. travel)", u"Applicable NMW rate",
                         u"Pay required at that rate", u"Shortfall", u"Under NMW", u"Date of birth on file",
                         u"Rate basis", u"Timesheet period id", u"Staff id", u"Disclaimer"}),
        {}};
    table.rows.reserve(pack.travelTimeNmw.size());
    const QString basis = evidenceOptionalText(pack.travelTimeNmwRateBasis);
    for (const TravelTimeNmwRow &r : pack.travelTimeNmw) {
        std::optional<qint64> averageRate;
        // Rounds down to whole pence, so 1143.9 becomes 1143 and the printed average is never
        // higher than the real one. Converting an infinite or not-a-number value to an integer is
        // undefined in C++, so such a value leaves the average absent.
        if (r.averageHourlyRatePence && std::isfinite(*r.averageHourlyRatePence))
            averageRate = qint64(std::floor(*r.averageHourlyRatePence));
        // Three outcomes are possible: yes, no, or no verdict at all. The last needs its own
        // words, because printing "no" would claim that the pay had been checked.
        const QString underNmw = r.underNmw ? evidenceYesNo(*r.underNmw) : u"not assessed"_s;
        table.rows.append({r.staffName, evidenceDate(r.periodStart), evidenceDate(r.periodEnd), r.payableMinutes,
                           r.travelMinutes, r.totalMinutes, formatPence(r.grossPayPence), formatPence(averageRate),
                           formatPence(r.nmwRatePencePerHour), formatPence(r.requiredPayPence),
                           formatPence(r.shortfallPence), underNmw, evidenceYesNo(r.staffHasDateOfBirth), basis,
                           r.timesheetPeriodId, r.staffId, pack.disclaimer});
    }
    return table;
}

CsvTable buildRegulatoryNotificationsCsv(const InspectionPack &pack)
{
    CsvTable table{
        evidenceHeaders({u"Notification type", u"Authority", u"Status", u"Identified (aware)", u"Event", u"Deadline",
                         u"Submitted", u"Reference", u"Decision reason", u"Notification id", u"Disclaimer"}),
        {}};
    table.rows.reserve(pack.regulatoryNotifications.size());
    for (const InspectionNotificationRow &r : pack.regulatoryNotifications) {
        // The reader keeps a stand-in for a row the server sent without the time it was identified.
        const QString identified =
            complianceregisters::isUnrecordedReading(r.identifiedAt) ? QString() : evidenceMinuteStamp(r.identifiedAt);
        table.rows.append({r.notificationType, evidenceOptionalText(r.authority), r.status, identified,
                           evidenceMinuteStamp(r.eventAt), evidenceMinuteStamp(r.deadlineAt),
                           evidenceMinuteStamp(r.submittedAt), evidenceOptionalText(r.reference),
                           evidenceOptionalText(r.decisionReason), r.id, pack.disclaimer});
    }
    return table;
}

// The duty's steps each have their own time column, and an empty cell means that no readable time
// is held for that step. The times are UK wall-clock readings printed field by field, with no
// shift to the machine's zone.
CsvTable buildDutyOfCandourCsv(const InspectionPack &pack)
{
    CsvTable table{evidenceHeaders({u"Notifiable safety incident", u"Relevant person", u"Relationship", u"Method",
                                    u"Notified", u"Apology given", u"Account provided", u"Follow-up completed",
                                    u"Opened", u"Record id", u"Disclaimer"}),
                   {}};
    table.rows.reserve(pack.dutyOfCandourRecords.size());
    for (const InspectionCandourRow &r : pack.dutyOfCandourRecords)
        table.rows.append({evidenceYesNo(r.notifiableSafetyIncident), evidenceOptionalText(r.relevantPerson),
                           evidenceOptionalText(r.relevantPersonRelationship),
                           evidenceOptionalText(r.notificationMethod), evidenceMinuteStamp(r.notifiedAt),
                           evidenceMinuteStamp(r.apologyGivenAt), evidenceMinuteStamp(r.accountProvidedAt),
                           evidenceMinuteStamp(r.followUpCompletedAt), evidenceMinuteStamp(r.createdAt), r.id,
                           pack.disclaimer});
    return table;
}

// The holiday pay column holds whole pence as a plain number, as its header says, and doesn't go
// through formatPence() like the money in the travel time table. An absent total stays empty and
// doesn't become 0.
CsvTable buildFairWorkAgencyLeaveRecordsCsv(const FairWorkAgencyPack &pack)
{
    CsvTable table{
        evidenceHeaders({u"Staff id", u"Staff name", u"Leave year start", u"Leave year end", u"Leave accrual regime",
                         u"Accrual method", u"Accrued hours", u"Taken hours", u"Remaining hours", u"Pay method",
                         u"Total holiday pay (pence)", u"Unevidenced leave periods", u"Produced at", u"Retain until",
                         u"Record id", u"Disclaimer"}),
        {}};
    table.rows.reserve(pack.annualLeaveRecords.size());
    for (const FairWorkAgencyLeaveRecordRow &r : pack.annualLeaveRecords)
        table.rows.append({r.staffId, evidenceOptionalText(r.staffName), evidenceDate(r.leaveYearStart),
                           evidenceDate(r.leaveYearEnd), r.workerLeaveType, r.accrualMethod, csvReal(r.accruedHours),
                           csvReal(r.takenHours), csvReal(r.remainingHours), r.payMethod,
                           evidenceOptionalWhole(r.totalHolidayPayPence), r.unevidencedWeeks,
                           r.computedAt ? csvTimestamp(*r.computedAt) : QString(), evidenceDate(r.retainUntil), r.id,
                           pack.disclaimer});
    return table;
}

// The permission's expiry passes through evidenceDate(), so a check without a usable expiry date
// has an empty cell there. This table has no record id column, unlike the leave records.
CsvTable buildFairWorkAgencyRightToWorkCsv(const FairWorkAgencyPack &pack)
{
    CsvTable table{evidenceHeaders({u"Staff id", u"Staff name", u"Checked on", u"Check type", u"Permission type",
                                    u"Permission expires on", u"Statutory excuse established", u"Disclaimer"}),
                   {}};
    table.rows.reserve(pack.rightToWorkChecks.size());
    for (const FairWorkAgencyRightToWorkRow &r : pack.rightToWorkChecks)
        table.rows.append({r.staffId, evidenceOptionalText(r.staffName), evidenceDate(r.checkedOn), r.checkType,
                           r.permissionType, evidenceDate(r.permissionExpiresOn),
                           evidenceYesNo(r.statutoryExcuseEstablished), pack.disclaimer});
    return table;
}

// The yes or no and the two dates are printed independently: the dates aren't hidden when the
// answer is no, so an earlier opt-out can still show its period.
CsvTable buildFairWorkAgencyOptOutsCsv(const FairWorkAgencyPack &pack)
{
    CsvTable table{evidenceHeaders(
                       {u"Staff id", u"Staff name", u"Opted out", u"Opt-out date", u"Opt-out end date", u"Disclaimer"}),
                   {}};
    table.rows.reserve(pack.workingTimeOptOuts.size());
    for (const WorkingTimeOptOutRow &r : pack.workingTimeOptOuts)
        table.rows.append({r.staffId, evidenceOptionalText(r.staffName), evidenceYesNo(r.optedOut),
                           evidenceDate(r.optOutDate), evidenceDate(r.optOutEndDate), pack.disclaimer});
    return table;
}

// Each note becomes a row of its own, in the pack's order, so the notes travel as a file beside
// the tables they accompany.
CsvTable buildFairWorkAgencyCoverageNotesCsv(const FairWorkAgencyPack &pack)
{
    CsvTable table{evidenceHeaders({u"Coverage note", u"Disclaimer"}), {}};
    for (const QString &note : pack.coverageNotes)
        table.rows.append({note, pack.disclaimer});
    return table;
}

QList<ExportItem> inspectionPackItems(const InspectionPack &pack)
{
    const QDate from = pack.fromDate.date();
    const QDate to = pack.toDate.date();
    // These three registers are listed even when they hold no rows, and encodeItems() then gives
    // them empty contents. A caller can count on their presence and on their place at the front of
    // the list.
    QList<ExportItem> items{
        {evidenceFileName(u"offer-ledger-"_s, from, to), buildOfferLedgerRowsCsv(pack.offerLedger, pack.disclaimer)},
        {evidenceFileName(u"cancellation-register-"_s, from, to),
         buildCancellationRowsCsv(pack.cancellationRegister, pack.disclaimer)},
        {evidenceFileName(u"guaranteed-hours-"_s, from, to),
         buildGuaranteedHoursRowsCsv(pack.guaranteedHoursAssessments, pack.disclaimer)},
    };
    // The remaining three tables are added only when they have rows, so a missing file name means
    // that there was nothing to export. Their positions shift accordingly; use the file name to
    // tell them apart.
    if (!pack.travelTimeNmw.isEmpty())
        items.append({evidenceFileName(u"travel-time-nmw-"_s, from, to), buildTravelTimeNmwCsv(pack)});
    if (!pack.regulatoryNotifications.isEmpty())
        items.append(
            {evidenceFileName(u"regulatory-notifications-"_s, from, to), buildRegulatoryNotificationsCsv(pack)});
    if (!pack.dutyOfCandourRecords.isEmpty())
        items.append({evidenceFileName(u"duty-of-candour-"_s, from, to), buildDutyOfCandourCsv(pack)});
    return items;
}

// Adds up the same six lists that inspectionPackItems() exports. A register added to one has to be
// added to the other, or the count no longer matches the files.
qint64 inspectionPackRecordCount(const InspectionPack &pack)
{
    return pack.offerLedger.size() + pack.cancellationRegister.size() + pack.guaranteedHoursAssessments.size()
           + pack.travelTimeNmw.size() + pack.regulatoryNotifications.size() + pack.dutyOfCandourRecords.size();
}

// Lists the same six files for each pack, empty or not, unlike the inspection pack with its
// optional tables. The "fwa-" prefix keeps the shared ledger and cancellation tables from taking
// the same names as the inspection pack's files for the same period.
QList<ExportItem> fairWorkAgencyItems(const FairWorkAgencyPack &pack)
{
    const QDate from = pack.fromDate;
    const QDate to = pack.toDate;
    return {
        {evidenceFileName(u"fwa-annual-leave-records-"_s, from, to), buildFairWorkAgencyLeaveRecordsCsv(pack)},
        {evidenceFileName(u"fwa-right-to-work-"_s, from, to), buildFairWorkAgencyRightToWorkCsv(pack)},
        {evidenceFileName(u"fwa-working-time-opt-outs-"_s, from, to), buildFairWorkAgencyOptOutsCsv(pack)},
        {evidenceFileName(u"fwa-offer-ledger-"_s, from, to),
         buildOfferLedgerRowsCsv(pack.offerLedger, pack.disclaimer)},
        {evidenceFileName(u"fwa-cancellation-register-"_s, from, to),
         buildCancellationRowsCsv(pack.cancellationRegister, pack.disclaimer)},
        {evidenceFileName(u"fwa-coverage-notes-"_s, from, to), buildFairWorkAgencyCoverageNotesCsv(pack)},
    };
}

// Counts the five lists of records but not the coverage notes, which are exported as remarks. A
// pack that holds only notes therefore counts 0 while its notes file still has rows.
qint64 fairWorkAgencyRecordCount(const FairWorkAgencyPack &pack)
{
    return pack.annualLeaveRecords.size() + pack.rightToWorkChecks.size() + pack.workingTimeOptOuts.size()
           + pack.offerLedger.size() + pack.cancellationRegister.size();
}

// Returns one file per item in the same order, so a result can be matched to its item by index as
// well as by name.
QList<EncodedFile> encodeItems(const QList<ExportItem> &items)
{
    QList<EncodedFile> files;
    files.reserve(items.size());
    for (const ExportItem &item : items) {
        QByteArray bytes;
        // A table without rows is left as zero bytes, not as a file with only headings;
        // buildCsvFile() would have written the byte order mark and the heading row. Empty
        // contents are thus the sign that a register had no records.
        if (!item.table.rows.isEmpty())
            bytes = csvtext::buildCsvFile(item.table.headers, item.table.rows);
        files.append({item.fileName, std::move(bytes)});
    }
    return files;
}

} // namespace evidencerows
