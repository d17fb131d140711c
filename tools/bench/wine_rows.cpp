// The real-window rows of the benchmark, Linux beside Windows under Wine:
// see wine_rows.h. Every child is started afresh (a process of its own, as a
// player starts the game), from a shell line that notes the wall clock just
// before the program is started; the Windows ones through the project's Wine
// settings (tools/windows/wine-env.sh) in a Wine prefix of the Windows
// build, whose server is started before and ended after them. What is
// started here is ended by its process id.
#include "wine_rows.h"

#include "bench_system.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kScreen = "2400x1400x24";  // room for 1920 x 1080 and Wine's window frame
// Upper limit on the wait for Xvfb to name its display; startXServer checks it between polls, so a
// server that ends early is not waited for this long.
constexpr int kXServerStartMs = 20000;
// Also the number of bare-window starts. The printed labels say "5" as plain text, so they must
// change along with this value.
constexpr int kLaterStarts = 5;                       // starts that find the drawing device remembered
constexpr auto kBetweenStarts = std::chrono::seconds(1);  // a start's asking process ends before the next
// The goals are upper limits: printGoal counts a value equal to its goal as met.
constexpr double kEndgameGoal = 1.2;      // frame time under Wine / Linux, 100 kids
constexpr double kLongestGoal = 1.5;      // longest frame under Wine / Linux
constexpr double kUnseenGoalPct = 1.0;    // the minimised game's process, % of one core
constexpr double kFirstFrameGoal = 2.0;   // first frame after the start, Wine / Linux
constexpr double kKiBPerMiB = 1024.0;
constexpr const char* kWineEnv = PELTERWICK_SOURCE_DIR "/tools/windows/wine-env.sh";
constexpr const char* kWinePrefixFolder = "bench-wine-prefix";  // in the Windows build's folder

// Single-quoted for the shell.
std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The whole script is quoted once more here, so that the shell behind system() hands it to bash
// untouched. True only when bash exits with 0; the output is thrown away.
bool runScript(const std::string& script) {
    return std::system(("bash -c " + shellQuoted(script) + " </dev/null >/dev/null 2>&1").c_str()) == 0;
}

