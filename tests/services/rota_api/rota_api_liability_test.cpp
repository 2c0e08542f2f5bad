// Extended liability and workplace adjustment operations against the scripted server: exact bodies and
// queries, trimmed optional members, adjustment staff ids bridged (unknown ones kept), and the guards.
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/models/worker_checks/extended_liability_records.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/subsystem_test.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::ScriptedHttpServer;

using Json = nlohmann::ordered_json;

// Checks the extended liability and workplace adjustment calls by comparing the JSON they send,
// byte for byte after parsing, and by reading deliberately sparse answers. The shared records
// below hold little more than ids, which shows which defaults the models fill in. Each server test
// scripts its answers first, then runs calls and looks at the last request; adjustment staff also
// need resolveStaff() for their ids to be translated back. The final test leaves the server out
// and runs the validation of a constraint draft rule by rule.
Json liabilityBody(const RecordedRequest &r)
{
    return Json::parse(r.body.toStdString());
}

// Only an id: status and requirements are absent, so reading it shows what the model assumes for
// them.
const QByteArray kLiabilityArrangement = R"({"id":"a1"})";
// The interval has a fraction on purpose, to show how it is turned into whole hours.
const QByteArray kLiabilityRequirement =
    R"({"id":"r1","arrangement_id":"a1","in_place_since":"2026-01-01","reverification_interval_hours":12.9})";
// Leaves out "substitution_permitted", which a check below expects to read as "unanswered".
const QByteArray kLiabilityAnswer = R"({"id":"s1","arrangement_id":"a1","answered_on":"2026-01-01"})";
// Has no "detail" key, in contrast to the second adjustment listed in the staff test, where the
// key is present but null.
const QByteArray kLiabilityAdjustment = R"({"id":"w1","staff_id":"s-e1"})";
const QByteArray kLiabilityConstraint =
    R"({"id":"c1","staff_id":"s-e1","adjustment_id":"w1","constraint_type":"no_night_shifts"})";
// Belongs to a staff id the bridge does not know, so it has to come back unchanged.
const QByteArray kLiabilityBreach =
    R"({"id":"b1","staff_id":"s-zz","breach_type":"no_night_shifts","was_overridden":true})";

class RotaApiLiabilityTest : public rotaapitest::SubsystemTest<RotaApiLiability>
{};

