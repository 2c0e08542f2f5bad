// Reading the published shifts a leave request covers (the leave operations' record): every key checked in
// its order, the instants kept, and one bad element failing the whole answer.
#include "app/models/record_error.h"
#include "app/models/leave/leave_shift_conflict.h"

#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A complete valid row that the tests copy and then damage in one place. The two times are written
// with different offsets: the end, 16:00 at +01:00, is 15:00 UTC.
Json conflictRow()
{
    return Json{{"shift_id", "sh1"},
                {"site_id", "site1"},
                {"site_name", "Elm House"},
                {"starts_at", "2026-07-01T08:00:00Z"},
                {"ends_at", "2026-07-01T16:00:00+01:00"},
                {"state", "published"},
                {"releasable", true}};
}

// A wrong or missing type and an unreadable text raise different exceptions, so the table has to
// say which one it expects.
enum class Outcome { reads, typeError, formatError };

} // namespace

TEST(LeaveShiftConflict, ReadsEachKeyOrRefusesTheWholeRecord)
{
    // Releasable falls back to false when absent or null, so a shift is not offered for release
    // without a clear yes. Ids and times are required, and the site name and state may be null. A
    // number for a time is a type error, while text that is no date, or has month 13, is a format
    // error.
    const struct
    {
        const char *what;
        const char *key;
        Json value; ///< null with `remove` set: the key is taken out
        // Keeps an absent key apart from a key holding null, since a null value with this flag off
        // is stored as null in the row.
        bool remove;
        Outcome outcome;
        bool releasable;
        std::optional<QString> siteName;
    } cases[] = {
        {"as sent", "state", "published", false, Outcome::reads, true, u"Elm House"_s},
        {"no releasable", "releasable", nullptr, true, Outcome::reads, false, u"Elm House"_s},
        {"null releasable", "releasable", nullptr, false, Outcome::reads, false, u"Elm House"_s},
        {"text releasable", "releasable", "yes", false, Outcome::typeError, false, {}},
        {"null site name", "site_name", nullptr, false, Outcome::reads, true, std::nullopt},
        {"numeric site name", "site_name", 4, false, Outcome::typeError, false, {}},
        {"null state", "state", nullptr, false, Outcome::reads, true, u"Elm House"_s},
        {"numeric state", "state", 2, false, Outcome::typeError, false, {}},
        {"no shift id", "shift_id", nullptr, true, Outcome::typeError, false, {}},
        {"numeric shift id", "shift_id", 7, false, Outcome::typeError, false, {}},
        {"no site id", "site_id", nullptr, true, Outcome::typeError, false, {}},
        {"no start", "starts_at", nullptr, true, Outcome::typeError, false, {}},
        {"numeric end", "ends_at", 1700000000, false, Outcome::typeError, false, {}},
        {"unreadable start", "starts_at", "first of July", false, Outcome::formatError, false, {}},
        {"unreadable end", "ends_at", "2026-13-01T08:00:00Z", false, Outcome::formatError, false, {}},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh row, so a key removed or changed by one case cannot affect
        // the next.
        Json row = conflictRow();
        if (c.remove)
            row.erase(c.key);
        else
            row[c.key] = c.value;
        switch (c.outcome) {
        case Outcome::reads: {
            const LeaveShiftConflict conflict = LeaveShiftConflict::fromJson(row);
            // The two fields compared here are those whose fallback differs between the cases that
            // read successfully.
            EXPECT_EQ(conflict.releasable, c.releasable) << c.what;
            EXPECT_EQ(conflict.siteName, c.siteName) << c.what;
            break;
        }
        case Outcome::typeError:
            EXPECT_THROW(LeaveShiftConflict::fromJson(row), RecordTypeError) << c.what;
            break;
        case Outcome::formatError:
            EXPECT_THROW(LeaveShiftConflict::fromJson(row), RecordFormatError) << c.what;
            break;
        }
    }
}

TEST(LeaveShiftConflict, KeepsTheInstantWhateverTheZoneItWasWrittenIn)
{
    const LeaveShiftConflict conflict = LeaveShiftConflict::fromJson(conflictRow());
    const QDateTime start(QDate(2026, 7, 1), QTime(8, 0), QTimeZone::utc());
    EXPECT_EQ(conflict.startsAt, start);
    // Equality of QDateTime values compares the instants, so this holds whichever offset the
    // parsed value carries.
    EXPECT_EQ(conflict.endsAt, QDateTime(QDate(2026, 7, 1), QTime(15, 0), QTimeZone::utc()));
    // On a machine set to UK time 08:00 UTC in summer shows as 09:00.
    EXPECT_EQ(conflict.startsAt.toTimeZone(QTimeZone("Europe/London")).time(), QTime(9, 0));
}

namespace {

/// A conflicts answer around `conflicts` (none: the key is left out).
Json leaveConflictAnswer(std::optional<Json> conflicts)
{
    // The fields around the list are fixed, as the tests vary just the conflicts entry.
    Json answer{{"request_id", "r1"}, {"staff_id", "s1"}, {"start_date", "2026-07-01"}, {"end_date", "2026-07-03"}};
    // An unset argument leaves the key out, whereas a JSON null passed in is written as null. The
    // next test needs both forms.
    if (conflicts)
        answer["conflicts"] = *conflicts;
    return answer;
}

QList<LeaveShiftConflict> leaveConflictsOf(const Json &answer)
{
    return LeaveShiftConflicts::fromJson(answer).conflicts;
}

} // namespace

TEST(LeaveShiftConflict, ConflictsAnswerReadsElementByElement)
{
    // A missing key, a null and a value that is not a list all read as no conflicts; this leniency
    // covers the list itself and not its elements.
    EXPECT_TRUE(leaveConflictsOf(leaveConflictAnswer(std::nullopt)).isEmpty());
    EXPECT_TRUE(leaveConflictsOf(leaveConflictAnswer(Json(nullptr))).isEmpty());
    EXPECT_TRUE(leaveConflictsOf(leaveConflictAnswer(Json("none"))).isEmpty());

    // Removing the key from the second row shows that the fallback is applied per element and does
    // not spill over from the first.
    Json second = conflictRow();
    second.erase("releasable");
    const QList<LeaveShiftConflict> two = leaveConflictsOf(leaveConflictAnswer(Json::array({conflictRow(), second})));
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two[0].releasable);
    EXPECT_FALSE(two[1].releasable);

    // The first element is valid in both of these answers, so a reader that skipped bad entries or
    // returned a partial list would fail here. The kind of exception still follows the bad
    // element: 3 is a type error and "soon" a format error.
    EXPECT_THROW(leaveConflictsOf(leaveConflictAnswer(Json::array({conflictRow(), 3}))), RecordTypeError);
    Json bad = conflictRow();
    bad["starts_at"] = "soon";
    EXPECT_THROW(leaveConflictsOf(leaveConflictAnswer(Json::array({conflictRow(), bad}))), RecordFormatError);
}
