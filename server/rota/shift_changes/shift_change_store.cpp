/*
 * Turns each call on the store into one operation of a RecordStore, built on the spot from the
 * shared database reference and one of five record kinds. A kind names the table, its fields, its
 * filters and usually its order, and registerKinds hands all five to the server. Lists with
 * optional filters build their conditions through changeQuery, while awake periods are mostly
 * narrowed to their shift with within(). Assessments, hours offers and awake-period updates copy
 * the incoming values first, so that the time written comes from the server and not from the
 * request. The store keeps no records in memory.
 */
#include "server/rota/shift_changes/shift_change_store.h"

#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

// Free-text fields such as notes and reasons pass 2000 instead of the default of 200. Whatever is
// not named here, such as whether the field is required, stays at RecordField's own default.
RecordField changeText(const char *key, qsizetype maxLength = 200)
{
    return RecordField{.key = key, .type = FieldType::Text, .maxLength = maxLength};
}

RecordField changeField(const char *key, FieldType type)
{
    return RecordField{.key = key, .type = type};
}

// Builds one Equal condition per key that has values. With statuses {"pending", "peer_accepted"}
// and no group id, the result holds a single condition on status with both texts bound, and the
// group is not restricted.
RecordQuery changeQuery(const RecordKind &kind, std::initializer_list<std::pair<const char *, QStringList>> equal)
{
    RecordQuery query;
    for (const auto &[key, values] : equal) {
        // An empty list stands for "do not filter on this", so its condition is left out; binding
        // an empty list would instead ask for rows equal to nothing.
        if (values.isEmpty())
            continue;
        QVariantList bound;
        for (const QString &v : values)
            bound << v;
        // The key is looked up among the kind's own fields, so callers pass names that the same
        // kind declares.
        query.conditions.push_back({kind.field(QLatin1String(key)), FilterOp::Equal, bound});
    }
    return query;
}

// Bridges an optional filter to the lists changeQuery takes: no value gives an empty list and so
// no condition. A value that is present but empty still gives a list of one text and does filter.
QStringList changeOne(const std::optional<QString> &value)
{
    return value ? QStringList{*value} : QStringList{};
}

} // namespace

// The kind is a function-local static, built on the first call and the same object from then on,
// so stores and the server can refer to it without copying. The other kinds below work the same
// way.
const RecordKind &ShiftChangeStore::openShiftOfferKind()
{
    static const RecordKind kind{
        .table = "open_shift_offers",
        .notFound = "Open shift offer not found.",
        .fields = {changeText("shift_id"), changeText("status"), changeText("note", 2000),
                   changeField("offered_to_staff_ids", FieldType::List), changeText("recorded_by"),
                   changeText("recorded_by_office_staff_id"), changeField("withdrawn_at", FieldType::Instant),
                   changeText("withdrawn_by_office_staff_id"), RecordField::stamp("created_at")},
        .filters = {{"shift_id", "shift_id"}, {"status", "status"}},
        .order = {{"created_at", true}},
    };
    return kind;
}

// The one kind here without an `.order`, so the oldest-first order that the header promises for
// swaps rests on the record store's default.
const RecordKind &ShiftChangeStore::swapKind()
{
    static const RecordKind kind{
        .table = "shift_swaps",
        .notFound = "Swap request not found.",
        .fields = {changeText("requester_staff_id"), changeText("target_staff_id"), changeText("type"),
                   changeText("status"), changeText("shift_id"), changeText("offered_shift_id"),
                   changeText("note", 2000), changeText("response_note", 2000), changeText("swap_group_id"),
                   changeText("cancel_reason", 2000), changeField("expires_at", FieldType::Instant),
                   changeText("coverer_staff_id"), changeField("decided_at", FieldType::Instant),
                   changeText("recorded_by"), changeText("recorded_by_office_staff_id"),
                   RecordField::stamp("created_at")},
        .filters = {{"status", "status"}, {"swap_group_id", "swap_group_id"}},
    };
    return kind;
}

