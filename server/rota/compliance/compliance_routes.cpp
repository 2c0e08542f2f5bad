/*
 * Answers the compliance requests of an organisation: the dashboard, the 48-hour week and its
 * opt-outs, the Schedule 3 staff-file check, and the report and packs drawn for a period. The
 * handlers share no state; a call reads the stores afresh, works the figures out in memory and
 * returns them as JSON. Handlers that take a period parse it first, so a bad one is refused before
 * data is read. Helpers for staff names, disclaimers, offer figures and register rows are shared,
 * so the same figure is worked out the same way in different reports. addComplianceRoutes
 * registers the record kinds, then binds the handlers to their paths.
 */
#include "server/rota/compliance/compliance_routes.h"

#include "app/models/compliance/compliance_record_model.h"
#include "app/services/core/compliance_status.h"
#include "server/rota/compliance/compliance_store.h"
#include "server/rota/care/care_support.h"
#include "server/rota/care/document_routes.h"
#include "server/rota/shift_changes/evidence_register_routes.h"
#include "server/rota/care/note_routes.h"
#include "server/rota/compliance/notification_routes.h"
#include "server/rota/organisation/care_regulators.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/organisation/organisation_store.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"
#include "server/rota/shift_changes/shift_change_store.h"
#include "server/rota/timesheets/travel_time_nmw.h"
#include "server/rota/compliance/training_routes.h"
#include "server/rota/leave/annual_leave_routes.h"
#include "server/rota/leave/leave_store.h"
#include "server/rota/timesheets/timesheet_store.h"
#include "server/rota/worker_checks/worker_check_routes.h"

#include <QHash>
#include <QSet>
#include <QMap>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <cmath>