TEST_F(RotaApiLiabilityTest, ArrangementBodiesAndQueries)
{
    // The list is scripted twice, and only include_ended tells the two apart: false gives a valid
    // array, true an object. The bare path without a query serves the create call.
    answer({{"/admin/extended-liability?include_ended=false", jsonAnswer(200, "[" + kLiabilityArrangement + "]")},
            {"/admin/extended-liability?include_ended=true", jsonAnswer(200, R"({"rows":[]})")},
            {"/admin/extended-liability/a%2F1?include_withdrawn=false", jsonAnswer(200, kLiabilityArrangement)},
            {"/admin/extended-liability", jsonAnswer(201, kLiabilityArrangement)},
            {"/admin/extended-liability/a1/close", jsonAnswer(200, kLiabilityArrangement)},
            {"/admin/extended-liability/a1/requirements", jsonAnswer(201, kLiabilityRequirement)},
            {"/admin/extended-liability/requirements/r1/withdraw", jsonAnswer(200, kLiabilityRequirement)},
            {"/admin/extended-liability/a1/scope-answer", jsonAnswer(201, kLiabilityArrangement)},
            {"/admin/extended-liability/scope-answers/s1/withdraw", jsonAnswer(200, kLiabilityAnswer)},
            {"/admin/extended-liability/summary",
             jsonAnswer(200, R"({"as_of":"2026-12-15","by_status":{"scope_unanswered":1.7}})")}});
    const QList<ExtendedLiabilityArrangement> list = runTask(m_api->listExtendedLiabilityArrangements(false));
    ASSERT_EQ(list.size(), 1);
    // The answer names no status; an arrangement without one counts as having its scope
    // unanswered.
    EXPECT_EQ(list[0].status, u"scope_unanswered"_s);
    // An object in place of this list raises RecordTypeError, not the state error that other parts
    // of the API use for a wrong outermost value.
    EXPECT_THROW(runTask(m_api->listExtendedLiabilityArrangements(true)), RecordTypeError);
    // Withdrawn entries are excluded without the caller saying so, and the missing "requirements"
    // key reads as an empty list.
    EXPECT_TRUE(runTask(m_api->getExtendedLiabilityArrangement(u"a/1"_s)).requirements.isEmpty());

    // The description keeps its outer spaces, as the expected body shows. Trimming is done for
    // adjustment reasons, not here.
    runTask(m_api->createExtendedLiabilityArrangement(u"Agency"_s, u"labour_supplier"_s, u"Sam"_s, u" nights "_s,
                                                      std::nullopt));
    // Both dates are written as null when unset, so the body has the same six keys whether or not
    // they are known.
    EXPECT_EQ(
        liabilityBody(last()).dump(),
        R"({"counterparty_name":"Agency","counterparty_role":"labour_supplier","created_by_name":"Sam","description":" nights ","started_on":null,"ended_on":null})");
    runTask(m_api->closeExtendedLiabilityArrangement(u"a1"_s, QDate(2026, 12, 31)));
    EXPECT_EQ(liabilityBody(last()).dump(), R"({"ended_on":"2026-12-31"})");

    // An interval of 0 is a given value and has to be sent as 0; treating it as unset would turn
    // it into null.
    const ExtendedLiabilityRequirementRecord requirement =
        runTask(m_api->recordExtendedLiabilityRequirement({.arrangementId = u"a1"_s,
                                                           .requirement = u"identity_verification"_s,
                                                           .description = u"Passes"_s,
                                                           .inPlaceSince = QDate(2026, 1, 1),
                                                           .recordedByName = u"Sam"_s,
                                                           .identityVerificationMethod = u"id_pass"_s,
                                                           .reverificationIntervalHours = 0,
                                                           .reference = u"R"_s}));
    EXPECT_EQ(
        liabilityBody(last()).dump(),
        R"({"requirement":"identity_verification","description":"Passes","in_place_since":"2026-01-01","recorded_by_name":"Sam",)"
        R"("identity_verification_method":"id_pass","reverification_interval_hours":0,"document_id":null,"reference":"R"})");
    // Comes from the scripted answer, not from the 0 just sent: 12.9 is cut to 12, where rounding
    // would give 13.
    EXPECT_EQ(requirement.reverificationIntervalHours, 12);
    // The reason for a withdrawal is passed on as typed, outer spaces included.
    runTask(m_api->withdrawExtendedLiabilityRequirement(u"r1"_s, u" typo "_s));
    EXPECT_EQ(liabilityBody(last()).dump(), R"({"reason":" typo "})");
    runTask(m_api->recordExtendedLiabilityScopeAnswer({.arrangementId = u"a1"_s,
                                                       .answer = u"end_user_only"_s,
                                                       .substitutionPermitted = u"unanswered"_s,
                                                       .basisNote = u"Clause"_s,
                                                       .answeredOn = QDate(2026, 2, 1),
                                                       .answeredByName = u"Sam"_s}));
    EXPECT_EQ(
        liabilityBody(last()).dump(),
        R"({"answer":"end_user_only","substitution_permitted":"unanswered","basis_note":"Clause","answered_on":"2026-02-01","answered_by_name":"Sam"})");
    EXPECT_EQ(runTask(m_api->withdrawExtendedLiabilityScopeAnswer(u"s1"_s, u"x"_s)).substitutionPermitted,
              u"unanswered"_s);
    const ExtendedLiabilitySummary summary = runTask(m_api->getExtendedLiabilitySummary());
    // Counts are cut to whole numbers as well: 1.7 becomes 1.
    EXPECT_EQ(summary.byStatus.value(u"scope_unanswered"_s), 1);
    // A missing "detail" stays distinguishable from an empty one, because the field is optional.
    EXPECT_FALSE(summary.detail.has_value());
}

TEST_F(RotaApiLiabilityTest, ARequirementWithoutMethodIntervalOrReferenceSendsThemAsNull)
{
    // Leaves the optional members of the draft unset. They still appear in the body as null, which
    // differs from the adjustment calls, where unset members are omitted.
    answer({{"/admin/extended-liability/a1/requirements", jsonAnswer(201, kLiabilityRequirement)}});
    runTask(m_api->recordExtendedLiabilityRequirement({.arrangementId = u"a1"_s,
                                                       .requirement = u"written_statement"_s,
                                                       .description = u"Signed terms"_s,
                                                       .inPlaceSince = QDate(2026, 3, 5),
                                                       .recordedByName = u"Sam"_s}));
    EXPECT_EQ(liabilityBody(last()).dump(),
              R"({"requirement":"written_statement","description":"Signed terms","in_place_since":"2026-03-05",)"
              R"("recorded_by_name":"Sam","identity_verification_method":null,"reverification_interval_hours":null,)"
              R"("document_id":null,"reference":null})");
}

