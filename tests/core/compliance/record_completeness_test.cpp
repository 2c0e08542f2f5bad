/*
 * Measures how complete workers' staff records are against the items their organisation's sector
 * calls for. Small builders make a worker, a document or a DBS record, and the tests hand these to
 * RecordCompleteness with a fixed reading time, then read outcomes, scores, order and counts from
 * the result. The first two tests look at the sector table alone, which decides what the later
 * tests measure. Data goes in as arguments, so the tests need no fixture and no order among
 * themselves.
 */
#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/core/compliance/record_completeness.h"
#include "tests/support/record_builders.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Passed in as the reading time so that results do not hang on the machine's clock. The leaver
// test sets its service end dates on this day and the day before, so moving this date means moving
// those too.
const QDateTime kAsOf(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);

/// A worker whose staff record is filled: date of birth, email, address and a permanent contract.
EmployeeModel filledWorker(const QString &id, const std::function<void(EmployeeModel::Fields &)> &tweak = {})
{
    // The defaults are set first and the tweak runs last, so a case can blank or replace one field
    // and leave the rest filled.
    return testsupport::employee(id, u"Name "_s + id, u"Carer"_s, [&](EmployeeModel::Fields &f) {
        f.dateOfBirth = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
        f.email = u"a@b.test"_s;
        f.address = u"1 High Street"_s;
        f.employmentType = u"permanent"_s;
        // An empty std::function tests as false. Calling it without this check would throw
        // std::bad_function_call for callers that pass no tweak.
        if (tweak)
            tweak(f);
    });
}

// The owner id is whatever the caller files the document under, which need not be the worker's own
// id; the cases below use a separate server id.
DocumentModel staffDocument(const QString &ownerId, const QString &docType)
{
    DocumentModel d;
    d.id = u"doc-"_s + ownerId + docType;
    d.ownerType = u"staff"_s;
    d.ownerId = ownerId;
    d.docType = docType;
    return d;
}

// Sets only the id, the worker and the type, so a case that finds this record present shows that
// nothing more has to be filled in here.
ComplianceRecordModel dbsRecord(const QString &staffId)
{
    ComplianceRecordModel::Fields f;
    f.id = u"rec-"_s + staffId;
    f.staffId = staffId;
    f.type = ComplianceRecordType::dbs();
    return ComplianceRecordModel(f);
}

/// The outcome of one item of one worker, found by label.
CompletenessOutcome outcomeOf(const StaffCompleteness &worker, const QString &label)
{
    // Regimes are walked in order and the first item with the label wins.
    for (const RegimeCompleteness &regime : worker.regimes)
        for (const CompletenessItem &item : regime.items)
            if (item.label == label)
                return item.outcome;
    // ADD_FAILURE records the failure but does not leave the function, so a filler value is
    // returned. A mistyped label therefore fails even in a case that expects notApplicable.
    ADD_FAILURE() << "no item " << label.toStdString();
    return CompletenessOutcome::notApplicable;
}

// Keeps the order of org.staff, so one comparison checks both who was included and how they were
// sorted.
QStringList idsOf(const OrganisationCompleteness &org)
{
    QStringList out;
    for (const StaffCompleteness &w : org.staff)
        out << w.staffId;
    return out;
}

TEST(RegimePackTable, SectorsReachTheirRegimesAndSponsorshipIsNeverMeasured)
{
    const auto labels = [](const QList<RegimePack> &packs) {
        QStringList out;
        for (const RegimePack &p : packs)
            out << p.label;
        return out;
    };
    // The sponsor pack is listed for both sectors, but assessableForSector leaves it out. Of the
    // two sectors, care alone adds the Schedule 3 pack.
    EXPECT_EQ(labels(RegimePacks::forSector(OrganisationSector::care)),
              (QStringList{u"General employment"_s, u"Care — Schedule 3 staff file"_s, u"Sponsor licence"_s}));
    EXPECT_EQ(labels(RegimePacks::forSector(OrganisationSector::security)),
              (QStringList{u"General employment"_s, u"Sponsor licence"_s}));
    EXPECT_EQ(labels(RegimePacks::assessableForSector(OrganisationSector::care)),
              (QStringList{u"General employment"_s, u"Care — Schedule 3 staff file"_s}));
    // The two known wire names map to camel-case ids, while a name the table does not hold, such
    // as road_haulage, comes back unchanged.
    EXPECT_EQ(regimeIdForWire(u"care_schedule3"_s), u"careSchedule3"_s);
    EXPECT_EQ(regimeIdForWire(u"general_employment"_s), u"generalEmployment"_s);
    EXPECT_EQ(regimeIdForWire(u"road_haulage"_s), u"road_haulage"_s);
}

