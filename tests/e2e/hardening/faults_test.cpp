// The host killed while it records the user's answers, and started on a state folder it
// cannot write: what is stored is always whole, and the page still gets its replies.
#include "HostHarness.h"
#include "PageResults.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kAppId = "org.example.testgame";

int rounds(const char* variable, int fallback) {
    const char* value = std::getenv(variable);
    return value ? std::atoi(value) : fallback;
}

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

BundleSpec bundleFor(const std::string& page) {
    return {.sampleResources = true, .pages = "hardening", .shellConfig = HostHarness::defaultConfig(page)};
}

}  // namespace

TEST(Faults, KillingTheHostWhileItRecordsConsentLeavesTheOldOrTheNewChoice) {
    HostHarness host(bundleFor("record.html"));
    const fs::path stored = host.stateHome() / kAppId / "consent-choice.json";
    std::mt19937 random(20261218);
    const int total = rounds("HOST_FAULT_ROUNDS", 150);
    for (int round = 0; round < total; ++round) {
        const size_t from = host.lineCount();
        host.start();
        ASSERT_TRUE(host.waitForLine("first choice recorded", 30s, from)) << "round " << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
        host.kill();
        auto text = readFile(stored);
        ASSERT_TRUE(text.has_value()) << "round " << round << ": no stored choice";
        ASSERT_TRUE(isWholeConsentChoice(*text)) << "round " << round << ": " << *text;
        EXPECT_EQ(host.countLines("consent: the stored choice"), 0u) << "round " << round;
        EXPECT_EQ(host.countLines("consent: cannot read the stored choice"), 0u) << "round " << round;
    }
}

TEST(Faults, KillingTheHostAsTheUserAnswersLeavesNoAnswerOrAWholeOne) {
    HostHarness host(bundleFor("ask.html"));
    const fs::path stored = host.stateHome() / kAppId / "notification-authorization";
    std::mt19937 random(1218);
    const int total = rounds("HOST_FAULT_PROMPT_ROUNDS", 20);
    for (int round = 0; round < total; ++round) {
        fs::remove(stored);
        const size_t from = host.lineCount();
        host.start();
        ASSERT_TRUE(host.waitForLine("Notification permission: asking the user", 30s, from)) << "round " << round;
        std::this_thread::sleep_for(300ms);  // until the prompt has the keyboard
        host.sendKeys({"Return"});
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
        host.kill();
        auto text = readFile(stored);
        if (text) {
            EXPECT_EQ(*text, "2\n") << "round " << round;
        }
    }
    // The last answer that reached the disk is honoured at the next start: no prompt, "false".
    EXPECT_EQ(host.countLines("holds no permission status"), 0u);
}

// Starts the page that asks both plugins, answers the prompt, and checks that every reply came
// and that both stores said they could not write.
void expectRepliesDespiteAStateFolderThatTakesNoWrites(HostHarness& host) {
    host.start();
    ASSERT_TRUE(host.waitForLine("Notification permission: asking the user", 30s));
    std::this_thread::sleep_for(300ms);  // until the prompt has the keyboard
    host.sendKeys({"Return"});
    EXPECT_EQ(pageResult(host, "request"), "ok");
    EXPECT_EQ(pageResult(host, "consent"), "true");
    EXPECT_TRUE(host.waitForLine("cannot record the answer", 5s));
    EXPECT_TRUE(host.waitForLine("consent: cannot store the choice", 5s));
    EXPECT_NE(host.lineContaining("cannot store the choice", 1s).find((host.stateHome() / kAppId).string()),
              std::string::npos);
    EXPECT_TRUE(host.running());
}

TEST(Faults, AStateFolderThatCannotBeWrittenIsSaidAndRepliesStillCome) {
    HostHarness host(bundleFor("ask.html"));
    // A file where the application's state folder should be: no write can succeed.
    std::ofstream(host.stateHome() / kAppId) << "not a folder";
    expectRepliesDespiteAStateFolderThatTakesNoWrites(host);
}

TEST(Faults, AFullStateFolderIsSaidAndRepliesStillCome) {
    HostHarness host(bundleFor("ask.html"));
    if (mount("tmpfs", host.stateHome().c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    {
        std::ofstream filler(host.stateHome() / "filler", std::ios::binary);
        std::string block(4096, 'x');
        for (int i = 0; i < 16 && filler; ++i) filler << block;
    }
    fs::create_directories(host.stateHome() / kAppId);
    expectRepliesDespiteAStateFolderThatTakesNoWrites(host);
    host.stop();
    umount2(host.stateHome().c_str(), MNT_DETACH);
}
