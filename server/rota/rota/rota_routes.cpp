/*
 * Answers the rota requests of one client over a range of days: reading it, saving its working
 * copy, publishing that copy, and checking notice and weekly hours. Handlers settle the client
 * first, then the range or body, and throw RotaRefusal for what does not hold. Saving turns body
 * items into placed shifts and replaces the copy. Publishing compares the copy with the published
 * shifts through planPublish() and writes the outcome with its offers and cancellations. The
 * notice check builds its answer from the same plan without writing, so a change to how one
 * handler uses the plan has to be mirrored in the other.
 */
#include "server/rota/rota/rota_routes.h"

#include "app/models/shift_pattern.h"
#include "app/models/wire_json.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/shift_type_vocabulary.h"
#include "app/services/core/uk_wall_clock.h"
#include "server/core/crypto.h"
#include "server/rota/compliance/compliance_store.h"
#include "server/rota/compliance/live_in_store.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/organisation/organisation_store.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/publish_plan.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"
#include "server/rota/sites/site_routes.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace backend::rota {

namespace {

// Counts days with both ends included. rotaRangeOf() compares it with the distance between the
// ends, which is one less: 2024-01-01 to 2024-12-31 is 365 apart, covers 366 days and passes,
// while one day more is refused.
constexpr qint64 kMaxRangeDays = 366;
// Bounds one body's list, and with it the work saveRota() does while it holds its transaction.
constexpr qsizetype kMaxItems = 5000;
constexpr double kWeeklyLimitHours = 48.0;

// Goes out as "disclaimer" with the notice check, the notice preview and the weekly hours check.
const char *const rotaDisclaimer =
    "This is a record-keeping and calculation tool. It records what happened and calculates figures from the "
    "thresholds you have configured. It does not state that your organisation is compliant with any legal "
    "obligation, and what it produces is not legal advice.";

// Both days belong to the range. They stay as yyyy-MM-dd text, whose fixed width makes text order
// the same as date order, so handlers compare them with a shift's date directly.
struct RotaRange
{
    QString from;
    QString to;
};

QString rotaQueryDate(const RotaCall &call, const char *key)
{
    const QString text = call.request.queryValue(QString::fromLatin1(key));
    // The length is tested as well as the parse, because the text itself is kept and later
    // compared with other dates character by character; it has to be exactly ten characters long.
    if (text.size() != 10 || !QDate::fromString(text, Qt::ISODate).isValid())
        throw RotaRefusal(400, QStringLiteral("\"%1\" must be a date (yyyy-MM-dd).").arg(QLatin1String(key)));
    return text;
}

// Gives a range whose ends are valid dates in order, which the handlers then rely on without
// testing again. A single day, with both ends equal, is allowed.
RotaRange rotaRangeOf(const RotaCall &call)
{
    RotaRange range{rotaQueryDate(call, "from_date"), rotaQueryDate(call, "to_date")};
    const qint64 days = QDate::fromString(range.from, Qt::ISODate).daysTo(QDate::fromString(range.to, Qt::ISODate));
    if (days < 0)
        throw RotaRefusal(400, QStringLiteral("\"to_date\" must not be before \"from_date\"."));
    if (days >= kMaxRangeDays)
        throw RotaRefusal(400, QStringLiteral("A rota range may cover at most %1 days.").arg(kMaxRangeDays));
    return range;
}

// Takes the client from the path but the organisation from the session, so a client of another
// organisation gets the same 404 as an unknown id. Handlers call it before they read anything of
// the client's.
QString rotaClientOf(RotaServer &server, const RotaCall &call)
{
    const QString clientId = call.param("clientSiteId");
    OrganisationStore store(server.store().database());
    if (!store.hasClient(call.caller.orgUid, clientId))
        throw RotaRefusal(404, QStringLiteral("Client not found."));
    return clientId;
}

// Rounds to two decimals, halves away from zero. Notice and weekly hours are rounded before they
// are compared with a limit, so the verdict agrees with the figure shown: 167.996 hours becomes
// 168.00 and meets a threshold of 168.
double rotaRound2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// The organisation's patterns by id.
QHash<QString, ShiftPattern> rotaPatterns(SqlDatabase &db, const QString &orgUid)
{
    QHash<QString, ShiftPattern> out;
    for (const RotaJson &p : RecordStore(db, shiftPatternKind()).list(orgUid)) {
        const ShiftPattern pattern(
            {QString::fromStdString(p["id"].get<std::string>()), QString::fromStdString(p["name"].get<std::string>()),
             QString::fromStdString(p["start_time"].get<std::string>()),
             QString::fromStdString(p["end_time"].get<std::string>()), p["color_value"].get<qint64>(),
             QString::fromStdString(p["shift_type"].get<std::string>())});
        out.insert(pattern.id(), pattern);
    }
    return out;
}

// What is needed of a staff member beyond the id that keys the map: a name for the answers, and
// the other id under which live-in minutes are looked up.
struct RotaStaff
{
    QString employeeId; ///< the document-store id it was resolved under
    QString fullName;
};

QHash<QString, RotaStaff> rotaStaff(SqlDatabase &db, const QString &orgUid)
{
    QHash<QString, RotaStaff> out;
    for (const RotaJson &s : PeopleStore(db).listStaff(orgUid))
        out.insert(QString::fromStdString(s["id"].get<std::string>()),
                   RotaStaff{QString::fromStdString(s.value("firestore_employee_id", std::string())),
                             QString::fromStdString(s.value("full_name", std::string()))});
    return out;
}

// Live-in minutes of each day asked about, read once per day.
class RotaLiveInMinutes
{
public:
    RotaLiveInMinutes(SqlDatabase &db, const QString &orgUid) : m_store(db), m_orgUid(orgUid) {}

