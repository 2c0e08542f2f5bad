// What the driving licence card says of each code request and check: the three request states, the
// masked lapsed code, the outbox line, the supersede and withdrawal notes, and dates in the card's form
// under the machine's zone and any language.
#include "app/models/worker_checks/driving_licence_records.h"
#include "app/services/core/worker_checks/driving_licence_card_rules.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using DrivingLicenceCard::ToneLine;
using Json = nlohmann::ordered_json;

// The text is pasted in before the closing brace, so extra must be empty or start with a comma.
DrivingLicenceCodeRequest request(const std::string &extra)
{
    return DrivingLicenceCodeRequest::fromJson(Json::parse(
        R"({"id":"q1","staff_id":"s1","requested_at":"2026-03-02T09:00:00Z","status":"requested")" + extra + "}"));
}

// Here too extra must be empty or start with a comma. It may repeat a key from the base text: the
// parser keeps the last value, which is how a test overrides check_type or outcome. The id is not
// escaped, so it must not contain quotes or backslashes.
DrivingLicenceCheck check(const QString &id, const std::string &extra = {})
{
    return DrivingLicenceCheck::fromJson(Json::parse(R"({"id":")" + id.toStdString()
                                                     + R"(","staff_id":"s1","check_type":"online_check_code",)"
                                                       R"("checked_on":"2026-03-09","outcome":"verified",)"
                                                       R"("created_at":"2026-03-09T10:00:00Z")"
                                                     + extra + "}"));
}

