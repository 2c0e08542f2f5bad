// Extended liability arrangements with their status worked out from the records held, and workplace
// adjustments with their decisions, constraints and breaches, on the rota server.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/extended_liability_records.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "server/rota/worker_checks/adjustment_routes.h"
#include "server/rota/rota_http.h"

#include <nlohmann/json.hpp>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Returns the key a validation refusal points at: the second element of the first error's
// location, such as "reason". A reply with no detail array, a success or a plain-text refusal for
// instance, gives an empty string, so the comparison in the test fails with a readable message
// instead of throwing.
std::string liabilityLoc(const Reply &r)
{
    return r.json.contains("detail") && r.json["detail"].is_array() ? r.json["detail"][0]["loc"][1].get<std::string>()
                                                                    : std::string();
}

// Gives the server's own UK today moved by the offset, as an ISO date: -1 is yesterday, 0 today.
// Dates are taken from the server's function, not the machine's local date, so that they agree
// with the today the server works with when it counts days or ends a constraint.
std::string liabilityDay(int offset)
{
    return QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate)
        .addDays(offset)
        .toString(Qt::ISODate)
        .toStdString();
}

// Helpers around the liability routes. They hand back the raw reply wherever a test also needs to
// look at a refusal, and they send requests under the organisation's own token.
class LiabilityRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    Reply call(const char *verb, const QString &path, const Json &body = Json())
    {
        return api(verb, path, m_org.token, body);
    }

    // Creates an arrangement that started on 1 January 2026 and is still open, and returns its id.
    // The start date matters to the closing test, which tries an end date one day before it. The
    // check is an EXPECT because the fatal ASSERT macros cannot be used in a function that returns
    // a value.
    std::string arrangement(const std::string &name)
    {
        const Reply r = call("POST", QStringLiteral("/admin/extended-liability"),
                             Json{{"counterparty_name", name},
                                  {"counterparty_role", "labour_supplier"},
                                  {"created_by_name", "Sam"},
                                  {"description", "Night cover"},
                                  {"started_on", "2026-01-01"},
                                  {"ended_on", nullptr}});
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    }

    // Posts one requirement and leaves the status unchecked, since several callers expect a
    // refusal. The defaults, an empty method and 0 hours, suit the kinds that have no identity
    // check; a periodic identity check has to pass both.
    Reply requirement(const std::string &arrangementId, const char *kind, const char *method = "", int hours = 0)
    {
        return call("POST",
                    QStringLiteral("/admin/extended-liability/") + seg(arrangementId) + QStringLiteral("/requirements"),
                    Json{{"requirement", kind},
                         {"description", "In the contract"},
                         {"in_place_since", "2026-01-01"},
                         {"recorded_by_name", "Sam"},
                         {"identity_verification_method", method},
                         {"reverification_interval_hours", hours},
                         {"document_id", nullptr},
                         {"reference", "REF"}});
    }

    // Posts an answer to the scope question. The date decides which answer counts: the default of
    // 1 February lets a test add a later one, such as 1 March, that takes over from it.
    Reply answer(const std::string &arrangementId, const char *value, const char *on = "2026-02-01")
    {
        return call("POST",
                    QStringLiteral("/admin/extended-liability/") + seg(arrangementId) + QStringLiteral("/scope-answer"),
                    Json{{"answer", value},
                         {"substitution_permitted", "not_permitted"},
                         {"basis_note", "Clause 4"},
                         {"answered_on", on},
                         {"answered_by_name", "Sam"}});
    }

    // Reads the arrangement afresh on each call, so a test sees the status worked out from the
    // records as they stand now and not the one carried by an earlier reply.
    std::string status(const std::string &arrangementId)
    {
        return call("GET", QStringLiteral("/admin/extended-liability/") + seg(arrangementId)
                               + QStringLiteral("?include_withdrawn=false"))
            .json.value("status", std::string());
    }
};