    // Gives none when the day has no entry for the employee, which is different from an entry of
    // zero minutes. The first question about a day loads that day for the whole organisation, so a
    // save of many live-in shifts on one day reads the store once.
    std::optional<int> of(const QString &employeeId, const QString &day)
    {
        auto it = m_days.find(day);
        if (it == m_days.end())
            it = m_days.insert(day, m_store.dailyMinutes(m_orgUid, day));
        const auto found = it->find(employeeId);
        if (found == it->end())
            return std::nullopt;
        return static_cast<int>(*found);
    }

private:
    LiveInStore m_store;
    QString m_orgUid;
    QHash<QString, QHash<QString, qint64>> m_days;
};

// A shift's times from its pattern on its UK day: start and end instants (an end at or before the start
// lies on the next day) and the countable minutes (span on the UK clock less the break, by shift type).
void rotaPlaceShift(RotaShift &shift, const ShiftPattern &pattern, const std::optional<int> &liveInMinutes)
{
    // The shift's date, break and shift type must be set before this call, because the net minutes
    // are worked out from all three.
    const QDate day = QDate::fromString(shift.date, Qt::ISODate);
    const auto start = RotaRulesEngine::patternTimeMinutes(pattern.startTime());
    const auto end = RotaRulesEngine::patternTimeMinutes(pattern.endTime());
    const int startMinutes = start.value_or(0), endMinutes = end.value_or(0);
    // For 22:00 to 06:00 the end is 360 minutes against a start of 1320, so it falls on the next
    // day. Equal times also roll over and make a shift of a whole day rather than an empty one.
    const QDate endDay = endMinutes <= startMinutes ? day.addDays(1) : day;
    shift.startTime = QStringLiteral("%1:%2")
                          .arg(startMinutes / 60, 2, 10, QLatin1Char('0'))
                          .arg(startMinutes % 60, 2, 10, QLatin1Char('0'));
    shift.endTime = QStringLiteral("%1:%2")
                        .arg(endMinutes / 60, 2, 10, QLatin1Char('0'))
                        .arg(endMinutes % 60, 2, 10, QLatin1Char('0'));
    // The instants come from the UK clock of each end's own day, so a night on which the clocks
    // change has its real length: 22:00 to 06:00 over the spring change is seven hours between
    // startsAt and endsAt, not eight.
    shift.startsAt =
        wire::formatInstant(ukWallClockToUtc(UkWallClock::at(day, QTime(startMinutes / 60, startMinutes % 60))));
    shift.endsAt =
        wire::formatInstant(ukWallClockToUtc(UkWallClock::at(endDay, QTime(endMinutes / 60, endMinutes % 60))));
    // The shift may carry another type than its pattern. The net hours are therefore asked of a
    // copy of the pattern that has the shift's type, or an overridden type would be counted by the
    // pattern's rules.
    ShiftPattern typed(
        {pattern.id(), pattern.name(), pattern.startTime(), pattern.endTime(), pattern.colorValue(), shift.shiftType});
    shift.netMinutes = RotaRulesEngine::wholeMinutes(
        RotaRulesEngine::netShiftHours(typed, static_cast<int>(shift.breakMinutes), day, liveInMinutes));
}

QDateTime rotaInstant(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// Hours from `now` to the start, negative once the shift has started: a start 90 minutes ahead
// gives 1.5, one two hours ago gives -2. The sign is kept for banding and for the ledger; the
// answers that show notice raise it to zero.
double rotaNoticeHours(const QString &startsAt, const QDateTime &now)
{
    return rotaRound2(static_cast<double>(now.msecsTo(rotaInstant(startsAt))) / 3'600'000.0);
}

// The full length between the two instants with the break still in it, unlike netMinutes. The
// division drops a part minute.
qint64 rotaSpanMinutes(const RotaShift &shift)
{
    return rotaInstant(shift.startsAt).secsTo(rotaInstant(shift.endsAt)) / 60;
}

// The organisation's limits as typed values, beside the settings they came from, which the answers
// quote from directly. The initial values match the fallbacks used for absent keys: 168 hours is
// seven days.
struct RotaThresholds
{
    qint64 noticeHours = 168;
    std::optional<qint64> amberHours;
    qint64 wtrWeeks = 17;
    RotaJson settings;
};

RotaThresholds rotaThresholds(SqlDatabase &db, const QString &orgUid)
{
    OrganisationStore store(db);
    RotaThresholds t;
    t.settings = complianceSettings(store, orgUid);
    t.noticeHours = t.settings.value("notice_threshold_hours", qint64(168));
    // The amber threshold is optional. When it is absent or null amberHours stays empty, and
    // rotaBand() then goes straight from red to ok.
    if (t.settings.contains("notice_amber_threshold_hours") && t.settings["notice_amber_threshold_hours"].is_number())
        t.amberHours = t.settings["notice_amber_threshold_hours"].get<qint64>();
    t.wtrWeeks = t.settings.value("wtr_reference_period_weeks", qint64(17));
    return t;
}

/// "red" below the notice threshold, "amber" below the amber one when set, else "ok".
QString rotaBand(double noticeHours, const RotaThresholds &t)
{
    // Red is tested first and both limits are exclusive. With thresholds of 168 and 240, a notice
    // of 167.99 is red, 168 is amber and 240 is ok. An amber threshold at or below the red one
    // never shows.
    if (noticeHours < static_cast<double>(t.noticeHours))
        return QStringLiteral("red");
    if (t.amberHours && noticeHours < static_cast<double>(*t.amberHours))
        return QStringLiteral("amber");
    return QStringLiteral("ok");
}

// The wire form of a shift for getRota(). The copy's link to its published shift and the net
// minutes are left out, so a client cannot learn either from this answer.
RotaJson rotaRow(const RotaShift &s)
{
    RotaJson row = RotaJson::object();
    row["id"] = stdText(s.id);
    row["site_id"] = stdText(s.clientId);
    row["date"] = stdText(s.date);
    row["shift_pattern_id"] = stdText(s.shiftPatternId);
    row["staff_id"] = s.staffId.isEmpty() ? RotaJson() : RotaJson(stdText(s.staffId)); // none: released, needing cover
    row["role"] = jsonText(s.role);
    row["notes"] = jsonText(s.notes);
    row["break_minutes"] = s.breakMinutes;
    row["shift_type"] = stdText(s.shiftType);
    row["state"] = stdText(s.state);
    row["is_draft"] = s.draft;
    row["published_at"] = jsonText(s.publishedAt);
    row["start_time"] = stdText(s.startTime);
    row["end_time"] = stdText(s.endTime);
    row["starts_at"] = stdText(s.startsAt);
    row["ends_at"] = stdText(s.endsAt);
    return row;
}

// The "shifts" list of a body, bounded.
const RotaJson &rotaItems(const RotaJson &body)
{
    // The result refers into `body`, so the body must outlive it; the handlers keep theirs in a
    // local for the whole call.
    const auto it = body.find("shifts");
    if (it == body.end() || !it->is_array())
        throw RotaRefusal(400, QStringLiteral("\"shifts\" must be a list."));
    if (static_cast<qsizetype>(it->size()) > kMaxItems)
        throw RotaRefusal(400, QStringLiteral("\"shifts\" may hold at most %1 shifts.").arg(kMaxItems));
    return *it;
}

// `index` counts from zero and the message from one, so item 0 is reported as "Shift 1". It never
// returns, which is why callers may use an iterator right after the check that would have refused
// it.
[[noreturn]] void rotaRefuseItem(qsizetype index, int status, const QString &message)
{
    throw RotaRefusal(status, QStringLiteral("Shift %1: %2").arg(index + 1).arg(message));
}

// An absent key, a null and a value of another type all get the same 400. The length is measured
// before bodyTextFault() looks at the text.
QString rotaItemText(const RotaJson &item, qsizetype index, const char *key, qsizetype maxLength = 200)
{
    const auto it = item.find(key);
    if (it == item.end() || !it->is_string())
        rotaRefuseItem(index, 400, QStringLiteral("\"%1\" must be a text.").arg(QLatin1String(key)));
    const QString text = QString::fromStdString(it->get<std::string>());
    if (text.size() > maxLength)
        rotaRefuseItem(index, 400, QStringLiteral("\"%1\" is too long.").arg(QLatin1String(key)));
    if (const auto fault = bodyTextFault(key, text))
        rotaRefuseItem(index, 400, *fault);
    return text;
}

// An absent key and a null both mean none. Anything else must pass the checks of rotaItemText(),
// with room for 2,000 characters instead of its usual 200, since role and notes are read through
// here.
std::optional<QString> rotaItemOptionalText(const RotaJson &item, qsizetype index, const char *key)
{
    const auto it = item.find(key);
    if (it == item.end() || it->is_null())
        return std::nullopt;
    return rotaItemText(item, index, key, 2000);
}

// Refuses a misspelt key instead of ignoring it, so "note" for "notes" is reported rather than
// lost. It reads keys and so needs an object; callers run rotaPlannedShift() first, which refuses
// anything else.
void rotaOnlyKeys(const RotaJson &item, qsizetype index, std::initializer_list<const char *> keys)
{
    for (auto it = item.begin(); it != item.end(); ++it) {
        bool known = false;
        for (const char *key : keys)
            known = known || it.key() == key;
        if (!known)
            rotaRefuseItem(index, 400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key())));
    }
}

