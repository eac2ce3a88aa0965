/*
 * Builds a bundle in a temporary folder, starts a virtual display, and runs the host there as a
 * child process whose output a reader thread turns into lines. The constructor prepares folders
 * and display; start() can then be called again after each stop or kill, with the same state
 * folders and a growing line list. The lines and the end-of-output flag are shared between the
 * reader and the waiting test under one mutex, with a condition variable announcing changes.
 * Ending a run goes through waitForExit, which reaps the process and joins the reader, so the
 * output is complete afterwards. Keys, clicks and screenshots come from helper programs spawned
 * against the same display.
 */
#include "HostHarness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Names of parameterized tests contain slashes, which would nest the artifacts folder:
// "Sizes/Faults.A/0" becomes "Sizes_Faults.A_0". Outside a running test there is no test info,
// hence the fallback.
std::string currentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return "harness";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& ch : name)
        if (ch == '/') ch = '_';
    return name;
}

// The program is looked up on PATH. A negative descriptor leaves that stream as the test's own,
// and standard input is always /dev/null. Returns -1 when nothing was started; otherwise the
// caller has to reap the pid with waitPid.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int stdoutFd,
            int stderrFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devnull, 0);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& kv : extraEnv) {
        // The key keeps its equals sign, so "HOME=/x" replaces an inherited "HOME=" entry but
        // leaves one such as "HOMEPAGE=" alone.
        auto key = kv.substr(0, kv.find('=') + 1);
        std::erase_if(env, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
        env.push_back(kv);
    }
    // These arrays borrow the strings' own buffers, so argv and env must not change from here
    // until the spawn call has returned.
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    close(devnull);
    return rc == 0 ? pid : -1;
}

void copyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    fs::copy(from, to,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks);
}

// Polls every 20 ms, at least once even with a zero timeout. Death by a signal is reported the way
// a shell does, 128 plus the signal number, so SIGKILL gives 137. Absent means still running at
// the deadline; -1 means waitpid itself failed, for instance because the child was already reaped.
std::optional<int> waitPid(pid_t pid, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

}  // namespace

// The id is also the name of the folder under stateHome() where the tests look for the stored
// files, so the two must change together.
nlohmann::json HostHarness::defaultConfig(const std::string& startPage) {
    return {{"name", "Test Game"},
            {"id", "org.example.testgame"},
            {"startPage", startPage},
            {"preferences", {{"LogConsoleMessages", true}}},
            {"plugins", nlohmann::json::array(
                            {{{"service", "DidomiPlugin"}, {"class", "DidomiPlugin"}},
                             {{"service", "notificationAuthorization"}, {"class", "notificationAuthorization"}}})}};
}

HostHarness::HostHarness(const BundleSpec& spec, ScreenSize screen) {
    std::string pattern = (fs::temp_directory_path() / "host-e2e-XXXXXX").string();
    // mkdtemp replaces the X's in place, which is why the pattern is a mutable string.
    root_ = mkdtemp(pattern.data());
    bundle_ = root_ / "bundle";
    stateHome_ = root_ / "state";
    dataHome_ = root_ / "data";
    cacheHome_ = root_ / "cache";
    fs::create_directories(bundle_ / "www");
    fs::create_directories(stateHome_);
    artifacts_ = fs::path(HOST_E2E_ARTIFACTS) / currentTestName();
    fs::create_directories(artifacts_);

    fs::copy_file(spec.executable.empty() ? HOST_EXECUTABLE : spec.executable, bundle_ / "gamehost");
    if (spec.sampleResources) copyTree(HOST_SAMPLE_RESOURCES, bundle_);
    // copyTree overwrites, so a test page with the same name as a sample page wins.
    if (!spec.pages.empty()) copyTree(fs::path(HOST_E2E_PAGES) / spec.pages, bundle_ / "www");
    for (const auto& [path, contents] : spec.files) {
        fs::create_directories((bundle_ / path).parent_path());
        std::ofstream(bundle_ / path, std::ios::binary) << contents;
    }
    if (!spec.shellConfig.is_null()) std::ofstream(bundle_ / "shell.json") << spec.shellConfig.dump(2);
    startDisplay(screen);
}

