/*
 * Keeps a staff record as an immutable block of fields, converts it to and from stored documents,
 * and finds staff who share contact details. fromSnapshot takes the id from the path and hands the
 * data to fromMap, which reads through a DocReader; toMap writes fields back, and toCallableMap
 * reworks the dates in that map. Copies of a model share one const Fields through m_f, so copyWith
 * edits its own copy and wraps it in a new model. The duplicate search normalises typed and stored
 * values alike before it compares them.
 */
#include "app/models/employee_model.h"

#include "app/models/wire_json.h"

using namespace Qt::StringLiterals;

namespace {

// A cell that is not a flag throws and so rejects the whole record, which is stricter than the
// treatment of an odd month. A month with no cells stays in the grid as an empty entry.
AvailabilityGrid employeeReadAvailability(const DocReader &r)
{
    AvailabilityGrid grid;
    const QString key = u"availability"_s;
    const DocMap *months = r.optMap(key);
    if (!months)
        return grid;
    for (const auto &[month, cells] : *months) {
        // A month that is not a map of cells is dropped; the other months stay.
        if (!cells.isMap())
            continue;
        QMap<QString, bool> flags;
        for (const auto &[cell, flag] : cells.toMap()) {
            if (!flag.isBool())
                r.fail(key, "a map of flags per month");
            flags.insert(cell, flag.toBool());
        }
        grid.insert(month, flags);
    }
    return grid;
}

// Unlike the availability grid, a value of the wrong kind does not throw here: 1, "true" or null
// becomes false, and its key is kept.
QMap<QString, bool> employeeReadLockOverrides(const DocReader &r)
{
    QMap<QString, bool> out;
    if (const DocMap *overrides = r.optMap(u"availabilityLockOverrides"_s)) {
        for (const auto &[key, value] : *overrides)
            out.insert(key, value.isBool() && value.toBool());
    }
    return out;
}

DocValue employeeTimestampList(const QList<QDateTime> &times)
{
    DocList list;
    list.reserve(size_t(times.size()));
    for (const QDateTime &t : times)
        list.emplace_back(t);
    return DocValue(std::move(list));
}

// An absent date becomes a null value, so its key stays in the body.
DocValue employeeLocalText(const std::optional<QDateTime> &time)
{
    return time ? DocValue(wire::formatLocalDateTime(*time)) : DocValue();
}

// For fields that always hold a value: an empty `given` means no change.
template<typename T>
void employeeTake(T &target, const std::optional<T> &given)
{
    if (given)
        target = *given;
}

// The flag is needed because an empty `given` already means no change. Starting from 12.5, a given
// 15 gives 15, nothing given keeps 12.5, and clear gives none even when 15 is passed too.
template<typename T>
void employeeTakeOptional(std::optional<T> &target, const std::optional<T> &given, bool clear = false)
{
    if (clear)
        target.reset();
    else if (given)
        target = given;
}

} // namespace

// Fields not named here take the defaults declared in Fields.
EmployeeModel::EmployeeModel(QString id, QString name, QString role, double contractHours)
    : m_f(std::make_shared<const Fields>(
        Fields{.id = std::move(id), .name = std::move(name), .role = std::move(role), .contractHours = contractHours}))
{
}

EmployeeModel::EmployeeModel(Fields fields) : m_f(std::make_shared<const Fields>(std::move(fields))) {}

EmployeeModel EmployeeModel::fromSnapshot(const DocMap &data, const QString &path)
{
    // The path "staff/abc" gives "abc". A path without a slash is used whole, and one that ends in
    // a slash gives an empty id.
    return fromMap(data, path.section(u'/', -1));
}

