/*
 * Turns a PdfReportRequest into PDF bytes and passes them to the printer. printReport awaits
 * buildBytes and then printBytes; buildBytes fetches the logo first, copies the request into a
 * PdfReportData and has a pool thread lay it out. A logo that cannot be had becomes nullopt and
 * the report goes on without it, whereas a layout failure comes back as text in RenderOutcome and
 * is thrown again as std::runtime_error. The network manager and the logo time-out are shared
 * between calls without a lock, so the calls belong on one thread.
 */
#include "app/services/reports/pdf_report_service.h"

#include "app/base/app_clock.h"
#include "app/services/reports/pdf_report_renderer.h"
#include "platform/delivery/report_printer.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImageReader>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcReports, "tavrin.reports")

namespace {

// Read when a fetch starts its timer, so a change does not affect a fetch already waiting.
std::chrono::milliseconds g_logoTimeout{6000};

QNetworkAccessManager &network()
{
    // Belongs to the thread of the first fetch, which later fetches have to share. It is not
    // deleted, so static destruction cannot tear it down after the application object has gone.
    static QNetworkAccessManager *manager = new QNetworkAccessManager(); // lives for the process
    return *manager;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void debugLine(const QString &line)
{
    qCDebug(lcReports).noquote() << line;
}

bool isImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Checks the format and the size in the header without decoding the pixels, so a file damaged
    // further on still passes here.
    return reader.canRead() && reader.size().isValid();
}

} // namespace

namespace reportsdetail {

/// What the layout worker hands back: the bytes, or the failure's text.
struct RenderOutcome
{
    QByteArray bytes;
    QString error;
};

// Takes the data by value and moves it into the lambda, so the worker owns what it reads while the
// caller is suspended.
QFuture<RenderOutcome> renderOnWorker(PdfReportData data)
{
    return QtConcurrent::run([data = std::move(data)] {
        try {
            return RenderOutcome{generateReportPdfFromRaw(data), {}};
        } catch (const std::exception &e) {
            return RenderOutcome{{}, QString::fromUtf8(e.what())};
        } catch (...) {
            return RenderOutcome{{}, u"The report could not be laid out"_s};
        }
    });
}

} // namespace reportsdetail

using reportsdetail::renderOnWorker;
using reportsdetail::RenderOutcome;

void PdfReportService::setLogoTimeout(std::chrono::milliseconds timeout)
{
    g_logoTimeout = timeout;
}

std::chrono::milliseconds PdfReportService::logoTimeout()
{
    return g_logoTimeout;
}

