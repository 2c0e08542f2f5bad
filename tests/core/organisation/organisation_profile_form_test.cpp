// The organisation profile form without widgets: what it copies in from the two stores, what it checks,
// and the server change and document fields a save sends.
#include "app/models/organisation/organisation_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/core/organisation_profile_form.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;

// Passed to toUpdate in place of the current date, so that results do not depend on the day the
// tests run.
const QDate fixedToday(2026, 7, 1);

// Builds a full server profile and lays the changes over it. The values are chosen for the tests
// below: a leave year starting on a 31st, the holiday unit "days" and carry-over switched off.
OrganisationModel serverProfile(const Json &changes = Json::object())
{
    Json j = {{"id", "org-1"},
              {"name", "Riverside Care"},
              {"org_code", "RIV123"},
              {"sector", "care"},
              {"currency", "GBP"},
              {"holiday_unit", "days"},
              {"leave_year_start", "2025-01-31"},
              {"min_bookable_leave_hours", 4},
              {"holiday_carry_over", false},
              {"holiday_carry_over_cap", nullptr},
              {"default_hourly_rate_pence", 1250},
              {"default_overtime_threshold_hours", 40},
              {"default_overtime_multiplier", 1.5},
              {"default_overtime_rate_pence", nullptr},
              {"swaps_require_admin_approval", true},
              {"child_entity_label", "Clients"},
              {"child_entity_label_singular", "Client"}};
    // Replaces a key or adds it, as with care_regulator, which the base lacks. A null in changes
    // sets the key to null; it does not remove it.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        j[it.key()] = it.value();
    return OrganisationModel::fromJson(j);
}

// The form as it stands after the server's profile has been taken in and before the document is
// used. Most tests edit this and look at what a save would send.
OrganisationProfileForm loadedForm(const Json &changes = Json::object())
{
    OrganisationProfileForm form;
    form.takeServer(serverProfile(changes));
    return form;
}

TEST(OrganisationProfileForm, CopiesTheServerValuesInTheirShortForm)
{
    const OrganisationProfileForm form = loadedForm();
    EXPECT_EQ(form.name, u"Riverside Care"_s);
    EXPECT_EQ(form.sector, u"care"_s);
    EXPECT_EQ(form.loadedSector, u"care"_s);
    // The form holds just the month of the leave year start 2025-01-31.
    EXPECT_EQ(form.holidayYearStartMonth, 1);
    EXPECT_EQ(form.minBookableHoursText, u"4"_s);
    EXPECT_EQ(form.carryOverCapText, u"0"_s); // none received: 0
    // 1250 pence are shown as currency units with two decimals, while the plain numbers below drop
    // needless ones: 40 and 1.5.
    EXPECT_EQ(form.hourlyRateText, u"12.50"_s);
    EXPECT_EQ(form.overtimeThresholdText, u"40"_s);
    EXPECT_EQ(form.overtimeMultiplierText, u"1.5"_s);
    // A rate the server sent as null is an empty field, not "0", so no rate and a rate of zero
    // stay apart.
    EXPECT_EQ(form.overtimeRateText, QString());
    EXPECT_EQ(form.cqcProviderId, QString());
}

TEST(OrganisationProfileForm, MoneyGoesAsPenceToTheServerAndAsCurrencyUnitsToTheDocument)
{
    // What is typed, and what it becomes in each store: "12.5" is 1250 pence for the server and
    // 12.5 for the document. Surrounding spaces are ignored, and an empty field means no rate in
    // both.
    struct Case
    {
        QString typed;
        std::optional<qint64> pence;
        std::optional<double> units;
    };
    const Case cases[] = {{u"12.5"_s, 1250, 12.5}, {u" 9.99 "_s, 999, 9.99}, {u""_s, std::nullopt, std::nullopt}};
    for (const Case &c : cases) {
        OrganisationProfileForm form = loadedForm();
        form.hourlyRateText = c.typed;
        form.overtimeRateText = c.typed;
        const OrganisationProfileUpdate update = form.toUpdate(false, fixedToday);
        EXPECT_EQ(update.defaultHourlyRatePence, c.pence) << c.typed.toStdString();
        EXPECT_EQ(update.defaultOvertimeRatePence, c.pence) << c.typed.toStdString();
        const DocMap doc = form.toDocumentFields();
        for (const QString &key : {u"defaultHourlyRate"_s, u"defaultOvertimeRate"_s}) {
            if (c.units)
                EXPECT_DOUBLE_EQ(doc.value(key).toDouble(), *c.units) << c.typed.toStdString();
            else
                EXPECT_TRUE(doc.value(key).isNull()) << c.typed.toStdString();
        }
        // On the wire the pence are whole numbers, an empty field a null.
        const Json wire = update.toJson();
        EXPECT_EQ(wire["default_hourly_rate_pence"], c.pence ? Json(*c.pence) : Json()) << c.typed.toStdString();
    }
}

