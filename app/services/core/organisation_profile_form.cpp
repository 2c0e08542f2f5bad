#include "app/services/core/organisation_profile_form.h"

#include "app/services/core/organisation_field_conversions.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace organisationprofile {

QString shortNumber(const std::optional<double> &value)
{
    if (!value)
        return QString();
    // Whole numbers take the integer path, so 4.0 gives "4" and a large round number is not at
    // risk of exponent form. The 1e15 bound keeps the cast well inside qint64 and inside the range
    // where a double holds each integer exactly.
    if (std::isfinite(*value) && *value == std::trunc(*value) && std::fabs(*value) < 1e15)
        return QString::number(qint64(*value));
    // The shortest form uses the fewest digits that still read back as the same double, so
    // parseOptional recovers the value: 7.1 gives "7.1", not a long tail of digits.
    return QString::number(*value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> parseOptional(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The C locale fixes the dot as decimal separator whatever the machine's region, which matches
    // what shortNumber writes.
    const double v = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace organisationprofile

using organisationprofile::parseOptional;
using organisationprofile::shortNumber;

bool OrganisationProfileErrors::any() const
{
    // A non-empty message is the only mark of a failed field, so a message member added to the
    // struct has to be listed here too or its failure goes unnoticed.
    return !(name.isEmpty() && sector.isEmpty() && minBookableHours.isEmpty() && carryOverCap.isEmpty()
             && hourlyRate.isEmpty() && overtimeThreshold.isEmpty() && overtimeMultiplier.isEmpty()
             && overtimeRate.isEmpty());
}

void OrganisationProfileForm::takeServer(const OrganisationModel &profile)
{
    firstReceived = profile;
    name = profile.name;
    // An empty text becomes none, so the form has a single way of saying that nothing is chosen;
    // careRegulator below is treated the same way.
    sector = profile.sector && !profile.sector->isEmpty() ? profile.sector : std::nullopt;
    // Taken after the empty text became none. toUpdate compares the two, and an empty text against
    // none would count as a change nobody made.
    loadedSector = sector;
    careRegulator = profile.careRegulator && !profile.careRegulator->isEmpty() ? profile.careRegulator : std::nullopt;
    // An empty unit leaves the form's own value standing, "days" on a fresh form; currency below
    // does the same with "GBP".
    if (!profile.holidayUnit.isEmpty())
        holidayUnit = profile.holidayUnit;
    holidayYearStartMonth = profile.leaveYearStart.isValid() ? profile.leaveYearStart.month() : 1;
    // The 4 here and the 0 for the cap repeat the last fallbacks of minBookableHours() and
    // carryOverCap(). Keep each pair equal: with nothing received the field shows "4", and
    // clearing it still saves 4.
    minBookableHoursText = shortNumber(profile.minBookableLeaveHours.value_or(4));
    holidayCarryOver = profile.holidayCarryOver;
    carryOverCapText = shortNumber(profile.holidayCarryOverCap.value_or(0));
    if (!profile.currency.isEmpty())
        currency = profile.currency;
    hourlyRateText = penceToDecimalCurrency(profile.defaultHourlyRatePence);
    overtimeRateText = penceToDecimalCurrency(profile.defaultOvertimeRatePence);
    overtimeThresholdText = shortNumber(profile.defaultOvertimeThresholdHours);
    overtimeMultiplierText = shortNumber(profile.defaultOvertimeMultiplier);
    cqcProviderId = profile.cqcProviderId.value_or(QString());
}

void OrganisationProfileForm::takeDocument(const OrganizationModel &organization)
{
    address = organization.address();
    email = organization.email();
    phone = organization.phone();
    website = organization.website();
    logoUrl = organization.logoUrl();
    directors = organization.directors();
    notificationPrefs = organization.adminNotificationPrefs();
}

void OrganisationProfileForm::fillGapsFromDocument(const OrganizationModel &organization)
{
    // A name of spaces counts as a gap on both sides, but the document's name is copied as it
    // stands, untrimmed.
    if (name.trimmed().isEmpty() && !organization.name().trimmed().isEmpty())
        name = organization.name();
    if ((!sector || sector->isEmpty()) && !organization.field().isEmpty())
        sector = organization.field();
}

OrganisationProfileErrors OrganisationProfileForm::validate() const
{
    OrganisationProfileErrors e;
    if (name.isEmpty())
        e.name = u"Name is required"_s;
    if (!sector || sector->isEmpty())
        e.sector = u"Select an organisation type"_s;
    if (holidayUnit == u"hours"_s) {
        const std::optional<double> hours = parseOptional(minBookableHoursText);
        // Zero is refused here, while the carry-over cap below accepts it. Blank text fails both
        // checks, even though the getters could supply a fallback number.
        if (!hours || *hours <= 0)
            e.minBookableHours = u"Enter a positive number of hours"_s;
    }
    if (holidayCarryOver) {
        const std::optional<double> cap = parseOptional(carryOverCapText);
        if (!cap || *cap < 0)
            e.carryOverCap = u"Enter a non-negative number"_s;
    }
    // validateOptionalPayField gives a message or none; none becomes the empty text that any()
    // reads as passed.
    e.hourlyRate = validateOptionalPayField(hourlyRateText).value_or(QString());
    e.overtimeThreshold = validateOptionalPayField(overtimeThresholdText).value_or(QString());
    e.overtimeMultiplier = validateOptionalPayField(overtimeMultiplierText).value_or(QString());
    e.overtimeRate = validateOptionalPayField(overtimeRateText).value_or(QString());
    return e;
}

double OrganisationProfileForm::minBookableHours() const
{
    // Unreadable text takes the same path as blank text: with "abc" typed and 2.5 received, the
    // result is 2.5. The range is left to validate, so a typed 0 comes back as 0.
    if (const std::optional<double> typed = parseOptional(minBookableHoursText))
        return *typed;
    if (firstReceived && firstReceived->minBookableLeaveHours)
        return *firstReceived->minBookableLeaveHours;
    return 4;
}

double OrganisationProfileForm::carryOverCap() const
{
    if (const std::optional<double> typed = parseOptional(carryOverCapText))
        return *typed;
    // The first test asks whether a server profile was taken at all, the second whether that
    // profile held a cap.
    if (firstReceived && firstReceived->holidayCarryOverCap)
        return *firstReceived->holidayCarryOverCap;
    return 0;
}

OrganisationProfileUpdate OrganisationProfileForm::toUpdate(bool acknowledgeHolidayUnit, const QDate &today) const
{
    OrganisationProfileUpdate u;
    u.name = name;
    u.sector = sector;
    // Only the end state counts. Loaded "care" and now "retail" gives true, switching back to
    // "care" gives false, and a first choice over a loaded none gives true.
    u.sectorChangeConfirmed = sector != loadedSector;
    u.holidayUnitChangeAcknowledged = acknowledgeHolidayUnit;
    // The outer optional is filled even when careRegulator is none, so the change carries an
    // explicit none, which can be told apart from a field left out.
    u.careRegulator = std::optional<std::optional<QString>>(careRegulator);
    u.currency = currency;
    u.holidayUnit = holidayUnit;
    std::optional<QDate> received;
    // A received profile can still hold an invalid start date, which takeServer turned into month
    // 1; such a date is passed on as none.
    if (firstReceived && firstReceived->leaveYearStart.isValid())
        received = firstReceived->leaveYearStart;
    u.leaveYearStart = monthToLeaveYearStart(received, holidayYearStartMonth, today);
    u.minBookableLeaveHours = minBookableHours();
    u.holidayCarryOver = holidayCarryOver;
    u.holidayCarryOverCap = carryOverCap();
    u.defaultHourlyRatePence = decimalCurrencyToPence(hourlyRateText.trimmed());
    u.defaultOvertimeRatePence = decimalCurrencyToPence(overtimeRateText.trimmed());
    // There is no return to firstReceived here, unlike the minimum hours and the cap: a cleared
    // field goes out as none.
    u.defaultOvertimeThresholdHours = parseOptional(overtimeThresholdText);
    u.defaultOvertimeMultiplier = parseOptional(overtimeMultiplierText);
    u.cqcProviderId = cqcProviderId;
    u.contactEmail = email;
    u.contactPhone = phone;
    u.address = address;
    u.logoUrl = logoUrl.value_or(QString());
    return u;
}

DocMap OrganisationProfileForm::toDocumentFields() const
{
    DocList directorList;
    for (const DirectorModel &d : directors)
        directorList.push_back(DocValue(d.toMap()));
    // A blank or unreadable number becomes a default DocValue, so its key stays in the map instead
    // of being dropped.
    const auto optional = [](const std::optional<double> &v) { return v ? DocValue(*v) : DocValue(); };
    // The minimum hours and the cap go through the same getters as in toUpdate, so both stores
    // receive the same two numbers. A missing sector is written as an empty "field", which
    // fillGapsFromDocument takes as nothing to copy.
    return DocMap{
        {u"address"_s, DocValue(address)},
        {u"email"_s, DocValue(email)},
        {u"phone"_s, DocValue(phone)},
        {u"website"_s, DocValue(website)},
        {u"logoUrl"_s, DocValue::fromOptional(logoUrl)},
        {u"directors"_s, DocValue(std::move(directorList))},
        {u"adminNotificationPrefs"_s, DocValue(notificationPrefs.toMap())},
        {u"name"_s, DocValue(name)},
        {u"field"_s, DocValue(sector.value_or(QString()))},
        {u"holidayUnit"_s, DocValue(holidayUnit)},
        {u"holidayYearStartMonth"_s, DocValue(holidayYearStartMonth)},
        {u"minBookableHours"_s, DocValue(minBookableHours())},
        {u"holidayCarryOver"_s, DocValue(holidayCarryOver)},
        {u"holidayCarryOverCap"_s, DocValue(carryOverCap())},
        {u"currency"_s, DocValue(currency)},
        {u"defaultHourlyRate"_s, optional(parseOptional(hourlyRateText))},
        {u"defaultOvertimeThresholdHours"_s, optional(parseOptional(overtimeThresholdText))},
        {u"defaultOvertimeMultiplier"_s, optional(parseOptional(overtimeMultiplierText))},
        {u"defaultOvertimeRate"_s, optional(parseOptional(overtimeRateText))},
    };
}