// Apart from odd months and lock overrides, a value of the wrong kind throws RecordTypeError, so
// no partly filled model gets out. The id comes from the caller and is not looked up in the data.
EmployeeModel EmployeeModel::fromMap(const DocMap &data, const QString &id)
{
    const DocReader r(data, "EmployeeModel");
    Fields f;
    f.id = id;
    f.name = r.string(u"name"_s);
    f.role = r.string(u"role"_s);
    // number takes both number kinds, so a stored 40 and 40.0 read the same. The fallback is only
    // for a missing or null key; a stored 0 stays 0.
    f.contractHours = r.number(u"contract_hours"_s, 37.5);
    f.minHours = r.number(u"min_hours"_s, 0);
    f.maxHours = r.number(u"max_hours"_s, 48);
    f.contractStatus = r.string(u"contract_status"_s, u"Active"_s);
    f.serviceEndDate = r.optTimestamp(u"service_end_date"_s);
    // Needs the Integer kind: a stored 5.0 throws here, though the hour fields would accept it.
    f.colorValue = r.integer(u"color_value"_s, defaultColorValue);
    f.dateOfBirth = r.optTimestamp(u"date_of_birth"_s);
    f.startDate = r.optTimestamp(u"start_date"_s);
    f.placeOfService = r.string(u"place_of_service"_s);
    f.availability = employeeReadAvailability(r);
    f.availabilityLockOverrides = employeeReadLockOverrides(r);
    // Ids stored as numbers are accepted and written out, so [7, "b"] gives "7" and "b".
    f.assignedGroups = r.textFormList(u"assigned_groups"_s);
    f.holidays = r.timestampList(u"holidays"_s);
    f.isGeneralTeamLeader = r.boolean(u"is_general_team_leader"_s, false);
    f.username = r.string(u"username"_s);
    f.fcmTokens = r.textFormList(u"fcm_tokens"_s);
    f.annualLeaveEntitlement = r.number(u"annualLeaveEntitlement"_s, 0);
    f.holidayTaken = r.number(u"holidayTaken"_s, 0);
    f.ostrailLinkedAt = r.optTimestamp(u"ostrailLinkedAt"_s);
    f.holidayCarriedOver = r.number(u"holidayCarriedOver"_s, 0);
    f.holidayYearResetAt = r.optTimestamp(u"holidayYearResetAt"_s);
    // These fields get no fallback, so a rate that was never set stays distinct from a rate of 0.
    f.hourlyRate = r.optNumber(u"hourlyRate"_s);
    f.overtimeThresholdHours = r.optNumber(u"overtimeThresholdHours"_s);
    f.overtimeMultiplier = r.optNumber(u"overtimeMultiplier"_s);
    f.overtimeRate = r.optNumber(u"overtimeRate"_s);
    f.employmentType = r.optString(u"employmentType"_s);
    f.workerLeaveType = r.optString(u"workerLeaveType"_s);
    f.email = r.optString(u"email"_s);
    f.phone = r.optString(u"phone"_s);
    f.address = r.optString(u"address"_s);
    f.whatsappNotificationsEnabledByAdmin = r.optBool(u"whatsapp_notifications_enabled_by_admin"_s);
    f.hasWhatsapp = r.optBool(u"has_whatsapp"_s);
    // optMap gives nullptr when the key is missing or null, so AscWdsRecord::fromMap has to accept
    // a null pointer.
    f.ascWds = AscWdsRecord::fromMap(r.optMap(u"asc_wds"_s));
    return EmployeeModel(std::move(f));
}

