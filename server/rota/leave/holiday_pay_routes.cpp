/*
 * Prices the holiday pay of one annual leave request and keeps each saved result as a record that
 * can be listed, corrected or withdrawn. Preview, save and correct share one path: holidayPayAsk
 * checks the body, then holidayPayCompute gathers the worker's terms, the organisation profile and
 * earlier pay records for computeHolidayPay. holidayPaySave stores the resulting figures as one
 * document beside the columns used for filtering, and holidayPayWire lays the row's own id and
 * stamps over them on the way out. Withdrawing stamps voided_at and keeps the row.
 * operativeHolidayPayOf picks the newest live row of each leave request.
 */
#include "server/rota/leave/holiday_pay_routes.h"

#include "app/services/core/leave/holiday_pay.h"
#include "server/rota/care/care_support.h"
#include "server/rota/leave/leave_store.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

#include <cmath>

namespace backend::rota {

namespace {

// A missing key and a value of another type both give an empty result, so a figure stored as the
// text "12" counts as unknown and not as 12 or 0.
std::optional<double> holidayPayNumber(const RotaJson &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

// An empty figure becomes JSON null, which keeps "not known" apart from a real 0 on the wire. The
// overload for double below does the same.
RotaJson holidayPayOptional(const std::optional<qint64> &value)
{
    return value ? RotaJson(*value) : RotaJson();
}

RotaJson holidayPayOptional(const std::optional<double> &value)
{
    return value ? RotaJson(*value) : RotaJson();
}

/// What a preview, save or correction asks for, read and checked.
struct HolidayPayAsk
{
    RotaJson request; ///< the leave request
    QString startDate;
    QString endDate;
    // In the leave unit of the organisation. Empty when the body gives no amount and the leave
    // request has no numeric paid_days either.
    std::optional<double> paidAmount;
    // Empty when the caller names none; the choice is then left to computeHolidayPay, which
    // reports it in method and methodSource.
    std::optional<QString> method;
};

// Reads a required date and returns it as the text it came in, since the stored columns and the
// wire both carry dates as text. The caller can parse the result again without checking, because
// an invalid date is refused here.
QString holidayPayDay(const RotaJson &body, const char *key)
{
    const auto text = optText(body, key);
    // The value is dereferenced straight after this check, so the code relies on careRefuseField
    // throwing and not returning.
    if (!text)
        careRefuseField(key, QStringLiteral("\"%1\" is required.").arg(QLatin1String(key)));
    // The length test is needed as well as the parse: Qt's ISO parser also accepts a date followed
    // by a time, such as "2025-04-01T09:00", and that longer text would otherwise be stored and
    // compared as a date.
    if (text->size() != 10 || !QDate::fromString(*text, Qt::ISODate).isValid())
        throw RotaRefusal(400, QStringLiteral("\"%1\" must be a date (yyyy-MM-dd).").arg(QLatin1String(key)));
    return *text;
}

// Turns the request body into a checked HolidayPayAsk or throws a refusal. The checks run from the
// field names through the leave request to the dates and amounts, and the first failure is the one
// reported.
HolidayPayAsk holidayPayAsk(RotaServer &server, const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    // Unknown names are refused because the optional fields have fallbacks: a misspelt
    // "paid_amount" would otherwise be ignored and the calculation would quietly use the request's
    // paid_days.
    for (auto it = body.begin(); it != body.end(); ++it) {
        static const QStringList known = {QStringLiteral("time_off_request_id"), QStringLiteral("start_date"),
                                          QStringLiteral("end_date"), QStringLiteral("paid_amount"),
                                          QStringLiteral("method")};
        if (!known.contains(QString::fromStdString(it.key())))
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key())));
    }
    HolidayPayAsk ask;
    const auto requestId = optText(body, "time_off_request_id");
    if (!requestId || requestId->isEmpty() || requestId->size() > 200)
        careRefuseField("time_off_request_id", QStringLiteral("\"time_off_request_id\" must name a leave request."));
    // The lookup is bound to the caller's organisation, so the id of another organisation's
    // request gets the same answer as one that does not exist.
    const auto request = LeaveStore(server).request(call.caller.orgUid, *requestId);
    if (!request)
        careRefuseField("time_off_request_id",
                        QStringLiteral("No leave request \"%1\" in this organisation.").arg(*requestId));
    if (textOf(*request, "leave_type") != QLatin1String("annual"))
        careRefuseField("time_off_request_id", QStringLiteral("Only annual leave carries holiday pay."));
    ask.request = *request;
    ask.startDate = holidayPayDay(body, "start_date");
    ask.endDate = holidayPayDay(body, "end_date");
    // In yyyy-MM-dd form, text order is date order, so the strings can be compared without
    // parsing. Equal dates pass and mean a single day of leave.
    if (ask.endDate < ask.startDate)
        careRefuseField("end_date", QStringLiteral("\"end_date\" must not be before \"start_date\"."));
    // daysTo counts the steps between the dates while the leave includes both ends, hence 730 here
    // and 731 in the message. 2025-01-01 to 2027-01-01 is 730 steps, so 731 days, and is still
    // accepted.
    if (QDate::fromString(ask.startDate, Qt::ISODate).daysTo(QDate::fromString(ask.endDate, Qt::ISODate)) > 730)
        careRefuseField("end_date", QStringLiteral("A leave request may cover at most 731 days."));
    // Both the outer and the inner optional must hold a value, otherwise the leave request's
    // paid_days is used. The test is for presence and not for size, so a paid_amount of 0 is kept
    // as 0.
    if (const auto amount = nullableNumber(body, "paid_amount"); amount && *amount) {
        // The finite test is separate because a NaN compares false with everything and would pass
        // the "< 0" test.
        if (!std::isfinite(**amount) || **amount < 0)
            careRefuseField("paid_amount", QStringLiteral("\"paid_amount\" must be a number of 0 or more."));
        ask.paidAmount = **amount;
    } else {
        ask.paidAmount = holidayPayNumber(*request, "paid_days");
    }
    if (const auto method = optText(body, "method")) {
        if (*method != QLatin1String("contracted") && *method != QLatin1String("averaged_52_week"))
            careRefuseField("method", QStringLiteral("\"method\" must be \"contracted\" or \"averaged_52_week\"."));
        ask.method = *method;
    }
    return ask;
}

