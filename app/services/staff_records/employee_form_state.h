// The working values of the employee dialog (one struct, refilled by the staff screen on every opening)
// and the rules around them that need no widget: reading typed numbers, the holiday list, the record a
// save writes, the leaver tests and the texts the screen and the dialog show.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/site_model.h"
#include "app/services/core/dial_codes.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct EmployeeFormState
{
    std::optional<EmployeeModel> opened; ///< the record as opened; none for a new staff member
    QStringList roleOptions;

    QString name;
    QString role;
    QString roleChoice;
    QString placeOfService;
    double contractHours = 37.5;
    double minHours = 20;
    double maxHours = 48;
    std::optional<QDate> dateOfBirth;
    std::optional<QDate> startDate;
    QStringList groups{QStringLiteral("General")};
    std::optional<QDate> serviceEndDate;
    QString contractStatus = QStringLiteral("Active");
    QList<QDate> holidays;
    QString username;
    double annualLeaveEntitlement = 0;
    std::optional<double> hourlyRate, overtimeThresholdHours, overtimeMultiplier, overtimeRate;
    std::optional<QString> employmentType;
    QString leaveAccrual = QStringLiteral("regular");
    QString email;
    QString phone;
    DialCode dialCode = defaultDialCode();
    QString nationalNumber;
    QString address;
    bool whatsapp = false;
    std::optional<QString> openingBranch, chosenBranch;

    bool isNew() const { return !opened.has_value(); }

    static EmployeeFormState forNew(const QStringList &roleOptions);
    static EmployeeFormState forExisting(const EmployeeModel &employee, const QStringList &roleOptions,
                                         const std::optional<QString> &branch);

    /// The record a save writes: over `base` (the fresh copy, else the record as opened) for an edit,
    /// a new record otherwise; `holidays` are the ones to write.
    EmployeeModel buildRecord(const std::optional<EmployeeModel> &base, const QList<QDate> &holidaysToWrite) const;
};

namespace EmployeeForm {

inline constexpr const char16_t *otherRole = u"Other";

/// A typed number in the C locale; none when it is not a finite number ("nan", "inf" are not).
std::optional<double> readNumber(const QString &text);
/// The optional real of a field's text: blank gives none, so does text that is not a number.
std::optional<double> parseOptional(const QString &text);
/// "" for none, "12" for 12.0, else the shortest decimal text.
QString fmtOptional(const std::optional<double> &value);
/// Hours with ".0" for whole numbers (37.5 → "37.5", 40 → "40.0").
QString hoursText(double hours);
/// The entitlement's text: empty for 0, whole numbers without decimals.
QString entitlementText(double value);

/// The Min Hrs and Max Hrs checks: blank is fine (20 and 48 are saved); other text is checked like
/// Contract Hrs; Min above Max is refused on Min.
std::pair<std::optional<QString>, std::optional<QString>> validateMinMax(const QString &minText,
                                                                         const QString &maxText);

/// The Start Date check: a start before the date of birth is refused, naming both dates.
std::optional<QString> validateStartDate(const std::optional<QDate> &dateOfBirth,
                                         const std::optional<QDate> &startDate);

/// Adds the day unless the list holds it; keeps the list sorted.
void addHoliday(QList<QDate> &holidays, const QDate &day);
/// Adds every calendar day from `first` to `last` (both included) the list does not hold; sorted.
void addHolidayRange(QList<QDate> &holidays, const QDate &first, const QDate &last);
/// The three-way merge of a save: `fresh` minus what the dialog removed from `opened`, plus what it
/// added, sorted.
QList<QDate> mergeHolidays(const QList<QDate> &dialog, const QList<QDate> &opened, const QList<QDate> &fresh);

/// The calendar date of a stored date-only value.
QDate storedDate(const QDateTime &stored);
QDateTime toStored(const QDate &date);
/// Today on the UK wall clock.
QDate ukToday();

/// A service end date before `today`.
bool isPastLeaver(const EmployeeModel &employee, const QDate &today);
/// "Leaving 3 Mar" / "Left 3 Mar 2026"; none without an end date.
std::optional<QString> leaverBadge(const EmployeeModel &employee, const QDate &today);

/// The duplicate confirmation's text.
QString duplicateText(const DuplicateStaffMatch &match, const QDate &today);

/// "no site", the site's name, or "the site you chose".
QString branchNameFor(const std::optional<QString> &siteId, const QList<SiteModel> &sites);

/// The closing bar of a save that wrote the document: its text and whether it is a warning.
struct SaveReport
{
    QString text;
    bool warning = false;
};
SaveReport saveReport(const QString &name, bool added, bool pushed, bool endDateSet,
                      const std::optional<QString> &moveFailure);

/// The accrual note under Leave Accrual.
QString accrualNote(const QString &leaveAccrual);

/// The link code dialog's validity line.
QString linkCodeValidity(const std::optional<QDateTime> &expiresAt);

/// The one line about the person's WhatsApp: what the record says, then the last message when known.
QString deliveryStatusLine(const std::optional<bool> &hasWhatsapp, const std::optional<QString> &outcome,
                           const std::optional<QDateTime> &createdAt);

/// The staff kept by the search (name contains it, lower-cased, untrimmed) and both filters.
QList<EmployeeModel> applyFilters(const QList<EmployeeModel> &staff, const QString &search,
                                  const std::optional<QString> &status, const std::optional<QString> &group);

/// The print subtitle: "N staff", then " · filtered by " and the filters in force.
QString reportSubtitle(qsizetype count, const QString &search, const std::optional<QString> &status,
                       const std::optional<QString> &group);

/// The four contract statuses and the seven fixed groups.
const QStringList &contractStatuses();
const QStringList &fixedGroups();
/// Employment types (key, label) in their order.
const QList<std::pair<QString, QString>> &employmentTypes();
const QList<std::pair<QString, QString>> &leaveAccruals();

} // namespace EmployeeForm
