// The admin-only data-protection documents on the rota server: the policy draft with its marked blanks,
// adoption (numbered, fingerprinted, superseding the last, the adopter's office-staff id kept beside the
// typed name) and the impact-assessment facts that follow the adopted versions.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/rota_http.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Walks one organisation through the data-protection routes: read the draft, send refused
// adoptions, adopt twice, then read the history and the impact-assessment facts. The requests
// share the fixture's organisation and its token, so each step builds on what the earlier ones
// stored. The order matters: the facts must say that no policy is in place before the first
// adoption, and the version numbers hold only if nothing was adopted earlier.
class DataProtectionRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    Reply call(const char *verb, const QString &path, const Json &body = Json())
    {
        return api(verb, path, m_org.token, body);
    }
};

TEST_F(DataProtectionRoutesTest, APolicyAdoptedTwiceSupersedesTheFirstAndKeepsWhoAdoptedIt)
{
    const Reply draft = call("GET", QStringLiteral("/admin/data-protection/policy-document/draft"));
    ASSERT_EQ(draft.status, 200) << draft.body.toStdString();
    EXPECT_EQ(draft.json["template_version"], 1);
    EXPECT_NE(draft.json["content"].get<std::string>().find("[TO BE COMPLETED:"), std::string::npos);
    EXPECT_EQ(call("GET", QStringLiteral("/admin/data-protection/dpia-facts")).json["policy_document_in_place"], false);

    // A name or content of blanks alone gets 422, while an unknown key or a number in place of the
    // name gets 400. The next adoption still receives version 1, which shows that none of the four
    // used up a number.
    const std::vector<std::pair<Json, int>> refused = {
        {{{"adopted_by_name", " "}, {"content", "x"}}, 422},
        {{{"adopted_by_name", "Ann"}, {"content", " "}}, 422},
        {{{"adopted_by_name", "Ann"}, {"content", "x"}, {"signed", true}}, 400},
        {{{"adopted_by_name", 7}, {"content", "x"}}, 400},
    };
    for (const auto &[body, status] : refused)
        EXPECT_EQ(call("POST", QStringLiteral("/admin/data-protection/policy-document"), body).status, status)
            << body.dump();

    const std::string text = "Our appropriate policy document.";
    const Reply first = call("POST", QStringLiteral("/admin/data-protection/policy-document"),
                             Json{{"adopted_by_name", "Ann Lee"}, {"adopted_by_role", "  "}, {"content", text}});
    ASSERT_EQ(first.status, 201) << first.body.toStdString();
    EXPECT_EQ(first.json["version"], 1);
    // A role of blanks comes back as null rather than being refused, unlike the name and the
    // content.
    EXPECT_EQ(first.json["adopted_by_role"], nullptr);
    // The fingerprint is the SHA-256 of the content's UTF-8 bytes in lower-case hex, so the server
    // must hash the text exactly as it was sent.
    EXPECT_EQ(
        first.json["content_sha256"],
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString());
    EXPECT_EQ(
        first.json["review_due_on"],
        QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate).addYears(1).toString(Qt::ISODate).toStdString());
    EXPECT_EQ(first.json["review_overdue"], false);
    EXPECT_FALSE(first.json["adopted_by_office_staff_id"].get<std::string>().empty());
    const Reply second = call("POST", QStringLiteral("/admin/data-protection/policy-document"),
                              Json{{"adopted_by_name", "Bea Kay"}, {"adopted_by_role", "Manager"}, {"content", "v2"}});
    ASSERT_EQ(second.status, 201);
    EXPECT_EQ(second.json["version"], 2);

    const Reply history = call("GET", QStringLiteral("/admin/data-protection/policy-document"));
    // The history runs newest first: index 0 is version 2, still in force, and index 1 is version
    // 1, closed by the second adoption.
    ASSERT_EQ(history.json.size(), 2u);
    EXPECT_EQ(history.json[0]["version"], 2);
    EXPECT_TRUE(history.json[0]["superseded_at"].is_null());
    EXPECT_TRUE(history.json[1]["superseded_at"].is_string());
    const Reply facts = call("GET", QStringLiteral("/admin/data-protection/dpia-facts"));
    EXPECT_EQ(facts.json["policy_document_in_place"], true);
    EXPECT_TRUE(facts.json["policy_document_warning"].is_null());
}

} // namespace TAVRIN_UNIT
} // namespace