HostHarness::~HostHarness() {
    if (running()) kill();
    if (reader_.joinable()) reader_.join();
    // What the host wrote stays beside the screenshots, for whoever reads a failure.
    std::ofstream log(artifacts_ / "host.log");
    // The reader has been joined by now, so the lines can be read without the mutex.
    for (const auto& line : lines_) log << line << '\n';
    if (xvfbPid_ > 0) {
        ::kill(xvfbPid_, SIGTERM);
        if (!waitPid(xvfbPid_, 5s)) {
            ::kill(xvfbPid_, SIGKILL);
            waitPid(xvfbPid_, 5s);
        }
    }
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

// A void function of its own because gtest's fatal assertions cannot be used in a constructor. A
// failure returns to the constructor with display_ still empty.
void HostHarness::startDisplay(ScreenSize screen) {
    // Xvfb picks a free display number and writes it to the pipe once it accepts clients.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devnull, 0);
    posix_spawn_file_actions_adddup2(&actions, devnull, 1);
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24";
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", size.c_str(), "-nolisten", "tcp", nullptr};
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(devnull);
    // With the test's copy of the write end closed, an Xvfb that dies early ends the read loop
    // below instead of leaving it blocked.
    close(fds[1]);
    ASSERT_EQ(rc, 0) << "cannot start Xvfb";
    xvfbPid_ = pid;
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not report a display";
    display_ = ":" + number;
}

void HostHarness::start() {
    ASSERT_FALSE(running()) << "the host is already running";
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier
    // reader has to be joined before a new one is stored.
    if (reader_.joinable()) reader_.join();
    int fds[2];
    // Close-on-exec keeps the raw pipe ends out of spawned programs. The copies that spawn() makes
    // on descriptors 1 and 2 do not inherit the flag, so the host can still write.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    exitStatus_.reset();
    {
        // A flag left over from the previous run would make lineContaining give up at once on the
        // new one. The old lines stay, so callers take lineCount() before start() and pass it as
        // `from`.
        std::lock_guard lock(mutex_);
        outputEnded_ = false;
    }
    // These replace inherited values. The homes lie under root_ and outlive a single run, so a
    // restarted host finds what the last one stored; the X11 settings keep it on the test's Xvfb
    // even on a Wayland desktop.
    std::vector<std::string> env = {"DISPLAY=" + display_,
                                    "XDG_STATE_HOME=" + stateHome_.string(),
                                    "XDG_DATA_HOME=" + dataHome_.string(),
                                    "XDG_CACHE_HOME=" + cacheHome_.string(),
                                    "HOME=" + (root_ / "home").string(),
                                    "NO_AT_BRIDGE=1",
                                    "GDK_BACKEND=x11",
                                    "WAYLAND_DISPLAY="};
    if (const char* sandbox = std::getenv("HOST_E2E_DISABLE_SANDBOX"); sandbox && *sandbox == '1')
        env.push_back("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1");
    hostPid_ = spawn({(bundle_ / "gamehost").string()}, env, fds[1], fds[1]);
    // The reader sees the end of the output once every write end is closed, so the test must not
    // keep one.
    close(fds[1]);
    ASSERT_GT(hostPid_, 0) << "cannot start the host";
    reader_ = std::thread([this, fd = fds[0]] { readOutput(fd); });
}

// Runs on the reader thread and owns fd. A read may end in the middle of a line: "ab\ncd" yields
// the line "ab" and keeps "cd" until its newline or the end of the output arrives.
void HostHarness::readOutput(int fd) {
    std::string pending;
    char buf[4096];
    while (true) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        size_t nl;
        // Taken after the blocking read, so a silent host never keeps a waiting test from the
        // lines.
        std::lock_guard lock(mutex_);
        while ((nl = pending.find('\n')) != std::string::npos) {
            lines_.push_back(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
        changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    if (!pending.empty()) lines_.push_back(pending);
    outputEnded_ = true;
    changed_.notify_all();
    close(fd);
}

// True until waitForExit has reaped the process: a host that crashed on its own still counts as
// running until someone calls waitForExit, stop or kill.
bool HostHarness::running() const { return hostPid_ > 0; }

namespace {
// Everything left to read from fd, up to its end or the first error; closes it.
std::string readToEnd(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// A file of /proc/<pid>/, empty once the process has gone: a process of the tree can end at any
// moment, and reading its files then fails (which the standard streams would throw for).
std::string procFile(int pid, const char* name) {
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    return fd < 0 ? std::string() : readToEnd(fd);
}

// For "VmRSS:  1234 kB" stol skips the blanks and stops at the unit, giving 1234. A process that
// has gone, or has no such line, counts as 0.
long rssKiB(int pid) {
    std::istringstream status(procFile(pid, "status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}
}  // namespace

long HostHarness::processRssKiB() const { return running() ? rssKiB(hostPid_) : 0; }

// Maps each parent to its children from one pass over /proc, then adds up the tree from the host
// down. Pages shared between processes are counted once for each of them, so the sum suits
// comparing readings better than measuring real use.
long HostHarness::processTreeRssKiB() const {
    if (!running()) return 0;
    std::map<int, std::vector<int>> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string text = procFile(std::stoi(name), "stat");
        // The program name in parentheses may itself contain blanks and parentheses, so the fields
        // are counted from the last one: "42 (a) b) S 7" gives state S and parent 7.
        auto close = text.rfind(')');
        if (close == std::string::npos || close + 2 > text.size()) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        children[parent].push_back(std::stoi(name));
    }
    long total = 0;
    std::vector<int> todo{hostPid_};
    while (!todo.empty()) {
        int pid = todo.back();
        todo.pop_back();
        for (int child : children[pid]) todo.push_back(child);
        total += rssKiB(pid);
    }
    return total;
}

// On time-out the host is left running and can be waited for again. After an exit the status is
// remembered for later calls until the next start().
std::optional<int> HostHarness::waitForExit(std::chrono::milliseconds timeout) {
    if (!running()) return exitStatus_;
    auto status = waitPid(hostPid_, timeout);
    if (status) {
        hostPid_ = -1;
        exitStatus_ = status;
        // Joining waits for the output to end, so the last lines are in place when this returns.
        // It also waits for any child of the host that still holds the pipe.
        if (reader_.joinable()) reader_.join();
    }
    return status;
}

int HostHarness::stop() {
    if (!running()) return exitStatus_.value_or(-1);
    ::kill(hostPid_, SIGTERM);
    if (auto status = waitForExit(15s)) return *status;
    kill();
    return -1;
}

// Returns after the process is reaped, not merely signalled, so a test can then inspect its files
// or start it again.
void HostHarness::kill() {
    if (!running()) return;
    ::kill(hostPid_, SIGKILL);
    waitForExit(15s);
}

bool HostHarness::waitForLine(const std::string& text, std::chrono::milliseconds timeout, size_t from) {
    return !lineContaining(text, timeout, from).empty();
}

// The condition is checked before any waiting, so a zero timeout searches just the lines already
// collected; the tests use that to show that something was not written.
std::string HostHarness::lineContaining(const std::string& text, std::chrono::milliseconds timeout, size_t from) {
    std::unique_lock lock(mutex_);
    std::string found;
    // A host that has ended writes nothing more: no point waiting out the time.
    changed_.wait_for(lock, timeout, [&] {
        for (size_t i = from; i < lines_.size(); ++i) {
            if (lines_[i].find(text) != std::string::npos) {
                found = lines_[i];
                return true;
            }
        }
        // Nothing more will come once the host (and what it started) has closed its output.
        return outputEnded_;
    });
    return found;
}

std::vector<std::string> HostHarness::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

size_t HostHarness::lineCount() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

// Counts over all runs of this harness, not just the latest start.
size_t HostHarness::countLines(const std::string& text) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

void HostHarness::sendKeys(const std::vector<std::string>& keys) {
    // Keys reach the window in order, each handled before the next: a test waits only for
    // the effect of the last.
    for (const auto& key : keys) runXdotool({"key", "--clearmodifiers", key});
}

void HostHarness::click(int x, int y, int button) {
    runXdotool({"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

void HostHarness::runXdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_t pid = spawn(argv, {"DISPLAY=" + display_}, -1, -1);
    ASSERT_GT(pid, 0) << "cannot run xdotool";
    // A time-out gives an absent status, which differs from 0 and so fails the check below just as
    // an error exit does.
    auto status = waitPid(pid, 10s);
    EXPECT_EQ(status, std::optional<int>(0)) << "xdotool " << arguments.front() << " failed";
}

std::string HostHarness::run(const std::vector<std::string>& command) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    pid_t pid = spawn(command, {"DISPLAY=" + display_}, fds[1], -1);
    close(fds[1]);
    // Read to the end before waiting: a command with more output than the pipe holds would
    // otherwise block on writing and never exit.
    std::string out = readToEnd(fds[0]);
    if (pid > 0) waitPid(pid, 10s);
    return out;
}

// Each attempt overwrites the same NAME.png, so after a time-out the artifacts folder shows the
// last screen seen. The deadline is checked between attempts, so a slow screenshot can run past
// it.
bool HostHarness::waitForScreen(const std::string& name, const std::function<bool(const Screenshot&)>& wanted,
                                std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        Screenshot shot = screenshot(name);
        if (shot.valid() && wanted(shot)) return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

Screenshot HostHarness::screenshot(const std::string& name) {
    fs::path file = artifacts_ / (name + ".png");
    pid_t pid = spawn({"import", "-display", display_, "-window", "root", file.string()}, {}, -1, -1);
    EXPECT_GT(pid, 0) << "cannot run import";
    if (pid > 0) waitPid(pid, 20s);
    return Screenshot::load(file);
}
