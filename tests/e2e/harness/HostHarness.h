#pragma once

#include "Screenshot.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// What goes into a test bundle: the host's executable, then the sample game's resources (when
// asked), then a folder of test pages copied into www/, then single files, then shell.json.
struct BundleSpec {
    bool sampleResources = false;              // start from the sample game's resources/
    std::string pages;                         // a folder under tests/e2e/pages/, copied into www/
    std::map<std::string, std::string> files;  // path in the bundle -> contents
    nlohmann::json shellConfig;                // written as shell.json when not null
    std::string executable;                    // a host build of the tests' own; the real host when empty
};

// The virtual display's screen; the host's window takes the whole of it.
struct ScreenSize {
    int width = 1280;
    int height = 800;
};
inline void PrintTo(const ScreenSize& screen, std::ostream* os) { *os << screen.width << "x" << screen.height; }

// Runs the real host in a bundle of its own, on a virtual display of its own, with state, data
// and cache homes of its own, and collects everything it writes (log and page console lines).
class HostHarness {
public:
    explicit HostHarness(const BundleSpec& spec, ScreenSize screen = {});
    ~HostHarness();
    HostHarness(const HostHarness&) = delete;
    HostHarness& operator=(const HostHarness&) = delete;

    // A shell.json with the given start page and preferences, console logging on, and the two
    // plugins of the application mapped under their class names.
    static nlohmann::json defaultConfig(const std::string& startPage = "index.html");

    void start();
    // SIGTERM, then the exit status (or -1 when it had to be killed).
    int stop();
    // Kills the host with SIGKILL at once.
    void kill();
    // The exit status once the host has ended on its own; absent on time-out.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool running() const;
    // Resident memory of the host and every process it started (the engine's), in KiB.
    long processTreeRssKiB() const;
    // Resident memory of the host's own process, in KiB.
    long processRssKiB() const;

    // Waits for a line containing the text that was written after `from` (an index into lines());
    // gives up early once the host's output has ended.
    bool waitForLine(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20),
                     size_t from = 0);
    // The first line containing the text, waited for; empty on time-out.
    std::string lineContaining(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20),
                               size_t from = 0);
    std::vector<std::string> lines() const;
    size_t lineCount() const;
    size_t countLines(const std::string& text) const;

    // Keys as xdotool names them ("Return", "Escape", "Tab", "space"), sent to the focused window
    // one after another; returns once the display has them, not once the host has acted.
    void sendKeys(const std::vector<std::string>& keys);
    // What a command run against the test's display prints on its standard output.
    std::string run(const std::vector<std::string>& command);
    // A click of a mouse button (1 the primary, 3 the secondary) at a point of the display.
    void click(int x, int y, int button = 1);
    // A screenshot of the whole display, saved under the test's artifacts folder as NAME.png.
    Screenshot screenshot(const std::string& name);
    // Takes screenshots until one shows what is wanted; false when the time runs out first.
    bool waitForScreen(const std::string& name, const std::function<bool(const Screenshot&)>& wanted,
                       std::chrono::milliseconds timeout = std::chrono::seconds(15));

    const std::filesystem::path& bundleDir() const { return bundle_; }
    const std::filesystem::path& stateHome() const { return stateHome_; }
    const std::filesystem::path& dataHome() const { return dataHome_; }
    const std::filesystem::path& cacheHome() const { return cacheHome_; }
    std::string display() const { return display_; }

private:
    void startDisplay(ScreenSize screen);
    void runXdotool(const std::vector<std::string>& arguments);
    void readOutput(int fd);

    std::filesystem::path root_;
    std::filesystem::path bundle_;
    std::filesystem::path stateHome_;
    std::filesystem::path dataHome_;
    std::filesystem::path cacheHome_;
    std::filesystem::path artifacts_;
    int xvfbPid_ = -1;
    std::string display_;
    int hostPid_ = -1;
    std::optional<int> exitStatus_;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool outputEnded_ = false;  // the host, and everything it started, closed its output
};
