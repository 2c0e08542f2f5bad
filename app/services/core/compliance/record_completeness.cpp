/*
 * Measures how much of the expected paperwork each worker has on file. The records, documents and
 * right-to-work checks are first indexed by worker, then each item of the sector's measurable
 * regime packs is decided as present, missing or not applicable. Scores and totals are not stored:
 * they are counted from those outcomes whenever they are asked for, so they follow any change to
 * the lists. The organisation-wide measure also leaves out leavers, sorts the rest and lists the
 * regimes it could not assess.
 */
#include "app/services/core/compliance/record_completeness.h"

#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/core/worker_checks/right_to_work_scope.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

/// What one worker has on file, gathered once.
struct FileOnRecord
{
    // Sets rather than counts: two references on file satisfy an item no more than one does.
    QSet<QString> documentTypes;
    QSet<QString> recordKinds;
    bool rightToWorkEstablished = false;
};

/// The inputs indexed by worker, so each worker is looked up rather than every list rescanned.
struct FilesByWorker
{
    QHash<QString, FileOnRecord> files;

    FilesByWorker(const QList<ComplianceRecordModel> &records, const QList<DocumentModel> &documents,
                  const QList<RightToWorkCheckModel> &checks, const RecordCompleteness::OwnerIdMap &ownerToEmployee)
    {
        // Remembers each translated owner id, so the caller's function runs once per distinct
        // owner however many documents that owner has.
        QHash<QString, QString> ownerCache;
        for (const DocumentModel &document : documents) {
            // Only undeleted documents owned by staff count towards a worker's file.
            if (document.ownerType != u"staff"_s || document.deletedAt)
                continue;
            QString owner = document.ownerId;
            // Without a translating function the owner id is used unchanged, which matches a
            // worker only if both already use the same kind of id.
            if (ownerToEmployee) {
                auto cached = ownerCache.constFind(owner);
                if (cached == ownerCache.cend())
                    cached = ownerCache.insert(owner, ownerToEmployee(owner));
                owner = *cached;
            }
            files[owner].documentTypes.insert(document.docType);
        }
        for (const ComplianceRecordModel &record : records)
            files[record.staffId()].recordKinds.insert(record.type().wire());
        // One check that is not withdrawn and establishes the excuse is enough. The flag is never
        // set back, so the order of the checks does not matter.
        for (const RightToWorkCheckModel &check : checks)
            if (!check.withdrawnAt && check.statutoryExcuseEstablished)
                files[check.staffId].rightToWorkEstablished = true;
    }

    const FileOnRecord &of(const QString &employeeId) const
    {
        // A worker with nothing filed gets this shared empty record. It is static because the
        // function returns a reference, which must outlive the call.
        static const FileOnRecord none;
        const auto it = files.constFind(employeeId);
        return it == files.cend() ? none : *it;
    }
};

