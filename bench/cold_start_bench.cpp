// Cold start to first frame: a new process, a fresh data folder, until the window has painted once.
// The application starts as a host starts it (data/app.so through the host's loader and its C
// interface); the yardstick is a bare QMainWindow in a new process. Goal: the application within
// twice the yardstick.
//
// Each iteration starts this program again in a child mode that writes "frame" on its standard
// output at the first frame; the time is from the start of the process to that line. The application
// marks the end of each start-up phase (TAVRIN_STARTUP_TIMELINE); the bench shows, as counters, the mean
// time from the start of the process to each mark, in milliseconds.
//
// coldStartFromMain compares builds in one run: it starts the bare window, this build's application and,
// when TAVRIN_COLD_START_BEFORE names another build's app.so, that one, in turn, each start ending at its
// first frame. TAVRIN_COLD_START_BEFORE_PROGRAM names instead another build's cold_start_bench, started as
// its own application child: that build's loader then loads its library, as its host would. Per kind: the mean
// milliseconds from the "main" mark to the "frame" mark, the child's CPU time to its first frame (user + system, every
// thread) and, for the applications, both as a ratio to the bare window's.
#include "host/core/app_library_loader.h"
#include "host/core/native_plugins.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;

std::string selfPath;

// Appends "<phase> <nanoseconds on the monotonic clock>" to the file TAVRIN_STARTUP_TIMELINE names, as the
// application's own marks do: the child marks where the loader and the yardstick's steps end.
void markPhase(const char *phase)
{
    const char *file = std::getenv("TAVRIN_STARTUP_TIMELINE");
    if (!file || !*file)
        return;
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    if (std::FILE *out = std::fopen(file, "a")) {
        std::fprintf(out, "%s %lld\n", phase, static_cast<long long>(now.count()));
        std::fclose(out);
    }
}

void announceFrame()
{
    markPhase("frame");
    std::fputs("frame\n", stdout);
    std::fflush(stdout);
    // For profiling one start by hand (perf record -- cold_start_bench --child=app): the process ends at
    // its first frame, so the profile holds the start and nothing after it.
    if (std::getenv("TAVRIN_COLD_START_EXIT_AT_FRAME"))
        std::_Exit(0);
}

// The application library to start: TAVRIN_COLD_START_LIBRARY names another build's (to compare two builds
// in one run), else this build's.
std::string appLibraryFile()
{
    const char *other = std::getenv("TAVRIN_COLD_START_LIBRARY");
    return other && *other ? std::string(other) : std::string(TAVRIN_APP_LIBRARY_FILE);
}

// Child: the application, started through its library.
int childApplication()
{
    markPhase("main");
    std::string diagnostic;
    const std::string libraryFile = appLibraryFile();
    const auto library = host::AppLibrary::Load(libraryFile, diagnostic);
    if (!library) {
        std::fprintf(stderr, "%s\n", diagnostic.c_str());
        return 1;
    }
    markPhase("loaded");
    const TavrinAppInterface &app = library->app();
    const std::string programData = fs::path(libraryFile).parent_path().string();
    const TavrinAppViewOptions options{0, 1280, 720, programData.c_str(), 0, nullptr};
    TavrinAppView *view = app.create_view(&options);
    if (!view)
        return 1;
    host::RegisterNativePlugins(app, view);
    app.call_after_next_frame(
        view, [](void *) { announceFrame(); }, nullptr);
    app.force_redraw(view);
    // The parent ends this process once it has read the line.
    const int code = app.run(view);
    app.destroy_view(view);
    return code;
}

// Child: the yardstick.
int childBare(int argc, char **argv)
{
    markPhase("main");
    QApplication application(argc, argv);
    markPhase("application");
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("tavrin")));
    window.resize(1280, 720);
    struct FirstPaint : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && !done) {
                done = true;
                QTimer::singleShot(0, [] {
                    announceFrame();
                    QCoreApplication::quit();
                });
            }
            return false;
        }
        bool done = false;
    } watch;
    window.installEventFilter(&watch);
    window.show();
    markPhase("shown");
    return application.exec();
}

