// Profile change requests over loopback: the list by status and page, the decisions (approve, amend with
// its refusals naming the final key, reject), one decision per request, one waiting request per staff
// member, the values reaching the staff record and the staff document, and the submitted photo kept or
// deleted.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/people/profile_change_store.h"

namespace {
namespace TAVRIN_UNIT {

using backend::rota::ProfileChangeSeed;
using backend::rota::ProfileChangeStore;
using backend::rota::RotaRefusal;
using rotatest::Json;
using rotatest::Reply;

// Requests are seeded straight into ProfileChangeStore, while decisions and lists go through the
// HTTP routes. The tests then read the outcome from three places: the staff list, the employee
// document and the photo route. Each test starts with one staff member, Ann, whose server id is
// kept in m_ann.
class ProfileChangeRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: m_org and the server behind m_rota have to be ready before
        // resolveStaff can look up or add anyone.
        RotaRoutesFixture::SetUp();
        m_ann = resolveStaff(m_org, "emp-ann", "Ann Lee");
    }

    // Built anew on each call over the running server's own database, so a request added here is
    // the same row the decide route works on.
    ProfileChangeStore store() { return ProfileChangeStore(m_rota->store().database()); }

    // Gives the new request's id. A refusal is recorded as a failure with its body, and the empty
    // id returned then lets the test run on, so later checks may fail as a consequence of the
    // first.
    std::string ask(const ProfileChangeSeed &seed)
    {
        try {
            return store().addRequest(m_org.owner.uid, seed)["id"];
        } catch (const RotaRefusal &e) {
            ADD_FAILURE() << "refused: " << e.body().toStdString();
            return {};
        }
    }

    ProfileChangeSeed everything(const std::string &staffId) const
    {
        ProfileChangeSeed seed;
        seed.staffId = QString::fromStdString(staffId);
        seed.fullName = QStringLiteral("Ann Lee-Smith");
        seed.email = QStringLiteral("ann@example.org");
        seed.phone = QStringLiteral("07700 900123");
        seed.address = QStringLiteral("1 Mill Lane, Preston");
        seed.photoContentType = "image/png";
        // The length is given by hand: one byte for \x89 and 13 for "PNG-submitted" make 14. The
        // hex escape stops at "P" because that is no hex digit. Change the text and the count must
        // change with it.
        seed.photo = QByteArray("\x89PNG-submitted", 14);
        return seed;
    }

    // Decides as the organisation's own session and returns the reply unchecked, so the same
    // helper serves accepted and refused decisions.
    Reply decide(const std::string &id, const Json &body)
    {
        return api("POST", QStringLiteral("/admin/profile-edit-requests/%1/decide").arg(seg(id)), m_org.token, body);
    }

    // Searches the whole staff list for the id. When nobody matches the result is a null Json, not
    // a failure, so a check that a field is null says more beside one that reads a known value.
    Json staffRecord(const std::string &id)
    {
        for (const Json &s : api("GET", QStringLiteral("/admin/staff"), m_org.token).json)
            if (s["id"] == id)
                return s;
        return Json();
    }

    // Reads the document as the owner, with the idToken and not the session token the admin routes
    // take. Only the body is returned; a test that needs to know whether the document exists calls
    // getDoc itself and looks at the status.
    Json employeeDoc(const char *employeeId)
    {
        return getDoc(m_org.owner.idToken, QStringLiteral("organizations/") + m_org.owner.uid
                                               + QStringLiteral("/employees/") + QLatin1String(employeeId))
            .json;
    }

    // The status alone tells the cases apart: the tests expect 200 once a photo has been applied
    // and 404 while the staff member has none.
    int photoStatus(const std::string &staffId)
    {
        return api("GET", QStringLiteral("/admin/staff/%1/photo/file").arg(seg(staffId)), m_org.token).status;
    }

    std::string m_ann;
};

