/*
 * Checks an organisation's stored documents for gaps and dangling references, clears its leftovers
 * from the old root collections in slices, and deletes its data on request. The integrity check
 * collects employee and client ids first and then tests the legacy rota assignments against them,
 * writing findings into an IntegrityReport. The clean-up handles each root collection separately,
 * so a failure in one does not stop the next. Deletion runs in a fixed order, documents through a
 * cloud function and then logo files. Both reports turn failures into data, whereas deletion
 * raises a failed document step to its caller.
 */
#include "app/services/firestore_service/admin_mixin.h"

#include "app/models/doc_value.h"
#include "app/models/record_error.h"
#include "app/services/app_functions.h"
#include "app/services/logger_service.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/file_storage.h"
#include "platform/cloud/write_batch.h"

#include <QDebug>
#include <QSet>

#include <algorithm>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// Missing, null, or a value whose text form is empty.
bool adminEmployeeNameMissing(const DocMap &data)
{
    // The pointer is null when the key is absent, so that test must come before the value is read.
    const DocValue *name = data.find(u"name"_s);
    return !name || name->isNull() || docTextForm(*name).isEmpty();
}

/// Legacy availability: "unavailableDates" kept without a non-empty "availability" map. An
/// "availability" of another kind is a failure of the check.
bool adminUsesLegacyAvailability(const DocMap &data)
{
    // Leaving early means "availability" is read only for employees that still carry the old key,
    // so a value of the wrong kind goes unnoticed on the others.
    if (!data.contains(u"unavailableDates"_s))
        return false;
    const DocMap *availability = DocReader(data, "employee").optMap(u"availability"_s);
    return !availability || availability->isEmpty();
}

} // namespace

QString IntegrityReport::employeesSection()
{
    return u"Employees"_s;
}
QString IntegrityReport::serviceUsersSection()
{
    return u"ServiceUsers"_s;
}
QString IntegrityReport::organizationSection()
{
    return u"Organization"_s;
}
QString IntegrityReport::legacyRotaSection()
{
    return u"Legacy rota data (pre-migration)"_s;
}

IntegrityReport::IntegrityReport()
{
    // A vector of pairs keeps the sections in this order, which sections() passes on. Creating all
    // four up front lets add() append without ever creating one.
    for (const QString &name : {employeesSection(), serviceUsersSection(), organizationSection(), legacyRotaSection()})
        m_sections.emplace_back(name, QStringList());
}

QStringList IntegrityReport::sections() const
{
    QStringList out;
    for (const auto &section : m_sections)
        out.append(section.first);
    return out;
}

QStringList IntegrityReport::messages(const QString &section) const
{
    for (const auto &s : m_sections)
        if (s.first == section)
            return s.second;
    return {};
}

void IntegrityReport::add(const QString &section, const QString &message)
{
    // A message for a name that is not a section is dropped without an error, so callers should
    // pass the name functions and not literals.
    for (auto &s : m_sections) {
        if (s.first == section) {
            s.second.append(message);
            return;
        }
    }
}

bool IntegrityReport::isClean() const
{
    return std::all_of(m_sections.cbegin(), m_sections.cend(), [](const auto &s) { return s.second.isEmpty(); });
}

int LegacyCleanupReport::deletedTotal() const
{
    int n = 0;
    for (const Collection &c : collections)
        n += c.deleted;
    return n;
}

int LegacyCleanupReport::failedTotal() const
{
    int n = 0;
    for (const Collection &c : collections)
        n += c.failed;
    return n;
}

const QStringList &AdminMixin::legacyRootCollections()
{
    // Built once on first use, so the returned reference stays valid for the rest of the program.
    static const QStringList names = {u"employees"_s, u"locations"_s,     u"priority_configs"_s, u"rota_days"_s,
                                      u"rotas"_s,     u"service_users"_s, u"settings"_s};
    return names;
}

