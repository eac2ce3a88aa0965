// The notification permission as a player meets it: asked from the sample game's buttons,
// answered from the keyboard, and remembered across runs.
#include "HostHarness.h"

#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

const Rgb kPage{0x20, 0x40, 0xc0};    // the test page's background
const Rgb kPrompt{0xf6, 0xf5, 0xf4};  // the prompt window's background
// Without a window manager the prompt sits in the top-left corner; this strip lies below its
// buttons and above nothing but the page.
constexpr int kStripX = 5, kStripY = 122, kStripW = 300, kStripH = 8;

const std::string kDetermined = "REPLY notificationAuthorization.isNotificationDetermined: ok ";
const std::string kRequested = "REPLY notificationAuthorization.requestNotificationAuthorization: ok";
const std::string kAsking = "Notification permission: asking the user";
const std::string kPromptHasTheKeyboard = "Notification permission: the prompt has the keyboard";

// The page asks whether the question is open, asks the question, then asks again.
BundleSpec notificationsBundle() {
    return {.sampleResources = true,
            .pages = "notifications",
            .shellConfig = HostHarness::defaultConfig("notifications.html")};
}

std::string recordedAnswer(const HostHarness& host) {
    std::ifstream in(host.stateHome() / "org.example.testgame" / "notification-authorization");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool promptShows(const Screenshot& shot) { return shot.looksLike(kStripX, kStripY, kStripW, kStripH, kPrompt, 25); }

bool promptAppears(HostHarness& host, const std::string& name) { return host.waitForScreen(name, promptShows); }
// The page itself where the prompt would be: the launch cover gone, and no prompt over the page.
bool pageAppears(HostHarness& host, const std::string& name) {
    return host.waitForScreen(
        name, [](const Screenshot& shot) { return shot.looksLike(kStripX, kStripY, kStripW, kStripH, kPage, 25); });
}

// Runs the page up to its open question and answers it with the key.
void answerTheFirstRun(HostHarness& host, const std::string& key) {
    host.start();
    std::string first = host.lineContaining(kDetermined, 30s);
    ASSERT_TRUE(first.ends_with(kDetermined + "\"true\"")) << "never asked yet: " << first;
    ASSERT_TRUE(host.waitForLine(kPromptHasTheKeyboard, 20s)) << "keys would not reach the prompt";
    ASSERT_TRUE(promptAppears(host, "prompt"));
    EXPECT_EQ(host.countLines(kRequested), 0u) << "the request waits for the user";
    host.sendKeys({key});
    ASSERT_TRUE(host.waitForLine(kRequested, 15s));
}

}  // namespace

struct KeyCase {
    const char* key;
    const char* recorded;  // the status kept in the user's state folder
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.key; }

class PromptKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PromptKeyTest, FirstRequestShowsThePromptAndTheKeyAnswersIt) {
    HostHarness host(notificationsBundle());
    answerTheFirstRun(host, GetParam().key);
    if (HasFatalFailure()) return;

    EXPECT_TRUE(host.waitForLine("STEP done", 15s));
    EXPECT_EQ(host.countLines(kDetermined + "\"false\""), 1u) << "decided, whichever way";
    EXPECT_TRUE(pageAppears(host, "answered")) << "the prompt is gone";
    EXPECT_EQ(host.stop(), 0);
    EXPECT_EQ(recordedAnswer(host), GetParam().recorded);
}

INSTANTIATE_TEST_SUITE_P(Keys, PromptKeyTest, ::testing::Values(KeyCase{"Return", "2\n"}, KeyCase{"Escape", "1\n"}),
                         [](const auto& test) { return std::string(test.param.key); });

TEST(Notifications, AnswerIsKeptAcrossARestartAndNotAskedAgain) {
    HostHarness host(notificationsBundle());
    answerTheFirstRun(host, "Return");
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(host.waitForLine("STEP done", 15s));
    ASSERT_EQ(host.stop(), 0);

    const size_t secondRun = host.lineCount();
    host.start();
    std::string first = host.lineContaining(kDetermined, 30s, secondRun);
    EXPECT_TRUE(first.ends_with(kDetermined + "\"false\"")) << first;
    // With the answer on record the request completes by itself: no prompt, no key.
    EXPECT_TRUE(host.waitForLine(kRequested, 15s, secondRun));
    ASSERT_TRUE(host.waitForLine("STEP done", 15s, secondRun));
    EXPECT_TRUE(pageAppears(host, "second-run")) << "no prompt over the page";
    EXPECT_EQ(host.countLines(kAsking), 1u) << "asked again after the restart";
    size_t falses = 0;
    auto lines = host.lines();
    for (size_t i = secondRun; i < lines.size(); ++i)
        if (lines[i].ends_with(kDetermined + "\"false\"")) ++falses;
    EXPECT_EQ(falses, 2u);
    EXPECT_EQ(host.stop(), 0);
    EXPECT_EQ(recordedAnswer(host), "2\n");
}
