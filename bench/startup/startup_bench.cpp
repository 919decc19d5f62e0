// Measures, from outside, how long programs take to show their first
// top-level window on an X display, painted, and how much memory they peak at
// by then.
//
//   startup_bench [--runs N] PROGRAM_A [PROGRAM_B [PROGRAM_C]]
//
// Each run starts the program with no arguments and its output thrown away.
// The clock starts just before fork() (the exec follows at once) and is read
// twice, as a plain X client sees the program:
//   - mapped: the MapNotify the X server sends for the program's first
//     top-level window (a child of the root window, not override-redirect);
//   - painted: the moment the program has drawn every pixel of that window
//     at least once. The bench asks the X server (DAMAGE extension, raw
//     rectangles) for every drawing into the window from its creation on and
//     adds the rectangles up until they cover the whole window. The windows
//     of Qt have no background of their own (None), so mapping draws
//     nothing and all of it is the program's first paint.
// When the window is painted the bench counts the shared libraries the
// program has mapped, lets the program settle for about 300 ms, reads its
// peak resident set size (VmHWM in /proc/PID/status), sends SIGTERM and
// reaps it.
//
// With more programs the runs alternate A B C, C B A, A B C, ... so that
// none always runs first or last on warm caches; A is compared with each of
// the others (its floors): the ratios are of the medians and, run by run,
// the median of the ratios of each run's two programs.
//
// DISPLAY must name a running X server with nothing else starting windows on
// it and no window manager (run_startup_bench.sh starts a private Xvfb).
// Any run that fails (the program cannot be started, exits early, or does
// not map and paint a window within 20 s) is reported and ends the
// benchmark with exit status 1.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRunTimeout = std::chrono::seconds(20);
constexpr auto kSettleTime = std::chrono::milliseconds(300);
// How often the waiting loops look at the child even when the X server is
// quiet, so that a program that dies without a window is noticed promptly.
constexpr int kPollSliceMs = 20;
constexpr int kDefaultRuns = 21;

struct RunResult
{
    double mappedMs = 0;
    double paintedMs = 0;
    double peakRssMiB = 0;
    int libraries = 0;
};

struct Program
{
    std::string path;
    std::vector<RunResult> runs;
};

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

int sliceUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                              .count();
    return static_cast<int>(std::clamp<long long>(left, 0, kPollSliceMs));
}

std::string describeStatus(int status)
{
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "was killed by signal " + std::to_string(WTERMSIG(status)) + " ("
               + strsignal(WTERMSIG(status)) + ")";
    return "stopped";
}

