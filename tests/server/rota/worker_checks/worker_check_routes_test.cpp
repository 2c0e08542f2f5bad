// Right-to-work checks, overrides, the gap summary and driving licences on the rota server: the records
// as the client's models read them, refusals naming their key, withdrawals once, and the gaps of a
// fixture organisation worked out from the records held.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/models/worker_checks/driving_licence_records.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "server/rota/record_store.h"
#include "server/rota/worker_checks/worker_check_routes.h"

#include <nlohmann/json.hpp>

#include <QDate>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Uses the server's own rotaTodayUk rather than the machine's clock, so a date the tests send or
// expect falls on the day the server judges by. The ISO text is passed on unchanged.
std::string rtwToday()
{
    return backend::rota::rotaTodayUk().toStdString();
}

// Parses the server's ISO day into a QDate before shifting it, so month and year ends come out
// right: 2026-03-01 with -1 gives 2026-02-28. Negative values lie in the past, as in the override
// test, where -1 starts an override yesterday.
std::string rtwDaysFromToday(int days)
{
    return QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate)
        .addDays(days)
        .toString(Qt::ISODate)
        .toStdString();
}

// Adds request builders to the rota fixture. Each test gets its own fixture object, seeds its
// staff through the HTTP routes and acts as m_org unless it passes another token.
class WorkerCheckRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    /// A staff member with an employment type, a start and (when given) a contract basis.
    std::string staffMember(const rotatest::OrgSession &org, const std::string &employeeId, const Json &type,
                            const Json &start, const Json &basis = nullptr)
    {
        // A single employee is sent, so the answer is read from resolved[0] below. The checks here
        // are EXPECT rather than ASSERT because ASSERT needs a function returning void, and this
        // one returns the id.
        const Reply r = api("POST", QStringLiteral("/admin/staff/resolve"), org.token,
                            Json{{"authoritative_profile", false},
                                 {"employees", Json::array({Json{{"firestore_employee_id", employeeId},
                                                                 {"full_name", "Worker " + employeeId},
                                                                 {"employment_type", type},
                                                                 {"start_date", start}}})}});
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        const std::string id = r.json["resolved"][0].value("staff_id", std::string());
        // The contract basis is not part of the resolve body, so it takes a second request once
        // the id is known. A null basis, the default, skips that request and leaves the worker
        // without one.
        if (!basis.is_null()) {
            EXPECT_EQ(
                api("PATCH", QStringLiteral("/admin/staff/") + seg(id), org.token, Json{{"rtw_contract_basis", basis}})
                    .status,
                200);
        }
        return id;
    }

    // Builds a passing check whose evidence fits the given type: the keys belonging to the other
    // types are present but null. There is no staff_id, because a supersession refuses that key;
    // callers posting a new check must add it.
    static Json draft(const std::string &type = "manual_document")
    {
        // Both arms of each conditional are wrapped in Json so that they share a type, and Json()
        // gives null. For idsp_digital, for example, share_code and document_type are null while
        // idsp_name and idsp_reference are filled.
        return Json{{"check_type", type},
                    {"outcome", "pass"},
                    {"permission_type", "unlimited"},
                    {"checked_on", "2026-01-05"},
                    {"share_code", type == "online_share_code" ? Json("W12345678") : Json()},
                    {"share_code_generated_on", type == "online_share_code" ? Json("2026-01-02") : Json()},
                    {"document_type", type == "manual_document" ? Json("uk_passport") : Json()},
                    {"permission_expires_on", nullptr},
                    {"idsp_name", type == "idsp_digital" ? Json("Checkers Ltd") : Json()},
                    {"idsp_reference", type == "idsp_digital" ? Json("REF-1") : Json()},
                    {"document_id", nullptr},
                    {"notes", ""},
                    {"migrated_from_compliance_record_id", nullptr}};
    }

    // An empty token stands for m_org's. A default argument cannot name a non-static member, so
    // the choice is made inside the body.
    Reply post(const char *path, const Json &body, const QString &token = {})
    {
        return api("POST", QString::fromLatin1(path), token.isEmpty() ? m_org.token : token, body);
    }
};