// One planned shift of a body item: its day, pattern and staff member checked against the organisation's.
RotaShift rotaPlannedShift(const RotaJson &item, qsizetype index, const QHash<QString, ShiftPattern> &patterns,
                           const QHash<QString, RotaStaff> &staff)
{
    // Shape faults answer 400, while a well-formed id that the organisation does not have answers
    // 422. Only the day, pattern and staff member are filled in; the caller sets the shift type
    // and then calls rotaPlaceShift().
    if (!item.is_object())
        rotaRefuseItem(index, 400, QStringLiteral("each shift must be an object."));
    RotaShift s;
    s.date = rotaItemText(item, index, "date", 10);
    if (s.date.size() != 10 || !QDate::fromString(s.date, Qt::ISODate).isValid())
        rotaRefuseItem(index, 400, QStringLiteral("\"date\" must be a date (yyyy-MM-dd)."));
    s.shiftPatternId = rotaItemText(item, index, "shift_pattern_id");
    // Callers depend on this refusal: they look the pattern up again and use the result without
    // testing for the end of the map.
    if (!patterns.contains(s.shiftPatternId))
        rotaRefuseItem(index, 422,
                       QStringLiteral("shift pattern \"%1\" is not one of this organisation's.").arg(s.shiftPatternId));
    // The staff member is required, so a shift planned from a body always has a worker. Shifts
    // with nobody, which the publish plan also handles, do not come from here.
    s.staffId = rotaItemText(item, index, "staff_id");
    if (!staff.contains(s.staffId))
        rotaRefuseItem(index, 422,
                       QStringLiteral("staff member \"%1\" is not one of this organisation's.").arg(s.staffId));
    return s;
}

} // namespace

