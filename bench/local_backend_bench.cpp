// The local back end under load, over loopback HTTP against a `tavrin-server serve` child process:
// 50 clients (one keep-alive connection each) mixing document reads and writes over a collection of
// 20,000 documents, for 60 seconds; then the same while 4 more clients flood wrong-password sign-ins,
// each costing a full 310,000-round hash. Prints latency percentiles, the time of a list page and the
// error count of each phase. Everything is bounded: the clients, the duration, every socket read.
//
//   local_backend_bench [--seconds=60] [--clients=50] [--flooders=4] [--documents=20000]
//                       [--server=PATH/tavrin-server] [--workers=N (the server's handler threads)]
//   local_backend_bench --micro [Google Benchmark flags]   (reads, writes, fills and queries routed in-process)
#include "server/local_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

// The members' order matters: `dir` is declared before `server`, so the server is destroyed first
// and its data directory is still there while it shuts down.
struct BenchBackend
{
    BenchBackend()
    {
        backend::BackendOptions options;
        options.dataDir = dir.filePath(QStringLiteral("data"));
        options.passwordIterations = 1000;
        server = std::make_unique<backend::LocalBackend>(options);
        // Throwing here leaves the static in `benchBackend()` unbuilt, so the next caller runs
        // this whole constructor again.
        if (!server->start())
            throw std::runtime_error("the back end did not start");
        uid = server->createOrganisationAccount(QStringLiteral("bench@example.org"), QStringLiteral("bench-password"));
        // This sign-in goes through `send()` while `token` is still empty. The token comes from
        // its answer, and `root` has to be set before `setWrite()` can name a document.
        const backend::HttpResponse r =
            post(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword"),
                 Json{{"email", "bench@example.org"}, {"password", "bench-password"}});
        // An answer without `idToken` ends in an exception here: the lookup gives a null value,
        // which `get<std::string>()` rejects.
        token = QByteArray::fromStdString(Json::parse(r.body.toStdString())["idToken"].get<std::string>());
        root = QStringLiteral("projects/") + server->projectId() + QStringLiteral("/databases/(default)/documents");
    }

