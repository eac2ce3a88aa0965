/*
 * Drives a real ConsentClient through its start, its stored choice and its screens, with a fake in
 * place of the screens and a temporary directory for the choice file. The fixture builds each
 * client from JSON text, and clients made in the same test share one choice path and one fake,
 * which is how a restart is played. Readiness arrives on the client's own thread, so tests wait
 * for it with a ten second limit, while screen work asked for on another thread arrives when the
 * test pumps the main loop. The tests of configuration parsing and loading need no client.
 */
#include "LogCapture.h"
#include "MainLoop.h"
#include "TempDir.h"
#include "consent/ConsentChoiceStore.h"
#include "consent/ConsentClient.h"
#include "foundation/NSException.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <condition_variable>
#include <csignal>
#include <future>
#include <map>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json = nlohmann::json;

namespace {

// The three purposes differ in their description: one is given, one is left out and one is empty.
// Tests index into this list and count on its order and its length.
const char* const kConfig = R"({
  "notice": {"title": "Your privacy", "text": "We would like to ask you."},
  "purposes": [
    {"id": "select_personalized_ads", "name": "Personalised ads", "description": "Ads that suit you."},
    {"id": "measure_ad_performance", "name": "Ad measurement"},
    {"id": "game_analytics", "name": "Game analytics", "description": ""}
  ]
})";

// Must name the same identifiers as kConfig, because tests compare it with what a client reports
// after agreeing to all.
const std::set<std::string> kAllPurposes = {"select_personalized_ads", "measure_ad_performance", "game_analytics"};

// Records what the client asked its screens to do; everything happens on the main thread.
class FakeConsentUi : public ConsentUi {
public:
    // One showNotice call as it arrived. The actions are kept so that a test can press a button
    // later by calling one of them.
    struct Notice {
        std::shared_ptr<UIViewController> container;
        ConsentNoticeContent content;
        ConsentNoticeActions actions;
        std::thread::id thread;
    };
    // One showPreferences call as it arrived. Calling onChoice with a decision for each identifier
    // plays the user saving the switches.
    struct Preferences {
        std::shared_ptr<UIViewController> controller;
        std::string title;
        std::vector<ConsentPurposeItem> purposes;
        ConsentChoiceHandler onChoice;
    };

    void showNotice(const std::shared_ptr<UIViewController>& container, const ConsentNoticeContent& content,
                    ConsentNoticeActions actions) override {
        // Overwrites any earlier record, so a test sees the latest request and not how many there
        // were.
        notice = Notice{container, content, std::move(actions), std::this_thread::get_id()};
    }
    // An empty optional means that no notice is on the screen. The reset also destroys the stored
    // actions, which matters when one of them is what led here.
    void hideNotice() override { notice.reset(); }
    void showPreferences(const std::shared_ptr<UIViewController>& controller, const std::string& title,
                         const std::vector<ConsentPurposeItem>& purposes, ConsentChoiceHandler onChoice) override {
        preferences = Preferences{controller, title, purposes, std::move(onChoice)};
    }
    void hidePreferences() override { preferences.reset(); }

    // These fields have no lock. Tests read them on the main thread, so the client has to call the
    // fake there as well.
    std::optional<Notice> notice;
    std::optional<Preferences> preferences;
};

// Counts the runs of named callbacks and the threads they ran on.
class CallbackProbe {
public:
    // The returned function holds a bare pointer to the probe, so the probe must outlive a client
    // that may still run it. The tests declare the probe before the client, which destroys the
    // client's pointer first.
    std::function<void()> callback(const std::string& name) {
        return [this, name] {
            std::lock_guard lock(mutex_);
            // One entry is added per run, so the length of the list is the number of runs.
            runs_[name].push_back(std::this_thread::get_id());
            changed_.notify_all();
        };
    }
    // Returns true at once if the callback has already run, since the condition is checked before
    // waiting, and false when ten seconds pass without it.
    bool waitFor(const std::string& name) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return runs_.count(name) != 0; });
    }
    // Hands out a copy made under the lock, so the caller can look at it while callbacks go on. It
    // uses find because operator[] would insert an empty entry, and waitFor takes the mere
    // presence of a name as proof of a run.
    std::vector<std::thread::id> runs(const std::string& name) {
        std::lock_guard lock(mutex_);
        auto it = runs_.find(name);
        return it == runs_.end() ? std::vector<std::thread::id>{} : it->second;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::vector<std::thread::id>> runs_;
};