// The id is not written, nor are holidayTaken, holidayCarriedOver, holidayYearResetAt and
// ostrailLinkedAt, though fromMap reads those four. Reading this map back therefore gives them 0
// or none.
DocMap EmployeeModel::toMap() const
{
    DocMap availability;
    for (auto month = m_f->availability.cbegin(); month != m_f->availability.cend(); ++month) {
        DocMap cells;
        for (auto cell = month.value().cbegin(); cell != month.value().cend(); ++cell)
            cells.set(cell.key(), DocValue(cell.value()));
        availability.set(month.key(), DocValue(std::move(cells)));
    }
    DocMap overrides;
    for (auto o = m_f->availabilityLockOverrides.cbegin(); o != m_f->availabilityLockOverrides.cend(); ++o)
        overrides.set(o.key(), DocValue(o.value()));

    // An optional field without a value is written as null, not left out, and DocReader reads that
    // null back as none. Hours go out as Double even when they were read from an Integer.
    return DocMap{
        {u"name"_s, DocValue(m_f->name)},
        {u"role"_s, DocValue(m_f->role)},
        {u"contract_hours"_s, DocValue(m_f->contractHours)},
        {u"min_hours"_s, DocValue(m_f->minHours)},
        {u"max_hours"_s, DocValue(m_f->maxHours)},
        {u"contract_status"_s, DocValue(m_f->contractStatus)},
        {u"service_end_date"_s, DocValue::fromOptional(m_f->serviceEndDate)},
        {u"availability"_s, DocValue(std::move(availability))},
        {u"availabilityLockOverrides"_s, DocValue(std::move(overrides))},
        {u"assigned_groups"_s, DocValue::fromStringList(m_f->assignedGroups)},
        {u"holidays"_s, employeeTimestampList(m_f->holidays)},
        {u"start_date"_s, DocValue::fromOptional(m_f->startDate)},
        {u"date_of_birth"_s, DocValue::fromOptional(m_f->dateOfBirth)},
        {u"place_of_service"_s, DocValue(m_f->placeOfService)},
        {u"color_value"_s, DocValue(m_f->colorValue)},
        {u"is_general_team_leader"_s, DocValue(m_f->isGeneralTeamLeader)},
        {u"username"_s, DocValue(m_f->username)},
        {u"fcm_tokens"_s, DocValue::fromStringList(m_f->fcmTokens)},
        {u"annualLeaveEntitlement"_s, DocValue(m_f->annualLeaveEntitlement)},
        {u"hourlyRate"_s, DocValue::fromOptional(m_f->hourlyRate)},
        {u"overtimeThresholdHours"_s, DocValue::fromOptional(m_f->overtimeThresholdHours)},
        {u"overtimeMultiplier"_s, DocValue::fromOptional(m_f->overtimeMultiplier)},
        {u"overtimeRate"_s, DocValue::fromOptional(m_f->overtimeRate)},
        {u"employmentType"_s, DocValue::fromOptional(m_f->employmentType)},
        {u"workerLeaveType"_s, DocValue::fromOptional(m_f->workerLeaveType)},
        {u"email"_s, DocValue::fromOptional(m_f->email)},
        {u"phone"_s, DocValue::fromOptional(m_f->phone)},
        {u"address"_s, DocValue::fromOptional(m_f->address)},
        {u"whatsapp_notifications_enabled_by_admin"_s,
         DocValue::fromOptional(m_f->whatsappNotificationsEnabledByAdmin)},
        {u"has_whatsapp"_s, DocValue::fromOptional(m_f->hasWhatsapp)},
        {u"asc_wds"_s, DocValue(m_f->ascWds.toWire())},
    };
}

// toMap gives these dates as timestamps, which docToJson would write in UTC: midnight in a zone
// one hour ahead would show as 23:00 on the day before. Local text keeps the day. set replaces
// each value in place, so the key order of toMap stays.
DocMap EmployeeModel::toCallableMap() const
{
    DocMap body = toMap();
    body.set(u"service_end_date"_s, employeeLocalText(m_f->serviceEndDate));
    DocList holidays;
    holidays.reserve(size_t(m_f->holidays.size()));
    for (const QDateTime &h : m_f->holidays)
        holidays.emplace_back(wire::formatLocalDateTime(h));
    body.set(u"holidays"_s, DocValue(std::move(holidays)));
    body.set(u"start_date"_s, employeeLocalText(m_f->startDate));
    body.set(u"date_of_birth"_s, employeeLocalText(m_f->dateOfBirth));
    return body;
}