// Reads the offending key from the second element of the first error's loc. When detail is missing
// or is not an array the result is an empty string, and the tests rely on that to tell a plain 400
// from a refusal that names its key.
std::string rtwLoc(const Reply &r)
{
    return r.json.contains("detail") && r.json["detail"].is_array() ? r.json["detail"][0]["loc"][1].get<std::string>()
                                                                    : std::string();
}

TEST_F(WorkerCheckRoutesTest, ACheckEstablishesTheExcuseOnlyWithItsEvidence)
{
    const std::string staff = staffMember(m_org, "e1", "permanent", "2020-01-01");
    struct Case
    {
        const char *type;
        const char *drop; // a key emptied from the evidence, or none
        const char *outcome;
        bool excuse;
    };
    // Each type appears once with full evidence and once with one key emptied. The last two rows
    // keep the evidence whole and change the outcome, showing that evidence without a pass gives
    // no excuse either.
    const Case cases[] = {
        {"manual_document", nullptr, "pass", true},     {"manual_document", "document_type", "pass", false},
        {"online_share_code", nullptr, "pass", true},   {"online_share_code", "share_code_generated_on", "pass", false},
        {"idsp_digital", nullptr, "pass", true},        {"idsp_digital", "idsp_reference", "pass", false},
        {"manual_document", nullptr, "pending", false}, {"online_share_code", nullptr, "fail", false},
    };
    for (const Case &c : cases) {
        Json body = draft(c.type);
        body["outcome"] = c.outcome;
        // The key stays in the body with a null value rather than being erased. The server still
        // answers 201: missing evidence costs the statutory excuse, not the record.
        if (c.drop)
            body[c.drop] = nullptr;
        body["staff_id"] = staff;
        const Reply r = post("/admin/right-to-work", body);
        ASSERT_EQ(r.status, 201) << r.body.toStdString();
        const RightToWorkCheckModel check = RightToWorkCheckModel::fromJson(r.json);
        EXPECT_EQ(check.statutoryExcuseEstablished, c.excuse) << c.type << " without " << (c.drop ? c.drop : "-");
        EXPECT_EQ(r.json["organisation_id"], m_org.owner.uid.toStdString());
    }
    // A time-limited permission sets the follow-up at its end; an online check's code lasts 90 days.
    Json limited = draft("online_share_code");
    // The expiry must accompany time_limited, since the draft leaves it null and the server
    // refuses that pairing. The draft's code was generated on 2026-01-02, and 90 days on is
    // 2026-04-02: 29 days to the end of January, 28 in February, 31 in March, then 2.
    limited["permission_type"] = "time_limited";
    limited["permission_expires_on"] = "2027-03-31";
    limited["staff_id"] = staff;
    const Reply r = post("/admin/right-to-work", limited);
    ASSERT_EQ(r.status, 201);
    EXPECT_EQ(r.json["follow_up_due_on"], "2027-03-31");
    EXPECT_EQ(r.json["share_code_expires_on"], "2026-04-02");
    EXPECT_FALSE(r.json["checked_by_office_staff_id"].is_null());
}