// An absent value and a JSON null are different inputs: std::nullopt leaves the field unset, while
// nullptr turns into a JSON value that is present and null.
ConsentInitParams params(std::optional<json> apiKey, std::optional<json> noticeId) {
    ConsentInitParams p;
    p.apiKey = std::move(apiKey);
    p.noticeId = std::move(noticeId);
    return p;
}

// The aliases further down reuse this fixture under other names, so that readiness, choices and
// screens are reported as separate suites.
class ConsentClientTest : public ::testing::Test {
protected:
    // Parses configText anew on each call, so a test can change the configuration between two
    // clients. The choice path and the fake stay the same, so a later client finds what an earlier
    // one stored.
    std::shared_ptr<ConsentClient> makeClient() {
        auto config = ConsentConfig::parse(configText, "consent.json");
        EXPECT_TRUE(config) << config.message();
        return std::make_shared<ConsentClient>(ConsentClient::Options{*config, choicePath, ui});
    }

    // Starts the client and waits for its ready callback; false when it never came.
    static bool startAndWait(ConsentClient& client) {
        // The callback shares ownership of the promise, because the wait can give up while the
        // client still holds the callback; a promise on this stack would be gone by the time it
        // ran. A second run would make set_value throw.
        auto ready = std::make_shared<std::promise<void>>();
        auto future = ready->get_future();
        client.onReady([ready] { ready->set_value(); });
        client.initializeSdk(params("service-key", "notice-id"));
        return future.wait_for(10s) == std::future_status::ready;
    }

    // A client that never became ready fails the test but is still returned, so the checks that
    // follow run and may fail too.
    std::shared_ptr<ConsentClient> readyClient() {
        auto client = makeClient();
        EXPECT_TRUE(startAndWait(*client)) << "the client never became ready";
        return client;
    }

    // Members are initialised in the order they are declared, and choicePath is built from dir, so
    // dir has to stay above it.
    TempDir dir;
    std::string configText = kConfig;
    fs::path choicePath = dir.path() / "state" / "consent-choice.json";
    std::shared_ptr<FakeConsentUi> ui = std::make_shared<FakeConsentUi>();
};

// --- readiness ----------------------------------------------------------------------------------

using ConsentReadinessTest = ConsentClientTest;

// Registers callbacks at three moments: before the start, after readiness and after a second
// start.
TEST_F(ConsentReadinessTest, RunsEveryCallbackOnceOnTheClientsOwnThread) {
    const auto mainThread = std::this_thread::get_id();
    CallbackProbe probe;
    auto client = makeClient();

    client->onReady(probe.callback("before start"));
    EXPECT_TRUE(probe.runs("before start").empty()) << "not started, so not ready";
    // A client that was not started still answers: nothing is enabled and the user has yet to be
    // asked.
    EXPECT_TRUE(client->enabledPurposeIds().empty());
    EXPECT_TRUE(client->shouldCollectUserStatus());

    client->initializeSdk(params("service-key", "notice-id"));
    ASSERT_TRUE(probe.waitFor("before start"));
    client->onReady(probe.callback("after ready"));
    ASSERT_TRUE(probe.waitFor("after ready"));

    // A second start changes nothing; the client runs its work in order, so once the last
    // callback has run, any repeated run of an earlier one would have happened already.
    client->initializeSdk(params("service-key", "notice-id"));
    client->onReady(probe.callback("last"));
    ASSERT_TRUE(probe.waitFor("last"));

    for (const char* name : {"before start", "after ready", "last"}) {
        SCOPED_TRACE(name);
        auto runs = probe.runs(name);
        // One entry means that neither the first start nor the repeated one ran the callback
        // again. The assertion also guards the index below.
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NE(runs[0], mainThread);
    }
}