namespace backend::rota {

namespace {

// Counted with both end days included: compliancePeriod refuses when the distance between the
// dates reaches this number, so a distance of 3659 (3660 days) is the longest that passes.
constexpr qint64 kPeriodMaxDays = 3660;

// Sent when the organisation's settings hold no disclaimer text of their own; see
// complianceDisclaimer.
constexpr const char *kDefaultDisclaimer =
    "This is a record-keeping and calculation tool. It records what happened and calculates figures from the "
    "thresholds you have configured. It does not state that your organisation is compliant with any legal "
    "obligation, and what it produces is not legal advice.";
constexpr const char *kScheduledCaveat =
    "Working time is measured from published (scheduled) shifts, not from hours actually worked.";
constexpr const char *kSingleEmployerCaveat =
    "Only work for this organisation is counted; hours worked for other employers are not known here.";
constexpr const char *kNotAccredited =
    "This application is not accredited, approved or endorsed by the Care Quality Commission or any other "
    "regulator. It helps a provider assemble its own evidence; it holds no regulator status, and what it "
    "produces is not an assessment, rating or determination of regulatory compliance.";

// Halves go away from zero, so 7.125 becomes 7.13. It is meant for figures about to be reported;
// sums are kept in whole minutes until then, so rounding does not build up.
double complianceRound2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// The UK day, not the day of the server's own time zone, so that date arithmetic here agrees with
// the text dates compared against rotaTodayUk().
QDate complianceToday()
{
    return QDate::fromString(rotaTodayUk(), Qt::ISODate);
}

// Holds the same span in two forms. Fields that store a day are compared with fromText and toText,
// both included; fields that store an instant are compared with startsAt (included) and endsAt
// (excluded). Mixing the two would misplace records near midnight.
struct CompliancePeriod
{
    QDate from;
    QDate to;
    QString fromText;
    QString toText;
    QString startsAt; ///< the UTC instant text at which the first UK day begins
    QString endsAt;   ///< and the one at which the day after the last begins
};

QDate compliancePeriodDate(const HttpRequest &request, const char *key)
{
    // The length test admits the plain ten-character form alone, so a date with a time after it is
    // refused. A missing key, an empty value and an impossible day such as 2025-02-30 all end in
    // the same 422.
    const QString text = request.queryValue(QString::fromLatin1(key));
    const QDate date = text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!request.hasQuery(QString::fromLatin1(key)) || !date.isValid())
        throw RotaRefusal(422, QStringLiteral("A period needs \"%1\" as a date (yyyy-MM-dd).").arg(QLatin1String(key)));
    return date;
}

CompliancePeriod compliancePeriod(const HttpRequest &request)
{
    // Parsed in order, so when both dates are bad the refusal names from_date. The later steps
    // rely on both being valid.
    CompliancePeriod p;
    p.from = compliancePeriodDate(request, "from_date");
    p.to = compliancePeriodDate(request, "to_date");
    if (p.to < p.from)
        throw RotaRefusal(422, QStringLiteral("\"to_date\" must not be before \"from_date\"."));
    // From 1 January to 1 January is a distance of 0 and a period of one day, hence "at or above"
    // the limit rather than "above" it.
    if (p.from.daysTo(p.to) >= kPeriodMaxDays)
        throw RotaRefusal(422, QStringLiteral("A period covers at most %1 days.").arg(kPeriodMaxDays));
    p.fromText = p.from.toString(Qt::ISODate);
    p.toText = p.to.toString(Qt::ISODate);
    // In British Summer Time a UK day begins at 23:00 UTC the evening before, so the instants
    // cannot be had by adding midnight to the date texts.
    const auto bounds = ukDayBounds(p.fromText, p.toText);
    p.startsAt = bounds.first;
    p.endsAt = bounds.second;
    return p;
}

bool complianceInPeriod(const RotaJson &record, const char *instantKey, const CompliancePeriod &p)
{
    // Compares as text, which matches time order only while stored instants share the UTC text
    // form of the bounds. A record without the instant lies outside every period. An instant equal
    // to endsAt belongs to the next day.
    const QString at = textOf(record, instantKey);
    return !at.isEmpty() && at >= p.startsAt && at < p.endsAt;
}

struct ComplianceStaff
{
    QString fullName;
    QString employmentType;
};

/// The organisation's staff by server id, their ids by name, and those whose service end date has passed.
struct ComplianceStaffList
{
    // Leavers stay in byId and ordered, so reports on past periods can still name them. A caller
    // that wants current staff alone must skip the ids in leavers, as the Schedule 3 check does.
    QHash<QString, ComplianceStaff> byId;
    QStringList ordered;
    QSet<QString> leavers;
};

ComplianceStaffList complianceStaff(SqlDatabase &db, const QString &orgUid)
{
    ComplianceStaffList out;
    // Taken once before the loop, so all staff are judged against the same day even if midnight
    // passes meanwhile.
    const QString today = rotaTodayUk();
    for (const RotaJson &s : PeopleStore(db).listStaff(orgUid)) {
        const QString id = textOf(s, "id");
        out.byId.insert(id, {textOf(s, "full_name"), textOf(s, "employment_type")});
        out.ordered << id;
        const QString left = textOf(s, "end_date");
        // ISO dates sort as text in date order. The test is strict: someone whose end date is
        // today still counts as staff until tomorrow, and an empty end date means no leaving day.
        if (!left.isEmpty() && left < today)
            out.leavers.insert(id);
    }
    // Looks names up in byId, so it must run after the loop has filled it. People with equal names
    // keep the order listStaff gave them.
    std::stable_sort(out.ordered.begin(), out.ordered.end(), [&](const QString &a, const QString &b) {
        return out.byId.value(a).fullName < out.byId.value(b).fullName;
    });
    return out;
}

RotaJson complianceDisclaimer(const RotaJson &settings)
{
    // Anything but a string, null included, falls back to the default text. An empty string is
    // still a string and is sent as it stands.
    const auto it = settings.find("disclaimer");
    return it != settings.end() && it->is_string() ? *it : RotaJson(kDefaultDisclaimer);
}

RotaJson complianceSettingsOf(RotaServer &server, const QString &orgUid)
{
    OrganisationStore store(server.store().database());
    return complianceSettings(store, orgUid);
}

// --- the 48-hour report ---

RotaJson wtrReportOf(RotaServer &server, const QString &orgUid)
{
    // Takes each worker's published minutes in the reference window, adds minutes worked after it
    // to make up for leave days, and tests the weekly average against the limit. The dashboard
    // calls this too, so its breach count cannot differ from the report's rule.
    SqlDatabase &db = server.store().database();
    const RotaJson settings = complianceSettingsOf(server, orgUid);
    // 17 weeks stand in when the settings have no such key. The window's own week count is used
    // from here on, for the average as well as the wording.
    const WtrWindow window = wtrWindowEnding(complianceToday(), settings.value("wtr_reference_period_weeks", 17));
    const ComplianceStaffList staff = complianceStaff(db, orgUid);
    const QHash<QString, RotaJson> optOuts = ComplianceStore(db).optOuts(orgUid);
    QList<WtrWorkerMinutes> workers = wtrPublishedMinutes(db, orgUid, window);
    // Days of approved annual, sick and family leave in the window are left out; as many days worked
    // after it are added in their place (Working Time Regulations 1998 reg 4(6) and (7)).
    const QString from = window.from.toString(Qt::ISODate), to = window.to.toString(Qt::ISODate);
    // A set of days per worker, so a day covered by two overlapping requests is excluded once.
    QHash<QString, QSet<QDate>> leaveDays;
    {
        const RecordKind &kind = leaveRequestKind();
        RecordQuery query;
        query.conditions.push_back(
            {kind.field(QStringLiteral("status")), FilterOp::Equal, {QStringLiteral("approved")}});
        // Together these two conditions find requests that overlap the window: begun by its last
        // day and ended no earlier than its first. Requests that merely stick out at one side are
        // kept and clipped below.
        query.conditions.push_back({kind.field(QStringLiteral("start_date")), FilterOp::AtMost, {to}});
        query.conditions.push_back({kind.field(QStringLiteral("end_date")), FilterOp::AtLeast, {from}});
        const RotaJson listed = RecordStore(db, kind).list(orgUid, query);
        for (const RotaJson &r : listed.value("requests", RotaJson::array())) {
            const QString type = textOf(r, "leave_type");
            if (type != QLatin1String("annual") && type != QLatin1String("sick") && type != QLatin1String("family"))
                continue;
            // Clips the request to the window. With a window starting on 1 March, leave from 25
            // February to 3 March gives 1, 2 and 3 March: three excluded days. Calendar days are
            // counted, whether or not a shift was due on them.
            const QDate first = std::max(window.from, QDate::fromString(textOf(r, "start_date"), Qt::ISODate));
            const QDate last = std::min(window.to, QDate::fromString(textOf(r, "end_date"), Qt::ISODate));
            // The validity test ends the loop at once when a stored date cannot be read.
            for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1))
                leaveDays[textOf(r, "staff_id")].insert(d);
        }
    }
    // The inner map is ordered by day, which the carry-forward below needs to take the earliest
    // days first. Shifts on the same day add up under one key and so count as one day worked.
    QHash<QString, std::map<QDate, qint64>> afterDays; // worker -> UK day after the window -> minutes
    // Shifts after the window matter just for workers with leave in it, so the query is skipped
    // when nobody has any. It looks 26 weeks ahead; days worked later than that are not carried.
    if (!leaveDays.isEmpty())
        for (const RotaShift &shift :
             RotaShiftStore(db).shiftsInRange(orgUid, window.to.addDays(1).toString(Qt::ISODate),
                                              window.to.addDays(7 * 26).toString(Qt::ISODate), ShiftSet::Published))
            if (leaveDays.contains(shift.staffId))
                afterDays[shift.staffId][QDate::fromString(shift.date, Qt::ISODate)] += shift.netMinutes;
    // A worker id that is not in the staff list has an empty name and sorts to the top.
    std::stable_sort(workers.begin(), workers.end(), [&](const WtrWorkerMinutes &a, const WtrWorkerMinutes &b) {
        return staff.byId.value(a.staffId).fullName < staff.byId.value(b.staffId).fullName;
    });
    RotaJson rows = RotaJson::array();
    qint64 breaches = 0;
    for (const WtrWorkerMinutes &w : std::as_const(workers)) {
        const qint64 excluded = leaveDays.value(w.staffId).size();
        qint64 carriedMinutes = 0, carriedDays = 0;
        // Takes one worked day for each excluded day, oldest first, and stops when they are
        // matched. With 3 excluded days and later days of 480, 600, 450 and 480 minutes, the first
        // three are carried: 1530 minutes, or 25.5 hours. With fewer worked days than excluded
        // ones, it carries what there is.
        for (const auto &[day, minutes] : afterDays.value(w.staffId)) {
            if (carriedDays >= excluded)
                break;
            carriedMinutes += minutes;
            ++carriedDays;
        }
        const double total = complianceRound2(static_cast<double>(w.minutes) / 60.0);
        const double carried = complianceRound2(static_cast<double>(carriedMinutes) / 60.0);
        // Works from the unrounded minutes, the window's own plus those carried, and not from the
        // two rounded hour figures above.
        const double average = wtrAverageWeeklyHours(w.minutes + carriedMinutes, window.weeks);
        const auto held = optOuts.find(w.staffId);
        // Having an opt-out record is not enough, since its flag may be false; the limit is waived
        // by a true flag alone.
        const bool optedOut = held != optOuts.end() && (*held)["wtr_opt_out"] == true;
        const bool over = wtrOverLimit(average);
        // Being over the limit and being in breach are kept apart: an opted-out worker over the
        // limit is explained in the rationale but left out of breach_count.
        const bool breach = over && !optedOut;
        breaches += breach ? 1 : 0;
        // Each arg() fills the lowest-numbered placeholder left, so the chain must follow the
        // order %1 to %6; arg(from, to) fills two in one step.
        QString rationale = QStringLiteral("%1 hours a week on average over the %2 weeks from %3 to %4 (%5 hours of "
                                           "published shifts), against the %6-hour limit.")
                                .arg(average, 0, 'f', 2)
                                .arg(window.weeks)
                                .arg(from, to)
                                .arg(total, 0, 'f', 2)
                                .arg(kWtrWeeklyLimitHours, 0, 'f', 0);
        if (over && optedOut)
            rationale += QStringLiteral(" Over the limit, but not a breach: a signed opt-out stands.");
        // Added even when no later day was worked; it then speaks of 0.00 hours and 0 days, which
        // tells the reader that leave was excluded with nothing to put in its place.
        if (excluded > 0)
            rationale += QStringLiteral(" %1 day(s) of approved annual, sick or family leave are left out, and %2 "
                                        "hours of the first %3 day(s) worked after the period are added.")
                             .arg(excluded)
                             .arg(carried, 0, 'f', 2)
                             .arg(carriedDays);
        // value() yields empty texts for a worker not in the staff list, so the row is still sent
        // with its hours.
        const ComplianceStaff person = staff.byId.value(w.staffId);
        rows.push_back(RotaJson{{"staff_id", stdText(w.staffId)},
                                {"full_name", stdText(person.fullName)},
                                {"employment_type", stdText(person.employmentType)},
                                {"average_weekly_hours", average},
                                {"total_working_hours", total},
                                {"carried_forward_hours", carried},
                                {"excluded_days", excluded},
                                {"limit_hours", kWtrWeeklyLimitHours},
                                {"breach", breach},
                                {"opted_out", optedOut},
                                {"rationale", stdText(rationale)},
                                {"unmeasured_shifts", 0}});
    }
    // Carries the window, the limits of the method and the disclaimer along with the figures, so
    // that the numbers are not read without them.
    return RotaJson{
        {"as_of", rotaTodayUk().toStdString()},
        {"reference_period_weeks", window.weeks},
        {"period_start", stdText(from)},
        {"period_end", stdText(to)},
        {"breach_count", breaches},
        {"staff", std::move(rows)},
        {"caveats", {{"scheduled_not_actual", kScheduledCaveat}, {"single_employer", kSingleEmployerCaveat}}},
        {"disclaimer", complianceDisclaimer(settings)}};
}

