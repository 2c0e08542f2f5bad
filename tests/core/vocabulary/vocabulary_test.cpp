/*
 * Checks the words an organisation sees: worker, handover and client names, sectors, staff roles,
 * shift types, message outcomes and the profile pack that can supply some of them. The vocabulary,
 * client label and pack service are process-wide objects, so tests that touch them use a fixture
 * that resets all three before and after. Data flows from an adopted profile or pack into these
 * objects, then out through getters and change signals, and signing out returns them to their
 * defaults. Tests of pure lookups and of pack parsing need no fixture.
 */
#include "app/models/organisation/organisation_model.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/org_signals.h"
#include "app/services/core/organisation_sector.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/shift_type_vocabulary.h"
#include "app/services/core/text_keys.h"
#include "app/services/core/staff_role_options.h"
#include "app/services/core/text_notifier.h"
#include "tests/support/qt_printers.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

/// Starts every test from the process defaults and leaves them behind.
class VocabularyTest : public ::testing::Test
{
protected:
    // Resets first as well, because a test outside this fixture may have changed the shared
    // objects.
    void SetUp() override { resetAll(); }
    // Runs even after a failed ASSERT in the test body, so the next test does not inherit its
    // words.
    void TearDown() override { resetAll(); }

    // Static, as it works only on the process-wide objects. A new shared vocabulary object must be
    // reset here too, or the order of tests begins to matter.
    static void resetAll()
    {
        SectorVocabulary::instance().reset();
        ChildEntityLabel::instance().reset();
        ProfilePackService::holder().reset();
    }

    // Every expected list in the fixture's tests follows this order: worker, plural, handover.
    static QStringList currentWords()
    {
        auto &v = SectorVocabulary::instance();
        return {v.worker().value(), v.workerPlural().value(), v.handover().value()};
    }
};