    // Builds the request by hand and passes it straight to `dispatch()`, so the micro benchmarks
    // time routing and storage without a socket or HTTP parsing. The query string has its own
    // parameter because the path is only split at slashes.
    backend::HttpResponse send(const QByteArray &method, const QString &path, const QByteArray &body = {},
                               const QString &query = {})
    {
        backend::HttpRequest request;
        request.method = method;
        request.query = QUrlQuery(query);
        // The leading slash would otherwise give an empty first segment. A verb stays attached to
        // its segment: "/v1/projects/p/databases/(default)/documents:commit" ends in the segment
        // "documents:commit".
        for (const QString &s : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            request.segments.append(s);
        request.headers = {
            {"Content-Type", "application/json"}, {"X-Goog-Api-Key", "bench"}, {"Authorization", "Bearer " + token}};
        request.body = body;
        return server->dispatch(request);
    }
    backend::HttpResponse post(const QString &path, const Json &body)
    {
        return send("POST", path, QByteArray::fromStdString(body.dump()));
    }

    // One entry for a commit's `writes` array. The document name takes `root` without the "/v1/"
    // of the URL, and the integer travels as a string. `active` is false when `n` is divisible by
    // 3, so of the numbers 0 to 999 it is true for 666.
    Json setWrite(const QString &relative, int n) const
    {
        return Json{{"update",
                     {{"name", QString(root + QLatin1Char('/') + relative).toStdString()},
                      {"fields",
                       {{"n", {{"integerValue", std::to_string(n)}}},
                        {"name", {{"stringValue", "Staff member " + std::to_string(n)}}},
                        {"active", {{"booleanValue", n % 3 != 0}}}}}}}};
    }

    QTemporaryDir dir;
    std::unique_ptr<backend::LocalBackend> server;
    QString uid;
    QByteArray token;
    QString root;
};

// Built on the first call and then shared by the micro benchmarks, so what one of them stores is
// still there for the next. A load run returns from `main()` before reaching it.
BenchBackend &benchBackend()
{
    static BenchBackend b;
    return b;
}

// The ids depend on `i` alone, so filling again writes to the same documents and the collection
// keeps its size. That matters because the library may call a benchmark function several times
// while it settles on an iteration count.
void fillEmployees(BenchBackend &b, int count)
{
    for (int start = 0; start < count; start += 500) {
        Json writes = Json::array();
        for (int i = start; i < std::min(count, start + 500); ++i)
            writes.push_back(b.setWrite(QStringLiteral("organizations/%1/employees/e%2").arg(b.uid).arg(i), i));
        b.post(QLatin1Char('/') + QStringLiteral("v1/") + b.root + QStringLiteral(":commit"), Json{{"writes", writes}});
    }
}

void BM_DocumentRead(benchmark::State &state)
{
    BenchBackend &b = benchBackend();
    // Filled before the timed loop, so the cost of the commits stays out of the figure; `e500`
    // below is one of these documents.
    fillEmployees(b, 1000);
    const QString path =
        QStringLiteral("/v1/") + b.root + QStringLiteral("/organizations/") + b.uid + QStringLiteral("/employees/e500");
    for (auto _ : state) {
        const backend::HttpResponse r = b.send("GET", path);
        if (r.status != 200)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(r.body);
    }
}
BENCHMARK(BM_DocumentRead);

void BM_DocumentWrite(benchmark::State &state)
{
    BenchBackend &b = benchBackend();
    const QString path = QStringLiteral("/v1/") + b.root + QStringLiteral(":commit");
    // The ids cycle through c0 to c99, so the collection stops growing after 100 writes and later
    // iterations overwrite. `n` itself keeps rising, so the stored content changes with each
    // write.
    int n = 0;
    for (auto _ : state) {
        const backend::HttpResponse r = b.post(
            path,
            Json{{"writes",
                  {b.setWrite(QStringLiteral("organizations/%1/service_users/c%2").arg(b.uid).arg(n % 100), n)}}});
        ++n;
        if (r.status != 200)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_DocumentWrite);

void BM_Query1000Documents(benchmark::State &state)
{
    BenchBackend &b = benchBackend();
    fillEmployees(b, 1000);
    const QString path =
        QStringLiteral("/v1/") + b.root + QStringLiteral("/organizations/") + b.uid + QStringLiteral(":runQuery");
    // Selects the active staff, 666 of the 1,000, sorted by `n` from the highest down. There is no
    // limit, so the time includes building an answer with all the matches.
    const Json query = {
        {"structuredQuery",
         {{"from", {{{"collectionId", "employees"}}}},
          {"where",
           {{"fieldFilter",
             {{"field", {{"fieldPath", "active"}}}, {"op", "EQUAL"}, {"value", {{"booleanValue", true}}}}}}},
          {"orderBy", {{{"field", {{"fieldPath", "n"}}}, {"direction", "DESCENDING"}}}}}}};
    for (auto _ : state) {
        const backend::HttpResponse r = b.post(path, query);
        if (r.status != 200)
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(r.body);
    }
    // Counts the documents in the collection, not the 666 that match, so the rate reads as
    // documents looked through per second.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Query1000Documents)->Unit(benchmark::kMillisecond);

/// Fills `count` documents into `collection` below the organisation, 500 a commit.
void fillCollection(BenchBackend &b, const QString &collection, int count)
{
    // A refused commit throws, because a collection that was only partly filled would make the
    // timings taken over it meaningless.
    const QString path = QLatin1Char('/') + QStringLiteral("v1/") + b.root + QStringLiteral(":commit");
    for (int start = 0; start < count; start += 500) {
        Json writes = Json::array();
        // The upper bound trims the last batch when `count` is not a multiple of 500: 1,200
        // documents go out as 500, 500 and 200.
        for (int i = start; i < std::min(count, start + 500); ++i)
            writes.push_back(b.setWrite(QStringLiteral("organizations/%1/%2/d%3").arg(b.uid, collection).arg(i), i));
        if (b.post(path, Json{{"writes", writes}}).status != 200)
            throw std::runtime_error("a fill commit failed");
    }
}

// 20,000 documents into a new collection, 500 a commit.
void BM_Fill20000Documents(benchmark::State &state)
{
    BenchBackend &b = benchBackend();
    // Gives each iteration its own collection, fill0 to fill2, so the timed writes create
    // documents instead of overwriting them. The counter is local, so another call of this
    // function would start at fill0 again.
    int round = 0;
    for (auto _ : state)
        fillCollection(b, QStringLiteral("fill%1").arg(round++), 20000);
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_Fill20000Documents)->Iterations(3)->Unit(benchmark::kMillisecond);

/// A collection of 20,000 documents, filled once.
const QString &bigCollection(BenchBackend &b)
{
    // The lambda runs on the first call only; later calls return the name at once. If the fill
    // throws, the static stays unset and the next call tries again.
    static const QString name = [&b] {
        fillCollection(b, QStringLiteral("big"), 20000);
        return QStringLiteral("big");
    }();
    return name;
}

// A page of 20 of the 20,000, filtered and ordered: what a screen's list asks for.
void BM_QueryLimit20Of20000(benchmark::State &state)
{
    BenchBackend &b = benchBackend();
    // Has to come before the timed loop, since the first call writes all 20,000 documents.
    const QString collection = bigCollection(b);
    const QString path =
        QStringLiteral("/v1/") + b.root + QStringLiteral("/organizations/") + b.uid + QStringLiteral(":runQuery");
    // 13,333 of the 20,000 documents pass the filter, and the page holds the 20 highest: 19999,
    // 19997, 19996 and so on, leaving out multiples of 3 such as 19998.
    const Json query = {
        {"structuredQuery",
         {{"from", {{{"collectionId", collection.toStdString()}}}},
          {"where",
           {{"fieldFilter",
             {{"field", {{"fieldPath", "active"}}}, {"op", "EQUAL"}, {"value", {{"booleanValue", true}}}}}}},
          {"orderBy", {{{"field", {{"fieldPath", "n"}}}, {"direction", "DESCENDING"}}}},
          {"limit", 20}}}};
    for (auto _ : state) {
        const backend::HttpResponse r = b.post(path, query);
        if (r.status != 200)
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(r.body);
    }
}
BENCHMARK(BM_QueryLimit20Of20000)->Unit(benchmark::kMicrosecond);

// A list page of 20 of the 20,000.
void BM_ListPage20Of20000(benchmark::State &state)
{
    BenchBackend &b = benchBackend();
    // `bigCollection()` may fill the collection here, outside the timed loop, if no earlier
    // benchmark has done so.
    const QString path = QStringLiteral("/v1/") + b.root + QStringLiteral("/organizations/") + b.uid + QLatin1Char('/')
                         + bigCollection(b);
    for (auto _ : state) {
        const backend::HttpResponse r = b.send("GET", path, {}, QStringLiteral("pageSize=20"));
        if (r.status != 200)
            state.SkipWithError("list failed");
        benchmark::DoNotOptimize(r.body);
    }
}
BENCHMARK(BM_ListPage20Of20000)->Unit(benchmark::kMicrosecond);

} // namespace

namespace load {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// The defaults of a load run; `run()` replaces them from the command line and keeps the numbers
// within bounds that the rest relies on, such as at least one document and one second.
struct Settings
{
    int seconds = 60;
    int clients = 50;
    int flooders = 4;
    int documents = 20000;
    QString server;
};

/// One blocking HTTP/1.1 keep-alive connection to 127.0.0.1; every read gives up after 10 seconds.
class Connection
{
public:
    // Nothing is connected yet: the first `send()` opens the socket, and a later one opens it
    // again after a drop.
    explicit Connection(quint16 port) : m_port(port) {}
    ~Connection() { drop(); }
    // The object owns its descriptor; a copy would close the same one a second time.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    struct Answer
    {
        int status = 0; ///< 0: no answer (connection failed or timed out)
        std::string body;
    };

    // Sends one request and waits for its answer, so a connection has at most one request under
    // way. Only a failed write is tried again. Once the request is written in full, a failed read
    // returns status 0, because the server may already have acted on it.
    Answer send(const char *method, const std::string &path, const std::string &body, const std::string &token)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (m_fd < 0 && !open())
                return {};
            std::string head = std::string(method) + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            if (!token.empty())
                head += "Authorization: Bearer " + token + "\r\n";
            if (!body.empty())
                head += "Content-Type: application/json\r\n";
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
            // Head and body go out as one block, so a small request does not leave as two packets.
            const std::string out = head + body;
            if (!writeAll(out)) {
                drop();
                continue; // the server closed an idle keep-alive connection: one fresh try
            }
            Answer a;
            if (readAnswer(&a))
                return a;
            drop();
            return {};
        }
        return {};
    }

private:
    bool open()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fd < 0)
            return false;
        // The limit holds for a single `recv` or `send` call and starts afresh with the next, so
        // an answer arriving in pieces can take longer than 10 seconds in all.
        timeval limit{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        // Turns off Nagle's algorithm, which could hold back a small segment until earlier data is
        // acknowledged and so add delay to the measured times.
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            drop();
            return false;
        }
        // Bytes left over from the previous connection would otherwise be read as the start of the
        // next answer.
        m_buffer.clear();
        return true;
    }

    // May be called in any state. Resetting `m_fd` to -1 makes the next `send()` reconnect and
    // keeps a second call from closing a number the system has since given to another thread's
    // socket.
    void drop()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool writeAll(const std::string &data)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            // `send` may accept only part of the data, hence the loop. `MSG_NOSIGNAL` turns a
            // write to a closed connection into an error return; without it SIGPIPE would end the
            // whole benchmark.
            const ssize_t n = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        return true;
    }

    bool fill()
    {
        char chunk[65536];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        // Zero means the server closed the connection, a negative value an error or the timeout;
        // the callers treat them alike.
        if (n <= 0)
            return false;
        m_buffer.append(chunk, size_t(n));
        return true;
    }

    // Reads up to the blank line that ends the headers, then as many body bytes as Content-Length
    // announces. Without that header the length stays 0 and the body is empty. On false the caller
    // drops the connection, since the buffer may hold half an answer.
    bool readAnswer(Answer *a)
    {
        size_t end = 0;
        while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!fill())
                return false;
        }
        const std::string head = m_buffer.substr(0, end);
        size_t length = 0;
        bool close = false;
        size_t at = 0;
        while (at < head.size()) {
            size_t eol = head.find("\r\n", at);
            if (eol == std::string::npos)
                eol = head.size();
            std::string line = head.substr(at, eol - at);
            // Header names are case-insensitive, so the line is lowered before comparing. The
            // lambda takes `unsigned char` because `std::tolower` is undefined for negative
            // values.
            std::transform(line.begin(), line.end(), line.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            // 15 is the length of "content-length:", and `std::stoull` skips the blank after it:
            // "content-length: 42" gives 42.
            if (line.rfind("content-length:", 0) == 0)
                length = size_t(std::stoull(line.substr(15)));
            else if (line.rfind("connection:", 0) == 0 && line.find("close") != std::string::npos)
                close = true;
            // Steps over the line break. After the last line this lands beyond the end of `head`,
            // which ends the loop.
            at = eol + 2;
        }
        // Reads the number after the first space: "HTTP/1.1 200 OK" gives 200.
        a->status = std::atoi(head.c_str() + head.find(' ') + 1);
        // The 4 is the blank line's "\r\n\r\n". With the headers ending at 100 and a body of 42
        // bytes, the buffer must hold 146.
        while (m_buffer.size() < end + 4 + length) {
            if (!fill())
                return false;
        }
        a->body = m_buffer.substr(end + 4, length);
        m_buffer.erase(0, end + 4 + length);
        // The server announced that it will close, so the socket is given up now and the next
        // `send()` starts with a new one.
        if (close)
            drop();
        return true;
    }

    quint16 m_port;
    int m_fd = -1;
    std::string m_buffer;
};