// The worker's pay records of the look-back before the leave: normal pay is the gross with its allowances
// (Working Time Regulations reg 16 as amended in 2024; Employment Rights Act 1996 s.224), its days the
// days of the timesheet's shifts that paid minutes. Pay records are made from approved timesheets only.
QList<HolidayPayPayRecord> holidayPayRecordsOf(SqlDatabase &db, const QString &orgUid, const QString &staffId,
                                               const QDate &leaveStart)
{
    // The window is whole weeks long and ends the day before the leave starts, so pay for the
    // leave itself does not enter its own average through the window dates. For a start on
    // 2025-04-07, `to` is 2025-04-06 and `from` lies 7 days back for each look-back week.
    const QString from = leaveStart.addDays(-7 * qint64(kHolidayPayLookBackWeeks)).toString(Qt::ISODate);
    const QString to = leaveStart.addDays(-1).toString(Qt::ISODate);
    TimesheetStore timesheets(db);
    // Days worked, keyed by timesheet period id. Pay records carry minutes but their days are
    // counted from the timesheets, so this map is filled first and joined to the records below.
    QHash<QString, double> daysOfPeriod;
    for (const RotaJson &period : timesheets.periodsOverlapping(orgUid, from, to, staffId)) {
        // A set of dates, so two paid shifts on one day count as one day. Entries with no payable
        // minutes add nothing.
        QSet<QString> days;
        for (const RotaJson &entry : memberOr(period, "entries")) {
            const RotaJson &minutes = memberOr(entry, "payable_minutes");
            if (minutes.is_number() && minutes.get<double>() > 0)
                days.insert(textOf(entry, "shift_date"));
        }
        daysOfPeriod.insert(textOf(period, "id"), double(days.size()));
    }
    QList<HolidayPayPayRecord> out;
    for (const RotaJson &record : timesheets.payRecordsOverlapping(orgUid, from, to)) {
        // This query takes no staff id, unlike the one for the periods above, so other workers'
        // records are dropped here.
        if (textOf(record, "staff_id") != staffId)
            continue;
        HolidayPayPayRecord r;
        r.id = textOf(record, "id");
        r.periodStart = QDate::fromString(textOf(record, "period_start"), Qt::ISODate);
        r.periodEnd = QDate::fromString(textOf(record, "period_end"), Qt::ISODate);
        const RotaJson &gross = memberOr(record, "gross_pay_pence");
        const RotaJson &allowance = memberOr(record, "allowance_pence");
        // The gross is set only when it is a whole number of pence; otherwise the field keeps its
        // default, and no allowance is counted alone. A missing allowance adds 0: a gross of 50000
        // with an allowance of 2500 gives 52500, and without one 50000.
        if (gross.is_number_integer())
            r.grossPence = gross.get<qint64>() + (allowance.is_number_integer() ? allowance.get<qint64>() : 0);
        const RotaJson &minutes = memberOr(record, "payable_minutes");
        r.minutes = minutes.is_number_integer() ? minutes.get<qint64>() : 0;
        // A record whose timesheet period is not in the map gets 0 days, the default that
        // QHash::value returns.
        r.days = daysOfPeriod.value(textOf(record, "timesheet_period_id"));
        out.append(r);
    }
    return out;
}

