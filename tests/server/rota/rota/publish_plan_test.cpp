// Matching a working copy to the published rota: the live link, then day, pattern and worker, then an open
// shift of the day and pattern, else new; what is left over is taken off only when it has a worker and has
// not started.
#include "server/rota/rota/publish_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace TAVRIN_UNIT {

using backend::rota::planPublish;
using backend::rota::PublishPlan;
using backend::rota::RotaShift;

// The fixed time handed to planPublish, in the same ISO text form as the startsAt values built
// below. A shift on day 01 starts at 07:00, four hours earlier, so it counts as started; day 02
// and later have not.
const QString kNow = QStringLiteral("2026-07-01T11:00:00.000Z");

// "id:date:pattern:staff[:link]" with dates as days of July 2026 and starts at 07:00 UTC on them.
RotaShift planShift(const char *spec, bool draft)
{
    // Empty parts are kept, so "p1:06:e:" splits into four parts with an empty worker, which is
    // how an open shift is written. A spec needs at least three colons, because parts[3] is read
    // without a size check.
    const QStringList parts = QString::fromLatin1(spec).split(QLatin1Char(':'));
    RotaShift s;
    s.id = parts[0];
    // The day is pasted in as written, so it needs two digits to make a valid ISO date.
    s.date = QStringLiteral("2026-07-%1").arg(parts[1]);
    s.shiftPatternId = parts[2];
    s.staffId = parts[3];
    s.draft = draft;
    if (parts.size() > 4)
        s.publishedId = parts[4];
    s.startsAt = s.date + QStringLiteral("T07:00:00.000Z");
    return s;
}

QList<RotaShift> planShifts(const std::vector<const char *> &specs, bool draft)
{
    QList<RotaShift> out;
    for (const char *spec : specs)
        out << planShift(spec, draft);
    return out;
}

// The plan in one line: matches as "copy>published" (+ "*" relinked, "!" filled), then the other lists.
std::string planText(const PublishPlan &plan)
{
    // Matches are printed in plan order, so an expected string pins the order of the copies as
    // well as their partners.
    QStringList parts;
    for (const PublishPlan::Match &m : plan.matched)
        parts << m.copy.id + QLatin1Char('>') + m.published.id + (m.relink ? QStringLiteral("*") : QString())
                     + (m.filled ? QStringLiteral("!") : QString());
    const auto ids = [](const QList<RotaShift> &list) {
        QStringList out;
        for (const RotaShift &s : list)
            out << s.id;
        return out.join(QLatin1Char(','));
    };
    // The four lists are printed even when empty, so each case also states where nothing may land.
    parts << QStringLiteral("new=") + ids(plan.fresh) << QStringLiteral("off=") + ids(plan.takenOff)
          << QStringLiteral("staying=") + ids(plan.staying) << QStringLiteral("open=") + ids(plan.open);
    return parts.join(QLatin1Char(' ')).toStdString();
}

struct PlanCase
{
    const char *what;
    std::vector<const char *> copies;
    std::vector<const char *> published;
    const char *expected;
};

TEST(PublishPlanTest, CopiesStandForThePublishedShiftsOfTheirSlotAndOnlyUnstartedWorkedShiftsGo)
{
    // Order matters in some cases. In "a worker's own shift is never the one filled", Cy's copy
    // comes first, yet p1 belongs to Ann, so c1 fills the open p2 and c2 still finds p1. With two
    // copies of one slot, the first takes p1 and the second has nothing left to match, so it is
    // new.
    const std::vector<PlanCase> cases = {
        {"linked copies keep their shifts",
         {"c1:06:e:ann:p1", "c2:06:e:bo:p2"},
         {"p1:06:e:ann", "p2:06:e:bo"},
         "c1>p1 c2>p2 new= off= staying= open="},
        {"an unlinked copy takes the shift of its day, pattern and worker",
         {"c1:06:e:ann"},
         {"p1:06:e:ann"},
         "c1>p1* new= off= staying= open="},
        {"a link to a cancelled or missing shift is matched again by slot",
         {"c1:06:e:ann:gone"},
         {"p1:06:e:ann"},
         "c1>p1* new= off= staying= open="},
        {"a released shift is filled in place by a new worker",
         {"c1:06:e:cy"},
         {"p1:06:e:"},
         "c1>p1*! new= off= staying= open="},
        {"a released shift keeps its link and is filled",
         {"c1:06:e:cy:p1"},
         {"p1:06:e:"},
         "c1>p1! new= off= staying= open="},
        {"a worker's own shift is never the one filled",
         {"c1:06:e:cy", "c2:06:e:ann"},
         {"p1:06:e:ann", "p2:06:e:"},
         "c1>p2*! c2>p1* new= off= staying= open="},
        {"a link to someone else's shift is not followed",
         {"c1:06:e:cy:p1"},
         {"p1:06:e:ann"},
         "new=c1 off=p1 staying= open="},
        {"another pattern or day is a new shift",
         {"c1:06:l:ann", "c2:07:e:ann"},
         {"p1:06:e:ann"},
         "new=c1,c2 off=p1 staying= open="},
        {"an open shift nobody fills stays", {}, {"p1:06:e:"}, "new= off= staying= open=p1"},
        {"a started shift the copy drops stays", {}, {"p1:01:e:ann", "p2:02:e:ann"}, "new= off=p2 staying=p1 open="},
        {"two copies of one slot take one shift each",
         {"c1:06:e:ann", "c2:06:e:ann"},
         {"p1:06:e:ann"},
         "c1>p1* new=c2 off= staying= open="},
    };
    // The copies are built as drafts and the published shifts as live ones, then both are planned
    // against the same fixed time. A failure prints the case's description, since the loop shares
    // one assertion.
    for (const PlanCase &c : cases)
        EXPECT_EQ(planText(planPublish(planShifts(c.copies, true), planShifts(c.published, false), kNow)), c.expected)
            << c.what;
}

} // namespace TAVRIN_UNIT
} // namespace
