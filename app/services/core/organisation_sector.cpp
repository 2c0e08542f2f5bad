/*
 * Translates between the sector enumeration and its texts through one constant table. wireValue,
 * label and shortLabel use the enumerator's number as the index, fromValue searches by wire text,
 * and all() copies out the sector column. The rows therefore have to follow the enumeration, and
 * callers of all() see that same order.
 */
#include "app/services/core/organisation_sector.h"

#include <iterator>

namespace {

struct OrganisationSectorRow
{
    OrganisationSector sector;
    // The views point at string literals, which last for the whole program, so the table can be
    // constexpr and own nothing; the public functions copy them out with toString.
    QStringView wire;
    QStringView label;
    QStringView shortLabel;
};

// In enumeration order: a sector's row is at its index.
constexpr OrganisationSectorRow kOrganisationSectorRows[] = {
    {OrganisationSector::care, u"care", u"Care", u"Care"},
    {OrganisationSector::hospitality, u"hospitality", u"Hospitality", u"Hospitality"},
    {OrganisationSector::security, u"security", u"Security", u"Security"},
    {OrganisationSector::cleaningFm, u"cleaning_fm", u"Cleaning & Facilities", u"Cleaning / FM"},
    {OrganisationSector::healthcare, u"healthcare", u"Healthcare", u"Healthcare"},
    {OrganisationSector::educationChildcare, u"education_childcare", u"Education & childcare", u"Childcare"},
    {OrganisationSector::retail, u"retail", u"Retail", u"Retail"},
    {OrganisationSector::logisticsTransport, u"logistics_transport", u"Logistics & transport", u"Transport"},
    {OrganisationSector::manufacturingWarehouse, u"manufacturing_warehouse", u"Manufacturing & warehousing",
     u"Manufacturing"},
    {OrganisationSector::construction, u"construction", u"Construction", u"Construction"},
    {OrganisationSector::veterinary, u"veterinary", u"Veterinary", u"Veterinary"},
    {OrganisationSector::agricultureFood, u"agriculture_food", u"Agriculture & food production", u"Agriculture"},
    {OrganisationSector::leisureEvents, u"leisure_events", u"Leisure & events", u"Leisure"},
    {OrganisationSector::charityCommunity, u"charity_community", u"Charity & community", u"Charity"},
    {OrganisationSector::professionalServices, u"professional_services", u"Professional services", u"Professional"},
    {OrganisationSector::other, u"other", u"Other", u"Other"},
};

// This checks the count, not the order: a sector added before `other` without a row stops the
// build, but two swapped rows compile and exchange their texts. It also relies on `other` staying
// last.
static_assert(std::size(kOrganisationSectorRows) == std::size_t(OrganisationSector::other) + 1);

// The sector has to be a declared enumerator, since its number is used as the index directly.
const OrganisationSectorRow &organisationSectorRow(OrganisationSector sector)
{
    return kOrganisationSectorRows[std::size_t(sector)];
}

} // namespace

namespace organisation_sector {

const QList<OrganisationSector> &all()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QList<OrganisationSector> sectors = [] {
        QList<OrganisationSector> out;
        for (const OrganisationSectorRow &row : kOrganisationSectorRows)
            out.append(row.sector);
        return out;
    }();
    return sectors;
}

OrganisationSector fromValue(const std::optional<QString> &text)
{
    if (!text)
        return OrganisationSector::other;
    // " Cleaning_FM " becomes "cleaning_fm" and matches. Labels are not compared, so "Cleaning &
    // Facilities" gives `other`.
    const QString wire = text->trimmed().toLower();
    for (const OrganisationSectorRow &row : kOrganisationSectorRows) {
        if (row.wire == wire)
            return row.sector;
    }
    return OrganisationSector::other;
}

// fromValue turns this text back into the same sector, because the wire values are distinct and
// lower case. An unrecognised text is not kept: once read as `other` it is written as "other".
QString wireValue(OrganisationSector sector)
{
    return organisationSectorRow(sector).wire.toString();
}

QString label(OrganisationSector sector)
{
    return organisationSectorRow(sector).label.toString();
}

QString shortLabel(OrganisationSector sector)
{
    return organisationSectorRow(sector).shortLabel.toString();
}

} // namespace organisation_sector