TEST_F(ConsentReadinessTest, RefusesToStartWithoutAKeyAndANoticeThatAreNonEmptyTexts) {
    // The first four rows vary the key beside a good notice and the last four vary the notice
    // beside a good key, so each refusal has a single cause.
    const std::vector<std::pair<std::optional<json>, std::optional<json>>> cases = {
        {std::nullopt, "notice-id"},
        {"", "notice-id"},
        {42, "notice-id"},
        {nullptr, "notice-id"},
        {"service-key", std::nullopt},
        {"service-key", ""},
        {"service-key", json::array()},
        {"service-key", json::object()},
    };
    auto client = makeClient();
    for (const auto& [key, notice] : cases) {
        SCOPED_TRACE((key ? key->dump() : "absent") + " / " + (notice ? notice->dump() : "absent"));
        // The refusal is thrown to the caller from initializeSdk itself; it is not reported later
        // on the client's thread.
        EXPECT_THROW(client->initializeSdk(params(key, notice)), NSException);
    }
    // None of the refused starts counts as a start: a proper one still goes ahead.
    EXPECT_TRUE(startAndWait(*client));
}

TEST_F(ConsentReadinessTest, WithoutAConfigurationTheClientNeverBecomesReadyAndRecordsNothing) {
    LogCapture log;
    CallbackProbe probe;
    // The missing configuration is the only difference from the clients that makeClient builds;
    // path, screens and start parameters are the usual ones.
    auto client = std::make_shared<ConsentClient>(ConsentClient::Options{std::nullopt, choicePath, ui});
    client->onReady(probe.callback("ready"));
    client->initializeSdk(params("service-key", "notice-id"));
    EXPECT_TRUE(log.containsText("the bundle has no consent configuration"));
    client->agreeToAll();
    // Work on the client's thread would have run by now; nothing was posted.
    std::this_thread::sleep_for(100ms);
    // The agreement made above leaves no trace: no purpose is enabled, the user still has to be
    // asked and no file appears.
    EXPECT_TRUE(probe.runs("ready").empty());
    EXPECT_TRUE(client->shouldCollectUserStatus());
    EXPECT_TRUE(client->enabledPurposeIds().empty());
    EXPECT_FALSE(fs::exists(choicePath));
}