TEST(OrganisationProfileForm, TheLeaveYearKeepsItsDayCutToTheChosenMonth)
{
    struct Case
    {
        int month;
        QDate sent;
    };
    // The received day is the 31st. February 2025 cuts it to 28 and April to 30, while January
    // keeps it. The year stays the received 2025 although the date passed in lies in 2026.
    const Case cases[] = {{2, QDate(2025, 2, 28)}, {4, QDate(2025, 4, 30)}, {1, QDate(2025, 1, 31)}};
    for (const Case &c : cases) {
        OrganisationProfileForm form = loadedForm(); // first received: 31 January 2025
        form.holidayYearStartMonth = c.month;
        EXPECT_EQ(form.toUpdate(false, fixedToday).leaveYearStart, c.sent) << c.month;
        EXPECT_EQ(form.toUpdate(false, fixedToday).toJson()["leave_year_start"],
                  c.sent.toString(Qt::ISODate).toStdString());
        // The document gets the bare month number, where the server gets a full date.
        EXPECT_EQ(form.toDocumentFields().value(u"holidayYearStartMonth"_s).toInteger(), c.month);
    }
}

TEST(OrganisationProfileForm, ValuesTheListsDoNotKnowGoBackUnchanged)
{
    OrganisationProfileForm form =
        loadedForm({{"sector", "aquaculture"}, {"currency", "SEK"}, {"care_regulator", "hiqa"}});
    const OrganisationProfileUpdate update = form.toUpdate(false, fixedToday);
    EXPECT_EQ(update.sector, u"aquaculture"_s);
    // The sector is unknown to the lists but still the one that was loaded, so sending it back is
    // not a change to confirm.
    EXPECT_EQ(update.sectorChangeConfirmed, false);
    EXPECT_EQ(update.currency, u"SEK"_s);
    // Guards the dereference on the next line, which is undefined for an empty optional.
    ASSERT_TRUE(update.careRegulator.has_value());
    EXPECT_EQ(*update.careRegulator, u"hiqa"_s);
    // The document stores the sector under the key "field".
    EXPECT_EQ(form.toDocumentFields().value(u"field"_s).toString(), u"aquaculture"_s);

    // "Not stated" sends a null, which clears the server's regulator.
    form.careRegulator.reset();
    EXPECT_TRUE(form.toUpdate(false, fixedToday).toJson()["care_regulator"].is_null());
}

TEST(OrganisationProfileForm, ASectorChangeIsConfirmedForAsLongAsItDiffersFromTheLoadedOne)
{
    OrganisationProfileForm form = loadedForm();
    EXPECT_EQ(form.toUpdate(false, fixedToday).sectorChangeConfirmed, false);
    form.sector = u"retail"_s;
    EXPECT_EQ(form.toUpdate(false, fixedToday).sectorChangeConfirmed, true);
    // The first argument of toUpdate is passed through as the acknowledgement of a holiday unit
    // change; it has no part in confirming the sector.
    EXPECT_EQ(form.toUpdate(true, fixedToday).holidayUnitChangeAcknowledged, true);

    // A new organisation has no sector: choosing one is a change from none.
    OrganisationProfileForm fresh = loadedForm({{"sector", nullptr}});
    EXPECT_EQ(fresh.sector, std::nullopt);
    EXPECT_EQ(fresh.validate().sector, u"Select an organisation type"_s);
    fresh.sector = u"care"_s;
    EXPECT_EQ(fresh.toUpdate(false, fixedToday).sectorChangeConfirmed, true);
}