RotaJson optOutEntry(const RotaJson &record, const ComplianceStaff &person)
{
    // The register and the reply to a change both use this shape. The record must contain all
    // these keys, because reading a const JSON object by a missing key is not allowed; a key
    // holding null is fine.
    return RotaJson{{"staff_id", record["staff_id"]},
                    {"full_name", stdText(person.fullName)},
                    {"employment_type", stdText(person.employmentType)},
                    {"wtr_opt_out", record["wtr_opt_out"] == true},
                    {"wtr_opt_out_date", record["wtr_opt_out_date"]},
                    {"wtr_opt_out_end_date", record["wtr_opt_out_end_date"]}};
}

// --- Schedule 3 ---

struct Schedule3Item
{
    // Names the item in the reply and in gaps_by_item, so it must be unique in the table.
    const char *key;
    // More than a label: the value 5 also switches on the training evidence in
    // complianceSchedule3.
    int paragraph;
    const char *label;
    // Compared exactly with the doc_type of documents filed against a staff member.
    const char *docType;
    const char *recordType; ///< a compliance record kind that evidences it, or none
    bool specialCategory;
};

// This table drives the Schedule 3 check: a new row adds an item to each person's list, a counter
// to the gaps and a further condition for a complete file. Qualifications have no record type here
// because their training evidence goes through a separate step, which would otherwise list the
// same records twice.
constexpr Schedule3Item kSchedule3Items[] = {
    {"proof_of_identity", 1, "Proof of identity", "proof_of_identity", nullptr, false},
    {"dbs", 2, "DBS certificate", "dbs_certificate", "dbs", true},
    {"references", 3, "Written references", "reference", nullptr, false},
    {"qualifications", 5, "Qualifications", "qualification", nullptr, false},
    {"employment_history", 6, "Full employment history", "employment_history", nullptr, false},
    {"health_declaration", 7, "Evidence of fitness", "health_declaration", nullptr, true},
};

constexpr const char *kSchedule3Basis =
    "Health and Social Care Act 2008 (Regulated Activities) Regulations 2014, regulation 19 and Schedule 3: the "
    "information a registered provider must hold about each person employed.";
constexpr const char *kSchedule3Limits =
    "Counts what is on file: a document filed against the person in the document vault, a DBS compliance record, "
    "or for qualifications a training record or a finished training course. Whether the evidence is adequate or "
    "still current is not judged here. Staff whose service end date has passed are left out.";

// --- the regulator report ---

const char *complianceStatusKey(ComplianceStatusLevel level)
{
    // Written without a default case, so a compiler can warn when a new level is added and has no
    // key here.
    switch (level) {
    case ComplianceStatusLevel::valid:
        return "valid";
    case ComplianceStatusLevel::expiringSoon:
        return "expiring_soon";
    case ComplianceStatusLevel::expired:
        return "expired";
    case ComplianceStatusLevel::noExpiry:
        return "no_expiry";
    case ComplianceStatusLevel::missingExpiry:
        return "missing_expiry";
    }
    // Reached by a value outside the named levels; it is reported as a missing expiry rather than
    // as valid.
    return "missing_expiry";
}

void complianceCount(RotaJson &counts, const std::string &key)
{
    // A key not seen before starts from 0. The counts must be a JSON object from the start, as
    // value() throws on anything else, null included.
    counts[key] = counts.value(key, qint64(0)) + 1;
}

// Counts by key in key order, so a report reads the same whatever order its records came in.
RotaJson complianceSorted(const RotaJson &counts)
{
    std::map<std::string, RotaJson> sorted;
    for (const auto &[key, value] : counts.items())
        sorted.emplace(key, value);
    RotaJson out = RotaJson::object();
    for (const auto &[key, value] : sorted)
        out[key] = value;
    return out;
}

/// Offer figures of a period from the ledger.
struct OfferFigures
{
    qint64 total = 0;
    qint64 met = 0;
};

OfferFigures offerFigures(const QList<OfferLedgerRow> &offers)
{
    // Returns counts and no rate, so callers have to deal with a period without offers themselves
    // before they divide.
    OfferFigures f;
    for (const OfferLedgerRow &offer : offers) {
        ++f.total;
        f.met += offer.metThreshold ? 1 : 0;
    }
    return f;
}

RotaJson cancellationCounts(const QList<CancellationRow> &cancellations, qint64 *total = nullptr)
{
    // The three kinds start at 0 so that they appear in the reply even when none occurred. A row
    // of another kind gets a key of its own.
    RotaJson counts = {{"cancelled", 0}, {"curtailed", 0}, {"moved", 0}};
    for (const CancellationRow &c : cancellations)
        complianceCount(counts, stdText(c.kind));
    // Counts rows of whatever kind, so it equals the sum of the counts. Callers that do not need
    // it leave the pointer null.
    if (total)
        *total = cancellations.size();
    return counts;
}

