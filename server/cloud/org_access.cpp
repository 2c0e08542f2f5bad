/*
 * Grants or refuses access by comparing path text with the caller's uid; nothing is looked up
 * here, so the uid and claims have to come from a token that was already verified.
 */
#include "server/cloud/org_access.h"

namespace backend {

const QStringList &legacyRootCollections()
{
    static const QStringList names = {
        QStringLiteral("employees"), QStringLiteral("locations"), QStringLiteral("priority_configs"),
        QStringLiteral("rota_days"), QStringLiteral("rotas"),     QStringLiteral("service_users"),
        QStringLiteral("settings")};
    return names;
}

CallerKind callerKindOf(const QVariantMap &claims)
{
    return claims.contains(QStringLiteral("staffId")) ? CallerKind::OfficeStaff : CallerKind::OrganisationAccount;
}

PathAccess documentPathAccess(const QStringList &segments, const QString &uid, CallerKind caller)
{
    if (uid.isEmpty() || segments.isEmpty())
        return PathAccess::Denied;
    if (segments.size() >= 2 && segments[0] == QLatin1String("organizations") && segments[1] == uid) {
        // Staff share the organisation's uid and so pass the match above; this test has to come
        // before the Allowed below.
        if (caller == CallerKind::OfficeStaff && segments.size() >= 3 && segments[2] == QLatin1String("private"))
            return PathAccess::Denied;
        return PathAccess::Allowed;
    }
    if (legacyRootCollections().contains(segments[0]))
        return PathAccess::LegacyEmpty;
    return PathAccess::Denied;
}

bool storageNameAllowed(const QString &objectName, const QString &uid)
{
    // The closing slash makes the uid match whole: without it, uid "ab" would also reach
    // "organization_logos/abc/x.png".
    const QString prefix = QStringLiteral("organization_logos/") + uid + QLatin1Char('/');
    return !uid.isEmpty() && objectName.startsWith(prefix);
}

} // namespace backend
