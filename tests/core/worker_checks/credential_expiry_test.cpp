/*
 * Pins down how a credential's expiry becomes a status, how credential JSON is read, and which
 * credential types and labels are offered. The status tests pass in the day or instant themselves,
 * so their results do not depend on the clock. The JSON tests contrast a reader that swaps bad
 * optional values for defaults with one that throws on them. The catalogue tests share
 * process-wide state held in two holders, so their fixture installs new services before each test
 * and clears them afterwards. Within a test the order of steps matters, because each adopted pack
 * or catalogue changes what later lookups return.
 */
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/record_error.h"
#include "app/models/worker_checks/credential_type_models.h"
#include "app/models/worker_checks/expiring_credential.h"
#include "app/services/core/compliance_status.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/worker_checks/credential_catalogue.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace
// beside the enum; inside the anonymous namespace below it would not be found and failures would
// print a bare value.
void PrintTo(ComplianceStatusLevel level, std::ostream *os)
{
    *os << toString(level).toStdString();
}

namespace {
namespace TAVRIN_UNIT {

// Only the id and expiry are set; the other fields keep their defaults, so a status computed from
// the record can only come from the expiry.
ComplianceRecordModel expiryRecord(const QString &id, std::optional<QDateTime> expiry)
{
    ComplianceRecordModel::Fields f;
    f.id = id;
    f.expiryDate = std::move(expiry);
    return ComplianceRecordModel(f);
}

// The window runs from the day itself to 30 days later, both included. From 10 March 2026 the last
// day is 9 April, so 10 April is already valid, while 9 March has expired.
TEST(ComplianceStatusBoundaries, BothEndsOfTheThirtyDaysAreExpiringSoon)
{
    using L = ComplianceStatusLevel;
    const struct
    {
        // Stands in for today, which lets the table cover month ends, leap years and the turn of
        // the year.
        QDate day;
        QDate expiry;
        L level;
    } cases[] = {
        {QDate(2026, 3, 10), QDate(2026, 3, 9), L::expired},
        {QDate(2026, 3, 10), QDate(2026, 3, 10), L::expiringSoon},
        {QDate(2026, 3, 10), QDate(2026, 4, 9), L::expiringSoon},
        {QDate(2026, 3, 10), QDate(2026, 4, 10), L::valid},
        {QDate(2025, 1, 31), QDate(2025, 3, 2), L::expiringSoon}, // not a leap year: the limit is 2 March
        {QDate(2025, 1, 31), QDate(2025, 3, 3), L::valid},
        {QDate(2024, 1, 31), QDate(2024, 3, 1), L::expiringSoon}, // leap year: the limit is 1 March
        {QDate(2024, 1, 31), QDate(2024, 3, 2), L::valid},
        {QDate(2025, 12, 15), QDate(2026, 1, 14), L::expiringSoon},
        {QDate(2025, 12, 15), QDate(2026, 1, 15), L::valid},
    };
    for (const auto &c : cases) {
        // A time of day on the expiry never matters.
        for (const QTime &t : {QTime(0, 0), QTime(23, 59)})
            EXPECT_EQ(ComplianceStatus::computeStatus(c.day, expiryRecord(u"r"_s, QDateTime(c.expiry, t))), c.level)
                << c.day.toString(Qt::ISODate).toStdString() << " " << c.expiry.toString(Qt::ISODate).toStdString();
    }
    // A record without an expiry counts as missing one unless the caller passes false as the third
    // argument; then the absence is normal and gives noExpiry.
    EXPECT_EQ(ComplianceStatus::computeStatus(QDate(2026, 3, 10), expiryRecord(u"r"_s, std::nullopt)),
              L::missingExpiry);
    EXPECT_EQ(ComplianceStatus::computeStatus(QDate(2026, 3, 10), expiryRecord(u"r"_s, std::nullopt), false),
              L::noExpiry);
    EXPECT_EQ(toString(L::expiringSoon), u"ComplianceStatusLevel.expiringSoon"_s);
}

// On 10 March, 1 June is 83 days off and drops out, as does the record without an expiry. The rest
// come back by date: 1 December, 10 March, 20 March.
TEST(ComplianceStatusExpiring, KeepsExpiredAndExpiringSoonByEarliestExpiry)
{
    const QDate day(2026, 3, 10);
    const QList<ComplianceRecordModel> records{
        expiryRecord(u"valid"_s, QDateTime(QDate(2026, 6, 1), QTime(0, 0))),
        expiryRecord(u"soon"_s, QDateTime(QDate(2026, 3, 20), QTime(0, 0))),
        expiryRecord(u"none"_s, std::nullopt),
        expiryRecord(u"gone"_s, QDateTime(QDate(2025, 12, 1), QTime(0, 0))),
        expiryRecord(u"today"_s, QDateTime(QDate(2026, 3, 10), QTime(8, 0))),
    };
    QStringList ids;
    for (const ComplianceRecordModel &r : ComplianceStatus::computeExpiringRecords(day, records))
        ids << r.id();
    EXPECT_EQ(ids, (QStringList{u"gone"_s, u"today"_s, u"soon"_s}));
    // The sorted result is a list of its own; the caller's list must keep its order.
    EXPECT_EQ(records.first().id(), u"valid"_s);
}

// In July the UK is an hour ahead of UTC, so 23:30 UTC is 00:30 the next day, while 22:59 UTC is
// 23:59 on the same day. In January the clocks agree and 23:30 stays on the 14th.
TEST(ComplianceStatusUkToday, FollowsUkSummerTimeWhateverTheMachineZone)
{
    EXPECT_EQ(ComplianceStatus::ukToday(QDateTime(QDate(2026, 7, 14), QTime(23, 30), Qt::UTC)), QDate(2026, 7, 15));
    EXPECT_EQ(ComplianceStatus::ukToday(QDateTime(QDate(2026, 1, 14), QTime(23, 30), Qt::UTC)), QDate(2026, 1, 14));
    EXPECT_EQ(ComplianceStatus::ukToday(QDateTime(QDate(2026, 7, 14), QTime(22, 59), Qt::UTC)), QDate(2026, 7, 14));
}

// Only an object with a non-empty string key gives an option. A missing, empty or mistyped label
// falls back to the key, and the flags accept real booleans only: "expires": 0 still reads as
// true, and "is_builtin": "true" reads as false.
TEST(CredentialTypeOption, ReadsLeniently)
{
    const struct
    {
        const char *text;
        std::optional<CredentialTypeOption> option;
    } cases[] = {
        {R"({"key": "dbs", "label": "DBS", "description": "Enhanced", "expires": false, "is_builtin": true,
             "offered_to_this_sector": false})",
         CredentialTypeOption{u"dbs"_s, u"DBS"_s, u"Enhanced"_s, false, true, false}},
        {R"({"key": "first_aid"})", CredentialTypeOption{u"first_aid"_s, u"first_aid"_s, u""_s, true, false, true}},
        {R"({"key": "x", "label": "", "description": 4, "expires": 0, "is_builtin": "true",
             "offered_to_this_sector": null})",
         CredentialTypeOption{u"x"_s, u"x"_s, u""_s, true, false, true}},
        {R"({"key": ""})", std::nullopt},
        {R"({"key": 3})", std::nullopt},
        {R"({"label": "No key"})", std::nullopt},
        {R"(["dbs"])", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CredentialTypeOption::fromJson(Json::parse(c.text)), c.option) << c.text;
    // Equal options must hash alike. The hashes of unequal ones are not compared, since collisions
    // are allowed.
    const CredentialTypeOption a{u"dbs"_s, u"DBS"_s, u""_s, true, false, true};
    CredentialTypeOption b = a;
    EXPECT_EQ(qHash(a), qHash(b));
    b.expires = false;
    EXPECT_NE(a, b);
}