namespace {
namespace TAVRIN_UNIT {

// Fills only the two client words. Singular comes first here, and swapping the arguments would
// still compile, as both are strings.
OrganisationModel vocabularyOrganisation(const QString &singular, const QString &plural)
{
    OrganisationModel o;
    o.childEntityLabelSingular = singular;
    o.childEntityLabel = plural;
    return o;
}

// Text is trimmed and lower-cased before the lookup, so "  CLEANING_FM " is found. The
// enumerator's own spelling is not a wire value: "cleaningFm" becomes "cleaningfm", which lacks
// the underscore. Missing, empty and unknown texts all give other.
TEST(OrganisationSectorTable, ReadsWireValuesTrimmedAndLowerCased)
{
    const std::vector<std::pair<std::optional<QString>, OrganisationSector>> cases = {
        {u"  CLEANING_FM "_s, OrganisationSector::cleaningFm},
        {u"cleaningFm"_s, OrganisationSector::other},
        {std::nullopt, OrganisationSector::other},
        {u""_s, OrganisationSector::other},
        {u"care"_s, OrganisationSector::care},
        {u"professional_services"_s, OrganisationSector::professionalServices},
        {u"unicorns"_s, OrganisationSector::other},
    };
    for (const auto &[text, sector] : cases)
        EXPECT_EQ(organisation_sector::fromValue(text), sector) << text.value_or(u"<none>"_s).toStdString();
}

TEST(OrganisationSectorTable, EverySectorRoundTripsThroughItsWireValue)
{
    // Checked first because a loop over an empty list would pass without testing anything. A new
    // sector changes this count and needs a wire value of its own, or it would read back as
    // another sector.
    ASSERT_EQ(organisation_sector::all().size(), 16);
    for (const OrganisationSector s : organisation_sector::all())
        EXPECT_EQ(organisation_sector::fromValue(organisation_sector::wireValue(s)), s);
    EXPECT_EQ(organisation_sector::label(OrganisationSector::cleaningFm), u"Cleaning & Facilities"_s);
    EXPECT_EQ(organisation_sector::shortLabel(OrganisationSector::cleaningFm), u"Cleaning / FM"_s);
    EXPECT_EQ(organisation_sector::shortLabel(OrganisationSector::educationChildcare), u"Childcare"_s);
}

TEST_F(VocabularyTest, StartsWithTheGeneralWords)
{
    EXPECT_EQ(currentWords(), (QStringList{u"Staff Member"_s, u"Staff Members"_s, u"Handover"_s}));
    EXPECT_EQ(SectorVocabulary::instance().workerPluralLower(), u"staff members"_s);
    EXPECT_EQ(ChildEntityLabel::instance().singular().value(), u"Client"_s);
    EXPECT_EQ(ChildEntityLabel::instance().plural().value(), u"Clients"_s);
}

// Each word is chosen separately: the profile's if it has one, else the sector's. With sector
// "care" and only the singular "Carer", the plural stays "Care Workers", so it is not derived from
// the singular. Empty strings count as absent, as the security row shows.
TEST_F(VocabularyTest, AdoptFromBrokerLayersTheProfileWordsOverTheSectorDefaults)
{
    // The fields stand in the order of adoptFromBroker's parameters, with the plural before the
    // singular.
    struct Case
    {
        std::optional<QString> handover, sector, plural, singular;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, u"retail"_s, std::nullopt, std::nullopt, {u"Staff Member"_s, u"Staff Members"_s, u"Handover"_s}},
        {std::nullopt, u"care"_s, std::nullopt, u"Carer"_s, {u"Carer"_s, u"Care Workers"_s, u"Handover"_s}},
        {u""_s, u"security"_s, u""_s, u""_s, {u"Security Officer"_s, u"Security Officers"_s, u"Handover"_s}},
        {u"Shift log"_s, u"hospitality"_s, u"Crew"_s, u"Crew member"_s, {u"Crew member"_s, u"Crew"_s, u"Shift log"_s}},
        {std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {u"Staff Member"_s, u"Staff Members"_s, u"Handover"_s}},
    };
    // Each case follows the previous one: a later profile without words of its own drops the earlier words.
    for (const Case &c : cases) {
        // No reset between cases. After the hospitality row set "Crew" and "Shift log", the last
        // row has to bring back the general words.
        SectorVocabulary::instance().adoptFromBroker(c.handover, c.sector, c.plural, c.singular);
        EXPECT_EQ(currentWords(), c.expected) << c.sector.value_or(u"<none>"_s).toStdString();
    }
}

TEST_F(VocabularyTest, NotifiersTellOnlyRealChanges)
{
    // The spies are connected before the first adopt, otherwise they would miss its signal.
    QSignalSpy worker(&SectorVocabulary::instance().worker(), &TextNotifier::changed);
    QSignalSpy handover(&SectorVocabulary::instance().handover(), &TextNotifier::changed);
    SectorVocabulary::instance().adopt(u"care"_s);
    // Adopting the same sector again changes no word and must stay silent, so the count below is 1
    // and not 2.
    SectorVocabulary::instance().adopt(u"care"_s);
    ASSERT_EQ(worker.count(), 1);
    // The first index is the recorded signal, the second its argument: the notifier sends the new
    // word along.
    EXPECT_EQ(worker.at(0).at(0).toString(), u"Care Worker"_s);
    EXPECT_EQ(handover.count(), 0); // "Handover" in both sectors
}

// Only a count of 1 takes the singular; 0 takes the plural. The words are lower-cased for use
// within a sentence, though they are held as "Resident" and "Residents".
TEST_F(VocabularyTest, ClientWordsAndCounts)
{
    auto &label = ChildEntityLabel::instance();
    label.adopt(vocabularyOrganisation(u"Resident"_s, u"Residents"_s));
    EXPECT_EQ(label.singularLower(), u"resident"_s);
    EXPECT_EQ(label.counted(1), u"1 resident"_s);
    EXPECT_EQ(label.counted(2), u"2 residents"_s);
    EXPECT_EQ(label.counted(0), u"0 residents"_s);
}

TEST_F(VocabularyTest, SignOutRestoresTheDefaultsAndDropsThePack)
{
    SectorVocabulary::instance().adoptFromBroker(u"Report"_s, u"care"_s, u"Carers"_s, u"Carer"_s);
    ChildEntityLabel::instance().adopt(vocabularyOrganisation(u"Resident"_s, u"Residents"_s));
    ProfilePackService::instance().adopt(QJsonObject{{u"role_suggestions"_s, QJsonArray{u"Carer"_s}}});
    // Makes sure there is a pack to lose, or the last check would prove nothing.
    ASSERT_TRUE(ProfilePackService::instance().pack().has_value());

    // The results are read straight after the emit with no event loop running, so the reset has to
    // happen within the signal call. A queued connection would fail here.
    Q_EMIT OrgSignals::instance().organisationSignedOut();

    EXPECT_EQ(currentWords(), (QStringList{u"Staff Member"_s, u"Staff Members"_s, u"Handover"_s}));
    EXPECT_EQ(ChildEntityLabel::instance().plural().value(), u"Clients"_s);
    EXPECT_FALSE(ProfilePackService::instance().pack().has_value());
}

// A pack's suggestions keep the strings and drop other types: the 3 goes, the empty string stays.
// The getter answers with an empty optional both when no pack is held and when the list is empty,
// so callers need a single fallback.
TEST_F(VocabularyTest, ProfilePackAdoptsOnlyAReadablePack)
{
    auto &service = ProfilePackService::instance();
    QSignalSpy changed(&service, &ProfilePackService::packChanged);
    EXPECT_EQ(service.roleSuggestions(), std::nullopt);

    const QJsonObject pack{{u"role_suggestions"_s, QJsonArray{u"Carer"_s, 3, u""_s, u"Nurse"_s}}};
    service.adopt(pack);
    EXPECT_EQ(service.roleSuggestions(), (QStringList{u"Carer"_s, u""_s, u"Nurse"_s}));
    service.adopt(pack); // the same content still counts as a new pack
    EXPECT_EQ(changed.count(), 2);

    // Adopting nothing leaves the held pack in place and sends no signal, so this is no way to
    // clear it; signing out does that.
    service.adopt(std::nullopt);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(service.roleSuggestions().has_value());

    // A string where a list is expected does not reject the pack. It is adopted with an empty list
    // and replaces the earlier suggestions.
    service.adopt(QJsonObject{{u"role_suggestions"_s, u"Carer"_s}});
    EXPECT_EQ(service.roleSuggestions(), std::nullopt); // a pack is held, but its list is empty
}

// An empty object is still a pack, with empty lists, while a string, an array or null is none.
// Callers can thus tell "no pack" from "a pack that says nothing".
TEST(ProfilePackRecord, OnlyAnObjectIsAPack)
{
    EXPECT_FALSE(ProfilePack::fromJson(QJsonValue(u"pack"_s)).has_value());
    EXPECT_FALSE(ProfilePack::fromJson(QJsonArray{}).has_value());
    EXPECT_FALSE(ProfilePack::fromJson(QJsonValue()).has_value());
    const auto empty = ProfilePack::fromJson(QJsonObject{});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->roleSuggestions.isEmpty());
    EXPECT_TRUE(empty->shiftTypes.isEmpty());
}