TEST(RegimePackTable, SponsorshipPointsToTheScreenWhereItsRecordsAre)
{
    const QList<RegimePack> packs = RegimePacks::forSector(OrganisationSector::care);
    const auto sponsor = std::find_if(packs.begin(), packs.end(),
                                      [](const RegimePack &p) { return p.regime == ComplianceRegime::sponsorship; });
    // This has to be an ASSERT, because the lines below dereference the iterator and must not run
    // on end().
    ASSERT_NE(sponsor, packs.end());
    EXPECT_FALSE(sponsor->assessableInThisApp);
    // The text is pinned by fragments only. It can be reworded as long as it names the Sponsorship
    // screen, says there is no figure and does not mention a server.
    EXPECT_TRUE(sponsor->notAssessableReason.contains(u"Sponsorship screen"_s))
        << sponsor->notAssessableReason.toStdString();
    EXPECT_FALSE(sponsor->notAssessableReason.contains(u"no Tavrin screen"_s));
    EXPECT_FALSE(sponsor->notAssessableReason.contains(u"server"_s)) << "the records are on a screen of this app";
    EXPECT_TRUE(sponsor->notAssessableReason.contains(u"no figure"_s));
}

TEST(RecordCompleteness, CareMeasuresTwelveItemsAndOtherSectorsSix)
{
    for (const auto &[sector, items] :
         {std::pair{OrganisationSector::care, 12}, std::pair{OrganisationSector::retail, 6}}) {
        const OrganisationCompleteness org = RecordCompleteness::forOrganisation(
            kAsOf, {}, {}, {filledWorker(u"a"_s)}, {testsupport::passedRightToWorkCheck(u"a"_s)}, sector);
        ASSERT_EQ(org.staff.size(), 1);
        // The counts hold for a worker with a known employment type. With an unknown one the right
        // to work check stops being applicable, and retail, for example, would count five items
        // instead of six.
        EXPECT_EQ(org.staff[0].applicableCount(), items);
        // The sponsor pack adds nothing to the item count; it is reported here instead, so a
        // reader can see that it was not measured.
        ASSERT_EQ(org.regimesNotAssessed.size(), 1);
        EXPECT_EQ(org.regimesNotAssessed[0].label, u"Sponsor licence"_s);
    }
}

