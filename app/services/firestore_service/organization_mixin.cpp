/*
 * Reads and updates the organisation document, uploads its logo, and handles two best-effort jobs
 * around it. The one-shot fetch and the live stream share organizationFromSnapshot, so both treat
 * empty documents and logo addresses alike. Fetching, field updates and the upload let errors
 * reach the caller, the upload after logging and rewording them. The credentials read and the push
 * cleanup write a debug line instead and finish normally.
 */
#include "app/services/firestore_service/organization_mixin.h"

#include "app/models/bootstrap_credentials.h"
#include "app/models/doc_value.h"
#include "app/models/organization_model.h"
#include "app/services/app_functions.h"
#include "app/services/logger_service.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/file_storage.h"

#include <QDateTime>
#include <QDebug>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// The document as stored, but with a logo address of the local back end's earlier start (or of the
/// local back end an organisation moved away from) pointed at the file storage in use now.
OrganizationModel organizationFromSnapshot(const DocumentSnapshot &snapshot, const FileStorage &files)
{
    // An organisation without a document, or with an empty one, reads as the empty model rather
    // than an error.
    if (!snapshot.exists || snapshot.data.isEmpty())
        return OrganizationModel::empty();
    OrganizationModel org = OrganizationModel::fromMap(snapshot.data, snapshot.id());
    if (org.logoUrl() && !org.logoUrl()->isEmpty()) {
        const QUrl current = files.currentDownloadUrl(QUrl(*org.logoUrl()));
        const QString text = current.toString(QUrl::FullyEncoded);
        // The new address goes into the returned model; nothing is written back here. An invalid
        // result keeps the stored address.
        if (current.isValid() && text != *org.logoUrl())
            org = org.copyWith(text);
    }
    return org;
}

} // namespace

QCoro::Task<OrganizationModel> OrganizationMixin::fetchOrganization()
{
    const DocumentSnapshot snapshot = co_await store().getDocument(orgDoc(), readTimeoutMs);
    co_return organizationFromSnapshot(snapshot, storage());
}

StoreValueStream<OrganizationModel> *OrganizationMixin::getOrganizationStream(QObject *owner)
{
    const StorePath path = orgDoc();
    auto *stream = new StoreValueStream<OrganizationModel>(owner);
    // The mapping holds the storage by pointer, not this service, so the storage must outlive the
    // stream.
    const FileStorage *files = &storage();
    stream->followDocument(store().watchDocument(path, stream), [files](const DocumentSnapshot &snapshot) {
        return organizationFromSnapshot(snapshot, *files);
    });
    return stream;
}

QCoro::Task<void> OrganizationMixin::updateOrganizationFields(DocMap fields)
{
    co_await store().mergeDocument(orgDoc(), fields);
}

QCoro::Task<QString> OrganizationMixin::uploadOrganizationLogo(QByteArray jpeg)
{
    std::exception_ptr failure;
    try {
        // The millisecond time names the file, e.g. logo_1700000000000.jpg, so a later upload gets
        // its own object name instead of reusing the earlier one. logoClock, when set, supplies
        // the time.
        const qint64 now = logoClock ? logoClock() : QDateTime::currentMSecsSinceEpoch();
        const QString fileName = u"logo_"_s + QString::number(now) + u".jpg"_s;
        const QString name = FileStorage::objectName({u"organization_logos"_s, orgId(), fileName});
        const StoredFile stored = co_await storage().upload(name, jpeg, u"image/jpeg"_s);
        // Uses the name the storage reported, or the requested one when it reported none.
        const QUrl url = co_await storage().downloadUrl(stored.name.isEmpty() ? name : stored.name);
        co_return url.toString();
    } catch (...) {
        // Success returns inside the try, so the code after the block handles failures alone,
        // being signed out included.
        failure = std::current_exception();
    }
    LoggerService::error(u"Logo upload error"_s, failure);
    const QString text = errorText(failure);
    // Decided by the failure's text, so it depends on errorText() keeping the code in it.
    if (text.contains(u"object-not-found"_s))
        throw StoreOperationError(
            u"Storage item not found immediately after upload. This usually indicates a storage bucket "
            "permission or propagation issue. Please ensure 'Storage' is enabled in Firebase Console and rules "
            "allow writing."_s);
    throw StoreOperationError(u"Failed to upload logo: "_s + text);
}

QCoro::Task<std::optional<BootstrapCredentials>> OrganizationMixin::fetchBootstrapCredentials()
{
    // Failures in here end as none, so callers can't tell a refused read from a password that is
    // no longer stored.
    try {
        const StorePath org = orgDoc();
        const DocumentSnapshot boot = co_await store().getDocument(org.child(u"private"_s).child(u"bootstrap"_s));
        if (!boot.exists || boot.data.isEmpty())
            co_return std::nullopt;
        const DocReader r(boot.data, "bootstrap");
        const QString password = r.string(u"seededAdminPassword"_s);
        // Checked before the second read, so without a password the organisation document is not
        // fetched.
        if (password.isEmpty())
            co_return std::nullopt;
        const std::optional<QString> username = r.optString(u"seededAdminUsername"_s);
        const DocumentSnapshot orgSnap = co_await store().getDocument(org);
        std::optional<QString> code;
        // The code is optional: without it the credentials still come back, with an empty code. A
        // failed read of this document, by contrast, drops them and yields none.
        if (orgSnap.exists && !orgSnap.data.isEmpty())
            code = DocReader(orgSnap.data, "organization").optString(u"orgCode"_s);
        co_return BootstrapCredentials{username.value_or(u"admin"_s), password, code.value_or(QString())};
    } catch (...) {
        // The error alone: the password never reaches a log.
        qDebug().noquote() << u"FirestoreService: fetchBootstrapCredentials failed (expected for any non-owner "
                              "session, and for any org whose seeded password has already been changed): "_s
                                  + errorText(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<void> OrganizationMixin::cleanupOrphanedStaffPushDocs(QString staffId, QString username)
{
    try {
        nlohmann::ordered_json data;
        // Resolved inside the try, so being signed out is logged like a failed call and the caller
        // sees a normal finish.
        data["orgId"] = callableOrgId().toStdString();
        data["staffId"] = staffId.toStdString();
        data["username"] = username.toStdString();
        co_await AppFunctions::call(u"cleanupOrphanedStaffPushDocs"_s, data, CallableFunctions::Result::Anything);
    } catch (...) {
        qDebug().noquote() << u"FirestoreService: cleanupOrphanedStaffPushDocs failed for staffId="_s + staffId
                                  + u": "_s + errorText(std::current_exception());
    }
}