// Each thread fills a `Figures` of its own, and they are merged after the threads have ended, so
// no locking is needed. A failed request adds to `errors` but not to the latencies.
struct Figures
{
    std::vector<double> readMs;
    std::vector<double> writeMs;
    long errors = 0;
    long floods = 0;
    long floodRefusals = 0; ///< wrong-password answers (400, or 429 from a throttle)
    long floodOther = 0;

    void merge(const Figures &o)
    {
        readMs.insert(readMs.end(), o.readMs.begin(), o.readMs.end());
        writeMs.insert(writeMs.end(), o.writeMs.begin(), o.writeMs.end());
        errors += o.errors;
        floods += o.floods;
        floodRefusals += o.floodRefusals;
        floodOther += o.floodOther;
    }
};

// Takes the vector by value so that sorting leaves the caller's order alone, and picks the nearest
// rank without interpolating. With 10 values, 0.5 gives index int(4.5 + 0.5) = 5, the sixth
// smallest, and 1.0 gives index 9, the largest. No values give 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Filled in by `run()` before the threads start and only read by them, so they share it by
// reference. `docsPath` goes into URLs, while `root` goes into the document names inside a body.
struct Target
{
    quint16 port = 0;
    std::string token;
    std::string docsPath;   ///< "/v1/projects/p/databases/(default)/documents"
    std::string collection; ///< "organizations/{uid}/employees"
    std::string root;       ///< "projects/p/databases/(default)/documents"
};

