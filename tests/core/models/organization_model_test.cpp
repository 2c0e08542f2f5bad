/*
 * Checks how an organization is built from a stored document, with its directors, notification
 * preferences and currency symbol. The tests go from an empty document, where defaults apply, to a
 * full one that exercises each conversion, and then to single wrong values that must fail naming a
 * key. Nested records are also written back with toMap and read again, so key order and nulls have
 * to survive the round trip.
 */
#include "app/models/organization_model.h"

#include "tests/core/models/record_test_support.h"

using namespace Qt::StringLiterals;

TEST(OrganizationModel, EmptyDocumentAndEmptyGiveTheDefaults)
{
    // The id is passed beside the document and not read from it, so even an empty map yields an
    // organization with id org1.
    const OrganizationModel read = OrganizationModel::fromMap(DocMap{}, u"org1"_s);
    const OrganizationModel blank = OrganizationModel::empty();
    EXPECT_EQ(read.id(), u"org1"_s);
    EXPECT_EQ(blank.id(), QString());
    // Both routes to a default organization must agree on all that follows; the id is where they
    // differ, so it is checked separately above.
    for (const OrganizationModel &o : {read, blank}) {
        EXPECT_EQ(o.name(), QString());
        EXPECT_EQ(o.field(), QString());
        EXPECT_EQ(o.orgCode(), QString());
        EXPECT_FALSE(o.logoUrl());
        EXPECT_TRUE(o.directors().isEmpty());
        EXPECT_TRUE(o.swapsRequireAdminApproval());
        EXPECT_EQ(o.holidayUnit(), u"days"_s);
        EXPECT_EQ(o.holidayYearStartMonth(), 1);
        EXPECT_EQ(o.minBookableHours(), 4.0);
        EXPECT_FALSE(o.holidayCarryOver());
        EXPECT_EQ(o.holidayCarryOverCap(), 0.0);
        EXPECT_EQ(o.adminNotificationPrefs(), AdminNotificationPrefs(true, true, true, true));
        EXPECT_EQ(o.currency(), u"GBP"_s);
        // Joined with ||, so a value present in just one of the four optional figures fails the
        // check.
        EXPECT_FALSE(o.defaultHourlyRate() || o.defaultOvertimeThresholdHours() || o.defaultOvertimeMultiplier()
                     || o.defaultOvertimeRate());
        EXPECT_TRUE(o.shiftPatternBreakMinutes().isEmpty());
    }
}