TEST_F(WorkerCheckRoutesTest, CheckBodiesAreRefusedNamingTheirKey)
{
    const std::string staff = staffMember(m_org, "e1", "permanent", "2020-01-01");
    // A second organisation supplies a staff id that really exists but belongs elsewhere. The
    // first case thus shows that staff are looked up within the caller's organisation, not merely
    // by id.
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    const std::string theirs = staffMember(other, "e9", "permanent", "2020-01-01");
    struct Case
    {
        const char *key;
        Json value;
        int status;
        const char *named;
    };
    // A value the server can read but does not accept gives 422 with the key named; a badly
    // written date or a key the caller may not send gives 400 with no loc, hence the empty name.
    // In the time_limited case the key named is permission_expires_on, which the draft leaves
    // null, not the key that was changed.
    const std::vector<Case> cases = {
        {"staff_id", theirs, 422, "staff_id"},
        {"check_type", "photocopy", 422, "check_type"},
        {"outcome", "maybe", 422, "outcome"},
        {"permission_type", "forever", 422, "permission_type"},
        {"document_type", "library_card", 422, "document_type"},
        {"permission_type", "time_limited", 422, "permission_expires_on"},
        {"checked_on", "05/01/2026", 400, ""},
        {"statutory_excuse_established", true, 400, ""},
    };
    for (const Case &c : cases) {
        Json body = draft();
        body["staff_id"] = staff;
        // Must come after staff_id is set: the first case replaces that very key, and in the other
        // order the worker's valid id would overwrite the foreign one and the check would be
        // accepted.
        body[c.key] = c.value;
        const Reply r = post("/admin/right-to-work", body);
        EXPECT_EQ(r.status, c.status) << c.key << ": " << r.body.toStdString();
        EXPECT_EQ(rtwLoc(r), c.named) << c.key;
    }
    // No refused body may leave a record behind, so the organisation's list is still empty after
    // all the cases.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/right-to-work"), m_org.token).json.size(), 0u);
}

TEST_F(WorkerCheckRoutesTest, SupersedeAndWithdrawKeepTheHistory)
{
    const std::string staff = staffMember(m_org, "e1", "permanent", "2020-01-01");
    Json body = draft();
    body["staff_id"] = staff;
    const std::string first = post("/admin/right-to-work", body).json["id"];
    const QString base = QStringLiteral("/admin/right-to-work/");

    // A supersession takes the worker from the old check and links back to it.
    Json repeat = draft("idsp_digital");
    // This body still carries staff_id from the first post and is refused for it. The refusal must
    // leave the first check untouched, because the next request supersedes that same check and
    // expects 201.
    EXPECT_EQ(api("POST", base + seg(first) + QStringLiteral("/supersede"), m_org.token, body).status,
              400); // "staff_id" in the body
    const Reply second = api("POST", base + seg(first) + QStringLiteral("/supersede"), m_org.token, repeat);
    ASSERT_EQ(second.status, 201) << second.body.toStdString();
    EXPECT_EQ(second.json["supersedes_id"], first);
    EXPECT_EQ(second.json["staff_id"], staff);
    // A check can be superseded once; the second attempt meets the link made by the first and gets
    // 409, which keeps the history a single chain.
    EXPECT_EQ(api("POST", base + seg(first) + QStringLiteral("/supersede"), m_org.token, repeat).status, 409);

    // Returns ids in the order the route lists them. The comparisons below are between vectors, so
    // they also fix that order: the older check comes before its replacement.
    const auto ids = [&](const QString &query) {
        std::vector<std::string> out;
        for (const Json &c : api("GET", QStringLiteral("/admin/right-to-work") + query, m_org.token).json)
            out.push_back(c["id"]);
        return out;
    };
    const std::string secondId = second.json["id"];
    EXPECT_EQ(ids(QStringLiteral("?current_only=true")), std::vector<std::string>{secondId});
    EXPECT_EQ(ids(QString()), (std::vector<std::string>{first, secondId}));

    // A withdrawal needs a reason and happens once; the old check is current again.
    for (const Json &reason : {Json(), Json("   "), Json(7)}) {
        // Null, blank and non-text reasons are all refused with the key named, and none of them
        // may withdraw the check, or the valid withdrawal that follows would get 409.
        const Reply r =
            api("POST", base + seg(secondId) + QStringLiteral("/withdraw"), m_org.token, Json{{"reason", reason}});
        EXPECT_EQ(r.status, 422) << reason.dump();
        EXPECT_EQ(rtwLoc(r), "reason");
    }
    const Reply withdrawn =
        api("POST", base + seg(secondId) + QStringLiteral("/withdraw"), m_org.token, Json{{"reason", "Wrong worker"}});
    ASSERT_EQ(withdrawn.status, 200);
    EXPECT_TRUE(RightToWorkCheckModel::fromJson(withdrawn.json).isWithdrawn());
    EXPECT_EQ(withdrawn.json["withdrawn_reason"], "Wrong worker");
    EXPECT_EQ(
        api("POST", base + seg(secondId) + QStringLiteral("/withdraw"), m_org.token, Json{{"reason", "again"}}).status,
        409);
    EXPECT_EQ(ids(QStringLiteral("?current_only=true")), std::vector<std::string>{first});
    // Withdrawn checks are left out of the plain list as well as the current one, so only the
    // first id remains. The next request has to ask for include_withdrawn to see both.
    EXPECT_EQ(ids(QString()), std::vector<std::string>{first});
    EXPECT_EQ(ids(QStringLiteral("?staff_id=") + seg(staff) + QStringLiteral("&include_withdrawn=true")),
              (std::vector<std::string>{first, secondId}));
    // A withdrawn check cannot be the start of a new supersession, even though nothing has
    // superseded it.
    EXPECT_EQ(api("POST", base + seg(secondId) + QStringLiteral("/supersede"), m_org.token, repeat).status, 409);
}