// Gives an empty string when the command prints nothing, which the caller reads as "not
// installed"; the command's exit code is not looked at.
std::string firstLineOf(const std::string& command) {
    std::string line;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[256] = {};
        if (std::fgets(buffer, sizeof buffer, out)) line = buffer;
        pclose(out);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// A private X server; it picks a free display and says which on a pipe.
struct XServer {
    // -1 means that nothing was started, and stopXServer then does nothing.
    pid_t pid = -1;
    std::string display;  // ":N"
};

// Forks Xvfb and reads the display number that it writes to descriptor 3. An empty display means
// failure, but pid may still name a running child then, so the caller has to call stopXServer in
// either case.
XServer startXServer() {
    XServer x;
    int ends[2];
    if (pipe(ends) != 0) return x;
    x.pid = fork();
    if (x.pid == 0) {
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        // The number 3 is fixed by the -displayfd argument below. The copy stays open across exec,
        // and nothing needs doing when the pipe's end already has that number.
        if (ends[1] != 3) dup2(ends[1], 3);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", kScreen, "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        // Reached only when Xvfb could not be executed. Ending the child closes its write ends, so
        // the parent sees the end of the pipe at once; _exit leaves the stdio buffers copied from
        // the parent unflushed, which would otherwise print twice.
        _exit(127);
    }
    // With the parent's own write end still open, a read would never see the end of the pipe after
    // Xvfb died.
    close(ends[1]);
    std::string number;
    pollfd wait{ends[0], POLLIN, 0};
    // Reads byte by byte up to the newline: "99\n" gives the display ":99". The 100 ms poll
    // returns even when nothing arrives, so that the deadline is looked at again; after a failed
    // fork the loop does not run.
    for (const auto deadline = Clock::now() + std::chrono::milliseconds(kXServerStartMs);
         x.pid > 0 && Clock::now() < deadline && poll(&wait, 1, 100) >= 0;) {
        char c = 0;
        if (!(wait.revents & (POLLIN | POLLHUP))) continue;
        // Anything but one byte read means the pipe has ended or failed, so there is no point in
        // waiting on.
        if (read(ends[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(ends[0]);
    if (!number.empty()) x.display = ":" + number;
    return x;
}

void stopXServer(XServer& x) {
    if (x.pid <= 0) return;
    kill(x.pid, SIGTERM);
    // Waits until the server has really gone and collects its exit status, so that no zombie stays
    // behind.
    waitpid(x.pid, nullptr, 0);
    x.pid = -1;
}

// The Wine server of a prefix: it works in the folder named after the
// prefix's device and inode.
pid_t wineServerOf(const std::filesystem::path& prefix) {
    struct stat st {};
    if (stat(prefix.c_str(), &st) != 0) return -1;
    char suffix[64];
    // Both numbers are in hexadecimal: device 0x803 and inode 0x1a2b give "/server-803-1a2b".
    std::snprintf(suffix, sizeof suffix, "/server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // In /proc, the folders with all-digit names are the processes; the rest is skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string comm;
        std::getline(std::ifstream(entry.path() / "comm"), comm);
        // Only the beginning is compared, so a name such as wineserver64 matches too.
        if (comm.rfind("wineserver", 0) != 0) continue;
        const std::string cwd = std::filesystem::read_symlink(entry.path() / "cwd", ec).string();
        // The working folder has to end in the suffix, which tells this prefix's server from those
        // of other prefixes. A link that cannot be read, as with another user's process, is passed
        // over.
        if (!ec && cwd.size() >= std::strlen(suffix) && cwd.compare(cwd.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            return static_cast<pid_t>(std::stol(name));
    }
    // Without a server's id, measure still times the children and only leaves out the server's CPU
    // share.
    return -1;
}

// CPU time a (single-threaded) process has had, ns.
double cpuNs(pid_t pid) {
    // The first number in schedstat is the time spent on the CPU in nanoseconds. It stays 0 when
    // the process has gone and the file cannot be opened.
    double ns = 0;
    std::ifstream(std::filesystem::path("/proc") / std::to_string(pid) / "schedstat") >> ns;
    return ns;
}

// What one child printed.
struct Run {
    // Set from the child's exit code, so rows and figures may hold values even when this is false.
    bool ok = false;
    std::string renderer, driver;
    std::map<std::string, std::array<double, 5>> rows;  // work, frame, p99, longest, tomatoes
    std::map<std::string, double> figures;
};

// Runs a shell line and reads its lines; marks go to onMark (true: begin).
Run runChild(const std::string& script, const std::function<void(bool)>& onMark) {
    // onMark is called from this reading loop, between two lines, while the child is still
    // running; that is what lets measure sample the Wine server over a span the child chooses.
    Run run;
    FILE* out = popen(("bash -c " + shellQuoted(script) + " 2>/dev/null").c_str(), "r");
    if (!out) return run;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
        char key[64] = {};
        char name[128] = {};
        std::array<double, 5> v{};
        double value = 0;
        // A row counts only with its key and all five numbers, hence 6: "win idle 1.0 9.0 9.5 11.0
        // 0" is stored under "idle". The widths in the formats are one less than the buffers,
        // leaving room for the closing zero.
        if (std::sscanf(line, "win %63s %lf %lf %lf %lf %lf", key, &v[0], &v[1], &v[2], &v[3], &v[4]) == 6)
            run.rows[key] = v;
        else if (std::sscanf(line, "fig %63s %lf", key, &value) == 2)
            run.figures[key] = value;
        else if (std::sscanf(line, "renderer %127s", name) == 1)
            run.renderer = name;
        else if (std::sscanf(line, "driver %127s", name) == 1)
            run.driver = name;
        else if (std::strncmp(line, "mark unseen-begin", 17) == 0 && onMark)
            onMark(true);
        else if (std::strncmp(line, "mark unseen-end", 15) == 0 && onMark)
            onMark(false);
    }
    // pclose waits for the child to end, and its status is that of the program itself, because the
    // shell line replaces bash with it through exec.
    run.ok = pclose(out) == 0;
    return run;
}

// One side of the table: how its children are started, and what they said.
struct Side {
    std::function<std::string(const std::string& arguments)> line;  // the shell line of a child
    pid_t server = -1;     // the Wine server, where there is one
    // True only when both the first start and the window run succeeded; the tables show "-" for a
    // side that did not run.
    bool ran = false;
    double firstStart = 0;             // ms
    std::vector<double> laterStarts;   // ms
    std::vector<double> bareStarts;    // ms, a bare SDL window's
    Run window;
    // Negative means not measured, which is printed as "-"; 0 would be a real reading.
    double serverCpuPct = -1;
};

// The order matters: the very first start must come before anything that could leave the drawing
// device remembered. If it fails, the side is given up and ran stays false.
void measure(Side& side, bool quick) {
    const Run first = runChild(side.line("--first-frame"), {});
    if (!first.ok) return;
    side.firstStart = first.figures.count("first_frame") ? first.figures.at("first_frame") : 0;
    for (int i = 0; i < kLaterStarts; ++i) {
        std::this_thread::sleep_for(kBetweenStarts);
        const Run later = runChild(side.line("--first-frame"), {});
        // A failed later start is dropped rather than counted as 0, so the median may rest on
        // fewer than kLaterStarts values.
        if (later.ok && later.figures.count("first_frame")) side.laterStarts.push_back(later.figures.at("first_frame"));
    }
    for (int i = 0; i < kLaterStarts; ++i) {
        const Run bare = runChild(side.line("--bare-first-frame"), {});
        if (bare.ok && bare.figures.count("first_frame")) side.bareStarts.push_back(bare.figures.at("first_frame"));
    }
    std::this_thread::sleep_for(kBetweenStarts);
    double serverBefore = 0;
    Clock::time_point began;
    // The callback runs twice, at the begin and end marks; serverBefore and began carry the first
    // reading over to the second.
    side.window = runChild(side.line(std::string("--rows window") + (quick ? " --quick" : "")), [&](bool begin) {
        if (side.server <= 0) return;
        if (begin) {
            serverBefore = cpuNs(side.server);
            began = Clock::now();
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        // Nanoseconds to seconds, then over the wall time: 50,000,000 ns of CPU in 2 s is 2.5 % of
        // a core.
        side.serverCpuPct = 100.0 * (cpuNs(side.server) - serverBefore) / 1e9 / seconds;
    });
    side.ran = side.window.ok;
}

// Takes a copy, so the caller's order is kept. An even count gives the upper of the two middle
// values: 10, 20, 30, 40 gives 30. No values give 0, which the goal table treats as not measured.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The format must take exactly one double.
std::string cell(double value, const char* format, bool there = true) {
    if (!there) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// i counts as in Run::rows: 1 is the frame time, 3 the longest frame. A missing row gives 0, so
// callers check the Linux value before dividing by it.
double rowValue(const Side& s, const char* key, std::size_t i) {
    const auto it = s.window.rows.find(key);
    return it == s.window.rows.end() ? 0 : it->second[i];
}

// The default is -1 because 0 is a possible measurement, for example of CPU use.
double figureOf(const Side& s, const char* key, double otherwise = -1) {
    const auto it = s.window.figures.find(key);
    return it == s.window.figures.end() ? otherwise : it->second;
}

// The unrounded value is compared: 1.204 against a goal of 1.2 prints as 1.20 and still says NOT.
void printGoal(const char* what, double value, double goal, bool there) {
    std::printf("| %-58s | %9s | %6.2f | %-4s |\n", what, cell(value, "%.2f", there).c_str(), goal,
                !there ? "-" : value <= goal ? "met" : "NOT");
}

}  // namespace

// Measures Linux first and Wine after it, never at the same time, and prints the tables only once
// the X server has been stopped.
void printRealWindowRows(const std::filesystem::path& self, const std::filesystem::path& windowsBenchGiven, bool quick) {
    std::filesystem::path windowsBench = windowsBenchGiven;
    std::error_code ec;
    // A folder is taken as the Windows build's root; a path to the program itself is used as it
    // stands.
    if (std::filesystem::is_directory(windowsBench, ec)) windowsBench = windowsBench / "game" / "pelterwick_bench.exe";
    const std::string wineVersion = firstLineOf("wine --version 2>/dev/null");
    // Doubles as the switch for the Wine side: while it is empty that side may run, otherwise it
    // holds the reason that is printed.
    std::string noWine;
    if (!std::filesystem::is_regular_file(windowsBench, ec))
        noWine = "no Windows build of the benchmark at " + windowsBench.string() +
                 " (tools/windows/make-zip.sh builds one there; --wine names another)";
    else if (wineVersion.empty())
        noWine = "Wine is not installed";

    XServer x = startXServer();
    if (x.display.empty()) {
        stopXServer(x);
        std::printf("\nIn a real window: no rows, Xvfb could not be started.\n");
        return;
    }
    const std::filesystem::path linuxHome = makeScratchFolder(scratchBase(), "pelterwick-bench-window-linux");
    const std::filesystem::path wineHome = makeScratchFolder(scratchBase(), "pelterwick-bench-window-wine");
    // The unset keeps driver settings in the caller's environment from overriding each build's own
    // choice.
    const std::string environment = "export DISPLAY=" + shellQuoted(x.display) + "; unset SDL_VIDEO_DRIVER SDL_RENDER_DRIVER; ";
    // bash works out the date just before exec, so the shell's own start and the Wine set-up
    // before it are not part of the first-frame time.
    const std::string started = "PELTERWICK_BENCH_T0_NS=$(date +%s%N) exec ";

    Side onLinux;
    onLinux.line = [&](const std::string& arguments) {
        return environment + "export PELTERWICK_BENCH_HOME=" + shellQuoted(linuxHome.string()) + "; " + started +
               shellQuoted(self.string()) + " " + arguments;
    };
    measure(onLinux, quick);

    Side underWine;
    // Two levels up from game/pelterwick_bench.exe is the build's root, where the prefix is kept
    // between runs.
    const std::filesystem::path prefix = windowsBench.parent_path().parent_path() / kWinePrefixFolder;
    // Each child gets a new bash, so the settings are read again every time. The prefix step's
    // output is dropped to keep it out of the lines that runChild parses.
    const std::string wineSetUp = ". " + shellQuoted(kWineEnv) + " && pelterwick_wine_prefix " + shellQuoted(prefix.string()) +
                                  " >/dev/null && " + environment;
    if (noWine.empty()) {
        // The server and Wine's helpers run before the first child: starts
        // are measured once the Wine server runs.
        if (runScript(wineSetUp + "pelterwick_wine_begin")) {
            // Looked up only now, since the server's process has to be running to be found in
            // /proc.
            underWine.server = wineServerOf(prefix);
            underWine.line = [&](const std::string& arguments) {
                // Wine shows the Unix root as drive Z:, so /tmp/a is handed over as Z:/tmp/a.
                return wineSetUp + "export PELTERWICK_BENCH_HOME=" + shellQuoted("Z:" + wineHome.string()) + "; " +
                       started + "wine " + shellQuoted(windowsBench.string()) + " " + arguments;
            };
            measure(underWine, quick);
            // Runs whether or not the measuring succeeded, so that the server started above is
            // ended either way.
            runScript(wineSetUp + "pelterwick_wine_end");
        } else {
            noWine = "the Wine server of " + prefix.string() + " could not be started";
        }
        if (noWine.empty() && !underWine.ran) noWine = "the Windows benchmark's run under Wine failed";
    }
    // Both sides draw on this one display, so it may stop only after the second measure.
    stopXServer(x);
    std::filesystem::remove_all(linuxHome, ec);
    std::filesystem::remove_all(wineHome, ec);

    const bool lx = onLinux.ran, wn = underWine.ran;
    std::printf("\nIn a real window: each build's own choice of renderer in a 960x540 window of one private Xvfb,"
                " frames at real pace (work, then the game's pause). Left: Linux (%s, %s). Right: Windows under %s (%s, %s).\n",
                lx ? onLinux.window.driver.c_str() : "did not run", lx ? onLinux.window.renderer.c_str() : "-",
                wineVersion.empty() ? "Wine" : wineVersion.c_str(), wn ? underWine.window.driver.c_str() : "did not run",
                wn ? underWine.window.renderer.c_str() : "-");
    if (!noWine.empty()) std::printf("No Windows rows: %s.\n", noWine.c_str());
    std::printf("\n| %-34s | %-35s | %-35s | %8s |\n", "real window (ms)", "Linux: work, frame, p99, longest",
                "Wine: work, frame, p99, longest", "frame");
    std::printf("|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(37, '-').c_str(),
                std::string(37, '-').c_str(), std::string(10, '-').c_str());
    const auto four = [](const Side& s, const char* key, bool there) {
        char buffer[64];
        if (!there || !s.window.rows.count(key)) return std::string("-");
        const auto& v = s.window.rows.at(key);
        std::snprintf(buffer, sizeof buffer, "%7.2f %7.2f %7.2f %7.2f", v[0], v[1], v[2], v[3]);
        return std::string(buffer);
    };
    // The second name is the key that the child prints after "win" and has to match it exactly;
    // the first is only the label.
    const std::pair<const char*, const char*> rows[] = {{"idle", "idle"},
                                                        {"100 kids at 6 upgrades", "kids100"},
                                                        {"100 kids at 6 upgrades, 1920x1080", "kids100at1920"},
                                                        {"5,000 misses, no kids", "misses"}};
    for (const auto& [label, key] : rows) {
        // Compares the whole frame, pause included: 12.5 ms under Wine and 10 ms on Linux give
        // 1.25x.
        const double ratio = rowValue(onLinux, key, 1) > 0 ? rowValue(underWine, key, 1) / rowValue(onLinux, key, 1) : 0;
        std::printf("| %-34s | %-35s | %-35s | %7sx |\n", label, four(onLinux, key, lx).c_str(),
                    four(underWine, key, wn).c_str(), cell(ratio, "%.2f", lx && wn).c_str());
    }

    const double linuxLater = median(onLinux.laterStarts), wineLater = median(underWine.laterStarts);
    const bool minimised = figureOf(underWine, "unseen_minimised", 0) > 0;
    std::printf("\n| %-58s | %9s | %9s | %8s |\n", "start-up, memory, rest", "Linux", "Wine", "Wine/Lin");
    std::printf("|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(10, '-').c_str());
    // A negative value prints as "-". The ratio also needs a Linux value above 0 to divide by, and
    // without the ratio flag its column stays blank.
    const auto line = [&](const char* what, double a, double b, const char* format, bool ratio) {
        const bool both = lx && wn && a > 0 && b >= 0;
        std::printf("| %-58s | %9s | %9s | %8s |\n", what, cell(a, format, lx && a >= 0).c_str(),
                    cell(b, format, wn && b >= 0).c_str(), ratio ? cell(b / a, "%.2fx", both).c_str() : "");
    };
    line("first frame after the start, the very first (ms)", onLinux.firstStart, underWine.firstStart, "%.0f", true);
    line("first frame after the start, median of 5 later ones (ms)", linuxLater, wineLater, "%.0f", true);
    line("  the floor: a bare SDL window's, median of 5 (ms)", median(onLinux.bareStarts), median(underWine.bareStarts),
         "%.0f", true);
    // The figure is in KiB: 204800 gives 200 MiB. A missing one is -1 and stays negative after the
    // division, so it still prints as "-".
    line("peak memory, the real-window run (MiB)", figureOf(onLinux, "rss") / kKiBPerMiB,
         figureOf(underWine, "rss") / kKiBPerMiB, "%.0f", true);
    line(minimised ? "minimised (on Linux hidden), 100 kids: game, % of a core"
                   : "hidden, 100 kids: the game's process, % of a core",
         figureOf(onLinux, "unseen_cpu_pct"), figureOf(underWine, "unseen_cpu_pct"), "%.2f", false);
    // Linux has no such server, so -1 puts "-" in its column.
    line("  meanwhile, the Wine server, % of a core", -1, underWine.serverCpuPct, "%.2f", false);
    line("  meanwhile, points scored a second", figureOf(onLinux, "unseen_points_per_s"),
         figureOf(underWine, "unseen_points_per_s"), "%.1f", false);

    const auto ratioOf = [&](const char* key, std::size_t i) {
        return rowValue(onLinux, key, i) > 0 ? rowValue(underWine, key, i) / rowValue(onLinux, key, i) : 0;
    };
    // Each side's worst frame over both window sizes: 12 and 18 ms on Linux, 20 and 24 under Wine,
    // give 24 / 18 = 1.33, within the goal of 1.5.
    const double longestLinux = std::max(rowValue(onLinux, "kids100", 3), rowValue(onLinux, "kids100at1920", 3));
    const double longestWine = std::max(rowValue(underWine, "kids100", 3), rowValue(underWine, "kids100at1920", 3));
    std::printf("\n| %-58s | %9s | %6s | %-4s |\n", "goal (Windows under Wine)", "measured", "goal", "");
    std::printf("|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(11, '-').c_str(),
                std::string(8, '-').c_str(), std::string(6, '-').c_str());
    printGoal("100 kids at 960x540, frame time Wine / Linux (median)", ratioOf("kids100", 1), kEndgameGoal, lx && wn);
    printGoal("100 kids at 1920x1080, frame time Wine / Linux (median)", ratioOf("kids100at1920", 1), kEndgameGoal, lx && wn);
    printGoal("longest frame with 100 kids, Wine / Linux", longestLinux > 0 ? longestWine / longestLinux : 0, kLongestGoal,
              lx && wn);
    // A limit on its own rather than a ratio, so it can be judged even when the Linux side did not
    // run.
    printGoal("minimised, the game's process (% of a core)", figureOf(underWine, "unseen_cpu_pct"), kUnseenGoalPct,
              wn && figureOf(underWine, "unseen_cpu_pct") >= 0);
    printGoal("first frame after the start, Wine / Linux (later starts)", linuxLater > 0 ? wineLater / linuxLater : 0,
              kFirstFrameGoal, lx && wn && linuxLater > 0);
}