// Returns a single write as JSON text; the callers join several with commas and put the `writes`
// array around them. `n` determines both the id and the fields, so overwriting a document changes
// nothing but its `version`.
std::string employeeWrite(const Target &t, int n, int version)
{
    Json w = {{"update",
               {{"name", t.root + "/" + t.collection + "/e" + std::to_string(n)},
                {"fields",
                 {{"n", {{"integerValue", std::to_string(n)}}},
                  {"name", {{"stringValue", "Staff member " + std::to_string(n)}}},
                  {"version", {{"integerValue", std::to_string(version)}}},
                  {"active", {{"booleanValue", n % 3 != 0}}}}}}}};
    return w.dump();
}

void mixedClient(const Target &t, int documents, Clock::time_point until, unsigned seed, Figures *out)
{
    Connection c(t.port);
    // The seed is fixed for each client, so both phases start from the same sequence of documents
    // and kinds; how far a client gets in it depends on the answers' speed.
    std::mt19937 random(seed);
    // Both bounds are included, so this covers e0 to the last document filled. It needs
    // `documents` to be at least 1.
    std::uniform_int_distribution<int> pick(0, documents - 1);
    std::uniform_int_distribution<int> kind(0, 99);
    int version = 0;
    // The deadline is checked between requests, so one already under way is finished and a phase
    // can run slightly past its time.
    while (Clock::now() < until) {
        const int n = pick(random);
        // 0 to 29 out of 0 to 99 makes 30% writes.
        const bool write = kind(random) < 30;
        // Taken before `send()`, so a reconnect counts towards the latency of the request that
        // needed it.
        const auto start = Clock::now();
        Connection::Answer a;
        if (write)
            a = c.send("POST", t.docsPath + ":commit", "{\"writes\":[" + employeeWrite(t, n, ++version) + "]}",
                       t.token);
        else
            a = c.send("GET", t.docsPath + "/" + t.collection + "/e" + std::to_string(n), {}, t.token);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (a.status != 200)
            ++out->errors;
        else
            (write ? out->writeMs : out->readMs).push_back(ms);
    }
}