RotaJson periodRows(SqlDatabase &db, const RecordKind &kind, const QString &orgUid, const char *instantKey,
                    const CompliancePeriod &period)
{
    // Lists all records of the kind and filters in memory by the chosen instant. The records go
    // out whole; callers that should send fewer fields pass them through a row function, as the
    // inspection pack does for notifications and candour.
    RotaJson out = RotaJson::array();
    for (const RotaJson &record : RecordStore(db, kind).list(orgUid))
        if (complianceInPeriod(record, instantKey, period))
            out.push_back(record);
    return out;
}

RotaJson packNotificationRow(const RotaJson &record, BankHolidayNation nation)
{
    // The deadline is worked out when the report is drawn, from the record and the nation's bank
    // holidays. When there is none, the field is sent as null rather than left out.
    const NoticeDeadline deadline = noticeDeadline(record, nation);
    return RotaJson{
        {"id", record["id"]},
        {"notification_type", record["notification_type"]},
        {"status", record["status"]},
        {"identified_at", record["identified_at"]},
        {"authority", record["authority"]},
        {"event_at", record["event_at"]},
        {"deadline_at", deadline.at ? RotaJson(stdText(deadline.at->toString(Qt::ISODateWithMs))) : RotaJson()},
        {"submitted_at", record["submitted_at"]},
        {"reference", record["external_reference"]},
        {"decision_reason", record["decision_reason"]}};
}

RotaJson packCandourRow(const RotaJson &record)
{
    // Copies named fields alone, so a field added to the stored record stays out of the pack until
    // it is listed here.
    RotaJson row = RotaJson::object();
    for (const char *key :
         {"id", "notifiable_safety_incident", "relevant_person", "relevant_person_relationship", "notification_method",
          "notified_at", "apology_given_at", "account_provided_at", "follow_up_completed_at", "created_at"})
        row[key] = record[key];
    return row;
}

RotaJson packRegisterRows(SqlDatabase &db, const QString &orgUid, const CompliancePeriod &period, RotaJson *offers)
{
    // Returns the cancellations and hands the offers back through the pointer, which must not be
    // null; whatever it held is replaced. Both registers are asked for by UK day texts, not by
    // instants.
    RotaShiftStore store(db);
    *offers = RotaJson::array();
    for (const OfferLedgerRow &row : store.offers(orgUid, period.fromText, period.toText))
        offers->push_back(offerLedgerRowJson(row));
    RotaJson cancellations = RotaJson::array();
    for (const CancellationRow &row : store.cancellations(orgUid, period.fromText, period.toText))
        cancellations.push_back(cancellationRowJson(row));
    return cancellations;
}

HttpResponse complianceDashboard(RotaServer &server, const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    SqlDatabase &db = server.store().database();
    const QString today = rotaTodayUk();
    // Today counts as one of the 30 days, hence 29 back: on 30 June the range starts on 1 June.
    const QString from = complianceToday().addDays(-29).toString(Qt::ISODate);
    RotaShiftStore shifts(db);
    const OfferFigures offers = offerFigures(shifts.offers(org, from, today));

    // Qualifying: staff whose latest assessment qualifies (the list is newest first).
    qint64 qualifying = 0;
    // Keeps the first assessment met for each person and ignores older ones. Someone whose newest
    // assessment does not qualify is not counted, even if an earlier one did. The result depends
    // on the list's order.
    QSet<QString> seen;
    for (const RotaJson &assessment : ShiftChangeStore(db).assessments(org)) {
        const QString staffId = textOf(assessment, "staff_id");
        if (seen.contains(staffId))
            continue;
        seen.insert(staffId);
        qualifying += assessment["qualifies"] == true ? 1 : 0;
    }
    RotaJson retention = RotaJson::array();
    for (const RetentionCount &row : ComplianceStore(db).retentionCounts(org))
        retention.push_back({{"table", stdText(row.table)},
                             {"row_count", row.rowCount},
                             {"earliest_record_at", jsonText(row.earliest)}});
    const RotaJson settings = complianceSettingsOf(server, org);
    RotaJson out = RotaJson::object();
    out["as_of"] = rotaNowText().toStdString();
    // Two offers met out of three give 66.67. Without offers the rate is null, so that "nothing to
    // measure" is not taken for 0 or 100 per cent.
    out["notice_compliance_rate_last_30_days"] =
        offers.total > 0
            ? RotaJson(complianceRound2(100.0 * static_cast<double>(offers.met) / static_cast<double>(offers.total)))
            : RotaJson(nullptr);
    // Runs the whole 48-hour report for this one number, which makes the dashboard as costly as
    // that report.
    out["wtr_breach_count_today"] = wtrReportOf(server, org)["breach_count"];
    out["guaranteed_hours_qualifying_count"] = qualifying;
    out["cancellation_counts_last_30_days"] = cancellationCounts(shifts.cancellations(org, from, today));
    out["retention_status"] = std::move(retention);
    out["disclaimer"] = complianceDisclaimer(settings);
    out["scheduled_hours_caveat"] = kScheduledCaveat;
    out["single_employer_caveat"] = kSingleEmployerCaveat;
    return HttpResponse::json(200, out);
}

HttpResponse complianceWtr48h(RotaServer &server, const RotaCall &call)
{
    return HttpResponse::json(200, wtrReportOf(server, call.caller.orgUid));
}

HttpResponse complianceOptOutRegister(RotaServer &server, const RotaCall &call)
{
    SqlDatabase &db = server.store().database();
    const ComplianceStaffList staff = complianceStaff(db, call.caller.orgUid);
    const QHash<QString, RotaJson> optOuts = ComplianceStore(db).optOuts(call.caller.orgUid);
    RotaJson out = RotaJson::array();
    // Walks the sorted staff list rather than the hash, whose order is not fixed. People without
    // an opt-out record are left out; leavers with one are included, and a record whose flag is
    // false is listed with that value.
    for (const QString &id : staff.ordered)
        if (const auto it = optOuts.find(id); it != optOuts.end())
            out.push_back(optOutEntry(*it, staff.byId.value(id)));
    return HttpResponse::json(200, out);
}