// `assessed_at` is a plain instant and not a stamp field, so addAssessment has to fill it. It also
// decides the order of the list.
const RecordKind &ShiftChangeStore::assessmentKind()
{
    static const RecordKind kind{
        .table = "guaranteed_hours_assessments",
        .notFound = "Assessment not found.",
        .fields = {changeText("staff_id"), changeField("period_start", FieldType::Date),
                   changeField("period_end", FieldType::Date), changeField("reference_weeks", FieldType::Integer),
                   changeField("avg_weekly_hours", FieldType::Number),
                   changeField("contracted_hours", FieldType::Number),
                   changeField("low_hours_threshold", FieldType::Number), changeField("qualifies", FieldType::Flag),
                   changeText("rationale", 2000), changeField("assessed_at", FieldType::Instant),
                   changeField("suggested_weekly_hours", FieldType::Number), changeText("recorded_by_office_staff_id")},
        .filters = {{"staff_id", "staff_id"}},
        .order = {{"assessed_at", true}},
    };
    return kind;
}

// `recorded_at` is likewise filled by addHoursOffer. `effective_on` is kept as an instant, unlike
// the period bounds of an assessment, which are dates.
const RecordKind &ShiftChangeStore::hoursOfferKind()
{
    static const RecordKind kind{
        .table = "guaranteed_hours_offers",
        .notFound = "Offer not found.",
        .fields = {changeText("staff_id"), changeText("staff_name"), changeText("assessment_id"), changeText("event"),
                   changeField("offered_weekly_hours", FieldType::Number),
                   changeField("effective_on", FieldType::Instant), changeText("recorded_by_office_staff_id"),
                   changeText("recorded_by_name"), changeField("recorded_at", FieldType::Instant),
                   changeText("note", 2000)},
        .filters = {{"staff_id", "staff_id"}},
        .order = {{"recorded_at", true}},
    };
    return kind;
}

