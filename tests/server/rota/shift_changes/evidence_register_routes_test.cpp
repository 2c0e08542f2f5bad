// The evidence registers and guaranteed hours over loopback: registers of the days asked for, the notice
// summary from the offer ledger, assessments from the published hours of the reference period with one
// per period, and offer events recorded with the signed-in member.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/models/wire_json.h"
#include "server/rota/shift_changes/evidence_register_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota/rota_shift_store.h"

#include <QDateTime>

namespace {
namespace TAVRIN_UNIT {

using backend::rota::RotaShift;
using backend::rota::RotaShiftStore;
using rotatest::Json;
using rotatest::Reply;

// Writes shifts and offers through the stores and reads the registers over HTTP. Since the
// registers go by the day, the tests count their dates from today or yesterday in the UK.
class EvidenceRegisterRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // A new store object on each call, over the server's own database, so what one call writes the
    // next one and the routes can read.
    RotaShiftStore shifts() { return RotaShiftStore(m_rota->store().database()); }

    /// A published shift of `staff` on `day` worth `netMinutes`.
    RotaShift publishOn(const std::string &staff, const QDate &day, qint64 netMinutes)
    {
        RotaShift s;
        s.clientId = QStringLiteral("client");
        s.date = day.toString(Qt::ISODate);
        s.shiftPatternId = QStringLiteral("pattern-1");
        s.staffId = QString::fromStdString(staff);
        s.startTime = QStringLiteral("08:00");
        s.endTime = QStringLiteral("16:00");
        s.startsAt = s.date + QStringLiteral("T08:00:00.000Z");
        s.endsAt = s.date + QStringLiteral("T16:00:00.000Z");
        // Set apart from the clock times, which are always eight hours. The assessment below
        // depends on this figure, so a shift can be made to count for 600 minutes.
        s.netMinutes = netMinutes;
        s.publishedAt = backend::rota::rotaNowText();
        return shifts().insertPublished(m_org.owner.uid, s);
    }