// Walks one arrangement through its statuses: unanswered, incomplete, all recorded, incomplete
// again after a withdrawal, out of scope, and back. The steps build on one another, so moving one
// changes the status that later lines expect.
TEST_F(LiabilityRoutesTest, AnArrangementsStatusFollowsItsRecords)
{
    const std::string id = arrangement("Agency A");
    EXPECT_EQ(status(id), "scope_unanswered");
    const Reply answered = answer(id, "in_chain_of_contracts");
    ASSERT_EQ(answered.status, 201) << answered.body.toStdString();
    const ExtendedLiabilityArrangementDetail detail = ExtendedLiabilityArrangementDetail::fromJson(answered.json);
    EXPECT_EQ(detail.arrangement.status, QStringLiteral("requirements_incomplete"));
    // Being in the chain of contracts brings in the three requirements recorded below: written
    // statement, substitution controls and identity verification.
    EXPECT_EQ(detail.arrangement.missingRequirements.size(), 3);
    ASSERT_EQ(detail.scopeAnswers.size(), 1);

    ASSERT_EQ(requirement(id, "written_statement").status, 201);
    ASSERT_EQ(requirement(id, "substitution_controls").status, 201);
    // Refusals name their key: a method outside the table, periodic re-verification without hours.
    EXPECT_EQ(liabilityLoc(requirement(id, "identity_verification", "retina")), "identity_verification_method");
    // The method itself is accepted here, so the refusal moves on to the hours: 0 is no interval.
    EXPECT_EQ(liabilityLoc(requirement(id, "identity_verification", "periodic_reverification", 0)),
              "reverification_interval_hours");
    EXPECT_EQ(liabilityLoc(requirement(id, "paperwork")), "requirement");
    const Reply idv = requirement(id, "identity_verification", "periodic_reverification", 12);
    ASSERT_EQ(idv.status, 201) << idv.body.toStdString();
    const ExtendedLiabilityRequirementRecord record = ExtendedLiabilityRequirementRecord::fromJson(idv.json);
    EXPECT_EQ(record.reverificationIntervalHours, 12);
    EXPECT_EQ(record.intervalWithinCodeStatedMaximum, true); // at most 24 hours apart
    const std::string other = arrangement("Agency B");
    // An interval above the maximum is still recorded. 36 hours gives 201 with the flag false,
    // where the 12 hours above gave true.
    const Reply longer = requirement(other, "identity_verification", "periodic_reverification", 36);
    ASSERT_EQ(longer.status, 201) << longer.body.toStdString();
    EXPECT_EQ(longer.json["interval_within_code_stated_maximum"], false);
    // The flag has three states: true, false, and null where the requirement has no interval. Code
    // that reads it must not take null for false.
    const Reply written = requirement(other, "written_statement");
    ASSERT_EQ(written.status, 201) << written.body.toStdString();
    EXPECT_EQ(written.json["interval_within_code_stated_maximum"], nullptr) << "no interval to judge";
    // The three accepted requirements complete the set. The three refused attempts left nothing
    // behind, and what was recorded for Agency B has no bearing on this arrangement.
    EXPECT_EQ(status(id), "all_requirements_recorded");

    // Withdrawing a requirement (with a reason, once) makes the set incomplete again.
    const QString withdraw =
        QStringLiteral("/admin/extended-liability/requirements/") + seg(idv.json["id"]) + QStringLiteral("/withdraw");
    // A refused withdrawal changes nothing, which is why the same path succeeds on the next line.
    EXPECT_EQ(liabilityLoc(call("POST", withdraw, Json{{"reason", ""}})), "reason");
    EXPECT_EQ(call("POST", withdraw, Json{{"reason", "Wrong arrangement"}}).status, 200);
    EXPECT_EQ(call("POST", withdraw, Json{{"reason", "again"}}).status, 409);
    // Identity verification was the one withdrawn, so two of the three requirements still count.
    EXPECT_EQ(status(id), "requirements_incomplete");

    // A later answer of end-user only takes the arrangement out of scope; withdrawing it brings the
    // earlier answer back.
    const Reply later = answer(id, "end_user_only", "2026-03-01");
    EXPECT_EQ(later.json["status"], "out_of_scope_per_answer");
    // Index 1 is the newer answer: the February one comes first in the list and the March one
    // second.
    const std::string laterId = later.json["scope_answers"][1]["id"];
    const QString withdrawAnswer =
        QStringLiteral("/admin/extended-liability/scope-answers/") + seg(laterId) + QStringLiteral("/withdraw");
    EXPECT_EQ(call("POST", withdrawAnswer, Json{{"reason", "Typo"}}).status, 200);
    EXPECT_EQ(call("POST", withdrawAnswer, Json{{"reason", "Typo"}}).status, 409);
    // Back to the February answer, under which the withdrawn identity requirement still leaves the
    // set short.
    EXPECT_EQ(status(id), "requirements_incomplete");
    EXPECT_EQ(liabilityLoc(answer(id, "maybe")), "answer");
    // Withdrawn records are kept and come back when asked for: three requirements including the
    // withdrawn one, and two answers including the withdrawn one. The refused requirements and the
    // refused answer "maybe" do not add to either count.
    const Json all =
        call("GET", QStringLiteral("/admin/extended-liability/") + seg(id) + QStringLiteral("?include_withdrawn=true"))
            .json;
    EXPECT_EQ(all["requirements"].size(), 3u);
    EXPECT_EQ(all["scope_answers"].size(), 2u);
}