// The calculation as the wire carries it, computed from what this server holds now.
RotaJson holidayPayCompute(RotaServer &server, const StaffCaller &caller, const HolidayPayAsk &ask)
{
    const QString staffId = textOf(ask.request, "staff_id");
    // A staff member who is not found becomes an empty object, so the calculation still runs: the
    // name is null, the contracted hours are unknown and the rate comes from the organisation
    // profile.
    const RotaJson staff =
        PeopleStore(server.store().database()).staff(caller.orgUid, staffId).value_or(RotaJson::object());
    const RotaJson profile = organisationProfile(server, caller.orgUid);

    HolidayPayInput in;
    in.leaveStart = QDate::fromString(ask.startDate, Qt::ISODate);
    in.leaveEnd = QDate::fromString(ask.endDate, Qt::ISODate);
    in.paidAmount = ask.paidAmount;
    // Any value other than "hours", including none at all, means days.
    in.unit =
        textOf(profile, "holiday_unit") == QLatin1String("hours") ? QStringLiteral("hours") : QStringLiteral("days");
    in.contractedWeeklyHours = holidayPayNumber(staff, "contracted_hours");
    // The worker's own rate wins over the organisation's default, and with neither the rate stays
    // unset. The conversion cuts off fractions of a penny, so 1250.9 becomes 1250.
    if (const auto rate = holidayPayNumber(staff, "hourly_rate_pence"))
        in.hourlyRatePence = qint64(*rate);
    else if (const auto fallback = holidayPayNumber(profile, "default_hourly_rate_pence"))
        in.hourlyRatePence = qint64(*fallback);
    in.method = ask.method;
    const QString employmentType = textOf(staff, "employment_type");
    in.employmentType = employmentType.isEmpty() ? QStringLiteral("permanent") : employmentType;
    in.payRecords = holidayPayRecordsOf(server.store().database(), caller.orgUid, staffId, in.leaveStart);
    const HolidayPayFigures f = computeHolidayPay(in);

    RotaJson out = RotaJson::object();
    // The id, stamps and links are null because nothing is stored yet. A preview is sent like
    // this; for a saved row holidayPayWire puts the row's values in their place.
    out["id"] = nullptr;
    out["staff_id"] = staffId.toStdString();
    out["staff_name"] = staff.contains("full_name") ? staff["full_name"] : RotaJson();
    out["time_off_request_id"] = textOf(ask.request, "id").toStdString();
    out["leave_start_date"] = ask.startDate.toStdString();
    out["leave_end_date"] = ask.endDate.toStdString();
    out["leave_unit"] = in.unit.toStdString();
    out["leave_amount"] = holidayPayOptional(f.leaveAmount);
    out["leave_weeks"] = holidayPayOptional(f.leaveWeeks);
    out["calculation_date"] = rotaTodayUk().toStdString();
    out["reference_window_start"] = f.windowStart.toString(Qt::ISODate).toStdString();
    out["reference_window_end"] = f.windowEnd.toString(Qt::ISODate).toStdString();
    out["reference_weeks_target"] = f.weeksTarget;
    out["reference_weeks_used"] = f.weeksUsed;
    out["reference_weeks_zero_pay"] = f.weeksZeroPay;
    out["reference_weeks_unknown"] = f.weeksUnknown;
    out["reference_weeks_no_rate"] = f.weeksNoRate;
    out["reference_window_exhausted"] = f.windowExhausted;
    // The calculator's "noData" is spelt "no_data" on the wire; its other status values pass
    // unchanged.
    out["status"] = f.status == QLatin1String("noData") ? std::string("no_data") : f.status.toStdString();
    RotaJson sources = RotaJson::array();
    for (const QString &id : f.sourcePayRecordIds)
        sources.push_back(id.toStdString());
    out["source_pay_record_ids"] = std::move(sources);
    out["total_reference_pay_pence"] = holidayPayOptional(f.totalReferencePayPence);
    out["total_reference_minutes"] = f.totalReferenceMinutes;
    out["average_weekly_pay_pence"] = holidayPayOptional(f.averageWeeklyPayPence);
    out["average_weekly_minutes"] = holidayPayOptional(f.averageWeeklyMinutes);
    out["average_weekly_days"] = holidayPayOptional(f.averageWeeklyDays);
    out["averaged_holiday_pay_pence"] = holidayPayOptional(f.averagedHolidayPayPence);
    out["contracted_weekly_pay_pence"] = holidayPayOptional(f.contractedWeeklyPayPence);
    out["contracted_holiday_pay_pence"] = holidayPayOptional(f.contractedHolidayPayPence);
    out["method"] = f.method.toStdString();
    out["method_source"] = f.methodSource.toStdString();
    out["employment_type"] = in.employmentType.toStdString();
    out["holiday_pay_pence"] = holidayPayOptional(f.holidayPayPence);
    const QString currency = textOf(profile, "currency");
    out["currency"] = (currency.isEmpty() ? QStringLiteral("GBP") : currency).toStdString();
    out["generated_at"] = nullptr;
    out["generated_by_office_staff_id"] = nullptr;
    out["voided_at"] = nullptr;
    out["supersedes_id"] = nullptr;
    return out;
}

