/*
 * Holds the one active set of service addresses and derives others from it. loopback() hangs the
 * services under a single base, and functionUrl() uses the functions base when there is one,
 * otherwise a host made from region and project.
 */
#include "platform/cloud/cloud_options.h"

namespace {

CloudOptions &cloudOptionsActive()
{
    static CloudOptions options;
    return options;
}

// `path` must be encoded already and start with "/", since none is added here.
QUrl cloudOptionsJoin(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString prefix = url.path(QUrl::FullyEncoded);
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    url.setPath(prefix + path, QUrl::StrictMode);
    return url;
}

} // namespace

CloudOptions CloudOptions::loopback(const QUrl &base, const QString &apiKey, const QString &projectId,
                                    const QString &storageBucket)
{
    CloudOptions o;
    o.apiKey = apiKey;
    o.projectId = projectId;
    o.storageBucket = storageBucket;
    o.identityToolkitBase = cloudOptionsJoin(base, QStringLiteral("/identitytoolkit.googleapis.com"));
    o.secureTokenBase = cloudOptionsJoin(base, QStringLiteral("/securetoken.googleapis.com"));
    // These two get the bare base, without a host name in the path as the accounts and token
    // services have.
    o.firestoreBase = base;
    o.storageBase = base;
    // Project "demo" and the default region give the path "/demo/us-central1", to which
    // functionUrl("ping") adds "/ping".
    o.functionsBase = cloudOptionsJoin(base, QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(projectId))
                                                 + QLatin1Char('/')
                                                 + QString::fromLatin1(QUrl::toPercentEncoding(o.functionsRegion)));
    o.snapshotIntervalMs = 1000;
    return o;
}

QUrl CloudOptions::functionUrl(const QString &name) const
{
    const QString segment = QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(name));
    if (!functionsBase.isEmpty())
        return cloudOptionsJoin(functionsBase, segment);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(functionsRegion + QLatin1Char('-') + projectId + QStringLiteral(".cloudfunctions.net"));
    url.setPath(segment, QUrl::StrictMode);
    return url;
}

const CloudOptions &CloudOptions::active()
{
    return cloudOptionsActive();
}

void CloudOptions::setActive(const CloudOptions &options)
{
    // Overwrites the object in place: references from active() see the new values, copies made
    // earlier do not.
    cloudOptionsActive() = options;
}