void RotaRoutes::addRoutes(RouteTable &routes)
{
    // The segment name in braces must stay the one rotaClientOf() reads, because every route below
    // finds its client through it.
    const QString base = QStringLiteral("/admin/rota/{clientSiteId}");
    routes.add("GET", base, Access::Session, this, &RotaRoutes::getRota);
    routes.add("PUT", base, Access::Session, this, &RotaRoutes::saveRota);
    routes.add("POST", base + QStringLiteral("/publish"), Access::Session, this, &RotaRoutes::publish);
    routes.add("GET", base + QStringLiteral("/notice-check"), Access::Session, this, &RotaRoutes::noticeCheck);
    routes.add("POST", base + QStringLiteral("/notice-preview"), Access::Session, this, &RotaRoutes::noticePreview);
    routes.add("GET", base + QStringLiteral("/wtr-check"), Access::Session, this, &RotaRoutes::wtrCheck);
}

HttpResponse RotaRoutes::getRota(const RotaCall &call)
{
    const QString clientId = rotaClientOf(m_server, call);
    const RotaRange range = rotaRangeOf(call);
    bool draft = false;
    // Without "draft" the published rota is given. Other spellings such as "1" or "TRUE" are
    // refused, so a caller who meant the copy is not quietly shown the published rota.
    if (call.request.hasQuery(QStringLiteral("draft"))) {
        const QString flag = call.request.queryValue(QStringLiteral("draft"));
        if (flag != QLatin1String("true") && flag != QLatin1String("false"))
            throw RotaRefusal(400, QStringLiteral("\"draft\" must be true or false."));
        draft = flag == QLatin1String("true");
    }
    RotaShiftStore store(m_server.store().database());
    RotaJson rows = RotaJson::array();
    // Cancelled published shifts stay in the answer with their state, as the register remembers them.
    for (const RotaShift &s : store.clientShifts(call.caller.orgUid, clientId, range.from, range.to,
                                                 draft ? ShiftSet::Draft : ShiftSet::PublishedWithCancelled))
        rows.push_back(rotaRow(s));
    return HttpResponse::json(200, rows);
}

HttpResponse RotaRoutes::saveRota(const RotaCall &call)
{
    const QString clientId = rotaClientOf(m_server, call);
    const RotaRange range = rotaRangeOf(call);
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"shifts"});
    // Refers into `body`, which must stay alive until the transaction below has finished with the
    // items.
    const RotaJson &items = rotaItems(body);
    SqlDatabase &db = m_server.store().database();
    qsizetype saved = 0;
    // Checked and written in one transaction, so no pattern or staff member goes in between.
    db.transaction([&] {
        const auto patterns = rotaPatterns(db, call.caller.orgUid);
        const auto staff = rotaStaff(db, call.caller.orgUid);
        RotaLiveInMinutes liveIn(db, call.caller.orgUid);

        // Every item is read and checked before anything is written: one bad item refuses the whole save.
        QList<RotaShift> shifts;
        shifts.reserve(static_cast<qsizetype>(items.size()));
        // One person once per slot (day and pattern): a second copy is a mistake of the sender's.
        QSet<QString> slots;
        for (qsizetype i = 0; i < static_cast<qsizetype>(items.size()); ++i) {
            const RotaJson &item = items[static_cast<size_t>(i)];
            // Runs before rotaOnlyKeys() because it settles that the item is an object, and before
            // the lookups below because it settles that the pattern and staff ids are known.
            RotaShift s = rotaPlannedShift(item, i, patterns, staff);
            rotaOnlyKeys(item, i,
                         {"date", "shift_pattern_id", "staff_id", "role", "notes", "break_minutes", "shift_type"});
            // A comparison of text, valid because both sides are ten-character dates.
            // replaceCopy() is given the same range, so no shift reaches it that lies outside the
            // days it replaces.
            if (s.date < range.from || s.date > range.to)
                rotaRefuseItem(i, 422,
                               QStringLiteral("%1 is outside the range %2 to %3.").arg(s.date, range.from, range.to));
            s.role = rotaItemOptionalText(item, i, "role");
            s.notes = rotaItemOptionalText(item, i, "notes");
            const auto breakIt = item.find("break_minutes");
            if (breakIt != item.end() && !breakIt->is_null()) {
                // A JSON 30 passes and 30.0 does not. Without the key, or with null, the shift
                // keeps its initial break. The bound of 0 to 1440 minutes is one day; the tighter
                // test against the shift's own length has to wait until its times are known.
                if (!breakIt->is_number_integer())
                    rotaRefuseItem(i, 400, QStringLiteral("\"break_minutes\" must be a whole number."));
                s.breakMinutes = breakIt->get<qint64>();
                if (s.breakMinutes < 0 || s.breakMinutes > 1440)
                    rotaRefuseItem(
                        i, 422,
                        QStringLiteral("a break of %1 minutes is outside 0 to 1440 minutes.").arg(s.breakMinutes));
            }
            const ShiftPattern &pattern = (*patterns.constFind(s.shiftPatternId));
            s.shiftType = pattern.shiftType();
            // The pattern's type holds unless the item names one. The item's type is resolved
            // before it is stored, so the live-in test below and the net hours both work on the
            // resolved form.
            if (const auto type = rotaItemOptionalText(item, i, "shift_type")) {
                if (!isKnownShiftType(*type))
                    rotaRefuseItem(i, 422, QStringLiteral("\"%1\" is not a known shift type.").arg(*type));
                s.shiftType = resolveShiftType(*type);
            }
            // Only live-in shifts ask for recorded minutes, and they ask under the employee id,
            // not the staff id that the item carries.
            const std::optional<int> minutes =
                s.shiftType == QLatin1String("live_in") ? liveIn.of(staff[s.staffId].employeeId, s.date) : std::nullopt;
            rotaPlaceShift(s, pattern, minutes);
            // Uses the placed instants, so it must follow rotaPlaceShift(). For 09:00 to 17:00 the
            // span is 480 minutes: a break of 480 is accepted and one of 481 refused.
            const qint64 span = rotaInstant(s.startsAt).secsTo(rotaInstant(s.endsAt)) / 60;
            if (s.breakMinutes > span)
                rotaRefuseItem(i, 422,
                               QStringLiteral("a break of %1 minutes is longer than the shift's %2 minutes.")
                                   .arg(s.breakMinutes)
                                   .arg(span));
            // Day, pattern and worker make the key, so one person may hold two different patterns
            // on a day but not the same one twice. The line feeds keep the three parts from
            // running into each other.
            const QString slot = s.date + QLatin1Char('\n') + s.shiftPatternId + QLatin1Char('\n') + s.staffId;
            if (slots.contains(slot))
                rotaRefuseItem(
                    i, 422,
                    QStringLiteral("staff member \"%1\" is already on this shift on %2.").arg(s.staffId, s.date));
            slots.insert(slot);
            shifts << s;
        }
        // Reached only when all the items have passed. An empty list gets here too, and
        // replaceCopy() then runs for the range with no shifts.
        saved = RotaShiftStore(db)
                    .replaceCopy(call.caller.orgUid, clientId, range.from, range.to, shifts, rotaNowText())
                    .size();
    });
    return HttpResponse::json(200, RotaJson{{"site_id", stdText(clientId)},
                                            {"from_date", stdText(range.from)},
                                            {"to_date", stdText(range.to)},
                                            {"saved_count", saved}});
}