QString AdminMixin::legacyOwnerKey()
{
    return u"orgId"_s;
}

QCoro::Task<IntegrityReport> AdminMixin::verifyDataIntegrity()
{
    IntegrityReport report;
    try {
        const StorePath org = orgDoc();
        const DocumentSnapshot orgSnap = co_await store().getDocument(org);
        // A missing organisation document is recorded and the check goes on, since its
        // subcollections are queried by path and can still hold documents.
        if (!orgSnap.exists)
            report.add(IntegrityReport::organizationSection(), u"Main Organization document is MISSING."_s);

        // Filled here and compared with the rota assignments later, so the employee query has to
        // finish before the rota loop starts. The client ids below work the same way.
        QSet<QString> employeeIds;
        const auto employees = co_await store().runQuery(DocumentQuery(org.child(u"employees"_s)));
        for (const DocumentSnapshot &d : employees) {
            const QString id = d.id();
            employeeIds.insert(id);
            if (adminEmployeeNameMissing(d.data))
                report.add(IntegrityReport::employeesSection(), u"Employee "_s + id + u": Missing Name"_s);
            if (adminUsesLegacyAvailability(d.data))
                report.add(IntegrityReport::employeesSection(),
                           u"Employee "_s + id + u": Usage of legacy 'unavailableDates' detected without new map."_s);
        }

        QSet<QString> clientIds;
        const auto clients = co_await store().runQuery(DocumentQuery(org.child(u"service_users"_s)));
        for (const DocumentSnapshot &d : clients) {
            const QString id = d.id();
            clientIds.insert(id);
            const DocValue *name = d.data.find(u"name"_s);
            // For clients only an absent or null name is reported; an empty text passes, unlike
            // the employee check.
            if (!name || name->isNull())
                report.add(IntegrityReport::serviceUsersSection(), u"Client "_s + id + u": Missing Name"_s);
        }

        // An unset clock falls back to the system time.
        const QDateTime now = integrityClock ? integrityClock() : QDateTime::currentDateTime();
        // 2592000 seconds are 30 days, so noon on 31 January 2026 gives "2026-01-01". In this
        // format text order equals date order, which lets the query below compare it with document
        // ids.
        const QString since = now.toLocalTime().addSecs(-2592000).toString(u"yyyy-MM-dd"_s);
        DocumentQuery days(org.child(u"rota_days"_s));
        // The limit applies after ordering by id, so the check covers the first ten matching
        // documents counted from the start date.
        days.whereDocumentId(DocumentQuery::Op::GreaterThanOrEqual, since).orderByDocumentId().limit(10);
        const auto rotaDays = co_await store().runQuery(days);
        for (const DocumentSnapshot &day : rotaDays) {
            const DocMap *assignments = DocReader(day.data, "rota day").optMap(u"assignments"_s);
            if (!assignments)
                continue;
            for (const auto &[slotKey, staff] : *assignments) {
                // One value that is not text ends the whole check: the exception reaches the
                // handler below, and later slots and days are not examined.
                if (!staff.isString())
                    throw RecordTypeError(u"assignments"_s, u"assignments of rota day "_s + day.id()
                                                                + u" must map slot keys to staff ids"_s);
                const QString staffId = staff.toString();
                if (!employeeIds.contains(staffId))
                    report.add(IntegrityReport::legacyRotaSection(), u"Legacy rota "_s + day.id()
                                                                         + u": orphan assignment \u2014 employee id "_s
                                                                         + staffId + u" does not exist."_s);
                // The client id is the part of the slot key before the first underscore: "c12_am"
                // gives "c12". A key without an underscore yields a single part and is not tested
                // for a client.
                const QStringList parts = slotKey.split(u'_');
                if (parts.size() > 1 && !clientIds.contains(parts.first()))
                    report.add(IntegrityReport::legacyRotaSection(), u"Legacy rota "_s + day.id()
                                                                         + u": orphan assignment \u2014 client id "_s
                                                                         + parts.first() + u" does not exist."_s);
            }
        }
    } catch (...) {
        // Findings gathered before the failure stay in the report, with this message added under
        // the organisation section.
        report.add(IntegrityReport::organizationSection(),
                   u"Critical Error during verification: "_s + errorText(std::current_exception()));
    }
    co_return report;
}

