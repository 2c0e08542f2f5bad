// What the organisation profile screen holds while the admin edits it, and the rules that need no widget:
// copying the two stores' values in, checking the fields, and the server change and document fields a save
// sends. Pure: no store is touched here.
#pragma once

#include "app/models/doc_value.h"
#include "app/models/organisation/organisation_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/organization_model.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

/// The messages of the fields that failed their check; empty texts for the fields that passed.
struct OrganisationProfileErrors
{
    QString name;
    QString sector;
    QString minBookableHours;
    QString carryOverCap;
    QString hourlyRate;
    QString overtimeThreshold;
    QString overtimeMultiplier;
    QString overtimeRate;

    bool any() const;
};

struct OrganisationProfileForm
{
    // --- from the rota server (copied once per visit) ---
    QString name;
    std::optional<QString> sector;        ///< the selected type; none until one is chosen or loaded
    std::optional<QString> loadedSector;  ///< the type first received
    std::optional<QString> careRegulator; ///< none: "Not stated"
    QString currency = QStringLiteral("GBP");
    QString holidayUnit = QStringLiteral("days");
    int holidayYearStartMonth = 1;
    QString minBookableHoursText;
    bool holidayCarryOver = false;
    QString carryOverCapText;
    QString hourlyRateText;
    QString overtimeThresholdText;
    QString overtimeMultiplierText;
    QString overtimeRateText;
    QString cqcProviderId;
    std::optional<OrganisationModel> firstReceived;

    // --- from the organisation document (copied once per visit) ---
    QString address;
    QString email;
    QString phone;
    QString website;
    std::optional<QString> logoUrl;
    QList<DirectorModel> directors;
    AdminNotificationPrefs notificationPrefs;

    /// Copies the server's values in (the name, type, regulator, leave and pay fields, provider id).
    void takeServer(const OrganisationModel &profile);
    /// Copies the document's contact details, logo, directors and notification preferences in.
    void takeDocument(const OrganizationModel &organization);

    /// Where the server holds no name or type yet (an organisation set up before its profile was), the
    /// document's name and "field" fill them in, so a save does not start from blanks the document does
    /// not have. The type first loaded stays none, so the save confirms the new type.
    void fillGapsFromDocument(const OrganizationModel &organization);

    /// Every field's check; the leave fields only while they are shown (hours unit, carry-over on).
    OrganisationProfileErrors validate() const;

    /// The typed minimum, else the first-received value, else 4.
    double minBookableHours() const;
    /// The typed cap, else the first-received value, else 0.
    double carryOverCap() const;

    /// The server change; `today` gives the year when no leave-year start was ever received.
    OrganisationProfileUpdate toUpdate(bool acknowledgeHolidayUnit, const QDate &today) const;
    /// The document's fields in the order they are written (money defaults in currency units, not pence).
    DocMap toDocumentFields() const;
};

namespace organisationprofile {

/// The short text of a number: "4" for 4.0, "7.5", the shortest decimal form otherwise; empty for none.
QString shortNumber(const std::optional<double> &value);
/// A field's number: trimmed, empty gives none, so does text that is not a finite decimal number.
std::optional<double> parseOptional(const QString &text);

} // namespace organisationprofile