// Works on a full copy, so this model and others sharing its fields stay as they are. Only the
// fields with a clear flag can be emptied; email or phone, for example, can only be replaced.
// Fields without a line here, such as colorValue and fcmTokens, carry over.
EmployeeModel EmployeeModel::copyWith(const Changes &c) const
{
    Fields f = *m_f;
    employeeTakeOptional(f.address, c.address);
    employeeTake(f.annualLeaveEntitlement, c.annualLeaveEntitlement);
    employeeTake(f.ascWds, c.ascWds);
    employeeTake(f.assignedGroups, c.assignedGroups);
    employeeTake(f.availability, c.availability);
    employeeTake(f.contractHours, c.contractHours);
    employeeTake(f.contractStatus, c.contractStatus);
    employeeTakeOptional(f.dateOfBirth, c.dateOfBirth);
    employeeTakeOptional(f.email, c.email);
    employeeTakeOptional(f.employmentType, c.employmentType);
    employeeTake(f.holidays, c.holidays);
    employeeTakeOptional(f.hourlyRate, c.hourlyRate, c.clearHourlyRate);
    employeeTake(f.id, c.id);
    employeeTake(f.isGeneralTeamLeader, c.isGeneralTeamLeader);
    employeeTake(f.maxHours, c.maxHours);
    employeeTake(f.minHours, c.minHours);
    employeeTake(f.name, c.name);
    employeeTakeOptional(f.overtimeMultiplier, c.overtimeMultiplier, c.clearOvertimeMultiplier);
    employeeTakeOptional(f.overtimeRate, c.overtimeRate, c.clearOvertimeRate);
    employeeTakeOptional(f.overtimeThresholdHours, c.overtimeThresholdHours, c.clearOvertimeThresholdHours);
    employeeTakeOptional(f.phone, c.phone);
    employeeTake(f.placeOfService, c.placeOfService);
    employeeTake(f.role, c.role);
    employeeTakeOptional(f.serviceEndDate, c.serviceEndDate, c.clearServiceEndDate);
    employeeTakeOptional(f.startDate, c.startDate);
    employeeTake(f.username, c.username);
    employeeTakeOptional(f.whatsappNotificationsEnabledByAdmin, c.whatsappNotificationsEnabledByAdmin);
    employeeTakeOptional(f.workerLeaveType, c.workerLeaveType);
    return EmployeeModel(std::move(f));
}

QString duplicateStaffFieldPhrase(DuplicateStaffField field)
{
    switch (field) {
    case DuplicateStaffField::email:
        return u"email address"_s;
    case DuplicateStaffField::phone:
        return u"mobile number"_s;
    }
    return {};
}

// " AB " becomes "ab". Blank text gives none, so two people with blank addresses do not count as a
// match.
std::optional<QString> normaliseStaffEmailForMatch(const std::optional<QString> &email)
{
    if (!email)
        return std::nullopt;
    const QString out = email->trimmed().toLower();
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

std::optional<QString> normaliseStaffPhoneForMatch(const std::optional<QString> &phone)
{
    if (!phone)
        return std::nullopt;
    QString digits;
    for (const QChar c : *phone) {
        // Compares with the ASCII digits, because QChar::isDigit would also accept digits of other
        // scripts. Spaces, dashes and a leading plus are dropped.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    if (digits.isEmpty())
        return std::nullopt;
    // Keeping the last nine digits lets different prefixes match: "+00 1234-567890" and "01234
    // 567890" both give "234567890". A shorter number is kept whole, so it matches only the same
    // digits.
    return digits.size() > 9 ? digits.right(9) : digits;
}

// Returns the first match in list order. Email is tried before phone for each member, but an
// earlier member's phone still wins over a later member's email.
std::optional<DuplicateStaffMatch> findDuplicateStaffByIdentifier(const std::optional<QString> &email,
                                                                  const std::optional<QString> &phone,
                                                                  const QString &editingId,
                                                                  const QList<EmployeeModel> &staff)
{
    const auto typedEmail = normaliseStaffEmailForMatch(email);
    const auto typedPhone = normaliseStaffPhoneForMatch(phone);
    if (!typedEmail && !typedPhone)
        return std::nullopt;
    for (const EmployeeModel &member : staff) {
        // Without this skip, the record being edited would match its own details. An empty
        // editingId skips nobody.
        if (!editingId.isEmpty() && member.id() == editingId)
            continue;
        // A member without an email normalises to none, which cannot equal the typed value. A
        // match therefore proves that member.email() is set, which the dereference below needs.
        // The text returned is the member's own, trimmed but with its case kept.
        if (typedEmail && normaliseStaffEmailForMatch(member.email()) == typedEmail)
            return DuplicateStaffMatch{member, DuplicateStaffField::email, member.email()->trimmed()};
        if (typedPhone && normaliseStaffPhoneForMatch(member.phone()) == typedPhone)
            return DuplicateStaffMatch{member, DuplicateStaffField::phone, member.phone()->trimmed()};
    }
    return std::nullopt;
}
