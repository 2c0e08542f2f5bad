// The rules of the site form and the sites list that need no window: the initial values of the form,
// its checks, the update it sends (only what changed), the failure messages and the texts of a card.
#pragma once

#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_sites.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SiteModel;

/// The form's texts as typed, and the chosen sector (none: same as the organisation).
struct SiteFormValues
{
    QString name;
    QString address;
    QString timeZone;
    QString latitude;
    QString longitude;
    QString radius;
    std::optional<QString> sector;

    bool operator==(const SiteFormValues &) const = default;
};

namespace siteform {

/// The ten time zones offered, "Europe/London" first.
const QStringList &timeZones();
/// The shortest decimal text that reads back as `value`, with at least one digit after the point.
QString shortestDecimal(double value);
/// A new site's or a stored site's starting values (a placeholder address and an unset position start blank).
SiteFormValues initialValues(const std::optional<SiteModel> &site);

QString nameError(const QString &text);
QString addressError(const QString &text);
QString timeZoneError(const QString &text);
/// Blank is valid; else a whole number from 10 to 2000.
QString radiusError(const QString &text);
/// Required; a finite number read in the C locale; within -90..90 (or -180..180 with `longitude`).
QString coordinateError(const QString &text, bool longitude);

/// What an edit sends: only what differs from the stored site (both coordinates, or neither).
SiteChange changeFor(const SiteModel &site, const SiteFormValues &values);
/// Whether a change sends nothing.
bool isEmpty(const SiteChange &change);

/// The words for a failed save and a failed delete: the server's refusal says why in its own words
/// (a 422's field lines); anything else is "Could not save this site. Please try again.".
rotaapi::FailureWords saveWords();
rotaapi::FailureWords deleteWords();

/// "Europe/London · 52.6369, -1.1398" or "Europe/London · no position set".
QString positionLine(const SiteModel &site);
/// The tag texts of a card: "Default", "Needs setup", the sector's short label (or its raw value).
QStringList tags(const SiteModel &site);
/// The banner for `needingSetup` sites above 0, else "".
QString needsSetupBanner(int needingSetup);
/// "3 sites · 1 still needing setup".
QString printSubtitle(const QList<SiteModel> &sites);

} // namespace siteform
