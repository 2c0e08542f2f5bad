/*
 * Runs RotaApiClient against local servers and unreachable addresses, and checks what each kind of
 * answer or failure turns into for the caller. A table of TransportCase rows drives one
 * parameterised test: the row's setup picks the address, clientTestSend makes the call for its
 * verb, and the returned value or captured exception is compared with the expected outcome. Where
 * the scripted server was the target, the request it recorded is then checked for method, headers
 * and body. Separate tests cover the truncation flag across a series of calls, multipart uploads,
 * and errors that pass through as they are.
 */
#include "app/models/record_error.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "tests/services/rota_api/rota_api_test_support.h"
#include "tests/support/qt_printers.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>

#include <nlohmann/json.hpp>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using rotaapitest::FixedSessionSource;
using rotaapitest::httpAnswer;
using rotaapitest::jsonAnswer;
using rotaapitest::runTask;
using rotaapitest::ScriptedHttpServer;
using Json = nlohmann::ordered_json;

namespace rotaapiclienttest {

/// A self-signed certificate and key for 127.0.0.1, made on the spot (no trust anchor knows it).
std::pair<QSslCertificate, QSslKey> clientTestSelfSigned()
{
    EVP_PKEY *key = EVP_RSA_gen(2048);
    X509 *cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from now for 3600 seconds, so it is the missing trust that makes the connection fail
    // and not the dates.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1,
                               0);
    // Issuer equals subject, as a self-signed certificate needs. The names, the dates and the key
    // must be in place before X509_sign, because the signature covers them.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());

