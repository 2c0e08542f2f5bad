// Who may touch what: an organisation account (uid U) reaches only its own tree of documents and files.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace backend {

enum class PathAccess {
    Allowed,     ///< below organizations/{uid} (the organisation document included)
    LegacyEmpty, ///< a legacy root collection: it exists, is always empty, and refuses writes
    Denied,
};

/// Who is calling: the organisation account itself, or an office-staff member signed in under it (whose
/// tokens carry the organisation's uid with staff claims).
enum class CallerKind { OrganisationAccount, OfficeStaff };

/// Who an ID token's claims name: office-staff sign-ins carry a "staffId" claim, the organisation
/// account's own sign-ins none. The one place every access check tells them apart.
CallerKind callerKindOf(const QVariantMap &claims);

/// `segments`: a document or collection path below the documents root. The organisation's private
/// collection (the seeded admin's one-time password lives there) is the organisation account's alone.
PathAccess documentPathAccess(const QStringList &segments, const QString &uid,
                              CallerKind caller = CallerKind::OrganisationAccount);

/// The legacy root collections, kept only as empty collections.
const QStringList &legacyRootCollections();

/// Object names (and list prefixes) an account may reach: "organization_logos/{uid}/...".
bool storageNameAllowed(const QString &objectName, const QString &uid);

} // namespace backend
