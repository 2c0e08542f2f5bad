// The longest the window's thread was held: a 1 ms timer on that thread, and the largest gap between two
// of its ticks (or between the start or the end and the nearest tick) while the meter runs. Whatever runs on
// the window's thread without returning to its event loop (a synchronous build of rows, a file written,
// a document loaded) shows as one gap; work on a worker shows as none. Beside the wall-clock gap, the
// largest CPU time the window's thread spent between two ticks: on a loaded machine a thread waits for a
// core too, which lengthens the wall gap but not the CPU one (that one is the work the window's thread did).
//
//     WindowHoldMeter meter;
//     meter.start();
//     screen->print();
//     benchWaitUntil([&] { return printer.done(); });
//     const qint64 held = meter.stop();
#pragma once

#include "app/ui/reports/print_preview_dialog.h"
#include "platform/delivery/report_printer.h"
#include "platform/delivery/share_step.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QFile>
#include <QPdfView>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <time.h>

namespace benchhold {

class WindowHoldMeter
{
public:
    WindowHoldMeter()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }

    void start()
    {
        m_longest = 0;
        m_longestCpu = 0;
        m_cpuAt = threadCpuMs();
        m_clock.start();
        m_timer.start();
    }

    /// The longest hold since start(), in milliseconds of the wall clock.
    qint64 stop()
    {
        tick();
        m_timer.stop();
        return m_longest;
    }
    /// The most CPU time the window's thread spent between two ticks, in milliseconds (after stop()).
    double longestCpu() const { return m_longestCpu; }

private:
    static double threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }
    void tick()
    {
        m_longest = std::max(m_longest, m_clock.restart());
        const double cpu = threadCpuMs();
        m_longestCpu = std::max(m_longestCpu, cpu - m_cpuAt);
        m_cpuAt = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    double m_longestCpu = 0;
    double m_cpuAt = 0;
};