TEST(OrganizationModel, ReadsEveryKeyWithItsConversion)
{
    // Numbers are stored with mixed kinds to exercise conversion: holidayYearStartMonth is the
    // double 4.0 and reads as the integer 4, while minBookableHours is the integer 6 and reads as
    // 6.0.
    const DocMap doc{
        {u"name"_s, DocValue(u"Acme Care"_s)},
        {u"address"_s, DocValue(u"3 Mill Lane"_s)},
        {u"field"_s, DocValue(u"care"_s)},
        {u"email"_s, DocValue(u"office@acme.example"_s)},
        {u"phone"_s, DocValue(u"0161 000"_s)},
        {u"website"_s, DocValue(u"acme.example"_s)},
        {u"logoUrl"_s, DocValue(u"https://files.example/logo.jpg"_s)},
        {u"directors"_s, DocValue(DocList{DocValue(DocMap{{u"name"_s, DocValue(u"Jo"_s)}}),
                                          DocValue(DocMap{{u"name"_s, DocValue(u"Sam"_s)},
                                                          {u"role"_s, DocValue(u"Chair"_s)},
                                                          {u"photoUrl"_s, DocValue(u"p.jpg"_s)}})})},
        {u"orgCode"_s, DocValue(u"ACME1"_s)},
        {u"swapsRequireAdminApproval"_s, DocValue(false)},
        {u"holidayUnit"_s, DocValue(u"hours"_s)},
        {u"holidayYearStartMonth"_s, DocValue(4.0)},
        {u"minBookableHours"_s, DocValue(6)},
        {u"holidayCarryOver"_s, DocValue(true)},
        {u"holidayCarryOverCap"_s, DocValue(5)},
        {u"adminNotificationPrefs"_s, DocValue(DocMap{{u"swaps"_s, DocValue(false)}})},
        {u"currency"_s, DocValue(u"EUR"_s)},
        {u"defaultHourlyRate"_s, DocValue(12)},
        {u"defaultOvertimeThresholdHours"_s, DocValue(40.5)},
        {u"defaultOvertimeMultiplier"_s, DocValue(1.5)},
        {u"defaultOvertimeRate"_s, DocValue()},
        {u"shiftPatternBreakMinutes"_s, DocValue(DocMap{{u"p1"_s, DocValue(30)},
                                                        {u"p2"_s, DocValue(0)},
                                                        {u"p3"_s, DocValue()},
                                                        {u"p4"_s, DocValue(15.7)},
                                                        {u"p5"_s, DocValue(-10)}})},
    };
    const OrganizationModel o = OrganizationModel::fromMap(doc, u"org1"_s);
    EXPECT_EQ(o.name(), u"Acme Care"_s);
    EXPECT_EQ(o.field(), u"care"_s);
    EXPECT_EQ(o.logoUrl(), u"https://files.example/logo.jpg"_s);
    // ASSERT rather than EXPECT, because the lines below index into the list and must not run if
    // it is shorter than two.
    ASSERT_EQ(o.directors().size(), 2);
    EXPECT_EQ(o.directors()[0].role(), QString());
    EXPECT_FALSE(o.directors()[0].photoUrl());
    EXPECT_EQ(o.directors()[1].photoUrl(), u"p.jpg"_s);
    EXPECT_FALSE(o.swapsRequireAdminApproval());
    EXPECT_EQ(o.holidayYearStartMonth(), 4);
    EXPECT_EQ(o.minBookableHours(), 6.0);
    EXPECT_EQ(o.holidayCarryOverCap(), 5.0);
    // The arguments stand for leaveRequests, availability, swaps and profileEdits in that order.
    // The stored map holds swaps alone, so the third is false and the absent ones keep their
    // default of true.
    EXPECT_EQ(o.adminNotificationPrefs(), AdminNotificationPrefs(true, true, false, true));
    EXPECT_EQ(o.defaultHourlyRate(), 12.0);
    EXPECT_FALSE(o.defaultOvertimeRate());
    // Positive whole minutes are what remains: p1 keeps 30 and p4 is cut from 15.7 to 15, while
    // the zero p2, the null p3 and the negative p5 get no entry.
    EXPECT_EQ(o.shiftPatternBreakMinutes(), (QMap<QString, int>{{u"p1"_s, 30}, {u"p4"_s, 15}}));

    // copyWith takes the new logo address here; the name and break minutes must carry over
    // unchanged.
    const OrganizationModel withLogo = o.copyWith(u"https://files.example/new.jpg"_s);
    EXPECT_EQ(withLogo.logoUrl(), u"https://files.example/new.jpg"_s);
    EXPECT_EQ(withLogo.name(), o.name());
    EXPECT_EQ(withLogo.shiftPatternBreakMinutes(), o.shiftPatternBreakMinutes());
}