// Starts `path` with stdin, stdout and stderr on /dev/null and sets `start`
// to the moment just before the fork. Returns the pid, or nothing (with a
// message printed) when the exec itself failed; a pipe closed on exec carries
// the child's errno back so a wrong path is reported as such instead of as a
// program that exited early.
std::optional<pid_t> launch(const std::string &path, int displayFd, Clock::time_point &start)
{
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        std::perror("startup_bench: pipe2");
        return std::nullopt;
    }

    start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("startup_bench: fork");
        close(errorPipe[0]);
        close(errorPipe[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        // Child: only async-signal-safe calls from here to exec. Its own
        // process group lets the benchmark stop anything it starts in turn
        // (a wrapper script's children, for one).
        setpgid(0, 0);
        close(errorPipe[0]);
        close(displayFd);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            if (devNull > STDERR_FILENO)
                close(devNull);
        }
        char *const argv[] = {const_cast<char *>(path.c_str()), nullptr};
        execv(path.c_str(), argv);
        const int error = errno;
        ssize_t ignored = write(errorPipe[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }

    setpgid(pid, pid);
    close(errorPipe[1]);
    int childErrno = 0;
    ssize_t got;
    do {
        got = read(errorPipe[0], &childErrno, sizeof childErrno);
    } while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    if (got == static_cast<ssize_t>(sizeof childErrno)) {
        std::fprintf(stderr, "startup_bench: cannot execute %s: %s\n", path.c_str(),
                     std::strerror(childErrno));
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    return pid;
}

// Reaps the child if it has exited; returns true when it has.
bool reapedWithoutWaiting(pid_t pid, int &status, rusage &usage)
{
    return wait4(pid, &status, WNOHANG, &usage) == pid;
}

void killAndReap(pid_t pid)
{
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Peak resident memory of a running process, from VmHWM in kB; 0 when it
// cannot be read.
double peakRssMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// How many shared libraries a process has mapped (its own program not
// counted): distinct files whose name holds ".so".
int sharedLibraries(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string file = line.substr(slash);
        if (file.find(".so") != std::string::npos)
            files.insert(file);
    }
    return static_cast<int>(files.size());
}

// The drawing into one top-level window, added up until it covers the
// window.
class PaintWatch
{
public:
    PaintWatch(Display *display, Window window, int width, int height)
        : m_display(display),
          m_damage(XDamageCreate(display, window, XDamageReportRawRectangles)),
          m_window(window),
          m_width(width),
          m_height(height),
          m_painted(XCreateRegion())
    { }
    ~PaintWatch()
    {
        XDestroyRegion(m_painted);
        XDamageDestroy(m_display, m_damage);
    }
    PaintWatch(const PaintWatch &) = delete;
    PaintWatch &operator=(const PaintWatch &) = delete;

    Window window() const { return m_window; }
    void resize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
    void add(const XDamageNotifyEvent &event)
    {
        XRectangle area{event.area.x, event.area.y, event.area.width, event.area.height};
        XUnionRectWithRegion(&area, m_painted, m_painted);
    }
    bool covered() const
    {
        return m_width > 0 && m_height > 0
               && XRectInRegion(m_painted, 0, 0, static_cast<unsigned>(m_width),
                                static_cast<unsigned>(m_height))
                          == RectangleIn;
    }

private:
    Display *m_display;
    Damage m_damage;
    Window m_window;
    int m_width;
    int m_height;
    Region m_painted;
};

// One run of one program: start it, time it to its first top-level window
// mapped and then painted, let it settle, read its peak memory and stop it.
std::optional<RunResult> runOnce(const std::string &path)
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startup_bench: cannot open display %s\n", XDisplayName(nullptr));
        return std::nullopt;
    }
    int damageEventBase = 0;
    int damageErrorBase = 0;
    if (!XDamageQueryExtension(display, &damageEventBase, &damageErrorBase)) {
        std::fprintf(stderr, "startup_bench: the X server has no DAMAGE extension\n");
        XCloseDisplay(display);
        return std::nullopt;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    // Make sure the server has the selection before the program can create
    // anything, or its CreateNotify could be missed.
    XSync(display, True);
    const int displayFd = ConnectionNumber(display);

    Clock::time_point start;
    const std::optional<pid_t> launched = launch(path, displayFd, start);
    if (!launched) {
        XCloseDisplay(display);
        return std::nullopt;
    }
    const pid_t pid = *launched;
    const Clock::time_point deadline = start + kRunTimeout;
    const auto fail = [&](const char *what, int status) -> std::optional<RunResult> {
        if (status >= 0)
            std::fprintf(stderr, "startup_bench: %s %s %s\n", path.c_str(),
                         describeStatus(status).c_str(), what);
        else
            std::fprintf(stderr, "startup_bench: %s %s within %lld s; killed it\n", path.c_str(),
                         what, static_cast<long long>(kRunTimeout.count()));
        killAndReap(pid);
        XCloseDisplay(display);
        return std::nullopt;
    };

    // The drawing of every top-level window is watched from its creation,
    // before the program can map or paint it; the first one mapped is the
    // one timed.
    std::vector<std::unique_ptr<PaintWatch>> watches;
    PaintWatch *timed = nullptr;
    int status = 0;
    rusage usage{};
    std::optional<Clock::time_point> mapped;
    std::optional<Clock::time_point> painted;
    while (!painted) {
        while (!painted && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root
                && !event.xcreatewindow.override_redirect) {
                watches.push_back(std::make_unique<PaintWatch>(display, event.xcreatewindow.window,
                                                               event.xcreatewindow.width,
                                                               event.xcreatewindow.height));
            } else if (event.type == ConfigureNotify && event.xconfigure.event == root) {
                for (auto &watch : watches) {
                    if (watch->window() == event.xconfigure.window)
                        watch->resize(event.xconfigure.width, event.xconfigure.height);
                }
            } else if (event.type == MapNotify && event.xmap.event == root
                       && !event.xmap.override_redirect && !mapped) {
                for (auto &watch : watches) {
                    if (watch->window() == event.xmap.window)
                        timed = watch.get();
                }
                if (timed != nullptr)
                    mapped = Clock::now();
            } else if (event.type == damageEventBase + XDamageNotify) {
                const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
                for (auto &watch : watches) {
                    if (watch->window() == damage.drawable)
                        watch->add(damage);
                }
                if (timed != nullptr && timed->covered())
                    painted = Clock::now();
            }
        }
        if (painted)
            break;
        if (reapedWithoutWaiting(pid, status, usage)) {
            kill(-pid, SIGKILL); // whatever it started and left behind
            XCloseDisplay(display);
            std::fprintf(stderr, "startup_bench: %s %s before showing a painted window\n",
                         path.c_str(), describeStatus(status).c_str());
            return std::nullopt;
        }
        if (Clock::now() >= deadline)
            return fail(mapped ? "painted no window" : "mapped no window", -1);
        pollfd waitFor{displayFd, POLLIN, 0};
        poll(&waitFor, 1, sliceUntil(deadline));
    }
    const int libraries = sharedLibraries(pid);

    // Let the program finish what it does right after showing its window, so
    // the peak memory covers a running program and not one caught mid-way.
    const Clock::time_point settled = std::min(*painted + kSettleTime, deadline);
    while (Clock::now() < settled) {
        if (reapedWithoutWaiting(pid, status, usage)) {
            std::fprintf(stderr, "startup_bench: %s %s right after showing its window\n",
                         path.c_str(), describeStatus(status).c_str());
            kill(-pid, SIGKILL);
            XCloseDisplay(display);
            return std::nullopt;
        }
        pollfd waitFor{displayFd, POLLIN, 0};
        if (poll(&waitFor, 1, sliceUntil(settled)) > 0) {
            // Keep the connection drained; the events themselves don't matter.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
    }
    const double peak = peakRssMiB(pid);
    watches.clear();
    XCloseDisplay(display);

    kill(-pid, SIGTERM);
    while (!reapedWithoutWaiting(pid, status, usage)) {
        if (Clock::now() >= deadline) {
            std::fprintf(stderr,
                         "startup_bench: %s did not stop on SIGTERM within %lld s of starting; "
                         "killed it\n",
                         path.c_str(), static_cast<long long>(kRunTimeout.count()));
            killAndReap(pid);
            return std::nullopt;
        }
        usleep(1000);
    }

    RunResult result;
    result.mappedMs = millisecondsBetween(start, *mapped);
    result.paintedMs = millisecondsBetween(start, *painted);
    // Linux reports ru_maxrss in KiB; VmHWM read before the stop is the same
    // figure unless stopping itself took memory.
    result.peakRssMiB = peak > 0 ? peak : static_cast<double>(usage.ru_maxrss) / 1024.0;
    result.libraries = libraries;
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

template<typename Field>
std::vector<double> field(const Program &program, Field pick)
{
    std::vector<double> values;
    for (const RunResult &run : program.runs)
        values.push_back(pick(run));
    return values;
}

void printSummary(char label, const Program &program)
{
    const std::vector<double> painted
            = field(program, [](const RunResult &r) { return r.paintedMs; });
    const auto [minIt, maxIt] = std::minmax_element(painted.begin(), painted.end());
    std::printf("%c: %s\n", label, program.path.c_str());
    std::printf("   exec to window painted:   median %.1f ms, min %.1f ms, max %.1f ms\n",
                median(painted), *minIt, *maxIt);
    std::printf("   exec to window mapped:    median %.1f ms\n",
                median(field(program, [](const RunResult &r) { return r.mappedMs; })));
    std::printf("   peak resident (VmHWM):    median %.1f MiB\n",
                median(field(program, [](const RunResult &r) { return r.peakRssMiB; })));
    std::printf("   shared libraries mapped when painted: median %.0f\n",
                median(field(program,
                             [](const RunResult &r) { return static_cast<double>(r.libraries); })));
}

void printRatios(const Program &a, char label, const Program &b)
{
    const auto ratioOfMedians = [&](auto pick) {
        return median(field(a, pick)) / median(field(b, pick));
    };
    const auto medianOfRatios = [&](auto pick) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < a.runs.size() && i < b.runs.size(); ++i)
            ratios.push_back(pick(a.runs[i]) / pick(b.runs[i]));
        return median(ratios);
    };
    const auto painted = [](const RunResult &r) {
        return r.paintedMs;
    };
    const auto mapped = [](const RunResult &r) {
        return r.mappedMs;
    };
    const auto memory = [](const RunResult &r) {
        return r.peakRssMiB;
    };
    std::printf("A/%c, ratio of medians (median of the ratios of each pair of runs):\n", label);
    std::printf("   exec to painted  %.2fx (%.2fx)\n", ratioOfMedians(painted),
                medianOfRatios(painted));
    std::printf("   exec to mapped   %.2fx (%.2fx)\n", ratioOfMedians(mapped),
                medianOfRatios(mapped));
    std::printf("   peak memory      %.2fx (%.2fx)\n", ratioOfMedians(memory),
                medianOfRatios(memory));
}