// Starts this program in `mode` with a fresh data folder (or, with `keepData`, the one the last
// start left); gives the seconds to its "frame" line.
fs::path benchDataFolder()
{
    return fs::temp_directory_path() / ("tavrin-cold-start-" + std::to_string(::getpid()));
}

fs::path timelineFile()
{
    return fs::temp_directory_path() / ("tavrin-start-timeline-" + std::to_string(::getpid()));
}

/// Milliseconds from the start of the process to each phase's end, summed over the starts measured.
struct StartPhases
{
    std::map<std::string, double> totals;
    std::vector<std::string> order; ///< as first seen
    int starts = 0;

    void add(std::chrono::steady_clock::time_point start)
    {
        std::ifstream in(timelineFile());
        std::string phase;
        long long ns = 0;
        while (in >> phase >> ns) {
            const double ms =
                (double(ns)
                 - double(std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count()))
                / 1e6;
            if (totals.find(phase) == totals.end())
                order.push_back(phase);
            totals[phase] += ms;
        }
        ++starts;
    }
    void report(benchmark::State &state) const
    {
        // Numbered in two digits, so that the counters list in the order of the marks.
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Written into a buffer: GCC 12 at -O3 warns falsely about "literal" + std::string here.
            char number[24];
            std::snprintf(number, sizeof(number), "%02zu_", i);
            state.counters[std::string(number) + order[i]] = starts ? totals.at(order[i]) / starts : 0;
        }
    }
};

/// What one start measured beyond its time from the spawn.
struct StartMeasures
{
    double fromMainMs = -1; ///< the "main" mark to the "frame" mark
    double cpuMs = -1;      ///< the child's user and system time, every thread
};

/// The milliseconds between two marks of the timeline file, or -1 when either is missing.
double marksApart(const char *from, const char *to)
{
    std::ifstream in(timelineFile());
    std::string phase;
    long long ns = 0;
    long long first = -1;
    long long last = -1;
    while (in >> phase >> ns) {
        if (phase == from && first < 0)
            first = ns;
        if (phase == to)
            last = ns;
    }
    return first < 0 || last < 0 ? -1 : double(last - first) / 1e6;
}