TEST_F(WorkerCheckRoutesTest, OverridesNeedAReasonAndAreRevokedOnce)
{
    const std::string staff = staffMember(m_org, "e1", "permanent", "2020-01-01");
    // Started yesterday and given no end, so it is in force whatever day the test runs. The
    // variants below copy this base and change one key each.
    const Json base{{"staff_id", staff},
                    {"reason", "Awaiting Home Office"},
                    {"created_by_name", "Sam"},
                    {"effective_from", rtwDaysFromToday(-1)}};
    Json blank = base;
    blank["reason"] = "  ";
    EXPECT_EQ(rtwLoc(post("/admin/right-to-work/overrides", blank)), "reason");
    Json backwards = base;
    // The base starts at day -1, so an end at day -2 falls before the start; the refusal names the
    // end, not the start.
    backwards["effective_to"] = rtwDaysFromToday(-2);
    EXPECT_EQ(rtwLoc(post("/admin/right-to-work/overrides", backwards)), "effective_to");

    const Reply made = post("/admin/right-to-work/overrides", base);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const RightToWorkOverrideRecord record = RightToWorkOverrideRecord::fromJson(made.json);
    EXPECT_TRUE(record.active);
    EXPECT_EQ(record.createdByName, QStringLiteral("Sam"));
    EXPECT_EQ(made.json["created_by_office_staff_id"].is_string(), true);
    // A start three days ahead is accepted and stored, but the override is not active until then.
    // It also becomes the second record counted at the end of the test.
    Json later = base;
    later["effective_from"] = rtwDaysFromToday(3);
    EXPECT_FALSE(post("/admin/right-to-work/overrides", later).json["active"].get<bool>());

    const QString revoke =
        QStringLiteral("/admin/right-to-work/overrides/") + seg(made.json["id"]) + QStringLiteral("/revoke");
    const Reply revoked = api("POST", revoke, m_org.token, Json{{"reason", nullptr}}); // a revoke may have no reason
    ASSERT_EQ(revoked.status, 200);
    EXPECT_FALSE(revoked.json["active"].get<bool>());
    EXPECT_TRUE(revoked.json["revoked_reason"].is_null());
    // The reason is optional on a revoke, so the empty body is not what is refused here: the 409
    // comes from the earlier revocation.
    EXPECT_EQ(api("POST", revoke, m_org.token, Json::object()).status, 409);
    // Two records remain: the revoked override, which stays listed, and the one starting later.
    // The blank and backwards bodies stored nothing.
    EXPECT_EQ(
        api("GET", QStringLiteral("/admin/right-to-work/overrides?staff_id=") + seg(staff), m_org.token).json.size(),
        2u);
}

