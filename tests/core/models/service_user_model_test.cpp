/*
 * Checks how a service user is read from and written to a stored document, copied with changes,
 * and matched to shift patterns when staffing is worked out. Older records carry one morning and
 * one afternoon figure, newer ones a map from pattern id to head count. The staffing tests build
 * small clients and pattern lists with the two helpers, then check when the old figures are
 * carried into the map and when they are ignored.
 */
#include "app/models/service_user_model.h"

#include "app/models/shift_pattern.h"

#include "tests/core/models/record_test_support.h"

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Builds one pattern per id, with the id doubling as the name and the same hours for all, so that
// the staffing tests can tell patterns apart by id alone.
QList<ShiftPattern> serviceUserTestPatterns(const QStringList &ids)
{
    QList<ShiftPattern> out;
    for (const QString &id : ids)
        out.append(ShiftPattern({.id = id, .name = id, .startTime = u"07:00"_s, .endTime = u"15:00"_s}));
    return out;
}

// Leaving requirements out gives a client with just the old am and pm figures, the state in which
// migration can apply.
ServiceUserModel serviceUserTestClient(int am, int pm, QMap<QString, int> requirements = {})
{
    return ServiceUserModel({.id = u"c1"_s,
                             .staffRequiredAm = am,
                             .staffRequiredPm = pm,
                             .shiftStaffingRequirements = std::move(requirements)});
}

TEST(ServiceUserModel, EmptyDocumentTakesTheDefaults)
{
    // The id is the last segment of the document path, so organizations/o1/service_users/c7 gives
    // c7.
    const ServiceUserModel c = ServiceUserModel::fromSnapshot(DocMap{}, u"organizations/o1/service_users/c7"_s);
    EXPECT_EQ(c.id(), u"c7"_s);
    EXPECT_EQ(c.name(), QString());
    EXPECT_EQ(c.group(), u"General"_s);
    EXPECT_EQ(c.staffRequiredAm(), 0);
    EXPECT_EQ(c.staffRequiredPm(), 0);
    EXPECT_TRUE(c.shiftStaffingRequirements().isEmpty());
    EXPECT_FALSE(c.needsLegacyStaffingMigration());
    EXPECT_FALSE(c.teamLeaderId() || c.keyWorkerStaffId() || c.latitude() || c.longitude() || c.geofenceRadiusMeters());
    EXPECT_TRUE(c.assignedStaffIds().isEmpty() && c.importantDates().isEmpty());

    const DocMap body = c.toMap();
    // Compares the order of the keys as well as their names. There is no important_dates key,
    // since those dates are not written with the client.
    EXPECT_EQ(body.keys(),
              (QStringList{u"id"_s, u"name"_s, u"initials"_s, u"address"_s, u"staff_required_am"_s,
                           u"staff_required_pm"_s, u"shift_staffing_requirements"_s, u"location"_s, u"group"_s,
                           u"team_leader_id"_s, u"assigned_staff_ids"_s, u"key_worker_staff_id"_s, u"latitude"_s,
                           u"longitude"_s, u"geofence_radius_meters"_s}));
    EXPECT_EQ(body.value(u"id"_s), DocValue(u"c7"_s));
    // Unset values are written as nulls, not left out. Testing the result of find first means an
    // absent key fails the check instead of being dereferenced.
    for (const char *key : {"team_leader_id", "key_worker_staff_id", "latitude", "longitude", "geofence_radius_meters"})
        EXPECT_TRUE(body.find(QString::fromUtf8(key)) && body.find(QString::fromUtf8(key))->isNull()) << key;
}

