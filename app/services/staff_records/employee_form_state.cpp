/*
 * Turns staff records into editable form state and back, and supplies the parsing, checks and
 * wording around that. forExisting reduces stored timestamps to plain dates through storedDate;
 * buildRecord turns the edited dates back through toStored, either as changes laid over a base
 * record or as a new one. The free functions keep no state beyond their fixed option lists, so
 * callers pass in today's date, the sites and the holiday lists. Validators return the message to
 * show, or none when the input is acceptable.
 */
#include "app/services/staff_records/employee_form_state.h"

#include "app/base/app_clock.h"
#include "app/services/core/organisation_field_conversions.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/uk_wall_clock.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace EmployeeForm {

// Parses in the C locale, so the decimal point is a dot whatever the computer's region. Empty or
// malformed text gives none, and so do infinity and NaN, which would otherwise slip through later
// comparisons.
std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Blank and unreadable text both give none, so a caller that must tell them apart has to check the
// text itself, as validateMinMax does first.
std::optional<double> parseOptional(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return readNumber(trimmed);
}

// Whole numbers lose their decimals and others use the shortest text that reads back as the same
// double: 37.0 gives "37", 37.5 gives "37.5".
QString fmtOptional(const std::optional<double> &value)
{
    if (!value)
        return {};
    if (*value == std::round(*value))
        return QString::number(qint64(std::round(*value)));
    return QLocale::c().toString(*value, 'g', QLocale::FloatingPointShortest);
}

// Unlike fmtOptional, a whole number keeps one decimal: 40 gives "40.0", while 37.5 stays "37.5".
QString hoursText(double hours)
{
    if (hours == std::round(hours))
        return QString::number(qint64(std::round(hours))) + u".0"_s;
    return QLocale::c().toString(hours, 'g', QLocale::FloatingPointShortest);
}

// A 0 shows as a blank field; 28 gives "28" and 5.6 gives "5.6".
QString entitlementText(double value)
{
    return value == 0 ? QString() : fmtOptional(value);
}

// Only a start strictly before the date of birth fails. With either date missing there is nothing
// to compare, so the check passes.
std::optional<QString> validateStartDate(const std::optional<QDate> &dateOfBirth, const std::optional<QDate> &startDate)
{
    if (!dateOfBirth || !startDate || *startDate >= *dateOfBirth)
        return std::nullopt;
    const auto text = [](const QDate &d) { return QLocale::c().toString(d, u"dd/MM/yyyy"_s); };
    return u"The start date %1 is before the date of birth %2"_s.arg(text(*startDate), text(*dateOfBirth));
}

// Returns the error for each field, minimum first. The two are compared only once both pass on
// their own, so the comparison cannot overwrite a field's own error; its message goes on the
// minimum.
std::pair<std::optional<QString>, std::optional<QString>> validateMinMax(const QString &minText, const QString &maxText)
{
    std::optional<QString> minError = validateOptionalHoursField(minText);
    const std::optional<QString> maxError = validateOptionalHoursField(maxText);
    if (!minError && !maxError) {
        // A field that parses to none is compared as 20 or 48. A minimum of 50 with no maximum
        // therefore becomes 50 > 48 and is refused.
        const double min = parseOptional(minText).value_or(20);
        const double max = parseOptional(maxText).value_or(48);
        if (min > max)
            minError = u"Min Hrs cannot be more than Max Hrs"_s;
    }
    return {minError, maxError};
}

// Keeps the list sorted and without repeats; an invalid or already listed day leaves it untouched.
void addHoliday(QList<QDate> &holidays, const QDate &day)
{
    if (!day.isValid() || holidays.contains(day))
        return;
    holidays.append(day);
    std::sort(holidays.begin(), holidays.end());
}

// Both ends are included, and a last day before the first adds nothing. With 4 June already
// listed, the range 3 to 5 June adds the 3rd and the 5th.
void addHolidayRange(QList<QDate> &holidays, const QDate &first, const QDate &last)
{
    if (!first.isValid() || !last.isValid())
        return;
    for (QDate day = first; day <= last; day = day.addDays(1))
        if (!holidays.contains(day))
            holidays.append(day);
    std::sort(holidays.begin(), holidays.end());
}

