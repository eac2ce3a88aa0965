// The host killed while it records the user's answers: what is stored is always whole.
#include "HostHarness.h"
#include "PageResults.h"
#include "StateWrites.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kAppId = "org.example.testgame";
const std::string kAsking = "Notification permission: asking the user";
const std::string kPromptHasTheKeyboard = "Notification permission: the prompt has the keyboard";

std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A stored consent choice: every purpose recorded the same way, as agree-all and disagree-all do.
bool isWholeConsentChoice(const std::string& text) {
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("purposes") || !json["purposes"].is_object()) return false;
    if (json["purposes"].empty()) return false;
    const auto first = json["purposes"].begin().value();
    for (const auto& [id, value] : json["purposes"].items()) {
        if (!value.is_boolean() || value != first) return false;
    }
    return true;
}

// Reads the file over and over on a thread of its own until stopped; remembers the first
// contents that fail the check (or the file missing).
class StateReader {
public:
    StateReader(fs::path file, std::function<bool(const std::string&)> usable)
        : thread_([this, file = std::move(file), usable = std::move(usable)] {
              while (!stopping_) {
                  auto text = readFile(file);
                  ++reads_;
                  if (text && usable(*text)) continue;
                  std::lock_guard lock(mutex_);
                  if (!unusable_) unusable_ = text.value_or("(no file)");
              }
          }) {}
    ~StateReader() { stop(); }
    StateReader(const StateReader&) = delete;
    StateReader& operator=(const StateReader&) = delete;

    // The number of reads made.
    long stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        return reads_;
    }
    std::optional<std::string> unusable() const {
        std::lock_guard lock(mutex_);
        return unusable_;
    }

private:
    std::atomic<bool> stopping_{false};
    std::atomic<long> reads_{0};
    mutable std::mutex mutex_;
    std::optional<std::string> unusable_;
    std::thread thread_;
};

BundleSpec bundleFor(const std::string& page) {
    return {.sampleResources = true, .pages = "hardening", .shellConfig = HostHarness::defaultConfig(page)};
}

}  // namespace

TEST(Faults, KillingTheHostWhileItRecordsConsentLeavesTheOldOrTheNewChoice) {
    // Most kills land in the middle of a write (most of which is the flush to disk). Twenty of
    // them find a write that damages the file one time in six with a chance of 97 %
    // (1 - (5/6)^20). Damage that lasts only microseconds (a file emptied before it is
    // written) is found by the reader instead, which looks at the file thousands of times
    // over the writes of each round, as a start at that instant would find it.
    constexpr int kKillsDuringAWrite = 20;
    constexpr int kWritesReadARound = 50;
    const auto budget = 180s;

    HostHarness host(bundleFor("record.html"));
    const fs::path stored = host.stateHome() / kAppId / "consent-choice.json";
    StateWrites writes(stored);
    const auto started = std::chrono::steady_clock::now();
    int rounds = 0, kills = 0;
    long reads = 0;
    while (kills < kKillsDuringAWrite && std::chrono::steady_clock::now() - started < budget) {
        SCOPED_TRACE("round " + std::to_string(++rounds));
        const auto before = readFile(stored);
        const size_t from = host.lineCount();
        host.start();
        // What the last kill left is what this start goes by.
        const bool agreed = before && nlohmann::json::parse(*before)["purposes"].begin().value() == true;
        EXPECT_EQ(pageResult(host, "stored", 30s, from), nlohmann::json(agreed ? "true" : "false"));
        ASSERT_TRUE(host.waitForLine("first choice recorded", 30s, from));
        {
            StateReader reader(stored, isWholeConsentChoice);
            writes.clear();
            while (writes.ended() < kWritesReadARound && writes.waitForEnd(10s)) {
            }
            ASSERT_GE(writes.ended(), kWritesReadARound) << "the page stopped recording";
            ASSERT_TRUE(writes.waitForBegin(10s));
            host.kill();
            if (writes.interrupted()) ++kills;
            reads += reader.stop();
            ASSERT_EQ(reader.unusable(), std::nullopt) << "a start at that instant would find this";
        }
        auto text = readFile(stored);
        ASSERT_TRUE(text.has_value()) << "no stored choice";
        ASSERT_TRUE(isWholeConsentChoice(*text)) << *text;
        EXPECT_EQ(host.countLines("consent: the stored choice"), 0u);
        EXPECT_EQ(host.countLines("consent: cannot read the stored choice"), 0u);
    }
    EXPECT_GE(kills, kKillsDuringAWrite) << "in " << rounds << " rounds: too few kills landed in a write";
    EXPECT_GT(reads, 1000) << "too few reads to have caught a short-lived damage";
}

TEST(Faults, KillingTheHostAsTheUserAnswersLeavesNoAnswerOrAWholeOne) {
    // Most rounds kill the host as the answer is being written; the file must then be absent
    // or whole. A write that finished before the kill (aimed at now and then) must be honoured
    // by the next start: the question stays closed, and nobody is asked again.
    constexpr int kKillsDuringAWrite = 10;
    constexpr int kAnswersHonoured = 4;
    const auto budget = 180s;

    HostHarness host(bundleFor("answer.html"));
    const fs::path stored = host.stateHome() / kAppId / "notification-authorization";
    StateWrites writes(stored);
    const auto started = std::chrono::steady_clock::now();
    int rounds = 0, kills = 0, honoured = 0;
    while ((kills < kKillsDuringAWrite || honoured < kAnswersHonoured) &&
           std::chrono::steady_clock::now() - started < budget) {
        SCOPED_TRACE("round " + std::to_string(++rounds));
        const auto before = readFile(stored);
        const size_t from = host.lineCount();
        host.start();
        const auto open = pageResult(host, "open", 30s, from);
        if (before) {
            EXPECT_TRUE(*before == "1\n" || *before == "2\n") << *before;
            ASSERT_EQ(open, nlohmann::json("false")) << "the recorded answer was not honoured";
            EXPECT_EQ(pageResult(host, "requested", 30s, from), nlohmann::json("ok"));
            EXPECT_FALSE(host.waitForLine(kAsking, 0s, from)) << "asked again";
            ++honoured;
            host.kill();
            // The question opens again for the next round.
            fs::remove(stored);
            continue;
        }
        ASSERT_EQ(open, nlohmann::json("true"));
        ASSERT_TRUE(host.waitForLine(kPromptHasTheKeyboard, 30s, from));
        const bool allow = rounds % 2 == 1;
        const bool atTheWrite = honoured >= kAnswersHonoured || rounds % 3 != 0;
        writes.clear();
        host.sendKeys({allow ? "Return" : "Escape"});
        ASSERT_TRUE(atTheWrite ? writes.waitForBegin(15s) : writes.waitForEnd(15s)) << "the answer was not written";
        host.kill();
        if (writes.interrupted()) ++kills;
        if (auto text = readFile(stored)) {
            EXPECT_EQ(*text, allow ? "2\n" : "1\n");
        }
    }
    EXPECT_GE(kills, kKillsDuringAWrite) << "in " << rounds << " rounds: too few kills landed in a write";
    EXPECT_GE(honoured, kAnswersHonoured) << "in " << rounds << " rounds";
}
