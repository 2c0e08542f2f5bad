/*
 * Turns stored document maps into immutable values and, for directors and notification
 * preferences, back into maps. OrganizationModel::fromMap drives the read: one DocReader supplies
 * the plain fields, while the helpers in the anonymous namespace and
 * AdminNotificationPrefs::fromMap take the nested parts. A change never touches an existing
 * object; the copyWith methods build a new one. Currency symbols come from a free function that is
 * given the code.
 */
#include "app/models/organization_model.h"

#include "app/services/core/organisation_field_conversions.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

QList<DirectorModel> organizationReadDirectors(const DocReader &r)
{
    QList<DirectorModel> out;
    const QString key = u"directors"_s;
    if (const DocList *list = r.optList(key)) {
        for (const DocValue &element : *list) {
            // One element of another kind fails the whole read under "directors" instead of being
            // skipped, so no entry is dropped silently.
            if (!element.isMap())
                r.fail(key, "a list of maps");
            out.append(DirectorModel::fromMap(element.toMap()));
        }
    }
    return out;
}

// Anything but a map reads as no break minutes; inside the map, only positive whole minutes are kept.
QMap<QString, int> organizationReadBreakMinutes(const DocReader &r)
{
    QMap<QString, int> out;
    const QString key = u"shiftPatternBreakMinutes"_s;
    const DocValue *stored = r.find(key);
    if (!stored || !stored->isMap())
        return out;
    for (const auto &[patternId, value] : stored->toMap()) {
        // A null entry is passed over like an absent one, whereas a text fails the read; the error
        // carries the map's key, not the pattern id.
        if (value.isNull())
            continue;
        if (!value.isNumber())
            r.fail(key, "a map of numbers");
        const qint64 minutes = value.toInteger();
        // Clamped before the cast, since int cannot hold every qint64: 3000000000 is kept as
        // 2147483647, while 0 and -15 leave the pattern out.
        if (minutes > 0)
            out.insert(patternId, int(qMin<qint64>(minutes, std::numeric_limits<int>::max())));
    }
    return out;
}

} // namespace

DirectorModel::DirectorModel(Fields fields) : m_f(std::move(fields)) {}

DirectorModel DirectorModel::fromMap(const DocMap &data)
{
    const DocReader r(data, "DirectorModel");
    return DirectorModel(Fields{
        .name = r.string(u"name"_s),
        .role = r.string(u"role"_s),
        .photoUrl = r.optString(u"photoUrl"_s),
    });
}

DocMap DirectorModel::toMap() const
{
    return DocMap{
        {u"name"_s, DocValue(m_f.name)},
        {u"role"_s, DocValue(m_f.role)},
        {u"photoUrl"_s, DocValue::fromOptional(m_f.photoUrl)},
    };
}

// The four flags share one type, so a swapped pair of arguments still compiles; fromMap and
// copyWith rely on this order.
AdminNotificationPrefs::AdminNotificationPrefs(bool leaveRequests, bool availability, bool swaps, bool profileEdits)
    : m_leaveRequests(leaveRequests)
    , m_availability(availability)
    , m_swaps(swaps)
    , m_profileEdits(profileEdits)
{
}

AdminNotificationPrefs AdminNotificationPrefs::fromMap(const DocMap &data)
{
    const DocReader r(data, "AdminNotificationPrefs");
    return AdminNotificationPrefs(r.boolean(u"leaveRequests"_s, true), r.boolean(u"availability"_s, true),
                                  r.boolean(u"swaps"_s, true), r.boolean(u"profileEdits"_s, true));
}

DocMap AdminNotificationPrefs::toMap() const
{
    return DocMap{
        {u"leaveRequests"_s, DocValue(m_leaveRequests)},
        {u"availability"_s, DocValue(m_availability)},
        {u"swaps"_s, DocValue(m_swaps)},
        {u"profileEdits"_s, DocValue(m_profileEdits)},
    };
}

AdminNotificationPrefs AdminNotificationPrefs::copyWith(const Changes &c) const
{
    // A set false counts as a change, an unset one does not: with just swaps set to false, the
    // other three flags carry over.
    return AdminNotificationPrefs(c.leaveRequests.value_or(m_leaveRequests), c.availability.value_or(m_availability),
                                  c.swaps.value_or(m_swaps), c.profileEdits.value_or(m_profileEdits));
}

OrganizationModel::OrganizationModel(Fields fields) : m_f(std::move(fields)) {}

OrganizationModel OrganizationModel::empty()
{
    return OrganizationModel(Fields{});
}

OrganizationModel OrganizationModel::fromMap(const DocMap &data, const QString &id)
{
    const DocReader r(data, "OrganizationModel");
    const DocMap *prefs = r.optMap(u"adminNotificationPrefs"_s);
    // The id comes from the caller, not from the data. The fallbacks given here repeat the
    // initialisers in Fields and must change with them, or empty() and the reading of an empty
    // document would differ.
    return OrganizationModel(Fields{
        .id = id,
        .name = r.string(u"name"_s),
        .address = r.string(u"address"_s),
        .field = r.string(u"field"_s),
        .email = r.string(u"email"_s),
        .phone = r.string(u"phone"_s),
        .website = r.string(u"website"_s),
        .logoUrl = r.optString(u"logoUrl"_s),
        .directors = organizationReadDirectors(r),
        .orgCode = r.string(u"orgCode"_s),
        .swapsRequireAdminApproval = r.boolean(u"swapsRequireAdminApproval"_s, true),
        .holidayUnit = r.string(u"holidayUnit"_s, u"days"_s),
        .holidayYearStartMonth = int(r.whole(u"holidayYearStartMonth"_s, 1)),
        .minBookableHours = r.number(u"minBookableHours"_s, 4),
        .holidayCarryOver = r.boolean(u"holidayCarryOver"_s, false),
        .holidayCarryOverCap = r.number(u"holidayCarryOverCap"_s, 0),
        .adminNotificationPrefs = prefs ? AdminNotificationPrefs::fromMap(*prefs) : AdminNotificationPrefs(),
        .currency = r.string(u"currency"_s, u"GBP"_s),
        .defaultHourlyRate = r.optNumber(u"defaultHourlyRate"_s),
        .defaultOvertimeThresholdHours = r.optNumber(u"defaultOvertimeThresholdHours"_s),
        .defaultOvertimeMultiplier = r.optNumber(u"defaultOvertimeMultiplier"_s),
        .defaultOvertimeRate = r.optNumber(u"defaultOvertimeRate"_s),
        .shiftPatternBreakMinutes = organizationReadBreakMinutes(r),
    });
}

OrganizationModel OrganizationModel::copyWith(const QString &logoUrl) const
{
    Fields f = m_f;
    // The parameter is plain text, so the copy has a logo URL set even when that text is empty;
    // this method cannot return it to none.
    f.logoUrl = logoUrl;
    return OrganizationModel(std::move(f));
}

QString OrganizationModel::currencySymbol() const
{
    return ::symbolFor(m_f.currency);
}

QString OrganizationModel::symbolFor(const QString &code)
{
    // Without the leading :: the name would resolve to this very member and recurse without end.
    return ::symbolFor(code);
}