TEST(OrganisationProfileForm, TheDocumentFillsANameAndTypeTheServerDoesNotHaveYet)
{
    const OrganizationModel document = OrganizationModel::fromMap(
        DocMap{{u"name"_s, DocValue(u"Lantern Lane Care"_s)}, {u"field"_s, DocValue(u"care"_s)}}, u"org-1"_s);
    // Both gaps are needed: an empty name and a null sector are what the document may fill. It is
    // applied after the server's values, since those decide what counts as a gap.
    OrganisationProfileForm empty = loadedForm({{"name", ""}, {"sector", nullptr}});
    empty.fillGapsFromDocument(document);
    EXPECT_EQ(empty.name, u"Lantern Lane Care"_s);
    EXPECT_EQ(empty.sector, u"care"_s);
    // The type came from the document, but the server loaded none, so it still counts as a change
    // that has to be confirmed.
    EXPECT_EQ(empty.toUpdate(false, fixedToday).sectorChangeConfirmed, true);

    // What the server holds wins.
    OrganisationProfileForm named = loadedForm({{"sector", "retail"}});
    named.fillGapsFromDocument(document);
    EXPECT_EQ(named.name, u"Riverside Care"_s);
    EXPECT_EQ(named.sector, u"retail"_s);
}

TEST(OrganisationProfileForm, HiddenLeaveFieldsAreNotCheckedButTheirNumbersStillGo)
{
    // The loaded 7.5 and 5 differ from the fallbacks 4 and 0 tested below, so the results show
    // which source was used.
    OrganisationProfileForm form = loadedForm({{"min_bookable_leave_hours", 7.5}, {"holiday_carry_over_cap", 5}});
    form.minBookableHoursText = u"lots"_s; // unit "days": hidden, not checked
    form.carryOverCapText = u"many"_s;     // carry-over off: hidden, not checked
    // Neither text is a number, yet both fields are hidden, and an error on a hidden field would
    // block a save for something the user can't see.
    EXPECT_FALSE(form.validate().any());
    EXPECT_DOUBLE_EQ(form.minBookableHours(), 7.5); // the loaded value
    EXPECT_DOUBLE_EQ(form.carryOverCap(), 5);
    form.carryOverCapText = u"3"_s; // typed before switching off: still sent
    EXPECT_DOUBLE_EQ(*form.toUpdate(false, fixedToday).holidayCarryOverCap, 3);
    EXPECT_DOUBLE_EQ(form.toDocumentFields().value(u"holidayCarryOverCap"_s).toDouble(), 3);

    // With no loaded value to return to, empty fields give the fixed fallbacks: 4 hours, and a cap
    // of 0.
    OrganisationProfileForm none = loadedForm({{"min_bookable_leave_hours", nullptr}});
    none.minBookableHoursText = QString();
    none.carryOverCapText = QString();
    EXPECT_DOUBLE_EQ(none.minBookableHours(), 4);
    EXPECT_DOUBLE_EQ(none.carryOverCap(), 0);
}