TEST_F(ProfileChangeRoutesTest, ApprovalAppliesWhatWasAskedToTheStaffRecordTheDocumentAndThePhoto)
{
    // The staff document holds values the request does not touch: the merge keeps them.
    const QString annDoc = QStringLiteral("organizations/") + m_org.owner.uid + QStringLiteral("/employees/emp-ann");
    // The document has to exist before the decision, because approval merges into an existing one
    // and creates none, as Bob's case in the next test shows. "role" is the field that no request
    // can carry here.
    ASSERT_EQ(commit(m_org.owner.idToken, Json::array({setWrite(annDoc, Json{{"name", str(QStringLiteral("Ann Lee"))},
                                                                             {"role", str(QStringLiteral("Carer"))}})}))
                  .status,
              200);
    const std::string id = ask(everything(m_ann));
    // Taken before the decision, this gives meaning to the opposite check after it: the waiting
    // photo has moved on, and was not simply missing from the start.
    EXPECT_TRUE(store().hasWaitingPhoto(m_org.owner.uid, QString::fromStdString(id)));

    // An approval carries no final_ keys; the final values in the reply are the requested ones.
    const Reply r = decide(id, Json{{"action", "approve"}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json["status"], "approved");
    EXPECT_EQ(r.json["final_email"], "ann@example.org");
    EXPECT_EQ(r.json["has_final_photo"], true);
    EXPECT_FALSE(r.json["decided_at"].is_null());

    const Json staff = staffRecord(m_ann);
    EXPECT_EQ(staff["full_name"], "Ann Lee-Smith");
    EXPECT_EQ(staff["email"], "ann@example.org");
    EXPECT_EQ(staff["phone"], "07700 900123");
    EXPECT_EQ(staff["address"], "1 Mill Lane, Preston");
    const Json doc = employeeDoc("emp-ann");
    EXPECT_EQ(docText(doc, "name"), "Ann Lee-Smith");
    EXPECT_EQ(docText(doc, "email"), "ann@example.org");
    EXPECT_EQ(docText(doc, "address"), "1 Mill Lane, Preston");
    EXPECT_EQ(docText(doc, "role"), "Carer") << "the merge keeps the document's other fields";
    EXPECT_EQ(photoStatus(m_ann), 200) << "the submitted photo became the staff photo";
    EXPECT_FALSE(store().hasWaitingPhoto(m_org.owner.uid, QString::fromStdString(id)));

    // Decided once: a second decision of any kind is refused and changes nothing.
    for (const char *action : {"approve", "reject", "amend_approve"})
        EXPECT_EQ(decide(id, Json{{"action", action}}).status, 409) << action;
}

// Three decisions in turn: Ann's request is amended without its photo, Bob's first is rejected,
// and Bob's second is approved. Bob can ask again only because his first request was already
// decided.
TEST_F(ProfileChangeRoutesTest, AmendingStoresTheFinalValuesAndADiscardedOrRejectedPhotoIsDeleted)
{
    const QString annDoc = QStringLiteral("organizations/") + m_org.owner.uid + QStringLiteral("/employees/emp-ann");
    ASSERT_EQ(
        commit(m_org.owner.idToken, Json::array({setWrite(annDoc, Json{{"name", str(QStringLiteral("Ann Lee"))}})}))
            .status,
        200);
    const std::string id = ask(everything(m_ann));
    // The e-mail and address differ from the requested ones, so the checks below can tell final
    // values from submitted ones. The spaces around the name and the note test trimming, and
    // discard_photo drops the picture while the texts still apply.
    const Reply r = decide(id, Json{{"action", "amend_approve"},
                                    {"final_full_name", " Ann Lee-Smith "},
                                    {"final_email", "ann.lee@example.org"},
                                    {"final_phone", "07700 900123"},
                                    {"final_address", "1 Mill Lane, Preston PR1 1AA"},
                                    {"admin_note", " postcode added "},
                                    {"discard_photo", true}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json["status"], "amended");
    EXPECT_EQ(r.json["final_full_name"], "Ann Lee-Smith") << "trimmed";
    EXPECT_EQ(r.json["final_address"], "1 Mill Lane, Preston PR1 1AA");
    EXPECT_EQ(r.json["admin_note"], "postcode added");
    EXPECT_EQ(r.json["has_final_photo"], false);
    EXPECT_EQ(r.json["photo_was_submitted"], true) << "the record that one was submitted stays";
    EXPECT_EQ(staffRecord(m_ann)["email"], "ann.lee@example.org");
    EXPECT_EQ(docText(employeeDoc("emp-ann"), "address"), "1 Mill Lane, Preston PR1 1AA");
    // Ann had no photo before this request, so 404 shows that the submitted one was not applied.
    EXPECT_EQ(photoStatus(m_ann), 404) << "a discarded photo is not applied";
    EXPECT_FALSE(store().hasWaitingPhoto(m_org.owner.uid, QString::fromStdString(id)));

    // Rejecting applies nothing and deletes the submitted photo.
    const std::string bob = resolveStaff(m_org, "emp-bob", "Bob Hart");
    // Bob has a server record but no employee document, which the checks after both of his
    // decisions rely on.
    const std::string second = ask(everything(bob));
    const Reply rejected = decide(second, Json{{"action", "reject"}, {"admin_note", "Please use your own e-mail"}});
    ASSERT_EQ(rejected.status, 200) << rejected.body.toStdString();
    EXPECT_EQ(rejected.json["status"], "rejected");
    EXPECT_TRUE(rejected.json["final_email"].is_null());
    EXPECT_EQ(staffRecord(bob)["full_name"], "Bob Hart");
    EXPECT_TRUE(staffRecord(bob)["email"].is_null());
    // With no document to read, docText gives an empty text. The status check at the end of the
    // test confirms that the document is really absent.
    EXPECT_EQ(docText(employeeDoc("emp-bob"), "name"), "");
    EXPECT_EQ(photoStatus(bob), 404);
    EXPECT_FALSE(store().hasWaitingPhoto(m_org.owner.uid, QString::fromStdString(second)));

    // Approving for someone without a staff document updates the server record and makes no document.
    const std::string third = ask(everything(bob));
    ASSERT_EQ(decide(third, Json{{"action", "approve"}}).status, 200);
    EXPECT_EQ(staffRecord(bob)["email"], "ann@example.org");
    EXPECT_EQ(getDoc(m_org.owner.idToken,
                     QStringLiteral("organizations/") + m_org.owner.uid + QStringLiteral("/employees/emp-bob"))
                  .status,
              404);
}

TEST_F(ProfileChangeRoutesTest, MalformedDecisionsAreRefusedNamingTheKeyAndLeaveTheRequestPending)
{
    // Only e-mail and phone are asked for. That is what makes final_full_name a refusal below,
    // although "Ann" would be a well-formed name.
    ProfileChangeSeed seed;
    seed.staffId = QString::fromStdString(m_ann);
    seed.email = QStringLiteral("ann@example.org");
    seed.phone = QStringLiteral("07700 900123");
    const std::string id = ask(seed);

    const Json amend{{"action", "amend_approve"}};
    // The body is taken by value, so amend itself stays as it is and each case differs from it by
    // a single key.
    const auto with = [&](Json body, const char *key, Json value) {
        body[key] = std::move(value);
        return body;
    };
    struct Case
    {
        const char *what;
        Json body;
        int status;
        const char *key;
    };
    // All cases run against the same pending request, so each must be refused: if one were
    // accepted, the request would be decided and the cases after it would get 409 instead. A bad
    // value or combination is answered with 422, an unknown key with 400.
    const std::vector<Case> cases = {
        {"no action", Json::object(), 422, "action"},
        {"unknown action", Json{{"action", "maybe"}}, 422, "action"},
        {"blank final", with(amend, "final_phone", "   "), 422, "final_phone"},
        {"final not a text", with(amend, "final_email", 5), 422, "final_email"},
        {"malformed e-mail", with(amend, "final_email", "ann at example"), 422, "final_email"},
        {"malformed phone", with(amend, "final_phone", "call me"), 422, "final_phone"},
        {"final not asked for", with(amend, "final_full_name", "Ann"), 422, "final_full_name"},
        {"final with approve", Json{{"action", "approve"}, {"final_email", "a@b.co"}}, 422, "final_email"},
        {"discard with approve", Json{{"action", "approve"}, {"discard_photo", true}}, 422, "discard_photo"},
        {"discard not a flag", with(amend, "discard_photo", "yes"), 422, "discard_photo"},
        {"note not a text", Json{{"action", "reject"}, {"admin_note", 3}}, 422, "admin_note"},
        {"unknown key", Json{{"action", "approve"}, {"final_photo", true}}, 400, "final_photo"},
    };
    // A 422 must point at the key by its place, for example ["body", "final_phone"] for the blank
    // phone. For the 400 it is enough that the key appears somewhere in the reply.
    for (const Case &c : cases) {
        const Reply r = decide(id, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.toStdString();
        if (c.status == 422)
            EXPECT_EQ(r.json["detail"][0]["loc"], Json::array({"body", c.key})) << c.what;
        else
            EXPECT_NE(r.body.indexOf(c.key), -1) << c.what;
    }
    // The request is still listed as pending after twelve refusals, so none of them decided it.
    const Reply pending = api("GET", QStringLiteral("/admin/profile-edit-requests?status=pending"), m_org.token);
    ASSERT_EQ(pending.json["requests"].size(), 1u);
    EXPECT_TRUE(staffRecord(m_ann)["email"].is_null()) << "nothing applied by a refusal";

    // Another organisation's id is not found, whatever the body.
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.com"));
    // The body is a valid approval, so the 404 can only come from looking the id up within the
    // caller's own organisation.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/profile-edit-requests/%1/decide").arg(seg(id)), other.token,
                  Json{{"action", "approve"}})
                  .status,
              404);
    EXPECT_TRUE(api("GET", QStringLiteral("/admin/profile-edit-requests"), other.token).json["requests"].empty());
}

TEST_F(ProfileChangeRoutesTest, OneWaitingRequestPerStaffMemberAndTheListPagesByStatus)
{
    ProfileChangeSeed seed;
    seed.staffId = QString::fromStdString(m_ann);
    seed.phone = QStringLiteral("07700 900123");
    const std::string first = ask(seed);
    // Gives the status of the refusal, or 0 when the request was accepted, in which case it stays
    // in the store as pending. Both returns must have the same type for the lambda to compile, so
    // status() has to be an int.
    const auto refusal = [&](const ProfileChangeSeed &s) {
        try {
            store().addRequest(m_org.owner.uid, s);
        } catch (const RotaRefusal &e) {
            return e.status();
        }
        return 0;
    };
    EXPECT_EQ(refusal(seed), 409) << "one pending request per staff member";
    ProfileChangeSeed nothing;
    nothing.staffId = QString::fromStdString(m_ann);
    // Ann still has a request waiting, yet the answer is 422 and not 409: a request that asks for
    // nothing is refused before the waiting one is considered.
    EXPECT_EQ(refusal(nothing), 422);
    ProfileChangeSeed stranger = seed;
    stranger.staffId = QStringLiteral("no-such-staff");
    EXPECT_EQ(refusal(stranger), 404);
    ASSERT_EQ(decide(first, Json{{"action", "reject"}}).status, 200);
    // This accepted request stays pending and is the oldest in the counts below.
    EXPECT_EQ(refusal(seed), 0) << "a decided request no longer blocks a new one";

    // 102 more staff, each with a request: the list pages and filters by status.
    for (int i = 0; i < 102; ++i) {
        ProfileChangeSeed s;
        s.staffId =
            QString::fromStdString(resolveStaff(m_org, "emp-" + std::to_string(i), "Staff " + std::to_string(i)));
        s.email = QStringLiteral("s%1@example.org").arg(i);
        ask(s);
    }
    const auto page = [&](const QString &query) {
        return api("GET", QStringLiteral("/admin/profile-edit-requests?") + query, m_org.token).json["requests"];
    };
    // There are 103 pending requests: Ann's new one and the 102 from the loop. The first page
    // takes 100 and leaves 3.
    EXPECT_EQ(page(QStringLiteral("status=pending&limit=100")).size(), 100u);
    const Json rest = page(QStringLiteral("status=pending&limit=100&offset=100"));
    ASSERT_EQ(rest.size(), 3u);
    // Ann's request is at position 0 and s0 at position 1, so offset 100 starts at s99 and the
    // page holds s99, s100 and s101.
    EXPECT_EQ(rest[2]["requested_email"], "s101@example.org") << "oldest first";
    const Json rejected = page(QStringLiteral("status=rejected&limit=100"));
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0]["id"], first);
    EXPECT_EQ(rejected[0]["staff_full_name"], "Ann Lee");
}

} // namespace TAVRIN_UNIT
} // namespace
