// The shift-type catalogue and the dated allowances: the answers read by the allowance records, a rate in
// force, a change scheduled ahead, clearing, and the refusals.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/models/shift_type_models.h"
#include "app/services/core/shift_type_vocabulary.h"

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

class ShiftTypeRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    Json allowanceOf(const std::string &type)
    {
        for (const Json &row : api("GET", QStringLiteral("/admin/shift-type-allowances"), m_org.token).json)
            if (row["shift_type"] == type)
                return row;
        return Json();
    }

    Reply setRate(const QString &type, const Json &body)
    {
        return api("PUT", QStringLiteral("/admin/shift-type-allowances/") + type, m_org.token, body);
    }
};

TEST_F(ShiftTypeRoutesTest, CatalogueListsEveryKnownTypeAndReadsAsBehaviourRows)
{
    const Reply r = api("GET", QStringLiteral("/taxonomy"), m_org.token);
    ASSERT_EQ(r.status, 200);
    QStringList keys;
    for (const Json &row : r.json["shift_types"]) {
        const ShiftTypeBehaviourRow read = ShiftTypeBehaviourRow::fromJson(row);
        keys << read.key;
        EXPECT_EQ(read.label, shiftTypeLabel(read.key));
        EXPECT_FALSE(read.basis.isEmpty()) << read.key.toStdString();
        // A type that does not count in full says which recorded time does.
        EXPECT_EQ(read.wtrCountsWholeSpan, !read.wtrCountsFrom.has_value()) << read.key.toStdString();
    }
    EXPECT_EQ(keys, knownShiftTypes());
}

TEST_F(ShiftTypeRoutesTest, RatesInForceScheduledAndCleared)
{
    // Nothing configured at first; every known type is listed.
    const Reply initial = api("GET", QStringLiteral("/admin/shift-type-allowances"), m_org.token);
    ASSERT_EQ(initial.status, 200);
    ASSERT_EQ(initial.json.size(), static_cast<size_t>(knownShiftTypes().size()));
    const ShiftTypeAllowance blank = ShiftTypeAllowance::fromJson(allowanceOf("sleep_in"));
    EXPECT_FALSE(blank.allowancePence.has_value());
    EXPECT_TRUE(blank.allowanceExpected);
    EXPECT_EQ(blank.label, QStringLiteral("Sleep-in"));

    // A rate from a past date is in force now; one from a far future date is a scheduled change.
    const Reply now =
        setRate(QStringLiteral("sleep_in"), Json{{"allowance_pence", 4500}, {"effective_from", "2001-04-06"}});
    ASSERT_EQ(now.status, 200) << now.body.toStdString();
    EXPECT_EQ(now.json["allowance_pence"], 4500);
    EXPECT_EQ(now.json["effective_from"], "2001-04-06");
    const Reply later =
        setRate(QStringLiteral("sleep_in"), Json{{"allowance_pence", 5000}, {"effective_from", "2099-01-01"}});
    ASSERT_EQ(later.status, 200);
    const ShiftTypeAllowance read = ShiftTypeAllowance::fromJson(later.json);
    EXPECT_EQ(read.allowancePence, 4500);
    ASSERT_EQ(read.history.size(), 2);
    EXPECT_TRUE(read.history[0].isCurrent);
    const auto scheduled = read.scheduledChange();
    ASSERT_TRUE(scheduled.has_value());
    EXPECT_EQ(scheduled->allowancePence, 5000);

    // Without a date the rate takes effect today; 0 is a rate, not "not configured".
    const Reply today = setRate(QStringLiteral("on_call"), Json{{"allowance_pence", 0}});
    ASSERT_EQ(today.status, 200);
    EXPECT_EQ(today.json["allowance_pence"], 0);
    EXPECT_TRUE(today.json["effective_from"].is_string());

    // Clearing takes effect at once and drops the scheduled change; the old rate stays as history.
    EXPECT_EQ(api("DELETE", QStringLiteral("/admin/shift-type-allowances/sleep_in"), m_org.token).status, 204);
    const ShiftTypeAllowance cleared = ShiftTypeAllowance::fromJson(allowanceOf("sleep_in"));
    EXPECT_FALSE(cleared.allowancePence.has_value());
    EXPECT_FALSE(cleared.scheduledChange().has_value());
    ASSERT_EQ(cleared.history.size(), 1);
    EXPECT_FALSE(cleared.history[0].isCurrent);
    EXPECT_EQ(allowanceOf("on_call")["allowance_pence"], 0);
    // Clearing a type that never had a rate is harmless.
    EXPECT_EQ(api("DELETE", QStringLiteral("/admin/shift-type-allowances/standby"), m_org.token).status, 204);
    EXPECT_TRUE(allowanceOf("standby")["history"].empty());
}

TEST_F(ShiftTypeRoutesTest, RefusedRates)
{
    struct Case
    {
        const char *name;
        QString type;
        Json body;
        int status;
    };
    const std::vector<Case> cases = {
        {"unknown type", QStringLiteral("night"), Json{{"allowance_pence", 100}}, 404},
        {"type in capitals", QStringLiteral("SLEEP_IN"), Json{{"allowance_pence", 100}}, 404},
        {"real number", QStringLiteral("sleep_in"), Json{{"allowance_pence", 12.5}}, 400},
        {"negative", QStringLiteral("sleep_in"), Json{{"allowance_pence", -1}}, 400},
        {"missing amount", QStringLiteral("sleep_in"), Json::object(), 400},
        {"bad date", QStringLiteral("sleep_in"), Json{{"allowance_pence", 100}, {"effective_from", "06/04/2025"}}, 400},
    };
    for (const Case &c : cases) {
        const Reply r = setRate(c.type, c.body);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.toStdString();
        EXPECT_TRUE(r.json["detail"].is_string()) << c.name;
    }
    EXPECT_TRUE(allowanceOf("sleep_in")["history"].empty());
}

} // namespace TAVRIN_UNIT
} // namespace