TEST(ConsentConfigTest, AcceptsOnlyANoticeItCanShowAndPurposesItCanName) {
    auto config = ConsentConfig::parse(kConfig, "consent.json");
    ASSERT_TRUE(config) << config.message();
    EXPECT_EQ(config->noticeTitle, "Your privacy");
    ASSERT_EQ(config->purposes.size(), 3u);
    EXPECT_EQ(config->purposes[1].id, "measure_ad_performance");
    EXPECT_EQ(config->purposes[1].description, "") << "a description may be left out";

    // Builds a configuration with the given number of purposes, named p0, p1 and so on. The
    // identifiers differ, so nothing but their number can lead to a refusal.
    auto purposes = [](size_t count) {
        json list = json::array();
        for (size_t i = 0; i < count; ++i) list.push_back({{"id", "p" + std::to_string(i)}, {"name", "P"}});
        return json{{"notice", {{"title", "T"}, {"text", "x"}}}, {"purposes", list}}.dump();
    };
    // Builds a configuration whose notice text has the given number of one-byte characters. Its
    // list of purposes is empty, which is accepted.
    auto withText = [](size_t length) {
        return json{{"notice", {{"title", "T"}, {"text", std::string(length, 'x')}}}, {"purposes", json::array()}}
            .dump();
    };
    // Both bounds are inclusive: exactly kMaxPurposes purposes and exactly kMaxTextLength
    // characters pass, and the table below refuses one more of either.
    EXPECT_TRUE(ConsentConfig::parse(purposes(ConsentConfig::kMaxPurposes), "consent.json"));
    EXPECT_TRUE(ConsentConfig::parse(withText(ConsentConfig::kMaxTextLength), "consent.json"));
    // Characters count, not bytes: a notice of accented letters as long as the bound passes.
    std::string accented;
    // This letter takes two bytes in UTF-8, so the finished text has twice kMaxTextLength bytes,
    // and a check that counted bytes would refuse it.
    for (size_t i = 0; i < ConsentConfig::kMaxTextLength; ++i) accented += "\u00e9";
    EXPECT_TRUE(ConsentConfig::parse(
        json{{"notice", {{"title", "T"}, {"text", accented}}}, {"purposes", json::array()}}.dump(), "consent.json"));

    // Each row holds a name, a text to refuse and a piece the message must contain. The messages
    // give the path to the faulty spot with indexes from zero: when two purposes share the
    // identifier a, the second one is blamed, as purposes[1].id.
    const std::vector<std::tuple<const char*, std::string, const char*>> refused = {
        {"not JSON", "{notice", "not valid JSON at line 1, column"},
        {"not UTF-8", "{\"notice\": {\"title\": \"\xff\", \"text\": \"x\"}, \"purposes\": []}", "not valid JSON"},
        {"not an object", "[]", "top level"},
        {"no notice", R"({"purposes": []})", "key \"notice\""},
        {"a notice that is not an object", R"({"notice": "hi", "purposes": []})", "key \"notice\""},
        {"a notice without text", R"({"notice": {"title": "T"}, "purposes": []})", "key \"notice.text\""},
        {"an empty title", R"({"notice": {"title": "", "text": "x"}, "purposes": []})", "key \"notice.title\""},
        {"an unknown key", R"({"notice": {"title": "T", "text": "x"}, "purposes": [], "colour": 1})",
         "key \"colour\": unknown key"},
        {"an unknown notice key", R"({"notice": {"title": "T", "text": "x", "body": "y"}, "purposes": []})",
         "key \"notice.body\": unknown key"},
        {"no purposes", R"({"notice": {"title": "T", "text": "x"}})", "key \"purposes\""},
        {"purposes that are not a list", R"({"notice": {"title": "T", "text": "x"}, "purposes": {}})",
         "key \"purposes\""},
        {"a purpose that is not an object", R"({"notice": {"title": "T", "text": "x"}, "purposes": ["a"]})",
         "key \"purposes[0]\""},
        {"a purpose without a name", R"({"notice": {"title": "T", "text": "x"}, "purposes": [{"id": "a"}]})",
         "key \"purposes[0].name\""},
        {"an empty identifier", R"({"notice": {"title": "T", "text": "x"}, "purposes": [{"id": "", "name": "A"}]})",
         "key \"purposes[0].id\""},
        {"an identifier twice",
         R"({"notice": {"title": "T", "text": "x"}, "purposes": [{"id": "a", "name": "A"}, {"id": "a", "name": "B"}]})",
         "key \"purposes[1].id\": \"a\" is listed twice"},
        {"a description that is not a text",
         R"({"notice": {"title": "T", "text": "x"}, "purposes": [{"id": "a", "name": "A", "description": 3}]})",
         "key \"purposes[0].description\""},
        {"an unknown purpose key",
         R"({"notice": {"title": "T", "text": "x"}, "purposes": [{"id": "a", "name": "A", "enabled": true}]})",
         "key \"purposes[0].enabled\": unknown key"},
        {"too many purposes", purposes(ConsentConfig::kMaxPurposes + 1), "key \"purposes\": more than"},
        {"a notice text over the bound", withText(ConsentConfig::kMaxTextLength + 1),
         "key \"notice.text\": longer than"},
    };
    for (const auto& [name, text, mustSay] : refused) {
        SCOPED_TRACE(name);
        auto parsed = ConsentConfig::parse(text, "/bundle/consent.json");
        ASSERT_FALSE(parsed);
        // Searching backwards from position 0 can match only at the very start, so this demands
        // that the message begins with the file name handed to parse.
        EXPECT_EQ(parsed.message().rfind("/bundle/consent.json: ", 0), 0u) << parsed.message();
        EXPECT_NE(parsed.message().find(mustSay), std::string::npos) << parsed.message();
    }
}