    // ISO dates hold only digits and hyphens, so nothing in the query needs escaping. Both days
    // belong to the range: from today to today finds today's rows.
    QString range(const char *path, const QDate &from, const QDate &to)
    {
        return QString::fromLatin1(path) + QStringLiteral("?from_date=") + from.toString(Qt::ISODate)
               + QStringLiteral("&to_date=") + to.toString(Qt::ISODate);
    }
};

// Calls the calculation directly with a fixed date, 12 weeks and a level of 10 hours, so no server
// or database is involved.
TEST(GuaranteedHoursFigures, QualifyOnlyWhenContractedBelowTheLevelAndWorkedAbove)
{
    const QDate yesterday(2026, 3, 29);
    struct Case
    {
        // Empty when no contracted hours are known; such a worker does not qualify however much
        // was worked.
        std::optional<double> contracted;
        qint64 minutes;
        bool qualifies;
    };
    // 12 weeks; 17,280 minutes are 24 hours a week, 5,763 to 8.00 and 5,766 to 8.01 (the figure shown is compared).
    const std::vector<Case> cases = {
        {8.0, 17280, true}, {std::nullopt, 17280, false}, {10.0, 17280, false},
        {8.0, 5760, false}, {8.0, 5763, false},           {8.0, 5766, true},
    };
    // Contracted hours of exactly 10 are not below the level, and an average of exactly 8.00 is
    // not above a contract of 8. 5,763 minutes over 12 weeks are 8.004 hours, shown as 8.00, so
    // still not above; 5,766 are 8.008, shown as 8.01, which is.
    for (const Case &c : cases) {
        const auto f = backend::rota::assessGuaranteedHours(yesterday, 12, 10.0, c.contracted, c.minutes);
        EXPECT_EQ(f.qualifies, c.qualifies) << c.minutes << " " << c.contracted.value_or(-1);
        EXPECT_EQ(f.suggestedWeeklyHours.has_value(), c.qualifies);
        // Twelve weeks are 84 days with both ends counted: 5 January is 83 days before 29 March.
        EXPECT_EQ(f.periodStart, QDate(2026, 1, 5));
        EXPECT_EQ(f.periodEnd, yesterday);
        // A reason is given for the workers who do not qualify as well.
        EXPECT_FALSE(f.rationale.isEmpty());
    }
    EXPECT_DOUBLE_EQ(backend::rota::assessGuaranteedHours(yesterday, 12, 10.0, 8.0, 17280).avgWeeklyHours, 24.0);
}

// Three offers are entered for today, two with enough notice and one without, none delivered.
// Today's range must count them and earlier days must not.
TEST_F(EvidenceRegisterRoutesTest, RegistersCoverTheDaysAskedForAndTheSummaryCountsTheLedger)
{
    const QDate today = QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate);
    RotaShiftStore store = shifts();
    for (const auto &[met, delivered] :
         std::vector<std::pair<bool, bool>>{{true, false}, {true, false}, {false, false}}) {
        backend::rota::OfferLedgerRow row;
        row.shiftId = QStringLiteral("s");
        row.staffId = QStringLiteral("st");
        row.clientId = QStringLiteral("c");
        row.noticeHours = met ? 200 : 10;
        // The verdict is stored on the row along with the hours.
        row.metThreshold = met;
        row.delivered = delivered;
        row.payloadHash = QStringLiteral("ab");
        row.recordedAt = backend::rota::rotaNowText();
        store.addOffer(m_org.owner.uid, row);
    }
    const Reply summary = api("GET", range("/admin/compliance/notice-summary", today, today), m_org.token);
    ASSERT_EQ(summary.status, 200) << summary.body.toStdString();
    EXPECT_EQ(summary.json["total_offers"], 3);
    EXPECT_EQ(summary.json["breach_count"], 1);
    // Two of three offers, as a percentage rounded to two decimals.
    EXPECT_DOUBLE_EQ(summary.json["notice_compliance_rate"].get<double>(), 66.67);
    EXPECT_EQ(summary.json["not_delivered_count"], 3);
    EXPECT_TRUE(summary.json["disclaimer"].get<std::string>().starts_with("This is a record-keeping"));
    const Reply before =
        api("GET", range("/admin/compliance/notice-summary", today.addDays(-9), today.addDays(-1)), m_org.token);
    EXPECT_EQ(before.json["total_offers"], 0);
    // With no offers there is nothing to divide by, so the rate is null and not 0 or 100.
    EXPECT_TRUE(before.json["notice_compliance_rate"].is_null());
    EXPECT_EQ(api("GET", range("/admin/compliance/offer-ledger", today, today), m_org.token).json["rows"].size(), 3u);
    EXPECT_EQ(
        api("GET", range("/admin/compliance/cancellation-register", today, today), m_org.token).json["rows"].size(),
        0u);

    // In turn: no dates, only one of the two, an end before the start, a date without leading
    // zeros, and a range of twenty years, which is longer than a register will give.
    for (const QString &bad : {QStringLiteral("/admin/compliance/offer-ledger"),
                               QStringLiteral("/admin/compliance/offer-ledger?from_date=2026-01-01"),
                               range("/admin/compliance/offer-ledger", today, today.addDays(-1)),
                               QStringLiteral("/admin/compliance/offer-ledger?from_date=2026-1-1&to_date=2026-01-02"),
                               range("/admin/compliance/cancellation-register", today.addYears(-20), today)})
        EXPECT_EQ(api("GET", bad, m_org.token).status, 400) << bad.toStdString();
}

