// A staff member as the desktop keeps it in the document store, and the duplicate-identifier check
// run before a staff member is saved.
#pragma once

#include "app/models/worker_checks/asc_wds_record.h"
#include "app/models/doc_value.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

/// Availability cells by month ("yyyy-MM"), each month keyed by "yyyy-MM-dd_patternId" or
/// "Mon_patternId"; true means available.
using AvailabilityGrid = QMap<QString, QMap<QString, bool>>;

/// One staff member (organizations/{orgId}/employees/{id}). Immutable value: copies share one set of fields,
/// so a copy costs a reference count, however many rota slots, proposals and lists hold the same person.
class EmployeeModel
{
public:
    static constexpr qint64 defaultColorValue = 0xFF2196F3;

    /// Every member, with the defaults of a staff member made in memory.
    struct Fields
    {
        QString id{};
        QString name{};
        QString role{};
        double contractHours = 37.5;
        double minHours = 0;
        double maxHours = 48;
        QString contractStatus = QStringLiteral("Active");
        std::optional<QDateTime> serviceEndDate{};
        qint64 colorValue = defaultColorValue; ///< 32-bit ARGB
        std::optional<QDateTime> dateOfBirth{};
        std::optional<QDateTime> startDate{};
        QString placeOfService{};
        AvailabilityGrid availability{};
        QMap<QString, bool> availabilityLockOverrides{};
        QStringList assignedGroups{};
        QList<QDateTime> holidays{};
        bool isGeneralTeamLeader = false;
        QString username{};
        QStringList fcmTokens{}; ///< push-notification tokens
        double annualLeaveEntitlement = 0;
        double holidayTaken = 0;                       ///< kept outside the desktop; never written
        std::optional<QDateTime> ostrailLinkedAt{};    ///< never written
        double holidayCarriedOver = 0;                 ///< never written
        std::optional<QDateTime> holidayYearResetAt{}; ///< never written
        std::optional<double> hourlyRate{};            ///< pounds
        std::optional<double> overtimeThresholdHours{};
        std::optional<double> overtimeMultiplier{};
        std::optional<double> overtimeRate{}; ///< pounds
        std::optional<QString> employmentType{};
        std::optional<QString> workerLeaveType{};
        std::optional<QString> email{};
        std::optional<QString> phone{};
        std::optional<QString> address{};
        std::optional<bool> whatsappNotificationsEnabledByAdmin{};
        std::optional<bool> hasWhatsapp{};
        AscWdsRecord ascWds{};
    };

    /// The values `copyWith` can replace; a member left empty keeps the current value. A set clear
    /// flag removes its member and wins over a value given for it.
    struct Changes
    {
        std::optional<QString> address{};
        std::optional<double> annualLeaveEntitlement{};
        std::optional<AscWdsRecord> ascWds{};
        std::optional<QStringList> assignedGroups{};
        std::optional<AvailabilityGrid> availability{};
        std::optional<double> contractHours{};
        std::optional<QString> contractStatus{};
        std::optional<QDateTime> dateOfBirth{};
        std::optional<QString> email{};
        std::optional<QString> employmentType{};
        std::optional<QList<QDateTime>> holidays{};
        std::optional<double> hourlyRate{};
        std::optional<QString> id{};
        std::optional<bool> isGeneralTeamLeader{};
        std::optional<double> maxHours{};
        std::optional<double> minHours{};
        std::optional<QString> name{};
        std::optional<double> overtimeMultiplier{};
        std::optional<double> overtimeRate{};
        std::optional<double> overtimeThresholdHours{};
        std::optional<QString> phone{};
        std::optional<QString> placeOfService{};
        std::optional<QString> role{};
        std::optional<QDateTime> serviceEndDate{};
        std::optional<QDateTime> startDate{};
        std::optional<QString> username{};
        std::optional<bool> whatsappNotificationsEnabledByAdmin{};
        std::optional<QString> workerLeaveType{};
        bool clearServiceEndDate = false;
        bool clearHourlyRate = false;
        bool clearOvertimeThresholdHours = false;
        bool clearOvertimeMultiplier = false;
        bool clearOvertimeRate = false;
    };

    /// A staff member made in memory: every other member takes its default.
    EmployeeModel(QString id, QString name, QString role, double contractHours);
    explicit EmployeeModel(Fields fields);
    // Copying is all a move could do: a moved-from staff member stays whole.
    EmployeeModel(const EmployeeModel &) noexcept = default;
    EmployeeModel &operator=(const EmployeeModel &) noexcept = default;