TEST(ConsentConfigTest, AFileThatIsNotThereOrNotAFileIsNamedAtOnce) {
    TempDir dir;
    fs::create_directories(dir.path() / "folder");
    // An ordinary blocking open of a fifo for reading waits until a writer appears, and none ever
    // does here. The loader therefore has to turn the fifo down without waiting on it.
    ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    for (const char* name : {"missing", "folder", "fifo"}) {
        SCOPED_TRACE(name);
        // The steady clock is not moved by changes to the system time, so the measured span is
        // real.
        const auto started = std::chrono::steady_clock::now();
        auto loaded = ConsentConfig::load(dir.path() / name);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.message().rfind((dir.path() / name).string() + ": cannot be read", 0), 0u) << loaded.message();
    }
}

// --- the recorded choice ------------------------------------------------------------------------

using ConsentChoiceTest = ConsentClientTest;

TEST_F(ConsentChoiceTest, ChoiceIsRecordedAtOnceAndSurvivesARestart) {
    struct Case {
        const char* name;
        // Points to a method of the ConsentSdk interface, which lets one loop body record either
        // answer on the client.
        void (ConsentSdk::*record)();
        std::set<std::string> enabled;
    };
    const Case cases[] = {
        {"agree to all", &ConsentSdk::agreeToAll, kAllPurposes},
        {"disagree to all", &ConsentSdk::disagreeToAll, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the choice saved by the previous case would already settle the question
        // and the first assertion on the new client would fail. Removing a file that does not
        // exist is no error.
        fs::remove(choicePath);
        {
            // The block ends the first client's use before the second is made, so the second has
            // only the file to learn the choice from.
            auto client = readyClient();
            ASSERT_TRUE(client->shouldCollectUserStatus());
            (client.get()->*c.record)();
            EXPECT_EQ(client->enabledPurposeIds(), c.enabled);
            // After a refusal the set of enabled purposes is empty, just as it was before any
            // answer. This flag is what tells a user who said no from one who was never asked.
            EXPECT_FALSE(client->shouldCollectUserStatus());
        }
        auto restarted = readyClient();
        EXPECT_EQ(restarted->enabledPurposeIds(), c.enabled);
        EXPECT_FALSE(restarted->shouldCollectUserStatus());
    }
}

TEST_F(ConsentChoiceTest, APurposeAddedToTheConfigurationAsksAgain) {
    // The client is a temporary that is gone at the end of this statement, which is enough because
    // the choice is stored before agreeToAll returns.
    readyClient()->agreeToAll();

    auto config = json::parse(kConfig);
    config["purposes"].push_back({{"id", "share_location"}, {"name", "Location"}});
    configText = config.dump();

    auto client = readyClient();
    // Decisions are stored for three of the four purposes, and one without an answer is enough to
    // ask again.
    EXPECT_TRUE(client->shouldCollectUserStatus());
    // What was agreed stays agreed; the new purpose waits for its answer.
    EXPECT_EQ(client->enabledPurposeIds(), kAllPurposes);
    // A refusal settles the question as well as an agreement does, because the new purpose then
    // has a decision too.
    client->disagreeToAll();
    EXPECT_FALSE(client->shouldCollectUserStatus());
}

TEST_F(ConsentChoiceTest, AChoiceMadeBeforeTheClientIsReadyIsKeptAndOutlivesTheOlderStoredOne) {
    // Stores the opposite of the choice made next, so the outcome shows which one won: an empty
    // set for the stored choice, all three purposes for the new one.
    readyClient()->disagreeToAll();

    struct Case {
        const char* name;
        bool startFirst;  // the choice follows the start at once, while the stored one may be read
    };
    for (const Case c : {Case{"before the start", false}, Case{"right after the start", true}}) {
        SCOPED_TRACE(c.name);
        auto client = makeClient();
        if (c.startFirst) client->initializeSdk(params("service-key", "notice-id"));
        client->agreeToAll();
        EXPECT_EQ(client->enabledPurposeIds(), kAllPurposes) << "the answers reflect the choice at once";
        EXPECT_FALSE(client->shouldCollectUserStatus());
        // Reads the file through a separate store right after the call, which shows that the
        // choice is on disk without waiting for readiness.
        EXPECT_EQ(ConsentChoiceStore(choicePath).load()->size(), kAllPurposes.size());
        EXPECT_TRUE(ConsentChoiceStore(choicePath).load()->at("select_personalized_ads"));

        if (!c.startFirst) client->initializeSdk(params("service-key", "notice-id"));
        auto ready = std::make_shared<std::promise<void>>();
        auto future = ready->get_future();
        client->onReady([ready] { ready->set_value(); });
        // The older choice may be read while the client starts, so only after readiness can the
        // next check rule out that it came in late and took over.
        ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(client->enabledPurposeIds(), kAllPurposes) << "the older stored choice did not replace it";

        auto restarted = readyClient();
        EXPECT_EQ(restarted->enabledPurposeIds(), kAllPurposes);
        // Puts a refusal back on disk, so that the second round starts from the same stored choice
        // as the first.
        restarted->disagreeToAll();
    }
}

TEST_F(ConsentChoiceTest, DamagedStateFileCountsAsNoChoiceAndIsReplacedByTheNextOne) {
    // Starts from properly encoded contents, so the truncated row below is a good file cut in half
    // and not merely invented text.
    const std::string valid = ConsentChoiceStore::encode(
        {{"select_personalized_ads", true}, {"measure_ad_performance", true}, {"game_analytics", true}});
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // would be read as part of it. The data contains a zero byte, so its length below comes from
    // sizeof, less the closing zero, and not from a search for the end of the string.
    static const char kBinary[] =
        "\x7f"
        "ELF\0\xff\xfe garbage";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"cut after the opening brace", "{"},
        {"not JSON", std::string(kBinary, sizeof kBinary - 1)},
        {"a list", "[true, true]"},
        {"a decision that is not yes or no", R"({"version": 1, "purposes": {"select_personalized_ads": "yes"}})"},
        {"an unknown format version", R"({"version": 7, "purposes": {"select_personalized_ads": true}})"},
        {"no purposes", R"({"version": 1})"},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        // Replaces the good file that the previous case left behind, so every case begins with its
        // own damaged contents.
        dir.write("state/consent-choice.json", contents);
        LogCapture log;
        // A damaged file does not stop the start: the client must still become ready.
        auto client = readyClient();
        EXPECT_TRUE(client->enabledPurposeIds().empty());
        EXPECT_TRUE(client->shouldCollectUserStatus());
        EXPECT_TRUE(log.containsText(choicePath.string())) << "the damaged file is logged";

        client->agreeToAll();
        // Loading through a new store shows that the damaged contents were replaced by a file with
        // all three decisions, and not just covered up in the client's memory.
        auto stored = ConsentChoiceStore(choicePath).load();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->size(), kAllPurposes.size());
    }
}