bool completenessFilled(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

// Decides the right-to-work item in two stages: whether the duty reaches this employment type
// today, and only then whether a check is on file. A blank or unknown type gives notApplicable, so
// the gap is not counted here as well; a blank type already shows as missing under
// general.employment_type.
CompletenessOutcome completenessRightToWork(const EmployeeModel &employee, const FileOnRecord &file, const QDate &today)
{
    const QString type = employee.employmentType().value_or(QString()).trimmed();
    if (type.isEmpty())
        return CompletenessOutcome::notApplicable;
    try {
        if (!RightToWorkScope::workerInScope(type, today, std::nullopt, std::nullopt))
            return CompletenessOutcome::notApplicable;
    } catch (const UnknownEmploymentTypeError &) {
        return CompletenessOutcome::notApplicable;
    }
    return file.rightToWorkEstablished ? CompletenessOutcome::present : CompletenessOutcome::missing;
}

// Maps an item id to the rule that decides it. The ids must match those in the regime table
// exactly: an id with no rule here falls through to notApplicable, which drops the item from both
// sides of the score instead of showing it as missing. An item added to the table therefore needs
// a branch here before it can count.
CompletenessOutcome completenessEvaluate(const RegimeRecordItem &item, const EmployeeModel &employee,
                                         const FileOnRecord &file, const QDate &today)
{
    const auto has = [&](const char *docType) { return file.documentTypes.contains(QLatin1String(docType)); };
    const auto outcome = [](bool present) {
        return present ? CompletenessOutcome::present : CompletenessOutcome::missing;
    };
    const QString &id = item.id;
    if (id == u"general.date_of_birth"_s)
        return outcome(employee.dateOfBirth().has_value());
    // Either channel is enough, and text made only of spaces counts as empty.
    if (id == u"general.contact"_s)
        return outcome(completenessFilled(employee.email()) || completenessFilled(employee.phone()));
    if (id == u"general.home_address"_s)
        return outcome(completenessFilled(employee.address()));
    if (id == u"general.employment_type"_s)
        return outcome(completenessFilled(employee.employmentType()));
    if (id == u"general.written_statement"_s)
        return outcome(has("contract"));
    if (id == u"general.right_to_work"_s)
        return completenessRightToWork(employee, file, today);
    if (id == u"care.proof_of_identity"_s)
        return outcome(has("proof_of_identity"));
    // Two sources satisfy this item: a compliance record of the DBS kind or a certificate
    // document.
    if (id == u"care.dbs"_s)
        return outcome(file.recordKinds.contains(ComplianceRecordType::dbs().wire()) || has("dbs_certificate"));
    if (id == u"care.employment_history"_s)
        return outcome(has("employment_history"));
    if (id == u"care.references"_s)
        return outcome(has("reference"));
    if (id == u"care.qualifications"_s)
        return outcome(has("qualification"));
    if (id == u"care.health_declaration"_s)
        return outcome(has("health_declaration"));
    return CompletenessOutcome::notApplicable;
}

// Keeps the order of the packs and of their items, which later sets the order of the missing
// labels.
StaffCompleteness completenessMeasure(const EmployeeModel &employee, const FileOnRecord &file,
                                      const QList<RegimePack> &packs, const QDate &today)
{
    StaffCompleteness out{employee.id(), employee.name(), {}};
    for (const RegimePack &pack : packs) {
        RegimeCompleteness regime{pack.label, {}};
        for (const RegimeRecordItem &item : pack.recordItems)
            regime.items.append(
                {item.label, completenessEvaluate(item, employee, file, today), item.recordableInThisApp});
        out.regimes.append(std::move(regime));
    }
    return out;
}

// Adds up one count over a list, with the count passed as a pointer to a const member function.
// The worker and organisation totals both use it, so items are pooled: one worker with 1 of 1 and
// another with 1 of 3 give 2 of 4, a score of 50, not the mean of their two scores.
template<typename List>
int completenessSum(const List &list, int (List::value_type::*count)() const)
{
    int total = 0;
    for (const auto &element : list)
        total += (element.*count)();
    return total;
}

} // namespace

// Multiplying by 100.0 keeps the division out of integers: 5 of 8 is 62.5 and gives 63. Rounding
// can reach 100 too early, as 199 of 200 is 99.5 and gives 100, so completeness is decided by
// comparing the counts and not by this figure.
std::optional<int> CompletenessArithmetic::score(int present, int applicable)
{
    if (applicable == 0)
        return std::nullopt;
    return static_cast<int>(std::lround(present * 100.0 / applicable));
}

int RegimeCompleteness::presentCount() const
{
    return static_cast<int>(std::count_if(items.cbegin(), items.cend(), [](const CompletenessItem &i) {
        return i.outcome == CompletenessOutcome::present;
    }));
}

// Present and missing items both count, so this is the denominator of the score.
int RegimeCompleteness::applicableCount() const
{
    return static_cast<int>(std::count_if(items.cbegin(), items.cend(), [](const CompletenessItem &i) {
        return i.outcome != CompletenessOutcome::notApplicable;
    }));
}

int StaffCompleteness::presentCount() const
{
    return completenessSum(regimes, &RegimeCompleteness::presentCount);
}

int StaffCompleteness::applicableCount() const
{
    return completenessSum(regimes, &RegimeCompleteness::applicableCount);
}

QStringList StaffCompleteness::missingLabels() const
{
    QStringList out;
    for (const RegimeCompleteness &regime : regimes)
        for (const CompletenessItem &item : regime.items)
            if (item.outcome == CompletenessOutcome::missing)
                out.append(item.label);
    return out;
}

int OrganisationCompleteness::presentCount() const
{
    return completenessSum(staff, &StaffCompleteness::presentCount);
}

int OrganisationCompleteness::applicableCount() const
{
    return completenessSum(staff, &StaffCompleteness::applicableCount);
}

// A worker with no applicable items is not complete, so they are listed here even though they have
// no missing labels.
QList<StaffCompleteness> OrganisationCompleteness::incompleteStaff() const
{
    QList<StaffCompleteness> out;
    for (const StaffCompleteness &worker : staff)
        if (!worker.isComplete())
            out.append(worker);
    return out;
}