TEST(ServiceUserModel, ReadsEveryKeyAndWritesItBack)
{
    const DocMap doc{
        {u"name"_s, DocValue(u"Rose House"_s)},
        {u"initials"_s, DocValue(u"RH"_s)},
        {u"address"_s, DocValue(u"2 Low Rd"_s)},
        {u"staff_required_am"_s, DocValue(2)},
        {u"staff_required_pm"_s, DocValue(1)},
        {u"shift_staffing_requirements"_s,
         DocValue(DocMap{{u"am"_s, DocValue(3)}, {u"night"_s, DocValue(1.9)}, {u"pm"_s, DocValue()}})},
        {u"location"_s, DocValue(u"North"_s)},
        {u"group"_s, DocValue(u"Supported living"_s)},
        {u"team_leader_id"_s, DocValue(u"e1"_s)},
        {u"assigned_staff_ids"_s, DocValue(DocList{DocValue(u"e1"_s), DocValue(12)})},
        {u"key_worker_staff_id"_s, DocValue(u"e2"_s)},
        {u"latitude"_s, DocValue(52)},
        {u"longitude"_s, DocValue(-1.25)},
        {u"geofence_radius_meters"_s, DocValue(150.7)},
        {u"important_dates"_s, DocValue(u"ignored"_s)},
    };
    const ServiceUserModel c = ServiceUserModel::fromMap(doc, u"c1"_s);
    // Fractions are cut, so 1.9 becomes 1, and a null count is kept as 0. That differs from an
    // organization's break minutes, where a null entry is dropped.
    const QMap<QString, int> expected{{u"am"_s, 3}, {u"night"_s, 1}, {u"pm"_s, 0}};
    EXPECT_EQ(c.shiftStaffingRequirements(), expected);
    // A number in the staff list becomes text, 12 giving "12", whereas team_leader_id refuses a
    // number.
    EXPECT_EQ(c.assignedStaffIds(), (QStringList{u"e1"_s, u"12"_s}));
    EXPECT_EQ(c.latitude(), 52.0);
    EXPECT_EQ(c.geofenceRadiusMeters(), 150);
    EXPECT_EQ(c.group(), u"Supported living"_s);
    // The stored important_dates value is a plain string, yet reading neither fails nor fills the
    // list, because the key is not consulted.
    EXPECT_TRUE(c.importantDates().isEmpty());

    const DocMap body = c.toMap();
    // Writing uses the converted values: the integer latitude 52 goes back as a double, and the
    // radius 150.7 as the integer 150.
    EXPECT_EQ(body.value(u"latitude"_s), DocValue(52.0));
    EXPECT_EQ(body.value(u"geofence_radius_meters"_s), DocValue(150));
    EXPECT_FALSE(body.contains(u"important_dates"_s));
    // The round trip starts from the written body and not from doc, because conversion has already
    // changed doc's values, such as 1.9 to 1; from here on reading and writing must be stable.
    EXPECT_EQ(ServiceUserModel::fromMap(body, u"c1"_s).toMap(), body) << recordtest::dump(body);
}

TEST(ServiceUserModel, WrongTypesFailNamingTheKey)
{
    struct Case
    {
        const char *key;
        DocValue stored;
    };
    // Strictness varies by key. staff_required_am refuses the double 2.0 although it is whole,
    // while the requirement counts and the radius accept fractions and cut them. A bad count
    // inside the map is reported under the map's own key, not under am.
    const Case cases[] = {
        {"name", DocValue(3)},
        {"group", DocValue(true)},
        {"staff_required_am", DocValue(2.0)},
        {"staff_required_pm", DocValue(u"2"_s)},
        {"shift_staffing_requirements", DocValue(DocMap{{u"am"_s, DocValue(u"2"_s)}})},
        {"shift_staffing_requirements", DocValue(DocList{})},
        {"team_leader_id", DocValue(7)},
        {"assigned_staff_ids", DocValue(u"e1"_s)},
        {"latitude", DocValue(u"52.1"_s)},
        {"geofence_radius_meters", DocValue(u"150"_s)},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromUtf8(c.key);
        const DocMap doc{{key, c.stored}};
        recordtest::expectFailure([&] { ServiceUserModel::fromMap(doc, u"c1"_s); }, key,
                                  std::string(c.key) + " as " + c.stored.kindName());
    }
}

TEST(ServiceUserModel, CopyWithReplacesGivenValuesAndClearWins)
{
    const ServiceUserModel base({.id = u"c1"_s, .name = u"Rose"_s, .teamLeaderId = u"e1"_s});
    const ImportantDateModel date({.id = u"d1"_s, .date = QDateTime(QDate(2024, 1, 2), QTime(0, 0))});

    const ServiceUserModel changed = base.copyWith({.assignedStaffIds = QStringList{u"e3"_s},
                                                    .importantDates = QList<ImportantDateModel>{date},
                                                    .staffRequiredAm = 4,
                                                    .teamLeaderId = u"e2"_s});
    EXPECT_EQ(changed.assignedStaffIds(), QStringList{u"e3"_s});
    EXPECT_EQ(changed.importantDates().size(), 1);
    EXPECT_EQ(changed.staffRequiredAm(), 4);
    EXPECT_EQ(changed.teamLeaderId(), u"e2"_s);
    EXPECT_EQ(changed.name(), u"Rose"_s);

    // An unset field in the argument means keep the current value, so removing the leader needs
    // its own flag. The flag wins even when a new leader is given in the same call.
    EXPECT_FALSE(base.copyWith({.teamLeaderId = u"e2"_s, .clearTeamLeaderId = true}).teamLeaderId());
    EXPECT_EQ(base.copyWith({}).toMap(), base.toMap());
}

