// The organisation document of the document store (organizations/{orgId}) with its directors and the
// admin notification preferences.
#pragma once

#include "app/models/doc_value.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

/// One director shown on the organisation profile. Immutable value.
class DirectorModel
{
public:
    struct Fields
    {
        QString name{};
        QString role{};
        std::optional<QString> photoUrl{};
    };

    explicit DirectorModel(Fields fields);

    /// Missing or null texts read as empty; throws RecordTypeError naming the key for another type.
    static DirectorModel fromMap(const DocMap &data);
    /// "name", "role", "photoUrl" (null when none).
    DocMap toMap() const;

    const QString &name() const { return m_f.name; }
    const QString &role() const { return m_f.role; }
    const std::optional<QString> &photoUrl() const { return m_f.photoUrl; }

private:
    Fields m_f;
};

/// Which admin notifications the organisation wants; each is on unless stored false.
class AdminNotificationPrefs
{
public:
    struct Changes
    {
        std::optional<bool> leaveRequests{};
        std::optional<bool> availability{};
        std::optional<bool> swaps{};
        std::optional<bool> profileEdits{};
    };

    AdminNotificationPrefs() = default; ///< all four on
    AdminNotificationPrefs(bool leaveRequests, bool availability, bool swaps, bool profileEdits);

    /// A missing or null key reads as true; throws RecordTypeError naming the key for a non-flag.
    static AdminNotificationPrefs fromMap(const DocMap &data);
    /// The four keys in the order leaveRequests, availability, swaps, profileEdits.
    DocMap toMap() const;
    AdminNotificationPrefs copyWith(const Changes &changes) const;

    bool leaveRequests() const { return m_leaveRequests; }
    bool availability() const { return m_availability; }
    bool swaps() const { return m_swaps; }
    bool profileEdits() const { return m_profileEdits; }

    bool operator==(const AdminNotificationPrefs &other) const = default;

private:
    bool m_leaveRequests = true;
    bool m_availability = true;
    bool m_swaps = true;
    bool m_profileEdits = true;
};

/// The organisation document: contact details, logo, directors, leave settings, pay defaults, admin
/// notification preferences and the break minutes of shift patterns. Immutable value. Distinct from
/// the organisation profile the rota server keeps.
class OrganizationModel
{
public:
    /// Every field with the defaults of a document that lacks it.
    struct Fields
    {
        QString id{};
        QString name{};
        QString address{};
        QString field{}; ///< the sector's wire value, such as "care"
        QString email{};
        QString phone{};
        QString website{};
        std::optional<QString> logoUrl{};
        QList<DirectorModel> directors{};
        QString orgCode{}; ///< the code office staff type at sign-in
        bool swapsRequireAdminApproval = true;
        QString holidayUnit = QStringLiteral("days");
        int holidayYearStartMonth = 1; ///< 1 for January
        double minBookableHours = 4;
        bool holidayCarryOver = false;
        double holidayCarryOverCap = 0;
        AdminNotificationPrefs adminNotificationPrefs{};
        QString currency = QStringLiteral("GBP");
        std::optional<double> defaultHourlyRate{};
        std::optional<double> defaultOvertimeThresholdHours{};
        std::optional<double> defaultOvertimeMultiplier{};
        std::optional<double> defaultOvertimeRate{};
        QMap<QString, int> shiftPatternBreakMinutes{}; ///< shift pattern id -> break minutes (> 0)
    };

    explicit OrganizationModel(Fields fields);

    /// The organisation with every default and an empty id.
    static OrganizationModel empty();
    /// Reads the document; throws RecordTypeError naming the key when a field has the wrong type.
    static OrganizationModel fromMap(const DocMap &data, const QString &id);

    /// A copy with a new logo URL; every other field kept.
    OrganizationModel copyWith(const QString &logoUrl) const;

    /// The symbol of `currency`, or the code itself when it has none.
    QString currencySymbol() const;
    /// The symbol of any currency code, or the code itself when it has none.
    static QString symbolFor(const QString &code);

    const Fields &fields() const { return m_f; }
    const QString &id() const { return m_f.id; }
    const QString &name() const { return m_f.name; }
    const QString &address() const { return m_f.address; }
    const QString &field() const { return m_f.field; }
    const QString &email() const { return m_f.email; }
    const QString &phone() const { return m_f.phone; }
    const QString &website() const { return m_f.website; }
    const std::optional<QString> &logoUrl() const { return m_f.logoUrl; }
    const QList<DirectorModel> &directors() const { return m_f.directors; }
    const QString &orgCode() const { return m_f.orgCode; }
    bool swapsRequireAdminApproval() const { return m_f.swapsRequireAdminApproval; }
    const QString &holidayUnit() const { return m_f.holidayUnit; }
    int holidayYearStartMonth() const { return m_f.holidayYearStartMonth; }
    double minBookableHours() const { return m_f.minBookableHours; }
    bool holidayCarryOver() const { return m_f.holidayCarryOver; }
    double holidayCarryOverCap() const { return m_f.holidayCarryOverCap; }
    const AdminNotificationPrefs &adminNotificationPrefs() const { return m_f.adminNotificationPrefs; }
    const QString &currency() const { return m_f.currency; }
    const std::optional<double> &defaultHourlyRate() const { return m_f.defaultHourlyRate; }
    const std::optional<double> &defaultOvertimeThresholdHours() const { return m_f.defaultOvertimeThresholdHours; }
    const std::optional<double> &defaultOvertimeMultiplier() const { return m_f.defaultOvertimeMultiplier; }
    const std::optional<double> &defaultOvertimeRate() const { return m_f.defaultOvertimeRate; }
    const QMap<QString, int> &shiftPatternBreakMinutes() const { return m_f.shiftPatternBreakMinutes; }

private:
    Fields m_f;
};