// A stored calculation as the wire carries it: its figures with its own id, stamps and links.
RotaJson holidayPayWire(const RotaJson &stored)
{
    // The figures are copied, so the stored row is untouched. A row without a figures object still
    // yields its id, stamps and links.
    RotaJson out = stored.contains("figures") && stored["figures"].is_object() ? stored["figures"] : RotaJson::object();
    // These five must be written after the figures, whose own copies are the nulls from the time
    // of calculation. Without them a withdrawn row would go out with voided_at null. The row is
    // const, so each key has to be present in it.
    out["id"] = stored["id"];
    out["generated_at"] = stored["generated_at"];
    out["generated_by_office_staff_id"] = stored["generated_by"];
    out["voided_at"] = stored["voided_at"];
    out["supersedes_id"] = stored["supersedes_id"];
    return out;
}

// Stores the figures as a new row and returns it in wire form; `supersedes` is the id of the row
// it replaces, or empty for a first save. It writes in two steps, so it must run inside the
// caller's transaction, or a failure in between could leave a row without figures.
RotaJson holidayPaySave(RotaServer &server, const StaffCaller &caller, const RotaJson &figures,
                        const std::optional<QString> &supersedes)
{
    RecordStore store(server.store().database(), holidayPayKind());
    const RotaJson made = store.create(caller, RotaJson::object());
    const QString id = textOf(made, "id");
    // The staff, request and leave dates are repeated outside the document because the filters and
    // operativeHolidayPayOf query them as columns of their own.
    store.set(caller.orgUid, id,
              {{"staff_id", figures["staff_id"]},
               {"time_off_request_id", figures["time_off_request_id"]},
               {"leave_start_date", figures["leave_start_date"]},
               {"leave_end_date", figures["leave_end_date"]},
               {"generated_at", rotaNowText().toStdString()},
               {"generated_by", caller.staffId.toStdString()},
               {"supersedes_id", jsonText(supersedes)},
               {"figures", figures}});
    return holidayPayWire(*store.get(caller.orgUid, id));
}

