// Where the cloud clients send their requests: the project's identity and one base address per
// service, the real Google hosts by default or a single loopback base for the local back end.
#pragma once

#include <QString>
#include <QUrl>

struct CloudOptions
{
    QString apiKey;
    QString projectId;
    QString storageBucket;

    /// Prefix of "/v1/accounts:..." (real: https://identitytoolkit.googleapis.com).
    QUrl identityToolkitBase{QStringLiteral("https://identitytoolkit.googleapis.com")};
    /// Prefix of "/v1/token" (real: https://securetoken.googleapis.com).
    QUrl secureTokenBase{QStringLiteral("https://securetoken.googleapis.com")};
    /// Prefix of "/v1/projects/{project}/databases/(default)/documents...".
    QUrl firestoreBase{QStringLiteral("https://firestore.googleapis.com")};
    /// Prefix of "/v0/b/{bucket}/o...".
    QUrl storageBase{QStringLiteral("https://firebasestorage.googleapis.com")};
    /// Prefix of "/{functionName}"; empty means https://{region}-{project}.cloudfunctions.net.
    QUrl functionsBase;
    QString functionsRegion = QStringLiteral("us-central1");

    /// The data folder of the local back end these options reach; empty for a cloud project. That back
    /// end sends no mail: its password resets are made on this computer (tavrin-server set-password).
    QString localDataFolder;

    /// How often a live snapshot re-reads its documents, in milliseconds.
    int snapshotIntervalMs = 5000;

    /// Every service under one base (the local back end's emulator-style paths), polling about once a second.
    static CloudOptions loopback(const QUrl &base, const QString &apiKey, const QString &projectId,
                                 const QString &storageBucket);

    /// The address of one callable function.
    QUrl functionUrl(const QString &name) const;

    /// The process-wide options the default clients are built with; set at start-up from the settings.
    static const CloudOptions &active();
    static void setActive(const CloudOptions &options);
};