HttpResponse RotaRoutes::publish(const RotaCall &call)
{
    const QString clientId = rotaClientOf(m_server, call);
    const RotaRange range = rotaRangeOf(call);
    SqlDatabase &db = m_server.store().database();
    const RotaThresholds thresholds = rotaThresholds(db, call.caller.orgUid);
    // The name written beside each cancellation: the display name, or the username when that is
    // unset or empty. It stays empty when the caller's staff record is not found, and the entry
    // then identifies the caller by id alone.
    std::optional<QString> recordedBy;
    if (const auto member = m_server.store().staffById(call.caller.orgUid, call.caller.staffId))
        recordedBy = member->displayName && !member->displayName->isEmpty() ? *member->displayName : member->username;

    qint64 added = 0, kept = 0, dropped = 0, live = 0, missing = 0;
    db.transaction([&] {
        RotaShiftStore store(db);
        // One clock reading serves the whole publish. The plan's test of what has started, the
        // notice figures and the time stamps all agree, even if the writing takes a while.
        const QString nowText = rotaNowText();
        const QDateTime now = rotaInstant(nowText);
        // Both lists are read inside the transaction that carries the plan out, so the plan
        // describes the rows it is about to change.
        const PublishPlan plan = planPublish(
            store.clientShifts(call.caller.orgUid, clientId, range.from, range.to, ShiftSet::Draft),
            store.clientShifts(call.caller.orgUid, clientId, range.from, range.to, ShiftSet::Published), nowText);
        // Offered to its worker: an entry in the offer ledger with the notice it gives.
        const auto offer = [&](const RotaShift &p) {
            const double notice = rotaNoticeHours(p.startsAt, now);
            // The hash is taken over the dumped text, so renaming a key, adding one or changing a
            // format changes the hash of an otherwise equal offer. The publication time is part of
            // it, so offering the same shift again later gives a different hash.
            const RotaJson payload = {{"shift_id", stdText(p.id)},          {"staff_id", stdText(p.staffId)},
                                      {"site_id", stdText(p.clientId)},     {"date", stdText(p.date)},
                                      {"starts_at", stdText(p.startsAt)},   {"ends_at", stdText(p.endsAt)},
                                      {"shift_type", stdText(p.shiftType)}, {"published_at", stdText(nowText)}};
            OfferLedgerRow row;
            row.shiftId = p.id;
            row.staffId = p.staffId;
            row.clientId = p.clientId;
            row.noticeHours = notice;
            // Meeting the threshold exactly counts as met. This is the opposite of the red test in
            // rotaBand(), and the two have to change together.
            row.metThreshold = notice >= static_cast<double>(thresholds.noticeHours);
            row.payloadHash = QString::fromLatin1(crypto::sha256(QByteArray::fromStdString(payload.dump())).toHex());
            row.recordedAt = nowText;
            store.addOffer(call.caller.orgUid, row);
        };
        for (const PublishPlan::Match &m : plan.matched) {
            // Still on the rota: the published shift keeps its id and publication time and takes the copy's
            // details (and its worker, where it had nobody).
            RotaShift p = m.published;
            // Changes the worker only where the published shift had nobody: planPublish() never
            // pairs a copy with a published shift held by someone else.
            p.staffId = m.copy.staffId;
            p.role = m.copy.role;
            p.notes = m.copy.notes;
            p.breakMinutes = m.copy.breakMinutes;
            p.shiftType = m.copy.shiftType;
            p.startTime = m.copy.startTime;
            p.endTime = m.copy.endTime;
            p.startsAt = m.copy.startsAt;
            p.endsAt = m.copy.endsAt;
            p.netMinutes = m.copy.netMinutes;
            p.updatedAt = nowText;
            store.updateShift(call.caller.orgUid, p);
            // Stores the link on the copy, so that the next plan finds this pair by id in its
            // first pass and need not match by day, pattern and worker again.
            if (m.relink) {
                RotaShift copy = m.copy;
                copy.publishedId = p.id;
                copy.publishedAt = p.publishedAt;
                store.updateShift(call.caller.orgUid, copy);
            }
            // Only a shift that gains its worker here is entered as a new offer. One that was
            // already the worker's is not offered again, even when its times or details have
            // changed.
            if (m.filled)
                offer(p);
            ++kept;
        }
        // A copy with nobody on it is still published but has no one to be offered to. The offer
        // is made from the shift publishCopy() returns, so the ledger names the published id and
        // not the copy's.
        for (const RotaShift &copy : plan.fresh) {
            const RotaShift p = store.publishCopy(call.caller.orgUid, copy, nowText);
            if (!p.staffId.isEmpty())
                offer(p);
            ++added;
        }
        // These have a worker and start after nowText, as the plan guarantees. Started shifts and
        // those with nobody are in other lists of the plan and are left as they are.
        for (const RotaShift &p : plan.takenOff) {
            // Taken off the rota by this publish: cancelled, and entered in the register with the notice given.
            store.cancelPublished(call.caller.orgUid, p.id, nowText);
            CancellationRow entry;
            entry.shiftId = p.id;
            entry.staffId = p.staffId;
            entry.clientId = p.clientId;
            entry.kind = QStringLiteral("cancelled");
            entry.noticeHours = rotaNoticeHours(p.startsAt, now);
            // The register takes the full length of the shift, break included, not its net
            // minutes.
            entry.originalMinutes = rotaSpanMinutes(p);
            entry.reason = QStringLiteral("Taken off the rota when the rota was published.");
            entry.recordedAt = nowText;
            entry.recordedBy = recordedBy;
            entry.recordedByOfficeStaffId = call.caller.staffId;
            store.addCancellation(call.caller.orgUid, entry);
            ++dropped;
        }
        // Read again after the writes, so the total covers what is now live, including shifts the
        // plan left alone. With 3 kept, 1 new and 1 that stayed because it had started,
        // published_count is 5.
        for (const RotaShift &s :
             store.clientShifts(call.caller.orgUid, clientId, range.from, range.to, ShiftSet::Published)) {
            ++live;
            if (!store.hasOffer(call.caller.orgUid, s.id))
                ++missing;
        }
    });
    return HttpResponse::json(
        200, RotaJson{{"site_id", stdText(clientId)},
                      {"from_date", stdText(range.from)},
                      {"to_date", stdText(range.to)},
                      {"published_count", live},
                      {"new_count", added},
                      {"kept_count", kept},
                      {"cancelled_count", dropped},
                      {"evidence_complete", missing == 0},
                      {"evidence_missing_count", missing},
                      {"notified_count", 0},
                      {"notification_note", "Nobody was told: this machine sends no messages. The offers are "
                                            "recorded in the offer ledger as not delivered."}});
}