HttpResponse complianceSetOptOut(RotaServer &server, const RotaCall &call)
{
    SqlDatabase &db = server.store().database();
    const QString staffId = call.param("staffId");
    // Looked up within the caller's own organisation, so an id from another one is answered like
    // an unknown id. All checks from here to setOptOut come before the write, so a refused request
    // changes nothing.
    const std::optional<RotaJson> person = PeopleStore(db).staff(call.caller.orgUid, staffId);
    if (!person)
        throw RotaRefusal(404, QStringLiteral("Staff member not found."));
    const RotaJson body = jsonObjectBody(call.request);
    // Unknown keys are refused rather than ignored; a misspelt date field would otherwise be
    // dropped and the opt-out saved without it.
    for (const auto &[key, value] : body.items())
        if (key != "opted_out" && key != "signed_date" && key != "end_date")
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(key)));
    if (!body.contains("opted_out"))
        careRefuseField("opted_out", QStringLiteral("Say whether the staff member has opted out."));
    // Not nullable, because null would leave open whether the person has opted out.
    const bool optedOut =
        readRecordField({.key = "opted_out", .type = FieldType::Flag, .nullable = false}, body).get<bool>();
    // An absent field and an explicit null both come back as no date. The conversion relies on
    // readRecordField having checked the text first.
    const auto date = [&](const char *key) -> std::optional<QDate> {
        if (!body.contains(key))
            return std::nullopt;
        const RotaJson value = readRecordField({.key = key, .type = FieldType::Date}, body);
        if (value.is_null())
            return std::nullopt;
        return QDate::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODate);
    };
    const std::optional<QDate> signedOn = date("signed_date"), endsOn = date("end_date");
    // An end date goes with opted_out false only. A signed date is accepted with either value and
    // passed on.
    if (optedOut && endsOn)
        careRefuseField("end_date", QStringLiteral("An opt-out that stands has no end date; send the end date with "
                                                   "its withdrawal."));
    // The reply is built from the record the store returns, not from the request body.
    const RotaJson record = ComplianceStore(db).setOptOut(call.caller, staffId, optedOut, signedOn, endsOn);
    return HttpResponse::json(200,
                              optOutEntry(record, {textOf(*person, "full_name"), textOf(*person, "employment_type")}));
}

HttpResponse complianceSchedule3(RotaServer &server, const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    const QString today = rotaTodayUk();
    SqlDatabase &db = server.store().database();
    const RotaJson profile = organisationProfile(server, org);
    const QString sector = textOf(profile, "sector");
    const QString regulatorKey = textOf(profile, "care_regulator");
    // Stays null for an unknown key and is used long after the loop, so the list it points into
    // must outlive this function's use of it.
    const CareRegulator *regulator = nullptr;
    for (const CareRegulator &r : careRegulators())
        if (regulatorKey == QLatin1String(r.key))
            regulator = &r;

    RotaJson out = RotaJson::object();
    // Serves as both the explanation and the switch: no reason means Schedule 3 applies. The order
    // of the tests matters, since the last one dereferences regulator and is reached only once it
    // is known not to be null.
    std::optional<QString> reason;
    if (sector != QLatin1String("care"))
        reason = QStringLiteral("Schedule 3 covers registered care providers; this organisation's sector is not care.");
    else if (regulatorKey.isEmpty())
        reason = QStringLiteral("No care regulator is set in the organisation profile, so whether Schedule 3 applies "
                                "cannot be told. Set the regulator to see the staff-file check.");
    else if (!regulator)
        reason = QStringLiteral("The organisation's care regulator \"%1\" is not one this server knows, so whether "
                                "Schedule 3 applies cannot be told.")
                     .arg(regulatorKey);
    else if (!regulator->schedule3Applies)
        reason = QStringLiteral("Schedule 3 is part of the regulations that apply in England; your regulator, the "
                                "%1, works under the law of %2.")
                     .arg(QString::fromLatin1(regulator->name), QString::fromLatin1(regulator->nation));
    out["applies"] = !reason.has_value();
    out["regulator_name"] = regulator ? RotaJson(regulator->name) : RotaJson(nullptr);
    out["nation"] = regulator ? RotaJson(regulator->nation) : RotaJson(nullptr);
    out["reason"] = jsonText(reason);
    out["as_at"] = rotaNowText().toStdString();

    // Every item starts at 0, so the reply has the full set of keys even when the check does not
    // apply, and the increment below finds a number to read.
    RotaJson gaps = RotaJson::object();
    for (const Schedule3Item &item : kSchedule3Items)
        gaps[item.key] = 0;
    RotaJson rows = RotaJson::array();
    qint64 complete = 0;
    const ComplianceStaffList staff = complianceStaff(db, org);
    if (!reason) {
        // Evidence on file per staff member: live documents filed against them, and their compliance records.
        QHash<QString, QList<std::pair<QString, QString>>> documents; // staff id -> (doc type, id)
        // Grouped by person in one pass, so the loop over staff does not have to query for each of
        // them. Documents owned by something other than a staff member, or deleted, are no
        // evidence.
        for (const RotaJson &d : RecordStore(db, documentKind()).list(org))
            if (textOf(d, "owner_type") == QLatin1String("staff") && d["deleted_at"].is_null())
                documents[textOf(d, "owner_id")].append({textOf(d, "doc_type"), textOf(d, "id")});
        QHash<QString, QList<std::pair<QString, QString>>> records; // staff id -> (type, id)
        // Uses the same query for current records as the CQC report, so both rest on the same set.
        for (const RotaJson &r : RecordStore(db, complianceRecordKind()).list(org, currentComplianceRecords()))
            records[textOf(r, "staff_id")].append({textOf(r, "type"), textOf(r, "id")});
        // Training finished by today: a course whose last day has passed, for each staff member on it.
        QSet<QString> trained;
        for (const RotaJson &t : RecordStore(db, trainingKind()).list(org)) {
            // A course without an end date is taken to last one day, its start date.
            const QString last = textOf(t, "end_date").isEmpty() ? textOf(t, "date") : textOf(t, "end_date");
            // Strict on purpose of "finished": if today is 10 March, a course ending on 10 March
            // does not count yet, while one that ended on 9 March does. A course without dates is
            // skipped.
            if (last.isEmpty() || last >= today)
                continue;
            for (const RotaJson &staffId : memberOr(t, "assigned_staff_ids"))
                trained.insert(textOf(staffId));
        }
        for (const QString &id : staff.ordered) {
            if (staff.leavers.contains(id))
                continue; // no longer employed: their file is not the current staff's

            RotaJson items = RotaJson::array(), missing = RotaJson::array();
            qint64 satisfied = 0;
            for (const Schedule3Item &item : kSchedule3Items) {
                // Collects the ids of the evidence, not just a yes or no, so that a reader can
                // open what was counted.
                RotaJson docIds = RotaJson::array(), recordIds = RotaJson::array();
                for (const auto &[type, docId] : documents.value(id))
                    if (type == QLatin1String(item.docType))
                        docIds.push_back(stdText(docId));
                if (item.recordType)
                    for (const auto &[type, recordId] : records.value(id))
                        if (type == QLatin1String(item.recordType))
                            recordIds.push_back(stdText(recordId));
                // Paragraph 5 is also met by training: a training record or a finished course.
                bool byTraining = false;
                // Training records are listed by id, whereas a finished course sets the flag
                // without an id. An item can therefore be satisfied with both evidence lists
                // empty.
                if (item.paragraph == 5) {
                    for (const auto &[type, recordId] : records.value(id))
                        if (type == QLatin1String("training")) {
                            recordIds.push_back(stdText(recordId));
                            byTraining = true;
                        }
                    byTraining = byTraining || trained.contains(id);
                }
                // One piece of evidence of any sort is enough; the number found makes no
                // difference.
                const bool ok = !docIds.empty() || !recordIds.empty() || byTraining;
                satisfied += ok ? 1 : 0;
                // The label goes into the person's own list and the key into the organisation-wide
                // count, so gaps_by_item says how many current staff lack each item.
                if (!ok) {
                    missing.push_back(item.label);
                    gaps[item.key] = gaps[item.key].get<qint64>() + 1;
                }
                items.push_back({{"key", item.key},
                                 {"paragraph", item.paragraph},
                                 {"label", item.label},
                                 {"satisfied", ok},
                                 {"evidence_document_ids", std::move(docIds)},
                                 {"evidence_compliance_record_ids", std::move(recordIds)},
                                 {"satisfied_by_training", byTraining && docIds.empty()},
                                 {"contains_special_category_data", item.specialCategory}});
            }
            // Complete means that no item of the table is missing, the same as satisfied reaching
            // the number of items.
            const bool isComplete = missing.empty();
            complete += isComplete ? 1 : 0;
            rows.push_back({{"staff_id", stdText(id)},
                            {"full_name", stdText(staff.byId.value(id).fullName)},
                            {"items", std::move(items)},
                            {"satisfied_count", satisfied},
                            {"missing_items", std::move(missing)},
                            {"is_complete", isComplete}});
        }
    }
    // Each leaver is also in ordered, so the difference is the number of current staff, matching
    // the rows above. It is 0 when the check does not apply.
    out["staff_count"] = reason ? 0 : staff.ordered.size() - staff.leavers.size();
    out["complete_count"] = complete;
    out["gaps_by_item"] = std::move(gaps);
    out["staff"] = std::move(rows);
    out["schedule_3_basis"] = kSchedule3Basis;
    out["limits_notice"] = kSchedule3Limits;
    out["compliance_disclaimer"] = complianceDisclaimer(complianceSettingsOf(server, org));
    out["not_cqc_accredited_notice"] = kNotAccredited;
    return HttpResponse::json(200, out);
}