// Null or absent values are tolerated here, but a value of the wrong type throws instead of being
// replaced. The first row's expiry, 00:30 at +01:00, is 23:30 UTC on 28 February, so the stored
// day is the 28th and not the 1st as written.
TEST(ExpiringCredential, ReadsRowsAndRefusesWrongTypes)
{
    const std::optional<ExpiringCredential> row = ExpiringCredential::fromJson(Json::parse(R"({
        "record_id": "r1", "staff_id": "s1", "staff_name": "Ada", "credential_key": "dbs",
        "credential_label": "DBS Check", "name": "Enhanced DBS", "expiry_date": "2026-03-01T00:30:00+01:00",
        "status": "expired", "days_until_expiry": -9})"));
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (ExpiringCredential{u"Ada"_s, u"DBS Check"_s, QDate(2026, 2, 28), u"expired"_s}));
    EXPECT_TRUE(row->isExpired());
    EXPECT_FALSE(row->isMissingExpiry());

    const std::optional<ExpiringCredential> bare = ExpiringCredential::fromJson(
        Json::parse(R"({"status": "missing_expiry", "expiry_date": null, "staff_name": null})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (ExpiringCredential{u"Unknown"_s, u""_s, std::nullopt, u"missing_expiry"_s}));
    EXPECT_TRUE(bare->isMissingExpiry());
    // A row that is no object gives nothing instead of throwing.
    EXPECT_EQ(ExpiringCredential::fromJson(Json::parse("[]")), std::nullopt);

    // Types are checked even for record_id, name and days_until_expiry, whose values do not show
    // up in the results compared above.
    for (const char *bad : {R"({"days_until_expiry": "3"})", R"({"record_id": 7})", R"({"name": true})",
                            R"({"staff_name": ["Ada"]})", R"({"status": 1})"})
        EXPECT_THROW(ExpiringCredential::fromJson(Json::parse(bad)), RecordTypeError) << bad;
    // A string is the right type for a date, so text that cannot be parsed raises the format
    // error, not the type error.
    EXPECT_THROW(ExpiringCredential::fromJson(Json::parse(R"({"expiry_date": "1 March"})")), RecordFormatError);
}

} // namespace TAVRIN_UNIT
} // namespace