TEST(OrganizationModel, WrongTypesFailNamingTheKey)
{
    struct Case
    {
        const char *key;
        DocValue stored;
    };
    // directors appears twice because two levels are checked: a map in place of the list, and a
    // list whose entry is not a map. In both cases the failure names directors. A bad minute value
    // likewise names shiftPatternBreakMinutes and not the pattern id p1.
    const Case cases[] = {
        {"name", DocValue(1)},
        {"logoUrl", DocValue(true)},
        {"currency", DocValue(826)},
        {"swapsRequireAdminApproval", DocValue(u"yes"_s)},
        {"holidayYearStartMonth", DocValue(u"4"_s)},
        {"minBookableHours", DocValue(u"4"_s)},
        {"defaultHourlyRate", DocValue(u"12"_s)},
        {"directors", DocValue(DocList{DocValue(u"Jo"_s)})},
        {"directors", DocValue(DocMap{})},
        {"adminNotificationPrefs", DocValue(true)},
        {"shiftPatternBreakMinutes", DocValue(DocMap{{u"p1"_s, DocValue(u"30"_s)}})},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromUtf8(c.key);
        // An empty document is valid, so with a single key stored that key is the sole possible
        // cause of the failure.
        const DocMap doc{{key, c.stored}};
        // With no exception type given, expectFailure looks for RecordTypeError. The label adds
        // the stored kind, since a key can have more than one row.
        recordtest::expectFailure([&] { OrganizationModel::fromMap(doc, u"o"_s); }, key,
                                  std::string(c.key) + " as " + c.stored.kindName());
    }
    // Failures inside a nested map name the nested key.
    const DocMap badDirector{{u"directors"_s, DocValue(DocList{DocValue(DocMap{{u"role"_s, DocValue(3)}})})}};
    // The list entry is a proper map this time, so reading gets as far as the director and the
    // failure names role, not directors.
    recordtest::expectFailure([&] { OrganizationModel::fromMap(badDirector, u"o"_s); }, u"role"_s, "director role");
    const DocMap badPrefs{{u"adminNotificationPrefs"_s, DocValue(DocMap{{u"swaps"_s, DocValue(0)}})}};
    recordtest::expectFailure([&] { OrganizationModel::fromMap(badPrefs, u"o"_s); }, u"swaps"_s, "prefs swaps");

    // Break minutes that are not a map at all read as none.
    const DocMap listed{{u"shiftPatternBreakMinutes"_s, DocValue(DocList{DocValue(30)})}};
    // This key is more lenient than directors, where the wrong container fails; but once the value
    // is a map, a text entry in it does fail, as the table above shows.
    EXPECT_TRUE(OrganizationModel::fromMap(listed, u"o"_s).shiftPatternBreakMinutes().isEmpty());
}

TEST(OrganizationModel, DirectorsAndPrefsWriteTheirKeysInOrder)
{
    const DirectorModel director({.name = u"Jo"_s, .role = u"CEO"_s});
    const DocMap d = director.toMap();
    EXPECT_EQ(d.keys(), (QStringList{u"name"_s, u"role"_s, u"photoUrl"_s}));
    // An unset photo is still written, as a null under its key. The round trip on the next line
    // shows that reading this null gives an unset photo again.
    EXPECT_TRUE(d.find(u"photoUrl"_s)->isNull());
    EXPECT_EQ(DirectorModel::fromMap(d).toMap(), d);

    // Fields left out of the argument keep their current value, so starting from all true,
    // availability and profileEdits alone turn false.
    const AdminNotificationPrefs prefs =
        AdminNotificationPrefs().copyWith({.availability = false, .profileEdits = false});
    EXPECT_EQ(prefs, AdminNotificationPrefs(true, false, true, false));
    const DocMap p = prefs.toMap();
    EXPECT_EQ(p.keys(), (QStringList{u"leaveRequests"_s, u"availability"_s, u"swaps"_s, u"profileEdits"_s}));
    EXPECT_EQ(AdminNotificationPrefs::fromMap(p), prefs);
    // An argument with nothing set must change nothing.
    EXPECT_EQ(prefs.copyWith({}), prefs);
}

TEST(OrganizationModel, CurrencySymbolFallsBackToTheCode)
{
    const OrganizationModel gbp = OrganizationModel::empty();
    EXPECT_EQ(gbp.currencySymbol(), u"£"_s);
    // XYZ has no symbol of its own, so the code itself is returned and an amount can still be
    // labelled. Reading accepts such a code without failing.
    const OrganizationModel odd = OrganizationModel::fromMap(DocMap{{u"currency"_s, DocValue(u"XYZ"_s)}}, u"o"_s);
    EXPECT_EQ(odd.currencySymbol(), u"XYZ"_s);
    // The static lookup follows the same rule without needing an organization: GBP maps to its
    // sign, and QQQ comes back as it went in.
    EXPECT_EQ(OrganizationModel::symbolFor(u"GBP"_s), u"£"_s);
    EXPECT_EQ(OrganizationModel::symbolFor(u"QQQ"_s), u"QQQ"_s);
}