// Follows the same checks and calculation as saving but writes nothing, so the answer has a null
// id and null stamps.
HttpResponse previewHolidayPay(RotaServer &server, const RotaCall &call)
{
    return HttpResponse::json(200, holidayPayCompute(server, call.caller, holidayPayAsk(server, call)));
}

// The figures are worked out before the transaction opens, so it holds just the writes. An earlier
// live calculation for the same leave request is left as it is; operativeHolidayPayOf settles
// which one counts.
HttpResponse saveHolidayPay(RotaServer &server, const RotaCall &call)
{
    const RotaJson figures = holidayPayCompute(server, call.caller, holidayPayAsk(server, call));
    RotaJson saved;
    server.store().database().transaction([&] { saved = holidayPaySave(server, call.caller, figures, std::nullopt); });
    return HttpResponse::json(201, saved);
}

// Returns withdrawn rows too, so each caller has to look at voided_at itself.
std::optional<RotaJson> holidayPayStored(RotaServer &server, const QString &orgUid, const QString &id)
{
    return RecordStore(server.store().database(), holidayPayKind()).get(orgUid, id);
}

// A new calculation replacing a live one, which is withdrawn in the same transaction.
HttpResponse correctHolidayPay(RotaServer &server, const RotaCall &call)
{
    const QString id = call.param("calculationId");
    // An early check, so that an unknown id gives 404 before the body is read and its errors are
    // reported.
    if (!holidayPayStored(server, call.caller.orgUid, id))
        throw RotaRefusal(404, QString::fromLatin1(holidayPayKind().notFound));
    const HolidayPayAsk ask = holidayPayAsk(server, call);
    const RotaJson figures = holidayPayCompute(server, call.caller, ask);
    RotaJson saved;
    SqlDatabase &db = server.store().database();
    db.transaction([&] {
        // The row is read again inside the transaction because it may have been withdrawn since
        // the first look. All refusals here come before the first write.
        const auto before = holidayPayStored(server, call.caller.orgUid, id);
        if (!before)
            throw RotaRefusal(404, QString::fromLatin1(holidayPayKind().notFound));
        // Only a live row can be replaced, which keeps one successor per row: a second correction
        // has to name the newer calculation.
        if (!(*before)["voided_at"].is_null())
            throw RotaRefusal(409, QStringLiteral("This calculation was withdrawn; it cannot be corrected."));
        if (textOf(*before, "time_off_request_id") != textOf(ask.request, "id"))
            careRefuseField(
                "time_off_request_id",
                QStringLiteral("A correction belongs to the leave request of the calculation it replaces."));
        // The new row points back to the old one through supersedes_id. Saving it and stamping the
        // old one belong together: without the stamp both would be live, and without the new row
        // none would be.
        saved = holidayPaySave(server, call.caller, figures, id);
        RecordStore(db, holidayPayKind()).set(call.caller.orgUid, id, {{"voided_at", rotaNowText().toStdString()}});
    });
    return HttpResponse::json(201, saved);
}

// Withdraws by stamping, so the row can still be listed with include_voided. Repeating the call is
// harmless: it answers 204 again and the first voided_at stands.
HttpResponse voidHolidayPay(RotaServer &server, const RotaCall &call)
{
    const QString id = call.param("calculationId");
    SqlDatabase &db = server.store().database();
    db.transaction([&] {
        const auto before = holidayPayStored(server, call.caller.orgUid, id);
        if (!before)
            throw RotaRefusal(404, QString::fromLatin1(holidayPayKind().notFound));
        if ((*before)["voided_at"].is_null())
            RecordStore(db, holidayPayKind()).set(call.caller.orgUid, id, {{"voided_at", rotaNowText().toStdString()}});
    });
    return HttpResponse::empty(204);
}

// Takes its filters from the query string as holidayPayKind declares them, so withdrawn rows are
// left out unless include_voided asks for them.
HttpResponse listHolidayPay(RotaServer &server, const RotaCall &call)
{
    const RecordQuery query = RecordQuery::fromRequest(holidayPayKind(), call.request);
    RotaJson out = RotaJson::array();
    for (const RotaJson &row : RecordStore(server.store().database(), holidayPayKind()).list(call.caller.orgUid, query))
        out.push_back(holidayPayWire(row));
    return HttpResponse::json(200, out);
}

} // namespace

