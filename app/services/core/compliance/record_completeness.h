// How complete each current worker's file is against the measurable regimes of the organisation's
// sector: per-item outcomes, per-worker and organisation-wide scores, and the lists the compliance
// centre shows. Counts what is on file; it does not judge whether an item is adequate or current.
//
// Documents are filed against the owner's server staff id, so a document's owner_id is turned into the
// document-store id through `documentOwnerToEmployeeId` before it is matched with a worker (compliance
// records and right-to-work checks already carry document-store ids).
#pragma once

#include "app/services/core/compliance/regime_packs.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class ComplianceRecordModel;
class EmployeeModel;
struct DocumentModel;
struct RightToWorkCheckModel;

enum class CompletenessOutcome { present, missing, notApplicable };

struct CompletenessItem
{
    QString label;
    CompletenessOutcome outcome = CompletenessOutcome::missing;
    bool recordableInThisApp = true;
};

/// The shared scoring: a whole-number percentage of the applicable items that are present, halves away
/// from zero; none when nothing is applicable. Complete when something is applicable and all of it present.
struct CompletenessArithmetic
{
    static std::optional<int> score(int present, int applicable);
    static bool isComplete(int present, int applicable) { return applicable > 0 && present == applicable; }
};

struct RegimeCompleteness
{
    QString regimeLabel;
    QList<CompletenessItem> items;

    int presentCount() const;
    int applicableCount() const;
    std::optional<int> score() const { return CompletenessArithmetic::score(presentCount(), applicableCount()); }
    bool isComplete() const { return CompletenessArithmetic::isComplete(presentCount(), applicableCount()); }
};

struct StaffCompleteness
{
    QString staffId; ///< the document-store id
    QString name;
    QList<RegimeCompleteness> regimes;

    int presentCount() const;
    int applicableCount() const;
    std::optional<int> score() const { return CompletenessArithmetic::score(presentCount(), applicableCount()); }
    bool isComplete() const { return CompletenessArithmetic::isComplete(presentCount(), applicableCount()); }
    /// The labels of the missing items over every regime, in order.
    QStringList missingLabels() const;
};

struct OrganisationCompleteness
{
    QList<StaffCompleteness> staff; ///< least complete first, workers without a score last
    QList<RegimePack> regimesNotAssessed;
    int leaversExcluded = 0;

    int presentCount() const;
    int applicableCount() const;
    std::optional<int> score() const { return CompletenessArithmetic::score(presentCount(), applicableCount()); }
    bool isComplete() const { return CompletenessArithmetic::isComplete(presentCount(), applicableCount()); }
    QList<StaffCompleteness> incompleteStaff() const;
    int completeStaffCount() const;
    /// Item label -> missing occurrences over all staff, in order of first occurrence.
    QList<QPair<QString, int>> missingCountByLabel() const;
};

namespace RecordCompleteness {

using OwnerIdMap = std::function<QString(const QString &)>;

/// Measures every current worker (leavers left out). Today is the calendar date `asOf` carries. Raises
/// only what the right-to-work scope rules raise besides an unknown employment type.
OrganisationCompleteness forOrganisation(const QDateTime &asOf, const QList<ComplianceRecordModel> &complianceRecords,
                                         const QList<DocumentModel> &documents, const QList<EmployeeModel> &employees,
                                         const QList<RightToWorkCheckModel> &rightToWorkChecks,
                                         OrganisationSector sector, const OwnerIdMap &documentOwnerToEmployeeId = {});

/// One worker's file.
StaffCompleteness forStaff(const QDateTime &asOf, const QList<ComplianceRecordModel> &complianceRecords,
                           const QList<DocumentModel> &documents, const EmployeeModel &employee,
                           const QList<RightToWorkCheckModel> &rightToWorkChecks, OrganisationSector sector,
                           const OwnerIdMap &documentOwnerToEmployeeId = {});

/// Least complete first, a worker without a score after every real score; ties keep their order.
void sortLeastCompleteFirst(QList<StaffCompleteness> &staff);

/// A leaver on `today`: contract status "expired" (trimmed, any case), or a service end date before today.
bool isLeaver(const EmployeeModel &employee, const QDate &today);

} // namespace RecordCompleteness
