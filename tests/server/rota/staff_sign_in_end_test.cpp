// An office-staff member's sign-ins end with the member: once removed, locked, or given a new password
// by an admin, neither the refresh token nor the ID tokens nor the rota session open anything any more,
// on the rota routes or on the cloud routes (documents, files, callables). Other members are untouched.
#include "tests/server/rota/rota_routes_fixture.h"

#include <QUrl>

#include <functional>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

/// Every credential one full office-staff sign-in leaves with the client.
struct StaffSignIn
{
    // Handed out by staff-login and traded for the ID and refresh tokens. It is kept because the
    // tests present it a second time.
    std::string customToken;
    QString idToken;
    QString refreshToken;
    QString session;
};

// signInFully collects the credentials of one sign-in, and tryEverything presents them again to
// the routes and reports the bare statuses. The tests call it before and after an account changes,
// so the same credentials are compared on both sides of the change.
class StaffSignInEndTest : public rotatest::RotaRoutesFixture
{
protected:
    // Follows the client's chain: staff-login gives the custom token, that gives the ID and
    // refresh tokens, and the ID token is exchanged for the rota session. The checks are EXPECTs,
    // so a failed step is recorded and the chain still runs on to return what it has.
    StaffSignIn signInFully(const std::string &user, const std::string &password)
    {
        StaffSignIn out;
        const Reply login = staffLogin(m_org.orgCode, user, password);
        EXPECT_EQ(login.status, 200) << login.body.toStdString();
        // A reply without the field yields an empty string, so a refused step shows up as a failed
        // check further on.
        out.customToken = login.json.value("firebase_custom_token", std::string());
        const Reply id = customSignIn(out.customToken);
        out.idToken = QString::fromStdString(id.json.value("idToken", std::string()));
        out.refreshToken = QString::fromStdString(id.json.value("refreshToken", std::string()));
        const Reply session =
            postJson(QStringLiteral("/v1/ostrail/auth/firebase"), Json{{"id_token", out.idToken.toStdString()}});
        out.session = QString::fromStdString(session.json.value("token", std::string()));
        // The two exchanges above have no status check of their own; a missing session token is
        // what reveals that one of them failed.
        EXPECT_FALSE(out.session.isEmpty());
        return out;
    }

    // Also called by tryEverything with a token signInFully has already used, so the tests count
    // on a custom token working more than once while the member is in good standing.
    Reply customSignIn(const std::string &customToken)
    {
        return postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=local"),
                        Json{{"token", customToken}, {"returnSecureToken", true}});
    }

    // The body is form-encoded, so the token is percent-encoded: a plus sign, ampersand or equals
    // sign in it would otherwise be read as form syntax.
    Reply refresh(const QString &refreshToken)
    {
        return send("POST", QStringLiteral("/securetoken.googleapis.com/v1/token?key=local"),
                    "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken),
                    {{"Content-Type", "application/x-www-form-urlencoded"}});
    }

    /// The status of each way in that `signIn` holds, by name.
    std::vector<std::pair<std::string, int>> tryEverything(const StaffSignIn &signIn)
    {
        const QString org = QStringLiteral("organizations/") + m_org.owner.uid;
        // The slashes in the prefix are encoded too, which keeps the whole folder path as one
        // query value.
        const QString logos = QStringLiteral("/v0/b/") + m_backend->defaultBucket() + QStringLiteral("/o?prefix=")
                              + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("organization_logos/")
                                                                            + m_org.owner.uid + u'/'));
        // The entries are evaluated from top to bottom, one request each. The callable is given a
        // wrong current password on purpose: a live sign-in gets 403 and the password stays as it
        // was, so the list can be run repeatedly on one member.
        return {
            {"refresh", refresh(signIn.refreshToken).status},
            {"custom-token sign-in", customSignIn(signIn.customToken).status},
            {"document read", getDoc(signIn.idToken, org).status},
            {"file list", send("GET", logos, {}, {{"Authorization", "Bearer " + signIn.idToken.toLatin1()}}).status},
            {"callable", call(QStringLiteral("changeOwnPassword"),
                              Json{{"currentPassword", "x"}, {"newPassword", "long-enough-1"}}, signIn.idToken)
                             .status},
            {"session exchange",
             postJson(QStringLiteral("/v1/ostrail/auth/firebase"), Json{{"id_token", signIn.idToken.toStdString()}})
                 .status},
            {"rota session", api("GET", QStringLiteral("/admin/staff"), signIn.session).status},
        };
    }
};

