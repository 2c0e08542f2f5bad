// A local back end with the rota server, one organisation signed in as its seeded admin, and helpers
// that call the rota routes over loopback HTTP with a session token.
#pragma once

#include "tests/server/cloud/backend_fixture.h"

#include "server/core/crypto.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"

#include "tests/support/fixed_clock.h"
#include "tests/support/wait_until.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace rotatest {

using backendtest::Json;
using backendtest::Reply;

constexpr int kRoutesIterations = 1000;

using testsupport::fixedDay;
using testsupport::fixedNow;
using testsupport::fixedToday;

/// One organisation with its code and the seeded admin's session token.
struct OrgSession
{
    backendtest::Session owner;
    std::string orgCode;
    std::string adminPassword;
    QString token; ///< the admin's rota session token
};

/// One request of several sent side by side.
struct ConcurrentCall
{
    QByteArray method;
    QString path; ///< below "/v1/ostrail"
    QString token;
    Json body; ///< sent as JSON unless null
};

class RotaRoutesFixture : public backendtest::BackendFixture
{
protected:
    ScopedAppClock m_clock{fixedNow()};

    void SetUp() override
    {
        BackendFixture::SetUp();
        m_rota = std::make_unique<backend::rota::RotaServer>(*m_backend, kRoutesIterations);
        m_org = makeRotaOrg(QStringLiteral("owner@example.org"));
    }

    void TearDown() override
    {
        m_rota.reset();
        BackendFixture::TearDown();
    }

    static std::string docText(const Json &document, const char *key)
    {
        if (!document.is_object() || !document.contains("fields") || !document["fields"].contains(key))
            return {};
        return document["fields"][key].value("stringValue", std::string());
    }

    /// Makes an organisation and signs its seeded admin in through staff-login, the custom token and
    /// the session exchange.
    OrgSession makeRotaOrg(const QString &email)
    {
        OrgSession s;
        s.owner = makeOrg(email);
        const Reply bootstrap = getDoc(s.owner.idToken, QStringLiteral("organizations/") + s.owner.uid
                                                            + QStringLiteral("/private/bootstrap"));
        s.adminPassword = docText(bootstrap.json, "seededAdminPassword");
        s.orgCode = docText(getDoc(s.owner.idToken, QStringLiteral("organizations/") + s.owner.uid).json, "orgCode");
        s.token = sessionToken(s.orgCode, "admin", s.adminPassword);
        EXPECT_FALSE(s.token.isEmpty());
        return s;
    }

    Reply staffLogin(const std::string &code, const std::string &user, const std::string &password)
    {
        return postJson(QStringLiteral("/v1/ostrail/admin/auth/staff-login"),
                        Json{{"org_code", code}, {"username", user}, {"password", password}});
    }

    /// The session token of a full office-staff sign-in, or empty when any stage fails.
    QString sessionToken(const std::string &code, const std::string &user, const std::string &password)
    {
        const Reply login = staffLogin(code, user, password);
        if (login.status != 200)
            return {};
        const Reply id = postJson(
            QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=local"),
            Json{{"token", login.json.value("firebase_custom_token", std::string())}, {"returnSecureToken", true}});
        const Reply session = postJson(QStringLiteral("/v1/ostrail/auth/firebase"),
                                       Json{{"id_token", id.json.value("idToken", std::string())}});
        return QString::fromStdString(session.json.value("token", std::string()));
    }

    /// A request below "/v1/ostrail" with the session token (none when empty); `body` goes as JSON
    /// unless it is null.
    Reply api(const QByteArray &method, const QString &path, const QString &token, const Json &body = Json())
    {
        QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/json"}};
        if (!token.isEmpty())
            headers.append({"Authorization", "Bearer " + token.toLatin1()});
        return send(method, QStringLiteral("/v1/ostrail") + path,
                    body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()), headers);
    }

    /// Sends every call at once, each on a connection of its own, and gives the answers in the order of
    /// `calls`.
    std::vector<Reply> sendTogether(const std::vector<ConcurrentCall> &calls)
    {
        std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
        std::vector<QNetworkReply *> replies;
        for (const ConcurrentCall &c : calls) {
            managers.push_back(std::make_unique<QNetworkAccessManager>());
            QNetworkRequest request(QUrl(m_backend->baseUrl().toString() + QStringLiteral("/v1/ostrail") + c.path));
            request.setRawHeader("Content-Type", "application/json");
            request.setRawHeader("Authorization", "Bearer " + c.token.toLatin1());
            replies.push_back(managers.back()->sendCustomRequest(
                request, c.method, c.body.is_null() ? QByteArray() : QByteArray::fromStdString(c.body.dump())));
        }
        const bool done = testsupport::waitUntil(
            [&] { return std::all_of(replies.begin(), replies.end(), [](auto *r) { return r->isFinished(); }); },
            20000);
        EXPECT_TRUE(done);
        std::vector<Reply> out;
        for (QNetworkReply *reply : replies) {
            Reply r;
            r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            r.body = reply->readAll();
            r.json = Json::parse(r.body.constData(), r.body.constData() + r.body.size(), nullptr, false);
            if (r.json.is_discarded())
                r.json = Json();
            out.push_back(std::move(r));
            reply->deleteLater();
        }
        return out;
    }

    /// An office-staff account made by the organisation's admin; gives its id.
    std::string addAccount(const OrgSession &org, const std::string &user, const std::string &password, bool admin)
    {
        const Reply r = api("POST", QStringLiteral("/admin/office-staff"), org.token,
                            Json{{"username", user},
                                 {"password", password},
                                 {"role", admin ? "Manager" : "Staff"},
                                 {"display_name", nullptr},
                                 {"is_admin", admin},
                                 {"can_view_sensitive_hr", false}});
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    }

    /// Resolves one employee (no contact details); gives its server staff id.
    std::string resolveStaff(const OrgSession &org, const std::string &employeeId, const std::string &name = "Ann Lee")
    {
        const Reply r = api("POST", QStringLiteral("/admin/staff/resolve"), org.token,
                            Json{{"authoritative_profile", false},
                                 {"employees", Json::array({Json{{"firestore_employee_id", employeeId},
                                                                 {"full_name", name},
                                                                 {"username", nullptr},
                                                                 {"employment_type", nullptr},
                                                                 {"date_of_birth", nullptr}}})}});
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.json["resolved"][0].value("staff_id", std::string());
    }

    std::string resolveClient(const OrgSession &org, const std::string &clientId,
                              const std::string &name = "Rose House")
    {
        const Reply r = api("POST", QStringLiteral("/admin/clients/resolve"), org.token,
                            Json{{"clients", Json::array({Json{{"firestore_client_id", clientId}, {"name", name}}})}});
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.json["resolved"][0].value("site_id", std::string());
    }

    static QString seg(const std::string &id)
    {
        return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(id)));
    }

    std::unique_ptr<backend::rota::RotaServer> m_rota;
    OrgSession m_org;
};

} // namespace rotatest