/// Turns the window's event loop until `done` holds; false after `limitMs` without it.
inline bool waitUntil(const std::function<bool()> &done, int limitMs = 30000)
{
    QTimer wake; // the loop sleeps between events and wakes at least every millisecond to look
    wake.start(1);
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

/// Turns the event loop for `ms` (posted layouts, paints and the timers they start all land).
inline void drain(int ms)
{
    QElapsedTimer turned;
    turned.start();
    waitUntil([&] { return turned.elapsed() >= ms; }, ms + 1000);
}

/// The printer a print hands its finished document to: it keeps the bytes and opens the real preview over
/// them (its document load and first pages are part of the print the user waits for). The preview stays
/// open until `closePreview()`.
class PreviewingPrinter final : public ReportPrinter
{
public:
    QCoro::Task<void> printPdf(QByteArray bytes, QString documentName) override
    {
        closePreview();
        m_bytes = bytes;
        m_name = documentName;
        auto *dialog = new PrintPreviewDialog(std::move(bytes), std::move(documentName), PrintPreviewChoices{});
        dialog->show();
        m_preview = dialog;
        ++m_printed;
        co_return;
    }

    void closePreview()
    {
        if (m_preview)
            delete m_preview.data();
    }
    int printed() const { return m_printed; }
    /// Whether the open preview lays its pages out (its view holds the document): a preview may read the
    /// pages' sizes off the window's thread first.
    bool previewShown() const
    {
        const QPdfView *view = m_preview ? m_preview->findChild<QPdfView *>() : nullptr;
        return view && view->document();
    }
    const QByteArray &bytes() const { return m_bytes; }
    const QString &documentName() const { return m_name; }
    int pages() const { return m_preview ? m_preview->pageCount() : 0; }

private:
    QPointer<PrintPreviewDialog> m_preview;
    QByteArray m_bytes;
    QString m_name;
    int m_printed = 0;
};

/// The share step an export hands its written file to: it reads the file back and keeps its size.
class KeepingShare final : public ShareStep
{
public:
    QCoro::Task<void> share(QString path, QString) override
    {
        QFile file(path);
        m_bytes = file.open(QIODevice::ReadOnly) ? file.size() : 0;
        ++m_shared;
        co_return;
    }
    int shared() const { return m_shared; }
    qint64 bytes() const { return m_bytes; }

private:
    int m_shared = 0;
    qint64 m_bytes = 0;
};

/// Installs the two for a bench's run and takes them out again.
class PrintCapture
{
public:
    PrintCapture()
    {
        auto printer = std::make_unique<PreviewingPrinter>();
        auto share = std::make_unique<KeepingShare>();
        m_printer = printer.get();
        m_share = share.get();
        ReportPrinter::holder().install(std::move(printer));
        ShareStep::holder().install(std::move(share));
    }
    ~PrintCapture()
    {
        m_printer->closePreview();
        ReportPrinter::holder().reset();
        ShareStep::holder().reset();
    }
    PrintCapture(const PrintCapture &) = delete;
    PrintCapture &operator=(const PrintCapture &) = delete;

    PreviewingPrinter &printer() { return *m_printer; }
    KeepingShare &share() { return *m_share; }

private:
    PreviewingPrinter *m_printer;
    KeepingShare *m_share;
};

/// One print or export measured: `start` begins it on the window's thread, `done` tells when its document
/// reached the printer and its preview laid the pages out, or its file the share step; the preview is
/// given a moment to show its first pages.
/// The longest hold of one run, on the wall clock and in the window thread's CPU time (milliseconds).
struct Hold
{
    qint64 wallMs = -1; ///< -1: it never finished
    double cpuMs = 0;
};

inline Hold measureHold(const std::function<void()> &start, const std::function<bool()> &done, int previewMs = 250)
{
    WindowHoldMeter meter;
    meter.start();
    start();
    if (!waitUntil(done))
        return {};
    drain(previewMs);
    const qint64 wall = meter.stop();
    return {wall, meter.longestCpu()};
}

/// With TAVRIN_PRINT_HOLD_DUMP naming a folder, the last document printed is kept there under its own name
/// (to compare what prints before and after a change, e.g. with pdftotext).
inline void keepLastDocument(PrintCapture &capture)
{
    const QString dumpFolder = qEnvironmentVariable("TAVRIN_PRINT_HOLD_DUMP");
    if (dumpFolder.isEmpty() || capture.printer().printed() == 0)
        return;
    QFile dump(dumpFolder + u'/' + capture.printer().documentName().section(u'/', -1));
    if (dump.open(QIODevice::WriteOnly))
        dump.write(capture.printer().bytes());
}

/// The iterations of one print or export's bench: each `start`s it and waits for its document or file (or,
/// for a print that hands the printer several documents one after the other, for all `documents` of them);
/// the counters are the longest hold over them ("longest_hold_ms", and "longest_hold_cpu_ms" in the window
/// thread's CPU time) and the last document's or file's size.
inline void holdsOf(benchmark::State &state, PrintCapture &capture, const std::function<void()> &start,
                    int documents = 1)
{
    drain(100); // what the screen still had queued lands before the first measure
    qint64 longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        const int printed = capture.printer().printed();
        const int shared = capture.share().shared();
        const Hold held = measureHold(start, [&] {
            return (capture.printer().printed() >= printed + documents && capture.printer().previewShown())
                   || (documents == 1 && capture.share().shared() > shared);
        });
        if (held.wallMs < 0) {
            state.SkipWithError(documents == 1 ? "nothing reached the printer or the share step"
                                               : "not every document reached the printer");
            return;
        }
        longest = std::max(longest, held.wallMs);
        longestCpu = std::max(longestCpu, held.cpuMs);
    }
    state.counters["longest_hold_ms"] = double(longest);
    state.counters["longest_hold_cpu_ms"] = longestCpu;
    if (capture.printer().printed() > 0) {
        state.counters["pdf_kB"] = double(capture.printer().bytes().size()) / 1024.0;
        state.counters["pages"] = double(capture.printer().pages());
    }
    if (capture.share().shared() > 0)
        state.counters["file_kB"] = double(capture.share().bytes()) / 1024.0;
    keepLastDocument(capture);
}

/// A screen's print action, measured as holdsOf does once the screen is shown at 1280 × 900, `ready` holds and
/// a further `settleMs` have passed (for a screen that lays long lists out in batches); the bench stops, naming
/// `what` did not load, when `ready` never holds.
template<typename Screen>
void printHoldOf(benchmark::State &state, PrintCapture &capture, Screen &screen, const std::function<bool()> &ready,
                 const char *what, int documents = 1, int settleMs = 0)
{
    screen.resize(1280, 900);
    screen.show();
    if (!waitUntil(ready))
        throw std::runtime_error(std::string("the ") + what + " did not load");
    if (settleMs > 0)
        drain(settleMs);
    holdsOf(
        state, capture, [&] { screen.printAction()->trigger(); }, documents);
}

} // namespace benchhold
