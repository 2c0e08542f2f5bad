// The rota shift store: the working copy replaced by range with ids kept for shifts saved again, published
// shifts and their copies changing together, reads by client, staff and day within one organisation, the
// counts deletes ask for, the ledger and register by UK day, and a pattern delete refused while shifts use it.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/rota/rota_shift_store.h"

namespace {
namespace TAVRIN_UNIT {

using backend::rota::CancellationRow;
using backend::rota::OfferLedgerRow;
using backend::rota::RotaShift;
using backend::rota::RotaShiftStore;
using backend::rota::ShiftSet;
using rotatest::Json;

// Builds an eight-hour shift with no id, client or publish time; tests that need a client or
// publish time set them afterwards. 480 net minutes is 08:00 to 16:00 with no break taken off. The
// clock times and the UTC instants agree because the dates passed in are in early March, when UK
// time equals UTC; a summer date would put them an hour apart.
RotaShift shiftOn(const QString &date, const QString &pattern, const QString &staff)
{
    RotaShift s;
    s.date = date;
    s.shiftPatternId = pattern;
    s.staffId = staff;
    s.shiftType = QStringLiteral("standard");
    s.startTime = QStringLiteral("08:00");
    s.endTime = QStringLiteral("16:00");
    s.startsAt = date + QStringLiteral("T08:00:00.000Z");
    s.endsAt = date + QStringLiteral("T16:00:00.000Z");
    s.netMinutes = 480;
    return s;
}

QStringList ids(const QList<RotaShift> &shifts)
{
    QStringList out;
    for (const RotaShift &s : shifts)
        out << s.id;
    return out;
}

class RotaShiftStoreTest : public rotatest::RotaRoutesFixture
{
protected:
    // A new store over the fixture's database on each call. The rows live in the database, so a
    // second store() sees what the first one wrote.
    RotaShiftStore store() { return RotaShiftStore(m_rota->store().database()); }
    QString org() const { return m_org.owner.uid; }
    // One fixed time for each save and publish, so that times read back can be compared exactly.
    const QString now = QStringLiteral("2025-03-01T09:00:00.000Z");
};

TEST_F(RotaShiftStoreTest, SavingTheCopyAgainKeepsIdsOfShiftsStillThereAndTouchesOnlyTheRange)
{
    auto s = store();
    // The checks below go by position: first[0] and first[1] are s1 and s2 on day 3, and first[2]
    // is s1 on day 4.
    const auto first =
        s.replaceCopy(org(), QStringLiteral("c1"), QStringLiteral("2025-03-03"), QStringLiteral("2025-03-04"),
                      {shiftOn(QStringLiteral("2025-03-03"), QStringLiteral("p"), QStringLiteral("s1")),
                       shiftOn(QStringLiteral("2025-03-03"), QStringLiteral("p"), QStringLiteral("s2")),
                       shiftOn(QStringLiteral("2025-03-04"), QStringLiteral("p"), QStringLiteral("s1"))},
                      now);
    ASSERT_EQ(first.size(), 3);
    // Saved with a range of its own, so that the next save of days 3 to 4 has a neighbour it could
    // wrongly delete.
    s.replaceCopy(org(), QStringLiteral("c1"), QStringLiteral("2025-03-05"), QStringLiteral("2025-03-05"),
                  {shiftOn(QStringLiteral("2025-03-05"), QStringLiteral("p"), QStringLiteral("s1"))}, now);

    // Day 3 saved again: s2 kept, s1 swapped for s3; day 4 emptied; day 5 outside the range untouched.
    const auto second =
        s.replaceCopy(org(), QStringLiteral("c1"), QStringLiteral("2025-03-03"), QStringLiteral("2025-03-04"),
                      {shiftOn(QStringLiteral("2025-03-03"), QStringLiteral("p"), QStringLiteral("s2")),
                       shiftOn(QStringLiteral("2025-03-03"), QStringLiteral("p"), QStringLiteral("s3"))},
                      now);
    ASSERT_EQ(second.size(), 2);
    // s2 has moved from index 1 to index 0, so its id follows the shift itself and not its place
    // in the list.
    EXPECT_EQ(second[0].id, first[1].id);
    // s3 takes over from s1 on the same day and pattern, yet must not inherit the id s1 had.
    EXPECT_FALSE(ids(first).contains(second[1].id));
    const auto copy = s.clientShifts(org(), QStringLiteral("c1"), QStringLiteral("2025-03-01"),
                                     QStringLiteral("2025-03-31"), ShiftSet::Draft);
    // Two shifts on day 3 and one on day 5. Day 4 was inside the saved range but missing from the
    // list, so its shift is gone.
    ASSERT_EQ(copy.size(), 3);
    // Taking the last element relies on the read being ordered by date.
    EXPECT_EQ(copy.back().date, QStringLiteral("2025-03-05"));
    EXPECT_TRUE(s.clientShifts(org(), QStringLiteral("c1"), QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31"),
                               ShiftSet::Published)
                    .isEmpty());

    // Another organisation sees none of it.
    const QString other = makeRotaOrg(QStringLiteral("other@example.org")).owner.uid;
    // The id is that of a row that exists, so only the organisation can be the reason it is not
    // found.
    EXPECT_FALSE(s.shift(other, copy[0].id));
    EXPECT_TRUE(s.clientShifts(other, QStringLiteral("c1"), QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31"),
                               ShiftSet::Draft)
                    .isEmpty());
    EXPECT_EQ(s.shiftCountForStaff(other, QStringLiteral("s2")), 0);
    // s2 was saved twice but counts once, since the second save kept its row instead of adding
    // another.
    EXPECT_EQ(s.shiftCountForStaff(org(), QStringLiteral("s2")), 1);
    EXPECT_EQ(s.shiftCountForClient(org(), QStringLiteral("c1")), 3);
    EXPECT_EQ(s.shiftCountForPattern(org(), QStringLiteral("p")), 3);
}

TEST_F(RotaShiftStoreTest, APublishedShiftAndItsCopyChangeTogether)
{
    auto s = store();
    RotaShift live = shiftOn(QStringLiteral("2025-03-03"), QStringLiteral("p"), QStringLiteral("s1"));
    // insertPublished() takes no client argument, unlike replaceCopy(), so the client has to be
    // set on the shift.
    live.clientId = QStringLiteral("c1");
    live.publishedAt = now;
    // One insert makes two rows: the published shift, and a draft copy that copyOf() finds through
    // the published id.
    const RotaShift published = s.insertPublished(org(), live);
    const auto copy = s.copyOf(org(), published.id);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->draft);
    EXPECT_EQ(copy->publishedAt, now);
    EXPECT_FALSE(s.publishedShift(org(), copy->id)) << "a copy is not a published shift";
    ASSERT_TRUE(s.publishedShift(org(), published.id));