// Tells what publish() would do at this moment and writes nothing. A later publish plans afresh,
// so a shift that starts in between moves from taken off to staying.
HttpResponse RotaRoutes::noticeCheck(const RotaCall &call)
{
    const QString clientId = rotaClientOf(m_server, call);
    const RotaRange range = rotaRangeOf(call);
    SqlDatabase &db = m_server.store().database();
    const RotaThresholds thresholds = rotaThresholds(db, call.caller.orgUid);
    RotaShiftStore store(db);
    const QString nowText = rotaNowText();
    const QDateTime now = rotaInstant(nowText);
    // The same plan the publish carries out.
    const PublishPlan plan = planPublish(
        store.clientShifts(call.caller.orgUid, clientId, range.from, range.to, ShiftSet::Draft),
        store.clientShifts(call.caller.orgUid, clientId, range.from, range.to, ShiftSet::Published), nowText);
    RotaJson shifts = RotaJson::array();
    qint64 red = 0, amber = 0;
    // The shifts a publish would newly offer: copy shifts published new, and published shifts with nobody
    // that go to a copy's worker.
    QList<RotaShift> offered;
    for (const RotaShift &copy : plan.fresh)
        if (!copy.staffId.isEmpty())
            offered << copy;
    // The rows built from these carry the copy shift's id, also for a filled shift that has a
    // published id. The taken-off and staying rows further down carry the published one.
    for (const PublishPlan::Match &m : plan.matched)
        if (m.filled)
            offered << m.copy;
    // Start instants are compared as text; the id settles equal starts, so repeated checks list
    // the shifts in the same order.
    std::sort(offered.begin(), offered.end(), [](const RotaShift &a, const RotaShift &b) {
        return std::tie(a.startsAt, a.id) < std::tie(b.startsAt, b.id);
    });
    for (const RotaShift &copy : std::as_const(offered)) {
        // The band is chosen from the signed figure and only the shown one is raised to zero: a
        // copy shift that started two hours ago counts as -2, is red and shows 0.
        const double notice = rotaNoticeHours(copy.startsAt, now);
        const QString band = rotaBand(notice, thresholds);
        // Only breaches and warnings are listed here, whereas noticePreview() answers for each
        // item it is sent.
        if (band == QLatin1String("ok"))
            continue;
        (band == QLatin1String("red") ? red : amber) += 1;
        shifts.push_back(RotaJson{{"shift_id", stdText(copy.id)},
                                  {"staff_id", stdText(copy.staffId)},
                                  {"starts_at", stdText(copy.startsAt)},
                                  {"notice_hours", std::max(notice, 0.0)},
                                  {"band", stdText(band)}});
    }
    // The published shifts the publish takes off (each becomes a register entry), and those the copy drops
    // that stay because they have started.
    const auto patterns = rotaPatterns(db, call.caller.orgUid);
    const auto staff = rotaStaff(db, call.caller.orgUid);
    // Names are looked up leniently, since a published shift may refer to a pattern or staff
    // member that the maps do not hold; the row then has an empty name instead of failing the
    // check.
    const auto rowOf = [&](const RotaShift &p, bool withNotice) {
        const auto pattern = patterns.constFind(p.shiftPatternId);
        RotaJson row{{"shift_id", stdText(p.id)},
                     {"staff_id", stdText(p.staffId)},
                     {"staff_name", stdText(staff.value(p.staffId).fullName)},
                     {"date", stdText(p.date)},
                     {"shift_pattern_id", stdText(p.shiftPatternId)},
                     {"shift_pattern_name", stdText(pattern != patterns.cend() ? pattern->name() : QString())},
                     {"starts_at", stdText(p.startsAt)}};
        if (withNotice)
            row["notice_hours"] = std::max(rotaNoticeHours(p.startsAt, now), 0.0);
        return row;
    };
    RotaJson takenOff = RotaJson::array(), staying = RotaJson::array();
    // Notice is given only for shifts taken off, because the staying ones have already started.
    // These rows do not add to breach_count or warning_count, which cover new offers alone.
    for (const RotaShift &p : plan.takenOff)
        takenOff.push_back(rowOf(p, true));
    for (const RotaShift &p : plan.staying)
        staying.push_back(rowOf(p, false));
    return HttpResponse::json(
        200, RotaJson{{"site_id", stdText(clientId)},
                      {"from_date", stdText(range.from)},
                      {"to_date", stdText(range.to)},
                      {"checked_at", stdText(nowText)},
                      {"notice_threshold_hours", thresholds.noticeHours},
                      {"notice_amber_threshold_hours", thresholds.settings["notice_amber_threshold_hours"]},
                      {"breach_count", red},
                      {"warning_count", amber},
                      {"shifts", shifts},
                      {"taken_off_count", static_cast<qint64>(takenOff.size())},
                      {"taken_off", takenOff},
                      {"staying_started", staying},
                      {"disclaimer", rotaDisclaimer}});
}