// Eight workers across types and bases, engaged either side of 1 October 2026, judged on 15 December 2026.
TEST_F(WorkerCheckRoutesTest, GapsOfAFixtureOrganisation)
{
    const std::string permanent = staffMember(m_org, "p", "permanent", "2020-01-01");  // checked: no gap
    const std::string unchecked = staffMember(m_org, "u", "zero_hours", "2021-06-01"); // never_checked
    const std::string agencyNew = staffMember(m_org, "a", "agency", "2026-10-05");     // newly_in_scope
    const std::string agencyOld = staffMember(m_org, "o", "agency", "2026-09-15");     // never in scope
    const std::string limited = staffMember(m_org, "t", "fixed_term", "2024-01-01");   // expired_permission
    const std::string late = staffMember(m_org, "l", "permanent", "2026-11-01");       // late_check
    const std::string supplied = staffMember(m_org, "s", "agency", "2026-11-01", "supplied_by_employment_business");
    const std::string overridden = staffMember(m_org, "v", "bank", "2026-10-20", "workers_contract"); // covered
    // Takes the body by value, so adding staff_id does not alter the caller's draft and the same
    // body can be reused for another worker with a new date. Returns the stored record, whose id
    // is compared further down.
    const auto record = [&](const std::string &staff, Json body) {
        body["staff_id"] = staff;
        const Reply r = post("/admin/right-to-work", body);
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json;
    };
    Json body = draft();
    // Before the worker's start on 2020-01-01, so the check was made in time and leaves no gap.
    body["checked_on"] = "2019-12-20";
    const Json permanentCheck = record(permanent, body);
    Json timeLimited = draft();
    // Also made before the start, on 2024-01-01, so it was sound when done. The gap arises because
    // the permission ends on 2026-12-10, five days before the day of judgement.
    timeLimited["checked_on"] = "2023-12-20";
    timeLimited["permission_type"] = "time_limited";
    timeLimited["permission_expires_on"] = "2026-12-10";
    const Json limitedCheck = record(limited, timeLimited);
    // Four days after this worker's start on 2026-11-01, which is what makes the check late
    // although it passed.
    body["checked_on"] = "2026-11-05";
    const Json lateCheck = record(late, body);
    ASSERT_EQ(post("/admin/right-to-work/overrides", Json{{"staff_id", overridden},
                                                          {"reason", "Share code on its way"},
                                                          {"created_by_name", "Sam"},
                                                          {"effective_from", "2026-12-01"},
                                                          {"effective_to", "2026-12-31"}})
                  .status,
              201);

    backend::rota::RotaServer &server = *m_rota;
    backend::SqlDatabase &db = server.store().database();
    const QString org = m_org.owner.uid;
    const Json staff = api("GET", QStringLiteral("/admin/staff"), m_org.token).json;
    const Json checks = backend::rota::RecordStore(db, backend::rota::rightToWorkCheckKind()).list(org);
    const Json overrides = backend::rota::RecordStore(db, backend::rota::rightToWorkOverrideKind()).list(org);
    // Called directly with a fixed day because the route answers only for today. Staff, checks and
    // overrides are read once and reused for several days, so differences between the results come
    // from the date alone.
    const Json gaps = backend::rota::rightToWorkGaps(staff, checks, overrides, QDate(2026, 12, 15), org);
    const RightToWorkGapsSummary summary = RightToWorkGapsSummary::fromJson(gaps);
    EXPECT_EQ(summary.asOf, QDate(2026, 12, 15));
    // Eight workers less the two out of scope leaves six: one properly checked, four with gaps and
    // one covered by an override.
    EXPECT_EQ(summary.workersInScope, 6); // not the agency worker engaged before the expansion, nor the supplied one
    EXPECT_EQ(summary.gaps, 4);
    EXPECT_EQ(summary.overridden, 1);
    // The whole map is compared, so an extra reason would fail the test. The overridden worker
    // must not be counted under newly_in_scope while the override runs.
    const QMap<QString, qint64> reasons{{QStringLiteral("never_checked"), 1},
                                        {QStringLiteral("newly_in_scope"), 1},
                                        {QStringLiteral("expired_permission"), 1},
                                        {QStringLiteral("late_check"), 1}};
    EXPECT_EQ(summary.byReason, reasons);
    // Keyed by staff id so that the order of the detail list does not matter.
    std::map<std::string, std::string> reasonOf;
    for (const RightToWorkGap &gap : summary.detail)
        reasonOf[gap.staffId.toStdString()] = gap.reason.toStdString();
    EXPECT_EQ(reasonOf, (std::map<std::string, std::string>{{unchecked, "never_checked"},
                                                            {agencyNew, "newly_in_scope"},
                                                            {limited, "expired_permission"},
                                                            {late, "late_check"}}));
    for (const RightToWorkGap &gap : summary.detail) {
        if (gap.staffId == QString::fromStdString(limited)) {
            EXPECT_EQ(gap.latestCheckId, QString::fromStdString(limitedCheck["id"]));
            EXPECT_EQ(gap.permissionExpiresOn, QDate(2026, 12, 10));
            EXPECT_EQ(gap.followUpDueOn, QDate(2026, 12, 10));
        }
        if (gap.staffId == QString::fromStdString(unchecked)) {
            EXPECT_FALSE(gap.latestCheckId.has_value());
            EXPECT_EQ(gap.employmentType, QStringLiteral("zero_hours"));
        }
    }
    // The day before the expansion, agency and bank workers were not in scope; after the override ends the
    // bank worker is a gap of their own.
    const Json earlier = backend::rota::rightToWorkGaps(staff, checks, overrides, QDate(2026, 9, 30), org);
    EXPECT_FALSE(earlier["by_reason"].contains("newly_in_scope"));
    // The override ended on 2026-12-31, so by 2 January nobody is covered, and the bank worker
    // joins the agency worker engaged on 2026-10-05: two newly in scope.
    const Json january = backend::rota::rightToWorkGaps(staff, checks, overrides, QDate(2027, 1, 2), org);
    EXPECT_EQ(january["overridden"], 0);
    EXPECT_EQ(january["by_reason"]["newly_in_scope"], 2);
    (void)agencyOld;
    (void)supplied;
    (void)permanentCheck;
    (void)lateCheck;

    // The route answers the same summary for today.
    const Reply route = api("GET", QStringLiteral("/admin/right-to-work/gaps"), m_org.token);
    ASSERT_EQ(route.status, 200);
    // Nothing has been written since the three lists were read, so they still match what the route
    // sees and the whole JSON can be compared, not just the totals.
    EXPECT_EQ(route.json,
              backend::rota::rightToWorkGaps(staff, checks, overrides,
                                             QDate::fromString(QString::fromStdString(rtwToday()), Qt::ISODate), org));
}