// The state turns on two fields. Without a provided_code, absent or null, the tile is waiting;
// with one, code_expired decides between lapsed and usable. The current date is not passed in, so
// the expiry date serves only as text, shown as ? when absent.
TEST(DrivingLicenceCardRules, ARequestTileFollowsItsCode)
{
    struct Case
    {
        const char *what;
        std::string extra;
        QString title;
        QString tone;
        // True only where code_expired is explicitly false; an absent verdict is not enough.
        bool canRecord;
    };
    const Case cases[] = {
        {"waiting", "", u"Asked 2 Mar 2026 — waiting for a code"_s, u"subdued"_s, false},
        {"null code", R"(,"provided_code":null)", u"Asked 2 Mar 2026 — waiting for a code"_s, u"subdued"_s, false},
        // A lapsed code is masked: only its last three characters remain.
        {"lapsed", R"(,"provided_code":"AB12CD34","code_expires_on":"2026-03-01","code_expired":true)",
         u"Code *****D34 has lapsed — ask again"_s, u"error"_s, false},
        {"usable", R"(,"provided_code":"AB12CD34","code_expires_on":"2026-03-23","code_expired":false)",
         u"Code AB12CD34 — usable until 23 Mar 2026"_s, u"primary"_s, true},
        {"usable, no end", R"(,"provided_code":"AB12CD34","code_expired":false)", u"Code AB12CD34 — usable until ?"_s,
         u"primary"_s, true},
        // Without the server's verdict the code reads as usable but offers nothing to record from.
        {"no verdict", R"(,"provided_code":"AB12CD34","code_expires_on":"2026-03-23")",
         u"Code AB12CD34 — usable until 23 Mar 2026"_s, u"primary"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DrivingLicenceCard::RequestTile tile = DrivingLicenceCard::requestTile(request(c.extra));
        EXPECT_EQ(tile.title, c.title);
        EXPECT_EQ(tile.tone, c.tone);
        EXPECT_EQ(tile.canRecord, c.canRecord);
        // None of these cases has a note or a notification_sent value, so nothing may follow the
        // title. An absent notification_sent is therefore not treated as false.
        EXPECT_TRUE(tile.lines.isEmpty());
    }
}

// The note comes first and the outbox line second. The outbox line appears only for
// notification_sent false, and an empty note adds no blank line.
TEST(DrivingLicenceCardRules, TheNoteAndTheOutboxLineFollowTheTitle)
{
    EXPECT_EQ(DrivingLicenceCard::requestTile(request(R"(,"note":"For the minibus","notification_sent":false)")).lines,
              (QStringList{u"For the minibus"_s, u"Not sent: no staff app is connected to this server."_s}));
    EXPECT_EQ(DrivingLicenceCard::requestTile(request(R"(,"note":"","notification_sent":true)")).lines, QStringList());
    // A code of three characters is masked completely; keeping its last three would show all of
    // it.
    EXPECT_EQ(DrivingLicenceCard::maskedCheckCode(u"AB1"_s), u"***"_s);
}

// A request is closed by a cancelled status or by a fulfilling check, even if its status still
// says requested, as with q3. An unknown status such as q4's counts as open, so it stays visible.
// The result keeps the order of the input.
TEST(DrivingLicenceCardRules, OnlyOpenRequestsAreShownInServerOrder)
{
    const QList<DrivingLicenceCodeRequest> all{
        request(R"(,"note":"a")"),
        DrivingLicenceCodeRequest::fromJson(
            Json::parse(R"({"id":"q2","staff_id":"s1","requested_at":"2026-03-02T09:00:00Z","status":"cancelled"})")),
        DrivingLicenceCodeRequest::fromJson(
            Json::parse(R"({"id":"q3","staff_id":"s1","requested_at":"2026-03-02T09:00:00Z","status":"requested",)"
                        R"("fulfilled_by_check_id":"c9"})")),
        DrivingLicenceCodeRequest::fromJson(
            Json::parse(R"({"id":"q4","staff_id":"s1","requested_at":"2026-03-02T09:00:00Z","status":"whatever"})")),
    };
    QStringList ids;
    for (const DrivingLicenceCodeRequest &r : DrivingLicenceCard::openRequests(all))
        ids << r.id;
    EXPECT_EQ(ids, (QStringList{u"q1"_s, u"q4"_s}));
}

// A check does not record that it was replaced; that is found by looking through the whole list
// for another check whose supersedes_id names it. Here c2 names c1, so c1 is the replaced one, and
// the list must be passed in full for the note to appear.
TEST(DrivingLicenceCardRules, CheckTilesReadTheSupersedeChainAndWithdrawals)
{
    const DrivingLicenceCheck first = check(u"c1"_s, R"(,"entitlement_categories":"B, BE","licence_valid_until":)"
                                                     R"("2031-05-04","penalty_points":"3","endorsements":"SP30 x2")");
    const DrivingLicenceCheck later = check(u"c2"_s, R"(,"supersedes_id":"c1","code_expired_when_checked":true)");
    // Repeats check_type and outcome to override the values in the base text.
    const DrivingLicenceCheck withdrawn =
        check(u"c3"_s, R"(,"check_type":"manual_photocard","outcome":"revoked",)"
                       R"("withdrawn_at":"2026-03-10T08:00:00Z","withdrawn_reason":"Wrong person")");
    const DrivingLicenceCheck noReason = check(u"c4"_s, R"(,"withdrawn_at":"2026-03-10T08:00:00Z")");
    // The later check stands before the one it replaces, so the result cannot depend on the older
    // one coming first.
    const QList<DrivingLicenceCheck> all{later, first, withdrawn, noReason};

    const DrivingLicenceCard::CheckTile replaced = DrivingLicenceCard::checkTile(first, all);
    EXPECT_EQ(replaced.title, u"Verified — 9 Mar 2026"_s);
    // Details follow in a fixed order, and a field the check lacks adds no line: the withdrawn
    // check below has only its check type.
    EXPECT_EQ(replaced.lines,
              (QStringList{u"DVLA check code (online)"_s, u"Categories: B, BE"_s, u"Licence valid until 4 May 2031"_s,
                           u"Points: 3"_s, u"Endorsements: SP30 x2"_s}));
    EXPECT_EQ(replaced.notes, (QList<ToneLine>{{u"subdued"_s, u"Replaced by a later check"_s}}));
    // Being replaced shades a check but does not strike it out, and it can still be withdrawn.
    EXPECT_TRUE(replaced.shaded);
    EXPECT_FALSE(replaced.struck);
    EXPECT_TRUE(replaced.canWithdraw);

    // Nothing supersedes c2, so it is not shaded. Its error note comes from
    // code_expired_when_checked, not from comparing dates.
    const DrivingLicenceCard::CheckTile current = DrivingLicenceCard::checkTile(later, all);
    EXPECT_FALSE(current.shaded);
    EXPECT_EQ(current.notes, (QList<ToneLine>{{u"error"_s, u"The check code had already expired when this check was "
                                                           u"made — it cannot have shown anything."_s}}));

    const DrivingLicenceCard::CheckTile gone = DrivingLicenceCard::checkTile(withdrawn, all);
    EXPECT_EQ(gone.title, u"Revoked or disqualified — 9 Mar 2026"_s);
    EXPECT_EQ(gone.lines, QStringList{u"Photocard seen in person"_s});
    // Withdrawal both strikes and shades the tile, and a check cannot be withdrawn a second time.
    EXPECT_TRUE(gone.struck);
    EXPECT_TRUE(gone.shaded);
    EXPECT_FALSE(gone.canWithdraw);
    EXPECT_EQ(gone.notes, (QList<ToneLine>{{u"error"_s, u"Withdrawn: Wrong person"_s}}));
    // Without a reason the note says so, instead of ending after the colon.
    EXPECT_EQ(DrivingLicenceCard::checkTile(noReason, all).notes,
              (QList<ToneLine>{{u"error"_s, u"Withdrawn: no reason given"_s}}));

    // A withdrawn check that another names is withdrawn, not replaced.
    const DrivingLicenceCheck replacingTheWithdrawn = check(u"c5"_s, R"(,"supersedes_id":"c3")");
    // Withdrawal takes precedence: c5 names c3, yet only the withdrawal note is given, without the
    // replaced note beside it.
    EXPECT_EQ(DrivingLicenceCard::checkTile(withdrawn, {replacingTheWithdrawn, withdrawn}).notes,
              (QList<ToneLine>{{u"error"_s, u"Withdrawn: Wrong person"_s}}));
}

TEST(DrivingLicenceCardRules, DatesAreTheMachinesDayInEnglish)
{
    // 23:30 UTC on 1 July is already 2 July on UK summer time; plain dates are the same day everywhere.
    const QLocale before;
    // Changes the default locale of the whole process, so date code that relied on it would write
    // month names in German and fail the English expectations below.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const DrivingLicenceCodeRequest late = DrivingLicenceCodeRequest::fromJson(
        Json::parse(R"({"id":"q","staff_id":"s","requested_at":"2025-07-01T23:30:00Z","status":"requested",)"
                    R"("provided_code":"AB12CD34","code_expires_on":"2025-07-22","code_expired":false})"));
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const QString askedDay = zone == "Europe/London" ? u"2 Jul 2025"_s : u"1 Jul 2025"_s;
    // Once a request has a code its title no longer shows the day it was asked, so that day is
    // checked through cardDate directly.
    EXPECT_EQ(DrivingLicenceCard::cardDate(late.requestedAt.date()), askedDay) << zone.toStdString();
    EXPECT_EQ(DrivingLicenceCard::requestTile(late).title, u"Code AB12CD34 — usable until 22 Jul 2025"_s);
    // Puts the default back for the tests that run later in this process. The checks above are
    // EXPECT and not ASSERT, so a failure among them still reaches this line.
    QLocale::setDefault(before);
}

} // namespace TAVRIN_UNIT
} // namespace