HttpResponse RotaRoutes::noticePreview(const RotaCall &call)
{
    // Called for its 404 alone; the preview uses nothing else of the client, reads no stored
    // shifts and takes no date range.
    rotaClientOf(m_server, call);
    const RotaJson body = jsonObjectBody(call.request);
    const RotaJson &items = rotaItems(body);
    SqlDatabase &db = m_server.store().database();
    const RotaThresholds thresholds = rotaThresholds(db, call.caller.orgUid);
    const auto patterns = rotaPatterns(db, call.caller.orgUid);
    const auto staff = rotaStaff(db, call.caller.orgUid);
    const QString nowText = rotaNowText();
    const QDateTime now = rotaInstant(nowText);
    RotaJson shifts = RotaJson::array();
    qint64 red = 0, amber = 0;
    for (qsizetype i = 0; i < static_cast<qsizetype>(items.size()); ++i) {
        const RotaJson &item = items[static_cast<size_t>(i)];
        RotaShift s = rotaPlannedShift(item, i, patterns, staff);
        rotaOnlyKeys(item, i, {"ref", "date", "shift_pattern_id", "staff_id"});
        // A reference of the sender's choosing, required and handed back unchanged, which ties
        // each row to the item it came from, as these shifts have no id.
        const QString ref = rotaItemText(item, i, "ref");
        s.shiftType = (*patterns.constFind(s.shiftPatternId)).shiftType();
        // Only the start instant is used from here on. That is why no break is read and no live-in
        // minutes are looked up, and why the net minutes of this shift should not be relied on.
        rotaPlaceShift(s, (*patterns.constFind(s.shiftPatternId)), std::nullopt);
        const double notice = rotaNoticeHours(s.startsAt, now);
        const QString band = rotaBand(notice, thresholds);
        if (band == QLatin1String("red"))
            ++red;
        else if (band == QLatin1String("amber"))
            ++amber;
        shifts.push_back(RotaJson{{"ref", stdText(ref)},
                                  {"staff_id", stdText(s.staffId)},
                                  {"starts_at", stdText(s.startsAt)},
                                  {"notice_hours", std::max(notice, 0.0)}, // started: no notice, never less
                                  {"band", stdText(band)}});
    }
    return HttpResponse::json(
        200, RotaJson{{"checked_at", stdText(nowText)},
                      {"notice_threshold_hours", thresholds.noticeHours},
                      {"notice_amber_threshold_hours", thresholds.settings["notice_amber_threshold_hours"]},
                      {"breach_count", red},
                      {"warning_count", amber},
                      {"shifts", shifts},
                      {"defaults_basis", thresholds.settings.value("defaults_basis", std::string())},
                      {"disclaimer", rotaDisclaimer}});
}

