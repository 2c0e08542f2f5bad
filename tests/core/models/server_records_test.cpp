// Records read from rota-server answers: sites, locations, training, compliance records and samples.
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/location_model.h"
#include "app/models/care_notes/sample_checklist_model.h"
#include "app/models/site_model.h"
#include "app/models/compliance/training_model.h"

#include "tests/core/models/record_test_support.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// A complete site answer which the tests alter one or two keys at a time. The integer latitude 53
// and the fractional radius 150.7 make the reader convert numbers in both directions.
const char *const serverRecordsSite = R"({"id":"s1","name":"North","address":"1 Road","timezone":"Europe/London",
    "latitude":53,"longitude":-2.2,"geofence_radius_meters":150.7,"sector":"care","is_default":true,
    "address_set":true,"coordinates_set":false,"needs_setup":false})";

// The staff id is text even though it looks like a number; the same digits as a bare JSON number
// are refused in the table of failures below. Notes, reference number and type label are left out,
// so this record also shows their defaults.
const char *const serverRecordsCompliance = R"({"id":"r1","staff_id":"42","type":"dbs","name":"Enhanced DBS",
    "issue_date":"2024-01-15","expiry_date":null})";

/// `base` with `key` replaced by the JSON `value`, or removed when `value` is empty.
nlohmann::ordered_json serverRecordsWith(const char *base, const char *key, const char *value)
{
    // Parsed afresh on each call, so changes made for one case cannot leak into the next.
    nlohmann::ordered_json j = recordtest::json(base);
    // Empty text means removal, which leaves the text null free to store a real JSON null; the two
    // are separate cases for the readers. Assigning also adds a key that the base lacks, such as
    // type_label.
    if (*value)
        j[key] = nlohmann::ordered_json::parse(value);
    else
        j.erase(key);
    return j;
}

TEST(SiteModel, ReadsAnswerAndIgnoresSectorInEquality)
{
    const SiteModel site = SiteModel::fromJson(recordtest::json(serverRecordsSite));
    EXPECT_EQ(site.id(), u"s1"_s);
    EXPECT_EQ(site.timezone(), u"Europe/London"_s);
    EXPECT_EQ(site.latitude(), 53.0);
    EXPECT_EQ(site.longitude(), -2.2);
    // The fraction is cut off, not rounded: 150.7 gives 150, where rounding would give 151.
    EXPECT_EQ(site.geofenceRadiusMeters(), 150);
    EXPECT_EQ(site.sector(), u"care"_s);
    EXPECT_TRUE(site.isDefault() && site.addressSet());
    EXPECT_FALSE(site.coordinatesSet() || site.needsSetup());

    // Covers two ways of having no value: sector is missing altogether and the radius is an
    // explicit null. Both must read as unset.
    nlohmann::ordered_json bareJson = recordtest::json(serverRecordsSite);
    bareJson.erase("sector");
    bareJson["geofence_radius_meters"] = nullptr;
    const SiteModel bare = SiteModel::fromJson(bareJson);
    EXPECT_FALSE(bare.sector());
    EXPECT_FALSE(bare.geofenceRadiusMeters());

    // The sites differ in sector alone, care against retail, and must still be equal.
    const SiteModel otherSector = SiteModel::fromJson(serverRecordsWith(serverRecordsSite, "sector", R"("retail")"));
    EXPECT_EQ(site, otherSector);
    // Equal objects need equal hashes, or hash-based containers would treat them as different, so
    // sector has to stay out of qHash as well.
    EXPECT_EQ(qHash(site), qHash(otherSector));
    // These guard against equality ignoring too much: a changed flag makes the sites differ, and
    // so does a radius that is missing on one side.
    EXPECT_NE(site, SiteModel::fromJson(serverRecordsWith(serverRecordsSite, "needs_setup", "true")));
    EXPECT_NE(site, SiteModel::fromJson(serverRecordsWith(serverRecordsSite, "geofence_radius_meters", "")));
}

