// The back end every server bench starts from: a fresh data folder, the local back end and its rota server,
// one organisation with an office admin, signed in through the same three steps the application takes.
// Requests are routed in-process through the back end's HTTP frame (no socket).
#pragma once

#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace benchkit {

struct BenchOrganisation
{
    using Json = nlohmann::ordered_json;

    /// Password hashing is kept cheap: the benches measure the routes, not the sign-in.
    static constexpr int kHashIterations = 1000;

    BenchOrganisation(const QString &username, const QString &password)
    {
        backend::BackendOptions options;
        options.dataDir = dir.filePath(QStringLiteral("data"));
        options.passwordIterations = kHashIterations;
        server = std::make_unique<backend::LocalBackend>(options);
        rota = std::make_unique<backend::rota::RotaServer>(*server, kHashIterations);
        if (!server->start())
            throw std::runtime_error("the back end did not start");
        org = server->createOrganisationAccount(QStringLiteral("bench@example.org"), QStringLiteral("bench-password"));
        backend::rota::OfficeStaffRow row;
        row.orgUid = org;
        row.username = username;
        row.passwordHash = backend::crypto::PasswordHash::make(password, kHashIterations);
        row.isAdmin = true;
        row.role = QStringLiteral("Manager");
        rota->store().addStaff(row);
        signIn(*rota->store().orgCodeFor(org), username, password);
    }

    /// One request, its path under "/v1/ostrail" unless `rotaPath` is false, as the signed-in admin.
    backend::HttpResponse send(const QByteArray &method, const QString &path, const Json &body = Json(),
                               bool rotaPath = true)
    {
        backend::HttpRequest request;
        request.method = method;
        const QString full = (rotaPath ? QStringLiteral("/v1/ostrail") : QString()) + path;
        const qsizetype q = full.indexOf(QLatin1Char('?'));
        for (const QString &s : full.left(q < 0 ? full.size() : q).split(QLatin1Char('/'), Qt::SkipEmptyParts))
            request.segments.append(s);
        if (q >= 0)
            request.query = QUrlQuery(full.mid(q + 1));
        request.headers = {{"Content-Type", "application/json"}, {"X-Goog-Api-Key", "bench"}};
        if (!token.isEmpty())
            request.headers.append({"Authorization", "Bearer " + token});
        if (!body.is_null())
            request.body = QByteArray::fromStdString(body.dump());
        return server->dispatch(request);
    }

    /// A request that must succeed; its answer read as JSON (null when empty).
    Json call(const QByteArray &method, const QString &path, const Json &body = Json())
    {
        const backend::HttpResponse r = send(method, path, body);
        if (r.status >= 300)
            throw std::runtime_error(method.toStdString() + " " + path.toStdString() + ": " + r.body.toStdString());
        return r.body.isEmpty() ? Json() : Json::parse(r.body.toStdString());
    }

    QTemporaryDir dir;
    std::unique_ptr<backend::LocalBackend> server;
    std::unique_ptr<backend::rota::RotaServer> rota;
    QString org; ///< the organisation's uid
    QByteArray token;

private:
    void signIn(const QString &code, const QString &username, const QString &password)
    {
        const Json login = Json::parse(send("POST", QStringLiteral("/admin/auth/staff-login"),
                                            Json{{"org_code", code.toStdString()},
                                                 {"username", username.toStdString()},
                                                 {"password", password.toStdString()}})
                                           .body.toStdString());
        const Json id = Json::parse(
            send("POST", QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=local"),
                 Json{{"token", login.value("firebase_custom_token", std::string())}, {"returnSecureToken", true}},
                 false)
                .body.toStdString());
        const Json session = Json::parse(
            send("POST", QStringLiteral("/auth/firebase"), Json{{"id_token", id.value("idToken", std::string())}})
                .body.toStdString());
        token = QByteArray::fromStdString(session.value("token", std::string()));
        if (token.isEmpty())
            throw std::runtime_error("the bench could not sign in");
    }
};

} // namespace benchkit