TEST(OrganisationProfileForm, ChecksEachFieldWithItsOwnMessage)
{
    // Each case makes its edit on a freshly loaded form and names, by a pointer to member, the
    // error field where the message is expected. An empty message means the edit must pass.
    struct Case
    {
        const char *what;
        std::function<void(OrganisationProfileForm &)> edit;
        QString OrganisationProfileErrors::*field;
        QString message;
    };
    // The cases mark the limits: a name of spaces passes because only an empty one is refused, and
    // zero is too low for the minimum hours but not negative, which is what the cap and rates
    // refuse. For rates, unreadable text and a negative number have different messages; for hours
    // one message covers both.
    const std::vector<Case> cases = {
        {"empty name", [](auto &f) { f.name.clear(); }, &OrganisationProfileErrors::name, u"Name is required"_s},
        {"blank name passes", [](auto &f) { f.name = u"   "_s; }, &OrganisationProfileErrors::name, QString()},
        {"no type", [](auto &f) { f.sector.reset(); }, &OrganisationProfileErrors::sector,
         u"Select an organisation type"_s},
        {"zero hours",
         [](auto &f) {
             // The minimum is checked only while the unit is "hours"; under the loaded "days" the
             // zero would go unnoticed.
             f.holidayUnit = u"hours"_s;
             f.minBookableHoursText = u"0"_s;
         },
         &OrganisationProfileErrors::minBookableHours, u"Enter a positive number of hours"_s},
        {"letters for hours",
         [](auto &f) {
             f.holidayUnit = u"hours"_s;
             f.minBookableHoursText = u"four"_s;
         },
         &OrganisationProfileErrors::minBookableHours, u"Enter a positive number of hours"_s},
        {"negative cap",
         [](auto &f) {
             // Carry-over is off in the loaded profile, so it must be switched on before the cap
             // is checked.
             f.holidayCarryOver = true;
             f.carryOverCapText = u"-1"_s;
         },
         &OrganisationProfileErrors::carryOverCap, u"Enter a non-negative number"_s},
        {"pound sign", [](auto &f) { f.hourlyRateText = u"£12"_s; }, &OrganisationProfileErrors::hourlyRate,
         u"Enter a number, e.g. 12.50 (no currency symbol)"_s},
        {"negative rate", [](auto &f) { f.overtimeRateText = u"-2"_s; }, &OrganisationProfileErrors::overtimeRate,
         u"Enter a non-negative number"_s},
        {"letters for a multiplier", [](auto &f) { f.overtimeMultiplierText = u"x2"_s; },
         &OrganisationProfileErrors::overtimeMultiplier, u"Enter a number, e.g. 12.50 (no currency symbol)"_s},
    };
    for (const Case &c : cases) {
        OrganisationProfileForm form = loadedForm();
        c.edit(form);
        const OrganisationProfileErrors errors = form.validate();
        EXPECT_EQ(errors.*(c.field), c.message) << c.what;
        // any() must agree with the single message. This also shows that the loaded form is valid
        // by itself, since the passing case would otherwise report an error from another field.
        EXPECT_EQ(errors.any(), !c.message.isEmpty()) << c.what;
    }
}

TEST(OrganisationProfileForm, TheDocumentKeepsEveryDirectorWithThePhotoTheyHad)
{
    OrganisationProfileForm form = loadedForm();
    // The second director has no photo. The entry must still be written, with a null photoUrl, and
    // in the same order.
    form.directors = {DirectorModel({.name = u"Ada"_s, .role = u"Chair"_s, .photoUrl = u"http://x/a.jpg"_s}),
                      DirectorModel({.name = u"Ben"_s, .role = u"Treasurer"_s})};
    form.logoUrl = u"http://x/logo.jpg"_s;
    const DocMap doc = form.toDocumentFields();
    const DocList &directors = doc.value(u"directors"_s).toList();
    // Ends the test before the two entries are indexed if one was dropped.
    ASSERT_EQ(directors.size(), 2u);
    EXPECT_EQ(directors[0].toMap().value(u"photoUrl"_s).toString(), u"http://x/a.jpg"_s);
    EXPECT_TRUE(directors[1].toMap().value(u"photoUrl"_s).isNull());
    EXPECT_EQ(doc.value(u"logoUrl"_s).toString(), u"http://x/logo.jpg"_s);
    EXPECT_EQ(form.toUpdate(false, fixedToday).logoUrl, u"http://x/logo.jpg"_s);
    // A removed logo is written differently to each store: empty text to the server, null to the
    // document.
    form.logoUrl.reset();
    EXPECT_EQ(form.toUpdate(false, fixedToday).logoUrl, QString()); // the empty text, not left out
    EXPECT_TRUE(form.toDocumentFields().value(u"logoUrl"_s).isNull());
}

TEST(OrganisationProfileForm, NumbersAreWrittenShort)
{
    // Whole numbers lose their decimals, and 0.1 must not show the digits of its inexact binary
    // value. No number gives empty text, which parseOptional turns back into no number.
    EXPECT_EQ(organisationprofile::shortNumber(4.0), u"4"_s);
    EXPECT_EQ(organisationprofile::shortNumber(7.5), u"7.5"_s);
    EXPECT_EQ(organisationprofile::shortNumber(0.1), u"0.1"_s);
    EXPECT_EQ(organisationprofile::shortNumber(std::nullopt), QString());
    EXPECT_EQ(organisationprofile::parseOptional(u" 2.25 "_s), 2.25);
    // A NaN compares false with every number, so it would slip past a check such as "less than
    // zero" if it were accepted as a value.
    EXPECT_EQ(organisationprofile::parseOptional(u"nan"_s), std::nullopt);
    EXPECT_EQ(organisationprofile::parseOptional(u"  "_s), std::nullopt);
}

} // namespace TAVRIN_UNIT
} // namespace