// Sends the next wrong password as soon as the last is answered, so there are never more sign-ins
// under way than flooders. A failed connection has status 0 and counts as another answer.
void floodClient(const Target &t, Clock::time_point until, Figures *out)
{
    Connection c(t.port);
    const std::string body = R"({"email":"bench@example.org","password":"not-the-password","returnSecureToken":true})";
    while (Clock::now() < until) {
        const Connection::Answer a =
            c.send("POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=bench", body, {});
        ++out->floods;
        if (a.status == 400 || a.status == 429)
            ++out->floodRefusals;
        else
            ++out->floodOther;
    }
}

Figures runPhase(const Target &t, const Settings &s, int flooders)
{
    const Clock::time_point until = Clock::now() + std::chrono::seconds(s.seconds);
    // Sized once before any thread starts: the threads keep pointers to the elements, which
    // growing the vector would invalidate. With 50 clients and 4 flooders, the clients have slots
    // 0 to 49 and the flooders 50 to 53.
    std::vector<Figures> figures(size_t(s.clients + flooders));
    std::vector<std::thread> threads;
    for (int i = 0; i < s.clients; ++i)
        threads.emplace_back(mixedClient, std::cref(t), s.documents, until, unsigned(1000 + i), &figures[size_t(i)]);
    for (int i = 0; i < flooders; ++i)
        threads.emplace_back(floodClient, std::cref(t), until, &figures[size_t(s.clients + i)]);
    // The join has to come before the merge, as the threads write to `figures` until they end; `t`
    // is also passed by reference and must outlive them.
    for (std::thread &th : threads)
        th.join();
    Figures all;
    for (const Figures &f : figures)
        all.merge(f);
    return all;
}