TEST(ProfilePackRecord, ShiftTypesAreTrimmedLowerCaseKeys)
{
    // Of the six items two survive: " Early " becomes "early" and "NIGHT" becomes "night". The
    // number, the object and the two blank strings are dropped. This is stricter than for role
    // suggestions, which keep an empty string.
    const auto pack = ProfilePack::fromJson(
        QJsonObject{{u"shift_types"_s, QJsonArray{u" Early "_s, 4, u""_s, u"   "_s, u"NIGHT"_s, QJsonObject{}}}});
    ASSERT_TRUE(pack.has_value());
    EXPECT_EQ(pack->shiftTypes, (QStringList{u"early"_s, u"night"_s}));
    // A value of the wrong type gives an empty list and leaves the pack itself readable.
    EXPECT_TRUE(ProfilePack::fromJson(QJsonObject{{u"shift_types"_s, u"early"_s}})->shiftTypes.isEmpty());
}

// An item needs a non-empty key to be kept. A missing or empty label or name is replaced by the
// key, so "retail" with an empty label is shown as "retail". Of five sectors two remain, and of
// four regulators two.
TEST(ProfilePackRecord, SectorsAndRegulatorsKeepTheItemsWithAKey)
{
    const auto pack = ProfilePack::fromJson(QJsonObject{
        {u"available_sectors"_s,
         QJsonArray{QJsonObject{{u"key"_s, u"care"_s}, {u"label"_s, u"Adult social care"_s}},
                    QJsonObject{{u"key"_s, u"retail"_s}, {u"label"_s, u""_s}}, QJsonObject{{u"key"_s, u""_s}},
                    QJsonObject{{u"label"_s, u"No key"_s}}, u"care"_s}},
        {u"available_care_regulators"_s,
         QJsonArray{QJsonObject{{u"key"_s, u"cqc"_s},
                                {u"name"_s, u"Care Quality Commission"_s},
                                {u"nation"_s, u"England"_s},
                                {u"schedule_3_applies"_s, u"no"_s}},
                    QJsonObject{{u"key"_s, u"ciw"_s},
                                {u"schedule_3_applies"_s, false},
                                {u"notes"_s, QJsonValue()},
                                {u"worker_registration_body"_s, u"Social Care Wales"_s}},
                    // A note of the wrong type drops this regulator only, never the profile it came in.
                    QJsonObject{{u"key"_s, u"rqia"_s}, {u"notes"_s, 12}}, QJsonObject{{u"name"_s, u"No key"_s}}}}});
    ASSERT_TRUE(pack.has_value());
    EXPECT_EQ(pack->availableSectors,
              (QList<SectorOption>{{u"care"_s, u"Adult social care"_s}, {u"retail"_s, u"retail"_s}}));
    // Guards the two index accesses below. The order of the JSON list is kept, so cqc comes first.
    ASSERT_EQ(pack->availableCareRegulators.size(), 2);
    const CareRegulatorOption &cqc = pack->availableCareRegulators[0];
    EXPECT_EQ(cqc.name, u"Care Quality Commission"_s);
    EXPECT_EQ(cqc.nation, u"England"_s);
    EXPECT_TRUE(cqc.schedule3Applies); // only a JSON false turns it off
    const CareRegulatorOption &ciw = pack->availableCareRegulators[1];
    EXPECT_EQ(ciw.name, u"ciw"_s);
    EXPECT_EQ(ciw.nation, QString());
    EXPECT_FALSE(ciw.schedule3Applies);
    EXPECT_EQ(ciw.workerRegistrationBody, u"Social Care Wales"_s);
    // A null note counts as absent and keeps the regulator, unlike the number 12, which costs rqia
    // its place.
    EXPECT_EQ(ciw.notes, std::nullopt);
}

