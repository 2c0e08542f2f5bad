/*
 * Parses profile pack JSON into typed lists and serves those lists through a shared service. The
 * first two tests give literal JSON straight to ProfilePack::fromJson and check which entries are
 * dropped and which defaults fill a gap. The last test goes through ProfilePackService instead, so
 * its fixture resets the shared holder before and after. It adopts packs in a set order, and its
 * final check relies on the pack adopted just before it.
 */
#include "app/models/organisation/profile_pack.h"
#include "app/services/core/profile_pack_service.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Text that does not parse, or whose root is not an object, gives an empty object and no error, so
// a slip in a literal shows up only in the assertions that follow.
QJsonObject packJson(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

class ProfilePackGettersTest : public ::testing::Test
{
protected:
    void SetUp() override { ProfilePackService::holder().reset(); }
    void TearDown() override { ProfilePackService::holder().reset(); }
};

TEST(ProfilePackOptions, RegimesAndTheirItemsReadWithDefaultsAndDropWhatHasNoKey)
{
    const auto pack = ProfilePack::fromJson(packJson(R"({
        "regimes": [
            {"regime": "care_schedule3", "label": "", "statutory_basis": "HSCA 2008", "assessable_in_this_app": "no",
             "document_types": ["reference", 3, ""], "reporting_obligations": ["Notify"],
             "record_items": [{"id": "care.dbs", "recordable_in_this_app": false, "evidence": "Vault"},
                              {"label": "no id"}, 7]},
            {"regime": ""}, {"label": "no key"}, "text",
            {"regime": "sponsorship", "assessable_in_this_app": false, "not_assessable_reason": "Held elsewhere"}
        ],
        "credential_types": ["dbs", 4, ""]
    })"));
    ASSERT_TRUE(pack);
    // Five entries go in. The one with an empty regime, the one with only a label and the plain
    // string are dropped, which leaves care_schedule3 and sponsorship in their input order.
    ASSERT_EQ(pack->regimes.size(), 2);
    const RegimePackOption &care = pack->regimes[0];
    // The empty label counts as absent, so the regime key stands in for it.
    EXPECT_EQ(care.label, u"care_schedule3"_s);
    EXPECT_EQ(care.statutoryBasis, u"HSCA 2008"_s);
    EXPECT_TRUE(care.assessableInThisApp); // only the JSON false turns it off
    // The number 3 goes but the empty string stays: the list is filtered by JSON type, not by
    // content.
    EXPECT_EQ(care.documentTypes, (QStringList{u"reference"_s, u""_s}));
    // The item without an id and the bare 7 are dropped. The one that remains has no label, so its
    // id becomes the label.
    ASSERT_EQ(care.recordItems.size(), 1);
    EXPECT_EQ(care.recordItems[0].label, u"care.dbs"_s);
    EXPECT_EQ(care.recordItems[0].evidence, u"Vault"_s);
    EXPECT_FALSE(care.recordItems[0].recordableInThisApp);
    EXPECT_FALSE(pack->regimes[1].assessableInThisApp);
    EXPECT_EQ(pack->regimes[1].notAssessableReason, u"Held elsewhere"_s);
    EXPECT_EQ(pack->credentialTypes, (QStringList{u"dbs"_s, u""_s}));
}

TEST(ProfilePackOptions, CoverageDetailFallsBackToTheNoteAndNightHoursNeedANumber)
{
    const auto pack = ProfilePack::fromJson(packJson(R"({
        "coverage_standards": [
            {"label": "Ratio", "detail": "", "note": "One to four", "may_refuse": "true"},
            {"label": "Sleep-in", "detail": ""},
            {"label": "Waking", "detail": "Two awake", "note": "ignored", "may_refuse": true},
            {"detail": "no label"}
        ],
        "night_definitions": [
            {"regime": "wtr_young_worker", "start": "23:00", "end": "06:00", "max_night_hours_per_24": 8,
             "may_refuse": true},
            {"regime": "road_transport_goods", "max_night_hours_per_24": "10"},
            {"regime": "road_transport_passenger", "max_night_hours_per_24": 7.5},
            {"start": "22:00"}
        ]
    })"));
    ASSERT_TRUE(pack);
    ASSERT_EQ(pack->coverageStandards.size(), 3);
    // An empty detail takes the note, while a filled one, as in the third entry, wins over it.
    EXPECT_EQ(pack->coverageStandards[0].detail, u"One to four"_s);
    EXPECT_FALSE(pack->coverageStandards[0].mayRefuse); // a text is not the JSON true
    EXPECT_EQ(pack->coverageStandards[1].detail, u""_s);
    EXPECT_EQ(pack->coverageStandards[2].detail, u"Two awake"_s);
    EXPECT_TRUE(pack->coverageStandards[2].mayRefuse);

    ASSERT_EQ(pack->nightDefinitions.size(), 3);
    EXPECT_EQ(pack->nightDefinitions[0].maxNightHoursPer24, 8.0);
    EXPECT_TRUE(pack->nightDefinitions[0].mayRefuse);
    EXPECT_EQ(pack->nightDefinitions[0].start, u"23:00"_s);
    // The string "10" is not converted and leaves the limit empty, whereas 8 and 7.5 are JSON
    // numbers and are read.
    EXPECT_FALSE(pack->nightDefinitions[1].maxNightHoursPer24.has_value());
    EXPECT_EQ(pack->nightDefinitions[2].maxNightHoursPer24, 7.5);
}

// The regime and credential readers return an optional that is empty both without a pack and with
// an empty list, so their callers cannot tell the two apart. The night and coverage readers return
// a plain list.
TEST_F(ProfilePackGettersTest, EmptyListsGiveNoneOrAnEmptyListAsEachReaderExpects)
{
    ProfilePackService &service = ProfilePackService::instance();
    EXPECT_FALSE(service.regimes().has_value());
    EXPECT_FALSE(service.credentialTypes().has_value());
    EXPECT_TRUE(service.nightDefinitions().isEmpty());
    EXPECT_TRUE(service.coverageStandards().isEmpty());

    service.adopt(packJson(R"({"regimes": [], "night_definitions": [], "credential_types": []})"));
    // The pack is held although its lists are empty, so the missing values below come from the
    // empty lists and not from a refused pack.
    ASSERT_TRUE(service.pack().has_value());
    EXPECT_FALSE(service.regimes().has_value());
    EXPECT_FALSE(service.credentialTypes().has_value());
    EXPECT_TRUE(service.nightDefinitions().isEmpty());

    service.adopt(packJson(R"({"regimes": [{"regime": "general_employment"}],
                               "night_definitions": [{"regime": "wtr_young_worker"}],
                               "coverage_standards": [{"label": "Ratio"}], "credential_types": ["dbs"]})"));
    ASSERT_TRUE(service.regimes().has_value());
    EXPECT_EQ(service.regimes()->first().regime, u"general_employment"_s);
    EXPECT_EQ(service.credentialTypes(), QStringList{u"dbs"_s});
    EXPECT_EQ(service.nightDefinitions().size(), 1);
    EXPECT_EQ(service.coverageStandards().size(), 1);

    // A profile without a pack leaves the held one in place.
    service.adopt(std::nullopt);
    EXPECT_EQ(service.nightDefinitions().size(), 1);
}

} // namespace TAVRIN_UNIT
} // namespace