void report(const char *title, const Figures &f, int seconds)
{
    // Holds answered requests only, so the rate leaves out the errors printed beside it. It
    // divides by the planned duration, not the measured one.
    std::vector<double> every = f.readMs;
    every.insert(every.end(), f.writeMs.begin(), f.writeMs.end());
    std::printf("%s\n", title);
    std::printf("  requests %zu (%.0f/s), errors %ld\n", every.size(), double(every.size()) / seconds, f.errors);
    std::printf("  all     p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", percentile(every, 0.5), percentile(every, 0.99),
                percentile(every, 1.0));
    std::printf("  reads   p50 %7.2f ms  p99 %7.2f ms  (%zu)\n", percentile(f.readMs, 0.5), percentile(f.readMs, 0.99),
                f.readMs.size());
    std::printf("  writes  p50 %7.2f ms  p99 %7.2f ms  (%zu)\n", percentile(f.writeMs, 0.5),
                percentile(f.writeMs, 0.99), f.writeMs.size());
    if (f.floods)
        std::printf("  wrong sign-ins %ld (%.1f/s): refused %ld, other answers %ld\n", f.floods,
                    double(f.floods) / seconds, f.floodRefusals, f.floodOther);
    // Makes the first phase's figures appear before the second begins, even when the output goes
    // to a pipe or a file.
    std::fflush(stdout);
}

// The first match wins, and the "=" is part of the comparison, so "--server" does not match a
// longer option name. An absent option and one with an empty value both return an empty string.
QString argumentValue(const QStringList &args, const QString &name)
{
    for (const QString &a : args) {
        if (a.startsWith(name + QLatin1Char('=')))
            return a.mid(name.size() + 1);
    }
    return {};
}