double coldStart(const char *mode, bool keepData = false, StartPhases *phases = nullptr,
                 StartMeasures *measures = nullptr, const std::string &program = {})
{
    const fs::path data = benchDataFolder();
    if (!keepData)
        fs::remove_all(data);
    fs::create_directories(data);
    setenv("TAVRIN_DATA_DIR", data.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::remove(timelineFile());
    setenv("TAVRIN_STARTUP_TIMELINE", timelineFile().c_str(), 1);

    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string modeArgument = std::string("--child=") + mode;
    std::string programPath = program.empty() ? selfPath : program;
    char *argv[] = {programPath.data(), modeArgument.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, programPath.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    double seconds = -1;
    if (spawned == 0) {
        std::string got;
        char buffer[256];
        for (ssize_t n; (n = read(out[0], buffer, sizeof(buffer))) > 0;) {
            got.append(buffer, static_cast<std::size_t>(n));
            if (got.find("frame\n") != std::string::npos) {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                break;
            }
        }
        kill(child, SIGTERM);
        int status = 0;
        struct rusage usage
        {};
        wait4(child, &status, 0, &usage);
        if (measures)
            measures->cpuMs = (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3
                              + (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
    }
    close(out[0]);
    if (phases && seconds >= 0)
        phases->add(start);
    if (measures && seconds >= 0)
        measures->fromMainMs = marksApart("main", "frame");
    fs::remove(timelineFile());
    if (!keepData)
        fs::remove_all(data);
    return seconds;
}

void coldStartToFirstFrame(benchmark::State &state, const char *mode)
{
    StartPhases phases;
    for (auto _ : state) {
        const double seconds = coldStart(mode, false, &phases);
        if (seconds < 0) {
            state.SkipWithError("the child did not draw a frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
    phases.report(state);
}
BENCHMARK_CAPTURE(coldStartToFirstFrame, application, "app")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// For comparison: a new process over the data folder an earlier start made (no first-start set-up).
void secondStartToFirstFrame(benchmark::State &state)
{
    if (coldStart("app", true) < 0) {
        state.SkipWithError("the child did not draw a frame");
        return;
    }
    StartPhases phases;
    for (auto _ : state)
        state.SetIterationTime(coldStart("app", true, &phases));
    phases.report(state);
    fs::remove_all(benchDataFolder());
}
BENCHMARK(secondStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(coldStartToFirstFrame, bareMainWindow, "bare")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The bare window, this build and (TAVRIN_COLD_START_BEFORE) another build, started in turn; each child
// ends at its first frame, so its CPU time is the start's alone. The time shown is this build's from the
// spawn; the counters are the comparison.
void coldStartFromMain(benchmark::State &state)
{
    const char *before = std::getenv("TAVRIN_COLD_START_BEFORE");
    const char *beforeProgram = std::getenv("TAVRIN_COLD_START_BEFORE_PROGRAM");
    struct Kind
    {
        std::string name;
        std::string library; ///< empty: this build's
        const char *mode;
        std::string program = {}; ///< empty: this program
        double fromMain = 0, cpu = 0;
        int starts = 0;
    };
    std::vector<Kind> kinds = {{"bare", {}, "bare"}, {"app", {}, "app"}};
    if (beforeProgram && *beforeProgram)
        kinds.push_back({"before", {}, "app", beforeProgram});
    else if (before && *before)
        kinds.push_back({"before", before, "app"});
    setenv("TAVRIN_COLD_START_EXIT_AT_FRAME", "1", 1);
    for (auto _ : state) {
        double thisBuild = 0;
        for (Kind &kind : kinds) {
            if (kind.library.empty())
                unsetenv("TAVRIN_COLD_START_LIBRARY");
            else
                setenv("TAVRIN_COLD_START_LIBRARY", kind.library.c_str(), 1);
            StartMeasures measures;
            const double seconds = coldStart(kind.mode, false, nullptr, &measures, kind.program);
            if (seconds < 0 || measures.fromMainMs < 0) {
                unsetenv("TAVRIN_COLD_START_EXIT_AT_FRAME");
                unsetenv("TAVRIN_COLD_START_LIBRARY");
                state.SkipWithError("a child did not draw a frame");
                return;
            }
            kind.fromMain += measures.fromMainMs;
            kind.cpu += measures.cpuMs;
            ++kind.starts;
            if (kind.name == "app")
                thisBuild = seconds;
        }
        state.SetIterationTime(thisBuild);
    }
    unsetenv("TAVRIN_COLD_START_EXIT_AT_FRAME");
    unsetenv("TAVRIN_COLD_START_LIBRARY");
    const double bareMain = kinds[0].fromMain / kinds[0].starts;
    const double bareCpu = kinds[0].cpu / kinds[0].starts;
    for (const Kind &kind : kinds) {
        const double fromMain = kind.fromMain / kind.starts;
        const double cpu = kind.cpu / kind.starts;
        state.counters[kind.name + "_from_main_ms"] = fromMain;
        state.counters[kind.name + "_cpu_ms"] = cpu;
        if (kind.name != "bare") {
            state.counters[kind.name + "_x_bare_from_main"] = fromMain / bareMain;
            state.counters[kind.name + "_x_bare_cpu"] = cpu / bareCpu;
        }
    }
}
BENCHMARK(coldStartFromMain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child=app") == 0)
            return childApplication();
        if (std::strcmp(argv[i], "--child=bare") == 0)
            return childBare(argc, argv);
    }
    selfPath = fs::read_symlink("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
