// A local back end on a free loopback port over a temporary data folder, and a small blocking HTTP client
// (QNetworkAccessManager) for the tests of its routes.
#pragma once

#include "server/local_backend.h"
#include "tests/support/qt_printers.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace backendtest {

using Json = nlohmann::ordered_json;

struct Reply
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    Json json; ///< the parsed body, or null when it is not JSON
    QList<QPair<QByteArray, QByteArray>> headers;

    /// The first header of that name (any case), or empty.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }

    /// "error.message" (identity) or "error.status" (others), for short assertions.
    std::string errorMessage() const;
    std::string errorStatus() const;
};

struct Session
{
    QString uid;
    QString idToken;
    QString refreshToken;
};

class BackendFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Starts (or restarts) the back end over the same data folder.
    void startBackend();
    void stopBackend();

    /// `path` is sent as written (already percent-encoded where needed).
    Reply send(const QByteArray &method, const QString &path, const QByteArray &body = {},
               const QList<QPair<QByteArray, QByteArray>> &headers = {});
    Reply postJson(const QString &path, const Json &body, const QString &idToken = {});

    /// Makes an organisation account and signs it in.
    Session makeOrg(const QString &email, const QString &password = QStringLiteral("correct-horse"));
    Reply signIn(const QString &email, const QString &password);

    QString docsPath() const;                       ///< "/v1/projects/{p}/databases/(default)/documents"
    QString docName(const QString &relative) const; ///< full document name
    /// POST documents:commit with these writes.
    Reply commit(const QString &idToken, const Json &writes);
    Reply getDoc(const QString &idToken, const QString &relative);
    Reply runQuery(const QString &idToken, const QString &parentRelative, const Json &structuredQuery);
    /// The documents of a runQuery answer, by their relative names.
    QStringList queryNames(const Reply &reply) const;
    Reply call(const QString &function, const Json &data, const QString &idToken);

    static Json str(const QString &v) { return Json{{"stringValue", v.toStdString()}}; }
    static Json num(qint64 v) { return Json{{"integerValue", std::to_string(v)}}; }
    /// A "set" write of `fields` to the document.
    Json setWrite(const QString &relative, const Json &fields) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<backend::LocalBackend> m_backend;
    std::unique_ptr<QNetworkAccessManager> m_net;
    qint64 m_clockMicros = 0;   ///< the back end's clock; tests move it on
    bool m_systemClock = false; ///< startBackend(): the back end reads the system clock, not m_clockMicros
    /// startBackend(): sign-in pacing with short gaps, so an attempt held for its turn costs milliseconds.
    backend::SignInThrottle::Limits m_signInLimits = [] {
        backend::SignInThrottle::Limits l;
        l.checkGapMs = 20;
        l.maxHoldMs = 60;
        return l;
    }();
};

} // namespace backendtest