TEST_F(WorkerCheckRoutesTest, ALicenceCodeRoundFulfilsItsRequestOnce)
{
    const std::string staff = staffMember(m_org, "d1", "permanent", "2020-01-01");
    const Reply asked = post("/admin/driving-licence/requests", Json{{"staff_id", staff}, {"note", "For the minibus"}});
    ASSERT_EQ(asked.status, 201) << asked.body.toStdString();
    EXPECT_FALSE(asked.json["notification_sent"].get<bool>());
    const DrivingLicenceCodeRequest request = DrivingLicenceCodeRequest::fromJson(asked.json);
    EXPECT_TRUE(request.isOpen());
    // The name comes from staffMember, which calls employee d1 "Worker d1"; the request carries it
    // although only the staff id was posted.
    EXPECT_EQ(request.staffName, QStringLiteral("Worker d1"));
    const QString requestId = QString::fromStdString(asked.json["id"]);

    // The driver answers from the staff app: a code generated 25 days ago has lapsed when checked today.
    const QDate generated = QDate::fromString(QString::fromStdString(rtwToday()), Qt::ISODate).addDays(-25);
    ASSERT_TRUE(backend::rota::provideDrivingLicenceCode(*m_rota, m_org.owner.uid, requestId,
                                                         QStringLiteral("AB12CD34"), generated));
    const Json listed =
        api("GET", QStringLiteral("/admin/driving-licence/requests?staff_id=") + seg(staff), m_org.token).json;
    ASSERT_EQ(listed.size(), 1u);
    // A code lasts 21 days from its generation, so one made 25 days ago ran out four days ago. The
    // day is worked out from today, which keeps the code lapsed whenever the test runs.
    EXPECT_EQ(listed[0]["code_expires_on"], generated.addDays(21).toString(Qt::ISODate).toStdString());
    EXPECT_TRUE(listed[0]["code_expired"].get<bool>());
    EXPECT_EQ(DrivingLicenceCodeRequest::fromJson(listed[0]).notificationSent, false); // listed answers say so too

    const Json check{{"staff_id", staff},
                     {"check_type", "online_check_code"},
                     {"checked_on", rtwToday()},
                     {"outcome", "verified"},
                     {"check_code", "AB12CD34"},
                     {"penalty_points", "3"},
                     {"request_id", requestId.toStdString()}};
    Json wrong = check;
    wrong["outcome"] = "fine";
    EXPECT_EQ(rtwLoc(post("/admin/driving-licence/checks", wrong)), "outcome");
    // Starts again from the valid check so that only request_id is wrong. Neither refusal may use
    // up the request, since the valid check below still has to fulfil it.
    wrong = check;
    wrong["request_id"] = "nope";
    EXPECT_EQ(rtwLoc(post("/admin/driving-licence/checks", wrong)), "request_id");
    // A lapsed code does not stop the check from being recorded; the record is marked as having
    // used an expired code instead.
    const Reply recorded = post("/admin/driving-licence/checks", check);
    ASSERT_EQ(recorded.status, 201) << recorded.body.toStdString();
    const DrivingLicenceCheck model = DrivingLicenceCheck::fromJson(recorded.json);
    EXPECT_EQ(model.codeExpiredWhenChecked, true);
    EXPECT_EQ(model.penaltyPoints, QStringLiteral("3"));
    // The link is kept on the request, as fulfilled_by_check_id, and is not repeated on the check.
    EXPECT_FALSE(recorded.json.contains("request_id"));
    const Json after =
        api("GET", QStringLiteral("/admin/driving-licence/requests?staff_id=") + seg(staff), m_org.token).json;
    EXPECT_EQ(after[0]["fulfilled_by_check_id"], recorded.json["id"]);
    EXPECT_FALSE(DrivingLicenceCodeRequest::fromJson(after[0]).isOpen());
    EXPECT_EQ(post("/admin/driving-licence/checks", check).status, 409); // a code serves one check
    // A fulfilled request is closed, so it can no longer be cancelled.
    EXPECT_EQ(api("POST",
                  QStringLiteral("/admin/driving-licence/requests/") + seg(requestId.toStdString())
                      + QStringLiteral("/cancel"),
                  m_org.token)
                  .status,
              409);

    // Another request is cancelled once; a check is withdrawn once, with a reason.
    const std::string second = post("/admin/driving-licence/requests", Json{{"staff_id", staff}}).json["id"];
    const QString cancel = QStringLiteral("/admin/driving-licence/requests/") + seg(second) + QStringLiteral("/cancel");
    EXPECT_EQ(api("POST", cancel, m_org.token).json["status"], "cancelled");
    EXPECT_EQ(api("POST", cancel, m_org.token).status, 409);
    const QString withdraw =
        QStringLiteral("/admin/driving-licence/checks/") + seg(recorded.json["id"]) + QStringLiteral("/withdraw");
    // An empty reason is refused without withdrawing the check, which is why the next request
    // succeeds and only the one after it gets 409.
    EXPECT_EQ(api("POST", withdraw, m_org.token, Json{{"reason", ""}}).status, 422);
    EXPECT_EQ(api("POST", withdraw, m_org.token, Json{{"reason", "Entered in error"}}).status, 200);
    EXPECT_EQ(api("POST", withdraw, m_org.token, Json{{"reason", "Entered in error"}}).status, 409);
    const Json checks =
        api("GET", QStringLiteral("/admin/driving-licence/checks?staff_id=") + seg(staff), m_org.token).json;
    // The withdrawn check is still in the plain list, unlike right-to-work checks, which need
    // include_withdrawn. The count of one also shows that the refused posts stored nothing.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_TRUE(DrivingLicenceCheck::fromJson(checks[0]).isWithdrawn());
}

} // namespace TAVRIN_UNIT
} // namespace
