/*
 * Turns data-protection, retention, contract and live-in agreement records into rows of
 * ready-to-print text cells. Each builder takes its records and formatting choices as arguments
 * and keeps no state between calls. Where an order matters, dpRowsSorted() first makes a sorted
 * list of pointers, and the builder then formats one row per pointer. The cells follow the column
 * order of the headers named in the header file, so a cell moved here has to move there and
 * wherever the headings are set.
 */
#include "app/services/core/reports/data_protection_report_rows.h"

#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/models/employee_model.h"
#include "app/models/rota/live_in_agreement.h"
#include "app/services/core/compliance/regulatory_change_feed.h"
#include "app/services/core/reports/report_format.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Two decimals are fixed, so 37.5 prints as "37.50h per week".
QString dpRowsHours(double hours)
{
    return QString::number(hours, 'f', 2) + u"h per week"_s;
}

QString dpRowsNoticeStatus(RegulatoryNoticeStatus status)
{
    switch (status) {
    case RegulatoryNoticeStatus::inForce:
        return u"In force"_s;
    case RegulatoryNoticeStatus::commencing:
        return u"Date fixed"_s;
    // Leaves the switch for the shared return below, which also catches a value outside the enum.
    // With no default label, compilers that check enum switches can point out a newly added
    // status.
    case RegulatoryNoticeStatus::awaitingDetail:
        break;
    }
    return u"Expected — details not settled"_s;
}

// The two known codes are matched exactly, case included; any other code is printed in its
// humanised form.
QString dpRowsBasis(const QString &basis)
{
    if (basis == u"statute")
        return u"Required by law"_s;
    if (basis == u"practice")
        return u"Our own policy — not a legal requirement"_s;
    return reportfmt::humaniseEnum(basis);
}

// The result points into the caller's list, so that list must stay alive and unchanged while the
// pointers are in use. The sort is stable: items that compare equal keep their given order. The
// comparison passed in must be strict, returning false for equal items.
template<typename T, typename Less>
QList<const T *> dpRowsSorted(const QList<T> &items, Less less)
{
    QList<const T *> order;
    order.reserve(items.size());
    for (const T &item : items)
        order << &item;
    std::stable_sort(order.begin(), order.end(), [&](const T *a, const T *b) { return less(*a, *b); });
    return order;
}

} // namespace