int OrganisationCompleteness::completeStaffCount() const
{
    return static_cast<int>(
        std::count_if(staff.cbegin(), staff.cend(), [](const StaffCompleteness &w) { return w.isComplete(); }));
}

QList<QPair<QString, int>> OrganisationCompleteness::missingCountByLabel() const
{
    QList<QPair<QString, int>> out;
    // Holds where each label sits in the result, so a repeat raises the existing entry and the
    // first-seen order survives. If one worker lacks Date of birth and Home address and the next
    // lacks Home address, the result is Date of birth 1, Home address 2.
    QHash<QString, qsizetype> position;
    for (const StaffCompleteness &worker : staff) {
        for (const QString &label : worker.missingLabels()) {
            const auto it = position.constFind(label);
            if (it == position.cend()) {
                position.insert(label, out.size());
                out.append({label, 1});
            } else {
                ++out[*it].second;
            }
        }
    }
    return out;
}

void RecordCompleteness::sortLeastCompleteFirst(QList<StaffCompleteness> &staff)
{
    // Each score worked out once; a stable sort keeps the given order among equal scores.
    QList<std::pair<int, StaffCompleteness>> ranked;
    ranked.reserve(staff.size());
    for (StaffCompleteness &worker : staff)
        ranked.append({worker.score().value_or(101), std::move(worker)});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // The list holds only moved-from workers by now, so it is emptied before being refilled in
    // rank order.
    staff.clear();
    for (auto &[rank, worker] : ranked)
        staff.append(std::move(worker));
}

bool RecordCompleteness::isLeaver(const EmployeeModel &employee, const QDate &today)
{
    if (employee.contractStatus().trimmed().toLower() == u"expired"_s)
        return true;
    // The comparison is strict, so someone whose service ends today is still measured today and
    // becomes a leaver tomorrow.
    return employee.serviceEndDate() && employee.serviceEndDate()->date() < today;
}

OrganisationCompleteness
RecordCompleteness::forOrganisation(const QDateTime &asOf, const QList<ComplianceRecordModel> &complianceRecords,
                                    const QList<DocumentModel> &documents, const QList<EmployeeModel> &employees,
                                    const QList<RightToWorkCheckModel> &rightToWorkChecks, OrganisationSector sector,
                                    const OwnerIdMap &documentOwnerToEmployeeId)
{
    // The date is taken as the given time carries it, with no conversion to local time, so the
    // caller's choice of time zone decides which day is today.
    const QDate today = asOf.date();
    // The index and the packs are prepared once and shared by every worker in the loop below.
    const FilesByWorker files(complianceRecords, documents, rightToWorkChecks, documentOwnerToEmployeeId);
    const QList<RegimePack> packs = RegimePacks::assessableForSector(sector);

    OrganisationCompleteness out;
    for (const EmployeeModel &employee : employees)
        if (!isLeaver(employee, today))
            out.staff.append(completenessMeasure(employee, files.of(employee.id()), packs, today));

    sortLeastCompleteFirst(out.staff);

    // This goes back to the full sector list, because the packs used for measuring have already
    // lost the ones that cannot be assessed.
    for (const RegimePack &pack : RegimePacks::forSector(sector))
        if (!pack.assessableInThisApp)
            out.regimesNotAssessed.append(pack);
    // Each employee was either measured or skipped as a leaver, so the difference is exactly the
    // number of leavers.
    out.leaversExcluded = static_cast<int>(employees.size() - out.staff.size());
    return out;
}

// Uses the same measure as the organisation-wide run but does not test for leavers, so a former
// worker still gets a result. It indexes the whole of the given lists on each call, which makes
// forOrganisation the better choice for many workers.
StaffCompleteness RecordCompleteness::forStaff(const QDateTime &asOf,
                                               const QList<ComplianceRecordModel> &complianceRecords,
                                               const QList<DocumentModel> &documents, const EmployeeModel &employee,
                                               const QList<RightToWorkCheckModel> &rightToWorkChecks,
                                               OrganisationSector sector, const OwnerIdMap &documentOwnerToEmployeeId)
{
    const FilesByWorker files(complianceRecords, documents, rightToWorkChecks, documentOwnerToEmployeeId);
    return completenessMeasure(employee, files.of(employee.id()), RegimePacks::assessableForSector(sector),
                               asOf.date());
}