// `shift_id` is written by the server alone: it comes from the within() scope of the store and not
// from the request body. The false in the order sorts by ascending start, where the other kinds
// pass true for newest first.
const RecordKind &ShiftChangeStore::awakePeriodKind()
{
    static const RecordKind kind{
        .table = "awake_periods",
        .notFound = "Awake period not found.",
        .fields = {RecordField{.key = "shift_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   changeText("staff_id"), changeField("started_at", FieldType::Instant),
                   changeField("ended_at", FieldType::Instant), changeField("is_working", FieldType::Flag),
                   changeText("reason", 2000), changeText("source"), changeText("recorded_by_office_staff_id"),
                   RecordField::stamp("created_at"), RecordField::stamp("updated_at")},
        .filters = {{"shift_id", "shift_id"}},
        .order = {{"started_at", false}},
    };
    return kind;
}

// A new kind needs a line here besides its own function, since this is where the class makes its
// kinds known to the server.
void ShiftChangeStore::registerKinds(RotaServer &server)
{
    server.registerKind(openShiftOfferKind());
    server.registerKind(swapKind());
    server.registerKind(assessmentKind());
    server.registerKind(hoursOfferKind());
    server.registerKind(awakePeriodKind());
}

RotaJson ShiftChangeStore::addOffer(const StaffCaller &caller, const RotaJson &body)
{
    return RecordStore(m_db, openShiftOfferKind()).create(caller, body);
}

std::optional<RotaJson> ShiftChangeStore::offer(const QString &orgUid, const QString &offerId)
{
    return RecordStore(m_db, openShiftOfferKind()).get(orgUid, offerId);
}

// Both filters are optional and apply together: statuses {"open"} with a shift id asks for that
// shift's offers in that status, and leaving both out lists all of the organisation's offers.
RotaJson ShiftChangeStore::offers(const QString &orgUid, const QStringList &statuses,
                                  const std::optional<QString> &shiftId)
{
    const RecordKind &kind = openShiftOfferKind();
    return RecordStore(m_db, kind)
        .list(orgUid, changeQuery(kind, {{"status", statuses}, {"shift_id", changeOne(shiftId)}}));
}

// Gives no result, so a caller that has to know whether the offer exists reads it with offer()
// first.
void ShiftChangeStore::setOffer(const QString &orgUid, const QString &offerId, const RotaJson &values)
{
    RecordStore(m_db, openShiftOfferKind()).set(orgUid, offerId, values);
}

// Carries over just what a request holds when it is made. Fields that belong to a later decision,
// such as `response_note`, `decided_at` and `coverer_staff_id`, are left out of the body and
// arrive through setSwap.
RotaJson ShiftChangeStore::addSwap(const QString &orgUid, const SwapSeed &seed)
{
    RotaJson body = RotaJson::object();
    body["requester_staff_id"] = seed.requesterStaffId.toStdString();
    body["target_staff_id"] = jsonText(seed.targetStaffId);
    body["type"] = seed.type.toStdString();
    body["status"] = seed.status.toStdString();
    body["shift_id"] = seed.shiftId.toStdString();
    body["offered_shift_id"] = jsonText(seed.offeredShiftId);
    body["note"] = seed.note.toStdString();
    body["swap_group_id"] = jsonText(seed.swapGroupId);
    body["expires_at"] = jsonText(seed.expiresAt);
    // No office member stands behind a staff request, so the caller is put together from the
    // organisation alone, with its other texts empty and its flag false.
    const StaffCaller staffApp{orgUid, QString(), false, QString()};
    return RecordStore(m_db, swapKind()).create(staffApp, body);
}

std::optional<RotaJson> ShiftChangeStore::swap(const QString &orgUid, const QString &swapId)
{
    return RecordStore(m_db, swapKind()).get(orgUid, swapId);
}

RotaJson ShiftChangeStore::swaps(const QString &orgUid, const QStringList &statuses,
                                 const std::optional<QString> &groupId)
{
    const RecordKind &kind = swapKind();
    return RecordStore(m_db, kind)
        .list(orgUid, changeQuery(kind, {{"status", statuses}, {"swap_group_id", changeOne(groupId)}}));
}

void ShiftChangeStore::setSwap(const QString &orgUid, const QString &swapId, const RotaJson &values)
{
    RecordStore(m_db, swapKind()).set(orgUid, swapId, values);
}

RotaJson ShiftChangeStore::addAssessment(const StaffCaller &caller, const RotaJson &body)
{
    RotaJson stamped = body;
    // Set after the copy, so a time sent in the body is overwritten.
    stamped["assessed_at"] = rotaNowText().toStdString();
    return RecordStore(m_db, assessmentKind()).create(caller, stamped);
}

std::optional<RotaJson> ShiftChangeStore::assessment(const QString &orgUid, const QString &assessmentId)
{
    return RecordStore(m_db, assessmentKind()).get(orgUid, assessmentId);
}

RotaJson ShiftChangeStore::assessments(const QString &orgUid, const std::optional<QString> &staffId)
{
    const RecordKind &kind = assessmentKind();
    return RecordStore(m_db, kind).list(orgUid, changeQuery(kind, {{"staff_id", changeOne(staffId)}}));
}

RotaJson ShiftChangeStore::addHoursOffer(const StaffCaller &caller, const RotaJson &body)
{
    RotaJson stamped = body;
    // Overwrites any time in the body, which keeps the newest-first order of hoursOffers tied to
    // when the event was recorded.
    stamped["recorded_at"] = rotaNowText().toStdString();
    return RecordStore(m_db, hoursOfferKind()).create(caller, stamped);
}

RotaJson ShiftChangeStore::hoursOffers(const QString &orgUid)
{
    return RecordStore(m_db, hoursOfferKind()).list(orgUid);
}

RotaJson ShiftChangeStore::awakePeriods(const QString &orgUid, const QString &shiftId)
{
    return RecordStore(m_db, awakePeriodKind()).within("shift_id", shiftId).list(orgUid);
}

// The shift is part of the lookup, so a period id that belongs to another shift of the same
// organisation is not found.
std::optional<RotaJson> ShiftChangeStore::awakePeriod(const QString &orgUid, const QString &shiftId,
                                                      const QString &periodId)
{
    return RecordStore(m_db, awakePeriodKind()).within("shift_id", shiftId).get(orgUid, periodId);
}

// The scope supplies `shift_id`, which the body cannot set.
RotaJson ShiftChangeStore::addAwakePeriod(const StaffCaller &caller, const QString &shiftId, const RotaJson &body)
{
    return RecordStore(m_db, awakePeriodKind()).within("shift_id", shiftId).create(caller, body);
}

// Finds the row by organisation and period id alone. A caller that must tie the period to a shift
// looks it up with awakePeriod() first.
void ShiftChangeStore::setAwakePeriod(const QString &orgUid, const QString &periodId, const RotaJson &values)
{
    RotaJson stamped = values;
    // The update writes the change time itself, replacing whatever `values` held under that key.
    stamped["updated_at"] = rotaNowText().toStdString();
    RecordStore(m_db, awakePeriodKind()).set(orgUid, periodId, stamped);
}

bool ShiftChangeStore::removeAwakePeriod(const QString &orgUid, const QString &shiftId, const QString &periodId)
{
    return RecordStore(m_db, awakePeriodKind()).within("shift_id", shiftId).remove(orgUid, periodId);
}

} // namespace backend::rota