    // Saving the copy again with the same shift keeps its link.
    const auto resaved =
        s.replaceCopy(org(), QStringLiteral("c1"), QStringLiteral("2025-03-03"), QStringLiteral("2025-03-03"),
                      {shiftOn(QStringLiteral("2025-03-03"), QStringLiteral("p"), QStringLiteral("s1"))}, now);
    ASSERT_EQ(resaved.size(), 1);
    // The shift passed in carried no published id, so the store must have taken the link over from
    // the copy it matched.
    EXPECT_EQ(resaved[0].publishedId, published.id);

    EXPECT_TRUE(s.reassignPublished(org(), published.id, QStringLiteral("s9"), now));
    EXPECT_TRUE(s.retimePublished(org(), published.id, QStringLiteral("2025-03-03T09:00:00.000Z"),
                                  QStringLiteral("2025-03-03T15:00:00.000Z"), QStringLiteral("09:00"),
                                  QStringLiteral("15:00"), 360, now));
    // Both rows are read afresh after the two changes, which were given only the published id. 360
    // minutes is 09:00 to 15:00.
    for (const RotaShift &both : {*s.shift(org(), published.id), *s.copyOf(org(), published.id)}) {
        EXPECT_EQ(both.staffId, QStringLiteral("s9"));
        EXPECT_EQ(both.startTime, QStringLiteral("09:00"));
        EXPECT_EQ(both.netMinutes, 360);
    }
    // Exactly one, because the draft copy now also belongs to s9 but is not part of the published
    // set.
    EXPECT_EQ(s.staffShifts(org(), QStringLiteral("s9"), QStringLiteral("2025-03-03"), QStringLiteral("2025-03-03"),
                            ShiftSet::Published)
                  .size(),
              1);

    // Tried before the real cancellation, which removes the copy and would leave this check
    // nothing to refuse.
    EXPECT_FALSE(s.cancelPublished(org(), copy->id, now)) << "only a published shift is cancelled";
    EXPECT_TRUE(s.cancelPublished(org(), published.id, now));
    EXPECT_FALSE(s.copyOf(org(), published.id));
    EXPECT_TRUE(s.shiftsInRange(org(), QStringLiteral("2025-03-03"), QStringLiteral("2025-03-03"), ShiftSet::Published)
                    .isEmpty());
    // The cancelled row stays stored and is returned only to a caller that asks for cancelled
    // shifts too; the plain published read above leaves it out.
    const auto kept = s.shiftsInRange(org(), QStringLiteral("2025-03-03"), QStringLiteral("2025-03-03"),
                                      ShiftSet::PublishedWithCancelled);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].state, QStringLiteral("cancelled"));
    EXPECT_TRUE(s.clientShifts(org(), QStringLiteral("c1"), QStringLiteral("2025-03-03"), QStringLiteral("2025-03-03"),
                               ShiftSet::Draft)
                    .isEmpty());
}