TEST_F(RotaApiLiabilityTest, AdjustmentBodiesAndBridgedStaff)
{
    // The second adjustment and the second constraint belong to s-zz, an id that resolveStaff()
    // does not cover, so each list mixes a translated id with an untranslated one.
    answer({{"/admin/workplace-adjustments",
             jsonAnswer(200, "[" + kLiabilityAdjustment + R"(,{"id":"w2","staff_id":"s-zz","detail":null}])")},
            {"/admin/workplace-adjustments/w1/review", jsonAnswer(200, kLiabilityAdjustment)},
            {"/admin/workplace-adjustments/w1/decide", jsonAnswer(200, kLiabilityAdjustment)},
            {"/admin/adjustment-constraints",
             jsonAnswer(200, "[" + kLiabilityConstraint + R"(,{"id":"c2","staff_id":"s-zz","adjustment_id":"w1"}])")},
            {"/admin/adjustment-constraints/c1", rotaapitest::httpAnswer(204)},
            {"/admin/adjustment-breaches?from_date=2026-12-01&to_date=2026-12-31",
             jsonAnswer(200, "[" + kLiabilityBreach + "]")}});
    resolveStaff({u"e1"_s});
    const QList<WorkplaceAdjustment> adjustments = runTask(m_api->getWorkplaceAdjustments());
    ASSERT_EQ(adjustments.size(), 2);
    EXPECT_EQ(adjustments[0].staffId, u"e1"_s);
    EXPECT_FALSE(adjustments[0].hasConfidentialDetail);
    EXPECT_EQ(adjustments[1].staffId, u"s-zz"_s);
    // The presence of the "detail" key decides, not its value: w2 carries null and counts as
    // having confidential detail, while w1 lacks the key and does not.
    EXPECT_TRUE(adjustments[1].hasConfidentialDetail);
    // w2 has neither a status nor a decision in the answer, and that reads as still waiting for
    // one.
    EXPECT_TRUE(adjustments[1].awaitingDecision());

    runTask(m_api->reviewWorkplaceAdjustment(u"w1"_s, QDate(2027, 1, 5)));
    EXPECT_EQ(liabilityBody(last()).dump(), R"({"next_review_due_on":"2027-01-05"})");
    // A reason of spaces only is empty after trimming, so the key is left out and no blank reason
    // is stored.
    runTask(m_api->decideWorkplaceAdjustment(u"w1"_s, u"declined"_s, u"   "_s));
    EXPECT_EQ(liabilityBody(last()).dump(), R"({"decision":"declined"})");
    runTask(m_api->decideWorkplaceAdjustment(u"w1"_s, u"agreed"_s, u" fits the rota "_s));
    // Outer spaces are removed; those between the words remain.
    EXPECT_EQ(liabilityBody(last()).dump(), R"({"decision":"agreed","reason":"fits the rota"})");

    const QList<AdjustmentConstraint> constraints = runTask(m_api->getAdjustmentConstraints());
    // With no filter the target ends at the path, with no trailing question mark.
    EXPECT_EQ(last().target, "/v1/ostrail/admin/adjustment-constraints");
    ASSERT_EQ(constraints.size(), 2);
    EXPECT_EQ(constraints[0].staffId(), u"e1"_s);
    EXPECT_EQ(constraints[1].staffId(), u"s-zz"_s);
    // Scripted as a 204 without a body, which the call has to accept as success.
    rotaapitest::runVoidTask(m_api->endAdjustmentConstraint(u"c1"_s));
    EXPECT_EQ(last().method, "DELETE");

    const QList<AdjustmentBreach> breaches =
        runTask(m_api->getAdjustmentBreaches(QDate(2026, 12, 1), QDate(2026, 12, 31)));
    ASSERT_EQ(breaches.size(), 1);
    EXPECT_EQ(breaches[0].staffId, u"s-zz"_s);

    // Scripts the constraints path anew: answers are matched by target and not by method, so the
    // same path that served the list now has to serve the create call with a single record.
    answer({{"/admin/adjustment-breaches", jsonAnswer(201, kLiabilityBreach)},
            {"/admin/adjustment-constraints", jsonAnswer(201, kLiabilityConstraint)}});
    // The breach is sent as overridden although the caller passes no such flag, and the reason is
    // trimmed.
    runTask(m_api->recordAdjustmentBreach(u"no_night_shifts"_s, u"c1"_s, u"  only cover  "_s));
    EXPECT_EQ(
        liabilityBody(last()).dump(),
        R"({"adjustment_constraint_id":"c1","breach_type":"no_night_shifts","was_overridden":true,"override_reason":"only cover"})");
    // A blank reason drops "override_reason" but leaves was_overridden true, so the override is
    // still recorded.
    runTask(m_api->recordAdjustmentBreach(u"no_night_shifts"_s, u"c1"_s, u" "_s));
    EXPECT_EQ(liabilityBody(last()).dump(),
              R"({"adjustment_constraint_id":"c1","breach_type":"no_night_shifts","was_overridden":true})");

    // Year 987 checks the padding of dates to four digits: it has to be sent as 0987. The hard
    // block is not set here, and the body shows that it defaults to true.
    AdjustmentConstraintDraft draft{
        .adjustmentId = u"w1"_s, .constraintType = u"no_night_shifts"_s, .effectiveFrom = QDate(987, 3, 7)};
    draft.siteIds = QStringList(); // empty: not sent
    runTask(m_api->createAdjustmentConstraint(draft));
    EXPECT_EQ(
        liabilityBody(last()).dump(),
        R"({"adjustment_id":"w1","constraint_type":"no_night_shifts","effective_from":"0987-03-07","is_hard_block":true})");
}