TEST(RecordCompleteness, ItemsReadTheStaffRecordTheChecksAndTheDocumentsFiledAgainstTheServerId)
{
    // One row holds the inputs for a worker with the id a, the label of the item to look up and
    // the outcome wanted. An empty tweak leaves the worker as filledWorker made it.
    struct Case
    {
        const char *name;
        QList<DocumentModel> documents;
        QList<ComplianceRecordModel> records;
        QList<RightToWorkCheckModel> checks;
        std::function<void(EmployeeModel::Fields &)> tweak;
        QString label;
        CompletenessOutcome expected;
    };
    // This builder and the three after it start from a check or contract that another row finds
    // present, then change one field. A missing outcome can therefore be put down to that field
    // alone.
    const auto withdrawn = [] {
        RightToWorkCheckModel c = testsupport::passedRightToWorkCheck(u"a"_s);
        c.withdrawnAt = kAsOf;
        return c;
    };
    const auto noExcuse = [] {
        RightToWorkCheckModel c = testsupport::passedRightToWorkCheck(u"a"_s);
        c.statutoryExcuseEstablished = false;
        return c;
    };
    const auto deleted = [] {
        DocumentModel d = staffDocument(u"srv-a"_s, u"contract"_s);
        d.deletedAt = kAsOf;
        return d;
    };
    const auto clientOwned = [] {
        DocumentModel d = staffDocument(u"srv-a"_s, u"contract"_s);
        d.ownerType = u"client"_s;
        return d;
    };
    // Staff documents are filed under srv-a, while DBS records and checks carry the plain id a.
    // Both forms have to lead to the same worker.
    const QList<Case> cases = {
        {"contract under the server id",
         {staffDocument(u"srv-a"_s, u"contract"_s)},
         {},
         {},
         {},
         u"Written statement of particulars"_s,
         CompletenessOutcome::present},
        {"deleted contract",
         {deleted()},
         {},
         {},
         {},
         u"Written statement of particulars"_s,
         CompletenessOutcome::missing},
        {"contract filed against a client",
         {clientOwned()},
         {},
         {},
         {},
         u"Written statement of particulars"_s,
         CompletenessOutcome::missing},
        {"DBS record without a document",
         {},
         {dbsRecord(u"a"_s)},
         {},
         {},
         u"DBS certificate"_s,
         CompletenessOutcome::present},
        {"DBS certificate document",
         {staffDocument(u"srv-a"_s, u"dbs_certificate"_s)},
         {},
         {},
         {},
         u"DBS certificate"_s,
         CompletenessOutcome::present},
        {"passed check",
         {},
         {},
         {testsupport::passedRightToWorkCheck(u"a"_s)},
         {},
         u"Right to work check"_s,
         CompletenessOutcome::present},
        {"withdrawn check", {}, {}, {withdrawn()}, {}, u"Right to work check"_s, CompletenessOutcome::missing},
        {"no statutory excuse", {}, {}, {noExcuse()}, {}, u"Right to work check"_s, CompletenessOutcome::missing},
        {"blank employment type: check",
         {},
         {},
         {},
         [](EmployeeModel::Fields &f) { f.employmentType = u"  "_s; },
         u"Right to work check"_s,
         CompletenessOutcome::notApplicable},
        {"blank employment type: type",
         {},
         {},
         {},
         [](EmployeeModel::Fields &f) { f.employmentType = u"  "_s; },
         u"Employment type"_s,
         CompletenessOutcome::missing},
        {"unknown employment type",
         {},
         {},
         {},
         [](EmployeeModel::Fields &f) { f.employmentType = u"apprentice"_s; },
         u"Right to work check"_s,
         CompletenessOutcome::notApplicable},
        {"phone alone is contact",
         {},
         {},
         {},
         [](EmployeeModel::Fields &f) {
             // A single space must count as no email, so that the present outcome rests on the
             // phone number alone.
             f.email = u" "_s;
             f.phone = u"07700 900123"_s;
         },
         u"Contact details (email or phone)"_s,
         CompletenessOutcome::present},
        {"blank address",
         {},
         {},
         {},
         [](EmployeeModel::Fields &f) { f.address = u"   "_s; },
         u"Home address"_s,
         CompletenessOutcome::missing},
    };
    // Drops the four characters of the prefix, so srv-a becomes a, and passes other ids through.
    // The documents in the rows above need this to meet the worker, whose id is a.
    const auto toEmployeeId = [](const QString &owner) { return owner.startsWith(u"srv-"_s) ? owner.mid(4) : owner; };
    for (const Case &c : cases) {
        // Care is the sector used because the DBS certificate is not among the six items that
        // retail measures, and outcomeOf would then fail to find its label.
        const StaffCompleteness worker =
            RecordCompleteness::forStaff(kAsOf, c.records, c.documents, filledWorker(u"a"_s, c.tweak), c.checks,
                                         OrganisationSector::care, toEmployeeId);
        // The row name goes into the message, since the line number is the same for each case.
        EXPECT_EQ(outcomeOf(worker, c.label), c.expected) << c.name;
    }
}

TEST(RecordCompleteness, LeaversAreLeftOutAndCounted)
{
    // The first two are leavers: the status matches in spite of its spaces and capitals, and the
    // 15th lies before the day of the reading. An end date on the 16th keeps the worker in,
    // although that midnight is earlier than the noon reading, so the comparison is by day and not
    // by instant.
    const QList<EmployeeModel> staff = {
        filledWorker(u"expired"_s, [](EmployeeModel::Fields &f) { f.contractStatus = u" EXPIRED "_s; }),
        filledWorker(u"yesterday"_s,
                     [](EmployeeModel::Fields &f) { f.serviceEndDate = QDateTime(QDate(2026, 12, 15), QTime(0, 0)); }),
        filledWorker(u"today"_s,
                     [](EmployeeModel::Fields &f) { f.serviceEndDate = QDateTime(QDate(2026, 12, 16), QTime(0, 0)); }),
        filledWorker(u"active"_s),
    };
    const OrganisationCompleteness org =
        RecordCompleteness::forOrganisation(kAsOf, {}, {}, staff, {}, OrganisationSector::retail);
    // Both workers who stay have the same items filled, so their scores tie and the input order is
    // kept.
    EXPECT_EQ(idsOf(org), (QStringList{u"today"_s, u"active"_s}));
    EXPECT_EQ(org.leaversExcluded, 2);

    // No staff at all and only a leaver must come out alike: nobody is measured, and the score is
    // absent instead of zero because there are no items to divide by.
    for (const QList<EmployeeModel> &none : {QList<EmployeeModel>{}, QList<EmployeeModel>{staff[0]}}) {
        const OrganisationCompleteness empty =
            RecordCompleteness::forOrganisation(kAsOf, {}, {}, none, {}, OrganisationSector::retail);
        EXPECT_TRUE(empty.staff.isEmpty());
        EXPECT_FALSE(empty.score().has_value());
        EXPECT_TRUE(empty.incompleteStaff().isEmpty());
    }
}