// Describes the table, its filters and its order. The fields are all written by the server, so
// clients cannot set them through the generic record code. "from" tests the leave's end and "to"
// its start, which selects leave overlapping the range: leave from 28 March to 3 April is found
// for 1 to 30 April, since it ends after the 1st and starts before the 30th.
const RecordKind &holidayPayKind()
{
    // A function-local static gives one object for the life of the program, so the routes can hold
    // its address.
    static const RecordKind kind{
        .table = "holiday_pay_calculations",
        .notFound = "Holiday pay calculation not found.",
        .fields = {RecordField::server("staff_id"),
                   {.key = "time_off_request_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "leave_start_date", .type = FieldType::Date, .write = FieldWrite::Server},
                   {.key = "leave_end_date", .type = FieldType::Date, .write = FieldWrite::Server},
                   {.key = "generated_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "generated_by", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "voided_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "supersedes_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "figures", .type = FieldType::Document, .write = FieldWrite::Server}},
        .filters = {{"staff_id", "staff_id"},
                    {"time_off_request_id", "time_off_request_id"},
                    {"from", "leave_end_date", FilterOp::AtLeast},
                    {"to", "leave_start_date", FilterOp::AtMost},
                    {"include_voided", "voided_at", FilterOp::HiddenUnlessTrue}},
        .order = {{"generated_at", true}},
    };
    return kind;
}

// Returns the live calculations whose leave starts within fromDate..toDate, both ends included, at
// most one per leave request. The start date alone decides: leave from 28 March to 3 April belongs
// to a range ending on 31 March and not to the next one.
RotaJson operativeHolidayPayOf(RotaServer &server, const QString &orgUid, const QString &staffId,
                               const QString &fromDate, const QString &toDate)
{
    const RecordKind &kind = holidayPayKind();
    RecordQuery query;
    query.conditions.push_back({kind.field(QStringLiteral("staff_id")), FilterOp::Equal, {staffId}});
    query.conditions.push_back({kind.field(QStringLiteral("leave_start_date")), FilterOp::AtLeast, {fromDate}});
    query.conditions.push_back({kind.field(QStringLiteral("leave_start_date")), FilterOp::AtMost, {toDate}});
    // The filter is given no value, so withdrawn rows stay hidden.
    query.conditions.push_back({kind.field(QStringLiteral("voided_at")), FilterOp::HiddenUnlessTrue, {}});
    RotaJson out = RotaJson::array();
    QSet<QString> requests;
    // Keeping the first row of each request works because the kind orders by generated_at with the
    // newest first. Changing that order would make this return outdated figures.
    for (const RotaJson &row : RecordStore(server.store().database(), kind).list(orgUid, query)) {
        const QString request = textOf(row, "time_off_request_id");
        if (requests.contains(request))
            continue; // an older live one is superseded by the newest
        requests.insert(request);
        out.push_back(holidayPayWire(row));
    }
    return out;
}

// Registers the kind and adds the routes for listing, saving, previewing, correcting and
// withdrawing.
void addHolidayPayRoutes(RouteTable &routes, RotaServer &server)
{
    server.registerKind(holidayPayKind());
    const QString base = QStringLiteral("/admin/holiday-pay");
    // The placeholder name must match the "calculationId" that correctHolidayPay and
    // voidHolidayPay read with call.param.
    const QString one = base + QStringLiteral("/{calculationId}");
    const RecordKind *kind = &holidayPayKind();
    RotaServer *s = &server;
    routes.add("GET", base, Access::Session, s, &listHolidayPay);
    routes.add("POST", base, Access::Session, s, &saveHolidayPay);
    routes.add("POST", base + QStringLiteral("/preview"), Access::Session, s, &previewHolidayPay);
    // The two routes that address a single calculation also pass the kind; the others have no id
    // in their path.
    routes.add("POST", one + QStringLiteral("/correct"), Access::Session, s, &correctHolidayPay, kind);
    routes.add("DELETE", one, Access::Session, s, &voidHolidayPay, kind);
}

} // namespace backend::rota