// An empty list is reported like a missing one, so callers fall back to their own choices instead
// of offering none.
TEST_F(VocabularyTest, TheSectorAndRegulatorGettersFallBackWhenThePackHasNone)
{
    auto &service = ProfilePackService::instance();
    EXPECT_EQ(service.availableSectors(), std::nullopt);
    EXPECT_EQ(service.availableCareRegulators(), std::nullopt);
    service.adopt(QJsonObject{{u"available_sectors"_s, QJsonArray{}}});
    EXPECT_EQ(service.availableSectors(), std::nullopt);
    service.adopt(QJsonObject{
        {u"available_care_regulators"_s, QJsonArray{QJsonObject{{u"key"_s, u"cqc"_s}, {u"name"_s, u"CQC"_s}}}}});
    // Must hold before the next line, which dereferences the list and takes its first item.
    ASSERT_TRUE(service.availableCareRegulators().has_value());
    EXPECT_EQ(service.availableCareRegulators()->first().key, u"cqc"_s);
    EXPECT_EQ(service.availableSectors(), std::nullopt);
}

// Goes through the three sources in turn: no pack, a pack with an empty list, and a pack with
// roles. The first two use the sector's own roles, seven for care. The third replaces them
// entirely, so "Vet Nurse" stands alone and is not added to the care roles.
TEST_F(VocabularyTest, StaffRolesComeFromThePackOrTheSector)
{
    EXPECT_EQ(StaffRoleOptions::forSector(OrganisationSector::healthcare),
              (QStringList{u"Team Leader"_s, u"Duty Manager"_s, u"Other"_s}));
    EXPECT_EQ(StaffRoleOptions::forSector(OrganisationSector::security).first(), u"Security Guard"_s);

    ProfilePackService::instance().adopt(QJsonObject{{u"role_suggestions"_s, QJsonArray{}}});
    EXPECT_EQ(StaffRoleOptions::forSector(OrganisationSector::care).size(), 7);

    ProfilePackService::instance().adopt(QJsonObject{{u"role_suggestions"_s, QJsonArray{u"Vet Nurse"_s}}});
    EXPECT_EQ(StaffRoleOptions::forSector(OrganisationSector::care), QStringList{u"Vet Nurse"_s});
}