    // Runs a PEM writer into a memory buffer and returns a copy. BIO_get_mem_data points into the
    // buffer's own storage, so the bytes must be copied before BIO_free.
    auto pem = [](auto write) {
        BIO *bio = BIO_new(BIO_s_mem());
        write(bio);
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        QByteArray out(data, size);
        BIO_free(bio);
        return out;
    };
    const QByteArray certPem = pem([&](BIO *b) { PEM_write_bio_X509(b, cert); });
    const QByteArray keyPem =
        pem([&](BIO *b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(cert);
    EVP_PKEY_free(key);
    return {QSslCertificate(certPem), QSslKey(keyPem, QSsl::Rsa)};
}

// PostEmpty is a post without a body argument; it has its own value because such a call still
// sends {}.
enum class Verb { Get, Delete, PostEmpty, Post, Patch, Put };
enum class Setup { Scripted, NeverAnswers, Refused, HostNotFound, UntrustedTls };
enum class Outcome { Value, Refusal, Timeout, Network, Ssl, Unknown };

struct TransportCase
{
    const char *name;
    Verb verb;
    Setup setup;
    QByteArray answer; ///< raw HTTP answer for Setup::Scripted
    Outcome outcome;
    const char *value; ///< expected JSON text of the value ("null" for none)
    int status = 0;    ///< for Outcome::Refusal
    const char *detail = "";
};

// The rows sit at the edges of the rules. 299 is still a success, 199 and 300 are refusals. An
// empty body gives null on success and the detail "Unknown error" on refusal. A detail that is
// text is taken out of its object; a list or an object stays inside the whole body text. The byte
// E9 in Latin-1 must come out as the UTF-8 pair C3 A9, so the declared charset is honoured. A
// success that is not JSON, or not valid UTF-8, is an unknown failure and not a refusal.
const TransportCase clientTestCases[] = {
    {"get_object", Verb::Get, Setup::Scripted, jsonAnswer(200, R"({"a":1,"b":1.5})"), Outcome::Value,
     R"({"a":1,"b":1.5})"},
    {"delete_no_content", Verb::Delete, Setup::Scripted, httpAnswer(204), Outcome::Value, "null"},
    {"post_empty_array", Verb::PostEmpty, Setup::Scripted, jsonAnswer(201, "[1,2]"), Outcome::Value, "[1,2]"},
    {"post_299_is_success", Verb::Post, Setup::Scripted, jsonAnswer(299, R"("ok")"), Outcome::Value, R"("ok")"},
    {"patch_empty_200", Verb::Patch, Setup::Scripted, httpAnswer(200), Outcome::Value, "null"},
    {"put_latin1_charset", Verb::Put, Setup::Scripted,
     httpAnswer(200, "\"caf\xe9\"", {{"Content-Type", "application/json; charset=ISO-8859-1"}}), Outcome::Value,
     "\"caf\xc3\xa9\""},
    {"status_199_refused", Verb::Get, Setup::Scripted, httpAnswer(199), Outcome::Refusal, "", 199, "Unknown error"},
    {"status_300_refused", Verb::Get, Setup::Scripted, httpAnswer(300), Outcome::Refusal, "", 300, "Unknown error"},
    {"empty_error_body", Verb::Post, Setup::Scripted, httpAnswer(500), Outcome::Refusal, "", 500, "Unknown error"},
    {"text_detail_unwrapped", Verb::Get, Setup::Scripted, jsonAnswer(404, R"({"detail":"Not found"})"),
     Outcome::Refusal, "", 404, "Not found"},
    {"list_detail_kept_whole", Verb::Post, Setup::Scripted,
     jsonAnswer(422, R"({"detail":[{"loc":["body","name"],"msg":"required"}]})"), Outcome::Refusal, "", 422,
     R"({"detail":[{"loc":["body","name"],"msg":"required"}]})"},
    {"object_detail_kept_whole", Verb::Patch, Setup::Scripted,
     jsonAnswer(409, R"({"detail":{"error":"X","message":"m"}})"), Outcome::Refusal, "", 409,
     R"({"detail":{"error":"X","message":"m"}})"},
    {"plain_text_error", Verb::Delete, Setup::Scripted,
     httpAnswer(403, "Forbidden here", {{"Content-Type", "text/plain"}}), Outcome::Refusal, "", 403, "Forbidden here"},
    {"success_not_json", Verb::Get, Setup::Scripted, jsonAnswer(200, "<html>"), Outcome::Unknown, ""},
    {"success_invalid_utf8", Verb::Get, Setup::Scripted, jsonAnswer(200, "\"\xff\xfe\""), Outcome::Unknown, ""},
    {"time_out", Verb::Get, Setup::NeverAnswers, {}, Outcome::Timeout, ""},
    {"connection_refused", Verb::Post, Setup::Refused, {}, Outcome::Network, ""},
    {"host_not_found", Verb::Get, Setup::HostNotFound, {}, Outcome::Network, ""},
    {"untrusted_certificate", Verb::Get, Setup::UntrustedTls, {}, Outcome::Ssl, ""},
};

// Not a coroutine itself: it hands back the task the client made, and the caller runs it. The
// verbs share one path, and Post, Patch and Put share one body, so the request checks need a
// single expected target and body text.
QCoro::Task<Json> clientTestSend(RotaApiClient &client, Verb verb)
{
    const QString path = u"/admin/things"_s;
    const Json body = Json{{"name", "x"}, {"n", 2}};
    switch (verb) {
    case Verb::Get:
        return client.get(path);
    case Verb::Delete:
        return client.deleteResource(path);
    case Verb::PostEmpty:
        return client.post(path);
    case Verb::Post:
        return client.post(path, body);
    case Verb::Patch:
        return client.patch(path, body);
    case Verb::Put:
        return client.put(path, body);
    }
    return client.get(path);
}

const char *clientTestMethod(Verb verb)
{
    switch (verb) {
    case Verb::Get:
        return "GET";
    case Verb::Delete:
        return "DELETE";
    case Verb::PostEmpty:
    case Verb::Post:
        return "POST";
    case Verb::Patch:
        return "PATCH";
    case Verb::Put:
        return "PUT";
    }
    return "";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TransportCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TransportCase &c, std::ostream *os)
{
    *os << c.name;
}

// Turns the row's name into the test's name, so row names must be unique and hold just letters,
// digits and underscores, as GoogleTest demands.
struct ClientTestCaseName
{
    std::string operator()(const ::testing::TestParamInfo<TransportCase> &param) const { return param.param.name; }
};

} // namespace rotaapiclienttest

using rotaapiclienttest::Outcome;
using rotaapiclienttest::Setup;
using rotaapiclienttest::TransportCase;
using rotaapiclienttest::Verb;

class RotaApiClientTransport : public ::testing::TestWithParam<TransportCase>
{};

TEST_P(RotaApiClientTransport, AnswersAndFailuresBecomeValuesOrTheirException)
{
    const TransportCase &c = GetParam();
    ScriptedHttpServer server;
    server.setResponder([&](const rotaapitest::RecordedRequest &) -> std::optional<QByteArray> {
        if (c.setup == Setup::NeverAnswers)
            return std::nullopt;
        return c.answer;
    });

    QString baseUrl = server.baseUrl();
    std::unique_ptr<QSslServer> tls;
    if (c.setup == Setup::Refused) {
        // listen picks a free port, and the server closes at the end of this block. The address
        // then points to a port where nothing listens, so the connection is refused.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        baseUrl = u"http://127.0.0.1:"_s + QString::number(closed.serverPort()) + u"/v1/ostrail"_s;
    } else if (c.setup == Setup::HostNotFound) {
        // The .invalid top-level domain is reserved and never resolves.
        baseUrl = u"http://rota-server.invalid/v1/ostrail"_s;
    } else if (c.setup == Setup::UntrustedTls) {
        const auto [cert, key] = rotaapiclienttest::clientTestSelfSigned();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(cert);
        config.setPrivateKey(key);
        // Held outside the block, as it has to keep listening while the request runs. Its port is
        // known once listen has succeeded, so the address is built last.
        tls = std::make_unique<QSslServer>();
        tls->setSslConfiguration(config);
        ASSERT_TRUE(tls->listen(QHostAddress::LocalHost));
        baseUrl = u"https://127.0.0.1:"_s + QString::number(tls->serverPort()) + u"/v1/ostrail"_s;
    }

    // Get and Patch run with a token and the rest without, so both header sets are covered by a
    // single table.
    const bool withToken = c.verb == Verb::Get || c.verb == Verb::Patch;
    FixedSessionSource session(withToken ? std::optional(u"tok-1"_s) : std::nullopt);
    RotaApiClient client(session, baseUrl);
    EXPECT_EQ(client.timeout(), std::chrono::seconds(10)); // the limit unless a test sets its own
    // 100 ms keeps the time-out case quick; 20 seconds elsewhere keeps a slow machine from turning
    // another outcome into a time-out.
    client.setTimeout(std::chrono::milliseconds(c.setup == Setup::NeverAnswers ? 100 : 20000));

    std::exception_ptr failure;
    Json value;
    try {
        value = runTask(rotaapiclienttest::clientTestSend(client, c.verb));
    } catch (...) {
        failure = std::current_exception();
    }

    switch (c.outcome) {
    case Outcome::Value:
        ASSERT_FALSE(failure);
        EXPECT_EQ(value.dump(), c.value);
        break;
    case Outcome::Refusal:
        try {
            std::rethrow_exception(failure);
        } catch (const RotaApiException &e) {
            EXPECT_EQ(e.statusCode(), c.status);
            EXPECT_EQ(e.detail(), QString::fromUtf8(c.detail));
        } catch (...) {
            ADD_FAILURE() << "expected RotaApiException";
        }
        break;
    case Outcome::Timeout:
        EXPECT_THROW(std::rethrow_exception(failure), RotaApiTimeoutException);
        break;
    case Outcome::Network:
        EXPECT_THROW(std::rethrow_exception(failure), RotaApiNetworkUnavailableException);
        break;
    case Outcome::Ssl:
        EXPECT_THROW(std::rethrow_exception(failure), RotaApiSslException);
        break;
    case Outcome::Unknown:
        EXPECT_THROW(std::rethrow_exception(failure), RotaApiUnknownException);
        break;
    }

    // The other setups never talk to the scripted server, so it has no request to look at. A
    // timed-out call did send one, so it is checked like the scripted ones.
    if (c.setup != Setup::Scripted && c.setup != Setup::NeverAnswers)
        return;
    // The standard headers, whatever the verb.
    ASSERT_EQ(server.requests().size(), 1);
    const auto &sent = server.requests().first();
    EXPECT_EQ(sent.method, rotaapiclienttest::clientTestMethod(c.verb));
    EXPECT_EQ(sent.target, "/v1/ostrail/admin/things");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("X-Client-Version"), "tavrin/2.0.5+57");
    EXPECT_EQ(sent.hasHeader("Authorization"), withToken);
    if (withToken) {
        EXPECT_EQ(sent.header("Authorization"), "Bearer tok-1");
    }
    // Ours go out in the order Content-Type, Authorization, X-Client-Version (the HTTP client adds its own).
    QList<QByteArray> ours;
    // Names are matched without regard to case and stored in lower case, so the comparison is
    // about order alone. A header sent twice would show up as an extra entry.
    for (const auto &header : sent.headers)
        if (const QByteArray &name = header.first; name.compare("Content-Type", Qt::CaseInsensitive) == 0
                                                   || name.compare("Authorization", Qt::CaseInsensitive) == 0
                                                   || name.compare("X-Client-Version", Qt::CaseInsensitive) == 0)
            ours << name.toLower();
    EXPECT_EQ(ours, withToken ? (QList<QByteArray>{"content-type", "authorization", "x-client-version"})
                              : (QList<QByteArray>{"content-type", "x-client-version"}));
    switch (c.verb) {
    case Verb::Get:
    case Verb::Delete:
        EXPECT_TRUE(sent.body.isEmpty());
        break;
    case Verb::PostEmpty:
        EXPECT_EQ(sent.body, "{}");
        break;
    default:
        EXPECT_EQ(sent.body, R"({"name":"x","n":2})");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RotaApiClientTransport, ::testing::ValuesIn(rotaapiclienttest::clientTestCases),
                         rotaapiclienttest::ClientTestCaseName());

TEST(RotaApiClient, TruncationFlagFollowsTheLastJsonAnswerOnly)
{
    ScriptedHttpServer server;
    // One answer per request, in order: get, getBytes, multipart, failing get, post, get. The
    // header's name and value appear in different cases, and "TRUE" must count as true.
    server.script({httpAnswer(200, "[]", {{"Content-Type", "application/json"}, {"X-Result-Truncated", "TRUE"}}),
                   httpAnswer(200, "abc", {{"x-result-truncated", "false"}}), jsonAnswer(201, "{}"),
                   jsonAnswer(500, R"({"detail":"boom"})"),
                   httpAnswer(200, "[]", {{"Content-Type", "application/json"}, {"x-result-truncated", "true"}}),
                   jsonAnswer(200, "{}")});
    FixedSessionSource session;
    RotaApiClient client(session, server.baseUrl());
    EXPECT_FALSE(client.lastResultTruncated());

    runTask(client.get(u"/a"_s));
    EXPECT_TRUE(client.lastResultTruncated());
    EXPECT_EQ(runTask(client.getBytes(u"/photo"_s)), "abc"); // bytes leave the flag alone
    EXPECT_TRUE(client.lastResultTruncated());
    runTask(client.postMultipart("img", u"a.jpg"_s, u"image/jpeg"_s, u"/upload"_s)); // so does a multipart
    EXPECT_TRUE(client.lastResultTruncated());
    EXPECT_THROW(runTask(client.get(u"/b"_s)), RotaApiException); // a failure leaves it alone
    EXPECT_TRUE(client.lastResultTruncated());
    runTask(client.post(u"/c"_s));
    EXPECT_TRUE(client.lastResultTruncated());
    runTask(client.get(u"/d"_s)); // no header: cleared
    EXPECT_FALSE(client.lastResultTruncated());

    // getBytes and multipart carry no JSON content type, but the client version.
    const auto &bytesRequest = server.requests().at(1);
    EXPECT_FALSE(bytesRequest.hasHeader("Content-Type"));
    EXPECT_EQ(bytesRequest.header("X-Client-Version"), "tavrin/2.0.5+57");
}

TEST(RotaApiClient, MultipartSendsFieldsThenTheFileAndRefusesAMalformedContentType)
{
    ScriptedHttpServer server;
    server.script({jsonAnswer(200, R"({"id":"p1"})")});
    FixedSessionSource session(u"tok"_s);
    RotaApiClient client(session, server.baseUrl());

    // "not a type" is refused before anything is sent, so the single scripted answer is still
    // there for the upload below.
    EXPECT_THROW(runTask(client.postMultipart("x", u"a.jpg"_s, u"not a type"_s, u"/p"_s)), RecordFormatError);
    EXPECT_TRUE(server.requests().isEmpty());

    // In the file name the quote becomes %22 and the line break is dropped: sent raw, the quote
    // would end the filename parameter and the break would start a new header line.
    const Json answer = runTask(client.postMultipart("JPEGDATA", u"we\"ird\r\n.jpg"_s, u"image/jpeg"_s,
                                                     u"/admin/staff/s1/photo"_s, {{u"caption"_s, u"hello"_s}}));
    EXPECT_EQ(answer.dump(), R"({"id":"p1"})");
    ASSERT_EQ(server.requests().size(), 1);
    const auto &sent = server.requests().first();
    EXPECT_TRUE(sent.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(sent.header("Authorization"), "Bearer tok");
    EXPECT_EQ(sent.header("X-Client-Version"), "tavrin/2.0.5+57");
    // indexOf gives -1 for a missing part, so the two comparisons below prove that both parts are
    // there and that the field comes before the file.
    const qsizetype caption = sent.body.indexOf("name=\"caption\"");
    const qsizetype file = sent.body.indexOf("name=\"file\"; filename=\"we%22ird.jpg\"");
    EXPECT_GE(caption, 0);
    EXPECT_GT(file, caption);
    EXPECT_GE(sent.body.indexOf("Content-Type: image/jpeg"), 0);
    EXPECT_GE(sent.body.indexOf("JPEGDATA"), 0);
}

TEST(RotaApiClient, MalformedAddressAndTokenFailuresReachTheCallerUnconverted)
{
    class FailingSource : public RotaApiSessionSource
    {
    public:
        QCoro::Task<std::optional<QString>> resolveSessionToken() override
        {
            throw std::runtime_error("store locked");
            // Never reached, but co_return is what makes this a coroutine, so the exception
            // arrives through the task and not out of the plain call.
            co_return std::nullopt;
        }
    };
    FailingSource failing;
    RotaApiClient client(failing, u"http://127.0.0.1:1/v1"_s);
    EXPECT_THROW(runTask(client.get(u"/x"_s)), std::runtime_error);
    // EXPECT_THROW also accepts derived exceptions, so the check above alone could not rule out a
    // wrapped error. Here the wrapped type has its own catch, placed first because the first
    // matching one is used.
    try {
        runTask(client.get(u"/x"_s));
    } catch (const RotaApiUnknownException &) {
        ADD_FAILURE() << "a token-read failure must not be wrapped";
    } catch (const std::runtime_error &) {
    }

    FixedSessionSource session;
    // The bracket of the IPv6 address is never closed, so the URL is malformed; that surfaces as
    // std::invalid_argument and not as one of the network exceptions.
    RotaApiClient broken(session, u"http://[::1"_s);
    EXPECT_THROW(runTask(broken.get(u"/x"_s)), std::invalid_argument);
}