// A three-way merge: the dialog's changes against the list it opened with are replayed on the
// fresh list, so changes saved elsewhere meanwhile survive. With opened {1, 2}, dialog {2, 3} and
// fresh {1, 2, 4}, day 1 counts as removed and day 3 as added, giving {2, 3, 4}.
QList<QDate> mergeHolidays(const QList<QDate> &dialog, const QList<QDate> &opened, const QList<QDate> &fresh)
{
    QList<QDate> added, removed, result;
    for (const QDate &d : dialog)
        if (!opened.contains(d))
            added << d;
    for (const QDate &d : opened)
        if (!dialog.contains(d))
            removed << d;
    for (const QDate &d : fresh)
        if (!removed.contains(d) && !result.contains(d))
            result << d;
    // Only days the dialog itself added are put back. A day it merely kept, but which has since
    // gone from fresh, stays gone.
    for (const QDate &d : added)
        if (!fresh.contains(d) && !result.contains(d))
            result << d;
    std::sort(result.begin(), result.end());
    return result;
}

QDate storedDate(const QDateTime &stored)
{
    // A date written as midnight UTC is that UTC day; one written as local midnight is the local day.
    const QDateTime utc = stored.toUTC();
    if (utc.time() == QTime(0, 0))
        return utc.date();
    // On a computer set to UK time, local midnight on 10 June is 23:00 UTC on the 9th. That fails
    // the UTC midnight test and is read here as the 10th; taking the UTC day would land one day
    // early.
    return stored.toLocalTime().date();
}