TEST(RecordCompleteness, ScoresRoundHalfAwayAndSortLeastCompleteFirstWithNoScoreLast)
{
    // 2 of 3 is 66.7 and gives 67. 1 of 8 is exactly 12.5 and gives 13, where rounding half to
    // even would give 12.
    EXPECT_EQ(CompletenessArithmetic::score(2, 3), 67);
    EXPECT_EQ(CompletenessArithmetic::score(1, 8), 13);
    EXPECT_EQ(CompletenessArithmetic::score(1, 2), 50);
    // Without applicable items there is no score, and the record is not complete either, even
    // though present and applicable are equal.
    EXPECT_FALSE(CompletenessArithmetic::score(0, 0).has_value());
    EXPECT_FALSE(CompletenessArithmetic::isComplete(0, 0));

    const auto half = [](const QString &id) {
        return filledWorker(id, [](EmployeeModel::Fields &f) {
            f.dateOfBirth.reset();
            f.address.reset();
            f.employmentType = u"apprentice"_s; // the check is not applicable, the type present
        });
    }; // present: contact, type; missing: birth, address, statement -> 2 of 5 = 40
    const auto full = [](const QString &id) { return filledWorker(id); }; // 4 of 6 (no statement, no check) = 67
    // The fullest worker goes in first, so the sort has to move it. The organisation's score
    // counts items, 8 present of 16, and gives 50; averaging the three workers' scores would give
    // 49.
    const OrganisationCompleteness org = RecordCompleteness::forOrganisation(
        kAsOf, {}, {}, {full(u"f"_s), half(u"h1"_s), half(u"h2"_s)}, {}, OrganisationSector::retail);
    EXPECT_EQ(idsOf(org), (QStringList{u"h1"_s, u"h2"_s, u"f"_s}));
    EXPECT_EQ(org.staff[0].score(), 40);
    EXPECT_EQ(org.staff[2].score(), 67);
    // Weighted by items: 2 + 2 + 4 of 5 + 5 + 6.
    EXPECT_EQ(org.score(), 50);
    // Nobody has every item, so the complete count is zero and all three workers are listed as
    // incomplete.
    EXPECT_EQ(org.completeStaffCount(), 0);
    EXPECT_EQ(org.incompleteStaff().size(), 3);

    // No worker of the built-in table lacks a score, so the order rule is checked on its own: none sorts
    // after every real score and ties keep their places.
    const auto scored = [](const QString &id, int present, int applicable) {
        // The first `present` items are marked present and the rest missing, so 1 of 2 scores 50.
        // With zero applicable items the regime stays empty and the worker has no score.
        StaffCompleteness w{id, id, {RegimeCompleteness{u"r"_s, {}}}};
        for (int i = 0; i < applicable; ++i)
            w.regimes[0].items.append(
                {u"i"_s, i < present ? CompletenessOutcome::present : CompletenessOutcome::missing, true});
        return w;
    };
    // The worker without a score goes in first, so the sort must move it to the end. x with 1 of 2
    // and y with 2 of 4 both score 50, which tests that ties keep their places.
    QList<StaffCompleteness> list = {scored(u"none"_s, 0, 0), scored(u"x"_s, 1, 2), scored(u"y"_s, 2, 4)};
    RecordCompleteness::sortLeastCompleteFirst(list);
    EXPECT_EQ(idsOf(OrganisationCompleteness{list, {}, 0}), (QStringList{u"x"_s, u"y"_s, u"none"_s}));
}

TEST(RecordCompleteness, MissingCountsFollowTheOrderOfFirstOccurrence)
{
    // Each worker lacks one field of their own, and both lack the written statement because no
    // documents are passed. The checks are supplied so that the right to work item is present and
    // stays out of the counts.
    const auto noAddress = filledWorker(u"a"_s, [](EmployeeModel::Fields &f) { f.address.reset(); });
    const auto noBirth = filledWorker(u"b"_s, [](EmployeeModel::Fields &f) { f.dateOfBirth.reset(); });
    const QList<RightToWorkCheckModel> checks = {testsupport::passedRightToWorkCheck(u"a"_s),
                                                 testsupport::passedRightToWorkCheck(u"b"_s)};
    const OrganisationCompleteness org =
        RecordCompleteness::forOrganisation(kAsOf, {}, {}, {noAddress, noBirth}, checks, OrganisationSector::retail);
    // Both score 67 (4 of 6), so the input order stands: a's gaps first.
    const QList<QPair<QString, int>> expected = {
        {u"Home address"_s, 1}, {u"Written statement of particulars"_s, 2}, {u"Date of birth"_s, 1}};
    // Worker a gives the address and the statement, then b adds the date of birth. The statement
    // that b lacks raises the existing count to 2 without moving the entry, so the list is not
    // sorted by count.
    EXPECT_EQ(org.missingCountByLabel(), expected);
}

} // namespace TAVRIN_UNIT
} // namespace