[[noreturn]] void usage(const char *message)
{
    if (message != nullptr)
        std::fprintf(stderr, "startup_bench: %s\n", message);
    std::fprintf(stderr,
                 "usage: startup_bench [--runs N] PROGRAM_A [PROGRAM_B [PROGRAM_C]]\n"
                 "Times each program from exec to its first top-level window mapped and\n"
                 "painted on $DISPLAY and reads its peak resident memory; %d runs each by\n"
                 "default, alternated.\n",
                 kDefaultRuns);
    std::exit(2);
}

int parseRuns(const char *text)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 100000)
        usage("--runs needs a positive whole number");
    return static_cast<int>(value);
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = kDefaultRuns;
    std::vector<Program> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs") {
            if (i + 1 >= argc)
                usage("--runs needs a value");
            runs = parseRuns(argv[++i]);
        } else if (arg.rfind("--runs=", 0) == 0) {
            runs = parseRuns(argv[i] + 7);
        } else if (arg == "-h" || arg == "--help") {
            usage(nullptr);
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage(("unknown option " + arg).c_str());
        } else {
            programs.push_back(Program{arg, {}});
        }
    }
    if (programs.empty() || programs.size() > 3)
        usage("give one to three programs");
    const char *displayName = std::getenv("DISPLAY");
    if (displayName == nullptr || *displayName == '\0')
        usage("DISPLAY is not set; start an X server (run_startup_bench.sh starts Xvfb)");

    // An X server started without -noreset resets whenever its last client
    // disconnects, which happens between runs, and refuses connections while
    // it does. Holding one connection for the whole benchmark prevents that.
    Display *keepServerUp = XOpenDisplay(nullptr);
    if (keepServerUp == nullptr) {
        std::fprintf(stderr, "startup_bench: cannot open display %s\n", displayName);
        return 1;
    }

    std::printf("startup_bench: display %s, runs per program: %d\n", displayName, runs);
    std::fflush(stdout);
    for (int run = 0; run < runs; ++run) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            // Alternate the order every run: A B C, C B A, A B C, ...
            Program &program = programs[run % 2 == 0 ? k : programs.size() - 1 - k];
            const std::optional<RunResult> result = runOnce(program.path);
            if (!result) {
                std::fprintf(stderr, "startup_bench: run %d of %s failed\n", run + 1,
                             program.path.c_str());
                XCloseDisplay(keepServerUp);
                return 1;
            }
            program.runs.push_back(*result);
        }
    }

    XCloseDisplay(keepServerUp);

    printSummary('A', programs[0]);
    for (std::size_t k = 1; k < programs.size(); ++k)
        printSummary(static_cast<char>('A' + k), programs[k]);
    for (std::size_t k = 1; k < programs.size(); ++k)
        printRatios(programs[0], static_cast<char>('A' + k), programs[k]);
    return 0;
}