TEST_F(ConsentChoiceTest, KillDuringRepeatedWritesLeavesAReadableChoice) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        fs::remove(choicePath);
        // Only the calling thread lives on in a forked child. The client is therefore made after
        // the fork, inside the child, so that its thread exists there.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A client recording one choice after the other until it is killed.
            auto client = makeClient();
            // Leaves without running the destructors and exit handlers copied from the parent,
            // which would otherwise act a second time. The parent then sees no file and reports
            // that nothing was written.
            if (!startAndWait(*client)) _exit(3);
            for (unsigned i = 0;; ++i) {
                // Refusals and agreements take turns, starting with a refusal, so a file put
                // together from two writes would hold both yes and no.
                if (i % 2)
                    client->agreeToAll();
                else
                    client->disagreeToAll();
            }
        }
        // Waits for the first file and not for a fixed time, since a child killed before its first
        // write would prove nothing.
        bool written = pumpMainLoopUntil([&] { return fs::exists(choicePath); });
        // Let the writes run on for a while, at a different point each round.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 17 * round));
        // SIGKILL cannot be caught, so the child has no chance to finish a write. The pauses
        // before it are 3, 20, 37 and 54 milliseconds over the four rounds.
        kill(child, SIGKILL);
        int status = 0;
        // The child is collected before the result is judged, so a failed assertion below does not
        // leave it behind.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(written) << "the child never wrote a choice";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";

        auto stored = ConsentChoiceStore(choicePath).load();
        ASSERT_TRUE(stored.has_value()) << "the file left behind is not a whole choice";
        ASSERT_EQ(stored->size(), kAllPurposes.size());
        // The size was asserted above, so a first entry exists. Every other decision must equal
        // it, because the child only ever answered for all purposes at once.
        bool first = stored->begin()->second;
        for (const auto& [id, enabled] : *stored) EXPECT_EQ(enabled, first) << id << ": a mix of two choices";
    }
    // Beyond the store, a whole client must accept the file left by the last kill and find every
    // purpose answered.
    EXPECT_FALSE(readyClient()->shouldCollectUserStatus());
}