// An unknown type is treated as standard but keeps its own word on screen: "night" resolves to
// "standard" and is labelled "night". Blank or missing text is labelled "Standard". In these rows
// exactly the known types have a description.
TEST(ShiftTypeVocabulary, ResolvesLabelsAndDescriptions)
{
    struct Case
    {
        std::optional<QString> text;
        QString resolved;
        bool known;
        QString label;
        bool described;
    };
    const std::vector<Case> cases = {
        {u"  SLEEP_IN "_s, u"sleep_in"_s, true, u"Sleep-in"_s, true},
        {u"night"_s, u"standard"_s, false, u"night"_s, false},
        {u"  "_s, u"standard"_s, false, u"Standard"_s, false},
        {u"live_in"_s, u"live_in"_s, true, u"Live-in"_s, true},
        {u"Split"_s, u"split"_s, true, u"Split shift"_s, true},
        {std::nullopt, u"standard"_s, false, u"Standard"_s, false},
    };
    for (const Case &c : cases) {
        // Only resolveShiftType is given the optional itself; the other three get an empty string
        // for a missing text.
        const QString text = c.text.value_or(QString());
        EXPECT_EQ(resolveShiftType(c.text), c.resolved) << text.toStdString();
        EXPECT_EQ(isKnownShiftType(text), c.known) << text.toStdString();
        EXPECT_EQ(shiftTypeLabel(text), c.label) << text.toStdString();
        EXPECT_EQ(shiftTypeDescription(text).has_value(), c.described) << text.toStdString();
    }
    EXPECT_EQ(knownShiftTypes().size(), 7);
    EXPECT_TRUE(shiftTypeDescription(u"sleep_in"_s)->endsWith(u"[2021] UKSC 8)."_s));
}

// The allocation-free reading agrees with trimming and lower-casing, beyond ASCII too: the Kelvin sign lower-cases
// to "k", while the long s and the dotted capital I do not give the ASCII letters they fold to.
TEST(TrimmedLowerEquals, ReadsAsTrimmingAndLowerCasingDo)
{
    // Besides exact and padded matches, the list holds a text one character short of a key and one
    // a character too long, which a comparison of beginnings alone would let through.
    const QString texts[] = {u"waking_night"_s,
                             u"  WAKING_Night\t"_s,
                             u"WA\u212AING_NIGHT"_s,
                             u"waking_nigh"_s,
                             u"waking_night!"_s,
                             u"\u017Fplit"_s,
                             u"LIVE_\u0130N"_s,
                             u""_s,
                             u"   "_s,
                             u"\u00C9"_s};
    // The empty key has to match both the empty text and the one made of spaces.
    const QString keys[] = {u"waking_night"_s, u"split"_s, u"live_in"_s, u""_s};
    // Qt's own trimming and lower-casing supplies the expected answer for all 40 pairs, so no
    // result is written by hand.
    for (const QString &text : texts)
        for (const QString &key : keys)
            EXPECT_EQ(trimmedLowerEquals(text, key), text.trimmed().toLower() == key)
                << text.toStdString() << " / " << key.toStdString();
    // States the answer outright, as the loop only shows that both ways agree. The key is a plain
    // UTF-16 literal here, not a QString.
    EXPECT_TRUE(trimmedLowerEquals(u"WA\u212AING_NIGHT"_s, u"waking_night"));
}

// An outcome without a label of its own is shown as its word with spaces for underscores, so a new
// one stays readable: "rate_limited_by_meta" gives "rate limited by meta".
TEST(WhatsAppOutcomeLabel, ListedWordsAndTheRest)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {u"sent"_s, u"Sent"_s},
        {u"failed"_s, u"Refused by WhatsApp"_s},
        {u"not_configured"_s, u"Not sent — WhatsApp is not configured"_s},
        {u"skipped_no_context"_s, u"Not sent — missing details (report this to support)"_s},
        {u"rate_limited_by_meta"_s, u"rate limited by meta"_s},
    };
    for (const auto &[word, label] : cases)
        EXPECT_EQ(whatsAppOutcomeLabel(word), label);
}

} // namespace TAVRIN_UNIT
} // namespace
