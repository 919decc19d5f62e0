// Measures how long programs take to put their first top-level window on an
// X display, and how much memory they peak at while doing so.
//
//   startup_bench [--runs N] PROGRAM_A [PROGRAM_B]
//
// Each run starts the program with no arguments and its output thrown away,
// and times the interval from just before fork() to the MapNotify the X
// server sends for the program's first top-level window (a window that is not
// override-redirect, mapped as a child of the root window). The program then
// gets about 300 ms to settle, is sent SIGTERM and reaped with wait4(), whose
// ru_maxrss is its peak resident set size. With two programs the runs
// alternate A B, B A, A B, ... so that neither always runs first or second on
// warm caches.
//
// DISPLAY must name a running X server with nothing else starting windows on
// it (run_startup_bench.sh starts a private Xvfb). With no window manager the
// MapNotify arrives as soon as the program maps its window, so the figure is
// the program's own start-up: exec, dynamic loading, toolkit set-up, building
// the window. It does not include the first paint.
//
// Any run that fails (the program cannot be started, exits early, or maps no
// window within 20 s) is reported and ends the benchmark with exit status 1.

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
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
constexpr int kDefaultRuns = 15;

struct RunResult
{
    double startupMs = 0;
    double peakRssMiB = 0;
};

struct Program
{
    std::string path;
    std::vector<double> startupMs;
    std::vector<double> peakRssMiB;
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

// One run of one program: start it, time it to its first top-level window,
// let it settle, stop it and read its peak memory.
std::optional<RunResult> runOnce(const std::string &path)
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startup_bench: cannot open display %s\n", XDisplayName(nullptr));
        return std::nullopt;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    // Make sure the server has the selection before the program can map
    // anything, or its MapNotify could be missed.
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

    int status = 0;
    rusage usage{};
    std::optional<Clock::time_point> mapped;
    while (!mapped) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root
                && !event.xmap.override_redirect) {
                mapped = Clock::now();
                break;
            }
        }
        if (mapped)
            break;
        if (reapedWithoutWaiting(pid, status, usage)) {
            std::fprintf(stderr, "startup_bench: %s %s before mapping a window\n", path.c_str(),
                         describeStatus(status).c_str());
            kill(-pid, SIGKILL); // whatever it started and left behind
            XCloseDisplay(display);
            return std::nullopt;
        }
        if (Clock::now() >= deadline) {
            std::fprintf(stderr, "startup_bench: %s mapped no window within %lld s; killed it\n",
                         path.c_str(), static_cast<long long>(kRunTimeout.count()));
            killAndReap(pid);
            XCloseDisplay(display);
            return std::nullopt;
        }
        pollfd waitFor{displayFd, POLLIN, 0};
        poll(&waitFor, 1, sliceUntil(deadline));
    }

    // Let the program finish what it does right after showing its window, so
    // the peak memory covers a running program and not one caught mid-way.
    const Clock::time_point settled = std::min(*mapped + kSettleTime, deadline);
    while (Clock::now() < settled) {
        if (reapedWithoutWaiting(pid, status, usage)) {
            std::fprintf(stderr, "startup_bench: %s %s right after mapping its window\n",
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
    result.startupMs = millisecondsBetween(start, *mapped);
    // Linux reports ru_maxrss in KiB.
    result.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void printSummary(char label, const Program &program)
{
    const auto [minIt, maxIt]
            = std::minmax_element(program.startupMs.begin(), program.startupMs.end());
    std::printf("%c: %s\n", label, program.path.c_str());
    std::printf("   start-up to first window: median %.1f ms, min %.1f ms, max %.1f ms\n",
                median(program.startupMs), *minIt, *maxIt);
    std::printf("   peak resident memory:     median %.1f MiB\n", median(program.peakRssMiB));
}

[[noreturn]] void usage(const char *message)
{
    if (message != nullptr)
        std::fprintf(stderr, "startup_bench: %s\n", message);
    std::fprintf(stderr,
                 "usage: startup_bench [--runs N] PROGRAM_A [PROGRAM_B]\n"
                 "Times each program from exec to its first top-level window on $DISPLAY\n"
                 "and reads its peak resident memory; %d runs each by default.\n",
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
            programs.push_back(Program{arg, {}, {}});
        }
    }
    if (programs.empty() || programs.size() > 2)
        usage("give one or two programs");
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
            // Alternate the order every run: A B, B A, A B, ...
            Program &program = programs[run % 2 == 0 ? k : programs.size() - 1 - k];
            const std::optional<RunResult> result = runOnce(program.path);
            if (!result) {
                std::fprintf(stderr, "startup_bench: run %d of %s failed\n", run + 1,
                             program.path.c_str());
                XCloseDisplay(keepServerUp);
                return 1;
            }
            program.startupMs.push_back(result->startupMs);
            program.peakRssMiB.push_back(result->peakRssMiB);
        }
    }

    XCloseDisplay(keepServerUp);

    printSummary('A', programs[0]);
    if (programs.size() == 2) {
        printSummary('B', programs[1]);
        std::printf("A/B: start-up time %.2fx, peak memory %.2fx (ratio of medians)\n",
                    median(programs[0].startupMs) / median(programs[1].startupMs),
                    median(programs[0].peakRssMiB) / median(programs[1].peakRssMiB));
    }
    return 0;
}