// --- the screens --------------------------------------------------------------------------------

using ConsentScreensTest = ConsentClientTest;

TEST_F(ConsentScreensTest, NoticeShowsInTheContainerAndItsAnswerIsRecordedAndClosesIt) {
    struct Case {
        const char* button;
        // Points to a data member of ConsentNoticeActions, so each row picks which stored function
        // plays the button.
        std::function<void()> ConsentNoticeActions::*action;
        std::set<std::string> enabled;
    };
    const Case cases[] = {
        {"Agree and close", &ConsentNoticeActions::agree, kAllPurposes},
        {"Disagree and close", &ConsentNoticeActions::disagree, {}},
    };
    // The test owns the container for all cases, because the client alone would not keep it alive.
    auto container = std::make_shared<UIViewController>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        fs::remove(choicePath);
        auto client = readyClient();
        client->setUiContainer(container);
        client->presentNotice();
        // The request came from the main thread, so the screen is already up when presentNotice
        // returns and no pumping is needed.
        ASSERT_TRUE(ui->notice.has_value());
        EXPECT_EQ(ui->notice->container, container);
        EXPECT_EQ(ui->notice->content.title, "Your privacy");
        EXPECT_EQ(ui->notice->content.text, "We would like to ask you.");

        // Works on a copy, because the answer closes the notice, which destroys the stored
        // actions; calling the stored one directly would destroy the function while it runs.
        auto answer = ui->notice->actions.*c.action;
        answer();
        EXPECT_FALSE(ui->notice.has_value());
        EXPECT_EQ(client->enabledPurposeIds(), c.enabled);
        EXPECT_FALSE(client->shouldCollectUserStatus());
        EXPECT_TRUE(fs::exists(choicePath));
    }
}