HttpResponse complianceCqcReport(RotaServer &server, const RotaCall &call)
{
    // The period governs offers, cancellations, timesheets and notes. Compliance records are
    // instead shown as they stand today, which is why that section has an as_of date of its own.
    const CompliancePeriod period = compliancePeriod(call.request);
    const QString &org = call.caller.orgUid;
    SqlDatabase &db = server.store().database();
    const ComplianceStaffList staff = complianceStaff(db, org);
    const QDate today = complianceToday();

    RotaJson records = RotaJson::array(), byStatus = RotaJson::object(), byType = RotaJson::object();
    for (const RotaJson &r : RecordStore(db, complianceRecordKind()).list(org, currentComplianceRecords())) {
        const QString expiry = textOf(r, "expiry_date");
        // Left unset when no expiry date is stored, so the status calculation can tell a missing
        // date from a past one.
        std::optional<QDateTime> expiryAt;
        if (!expiry.isEmpty())
            expiryAt = QDateTime(QDate::fromString(expiry, Qt::ISODate), QTime(0, 0));
        // Builds the model so that the status comes from ComplianceStatus instead of a second set
        // of rules here.
        const ComplianceRecordModel model({.id = textOf(r, "id"),
                                           .staffId = textOf(r, "staff_id"),
                                           .type = ComplianceRecordType::fromWire(textOf(r, "type")),
                                           .name = textOf(r, "name"),
                                           .expiryDate = expiryAt});
        const std::string status = complianceStatusKey(ComplianceStatus::computeStatus(today, model));
        // A record whose staff member is not in the list is still reported and counted, with a
        // null name.
        const auto person = staff.byId.find(model.staffId());
        records.push_back(
            {{"id", r["id"]},
             {"staff_id", r["staff_id"]},
             {"staff_name", person != staff.byId.end() ? RotaJson(stdText(person->fullName)) : RotaJson(nullptr)},
             {"type", r["type"]},
             {"name", r["name"]},
             {"expiry_date", r["expiry_date"]},
             {"status", status}});
        complianceCount(byStatus, status);
        // Counts by the type as the model read it, while the row above repeats the stored text.
        complianceCount(byType, stdText(model.type().wire()));
    }

    RotaShiftStore shifts(db);
    const OfferFigures offers = offerFigures(shifts.offers(org, period.fromText, period.toText));
    qint64 totalCancellations = 0;
    const RotaJson cancellations =
        cancellationCounts(shifts.cancellations(org, period.fromText, period.toText), &totalCancellations);
    // Published shifts only, in net minutes; this is the denominator of the coverage rate below.
    const qint64 scheduledMinutes = shifts.netMinutesInRange(org, period.fromText, period.toText, ShiftSet::Published);

    RotaJson notesByType = RotaJson::object();
    qint64 notes = 0;
    // Notes are placed by the instant they were created, compared with the UTC bounds of the
    // period, unlike offers and shifts, which go by day.
    for (const RotaJson &note : RecordStore(db, handoverNoteKind()).list(org))
        if (note["is_deleted"] != true && complianceInPeriod(note, "created_at", period)) {
            complianceCount(notesByType, stdText(textOf(note, "note_type")));
            ++notes;
        }

    // Read once and used for the disclaimer text alone.
    const RotaJson settings = complianceSettingsOf(server, org);
    const std::string from = stdText(period.fromText), to = stdText(period.toText);
    RotaJson out = RotaJson::object();
    out["organisation_id"] = stdText(org);
    out["from_date"] = from;
    out["to_date"] = to;
    out["generated_at"] = rotaNowText().toStdString();
    out["not_cqc_accredited_notice"] = kNotAccredited;
    out["disclaimer"] = complianceDisclaimer(settings);
    out["compliance_records"] = {{"as_of", today.toString(Qt::ISODate).toStdString()},
                                 {"regulation", "Regulation 18 (Staffing)"},
                                 {"records", std::move(records)},
                                 {"counts_by_status", complianceSorted(byStatus)},
                                 {"counts_by_type", complianceSorted(byType)}};
    // Timesheets of the period: those sharing a day with it; approved payable minutes and the shifts still
    // needing hours are the lines dated in it. No period, no coverage rate.
    qint64 periodsCount = 0, payableMinutes = 0, needingHours = 0;
    for (const RotaJson &sheet : TimesheetStore(db).periodsOverlapping(org, period.fromText, period.toText)) {
        const QString status = textOf(sheet, "status");
        // Counted before the status is looked at, so a rejected timesheet raises this number
        // although it adds no minutes and no lines needing hours.
        ++periodsCount;
        if (status == QLatin1String("rejected"))
            continue;
        for (const RotaJson &entry : memberOr(sheet, "entries")) {
            const QString day = textOf(entry, "shift_date");
            // A timesheet may begin before the period or run past it. For a period starting on 1
            // April, a sheet from 28 March to 3 April contributes its lines of 1 to 3 April alone.
            if (day < period.fromText || day > period.toText)
                continue;
            const RotaJson &minutes = memberOr(entry, "payable_minutes");
            // Minutes of sheets not yet approved are left out, and so is a line whose minutes are
            // null or not a whole number.
            if (status == QLatin1String("approved") && minutes.is_number_integer())
                payableMinutes += minutes.get<qint64>();
            // Unlike payable minutes, this is counted on every sheet that is not rejected,
            // approved or not.
            needingHours += memberOr(entry, "needs_manual_entry") == true ? 1 : 0;
        }
    }
    RotaJson coverage = {{"from_date", from},
                         {"to_date", to},
                         {"regulation", "Regulation 18 (Staffing)"},
                         {"total_shift_offers", offers.total},
                         {"timesheet_periods_count", periodsCount},
                         {"scheduled_minutes", scheduledMinutes},
                         {"scheduled_hours", complianceRound2(static_cast<double>(scheduledMinutes) / 60.0)},
                         {"payable_minutes", payableMinutes},
                         {"payable_hours", complianceRound2(static_cast<double>(payableMinutes) / 60.0)},
                         {"entries_needing_attention", needingHours}};
    // Needs scheduled minutes as well, to avoid dividing by zero; otherwise the key is absent.
    // 2250 payable of 3000 scheduled minutes give 75. The rate is not capped and passes 100 when
    // more was paid than scheduled.
    if (periodsCount > 0 && scheduledMinutes > 0)
        coverage["coverage_rate"] =
            complianceRound2(100.0 * static_cast<double>(payableMinutes) / static_cast<double>(scheduledMinutes));
    out["staffing_coverage"] = std::move(coverage);
    RotaJson notice = {{"from_date", from},
                       {"to_date", to},
                       {"regulation", "Regulation 17 (Good governance)"},
                       {"total_shift_offers", offers.total},
                       {"met_notice_threshold_count", offers.met},
                       {"notice_breach_count", offers.total - offers.met}};
    // Without offers the key is absent here, whereas the dashboard sends a null.
    if (offers.total > 0)
        notice["notice_compliance_rate"] =
            complianceRound2(100.0 * static_cast<double>(offers.met) / static_cast<double>(offers.total));
    notice["cancellation_counts"] = cancellations;
    notice["total_cancellations"] = totalCancellations;
    out["notice_and_cancellations"] = std::move(notice);
    out["handover_notes"] = {{"from_date", from},
                             {"to_date", to},
                             {"regulation", "Regulation 17 (Good governance)"},
                             {"counts_by_type", complianceSorted(notesByType)},
                             {"total", notes}};
    return HttpResponse::json(200, out);
}