// Writes local midnight, the second of the two forms storedDate understands, so on a UK-time
// computer the date reads back as the same day.
QDateTime toStored(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

// Goes through the UK wall clock rather than the computer's own time zone, so a machine set to
// another zone does not shift the leaver checks by a day.
QDate ukToday()
{
    return ukWallClockOf(AppClock::nowUtc()).date();
}

// The end date itself does not count as past: an end of 31 May gives true from 1 June. No end date
// gives false.
bool isPastLeaver(const EmployeeModel &employee, const QDate &today)
{
    return employee.serviceEndDate() && storedDate(*employee.serviceEndDate()) < today;
}

// Shares its boundary with isPastLeaver: on the end date the badge still reads "Leaving", and from
// the next day "Left", with the year added. Change both together.
std::optional<QString> leaverBadge(const EmployeeModel &employee, const QDate &today)
{
    if (!employee.serviceEndDate())
        return std::nullopt;
    const QDate end = storedDate(*employee.serviceEndDate());
    const QLocale c = QLocale::c();
    if (end >= today)
        return u"Leaving "_s + c.toString(end, u"d MMM"_s);
    return u"Left "_s + c.toString(end, u"d MMM yyyy"_s);
}

QString duplicateText(const DuplicateStaffMatch &match, const QDate &today)
{
    QString text = match.employee.name();
    if (isPastLeaver(match.employee, today))
        text += u" (a past leaver)"_s;
    text += u" already has the same "_s + duplicateStaffFieldPhrase(match.field);
    if (!match.value.isEmpty())
        text += u" ("_s + match.value + u')';
    text += u".\n\nIf this is the same person, go back and edit their existing record instead of adding a second one. "
            u"If they really are two different people, you can save this anyway."_s;
    return text;
}

// A missing id and an id that is not in the list read differently, so a chosen site with no known
// name is not described as no site.
QString branchNameFor(const std::optional<QString> &siteId, const QList<SiteModel> &sites)
{
    if (!siteId)
        return u"no site"_s;
    for (const SiteModel &site : sites)
        if (site.id() == *siteId)
            return site.name();
    return u"the site you chose"_s;
}

// Every outcome says the record was added or updated; problems only extend the sentence. The
// second value returned is true when there is something to retry. A failed move and a failed push
// can both appear, joined by "; and".
SaveReport saveReport(const QString &name, bool added, bool pushed, bool endDateSet,
                      const std::optional<QString> &moveFailure)
{
    const QString verb = added ? u"added"_s : u"updated"_s;
    QStringList problems;
    if (moveFailure)
        problems << u"they could not be moved to "_s + *moveFailure + u" and are still at their previous site"_s;
    // An unsent end date takes the place of the pay and contract warning, so one failed push gives
    // one problem, and the more serious one.
    if (!pushed && endDateSet)
        problems << u"THIS PERSON HAS NOT BEEN OFFBOARDED — their Ostrail access is still active, because the leaver "
                    u"date did not reach the server"_s;
    else if (!pushed)
        problems << u"their pay and contract details could not be sent to Ostrail"_s;
    if (problems.isEmpty())
        return {name + u' ' + verb + u" successfully"_s, false};
    return {name + u' ' + verb + u", but "_s + problems.join(u"; and "_s) + u". Re-save to retry."_s, true};
}

// The shared opening sentence comes first for every code. An unrecognised code gets a line saying
// so instead of being described as one of the known regimes.
QString accrualNote(const QString &leaveAccrual)
{
    QString description;
    if (leaveAccrual == u"regular"_s)
        description = u"A fixed annual entitlement, set on this staff member."_s;
    else if (leaveAccrual == u"irregular_hours"_s)
        description = u"Hours vary from one period to the next. Leave accrues under reg 15B at 12.07% of the hours "
                      u"actually worked, rather than as a fixed entitlement."_s;
    else if (leaveAccrual == u"part_year"_s)
        description =
            u"Contracted for part of the year only, with unpaid weeks in between. Leave accrues under reg 15B "
            u"at 12.07% of the hours actually worked, rather than as a fixed entitlement."_s;
    else
        description = u"This app has no description for this leave regime."_s;
    return u"Irregular-hours and part-year workers accrue annual leave under reg 15B at 12.07% of the hours they "
           u"actually work, rather than a fixed entitlement. "_s
           + description;
}

QString linkCodeValidity(const std::optional<QDateTime> &expiresAt)
{
    if (!expiresAt)
        return u"Connects one device. Valid until it expires or you generate a new one."_s;
    return u"Connects one device. Valid until "_s
           + QLocale::c().toString(expiresAt->toLocalTime(), u"dd MMM yyyy, HH:mm"_s)
           + u" or until you generate a new one."_s;
}

// The WhatsApp flag has three states: none means it was not stated, which is kept apart from a
// stated no. The time appears only beside an outcome, so createdAt alone adds nothing.
QString deliveryStatusLine(const std::optional<bool> &hasWhatsapp, const std::optional<QString> &outcome,
                           const std::optional<QDateTime> &createdAt)
{
    QStringList parts;
    parts << (!hasWhatsapp   ? u"WhatsApp not stated"_s
              : *hasWhatsapp ? u"Has WhatsApp"_s
                             : u"No WhatsApp on this number"_s);
    if (outcome) {
        QString last = u"last message "_s + whatsAppOutcomeLabel(*outcome).toLower();
        if (createdAt)
            last += u' ' + QLocale::c().toString(createdAt->toLocalTime(), u"d MMM HH:mm"_s);
        parts << last;
    }
    return parts.join(u" · "_s);
}

// A person must pass every filter that is set; an unset status or group, or an empty search, lets
// everyone through. The name search ignores case and matches anywhere, so "ann" keeps "Joanne".
// The order of the staff is kept.
QList<EmployeeModel> applyFilters(const QList<EmployeeModel> &staff, const QString &search,
                                  const std::optional<QString> &status, const std::optional<QString> &group)
{
    const QString lowered = search.toLower();
    QList<EmployeeModel> kept;
    for (const EmployeeModel &e : staff) {
        if (!lowered.isEmpty() && !e.name().toLower().contains(lowered))
            continue;
        if (status && e.contractStatus() != *status)
            continue;
        if (group && !e.assignedGroups().contains(*group))
            continue;
        kept << e;
    }
    return kept;
}

// Twelve people filtered by status and group read "12 staff · filtered by status Active, group
// Night Shift"; without filters the text stops after the count.
QString reportSubtitle(qsizetype count, const QString &search, const std::optional<QString> &status,
                       const std::optional<QString> &group)
{
    QString subtitle = QString::number(count) + u" staff"_s;
    QStringList parts;
    if (!search.trimmed().isEmpty())
        parts << u"search \""_s + search.trimmed() + u'"';
    if (status)
        parts << u"status "_s + *status;
    if (group)
        parts << u"group "_s + *group;
    if (!parts.isEmpty())
        subtitle += u" · filtered by "_s + parts.join(u", "_s);
    return subtitle;
}

const QStringList &contractStatuses()
{
    static const QStringList s{u"Active"_s, u"Expired"_s, u"Suspended"_s, u"Notice Period"_s};
    return s;
}

const QStringList &fixedGroups()
{
    static const QStringList g{u"General"_s,
                               u"Emergency"_s,
                               u"Specialist"_s,
                               u"Weekend"_s,
                               u"Night Shift"_s,
                               u"Community Outreach"_s,
                               u"Rehabilitation Support"_s};
    return g;
}

// Pairs of stored code and label. forExisting falls back to the code "permanent", so that entry
// has to stay.
const QList<std::pair<QString, QString>> &employmentTypes()
{
    static const QList<std::pair<QString, QString>> t{
        {u"permanent"_s, u"Permanent"_s}, {u"fixed_term"_s, u"Fixed-term"_s}, {u"zero_hours"_s, u"Zero-hours"_s},
        {u"low_hours"_s, u"Low-hours"_s}, {u"agency"_s, u"Agency"_s},         {u"bank"_s, u"Bank"_s},
        {u"casual"_s, u"Casual"_s},       {u"contractor"_s, u"Contractor"_s}, {u"self_employed"_s, u"Self-employed"_s}};
    return t;
}

// Codes first, labels second. accrualNote tests these same codes, so one renamed or added only
// here would get its no-description line.
const QList<std::pair<QString, QString>> &leaveAccruals()
{
    static const QList<std::pair<QString, QString>> a{{u"regular"_s, u"Fixed entitlement"_s},
                                                      {u"irregular_hours"_s, u"Irregular hours"_s},
                                                      {u"part_year"_s, u"Part-year"_s}};
    return a;
}

} // namespace EmployeeForm

