// Counts the server sends are summed without signed overflow: a sum beyond 64 bits stays at the limit.
#include "app/models/staff_client_results.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace {
namespace TAVRIN_UNIT {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

TEST(CountSums, BulkConnectInstructionCountsSaturate)
{
    struct Case
    {
        qint64 a, b, expected;
    };
    // Covers a plain sum, both limits and mixed signs: kMax + 1 stays at kMax and kMin - 1 at
    // kMin, while kMax + (-1) fits and must come out exact.
    const Case cases[] = {{2, 3, 5}, {kMax, 1, kMax}, {kMax, kMax, kMax}, {kMin, -1, kMin}, {kMax, -1, kMax - 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
        BulkConnectInstructionsResult sum;
        // All five counts get the same value, so one expected number checks each of them and a
        // field that add() left out would show.
        sum.sentCount = sum.skippedCount = sum.notFoundCount = sum.failedCount = sum.alreadyLinkedCount = c.a;
        BulkConnectInstructionsResult more;
        more.sentCount = more.skippedCount = more.notFoundCount = more.failedCount = more.alreadyLinkedCount = c.b;
        sum.add(more);
        for (const qint64 count :
             {sum.sentCount, sum.skippedCount, sum.notFoundCount, sum.failedCount, sum.alreadyLinkedCount})
            EXPECT_EQ(count, c.expected);
    }
}

TEST(CountSums, DeliveryAttemptsSaturate)
{
    // Both large totals equal kMax, so adding sent and failed alone already passes the 64-bit
    // limit and attempted() has to stop there.
    const auto log = WhatsAppDeliveryLog::fromJson(nlohmann::ordered_json::parse(
        R"({"window_days":60,"totals":{"sent":9223372036854775807,"failed":9223372036854775807,"skipped_no_context":5},"entries":[]})"));
    EXPECT_EQ(log.attempted(), kMax);
    EXPECT_FALSE(log.neverConfigured());
}

} // namespace TAVRIN_UNIT
} // namespace