HttpResponse complianceInspectionPack(RotaServer &server, const RotaCall &call)
{
    const CompliancePeriod period = compliancePeriod(call.request);
    const QString &org = call.caller.orgUid;
    SqlDatabase &db = server.store().database();
    // Filled by the call that follows, then moved into the reply; it must not be read after that
    // move.
    RotaJson offers;
    RotaJson cancellations = packRegisterRows(db, org, period, &offers);
    RotaJson notifications = RotaJson::array(), candour = RotaJson::array();
    // Found once for the organisation and used for each notification, since bank holidays differ
    // between nations and can shift a deadline.
    const BankHolidayNation nation = organisationBankHolidayNation(server, org);
    // Both kinds are chosen by when the matter was identified, not by when it was submitted or
    // recorded.
    for (const RotaJson &r : periodRows(db, regulatoryNotificationKind(), org, "identified_at", period))
        notifications.push_back(packNotificationRow(r, nation));
    for (const RotaJson &r : periodRows(db, dutyOfCandourKind(), org, "identified_at", period))
        candour.push_back(packCandourRow(r));
    RotaJson out = RotaJson::object();
    out["organisation_id"] = stdText(org);
    out["from_date"] = stdText(period.fromText);
    out["to_date"] = stdText(period.toText);
    out["offer_ledger"] = std::move(offers);
    out["cancellation_register"] = std::move(cancellations);
    // Sends the stored assessments of the period whole and includes every one for a person, unlike
    // the dashboard, which looks at the newest alone.
    out["guaranteed_hours_assessments"] =
        periodRows(db, ShiftChangeStore::assessmentKind(), org, "assessed_at", period);
    out["disclaimer"] = complianceDisclaimer(complianceSettingsOf(server, org));
    RotaJson notes = RotaJson::array();
    const RotaJson travel = travelTimeSettings(server, org);
    // Compared with true, so a setting that is missing or null counts as switched off.
    if (memberOr(travel, "travel_time_nmw_check_enabled") == true)
        out["travel_time_nmw"] =
            travelTimeNmwCheck(db, org, period.fromText, period.toText, defaultTravelMinutes(travel)).rows;
    else {
        // The key is kept with an empty list, and the note tells a check that did not run from one
        // that found nothing.
        out["travel_time_nmw"] = RotaJson::array();
        notes.push_back("The travel-time minimum wage check is switched off for this organisation, so the pack holds "
                        "no travel-time rows.");
    }
    out["regulatory_notifications"] = std::move(notifications);
    out["duty_of_candour_records"] = std::move(candour);
    out["coverage_notes"] = std::move(notes);
    return HttpResponse::json(200, out);
}