// Sets each worker's average week as published beside the one this copy would give. Only workers
// with a shift in the copy get a row; someone who appears just on the published rota is not
// listed.
HttpResponse RotaRoutes::wtrCheck(const RotaCall &call)
{
    const QString clientId = rotaClientOf(m_server, call);
    const RotaRange range = rotaRangeOf(call);
    SqlDatabase &db = m_server.store().database();
    const RotaThresholds thresholds = rotaThresholds(db, call.caller.orgUid);
    const auto staff = rotaStaff(db, call.caller.orgUid);
    RotaShiftStore store(db);
    ComplianceStore optOuts(db);
    // The averages are divided by this number, so a setting of zero or less is raised to one.
    const qint64 weeks = std::max<qint64>(thresholds.wtrWeeks, 1);
    // Both ends of the window count, hence the 1. For 17 weeks up to 2024-06-30 it goes back 118
    // days to 2024-03-04, which makes 119 days.
    const QString windowStart = QDate::fromString(range.to, Qt::ISODate).addDays(1 - 7 * weeks).toString(Qt::ISODate);

    // The copy's minutes per worker on the range's days inside the reference window, in first-seen order.
    QStringList workers;
    QHash<QString, qint64> copyMinutes;
    for (const RotaShift &s : store.clientShifts(call.caller.orgUid, clientId, range.from, range.to, ShiftSet::Draft)) {
        if (s.staffId.isEmpty())
            continue; // a released shift nobody works yet
        if (!copyMinutes.contains(s.staffId))
            workers << s.staffId;
        // The range can reach back further than the window. Days before it add zero, but the entry
        // is still made, so the worker is listed once and gets a row even when all their copy
        // shifts are too old to count.
        copyMinutes[s.staffId] += s.date >= windowStart ? s.netMinutes : 0;
    }
    RotaJson rows = RotaJson::array();
    qint64 breaches = 0;
    for (const QString &worker : std::as_const(workers)) {
        qint64 current = 0, others = 0;
        // Covers the worker's published shifts with all of the organisation's clients. Those of
        // this client on the range's days count towards the current figure but not towards
        // `others`, because the copy takes their place and they would otherwise be counted twice.
        for (const RotaShift &s :
             store.staffShifts(call.caller.orgUid, worker, windowStart, range.to, ShiftSet::Published)) {
            current += s.netMinutes;
            // With this rota the client's own shifts on the range's days are those of the copy.
            if (!(s.clientId == clientId && s.date >= range.from && s.date <= range.to))
                others += s.netMinutes;
        }
        const double currentHours = rotaRound2(static_cast<double>(current) / 60.0 / static_cast<double>(weeks));
        // Over 17 weeks, 48,960 published minutes average 48.00 hours. If 4,800 of them are this
        // client's in the range and the copy holds 6,000, the projection is 50,160 minutes, or
        // 49.18 hours, which is over the limit.
        const double projectedHours =
            rotaRound2(static_cast<double>(others + copyMinutes.value(worker)) / 60.0 / static_cast<double>(weeks));
        const bool optedOut = optOuts.optedOut(call.caller.orgUid, worker);
        // An opt-out suppresses only the breach. The hours are still worked out and shown, with
        // "opted_out" beside them to explain why a figure over the limit is not counted.
        const bool breach = !optedOut && RotaRulesEngine::exceedsMaxWeeklyHours(projectedHours, kWeeklyLimitHours);
        breaches += breach ? 1 : 0;
        // The rationale fills its placeholders in ascending order, and the call with two texts
        // takes %3 and %4 together, so the order of the arg() calls must follow the numbering and
        // not the order of the words.
        rows.push_back(RotaJson{
            {"staff_id", stdText(worker)},
            {"full_name", stdText(staff.value(worker).fullName)},
            {"current_average_weekly_hours", currentHours},
            {"projected_average_weekly_hours", projectedHours},
            {"limit_hours", kWeeklyLimitHours},
            {"projected_breach", breach},
            {"opted_out", optedOut},
            {"rationale",
             stdText(QStringLiteral("%1 hours a week on average over the %2 weeks from %3 to %4 with this rota "
                                    "(%5 as published), against the %6-hour limit.")
                         .arg(projectedHours, 0, 'f', 2)
                         .arg(weeks)
                         .arg(windowStart, range.to)
                         .arg(currentHours, 0, 'f', 2)
                         .arg(kWeeklyLimitHours, 0, 'f', 0))}});
    }
    return HttpResponse::json(
        200, RotaJson{{"site_id", stdText(clientId)},
                      {"from_date", stdText(range.from)},
                      {"to_date", stdText(range.to)},
                      {"reference_period_weeks", weeks},
                      {"breach_count", breaches},
                      {"staff", rows},
                      {"caveats",
                       {{"scheduled_not_actual", "The averages are of scheduled shifts (published, and this rota as "
                                                 "saved), not of hours actually worked."},
                        {"single_employer", "Only shifts with this organisation are counted; work for other "
                                            "employers is not known here."}}},
                      {"disclaimer", rotaDisclaimer}});
}

} // namespace backend::rota