TEST(ServerRecords, RequiredKeysAndTypesAreChecked)
{
    // Each row below changes one key of such a base. The base must hold the other required keys,
    // or the failure would name a different key from the one under test.
    const char *const training = R"({"id":"t1","name":"Moving","date":"2024-02-01","assigned_staff_ids":[]})";
    const char *const location = R"({"id":"l1","name":"Depot"})";
    const char *const sample = R"({"key":"k","sector":"care","name":"Night checks"})";
    using Read = std::function<void(const nlohmann::ordered_json &)>;
    // Wrapping each reader in the same std::function type lets one table mix record types. The
    // model that fromJson returns is dropped, since the failure is what counts.
    const Read readSite = [](const auto &j) { SiteModel::fromJson(j); };
    const Read readTraining = [](const auto &j) { TrainingModel::fromJson(j); };
    const Read readCompliance = [](const auto &j) { ComplianceRecordModel::fromJson(j); };
    const Read readLocation = [](const auto &j) { LocationModel::fromJson(j); };
    const Read readSample = [](const auto &j) { SampleChecklistModel::fromJson(j); };

    struct Case
    {
        const char *base;
        Read read;
        const char *key;
        const char *value; ///< JSON to put under key; empty removes the key
        bool format;
    };
    // Some rows are close calls. The end date 2024-13-01 has the right shape but no valid month,
    // so it is a format failure and not a type failure. For training, assigned_staff_ids must be
    // present, must not be null and must hold strings, so the 2 in its list is refused;
    // ImportantDateModel would turn such a number into text.
    const Case cases[] = {
        {serverRecordsSite, readSite, "id", "", false},
        {serverRecordsSite, readSite, "timezone", "null", false},
        {serverRecordsSite, readSite, "latitude", R"("53.1")", false},
        {serverRecordsSite, readSite, "longitude", "", false},
        {serverRecordsSite, readSite, "geofence_radius_meters", R"("150")", false},
        {serverRecordsSite, readSite, "is_default", "1", false},
        {serverRecordsSite, readSite, "needs_setup", "", false},
        {serverRecordsSite, readSite, "sector", "7", false},
        {location, readLocation, "name", "", false},
        {location, readLocation, "id", "3", false},
        {training, readTraining, "date", "", false},
        {training, readTraining, "date", R"("1st Feb")", true},
        {training, readTraining, "end_date", R"("2024-13-01")", true},
        {training, readTraining, "assigned_staff_ids", "", false},
        {training, readTraining, "assigned_staff_ids", "null", false},
        {training, readTraining, "assigned_staff_ids", R"(["e1",2])", false},
        {training, readTraining, "location", "[]", false},
        {serverRecordsCompliance, readCompliance, "staff_id", "42", false},
        {serverRecordsCompliance, readCompliance, "type", "", false},
        {serverRecordsCompliance, readCompliance, "issue_date", "", false},
        {serverRecordsCompliance, readCompliance, "issue_date", R"("15/01/2024")", true},
        {serverRecordsCompliance, readCompliance, "expiry_date", R"("never")", true},
        {serverRecordsCompliance, readCompliance, "type_label", "false", false},
        {sample, readSample, "sector", "", false},
        {sample, readSample, "items", R"(["a",1])", false},
    };
    for (const Case &c : cases) {
        const nlohmann::ordered_json j = serverRecordsWith(c.base, c.key, c.value);
        // The label includes the value because several keys have more than one row; a removed key
        // shows as (missing).
        const std::string label = std::string(c.key) + " = " + (*c.value ? c.value : "(missing)");
        if (c.format)
            recordtest::expectFailure<RecordFormatError>([&] { c.read(j); }, QString::fromUtf8(c.key), label);
        else
            recordtest::expectFailure<RecordTypeError>([&] { c.read(j); }, QString::fromUtf8(c.key), label);
    }
}