TEST(ServiceUserModel, LegacyStaffingMigratesOnlyToCurrentPatterns)
{
    const auto amNight = serviceUserTestPatterns({u"am"_s, u"night"_s});
    // Two staff in the morning, none in the afternoon and an empty map: one figure above zero is
    // enough to need migration.
    const ServiceUserModel legacy = serviceUserTestClient(2, 0);
    EXPECT_TRUE(legacy.needsLegacyStaffingMigration());
    // The lookup applies the old figures by itself, so callers get 2 for am without migrating
    // first.
    EXPECT_EQ(legacy.staffingRequirementFor(u"am"_s, amNight), 2);
    EXPECT_EQ(legacy.staffingRequirementFor(u"night"_s, amNight), 0);
    // Only am gets an entry: the afternoon figure is 0, the list has no pm pattern, and night has
    // no old figure to draw on.
    EXPECT_EQ(legacy.migrateLegacyStaffingRequirements(amNight).shiftStaffingRequirements(),
              (QMap<QString, int>{{u"am"_s, 2}}));
    // The migration is in memory: the client itself keeps its legacy figures.
    EXPECT_TRUE(legacy.shiftStaffingRequirements().isEmpty());

    // Without an am pattern the morning figure has nowhere to go, so it is dropped from the result
    // and the lookup gives 0 instead of 2.
    const auto noAm = serviceUserTestPatterns({u"pm"_s, u"night"_s});
    EXPECT_TRUE(legacy.migrateLegacyStaffingRequirements(noAm).shiftStaffingRequirements().isEmpty());
    EXPECT_EQ(legacy.staffingRequirementFor(u"am"_s, noAm), 0);

    const ServiceUserModel both = serviceUserTestClient(2, 3);
    // With both patterns present each figure goes to the pattern of the same id, 2 to am and 3 to
    // pm.
    EXPECT_EQ(
        both.migrateLegacyStaffingRequirements(serviceUserTestPatterns({u"am"_s, u"pm"_s})).shiftStaffingRequirements(),
        (QMap<QString, int>{{u"am"_s, 2}, {u"pm"_s, 3}}));

    // Existing requirements win over the legacy figures.
    const ServiceUserModel current = serviceUserTestClient(2, 0, {{u"night"_s, 1}});
    EXPECT_FALSE(current.needsLegacyStaffingMigration());
    // The map already holds night, so the old morning figure of 2 is ignored and am, having no
    // entry, counts as 0.
    EXPECT_EQ(current.staffingRequirementFor(u"am"_s, amNight), 0);
    EXPECT_EQ(current.staffingRequirementFor(u"night"_s, amNight), 1);
}

TEST(ServiceUserModel, OrphanedRequirements)
{
    const auto amPm = serviceUserTestPatterns({u"am"_s, u"pm"_s});
    struct Case
    {
        const char *label;
        ServiceUserModel client;
        QList<ShiftPattern> patterns;
        bool orphaned;
    };
    // Requirements are orphaned when there are some, there are patterns, and not one required id
    // is among them. A single match, such as am beside x, is enough to clear the result, and an
    // empty pattern list never reports orphans. In the last row the old figure 2 counts as a
    // requirement for am, which is a current pattern.
    const Case cases[] = {
        {"none current", serviceUserTestClient(0, 0, {{u"x"_s, 1}}), amPm, true},
        {"one current", serviceUserTestClient(0, 0, {{u"x"_s, 1}, {u"am"_s, 2}}), amPm, false},
        {"no patterns", serviceUserTestClient(0, 0, {{u"x"_s, 1}}), {}, false},
        {"no requirements", serviceUserTestClient(0, 0), amPm, false},
        {"legacy migrated first", serviceUserTestClient(2, 0), amPm, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.client.hasOrphanedStaffingRequirements(c.patterns), c.orphaned) << c.label;
}

} // namespace TAVRIN_UNIT
} // namespace
