/*
 * Answers how each shift type counts and what flat allowance an organisation pays for it. A fixed
 * catalogue drives everything: the taxonomy is written straight from it, the allowance list walks
 * it, and setting or clearing a rate first checks the type against it. Rates live in an
 * AllowanceStore made per request, and shiftTypeAllowanceJson turns the dated rows into the
 * answer, working out the rate in force by comparing dates with today in the UK.
 */
#include "server/rota/sites/shift_type_routes.h"

#include "app/models/wire_json.h"
#include "app/services/core/shift_type_vocabulary.h"
#include "server/rota/sites/allowance_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace backend::rota {

namespace {

// How one shift type counts. `countsFrom` names the recorded minutes that count when the whole span
// does not; `needs` what must be recorded before such a shift can be priced.
struct ShiftTypeBehaviour
{
    const char *key;
    // True when start to end counts in full; `countsFrom` is then null, and in the rows where this
    // is false it names the minutes to use.
    bool wholeSpan;
    const char *countsFrom; // nullptr: none
    const char *nmwModel;
    bool nightWork;
    // False for on_call and standby alone.
    bool interruptsRest;
    std::vector<const char *> needs;
    const char *basis;
    bool allowanceExpected; // employers normally pay a flat allowance for it
};

// Rows are filled by position, so two neighbouring flags swapped by mistake would still compile.
// The row order is also the order in which the taxonomy and the allowance list answer.
const std::vector<ShiftTypeBehaviour> &shiftTypeCatalogue()
{
    static const std::vector<ShiftTypeBehaviour> catalogue = {
        {"standard",
         true,
         nullptr,
         "hourly",
         false,
         true,
         {},
         "Working Time Regulations 1998, regulation 2: time spent working at the employer's disposal is working time.",
         false},
        {"waking_night",
         true,
         nullptr,
         "hourly",
         true,
         true,
         {},
         "Working Time Regulations 1998, regulations 2 and 6: the whole night is working time and counts as night "
         "work.",
         false},
        {"sleep_in",
         true,
         nullptr,
         "awake_time_only",
         false,
         true,
         {"awake_periods"},
         "Working Time Regulations 1998, regulation 2, for working time; National Minimum Wage Regulations 2015, "
         "regulation 32, and Royal Mencap Society v Tomlinson-Blake [2021] UKSC 8: only time awake for the purpose "
         "of working is paid at an hourly rate.",
         true},
        {"on_call",
         false,
         "call_out_minutes",
         "call_out_time",
         false,
         false,
         {"call_out_minutes"},
         "Working Time Regulations 1998, regulation 2: on call away from the workplace, only the time called out is "
         "working time.",
         true},
        {"standby",
         false,
         "call_out_minutes",
         "call_out_time",
         false,
         false,
         {"call_out_minutes"},
         "Working Time Regulations 1998, regulation 2: available but not required to attend, only time called out is "
         "working time.",
         false},
        {"split",
         false,
         "worked_minutes",
         "hourly",
         false,
         true,
         {},
         "Working Time Regulations 1998, regulation 2: the gap between the blocks of a split shift is not working "
         "time.",
         false},
        {"live_in",
         false,
         "agreed_daily_minutes",
         "daily_average_agreement",
         false,
         true,
         {"live_in_agreement"},
         "National Minimum Wage Regulations 2015, regulations 27 to 29: hours set by a written daily average "
         "agreement.",
         false},
    };
    return catalogue;
}

// The match is exact, case included. The pointer leads into the static catalogue and so stays
// valid; an unknown key gives null, which callers have to test.
const ShiftTypeBehaviour *shiftTypeBehaviourOf(const QString &key)
{
    for (const ShiftTypeBehaviour &row : shiftTypeCatalogue())
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

// The allowance of one shift type as the list and the set answer it: the rate in force today on the UK
// calendar, the date it took effect and every dated rate, oldest first.
RotaJson shiftTypeAllowanceJson(AllowanceStore &store, const QString &orgUid, const ShiftTypeBehaviour &type)
{
    const QString key = QString::fromLatin1(type.key);
    const QString today = rotaTodayUk();
    const QList<AllowanceRate> rates = store.rates(orgUid, key);
    qsizetype current = -1;
    // Relies on the rows coming oldest first and on yyyy-MM-dd text sorting like the dates
    // themselves. With rows from 1 January, 10 March and 1 June and today 10 March, the loop ends
    // on index 1; with future rows alone it stays at -1.
    for (qsizetype i = 0; i < rates.size(); ++i)
        if (rates[i].effectiveFrom <= today)
            current = i;
    RotaJson out = RotaJson::object();
    out["shift_type"] = type.key;
    out["label"] = shiftTypeLabel(key).toStdString();
    out["description"] = shiftTypeDescription(key).value_or(QString()).toStdString();
    // The row in force may be a clearing row, so it takes both a row and an amount to be
    // configured. Otherwise the amount and its date are answered as null, which keeps "not
    // configured" apart from an allowance of 0.
    const bool configured = current >= 0 && rates[current].pence.has_value();
    out["allowance_pence"] = configured ? RotaJson(*rates[current].pence) : RotaJson();
    out["allowance_expected"] = type.allowanceExpected;
    out["effective_from"] = configured ? RotaJson(rates[current].effectiveFrom.toStdString()) : RotaJson();
    RotaJson history = RotaJson::array();
    for (qsizetype i = 0; i < rates.size(); ++i) {
        if (!rates[i].pence) // a clearing row is no rate
            continue;
        RotaJson entry = RotaJson::object();
        entry["effective_from"] = rates[i].effectiveFrom.toStdString();
        entry["allowance_pence"] = *rates[i].pence;
        // Compares positions in `rates`, not in the shorter history. While a clearing row is in
        // force, no entry is marked current.
        entry["is_current"] = i == current;
        history.push_back(std::move(entry));
    }
    out["history"] = std::move(history);
    return out;
}

// Turns an unknown type into a 404 before any store is touched. The reference returned points into
// the static catalogue.
const ShiftTypeBehaviour &shiftTypeRequireKnown(const QString &key)
{
    const ShiftTypeBehaviour *type = shiftTypeBehaviourOf(key);
    if (!type)
        throw RotaRefusal(404, QStringLiteral("Unknown shift type \"%1\".").arg(key));
    return *type;
}

} // namespace

// For example "sleep_in" gives "awake_time_only", while a key missing from the catalogue falls
// back to "hourly" without an error.
QString shiftTypeNmwModel(const QString &shiftType)
{
    const ShiftTypeBehaviour *type = shiftTypeBehaviourOf(shiftType);
    return QString::fromLatin1(type ? type->nmwModel : "hourly");
}

// The call is not used: the answer is the same for every organisation.
HttpResponse ShiftTypeRoutes::taxonomy(const RotaCall &)
{
    RotaJson rows = RotaJson::array();
    for (const ShiftTypeBehaviour &type : shiftTypeCatalogue()) {
        RotaJson row = RotaJson::object();
        row["key"] = type.key;
        row["label"] = shiftTypeLabel(QString::fromLatin1(type.key)).toStdString();
        row["wtr_counts_whole_span"] = type.wholeSpan;
        // A null pointer must not be handed to the JSON value as text, so it is turned into a JSON
        // null first.
        row["wtr_counts_from"] = type.countsFrom ? RotaJson(type.countsFrom) : RotaJson();
        row["nmw_model"] = type.nmwModel;
        row["night_work"] = type.nightWork;
        row["interrupts_rest"] = type.interruptsRest;
        RotaJson needs = RotaJson::array();
        for (const char *what : type.needs)
            needs.push_back(what);
        row["requires"] = std::move(needs);
        row["basis"] = type.basis;
        rows.push_back(std::move(row));
    }
    return HttpResponse::json(200, RotaJson{{"shift_types", rows}});
}

void ShiftTypeRoutes::addRoutes(RouteTable &routes)
{
    routes.add("GET", QStringLiteral("/taxonomy"), Access::Session, this, &ShiftTypeRoutes::taxonomy);
    const QString base = QStringLiteral("/admin/shift-type-allowances");
    routes.add("GET", base, Access::Session, this, &ShiftTypeRoutes::list);
    // The routes with a path parameter go through a lambda, which takes the shift type out of the
    // call and passes it on as an argument.
    routes.add("PUT", base + QStringLiteral("/{shiftType}"), Access::Session,
               [this](const RotaCall &call) { return set(call, call.param("shiftType")); });
    routes.add("DELETE", base + QStringLiteral("/{shiftType}"), Access::Session,
               [this](const RotaCall &call) { return clear(call, call.param("shiftType")); });
}

HttpResponse ShiftTypeRoutes::list(const RotaCall &call)
{
    AllowanceStore store(m_server.store().database());
    RotaJson out = RotaJson::array();
    // Types without any rate are listed too, with a null amount and an empty history. Each type
    // costs one query.
    for (const ShiftTypeBehaviour &type : shiftTypeCatalogue())
        out.push_back(shiftTypeAllowanceJson(store, call.caller.orgUid, type));
    return HttpResponse::json(200, out);
}

// The type is checked first, then the body's keys, the amount and the date, so nothing is written
// until all of them have passed.
HttpResponse ShiftTypeRoutes::set(const RotaCall &call, const QString &shiftType)
{
    const ShiftTypeBehaviour &type = shiftTypeRequireKnown(shiftType);
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"allowance_pence", "effective_from"});
    const char *const penceExpected = "a whole number of pence, 0 or more";
    const qint64 pence = readMember("allowance_pence", penceExpected,
                                    [&] { return wire::JsonReader(body).requireInt("allowance_pence"); });
    // A negative number is refused with the same expectation text that the read above uses.
    if (pence < 0)
        refuseWrongType("allowance_pence", penceExpected);
    // A flat allowance for one shift: a thousand pounds is far beyond any, and well inside what sums hold.
    constexpr qint64 maxPence = 100'000;
    // The limit itself is allowed: 100000 passes and 100001 is refused.
    if (pence > maxPence)
        refuseFieldValue("allowance_pence", QStringLiteral("\"allowance_pence\" must be from 0 to %1.").arg(maxPence));
    QString from = rotaTodayUk();
    if (const auto text = optText(body, "effective_from")) {
        const auto date = wire::parseIsoDate(*text);
        // The length test also turns away longer text that the parser might accept, such as a date
        // followed by a time. Stored dates are compared as text, so they all need the same
        // ten-character form.
        if (!date || text->size() != 10)
            throw RotaRefusal(400, QStringLiteral("\"effective_from\" must be a date (yyyy-MM-dd)."));
        from = wire::formatDate(*date);
    }
    AllowanceStore store(m_server.store().database());
    store.setRate(call.caller.orgUid, shiftType, from, pence, call.caller.staffId);
    // Reads the rows again after the write. A rate scheduled for a later date shows up in the
    // history, while the amount in force remains the earlier one.
    return HttpResponse::json(200, shiftTypeAllowanceJson(store, call.caller.orgUid, type));
}

HttpResponse ShiftTypeRoutes::clear(const RotaCall &call, const QString &shiftType)
{
    // Called for its refusal alone. A known type that has no rates passes and is answered with 204
    // as well.
    shiftTypeRequireKnown(shiftType);
    const QString today = rotaTodayUk();
    // Clearing takes effect today and drops any change scheduled after it; earlier rates stay as history.
    AllowanceStore(m_server.store().database()).clearFrom(call.caller.orgUid, shiftType, today, call.caller.staffId);
    return HttpResponse::empty(204);
}

} // namespace backend::rota