QCoro::Task<std::optional<QByteArray>> PdfReportService::fetchOrgLogoBytes(std::optional<QString> url)
{
    // A missing URL and one made only of blanks both end up empty here and mean no logo, without a
    // debug line.
    const QString address = url.value_or(QString()).trimmed();
    if (address.isEmpty())
        co_return std::nullopt;
    const QUrl parsed(address, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    const bool allowed = parsed.isValid() && !parsed.host().isEmpty()
                         && (scheme == u"https" || (scheme == u"http" && isLoopbackHost(parsed.host())));
    if (!allowed) {
        debugLine(u"PdfReportService: unusable org logo URL: "_s + address);
        co_return std::nullopt;
    }
    QNetworkRequest request(parsed);
    // No redirects: one would lead an http fetch off this machine.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // deleteLater, because the coroutine can be resumed from within the reply's own finished
    // signal, where a plain delete would destroy the object still emitting. As the deleter, it
    // covers each co_return below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network().get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    QByteArray body;
    bool tooBig = false;
    bool timedOut = false;
    QNetworkReply *raw = reply.get();
    // Counts the body as it arrives, so an oversized logo is cut off early. The flag is set before
    // abort(), which itself emits finished and so ends the wait below.
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &body, &tooBig] {
        body += raw->readAll();
        if (body.size() > maxLogoBytes && !tooBig) {
            tooBig = true;
            raw->abort();
        }
    });
    QTimer timer;
    timer.setSingleShot(true);
    // The limit covers the whole fetch, not a pause between packets. abort() wakes the same
    // co_await as a normal end, and the flag tells the two apart.
    QObject::connect(&timer, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    timer.start(g_logoTimeout);
    // A reply that has already finished does not emit the signal again, so awaiting it would hang.
    if (!raw->isFinished())
        co_await qCoro(raw, &QNetworkReply::finished);
    timer.stop();
    // Drops the readyRead handler, so that only the read below can still add to the body.
    QObject::disconnect(raw, nullptr, nullptr, nullptr);
    if (!tooBig)
        body += raw->readAll();
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The last read can itself pass the limit, hence the second size test. It comes before the
    // error test because the abort for size also leaves an error on the reply.
    if (tooBig || body.size() > maxLogoBytes) {
        debugLine(u"PdfReportService: org logo larger than %1 bytes — printing without it"_s.arg(maxLogoBytes));
        co_return std::nullopt;
    }
    // Status 0 means that no HTTP answer came. A 404 sets an error too, but goes on to the next
    // test, which logs its code. timedOut stands alone because the status may already be 200 when
    // time runs out in mid-body.
    if (timedOut || (raw->error() != QNetworkReply::NoError && status == 0)) {
        debugLine(u"PdfReportService: org logo fetch failed (%1) — printing without it"_s.arg(
            timedOut ? u"timed out"_s : raw->errorString()));
        co_return std::nullopt;
    }
    // Redirects are not followed, so a 302 ends here as well.
    if (status != 200 || body.isEmpty()) {
        debugLine(u"PdfReportService: org logo fetch returned %1 (%2 bytes) — printing without it"_s.arg(status).arg(
            body.size()));
        co_return std::nullopt;
    }
    if (!isImage(body)) {
        debugLine(u"PdfReportService: org logo is not an image (%1 bytes) — printing without it"_s.arg(body.size()));
        co_return std::nullopt;
    }
    co_return body;
}

QCoro::Task<QByteArray> PdfReportService::buildBytes(PdfReportRequest request)
{
    const std::optional<QString> logoUrl = request.organization ? request.organization->logoUrl() : std::nullopt;
    const std::optional<QByteArray> logo = co_await fetchOrgLogoBytes(logoUrl);
    PdfReportData data;
    data.title = request.title;
    data.subtitle = request.subtitle;
    if (request.organization) {
        const OrganizationModel &org = *request.organization;
        data.orgHeader = OrgHeaderData{org.name(), org.address(), org.phone(), org.email(), org.website(), logo};
    } else {
        data.orgHeader.logoBytes = logo;
    }
    data.headers = request.headers;
    data.sections = request.sections;
    data.landscape = request.landscape;
    data.firstColumnWidth = request.firstColumnWidth;
    data.emptyMessage = request.emptyMessage;
    data.generatedAt = request.generatedAt.value_or(AppClock::now());
    reportFontFamily(); // registered here so the worker finds the fonts already in place
    RenderOutcome outcome = co_await renderOnWorker(std::move(data));
    // Thrown on the awaiting side, so printReport stops before printBytes and no preview opens.
    if (!outcome.error.isEmpty())
        throw std::runtime_error(outcome.error.toStdString());
    co_return std::move(outcome.bytes);
}

QCoro::Task<void> PdfReportService::printBytes(QByteArray bytes, QString documentName)
{
    if (bytes.isEmpty())
        co_return;
    co_await ReportPrinter::instance().printPdf(std::move(bytes), std::move(documentName));
}

// Parameters are taken by value because the coroutine outlives the call expression; a reference
// could dangle after the first suspension.
QCoro::Task<void> PdfReportService::printReport(PdfReportRequest request, QString fileName)
{
    QByteArray bytes = co_await buildBytes(std::move(request));
    co_await printBytes(std::move(bytes), std::move(fileName));
}