EmployeeFormState EmployeeFormState::forNew(const QStringList &roleOptions)
{
    EmployeeFormState s;
    s.roleOptions = roleOptions;
    // value(0) gives an empty role when there are no options, and the choice below then falls to
    // the "other" entry.
    s.role = roleOptions.value(0);
    s.roleChoice = roleOptions.contains(s.role) ? s.role : QString::fromUtf16(EmployeeForm::otherRole);
    return s;
}

// Keeps the untouched record in opened beside the editable copies. A role that is not among the
// options selects the "other" entry, while role still holds the saved text.
EmployeeFormState EmployeeFormState::forExisting(const EmployeeModel &e, const QStringList &roleOptions,
                                                 const std::optional<QString> &branch)
{
    using EmployeeForm::storedDate;
    EmployeeFormState s;
    s.opened = e;
    s.roleOptions = roleOptions;
    s.name = e.name();
    s.role = e.role();
    s.roleChoice = roleOptions.contains(e.role()) ? e.role() : QString::fromUtf16(EmployeeForm::otherRole);
    s.placeOfService = e.placeOfService();
    s.contractHours = e.contractHours();
    s.minHours = e.minHours();
    s.maxHours = e.maxHours();
    if (e.dateOfBirth())
        s.dateOfBirth = storedDate(*e.dateOfBirth());
    if (e.startDate())
        s.startDate = storedDate(*e.startDate());
    s.groups = e.assignedGroups();
    if (e.serviceEndDate())
        s.serviceEndDate = storedDate(*e.serviceEndDate());
    s.contractStatus = e.contractStatus();
    s.holidays.clear();
    for (const QDateTime &h : e.holidays())
        s.holidays << storedDate(h);
    s.username = e.username();
    s.annualLeaveEntitlement = e.annualLeaveEntitlement();
    s.hourlyRate = e.hourlyRate();
    s.overtimeThresholdHours = e.overtimeThresholdHours();
    s.overtimeMultiplier = e.overtimeMultiplier();
    s.overtimeRate = e.overtimeRate();
    // A record with no employment type or leave type opens as permanent and regular. buildRecord
    // writes both fields, so saving turns the default into a stored value.
    s.employmentType = e.employmentType().value_or(u"permanent"_s);
    s.leaveAccrual = e.workerLeaveType().value_or(u"regular"_s);
    s.email = e.email().value_or(QString());
    s.phone = e.phone().value_or(QString());
    // buildRecord writes phone, not these two parts, so an edit to the dial code or national
    // number must also be carried into phone.
    const auto [code, national] = splitDialCode(s.phone);
    s.dialCode = code;
    s.nationalNumber = national;
    s.address = e.address().value_or(QString());
    s.whatsapp = e.whatsappNotificationsEnabledByAdmin().value_or(false);
    // Both start equal, so a later difference means another site was picked. buildRecord writes
    // neither of them.
    s.openingBranch = branch;
    s.chosenBranch = branch;
    return s;
}

