/*
 * Turns a stored site into form texts, checks those texts, and turns them back into the smallest
 * update, all without a window. The form starts from initialValues, each error function returns an
 * empty string for a valid field, and changeFor compares the checked values with the stored site.
 * The remaining functions word the failures, cards, banner and print subtitle. changeFor relies on
 * the checks having passed, and on shortestDecimal giving texts that read back as the same number.
 */
#include "app/ui/screens/staff_sites/site_form_rules.h"

#include "app/models/site_model.h"
#include "app/services/core/client_rules.h"
#include "app/services/core/organisation_sector.h"

using namespace Qt::StringLiterals;

namespace siteform {

// The list is built on the first call and shared from then on, so the returned reference stays
// valid. The default zone in initialValues must be in it, or a new site would open with no zone
// chosen.
const QStringList &timeZones()
{
    static const QStringList zones = {
        u"Europe/London"_s, u"Europe/Dublin"_s,   u"Europe/Lisbon"_s,    u"Europe/Paris"_s, u"Europe/Madrid"_s,
        u"Europe/Berlin"_s, u"Europe/Brussels"_s, u"Europe/Amsterdam"_s, u"Europe/Rome"_s,  u"Europe/Warsaw"_s};
    return zones;
}

QString shortestDecimal(double value)
{
    // The shortest form drops a zero fraction, so 51.0 comes out as "51" and gets ".0" added,
    // while 52.6369 stays as it is. Exponent forms such as "1e-07", infinities and NaN are left
    // alone, as a suffix would spoil them.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf") && !text.contains(u"nan"))
        text += u".0"_s;
    return text;
}

SiteFormValues initialValues(const std::optional<SiteModel> &site)
{
    SiteFormValues v;
    v.timeZone = u"Europe/London"_s;
    if (!site)
        return v;
    v.name = site->name();
    v.address = site->addressSet() ? site->address() : QString();
    // A stored zone is passed on even if timeZones() does not offer it; the dialog deals with
    // that. An empty one starts as London, which changeFor then sees as a difference and sends.
    v.timeZone = site->timezone().isEmpty() ? u"Europe/London"_s : site->timezone();
    // An unset position stays blank instead of showing stored numbers, so coordinateError insists
    // on a real one.
    if (site->coordinatesSet()) {
        v.latitude = shortestDecimal(site->latitude());
        v.longitude = shortestDecimal(site->longitude());
    }
    if (site->geofenceRadiusMeters())
        v.radius = QString::number(*site->geofenceRadiusMeters());
    if (site->sector() && !site->sector()->isEmpty())
        v.sector = site->sector();
    return v;
}

QString nameError(const QString &text)
{
    // Spaces alone count as blank, in line with the trimming done before a name is sent.
    return text.trimmed().isEmpty() ? u"Give this site a name."_s : QString();
}
QString addressError(const QString &text)
{
    return text.trimmed().isEmpty() ? u"A site needs a real address."_s : QString();
}
QString timeZoneError(const QString &text)
{
    return text.trimmed().isEmpty() ? u"A site needs a time zone."_s : QString();
}

QString radiusError(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<int> value = clientrules::readWholeNumber(text);
    // Both ends are allowed: 10 and 2000 pass, 9 and 2001 do not. Text that is no whole number
    // gets the same message, and testing it first keeps the empty optional from being read.
    if (!value || *value < 10 || *value > 2000)
        return u"Must be 10 to 2000 metres, or blank to inherit."_s;
    return {};
}

QString coordinateError(const QString &text, bool longitude)
{
    if (text.trimmed().isEmpty())
        return u"Required \u2014 a site without a position has no geofence."_s;
    const std::optional<double> value = clientrules::readDecimal(text);
    if (!value)
        return u"Enter a number."_s;
    // 95 is refused as a latitude but accepted as a longitude; the limits themselves are valid.
    const double limit = longitude ? 180.0 : 90.0;
    if (*value < -limit || *value > limit)
        return u"Must be between "_s + QString::number(-limit, 'f', 1) + u" and "_s + QString::number(limit, 'f', 1)
               + u'.';
    return {};
}

// Expects values that have passed the checks. An unreadable radius, for one, would give no value
// here and count as clearing the stored one.
SiteChange changeFor(const SiteModel &site, const SiteFormValues &values)
{
    SiteChange change;
    const QString name = values.name.trimmed();
    const QString address = values.address.trimmed();
    const QString zone = values.timeZone.trimmed();
    if (name != site.name())
        change.name = name;
    // While the address is unset, the typed one is sent even if it equals the stored text, because
    // the stored text is then only a placeholder.
    if (!site.addressSet() || address != site.address())
        change.address = address;
    if (zone != site.timezone())
        change.timeZone = zone;
    const std::optional<double> lat = clientrules::readDecimal(values.latitude);
    const std::optional<double> lng = clientrules::readDecimal(values.longitude);
    // Comparing doubles exactly works because an untouched field holds shortestDecimal's text,
    // which reads back as the same number. A change to one coordinate sends both.
    if (lat && lng && (!site.coordinatesSet() || *lat != site.latitude() || *lng != site.longitude())) {
        change.latitude = lat;
        change.longitude = lng;
    }
    const std::optional<int> radius =
        values.radius.trimmed().isEmpty() ? std::nullopt : clientrules::readWholeNumber(values.radius);
    // With 150 stored, a blank field sets clearRadius, 200 sends 200, and 150 sends nothing. Blank
    // with nothing stored sends nothing either.
    if (!radius && site.geofenceRadiusMeters())
        change.clearRadius = true;
    else if (radius && radius != site.geofenceRadiusMeters())
        change.geofenceRadiusMeters = radius;
    // An empty stored sector counts as none, so leaving "Same as organisation" chosen does not
    // send a needless clearSector.
    const std::optional<QString> stored = site.sector() && !site.sector()->isEmpty() ? site.sector() : std::nullopt;
    if (!values.sector && stored)
        change.clearSector = true;
    else if (values.sector && values.sector != stored)
        change.sector = values.sector;
    return change;
}

// Names each field that changeFor can set. A field added to SiteChange must be added here too, or
// a change of that field alone would count as empty.
bool isEmpty(const SiteChange &c)
{
    return !c.name && !c.address && !c.timeZone && !c.latitude && !c.longitude && !c.geofenceRadiusMeters && !c.sector
           && !c.clearRadius && !c.clearSector;
}

rotaapi::FailureWords saveWords()
{
    return {.fallback = u"Could not save this site. Please try again."_s};
}

rotaapi::FailureWords deleteWords()
{
    return {.fallback = u"Could not delete this site. Please try again."_s};
}

QString positionLine(const SiteModel &site)
{
    if (!site.coordinatesSet())
        return site.timezone() + u" \u00b7 no position set"_s;
    return site.timezone() + u" \u00b7 "_s + shortestDecimal(site.latitude()) + u", "_s
           + shortestDecimal(site.longitude());
}

QStringList tags(const SiteModel &site)
{
    QStringList out;
    if (site.isDefault())
        out << u"Default"_s;
    if (site.needsSetup())
        out << u"Needs setup"_s;
    if (site.sector() && !site.sector()->isEmpty()) {
        // Starts from the raw value, so a sector that is not in the list still gets a tag.
        QString label = *site.sector();
        for (const OrganisationSector sector : organisation_sector::all())
            if (organisation_sector::wireValue(sector) == *site.sector())
                label = organisation_sector::shortLabel(sector);
        out << label;
    }
    return out;
}

QString needsSetupBanner(int k)
{
    if (k <= 0)
        return {};
    if (k == 1)
        return u"One site still has the placeholder address and position this system writes at signup. Until you set a "
               "real address and position, staff check-in has no geofence centre for any client there without "
               "coordinates "
               "of its own."_s;
    return QString::number(k)
           + u" sites still have the placeholder address and position this system writes at signup. "
             "Until you set a real address and position, staff check-in has no geofence centre for any "
             "client there without coordinates of its own."_s;
}

QString printSubtitle(const QList<SiteModel> &sites)
{
    const qsizetype n = sites.size();
    qsizetype k = 0;
    for (const SiteModel &s : sites)
        k += s.needsSetup() ? 1 : 0;
    // Only 1 takes the singular, so an empty list reads "0 sites".
    QString text = QString::number(n) + u" site"_s + (n == 1 ? QString() : u"s"_s);
    if (k > 0)
        text += u" \u00b7 "_s + QString::number(k) + u" still needing setup"_s;
    return text;
}

} // namespace siteform