TEST(WorkplaceAdjustmentDraftTest, ValidationFindsTheFirstRuleBroken)
{
    // One draft and the message it should give. The optional members mirror those of the draft, so
    // "not given" can be told from "given but empty" or from 0.
    struct Case
    {
        const char *type;
        std::optional<double> number;
        std::optional<QStringList> sites;
        bool hard;
        std::optional<QDate> to;
        const char *message; // "" for none
    };
    const QStringList one{u"site-1"_s};
    // A missing number and a number out of range have separate messages. For the limit, 37.5 and
    // even 0.01 pass, while 0, -5, NaN and infinity fail. NaN needs care in the check, since
    // comparing it with 0 is false either way and a plain test for "0 or less" would let it
    // through. An empty site list is refused like a missing choice, and a fixed pattern passes
    // only as a warning.
    const Case cases[] = {
        {"no_night_shifts", std::nullopt, std::nullopt, true, std::nullopt, ""},
        {"max_weekly_hours", std::nullopt, std::nullopt, true, std::nullopt, "Maximum weekly hours needs a number."},
        {"max_weekly_hours", 37.5, std::nullopt, true, std::nullopt, ""},
        {"permitted_sites_only", std::nullopt, QStringList(), true, std::nullopt,
         "Choose at least one site this worker may be scheduled at."},
        {"permitted_sites_only", std::nullopt, one, true, std::nullopt, ""},
        {"fixed_pattern", std::nullopt, std::nullopt, true, std::nullopt,
         "Fixed working pattern can only be recorded as a warning. Recorded as a WARNING only. The rota shows it and "
         "does not block: expressing a fixed pattern as a hard block would leave the rota unbuildable."},
        {"fixed_pattern", std::nullopt, std::nullopt, false, std::nullopt, ""},
        // A number must be finite and above 0; the unit does not matter.
        {"max_weekly_hours", 0.0, std::nullopt, true, std::nullopt, "Maximum weekly hours needs a number above 0."},
        {"max_shift_hours", -5.0, std::nullopt, true, std::nullopt, "Maximum shift length needs a number above 0."},
        {"break_frequency_minutes", std::numeric_limits<double>::quiet_NaN(), std::nullopt, false, std::nullopt,
         "Break frequency needs a number above 0."},
        {"min_rest_hours", std::numeric_limits<double>::infinity(), std::nullopt, true, std::nullopt,
         "Minimum rest between shifts needs a number above 0."},
        {"max_consecutive_days", 0.01, std::nullopt, true, std::nullopt, ""},
        {"no_night_shifts", std::nullopt, std::nullopt, true, QDate(2026, 2, 8),
         "The end date cannot be before the start date."},
        {"no_night_shifts", std::nullopt, std::nullopt, true, QDate(2026, 2, 9), ""},
    };
    for (const Case &c : cases) {
        // All cases start on 9 February 2026. An end on the 8th is therefore one day too early,
        // while an end on the 9th makes a valid constraint of a single day.
        AdjustmentConstraintDraft d{
            .adjustmentId = u"w"_s, .constraintType = QString::fromLatin1(c.type), .effectiveFrom = QDate(2026, 2, 9)};
        d.numericValue = c.number;
        d.siteIds = c.sites;
        d.isHardBlock = c.hard;
        d.effectiveTo = c.to;
        // No error becomes an empty string, which matches the "" of the valid rows. The type is
        // printed because several rows share the same check.
        EXPECT_EQ(d.validationError().value_or(QString()), QString::fromUtf8(c.message)) << c.type;
    }
}

} // namespace TAVRIN_UNIT
} // namespace