// Returns 1 when the set-up fails and 0 once the phases have run, whatever error counts they
// printed.
int run(const QStringList &args)
{
    Settings s;
    // Values out of range are pulled to the nearest bound: "--clients=500" gives 200. Text that is
    // not a number converts to 0 and is then clamped too, so "--seconds=abc" gives 1.
    const auto number = [&](const char *name, int fallback, int low, int high) {
        const QString v = argumentValue(args, QString::fromLatin1(name));
        return v.isEmpty() ? fallback : std::clamp(v.toInt(), low, high);
    };
    s.seconds = number("--seconds", s.seconds, 1, 600);
    s.clients = number("--clients", s.clients, 1, 200);
    s.flooders = number("--flooders", s.flooders, 0, 32);
    s.documents = number("--documents", s.documents, 1, 200000);
    s.server = argumentValue(args, QStringLiteral("--server"));
    if (s.server.isEmpty())
        s.server = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tavrin-server"));
    if (!QFileInfo(s.server).isExecutable()) {
        std::fprintf(stderr, "no tavrin-server at %s (give --server=PATH)\n", qPrintable(s.server));
        return 1;
    }

    QTemporaryDir dir;
    // The organisation is created in this process before the server starts on the same directory,
    // so the two do not work on the data at once.
    const QString data = dir.filePath(QStringLiteral("data"));
    // The organisation's password hash has the full 310,000 rounds, so every wrong sign-in costs one.
    const backend::CreateOrgResult org =
        backend::createOrganisation(data, QStringLiteral("bench@example.org"), QStringLiteral("bench-password"));
    if (!org.ok) {
        std::fprintf(stderr, "the organisation was not made: %s\n", qPrintable(org.error));
        return 1;
    }

    // Declared after `dir`, so it is destroyed first: on an early return the child is killed
    // before its data directory is removed.
    QProcess server;
    // The child's errors appear on this program's own error output, while its standard output
    // stays readable here for the line that names the port.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system choose a free one, so runs do not collide; the number is read from
    // the server's first output.
    QStringList serveArgs = {QStringLiteral("serve"), QStringLiteral("--data"), data, QStringLiteral("--port"),
                             QStringLiteral("0")};
    const QString workers = argumentValue(args, QStringLiteral("--workers"));
    if (!workers.isEmpty())
        serveArgs << QStringLiteral("--workers") << workers;
    server.start(s.server, serveArgs);
    QByteArray banner;
    QElapsedTimer waited;
    waited.start();
    // Waits in short steps so that the 20-second limit and an early exit of the child are both
    // noticed.
    while (!banner.contains('\n') && waited.elapsed() < 20000 && server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(200);
        banner += server.readAllStandardOutput();
    }
    const QRegularExpressionMatch port =
        QRegularExpression(QStringLiteral(R"(127\.0\.0\.1:(\d+))")).match(QString::fromUtf8(banner));
    if (!port.hasMatch()) {
        std::fprintf(stderr, "tavrin-server did not start: %s\n", banner.constData());
        return 1;
    }

    Target t;
    t.port = quint16(port.captured(1).toUInt());
    // Written out here, whereas `BenchBackend` asks its server for the project id, so it has to
    // match the project the child serves.
    t.root = "projects/tavrin-local/databases/(default)/documents";
    t.docsPath = "/v1/" + t.root;
    t.collection = "organizations/" + org.uid.toStdString() + "/employees";
    Connection setup(t.port);
    const Connection::Answer signIn =
        setup.send("POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=bench",
                   R"({"email":"bench@example.org","password":"bench-password","returnSecureToken":true})", {});
    // With exceptions turned off, a body that is not JSON gives a discarded value, which the
    // `is_object()` test below catches. That covers the empty body of a failed connection.
    const Json signedIn = Json::parse(signIn.body, nullptr, false);
    if (signIn.status != 200 || !signedIn.is_object() || !signedIn.contains("idToken")) {
        std::fprintf(stderr, "sign-in failed: %d %s\n", signIn.status, signIn.body.c_str());
        return 1;
    }
    t.token = signedIn["idToken"].get<std::string>();

    QElapsedTimer filling;
    filling.start();
    // The documents must exist before the phases, whose reads expect status 200 for any number
    // below `s.documents`. 20,000 documents take 40 commits.
    for (int start = 0; start < s.documents; start += 500) {
        std::string writes;
        for (int i = start; i < std::min(s.documents, start + 500); ++i)
            writes += (writes.empty() ? "" : ",") + employeeWrite(t, i, 0);
        const Connection::Answer a =
            setup.send("POST", t.docsPath + ":commit", "{\"writes\":[" + writes + "]}", t.token);
        if (a.status != 200) {
            std::fprintf(stderr, "filling failed: %d %s\n", a.status, a.body.substr(0, 300).c_str());
            return 1;
        }
    }
    std::printf("tavrin-server on port %u, %d documents written in %lld ms; %d clients, %d s a phase\n", t.port,
                s.documents, filling.elapsed(), s.clients, s.seconds);

    // Measured one after another before the clients start, as a figure for the server without
    // other load.
    std::vector<double> pages;
    for (int i = 0; i < 10; ++i) {
        const auto start = Clock::now();
        const Connection::Answer a = setup.send("GET", t.docsPath + "/" + t.collection + "?pageSize=20", {}, t.token);
        pages.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (a.status != 200)
            std::fprintf(stderr, "list page failed: %d\n", a.status);
    }
    std::printf("list page of 20 from %d documents (alone, 10 pages): p50 %.1f ms, max %.1f ms\n", s.documents,
                percentile(pages, 0.5), percentile(pages, 1.0));

    // The phase without flooders is the baseline for the second one, which runs on the same server
    // and the documents as the first left them.
    report("mixed reads (70%) and writes (30%):", runPhase(t, s, 0), s.seconds);
    if (s.flooders > 0) {
        char title[128];
        std::snprintf(title, sizeof title, "the same while %d clients flood wrong-password sign-ins:", s.flooders);
        report(title, runPhase(t, s, s.flooders), s.seconds);
    }

    // Asks the server to stop and kills it if it is still running after 10 seconds; the last wait
    // lets a killed child be collected before `dir` is removed.
    server.terminate();
    if (!server.waitForFinished(10000))
        server.kill();
    server.waitForFinished(5000);
    return 0;
}

} // namespace load

// The application object comes first because both ways use Qt, and `run()` needs it to find the
// server beside the program's own directory.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (!args.contains(QStringLiteral("--micro")))
        return load::run(args);
    // Takes the library's own flags out of `argv` and leaves the others, so "--micro" does no harm
    // here.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