// Closes one of two arrangements and checks what the lists and the summary then make of it.
TEST_F(LiabilityRoutesTest, ClosingAndTheSummary)
{
    const std::string open = arrangement("Agency A");
    const std::string closing = arrangement("Agency B");
    // Gives this arrangement a status different from the other's, so that the summary has two
    // statuses to count.
    answer(closing, "end_user_only");
    EXPECT_EQ(liabilityLoc(call("POST", QStringLiteral("/admin/extended-liability"),
                                Json{{"counterparty_name", "C"},
                                     {"counterparty_role", "broker"},
                                     {"created_by_name", "Sam"},
                                     {"description", ""}})),
              "counterparty_role");
    const QString close = QStringLiteral("/admin/extended-liability/") + seg(closing) + QStringLiteral("/close");
    // The arrangement started on 1 January 2026, so an end on 31 December 2025 would fall before
    // its start.
    EXPECT_EQ(liabilityLoc(call("POST", close, Json{{"ended_on", "2025-12-31"}})), "ended_on");
    // Yesterday, not today, so the arrangement has already ended when the lists are read below.
    const Reply closed = call("POST", close, Json{{"ended_on", liabilityDay(-1)}});
    ASSERT_EQ(closed.status, 200) << closed.body.toStdString();
    EXPECT_EQ(ExtendedLiabilityArrangement::fromJson(closed.json).endedOn->toString(Qt::ISODate).toStdString(),
              liabilityDay(-1));
    // The date would be acceptable on its own; the conflict is that the arrangement is already
    // closed, and the first end date stands.
    EXPECT_EQ(call("POST", close, Json{{"ended_on", liabilityDay(0)}}).status, 409);
    EXPECT_EQ(call("GET", QStringLiteral("/admin/extended-liability?include_ended=false")).json.size(), 1u);
    EXPECT_EQ(call("GET", QStringLiteral("/admin/extended-liability?include_ended=true")).json.size(), 2u);

    // Two workers, of whom one is marked as supplied by an employment business. The other is there
    // to show that the summary counts the marked worker and not the whole staff.
    const std::string supplied = resolveStaff(m_org, "agency-1");
    resolveStaff(m_org, "perm-1");
    ASSERT_EQ(call("PATCH", QStringLiteral("/admin/staff/") + seg(supplied),
                   Json{{"rtw_contract_basis", "supplied_by_employment_business"}})
                  .status,
              200);
    const ExtendedLiabilitySummary summary =
        ExtendedLiabilitySummary::fromJson(call("GET", QStringLiteral("/admin/extended-liability/summary")).json);
    // The summary takes in ended arrangements too: the closed one is counted here and keeps its
    // status in the breakdown and its entry in the detail.
    EXPECT_EQ(summary.arrangements, 2);
    EXPECT_EQ(summary.byStatus, (QMap<QString, qint64>{{QStringLiteral("scope_unanswered"), 1},
                                                       {QStringLiteral("out_of_scope_per_answer"), 1}}));
    EXPECT_EQ(summary.workersSuppliedByEmploymentBusiness, 1);
    ASSERT_TRUE(summary.detail.has_value());
    EXPECT_EQ(summary.detail->size(), 2);
    (void)open;
}