// Goes from published shifts to an assessment, and from the assessment to an offer event that must
// name it.
TEST_F(EvidenceRegisterRoutesTest, AssessmentsTakeThePublishedHoursOncePerPeriod)
{
    const std::string staff = resolveStaff(m_org, "emp-1");
    // Contracted hours below the level are a condition for qualifying; left unset, no amount of
    // work would be enough.
    backend::rota::PeopleStore(m_rota->store().database())
        .updateStaff(m_org.owner.uid, QString::fromStdString(staff), std::nullopt, std::nullopt,
                     Json{{"contracted_hours", 8}});
    const QDate yesterday = QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate).addDays(-1);
    // Three shifts of 480 minutes in each of 12 weeks make 17,280 minutes, or 24 hours a week. The
    // earliest lies 79 days before yesterday, inside the 84-day period.
    for (int week = 0; week < 12; ++week)
        for (int shift = 0; shift < 3; ++shift)
            publishOn(staff, yesterday.addDays(-7 * week - shift), 480);
    // Outside the period, and cancelled: not counted.
    publishOn(staff, yesterday.addDays(-7 * 12), 480);
    // The average shows that both extra shifts are left out. The one 84 days back, a day before
    // the period starts, would raise it to about 24.67, and this one to about 24.83.
    const RotaShift cancelled = publishOn(staff, yesterday, 600);
    shifts().cancelPublished(m_org.owner.uid, cancelled.id, backend::rota::rotaNowText());

    const QString assess = QStringLiteral("/admin/staff/%1/guaranteed-hours/assess").arg(seg(staff));
    const Reply made = api("POST", assess, m_org.token);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    EXPECT_DOUBLE_EQ(made.json["avg_weekly_hours"].get<double>(), 24.0);
    EXPECT_EQ(made.json["qualifies"], true);
    EXPECT_EQ(made.json["reference_weeks"], 12);
    EXPECT_EQ(made.json["period_end"], yesterday.toString(Qt::ISODate).toStdString());
    EXPECT_FALSE(made.json["assessed_at"].is_null());
    // An assessment for the same period already exists. The register further down still has one
    // row, so the refusal added nothing.
    EXPECT_EQ(api("POST", assess, m_org.token).status, 409);
    EXPECT_EQ(api("POST", QStringLiteral("/admin/staff/nobody/guaranteed-hours/assess"), m_org.token).status, 404);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/compliance/guaranteed-hours"), m_org.token).json["rows"].size(), 1u);

    const QString offers = QStringLiteral("/admin/staff/%1/guaranteed-hours/offers").arg(seg(staff));
    const std::string assessmentId = made.json["id"];
    struct Case
    {
        Json body;
        int status;
    };
    // A week has 168 hours, so 169 is a number out of range and gets 422, while "24" as text is
    // the wrong type and gets 400. Only the last row is accepted, which is why one event is listed
    // afterwards.
    const std::vector<Case> cases = {
        {Json{{"event", "promised"}, {"assessment_id", assessmentId}}, 422},
        {Json{{"event", "offered"}, {"assessment_id", "other"}}, 422},
        {Json{{"event", "offered"}, {"assessment_id", assessmentId}, {"offered_weekly_hours", 169}}, 422},
        {Json{{"event", "offered"}, {"assessment_id", assessmentId}, {"offered_weekly_hours", "24"}}, 400},
        {Json{{"event", "offered"},
              {"assessment_id", assessmentId},
              {"offered_weekly_hours", 24},
              {"recorded_by_name", " Ann "}},
         201},
    };
    for (const Case &c : cases)
        EXPECT_EQ(api("POST", offers, m_org.token, c.body).status, c.status) << c.body.dump();
    // This answer is a bare array, unlike the registers that wrap theirs in "rows".
    const Reply listed = api("GET", QStringLiteral("/admin/compliance/guaranteed-hours/offers"), m_org.token);
    ASSERT_EQ(listed.json.size(), 1u);
    // The blanks round the name sent are trimmed. This is whoever recorded the event; the staff
    // name below is the worker's.
    EXPECT_EQ(listed.json[0]["recorded_by_name"], "Ann");
    EXPECT_EQ(listed.json[0]["staff_name"], "Ann Lee");
    // Not part of the body sent: the id is taken from the signed-in session.
    EXPECT_FALSE(listed.json[0]["recorded_by_office_staff_id"].get<std::string>().empty());
    EXPECT_FALSE(listed.json[0]["recorded_at"].is_null());
}

} // namespace TAVRIN_UNIT
} // namespace