TEST_F(StaffSignInEndTest, RemovalLockAndAdminResetEndEverySignInOfThatMemberOnly)
{
    struct Case
    {
        const char *name;
        // Ends the sign-ins of the account with this id. An ASSERT inside leaves only the lambda,
        // so the checks after the call still run.
        std::function<void(const std::string &id)> act;
        std::string refreshCode; ///< what the secure-token protocol answers the refresh
    };
    const std::vector<Case> cases = {
        {"removed",
         [&](const std::string &id) {
             ASSERT_EQ(api("DELETE", QStringLiteral("/admin/office-staff/") + seg(id), m_org.token).status, 204);
         },
         "USER_NOT_FOUND"},
        {"locked",
         [&](const std::string &id) { m_rota->store().setLocked(m_org.owner.uid, QString::fromStdString(id), true); },
         "USER_DISABLED"},
        {"password reset by an admin",
         [&](const std::string &id) {
             ASSERT_EQ(api("PATCH", QStringLiteral("/admin/office-staff/") + seg(id), m_org.token,
                           Json{{"password", "reset-by-admin"}})
                           .status,
                       200);
         },
         "TOKEN_EXPIRED"},
    };
    // Numbers the usernames, member1 with bystander1 and so on, because all the cases share one
    // organisation and need accounts no earlier case has touched.
    int n = 0;
    for (const Case &c : cases) {
        const std::string user = "member" + std::to_string(++n);
        const std::string id = addAccount(m_org, user, "member-pass-1", false);
        const StaffSignIn member = signInFully(user, "member-pass-1");
        const std::string bystanderName = "bystander" + std::to_string(n);
        addAccount(m_org, bystanderName, "bystander-pass-1", false);
        const StaffSignIn bystander = signInFully(bystanderName, "bystander-pass-1");
        // Before: every way in works (the callable refuses the wrong current password, past the token check).
        for (const auto &[what, status] : tryEverything(member))
            EXPECT_TRUE(status == 200 || (what == "callable" && status == 403))
                << c.name << ", before: " << what << " " << status;

        // Both members are signed in by now, so the checks below concern credentials issued before
        // the change.
        c.act(id);

        // Only the file list may answer 403. From the callable, 403 would mean the ID token was
        // still accepted and the request got as far as the password check, so it counts as a
        // failure here.
        for (const auto &[what, status] : tryEverything(member)) {
            EXPECT_TRUE(status == 400 || status == 401 || (what == "file list" && status == 403))
                << c.name << ": " << what << " still answers " << status;
            EXPECT_NE(status, 200) << c.name << ": " << what;
        }
        // The statuses above would look alike for any refusal; the code shows that the refresh
        // failed for this case's own reason.
        EXPECT_EQ(refresh(member.refreshToken).errorMessage(), c.refreshCode) << c.name;
        // The other member keeps every sign-in.
        for (const auto &[what, status] : tryEverything(bystander))
            EXPECT_TRUE(status == 200 || (what == "callable" && status == 403))
                << c.name << ", bystander: " << what << " " << status;
    }
}

TEST_F(StaffSignInEndTest, AfterAnAdminResetTheNewPasswordSignsInAgainAndOwnChangesKeepTheSession)
{
    const std::string id = addAccount(m_org, "clerk", "clerk-pass-1", false);
    const StaffSignIn before = signInFully("clerk", "clerk-pass-1");
    // An ASSERT, since everything after it signs in with the new password.
    ASSERT_EQ(
        api("PATCH", QStringLiteral("/admin/office-staff/") + seg(id), m_org.token, Json{{"password", "fresh-pass-2"}})
            .status,
        200);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/staff"), before.session).status, 401);
    const StaffSignIn after = signInFully("clerk", "fresh-pass-2");
    EXPECT_EQ(api("GET", QStringLiteral("/admin/staff"), after.session).status, 200);
    EXPECT_EQ(refresh(after.refreshToken).status, 200);

    // Changing one's own password keeps the sign-in it was changed from (the client goes on with it).
    const Reply changed =
        call(QStringLiteral("changeOwnPassword"),
             Json{{"currentPassword", "fresh-pass-2"}, {"newPassword", "own-choice-3"}}, after.idToken);
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    // This session was issued before the password change, just as the one in `before` was issued
    // before the admin's reset, yet it must go on working.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/staff"), after.session).status, 200);
    EXPECT_EQ(refresh(after.refreshToken).status, 200);
    // The organisation account's own tokens never depend on office staff.
    EXPECT_EQ(getDoc(m_org.owner.idToken, QStringLiteral("organizations/") + m_org.owner.uid).status, 200);
}

} // namespace TAVRIN_UNIT
} // namespace