TEST_F(ConsentScreensTest, LearnMoreOpensThePreferencesWhoseChoiceClosesBothScreens) {
    auto container = std::make_shared<UIViewController>();
    auto client = readyClient();
    client->setUiContainer(container);
    client->presentNotice();
    ASSERT_TRUE(ui->notice.has_value());
    auto learnMore = ui->notice->actions.learnMore;
    learnMore();

    ASSERT_TRUE(ui->preferences.has_value());
    // Learn more names no controller, so the preferences open over the container that was set for
    // the notice.
    EXPECT_EQ(ui->preferences->controller, container);
    ASSERT_EQ(ui->preferences->purposes.size(), 3u);
    EXPECT_EQ(ui->preferences->purposes[0].id, "select_personalized_ads");
    EXPECT_EQ(ui->preferences->purposes[0].name, "Personalised ads");
    EXPECT_EQ(ui->preferences->purposes[0].description, "Ads that suit you.");
    // Nothing has been recorded yet, so each switch starts out as off.
    for (const auto& purpose : ui->preferences->purposes) EXPECT_FALSE(purpose.enabled) << purpose.id;

    // The screen's switches, with a stray identifier the configuration does not know.
    auto save = ui->preferences->onChoice;
    // Answers two of the three configured purposes and leaves out measure_ad_performance. The
    // omission is stored as a refusal, so the user is not asked again, and the stray identifier
    // does not turn up among the enabled ones.
    save({{"select_personalized_ads", true}, {"game_analytics", false}, {"not_configured", true}});
    EXPECT_FALSE(ui->preferences.has_value());
    EXPECT_FALSE(ui->notice.has_value());
    EXPECT_EQ(client->enabledPurposeIds(), std::set<std::string>{"select_personalized_ads"});
    EXPECT_FALSE(client->shouldCollectUserStatus()) << "every purpose got a decision";
}

TEST_F(ConsentScreensTest, PreferencesOpenWithTheRecordedChoiceAndWithoutAController) {
    auto client = readyClient();
    client->agreeToAll();
    client->presentPreferences(nullptr, 0);
    ASSERT_TRUE(ui->preferences.has_value());
    // The null controller reaches the screens unchanged, and it does not keep the preferences from
    // opening.
    EXPECT_EQ(ui->preferences->controller, nullptr);
    for (const auto& purpose : ui->preferences->purposes) EXPECT_TRUE(purpose.enabled) << purpose.id;
}

TEST_F(ConsentScreensTest, ScreensNeedAReadyClientAndALiveContainer) {
    LogCapture log;
    auto client = makeClient();
    auto container = std::make_shared<UIViewController>();
    client->setUiContainer(container);
    // The container is set and alive at this point, so the missing readiness alone keeps both
    // screens closed.
    client->presentNotice();
    client->presentPreferences(container, 0);
    EXPECT_FALSE(ui->notice.has_value());
    EXPECT_FALSE(ui->preferences.has_value());

    ASSERT_TRUE(startAndWait(*client));
    container.reset();  // the container is held weakly
    client->presentNotice();
    EXPECT_FALSE(ui->notice.has_value());
    EXPECT_TRUE(log.containsText("no UI container"));
}

TEST_F(ConsentScreensTest, RequestsFromOtherThreadsReachTheScreensOnTheMainThread) {
    auto container = std::make_shared<UIViewController>();
    auto client = readyClient();
    client->setUiContainer(container);
    // The thread is joined before the loop is pumped, so presentNotice returns without waiting for
    // the main thread to show anything.
    std::thread([&] { client->presentNotice(); }).join();
    ASSERT_TRUE(pumpMainLoopUntil([&] { return ui->notice.has_value(); }));
    // The test's own thread plays the main thread here, because it is the one that pumps the loop.
    EXPECT_EQ(ui->notice->thread, std::this_thread::get_id());

    // Closing takes the same route as showing, so the notice goes away only once the loop has been
    // pumped.
    std::thread([&] { client->dismissNotice(); }).join();
    ASSERT_TRUE(pumpMainLoopUntil([&] { return !ui->notice.has_value(); }));
}

}  // namespace