TEST_F(RotaShiftStoreTest, TheLedgerAndRegisterAreReadByUkDay)
{
    auto s = store();
    // 23:30 UTC on 30 June is 00:30 on 1 July in UK summer time.
    for (const char *at : {"2025-06-30T22:30:00.000Z", "2025-06-30T23:30:00.000Z", "2025-07-01T22:59:59.000Z",
                           "2025-07-01T23:00:00.000Z"}) {
        OfferLedgerRow offer;
        // The instant doubles as the shift id, so a returned row shows which of the four times it
        // came from.
        offer.shiftId = QString::fromLatin1(at);
        offer.staffId = QStringLiteral("s1");
        offer.recordedAt = QString::fromLatin1(at);
        s.addOffer(org(), offer);
        CancellationRow entry;
        entry.shiftId = QString::fromLatin1(at);
        entry.staffId = QStringLiteral("s1");
        entry.kind = QStringLiteral("cancelled");
        entry.recordedAt = QString::fromLatin1(at);
        entry.recordedByOfficeStaffId = QStringLiteral("o1");
        s.addCancellation(org(), entry);
    }
    const auto offers = s.offers(org(), QStringLiteral("2025-07-01"), QStringLiteral("2025-07-01"));
    // UK 1 July runs from 23:00 UTC on 30 June up to, but not including, 23:00 UTC on 1 July. The
    // first instant is 23:30 on 30 June and the last is midnight starting 2 July, so the middle
    // two remain.
    ASSERT_EQ(offers.size(), 2);
    EXPECT_EQ(offers[0].shiftId, QStringLiteral("2025-06-30T23:30:00.000Z"));
    EXPECT_FALSE(offers[0].delivered);
    const auto register_ = s.cancellations(org(), QStringLiteral("2025-07-01"), QStringLiteral("2025-07-01"));
    ASSERT_EQ(register_.size(), 2);
    EXPECT_EQ(register_[1].shiftId, QStringLiteral("2025-07-01T22:59:59.000Z"));
    EXPECT_EQ(register_[1].recordedByOfficeStaffId, QStringLiteral("o1"));
    EXPECT_FALSE(register_[1].revisedMinutes);
}

TEST_F(RotaShiftStoreTest, APatternARotaShiftUsesCannotBeDeleted)
{
    const Json pattern = {{"name", "Late"},
                          {"start_time", "14:00"},
                          {"end_time", "22:00"},
                          {"color_value", 1},
                          {"shift_type", "standard"}};
    const auto made = api("POST", QStringLiteral("/admin/shift-patterns"), m_org.token, pattern);
    ASSERT_EQ(made.status, 201);
    const QString patternId = QString::fromStdString(made.json["id"].get<std::string>());
    // Only the working copy is written, so an unpublished shift is enough to block the delete.
    store().replaceCopy(org(), QStringLiteral("c1"), QStringLiteral("2025-03-03"), QStringLiteral("2025-03-03"),
                        {shiftOn(QStringLiteral("2025-03-03"), patternId, QStringLiteral("s1"))}, now);

    const auto refused =
        api("DELETE", QStringLiteral("/admin/shift-patterns/") + seg(patternId.toStdString()), m_org.token);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.json.value("detail", std::string()),
              "This shift pattern is used by 1 rota shift. Remove the pattern from the rota (saved and published) "
              "before deleting it.");
    EXPECT_EQ(api("GET", QStringLiteral("/admin/shift-patterns"), m_org.token).json.size(), 1u);

    // An empty list over the same day clears the copy, and with it the last use of the pattern.
    store().replaceCopy(org(), QStringLiteral("c1"), QStringLiteral("2025-03-03"), QStringLiteral("2025-03-03"), {},
                        now);
    EXPECT_EQ(
        api("DELETE", QStringLiteral("/admin/shift-patterns/") + seg(patternId.toStdString()), m_org.token).status,
        204);
    // The second delete finds nothing, which shows that the first one removed the pattern.
    EXPECT_EQ(
        api("DELETE", QStringLiteral("/admin/shift-patterns/") + seg(patternId.toStdString()), m_org.token).status,
        404);
}

} // namespace TAVRIN_UNIT
} // namespace