// Takes one adjustment from request to breach. A constraint needs an agreed adjustment and a
// breach needs a constraint, so the order of the steps is fixed.
TEST_F(LiabilityRoutesTest, AnAdjustmentIsDecidedOnceAndItsConstraintsObeyTheirRules)
{
    const std::string staff = resolveStaff(m_org, "e1", "Ann Lee");
    // Recorded through the server's function and not a route. Its date, ten days back, is what the
    // day count below is worked out from.
    const Json request = backend::rota::recordWorkplaceAdjustment(*m_rota, m_org.owner.uid,
                                                                  Json{{"staff_id", staff},
                                                                       {"requested_on", liabilityDay(-10)},
                                                                       {"requested_by", "staff"},
                                                                       {"summary", "Later starts"},
                                                                       {"detail", "Medication in the mornings"}});
    const std::string id = request["id"];
    const QString one = QStringLiteral("/admin/workplace-adjustments/") + seg(id);

    // The list only marks that confidential detail is held; the single read carries it.
    const Json listed = call("GET", QStringLiteral("/admin/workplace-adjustments")).json;
    ASSERT_EQ(listed.size(), 1u);
    // The key must be present and null. Together with the flag checked below, that tells a reader
    // that detail exists but was held back.
    EXPECT_TRUE(listed[0].contains("detail"));
    EXPECT_TRUE(listed[0]["detail"].is_null());
    const WorkplaceAdjustment fromList = WorkplaceAdjustment::fromJson(listed[0]);
    EXPECT_TRUE(fromList.hasConfidentialDetail);
    EXPECT_EQ(fromList.daysSinceRequested, 10);
    EXPECT_EQ(WorkplaceAdjustment::fromJson(call("GET", one).json).detail,
              QStringLiteral("Medication in the mornings"));

    // A complete constraint, used three ways: refused while the adjustment is undecided, altered
    // for each refusal in the table, and finally accepted unchanged. That last success shows the
    // earlier refusals came from the state or the altered key and not from the draft.
    const Json draft{{"adjustment_id", id},
                     {"constraint_type", "no_night_shifts"},
                     {"effective_from", liabilityDay(-5)},
                     {"is_hard_block", true}};
    EXPECT_EQ(liabilityLoc(call("POST", QStringLiteral("/admin/adjustment-constraints"), draft)),
              "adjustment_id"); // not agreed yet

    // An unknown decision does not use up the one decision allowed, so agreeing on the next lines
    // still works.
    EXPECT_EQ(liabilityLoc(call("POST", one + QStringLiteral("/decide"), Json{{"decision", "maybe"}})), "decision");
    const Reply agreed =
        call("POST", one + QStringLiteral("/decide"), Json{{"decision", "agreed"}, {"reason", "Reasonable"}});
    ASSERT_EQ(agreed.status, 200) << agreed.body.toStdString();
    EXPECT_EQ(agreed.json["status"], "agreed");
    EXPECT_EQ(agreed.json["decision_reason"], "Reasonable");
    // Even a different decision conflicts once one has been made.
    EXPECT_EQ(call("POST", one + QStringLiteral("/decide"), Json{{"decision", "declined"}}).status, 409);
    const Reply reviewed = call("POST", one + QStringLiteral("/review"), Json{{"next_review_due_on", "2027-06-01"}});
    EXPECT_EQ(WorkplaceAdjustment::fromJson(reviewed.json).reviewDueOn, QDate(2027, 6, 1));

    // One refusal: the keys to lay over the draft, and the key the server must name in its answer.
    struct Case
    {
        Json changes;
        const char *named;
    };
    // The draft is a hard block with no number, sites or patterns, so changing the type alone is
    // enough for the first three refusals: a fixed pattern, for one, is refused because the draft
    // asks for a hard block. A site the organisation does not have and an empty pattern list are
    // refused as well. In the last case the end, six days ago, falls before the start, five days
    // ago.
    const std::vector<Case> cases = {
        {Json{{"constraint_type", "max_shift_hours"}}, "numeric_value"},
        {Json{{"constraint_type", "fixed_pattern"}}, "is_hard_block"},
        {Json{{"constraint_type", "permitted_sites_only"}}, "site_ids"},
        {Json{{"constraint_type", "permitted_sites_only"}, {"site_ids", Json::array({"elsewhere"})}}, "site_ids"},
        {Json{{"constraint_type", "excluded_shift_patterns"}, {"shift_pattern_ids", Json::array()}},
         "shift_pattern_ids"},
        {Json{{"constraint_type", "shift_swap_limit"}}, "constraint_type"},
        {Json{{"effective_to", liabilityDay(-6)}}, "effective_to"},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, so that one case's keys do not leak into the next.
        Json body = draft;
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            body[it.key()] = it.value();
        EXPECT_EQ(liabilityLoc(call("POST", QStringLiteral("/admin/adjustment-constraints"), body)), c.named)
            << c.changes.dump();
    }
    // A second constraint that gives a number and warns instead of blocking. It is created before
    // the other one, which puts the hard block at index 1 in the list read at the end.
    Json warning = draft;
    warning["constraint_type"] = "break_frequency_minutes";
    warning["numeric_value"] = 90;
    warning["is_hard_block"] = false;
    ASSERT_EQ(call("POST", QStringLiteral("/admin/adjustment-constraints"), warning).status, 201);
    const Reply made = call("POST", QStringLiteral("/admin/adjustment-constraints"), draft);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const AdjustmentConstraint constraint = AdjustmentConstraint::fromJson(made.json);
    // Neither the worker nor the summary was sent with the constraint; both come from the
    // adjustment it belongs to.
    EXPECT_EQ(constraint.staffId(), QString::fromStdString(staff));
    EXPECT_EQ(constraint.summary(), QStringLiteral("Later starts"));
    EXPECT_TRUE(constraint.isHardBlock());

    // A breach names a constraint of the organisation and is always an override.
    const Json breach{{"adjustment_constraint_id", made.json["id"]},
                      {"breach_type", "no_night_shifts"},
                      {"was_overridden", true},
                      {"override_reason", "Only cover"}};
    // The body is the valid breach with one key changed, so the refusal can only concern the
    // constraint's id.
    Json foreign = breach;
    foreign["adjustment_constraint_id"] = "nope";
    EXPECT_EQ(liabilityLoc(call("POST", QStringLiteral("/admin/adjustment-breaches"), foreign)),
              "adjustment_constraint_id");
    Json notOverridden = breach;
    notOverridden["was_overridden"] = false;
    EXPECT_EQ(liabilityLoc(call("POST", QStringLiteral("/admin/adjustment-breaches"), notOverridden)),
              "was_overridden");
    const Reply recorded = call("POST", QStringLiteral("/admin/adjustment-breaches"), breach);
    ASSERT_EQ(recorded.status, 201) << recorded.body.toStdString();
    const AdjustmentBreach b = AdjustmentBreach::fromJson(recorded.json);
    EXPECT_TRUE(b.wasOverridden);
    EXPECT_EQ(b.constraintType, QStringLiteral("no_night_shifts"));
    // The breach was sent without a name; the server finds the worker by way of the constraint.
    EXPECT_EQ(b.staffName, QStringLiteral("Ann Lee"));
    // Both ends of the range count: from today to today still finds the breach just recorded,
    // while a range that starts tomorrow is empty.
    const QString range = QStringLiteral("/admin/adjustment-breaches?from_date=")
                          + QString::fromStdString(liabilityDay(0)) + QStringLiteral("&to_date=")
                          + QString::fromStdString(liabilityDay(0));
    EXPECT_EQ(call("GET", range).json.size(), 1u);
    EXPECT_EQ(
        call("GET", QStringLiteral("/admin/adjustment-breaches?from_date=") + QString::fromStdString(liabilityDay(1)))
            .json.size(),
        0u);

    // Ending a constraint keeps it, over from today.
    const QString end = QStringLiteral("/admin/adjustment-constraints/") + seg(made.json["id"]);
    EXPECT_EQ(call("DELETE", end).status, 204);
    // Both constraints are still listed after the delete, and the ended one now carries today as
    // its last date.
    const Json constraints = call("GET", QStringLiteral("/admin/adjustment-constraints")).json;
    ASSERT_EQ(constraints.size(), 2u);
    EXPECT_EQ(constraints[1]["effective_to"], liabilityDay(0));
}

} // namespace TAVRIN_UNIT
} // namespace