    /// Reads a stored document; `id` is the last segment of `path` (a bare id is its own last segment).
    /// Throws RecordTypeError naming the key when a field has the wrong type.
    static EmployeeModel fromSnapshot(const DocMap &data, const QString &path);
    static EmployeeModel fromMap(const DocMap &data, const QString &id);

    /// The document body: 31 keys in the stored order, absent optionals as explicit nulls; never the
    /// id or the values kept outside the desktop.
    DocMap toMap() const;
    /// The body of the staff-creation callable: `toMap` with the three dates and the holidays as local
    /// ISO 8601 texts (milliseconds, no zone designator).
    DocMap toCallableMap() const;

    EmployeeModel copyWith(const Changes &changes) const;

    const Fields &fields() const { return *m_f; }
    const QString &id() const { return m_f->id; }
    const QString &name() const { return m_f->name; }
    const QString &role() const { return m_f->role; }
    double contractHours() const { return m_f->contractHours; }
    double minHours() const { return m_f->minHours; }
    double maxHours() const { return m_f->maxHours; }
    const QString &contractStatus() const { return m_f->contractStatus; }
    const std::optional<QDateTime> &serviceEndDate() const { return m_f->serviceEndDate; }
    qint64 colorValue() const { return m_f->colorValue; }
    const std::optional<QDateTime> &dateOfBirth() const { return m_f->dateOfBirth; }
    const std::optional<QDateTime> &startDate() const { return m_f->startDate; }
    const QString &placeOfService() const { return m_f->placeOfService; }
    const AvailabilityGrid &availability() const { return m_f->availability; }
    const QMap<QString, bool> &availabilityLockOverrides() const { return m_f->availabilityLockOverrides; }
    const QStringList &assignedGroups() const { return m_f->assignedGroups; }
    const QList<QDateTime> &holidays() const { return m_f->holidays; }
    bool isGeneralTeamLeader() const { return m_f->isGeneralTeamLeader; }
    const QString &username() const { return m_f->username; }
    const QStringList &fcmTokens() const { return m_f->fcmTokens; }
    double annualLeaveEntitlement() const { return m_f->annualLeaveEntitlement; }
    double holidayTaken() const { return m_f->holidayTaken; }
    const std::optional<QDateTime> &ostrailLinkedAt() const { return m_f->ostrailLinkedAt; }
    double holidayCarriedOver() const { return m_f->holidayCarriedOver; }
    const std::optional<QDateTime> &holidayYearResetAt() const { return m_f->holidayYearResetAt; }
    const std::optional<double> &hourlyRate() const { return m_f->hourlyRate; }
    const std::optional<double> &overtimeThresholdHours() const { return m_f->overtimeThresholdHours; }
    const std::optional<double> &overtimeMultiplier() const { return m_f->overtimeMultiplier; }
    const std::optional<double> &overtimeRate() const { return m_f->overtimeRate; }
    const std::optional<QString> &employmentType() const { return m_f->employmentType; }
    const std::optional<QString> &workerLeaveType() const { return m_f->workerLeaveType; }
    const std::optional<QString> &email() const { return m_f->email; }
    const std::optional<QString> &phone() const { return m_f->phone; }
    const std::optional<QString> &address() const { return m_f->address; }
    const std::optional<bool> &whatsappNotificationsEnabledByAdmin() const
    {
        return m_f->whatsappNotificationsEnabledByAdmin;
    }
    const std::optional<bool> &hasWhatsapp() const { return m_f->hasWhatsapp; }
    const AscWdsRecord &ascWds() const { return m_f->ascWds; }

private:
    std::shared_ptr<const Fields> m_f;
};

/// The identifier on which a typed staff detail matched a stored staff member.
enum class DuplicateStaffField { email, phone };

/// "email address" or "mobile number".
QString duplicateStaffFieldPhrase(DuplicateStaffField field);

/// A stored staff member whose email or phone matches the one typed.
struct DuplicateStaffMatch
{
    EmployeeModel employee;
    DuplicateStaffField field;
    QString value; ///< the member's stored value of the field, trimmed
};

/// Trimmed and lower-cased; none when nothing is left.
std::optional<QString> normaliseStaffEmailForMatch(const std::optional<QString> &email);
/// The digits 0-9 only, at most the last 9 of them; none when there are no digits.
std::optional<QString> normaliseStaffPhoneForMatch(const std::optional<QString> &phone);

/// The first member of `staff` (skipping `editingId` when not empty) whose email or phone matches the
/// typed ones after normalising; none when nothing matches or both typed values are blank.
std::optional<DuplicateStaffMatch> findDuplicateStaffByIdentifier(const std::optional<QString> &email,
                                                                  const std::optional<QString> &phone,
                                                                  const QString &editingId,
                                                                  const QList<EmployeeModel> &staff);