// With a base the form is laid over that record; without one a new record is filled. Holidays come
// from the argument rather than the holidays member, so a caller can pass the result of
// mergeHolidays. A field added to the form has to be set in both branches.
EmployeeModel EmployeeFormState::buildRecord(const std::optional<EmployeeModel> &base,
                                             const QList<QDate> &holidaysToWrite) const
{
    using EmployeeForm::toStored;
    QList<QDateTime> holidayTimes;
    for (const QDate &d : holidaysToWrite)
        holidayTimes << toStored(d);
    const auto optDate = [](const std::optional<QDate> &d) {
        return d ? std::optional<QDateTime>(toStored(*d)) : std::nullopt;
    };
    if (base) {
        EmployeeModel::Changes c;
        c.name = name;
        c.role = role;
        c.contractHours = contractHours;
        c.minHours = minHours;
        c.maxHours = maxHours;
        c.dateOfBirth = optDate(dateOfBirth);
        c.startDate = optDate(startDate);
        c.placeOfService = placeOfService;
        c.contractStatus = contractStatus;
        c.serviceEndDate = optDate(serviceEndDate);
        // An empty value in Changes means "keep what is stored", so removing an end date needs
        // this explicit flag; without it the person would stay a leaver. The pay fields below are
        // paired with clear flags for the same reason.
        c.clearServiceEndDate = !serviceEndDate;
        c.holidays = holidayTimes;
        c.assignedGroups = groups;
        c.username = username;
        c.annualLeaveEntitlement = annualLeaveEntitlement;
        c.hourlyRate = hourlyRate;
        c.clearHourlyRate = !hourlyRate;
        c.overtimeThresholdHours = overtimeThresholdHours;
        c.clearOvertimeThresholdHours = !overtimeThresholdHours;
        c.overtimeMultiplier = overtimeMultiplier;
        c.clearOvertimeMultiplier = !overtimeMultiplier;
        c.overtimeRate = overtimeRate;
        c.clearOvertimeRate = !overtimeRate;
        c.employmentType = employmentType;
        c.workerLeaveType = leaveAccrual;
        c.email = email;
        c.phone = phone;
        c.address = address;
        c.whatsappNotificationsEnabledByAdmin = whatsapp;
        EmployeeModel built = base->copyWith(c);
        // copyWith keeps a stored date of birth or start date when the dialog has none; an edit that
        // holds none keeps what is stored, as the dialog offers no way to clear them.
        return built;
    }
    // No clear flags are needed here, as a new record has no earlier value to keep.
    EmployeeModel::Fields f;
    f.name = name;
    f.role = role;
    f.contractHours = contractHours;
    f.minHours = minHours;
    f.maxHours = maxHours;
    f.contractStatus = contractStatus;
    f.serviceEndDate = optDate(serviceEndDate);
    f.dateOfBirth = optDate(dateOfBirth);
    f.startDate = optDate(startDate);
    f.placeOfService = placeOfService;
    f.assignedGroups = groups;
    f.holidays = holidayTimes;
    f.username = username;
    f.annualLeaveEntitlement = annualLeaveEntitlement;
    f.hourlyRate = hourlyRate;
    f.overtimeThresholdHours = overtimeThresholdHours;
    f.overtimeMultiplier = overtimeMultiplier;
    f.overtimeRate = overtimeRate;
    f.employmentType = employmentType;
    f.workerLeaveType = leaveAccrual;
    f.email = email;
    f.phone = phone;
    f.address = address;
    f.whatsappNotificationsEnabledByAdmin = whatsapp;
    return EmployeeModel(f);
}