// Outside the anonymous namespace: the tests derive from it.
class CredentialCatalogueTest : public ::testing::Test
{
protected:
    // A new catalogue has nothing served and a new pack service has no adopted pack, which is the
    // state the built-in expectations start from.
    void SetUp() override
    {
        CredentialCatalogue::holder().install(std::make_unique<CredentialCatalogue>());
        ProfilePackService::holder().install(std::make_unique<ProfilePackService>());
    }
    void TearDown() override
    {
        CredentialCatalogue::holder().reset();
        ProfilePackService::holder().reset();
    }
    // Compares types by wire name, so a mismatch prints as readable strings, with order and
    // duplicates kept.
    static QStringList wires(const QList<ComplianceRecordType> &types)
    {
        QStringList out;
        for (const ComplianceRecordType &t : types)
            out << t.wire();
        return out;
    }
    static void adoptPack(const QJsonArray &credentialTypes)
    {
        ProfilePackService::instance().adopt(QJsonObject{{u"credential_types"_s, credentialTypes}});
    }
};

namespace {
namespace TAVRIN_UNIT {

// Each step adds a source that outranks the one before: built-in types, then the pack's, then the
// served catalogue. Moving an adopt call up would change the expectations after it.
TEST_F(CredentialCatalogueTest, OfferedTypesFallBackFromServedToPackToBuiltIn)
{
    const QStringList builtIn{u"dbs"_s, u"rightToWork"_s, u"drivingLicense"_s, u"training"_s, u"siaLicence"_s};
    EXPECT_EQ(wires(CredentialCatalogue::offeredTypes(std::nullopt)), builtIn);
    // The type passed in is appended when the list lacks it; dbs, already listed, is not added
    // twice.
    EXPECT_EQ(wires(CredentialCatalogue::offeredTypes(ComplianceRecordType::fromWire(u"forkliftTicket"_s))),
              builtIn + QStringList{u"forkliftTicket"_s});
    EXPECT_EQ(wires(CredentialCatalogue::offeredTypes(ComplianceRecordType::dbs())), builtIn);

    // The number 4 is dropped because it is not a string, but the empty string is kept as a type.
    adoptPack(QJsonArray{u"nmcPin"_s, u""_s, 4});
    EXPECT_EQ(wires(CredentialCatalogue::offeredTypes(std::nullopt)), (QStringList{u"nmcPin"_s, u""_s}));
    EXPECT_EQ(ComplianceDisplay::labelForKey(u""_s), u""_s);

    // The spy has to be connected before adopt, or the signal would be missed.
    QSignalSpy changed(&CredentialCatalogue::instance(), &CredentialCatalogue::servedChanged);
    // Both options share a key and have the last flag, offered_to_this_sector, set to false. The
    // offered list still holds both, while a lookup by key returns the first.
    const CredentialTypeOption hidden{u"dbs"_s, u"Enhanced DBS"_s, u""_s, true, false, false};
    const CredentialTypeOption twice{u"dbs"_s, u"Second"_s, u""_s, true, false, false};
    CredentialCatalogue::adopt({hidden, twice});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(wires(CredentialCatalogue::offeredTypes(std::nullopt)), (QStringList{u"dbs"_s, u"dbs"_s}));
    EXPECT_EQ(CredentialCatalogue::optionForKey(u"dbs"_s), hidden);
    EXPECT_EQ(CredentialCatalogue::optionForKey(u"DBS"_s), std::nullopt);

    CredentialCatalogue::adopt({}); // an empty answer never replaces a served catalogue
    EXPECT_EQ(changed.count(), 1);
    // Stops the test here if nothing is served, since the next line dereferences the result.
    ASSERT_TRUE(CredentialCatalogue::served());
    EXPECT_EQ(CredentialCatalogue::served()->size(), 2);
}

TEST_F(CredentialCatalogueTest, LabelsAndColours)
{
    EXPECT_EQ(ComplianceDisplay::labelForKey(u"dbs"_s), u"DBS Check"_s);
    EXPECT_EQ(ComplianceDisplay::typeLabel(ComplianceRecordType::siaLicence()), u"SIA Licence"_s);
    // Keys match by exact case, so DBS misses the entry for dbs and comes back as its own label.
    EXPECT_EQ(ComplianceDisplay::labelForKey(u"DBS"_s), u"DBS"_s);
    // Unknown keys are split into words at underscores and before a capital that follows a
    // lower-case letter or digit, and each word starts with a capital. A run of capitals stays
    // whole, so driverCPC gives Driver CPC. A key with no words in it, such as ___, is returned
    // unchanged.
    const struct
    {
        QString key;
        QString label;
    } words[] = {
        {u"paediatricFirstAid"_s, u"Paediatric First Aid"_s},
        {u"driverCPC"_s, u"Driver CPC"_s},
        {u"food_hygiene_L2"_s, u"Food Hygiene L2"_s},
        {u"tachograph_card"_s, u"Tachograph Card"_s},
        {u"___"_s, u"___"_s},
        {u"level3Diploma"_s, u"Level3 Diploma"_s},
    };
    for (const auto &c : words)
        EXPECT_EQ(ComplianceDisplay::labelForKey(c.key), c.label) << c.key.toStdString();

    // A served label wins over the built-in DBS Check.
    CredentialCatalogue::adopt({CredentialTypeOption{u"dbs"_s, u"Basic DBS"_s, u""_s, true, false, true}});
    EXPECT_EQ(ComplianceDisplay::labelForKey(u"dbs"_s), u"Basic DBS"_s);

    EXPECT_EQ(ComplianceDisplay::statusLabel(ComplianceStatusLevel::missingExpiry), u"Expiry Missing"_s);
    EXPECT_EQ(ComplianceDisplay::statusLabel(ComplianceStatusLevel::expiringSoon), u"Expiring Soon"_s);
    EXPECT_EQ(ComplianceDisplay::statusColor(ComplianceStatusLevel::expired), 0xFFF44336u);
    EXPECT_EQ(ComplianceDisplay::statusColor(ComplianceStatusLevel::missingExpiry), 0xFFFF8F00u);
}

} // namespace TAVRIN_UNIT
} // namespace