namespace reportrows {

QList<ReportRow> buildRegulatoryNoticeReportRows(const QList<RegulatoryNotice> &notices, const QDateTime &asOf)
{
    QList<ReportRow> rows;
    rows.reserve(notices.size());
    for (const RegulatoryNotice &n : notices)
        rows << ReportRow{n.title, dpRowsNoticeStatus(n.statusOn(asOf)), n.effectiveDateLabel,
                          reportfmt::orDash(n.instrument), reportfmt::orDash(n.whatItAsks)};
    return rows;
}

QList<ReportRow> buildRetentionScheduleRows(const QList<RetentionRuleSummary> &rules)
{
    QList<ReportRow> rows;
    rows.reserve(rules.size());
    // Greater-than gives a descending order: counts of 3, 7 and 3 become 7, 3, 3, with the two
    // threes in their original order.
    const auto order = dpRowsSorted(rules, [](const RetentionRuleSummary &a, const RetentionRuleSummary &b) {
        return a.dueWithinHorizon > b.dueWithinHorizon;
    });
    for (const RetentionRuleSummary *r : order)
        rows << ReportRow{reportfmt::orDash(r->label), dpRowsBasis(r->basis), QString::number(r->documentCount),
                          QString::number(r->dueWithinHorizon)};
    return rows;
}

QList<ReportRow> buildCareRecordDisposalRows(const QList<CareRecordDisposal> &disposals, const QString &dateFormat)
{
    // A dated entry goes before an undated one, and two dated entries compare newest first. Two
    // undated entries give false both ways, which keeps the ordering valid and leaves them as they
    // were given.
    const auto order = dpRowsSorted(disposals, [](const CareRecordDisposal &a, const CareRecordDisposal &b) {
        if (a.disposedAt.has_value() != b.disposedAt.has_value())
            return a.disposedAt.has_value();
        return a.disposedAt && *a.disposedAt > *b.disposedAt;
    });
    QList<ReportRow> rows;
    rows.reserve(order.size());
    // The disposal time is converted to local time before printing, so one shortly before midnight
    // UTC can show the next day during British Summer Time. The record's own date is printed
    // without conversion.
    for (const CareRecordDisposal *d : order)
        rows << ReportRow{d->disposedAt ? d->disposedAt->toLocalTime().toString(dateFormat) : u"-"_s,
                          reportfmt::humaniseEnum(d->recordType),
                          d->recordDated ? d->recordDated->toString(dateFormat) : u"-"_s,
                          reportfmt::humaniseEnum(d->disposalReason),
                          reportfmt::orDash(d->note),
                          d->recordId};
    return rows;
}

QList<ReportRow> buildPolicyHistoryRows(const QList<PolicyDocument> &versions, const QString &dateFormat)
{
    const auto order =
        dpRowsSorted(versions, [](const PolicyDocument &a, const PolicyDocument &b) { return a.version < b.version; });
    QList<ReportRow> rows;
    rows.reserve(order.size());
    for (const PolicyDocument *p : order) {
        QString by = reportfmt::orDash(p->adoptedByName);
        // A role that is absent or only spaces adds nothing, so no empty brackets follow the name.
        if (p->adoptedByRole && !p->adoptedByRole->trimmed().isEmpty())
            by += u" ("_s + p->adoptedByRole->trimmed() + u')';
        // Version 3 made from template 2 prints as "v3 (template v2)". A version without a
        // superseded time is marked as the current one.
        rows << ReportRow{u"v"_s + QString::number(p->version) + u" (template v"_s + QString::number(p->templateVersion)
                              + u')',
                          p->adoptedAt.toLocalTime().toString(dateFormat),
                          by,
                          p->reviewDueOn.toString(dateFormat),
                          p->supersededAt ? p->supersededAt->toLocalTime().toString(dateFormat) : u"CURRENT"_s,
                          p->contentSha256};
    }
    return rows;
}

// Builds the rows in a fixed order. The start date and worker leave type rows are left out when
// nothing usable is recorded, so the number of rows varies and callers can't rely on a row's
// index.
QList<ReportRow> buildContractParticularsRows(const EmployeeModel &e, const QString &dateFormat,
                                              const std::function<QString(double)> &money, const QString &holidayUnit)
{
    QList<ReportRow> rows{
        {u"Name"_s, reportfmt::orDash(e.name())},
        {u"Role"_s, reportfmt::orDash(e.role())},
        {u"Employment type"_s, reportfmt::employmentTypeLabel(e.employmentType())},
        {u"Contract status"_s, reportfmt::orDash(e.contractStatus())},
        {u"Contracted hours"_s, dpRowsHours(e.contractHours())},
        {u"Minimum hours"_s, dpRowsHours(e.minHours())},
        {u"Maximum hours"_s, dpRowsHours(e.maxHours())},
    };
    if (e.startDate() && e.startDate()->isValid())
        rows << ReportRow{u"Start date"_s, reportfmt::localDate(*e.startDate()).toString(dateFormat)};
    // Unlike the start date, this row is printed in either case, because a missing end date has a
    // meaning of its own that the text spells out.
    rows << ReportRow{u"End date"_s, e.serviceEndDate() && e.serviceEndDate()->isValid()
                                         ? reportfmt::localDate(*e.serviceEndDate()).toString(dateFormat)
                                         : u"None recorded — treated as currently employed"_s};
    rows << ReportRow{u"Base hourly rate"_s, e.hourlyRate() ? money(*e.hourlyRate()) : u"-"_s};
    // The threshold decides whether any overtime terms are printed. With one, a recorded rate wins
    // over a multiplier: a threshold of 40 with only a multiplier of 1.5 gives "After 40.00h per
    // week at x1.5". With neither, the text ends after the hours.
    QString overtime = u"No threshold recorded"_s;
    if (e.overtimeThresholdHours()) {
        overtime = u"After "_s + dpRowsHours(*e.overtimeThresholdHours());
        if (e.overtimeRate())
            overtime += u" at "_s + money(*e.overtimeRate());
        else if (e.overtimeMultiplier())
            overtime += u" at x"_s + QString::number(*e.overtimeMultiplier());
    }
    rows << ReportRow{u"Overtime"_s, overtime};
    rows << ReportRow{u"Annual leave entitlement"_s, QString::number(e.annualLeaveEntitlement(), 'f', 2) + u' '
                                                         + (holidayUnit == u"hours"_s ? u"hours"_s : u"days"_s)};
    rows << ReportRow{u"Place of service"_s, reportfmt::orDash(e.placeOfService())};
    if (e.workerLeaveType() && !e.workerLeaveType()->trimmed().isEmpty())
        rows << ReportRow{u"Worker leave type"_s, reportfmt::humaniseEnum(e.workerLeaveType())};
    return rows;
}

QList<ReportRow> buildLiveInAgreementRows(const QList<LiveInAgreement> &agreements, const QString &dateFormat,
                                          const QDateTime &asOf)
{
    // Agreements hold calendar days, so the instant is reduced to the local day once and every row
    // is judged against that same day.
    const QDate day = asOf.toLocalTime().date();
    const auto order = dpRowsSorted(agreements, [](const LiveInAgreement &a, const LiveInAgreement &b) {
        return a.effectiveFrom < b.effectiveFrom;
    });
    QList<ReportRow> rows;
    rows.reserve(order.size());
    for (const LiveInAgreement *a : order) {
        QString status = u"In force"_s;
        // The end is tested before the start, so an agreement that has ended is never shown as
        // still to come. One whose last day is the 30th is in force on the 30th and superseded on
        // the day after.
        if (a->effectiveTo && *a->effectiveTo < day)
            status = u"Superseded"_s;
        else if (a->effectiveFrom > day)
            status = u"Not yet in force"_s;
        // Shows the daily figure both ways: 450 minutes is 450 / 60.0 = 7.5, printed as "7.50h
        // (450 minutes)".
        rows << ReportRow{a->agreedOn.toString(dateFormat),
                          a->effectiveFrom.toString(dateFormat),
                          a->effectiveTo ? a->effectiveTo->toString(dateFormat) : u"Still in force"_s,
                          QString::number(double(a->agreedDailyMinutes) / 60.0, 'f', 2) + u"h ("_s
                              + QString::number(a->agreedDailyMinutes) + u" minutes)"_s,
                          reportfmt::orDash(a->notes),
                          status};
    }
    return rows;
}

} // namespace reportrows