QCoro::Task<LegacyCleanupReport> AdminMixin::cleanupLegacyRootData()
{
    LegacyCleanupReport report;
    // Each run takes one slice per collection, so 120 matching documents in one collection need
    // three runs: 50, 50 and 20.
    for (const QString &name : legacyRootCollections()) {
        LegacyCleanupReport::Collection row;
        row.name = name;
        // Declared outside the try so that the handler can still read it. It stays 0 when the
        // query itself fails, and the row then carries an error but no failed documents.
        std::size_t found = 0;
        try {
            // Root documents are shared by every organisation of the project: only those that name the
            // signed-in organisation as their owner are ever deleted from here.
            DocumentQuery query(StorePath::parse(name));
            query.where(legacyOwnerKey(), DocumentQuery::Op::Equal, DocValue(orgId())).limit(legacyCleanupSlice);
            const auto docs = co_await store().runQuery(query);
            found = docs.size();
            if (!docs.empty()) {
                WriteBatch batch;
                for (const DocumentSnapshot &d : docs)
                    batch.remove(d.path);
                co_await store().commit(batch);
                // Set only after the commit has returned, so a row never counts the same documents
                // as both deleted and failed.
                row.deleted = int(found);
                qDebug().noquote() << u"Cleaned up legacy items from root collection: "_s + name;
            }
        } catch (...) {
            // A batch is all or nothing: every document it held is still there.
            row.failed = int(found);
            row.error = errorText(std::current_exception());
            qDebug().noquote() << u"Could not clean collection "_s + name
                                      + u" (might not exist or permission denied): "_s + row.error;
        }
        // Reached on success, failure and an empty collection alike, so the report has one row per
        // root collection.
        report.collections.push_back(row);
    }
    co_return report;
}

QCoro::Task<QStringList> AdminMixin::deleteOrganizationData()
{
    const auto user = auth().currentUser();
    if (!user || user->uid.isEmpty())
        co_return QStringList();
    // The uid is copied before the first suspension, so the later steps keep using the same
    // account's folder even if the sign-in state changes meanwhile.
    const QString uid = user->uid;
    // The documents go first. Rethrowing here leaves the function before any logo file is touched,
    // so a failed call can be tried again with the files still in place.
    try {
        co_await AppFunctions::call(u"deleteOrganizationFirestoreData"_s, nlohmann::ordered_json(),
                                    CallableFunctions::Result::Object);
    } catch (...) {
        LoggerService::error(u"Delete Org Data Error"_s, std::current_exception());
        throw;
    }

    QStringList left;
    const QString folder = FileStorage::objectName(QStringList{u"organization_logos"_s, uid});
    // Stays empty when listing fails, which skips the removal loop below.
    std::optional<FolderListing> listing;
    try {
        listing = co_await storage().list(folder);
    } catch (...) {
        LoggerService::error(u"Error deleting organization Storage files"_s, std::current_exception());
        // The trailing slash tells a folder that could not be listed from a single file in the
        // answer.
        left.append(folder + u'/');
    }
    if (listing) {
        for (const QString &file : listing->files) {
            // Each file has its own try, so one failed removal is noted and the remaining files
            // are still attempted.
            try {
                co_await storage().remove(file);
            } catch (...) {
                LoggerService::error(u"Error deleting organization Storage files"_s, std::current_exception());
                left.append(file);
            }
        }
    }
    qDebug().noquote() << u"Organization data deleted for "_s + uid;
    // An empty answer means that no listed logo file was left behind; the signed-out case above
    // returns the same.
    co_return left;
}