HttpResponse complianceFairWorkAgencyPack(RotaServer &server, const RotaCall &call)
{
    const CompliancePeriod period = compliancePeriod(call.request);
    const QString &org = call.caller.orgUid;
    SqlDatabase &db = server.store().database();
    const ComplianceStaffList staff = complianceStaff(db, org);
    // Gives null, not an empty text, for an id missing from the staff list. It captures staff by
    // reference and so must not outlive this function.
    const auto nameOf = [&](const QString &id) {
        const auto it = staff.byId.find(id);
        return it != staff.byId.end() ? RotaJson(stdText(it->fullName)) : RotaJson(nullptr);
    };

    // Checks made by the end of the period and not withdrawn before it began.
    RotaJson checks = RotaJson::array();
    for (const RotaJson &c : RecordStore(db, rightToWorkCheckKind()).list(org)) {
        const QString checkedOn = textOf(c, "checked_on"), withdrawnAt = textOf(c, "withdrawn_at");
        // checked_on is a day and is held against the period's last day; withdrawn_at is an
        // instant and is held against the UTC start. For a period from 1 April, a check withdrawn
        // on 15 March is dropped and one withdrawn on 2 April stays. A record without a check date
        // is skipped.
        if (checkedOn.isEmpty() || checkedOn > period.toText
            || (!withdrawnAt.isEmpty() && withdrawnAt < period.startsAt))
            continue;
        checks.push_back({{"staff_id", c["staff_id"]},
                          {"staff_name", nameOf(textOf(c, "staff_id"))},
                          {"checked_on", c["checked_on"]},
                          {"check_type", c["check_type"]},
                          {"permission_type", c["permission_type"]},
                          {"permission_expires_on", c["permission_expires_on"]},
                          {"statutory_excuse_established", c["statutory_excuse_established"] == true}});
    }
    // Opt-outs signed by the end of the period and not ended before it began.
    RotaJson optOuts = RotaJson::array();
    const QHash<QString, RotaJson> held = ComplianceStore(db).optOuts(org);
    for (const QString &id : staff.ordered) {
        const auto it = held.find(id);
        if (it == held.end())
            continue;
        const QString signedOn = textOf(*it, "wtr_opt_out_date"), endsOn = textOf(*it, "wtr_opt_out_end_date");
        // A missing date sets no limit on its side. For April to June, an opt-out signed in
        // January and ended on 10 April is listed, since it stood for part of the period; one
        // ended on 31 March is not. The flag is reported but does not decide.
        if ((!signedOn.isEmpty() && signedOn > period.toText) || (!endsOn.isEmpty() && endsOn < period.fromText))
            continue;
        optOuts.push_back({{"staff_id", stdText(id)},
                           {"staff_name", nameOf(id)},
                           {"opted_out", (*it)["wtr_opt_out"] == true},
                           {"opt_out_date", (*it)["wtr_opt_out_date"]},
                           {"opt_out_end_date", (*it)["wtr_opt_out_end_date"]}});
    }
    RotaJson offers;
    RotaJson cancellations = packRegisterRows(db, org, period, &offers);
    RotaJson out = RotaJson::object();
    out["organisation_id"] = stdText(org);
    out["from_date"] = stdText(period.fromText);
    out["to_date"] = stdText(period.toText);
    // Saved, live annual-leave records of the leave years that meet the period; the notes name only what
    // is truly missing.
    RotaJson leaveRows = RotaJson::array();
    // A set, because one person can have records for two leave years that both meet the period and
    // should still count once.
    QSet<QString> withRecord;
    qint64 unevidenced = 0;
    // Keeps a leave year that overlaps the period by even a day: one from 1 April 2024 to 31 March
    // 2025 meets a period starting on 31 March 2025. Voided records are dropped.
    for (const RotaJson &stored : RecordStore(db, annualLeaveRecordKind()).list(org)) {
        if (!stored["voided_at"].is_null() || textOf(stored, "leave_year_start") > period.toText
            || textOf(stored, "leave_year_end") < period.fromText)
            continue;
        // The figures lie in the nested record, while the id, staff id and computed_at belong to
        // the stored row around it.
        const RotaJson &record = memberOr(stored, "record");
        RotaJson row = RotaJson::object();
        row["id"] = stored["id"];
        row["staff_id"] = stored["staff_id"];
        row["staff_name"] = nameOf(textOf(stored, "staff_id"));
        // Read through memberOr, unlike the outer fields, so this list can name a figure that an
        // individual record does not carry.
        for (const char *key :
             {"leave_year_start", "leave_year_end", "worker_leave_type", "accrual_method", "accrued_hours",
              "taken_hours", "remaining_hours", "pay_method", "total_holiday_pay_pence", "unevidenced_weeks"})
            row[key] = memberOr(record, key);
        row["computed_at"] = stored["computed_at"];
        row["retain_until"] = memberOr(record, "retain_until");
        withRecord.insert(textOf(stored, "staff_id"));
        const RotaJson &weeks = memberOr(record, "unevidenced_weeks");
        // Counts records, not weeks: a record with three such weeks adds 1. A value that is
        // missing or not a whole number adds nothing.
        unevidenced += weeks.is_number_integer() && weeks.get<qint64>() > 0 ? 1 : 0;
        leaveRows.push_back(std::move(row));
    }
    RotaJson notes = RotaJson::array();
    qint64 withoutRecord = 0;
    // Goes over the full staff list, leavers included, as they may have worked in the period.
    for (const QString &id : staff.ordered)
        withoutRecord += withRecord.contains(id) ? 0 : 1;
    if (withoutRecord > 0)
        notes.push_back(stdText(QStringLiteral("%1 staff member(s) have no saved annual-leave record for a leave year "
                                               "in this period.")
                                    .arg(withoutRecord)));
    if (unevidenced > 0)
        notes.push_back(stdText(QStringLiteral("%1 annual-leave record(s) hold approved leave without a holiday-pay "
                                               "calculation.")
                                    .arg(unevidenced)));
    // The lists above are moved into the reply from here on, so anything that needs to count or
    // read them has to come before.
    out["annual_leave_records"] = std::move(leaveRows);
    out["right_to_work_checks"] = std::move(checks);
    out["working_time_opt_outs"] = std::move(optOuts);
    out["offer_ledger"] = std::move(offers);
    out["cancellation_register"] = std::move(cancellations);
    out["coverage_notes"] = std::move(notes);
    out["disclaimer"] = complianceDisclaimer(complianceSettingsOf(server, org));
    return HttpResponse::json(200, out);
}

} // namespace

void addComplianceRoutes(RouteTable &routes, RotaServer &server)
{
    // Comes before the routes, whose handlers read these kinds through the stores.
    ComplianceStore::registerKinds(server);
    // The table keeps this pointer for later calls, so the server must outlive the routes.
    RotaServer *s = &server;
    // Gives every route here the same access level and handler signature, so a handler stays a
    // plain function that gets the server and the call.
    const auto route = [&](const char *verb, const char *path,
                           HttpResponse (*handler)(RotaServer &, const RotaCall &)) {
        routes.add(verb, QString::fromLatin1(path), Access::Session, s, handler);
    };
    route("GET", "/admin/compliance/dashboard", &complianceDashboard);
    route("GET", "/admin/compliance/cqc-report", &complianceCqcReport);
    route("GET", "/admin/compliance/inspection-pack", &complianceInspectionPack);
    route("GET", "/admin/compliance/fair-work-agency-pack", &complianceFairWorkAgencyPack);
    route("GET", "/admin/compliance/wtr/48h", &complianceWtr48h);
    route("GET", "/admin/compliance/wtr/opt-out-register", &complianceOptOutRegister);
    route("GET", "/admin/schedule3/status", &complianceSchedule3);
    // The one route here that changes data. The name in braces must match the one
    // complianceSetOptOut asks for with call.param.
    route("PUT", "/admin/staff/{staffId}/wtr-opt-out", &complianceSetOptOut);
}

} // namespace backend::rota
