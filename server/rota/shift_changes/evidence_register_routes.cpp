/*
 * Serves an organisation's compliance evidence: registers of cancellations and shift offers over a
 * date range, and the assessments and offers of guaranteed hours. A register request has its range
 * checked first, then its rows are read, turned into JSON and wrapped with the range and the
 * organisation's disclaimer. An assessment adds up a worker's published shifts, hands the minutes
 * to a calculation that uses no store, and saves the figures with their reasoning. An offer event
 * may then point to such an assessment, provided it concerns the same worker. Nothing is kept
 * between requests.
 */
#include "server/rota/shift_changes/evidence_register_routes.h"

#include "app/models/wire_json.h"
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

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace backend::rota {

namespace {

// The longest range in days, with both the first and the last day counted.
constexpr qint64 registerMaxDays = 3660;

// Rounds to two decimals, with halves going away from zero: 37.456 becomes 37.46.
double registerRound2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Both ends are ISO dates and belong to the range; registerRange makes sure that "to" is not
// before "from".
struct RegisterRange
{
    QString from;
    QString to;
};

QDate registerDate(const HttpRequest &request, const char *key)
{
    const QString text = request.queryValue(QString::fromLatin1(key));
    // The length test insists on the full ten-character form before parsing. A missing parameter
    // ends in the same 400 as a malformed one.
    const auto date = text.size() == 10 ? wire::parseIsoDate(text) : std::nullopt;
    if (!request.hasQuery(QString::fromLatin1(key)) || !date)
        throw RotaRefusal(400, QStringLiteral("\"%1\" must be a date (yyyy-MM-dd).").arg(QString::fromLatin1(key)));
    return *date;
}

RegisterRange registerRange(const HttpRequest &request)
{
    const QDate from = registerDate(request, "from_date");
    const QDate to = registerDate(request, "to_date");
    if (to < from)
        throw RotaRefusal(400, QStringLiteral("\"to_date\" must not be before \"from_date\"."));
    // The comparison is "at least" because daysTo leaves one end out: a single day gives 0, and
    // 3659 stands for the full 3660 days, which is still allowed.
    if (from.daysTo(to) >= registerMaxDays)
        throw RotaRefusal(400, QStringLiteral("A register covers at most %1 days.").arg(registerMaxDays));
    return {from.toString(Qt::ISODate), to.toString(Qt::ISODate)};
}

RotaJson registerSettings(RotaServer &server, const QString &orgUid)
{
    OrganisationStore store(server.store().database());
    return complianceSettings(store, orgUid);
}

// Gives null when the settings have no disclaimer, so the key is present in the answer either way.
RotaJson registerDisclaimer(const RotaJson &settings)
{
    return settings.value("disclaimer", RotaJson());
}

// The common shape of the two row registers. noticeSummary writes the same range and disclaimer
// keys itself, so a change to them has to be made in both places.
RotaJson registerPeriod(const RegisterRange &range, RotaJson rows, const RotaJson &settings)
{
    RotaJson out = RotaJson::object();
    out["rows"] = std::move(rows);
    out["from_date"] = stdText(range.from);
    out["to_date"] = stdText(range.to);
    out["disclaimer"] = registerDisclaimer(settings);
    return out;
}

// Used for body values that are readable but not acceptable; unknown fields and bad query dates
// get 400 instead.
[[noreturn]] void registerRefuse(const QString &message)
{
    throw RotaRefusal(422, message);
}

} // namespace

// The shift's client id goes out under the name "site_id". Revised minutes are null when the row
// has none, which keeps that case apart from a revision to 0.
RotaJson cancellationRowJson(const CancellationRow &r)
{
    RotaJson row = RotaJson::object();
    row["id"] = stdText(r.id);
    row["shift_id"] = stdText(r.shiftId);
    row["staff_id"] = stdText(r.staffId);
    row["site_id"] = stdText(r.clientId);
    row["kind"] = stdText(r.kind);
    row["notice_hours"] = r.noticeHours;
    row["original_minutes"] = r.originalMinutes;
    row["revised_minutes"] = r.revisedMinutes ? RotaJson(*r.revisedMinutes) : RotaJson();
    row["reason"] = jsonText(r.reason);
    row["recorded_at"] = stdText(r.recordedAt);
    row["recorded_by"] = jsonText(r.recordedBy);
    row["recorded_by_office_staff_id"] = jsonText(r.recordedByOfficeStaffId);
    return row;
}

// As in the cancellation rows, the client id is sent as "site_id".
RotaJson offerLedgerRowJson(const OfferLedgerRow &r)
{
    RotaJson row = RotaJson::object();
    row["id"] = stdText(r.id);
    row["shift_id"] = stdText(r.shiftId);
    row["staff_id"] = stdText(r.staffId);
    row["site_id"] = stdText(r.clientId);
    row["outcome"] = stdText(r.outcome);
    row["notice_hours"] = r.noticeHours;
    row["met_threshold"] = r.metThreshold;
    row["channel"] = stdText(r.channel);
    row["delivered"] = r.delivered;
    row["payload_hash"] = stdText(r.payloadHash);
    row["recorded_at"] = stdText(r.recordedAt);
    return row;
}

// Judges one worker from figures passed in, without reading a store. The worker qualifies only
// when contracted hours are known, lie below the low-hours level and are exceeded by the weekly
// average.
GuaranteedHoursFigures assessGuaranteedHours(const QDate &yesterday, int weeks, double lowHoursThreshold,
                                             std::optional<double> contractedHours, qint64 workedMinutes)
{
    GuaranteedHoursFigures f;
    f.periodEnd = yesterday;
    // Both ends belong to the period, hence the extra day: 12 weeks step back 83 days from
    // yesterday and cover 84. Fewer than one week is taken as one, which also keeps the division
    // below from dividing by zero.
    f.periodStart = yesterday.addDays(1 - 7 * qint64(std::max(weeks, 1)));
    // 9000 minutes over 12 weeks are 150 hours, an average of 12.5 a week.
    f.avgWeeklyHours = registerRound2(static_cast<double>(workedMinutes) / 60.0 / std::max(weeks, 1));
    const QString averaged = QStringLiteral("Averaged %1 hours a week over the %2 weeks from %3 to %4")
                                 .arg(QString::number(f.avgWeeklyHours, 'f', 2))
                                 .arg(weeks)
                                 .arg(f.periodStart.toString(Qt::ISODate), f.periodEnd.toString(Qt::ISODate));
    const QString low = QString::number(lowHoursThreshold, 'f', 2);
    // Missing contracted hours are not treated as 0, which would put the worker below the
    // low-hours level; the rationale says that no judgement was possible.
    if (!contractedHours) {
        f.rationale = averaged
                      + QStringLiteral(". No contracted hours are recorded for this staff member, so whether "
                                       "they are on low hours cannot be judged.");
        return f;
    }
    const QString contracted = QString::number(*contractedHours, 'f', 2);
    // This test comes first, so the hours worked do not matter once the contract reaches the
    // level. With a level of 10, a contract of exactly 10 hours is not low.
    if (*contractedHours >= lowHoursThreshold) {
        f.rationale = averaged
                      + QStringLiteral(", on %1 contracted hours, which are not below the low-hours level of %2: "
                                       "does not qualify.")
                            .arg(contracted, low);
    } else if (f.avgWeeklyHours <= *contractedHours) {
        // An average equal to the contract does not qualify, and it is the rounded average that
        // counts: 8.004 hours a week against a contract of 8 becomes 8.00 and falls here.
        f.rationale = averaged
                      + QStringLiteral(", not above the %1 contracted hours (below the low-hours level of %2): "
                                       "does not qualify.")
                            .arg(contracted, low);
    } else {
        // With 8 contracted hours, a level of 10 and an average of 12.5, the worker qualifies and
        // the suggested offer is the average itself, 12.5.
        f.qualifies = true;
        f.suggestedWeeklyHours = f.avgWeeklyHours;
        f.rationale = averaged
                      + QStringLiteral(", above the %1 contracted hours, which are below the low-hours level of "
                                       "%2: qualifies for an offer of guaranteed hours.")
                            .arg(contracted, low);
    }
    return f;
}

void EvidenceRegisterRoutes::addRoutes(RouteTable &routes)
{
    // The five GET routes report, and the two POST routes below each add a record. The handlers
    // are bound to this object, which must outlive the table.
    routes.add("GET", QStringLiteral("/admin/compliance/cancellation-register"), Access::Session, this,
               &EvidenceRegisterRoutes::cancellationRegister);
    routes.add("GET", QStringLiteral("/admin/compliance/offer-ledger"), Access::Session, this,
               &EvidenceRegisterRoutes::offerLedger);
    routes.add("GET", QStringLiteral("/admin/compliance/notice-summary"), Access::Session, this,
               &EvidenceRegisterRoutes::noticeSummary);
    routes.add("GET", QStringLiteral("/admin/compliance/guaranteed-hours"), Access::Session, this,
               &EvidenceRegisterRoutes::guaranteedHours);
    routes.add("GET", QStringLiteral("/admin/compliance/guaranteed-hours/offers"), Access::Session, this,
               &EvidenceRegisterRoutes::guaranteedHoursOffers);
    routes.add("POST", QStringLiteral("/admin/staff/{staffId}/guaranteed-hours/assess"), Access::Session, this,
               &EvidenceRegisterRoutes::assess);
    routes.add("POST", QStringLiteral("/admin/staff/{staffId}/guaranteed-hours/offers"), Access::Session, this,
               &EvidenceRegisterRoutes::recordOffer);
}

HttpResponse EvidenceRegisterRoutes::cancellationRegister(const RotaCall &call)
{
    // The range is checked before the store is asked for rows, so a bad date is refused without a
    // query.
    const RegisterRange range = registerRange(call.request);
    RotaJson rows = RotaJson::array();
    for (const CancellationRow &r :
         RotaShiftStore(m_server.store().database()).cancellations(call.caller.orgUid, range.from, range.to)) {
        rows.push_back(cancellationRowJson(r));
    }
    return HttpResponse::json(200,
                              registerPeriod(range, std::move(rows), registerSettings(m_server, call.caller.orgUid)));
}

HttpResponse EvidenceRegisterRoutes::offerLedger(const RotaCall &call)
{
    const RegisterRange range = registerRange(call.request);
    RotaJson rows = RotaJson::array();
    for (const OfferLedgerRow &r :
         RotaShiftStore(m_server.store().database()).offers(call.caller.orgUid, range.from, range.to)) {
        rows.push_back(offerLedgerRowJson(r));
    }
    return HttpResponse::json(200,
                              registerPeriod(range, std::move(rows), registerSettings(m_server, call.caller.orgUid)));
}

HttpResponse EvidenceRegisterRoutes::noticeSummary(const RotaCall &call)
{
    const RegisterRange range = registerRange(call.request);
    // The three counts come from the same ledger rows that offerLedger lists for the range, so the
    // summary and the ledger can be checked against each other.
    qint64 total = 0, met = 0, delivered = 0;
    for (const OfferLedgerRow &r :
         RotaShiftStore(m_server.store().database()).offers(call.caller.orgUid, range.from, range.to)) {
        ++total;
        met += r.metThreshold ? 1 : 0;
        delivered += r.delivered ? 1 : 0;
    }
    RotaJson out = RotaJson::object();
    out["total_offers"] = total;
    out["met_threshold_count"] = met;
    // Taken as the remainder, so met and breached offers add up to the total; the undelivered
    // count below works the same way.
    out["breach_count"] = total - met;
    // A percentage with two decimals: 47 of 60 offers give 78.33. Without offers it is null, since
    // neither 0 nor 100 would be true and the division would have no divisor.
    out["notice_compliance_rate"] =
        total > 0 ? RotaJson(registerRound2(100.0 * static_cast<double>(met) / static_cast<double>(total)))
                  : RotaJson();
    out["delivered_count"] = delivered;
    out["not_delivered_count"] = total - delivered;
    out["from_date"] = stdText(range.from);
    out["to_date"] = stdText(range.to);
    out["disclaimer"] = registerDisclaimer(registerSettings(m_server, call.caller.orgUid));
    return HttpResponse::json(200, out);
}

HttpResponse EvidenceRegisterRoutes::guaranteedHours(const RotaCall &call)
{
    RotaJson out = RotaJson::object();
    // Takes no date range: the store is asked for the assessments of the organisation as a whole.
    out["rows"] = ShiftChangeStore(m_server.store().database()).assessments(call.caller.orgUid);
    out["disclaimer"] = registerDisclaimer(registerSettings(m_server, call.caller.orgUid));
    return HttpResponse::json(200, out);
}

HttpResponse EvidenceRegisterRoutes::guaranteedHoursOffers(const RotaCall &call)
{
    // The store's result is the whole answer here, without the "rows" and "disclaimer" wrapping
    // that the other registers have.
    return HttpResponse::json(200, ShiftChangeStore(m_server.store().database()).hoursOffers(call.caller.orgUid));
}

HttpResponse EvidenceRegisterRoutes::assess(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    const QString orgUid = call.caller.orgUid;
    const QString staffId = call.param("staffId");
    // An id longer than 200 characters is answered as not found without asking the store.
    const auto terms = staffId.size() <= 200 ? PeopleStore(db).staffTerms(orgUid, staffId) : std::nullopt;
    if (!terms)
        throw RotaRefusal(404, QStringLiteral("Staff member not found."));
    // Stays empty when the terms hold no number, which leads assessGuaranteedHours to its "cannot
    // be judged" result.
    std::optional<double> contracted;
    if (const auto it = terms->find("contracted_hours"); it != terms->end() && it->is_number())
        contracted = it->get<double>();

    const RotaJson settings = registerSettings(m_server, orgUid);
    // An organisation without these settings is assessed over 12 weeks against a level of 10
    // hours.
    const int weeks = static_cast<int>(settings.value("gh_reference_period_weeks", qint64(12)));
    const double low = settings.value("gh_low_hours_threshold", 10.0);
    // The period ends the day before today, so a day still under way does not enter the average.
    const QDate yesterday = QDate::fromString(rotaTodayUk(), Qt::ISODate).addDays(-1);
    RotaJson record;
    // Summing the shifts, looking for an earlier assessment and adding the new one form one
    // transaction, so the duplicate check and the insert stay together.
    db.transaction([&] {
        // Must stay the same formula as the period start in assessGuaranteedHours; otherwise the
        // minutes would be summed over other days than the ones recorded.
        const QDate start = yesterday.addDays(1 - 7 * qint64(std::max(weeks, 1)));
        qint64 minutes = 0;
        for (const RotaShift &s : RotaShiftStore(db).staffShifts(orgUid, staffId, start.toString(Qt::ISODate),
                                                                 yesterday.toString(Qt::ISODate), ShiftSet::Published))
            minutes += s.netMinutes;
        const GuaranteedHoursFigures f = assessGuaranteedHours(yesterday, weeks, low, contracted, minutes);
        ShiftChangeStore store(db);
        // Only an assessment with the same start and the same end is a repeat. Tomorrow's period
        // has moved by a day and is accepted, as is one made today after the number of weeks was
        // changed.
        for (const RotaJson &earlier : store.assessments(orgUid, staffId))
            if (textOf(earlier, "period_start") == f.periodStart.toString(Qt::ISODate)
                && textOf(earlier, "period_end") == f.periodEnd.toString(Qt::ISODate))
                throw RotaRefusal(409,
                                  QStringLiteral("An assessment for this reference period has already been recorded."));
        // The weeks, contracted hours and level that were used are saved beside the result, so the
        // record still explains itself after the settings or the contract change.
        RotaJson body = RotaJson::object();
        body["staff_id"] = stdText(staffId);
        body["period_start"] = stdText(f.periodStart.toString(Qt::ISODate));
        body["period_end"] = stdText(f.periodEnd.toString(Qt::ISODate));
        body["reference_weeks"] = weeks;
        body["avg_weekly_hours"] = f.avgWeeklyHours;
        body["contracted_hours"] = contracted ? RotaJson(*contracted) : RotaJson();
        body["low_hours_threshold"] = low;
        body["qualifies"] = f.qualifies;
        body["rationale"] = stdText(f.rationale);
        body["suggested_weekly_hours"] = f.suggestedWeeklyHours ? RotaJson(*f.suggestedWeeklyHours) : RotaJson();
        body["recorded_by_office_staff_id"] = stdText(call.caller.staffId);
        record = store.addAssessment(call.caller, body);
    });
    return HttpResponse::json(201, record);
}

HttpResponse EvidenceRegisterRoutes::recordOffer(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    const QString orgUid = call.caller.orgUid;
    const QString staffId = call.param("staffId");
    // The whole staff record is fetched, not just checked for, because the name is copied from it
    // below.
    const auto staff = staffId.size() <= 200 ? PeopleStore(db).staff(orgUid, staffId) : std::nullopt;
    if (!staff)
        throw RotaRefusal(404, QStringLiteral("Staff member not found."));
    const RotaJson body = jsonObjectBody(call.request);
    // Unknown keys are refused before any value is read, so a misspelt optional field gets a 400
    // instead of being silently dropped.
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "event" && it.key() != "assessment_id" && it.key() != "offered_weekly_hours"
            && it.key() != "recorded_by_name" && it.key() != "note" && it.key() != "effective_on")
            throw RotaRefusal(400,
                              QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key()).left(100)));
    // A missing event becomes empty text, which is not in the list, so it gets the same 422 as a
    // wrong one.
    const QString event = optText(body, "event").value_or(QString());
    static const QStringList events = {QStringLiteral("offered"), QStringLiteral("accepted"),
                                       QStringLiteral("declined"), QStringLiteral("withdrawn"),
                                       QStringLiteral("expired")};
    if (!events.contains(event))
        registerRefuse(QStringLiteral("\"event\" must be offered, accepted, declined, withdrawn or expired."));
    const auto assessmentId = optText(body, "assessment_id");
    ShiftChangeStore store(db);
    // The assessment is optional, but one that is named must belong to the worker in the path. An
    // unknown id and another worker's assessment get the same refusal.
    if (assessmentId) {
        const auto assessment = assessmentId->size() <= 200 ? store.assessment(orgUid, *assessmentId) : std::nullopt;
        if (!assessment || textOf(*assessment, "staff_id") != staffId)
            registerRefuse(QStringLiteral("\"assessment_id\" is not an assessment of this staff member."));
    }
    // The outer level is empty when the key is absent and the inner one when it is null; both are
    // stored as null. The limits 0 and 168, the hours in a week, are allowed. The finite test is
    // needed because NaN would pass both comparisons.
    const auto hours = nullableNumber(body, "offered_weekly_hours");
    if (hours && *hours && (!std::isfinite(**hours) || **hours < 0 || **hours > 168))
        registerRefuse(QStringLiteral("\"offered_weekly_hours\" must be a number of hours from 0 to 168."));
    const auto name = optText(body, "recorded_by_name");
    const auto note = optText(body, "note");
    // Lengths are measured before trimming, so surrounding spaces count towards the limits.
    if ((name && name->size() > 200) || (note && note->size() > 2000))
        registerRefuse(QStringLiteral("The name can hold at most 200 characters and the note 2000."));
    RotaJson record = RotaJson::object();
    record["staff_id"] = stdText(staffId);
    // The name is copied into the record, so the event shows it as it stood when recorded.
    record["staff_name"] = staff->value("full_name", RotaJson());
    record["assessment_id"] = jsonText(assessmentId);
    record["event"] = stdText(event);
    record["offered_weekly_hours"] = hours && *hours ? RotaJson(**hours) : RotaJson();
    // Set only when the body has the key, unlike the other optional values, which are written as
    // null when missing.
    if (body.contains("effective_on"))
        record["effective_on"] = readRecordField(RecordField{.key = "effective_on", .type = FieldType::Instant}, body);
    record["recorded_by_office_staff_id"] = stdText(call.caller.staffId);
    // A name of nothing but spaces is stored as null, and so is such a note.
    record["recorded_by_name"] = name && !name->trimmed().isEmpty() ? RotaJson(stdText(name->trimmed())) : RotaJson();
    record["note"] = note && !note->trimmed().isEmpty() ? RotaJson(stdText(note->trimmed())) : RotaJson();
    // Each event becomes a record of its own and changes no earlier one, so an offer and its later
    // acceptance take two calls.
    return HttpResponse::json(201, store.addHoursOffer(call.caller, record));
}

} // namespace backend::rota