TEST(TrainingModel, ReadsDatesAndComparesEveryField)
{
    const TrainingModel t = TrainingModel::fromJson(recordtest::json(
        R"({"id":"t1","name":"Moving","date":"2024-02-01T09:00:00Z","end_date":"2024-02-02",
            "location":"Hall","assigned_staff_ids":["e1","e2"]})"));
    EXPECT_EQ(t.date(), QDateTime(QDate(2024, 2, 1), QTime(9, 0), Qt::UTC));
    // The end date has no time part and so means local midnight, while the start, with its Z, is
    // fixed in UTC.
    EXPECT_EQ(t.endDate(), QDateTime(QDate(2024, 2, 2), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(t.location(), u"Hall"_s);
    EXPECT_EQ(t.assignedStaffIds(), (QStringList{u"e1"_s, u"e2"_s}));

    // An empty staff list is accepted though a missing one is not. Without a location the result
    // is an empty string, whereas a missing end date stays unset.
    const TrainingModel bare = TrainingModel::fromJson(
        recordtest::json(R"({"id":"t1","name":"Moving","date":"2024-02-01","assigned_staff_ids":[]})"));
    EXPECT_FALSE(bare.endDate());
    EXPECT_EQ(bare.location(), QString());

    TrainingModel::Fields f{.id = u"t1"_s,
                            .name = u"Moving"_s,
                            .date = QDateTime(QDate(2024, 2, 1), QTime(9, 0)),
                            .assignedStaffIds = {u"e1"_s, u"e2"_s}};
    // This model is the fixed side of the comparisons. The fields in f are then altered and turned
    // into new models, so each comparison turns on one difference.
    const TrainingModel a(f);
    // Same ids in another order: the staff list is compared as a sequence, not as a set.
    f.assignedStaffIds = {u"e2"_s, u"e1"_s};
    EXPECT_NE(a, TrainingModel(f));
    f.assignedStaffIds = {u"e1"_s, u"e2"_s};
    EXPECT_EQ(a, TrainingModel(f));
    EXPECT_EQ(qHash(a), qHash(TrainingModel(f)));
    // An end date equal to the start is still not the same as having no end date.
    f.endDate = f.date;
    EXPECT_NE(a, TrainingModel(f));
}

TEST(ComplianceRecordModel, ReadsAnswerWithOpenRecordKinds)
{
    const ComplianceRecordModel dbs = ComplianceRecordModel::fromJson(recordtest::json(serverRecordsCompliance));
    EXPECT_EQ(dbs.type(), ComplianceRecordType::dbs());
    EXPECT_EQ(dbs.staffId(), u"42"_s);
    EXPECT_EQ(dbs.issueDate(), QDateTime(QDate(2024, 1, 15), QTime(0, 0), Qt::LocalTime));
    EXPECT_FALSE(dbs.expiryDate());
    EXPECT_EQ(dbs.referenceNumber(), QString());
    EXPECT_EQ(dbs.notes(), QString());
    EXPECT_FALSE(dbs.typeLabel());
    // Removing the key must give the same result as the explicit null in the base record.
    EXPECT_FALSE(
        ComplianceRecordModel::fromJson(serverRecordsWith(serverRecordsCompliance, "expiry_date", "")).expiryDate());

    // A kind outside the table of known ones below is kept under its wire text instead of being
    // refused, so a new kind from the server can still be read, compared and hashed.
    const ComplianceRecordModel fresh =
        ComplianceRecordModel::fromJson(serverRecordsWith(serverRecordsCompliance, "type", R"("firstAid")"));
    EXPECT_EQ(fresh.type().wire(), u"firstAid"_s);
    EXPECT_EQ(fresh.type(), ComplianceRecordType::fromWire(u"firstAid"_s));
    EXPECT_EQ(fresh.type().toString(), u"ComplianceRecordType(firstAid)"_s);
    EXPECT_NE(fresh.type(), ComplianceRecordType::training());
    EXPECT_EQ(qHash(fresh.type()), qHash(ComplianceRecordType::fromWire(u"firstAid"_s)));

    struct Known
    {
        const char *wire;
        const ComplianceRecordType &kind;
    };
    const Known known[] = {{"dbs", ComplianceRecordType::dbs()},
                           {"rightToWork", ComplianceRecordType::rightToWork()},
                           {"drivingLicense", ComplianceRecordType::drivingLicense()},
                           {"training", ComplianceRecordType::training()},
                           {"siaLicence", ComplianceRecordType::siaLicence()}};
    // Ties each wire name to its accessor: a changed spelling on either side would turn stored
    // records into a different kind.
    for (const Known &k : known)
        EXPECT_EQ(ComplianceRecordType::fromWire(QString::fromUtf8(k.wire)), k.kind) << k.wire;
    // The set collapses to one element only if the accessor's value and the one built from text
    // agree in both equality and hash.
    EXPECT_EQ(
        QSet<ComplianceRecordType>({ComplianceRecordType::dbs(), ComplianceRecordType::fromWire(u"dbs"_s)}).size(), 1);

    // The server's display label takes no part in equality.
    const ComplianceRecordModel labelled =
        ComplianceRecordModel::fromJson(serverRecordsWith(serverRecordsCompliance, "type_label", R"("DBS check")"));
    EXPECT_EQ(labelled.typeLabel(), u"DBS check"_s);
    EXPECT_EQ(labelled, dbs);
    EXPECT_EQ(qHash(labelled), qHash(dbs));
    // Unlike the label, notes do count: "x" against the default empty text makes the records
    // differ.
    EXPECT_NE(dbs, ComplianceRecordModel::fromJson(serverRecordsWith(serverRecordsCompliance, "notes", R"("x")")));
}

TEST(ServerRecords, LocationsAndSampleChecklists)
{
    const LocationModel l = LocationModel::fromJson(recordtest::json(R"({"id":"l1","name":"Depot"})"));
    EXPECT_EQ(l, LocationModel(u"l1"_s, u"Depot"_s));
    EXPECT_NE(l, LocationModel(u"l1"_s, u"Yard"_s));

    // A null items list reads as empty, although an entry of the wrong type in the list is refused
    // in the table above.
    const SampleChecklistModel bare =
        SampleChecklistModel::fromJson(recordtest::json(R"({"key":"k","sector":"care","name":"N","items":null})"));
    EXPECT_TRUE(bare.items().isEmpty());
    const SampleChecklistModel s =
        SampleChecklistModel::fromJson(recordtest::json(R"({"key":"k","sector":"care","name":"N","items":["a","b"]})"));
    EXPECT_EQ(s, SampleChecklistModel(u"k"_s, u"care"_s, u"N"_s, {u"a"_s, u"b"_s}));
    // The same items in another order make a different checklist, because their sequence is part
    // of its content.
    EXPECT_NE(s, SampleChecklistModel(u"k"_s, u"care"_s, u"N"_s, {u"b"_s, u"a"_s}));
}

} // namespace TAVRIN_UNIT
} // namespace
