/*
 * Drives the desktop notification centre through permission requests, with a fake prompt in place
 * of the user and a real state file in a temporary directory. A request reaches the prompt through
 * the main loop, the prompt parks its callback in a shared record, the test answers it, and the
 * centre then runs the handlers, which are collected under a lock. The order therefore matters:
 * request, pump until the prompt is up, answer, then wait for the outcomes. A second centre built
 * over the same path stands for a restart of the program.
 */
#include "LogCapture.h"
#include "MainLoop.h"
#include "TempDir.h"
#include "foundation/MainThread.h"
#include "usernotifications/DesktopNotificationCenter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

// What the fake prompt was asked; the test gives the user's answer.
struct PromptRecord {
    std::vector<std::string> askedFor;
    // Callbacks still waiting for an answer, oldest first.
    std::vector<std::function<void(PromptAnswer)>> open;
    bool askedOffMainThread = false;

    // Answers the oldest open question. The callback leaves the list before it runs, so one that
    // leads to a new question can append to the list without disturbing the call in progress. With
    // nothing open, the assertion fails and returns from this function only.
    void answer(PromptAnswer choice) {
        ASSERT_FALSE(open.empty());
        auto answered = std::move(open.front());
        open.erase(open.begin());
        answered(choice);
    }
};

// The centre takes ownership of the prompt, so the test keeps hold of the shared record instead,
// which stays valid after the centre is destroyed.
class FakePrompt : public PermissionPrompt {
public:
    explicit FakePrompt(std::shared_ptr<PromptRecord> record) : record_(std::move(record)) {}
    void ask(const std::string& applicationName, std::function<void(PromptAnswer)> answered) override {
        // Accumulates, so one call from the wrong thread stays visible even if later calls are
        // right.
        record_->askedOffMainThread |= !mainthread::isMainThread();
        record_->askedFor.push_back(applicationName);
        record_->open.push_back(std::move(answered));
    }

private:
    std::shared_ptr<PromptRecord> record_;
};

// Every handler call, from whichever thread the centre ran it on.
class Outcomes {
public:
    struct Outcome {
        bool granted = false;
        bool hadError = false;
        // Stays at -1 for a request, which reports no status; a settings query handed a null
        // object stores -2 instead, so the two can be told apart.
        UNAuthorizationStatus status = -1;
        bool onMainThread = true;
    };

    UNUserNotificationCenter::AuthorizationHandler request() {
        // The handler holds a bare pointer to this collector, which must therefore outlive every
        // handler still to run.
        return [this](bool granted, std::shared_ptr<NSError> error) {
            add({granted, error != nullptr, -1, mainthread::isMainThread()});
        };
    }
    UNUserNotificationCenter::SettingsHandler settings() {
        return [this](std::shared_ptr<UNNotificationSettings> s) {
            add({false, false, s ? s->authorizationStatus() : -2, mainthread::isMainThread()});
        };
    }
    // Waits for at least the given number of handler calls, then drains the loop so that a surplus
    // call has a chance to arrive. That is why callers also compare the exact size. The count
    // covers everything since the collector was made, not just new calls.
    std::vector<Outcome> waitFor(size_t count) {
        // The condition takes the lock through size(), so the lock below may only be taken once
        // the wait is over: std::mutex is not recursive.
        EXPECT_TRUE(pumpMainLoopUntil([&] { return size() >= count; })) << "handlers run: " << size();
        drainMainLoop();
        std::lock_guard lock(mutex_);
        return all_;
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return all_.size();
    }

private:
    void add(Outcome o) {
        std::lock_guard lock(mutex_);
        all_.push_back(o);
    }
    // Mutable so that the const size() can lock it.
    mutable std::mutex mutex_;
    std::vector<Outcome> all_;
};

class NotificationCenterTest : public ::testing::Test {
protected:
    // Each call gives a fresh centre over the same state path and the same prompt record, so what
    // a second one knows about the first can only come from the file.
    std::shared_ptr<DesktopNotificationCenter> makeCenter() {
        return std::make_shared<DesktopNotificationCenter>(StateFile(statePath()), "Star Hopper",
                                                           std::make_unique<FakePrompt>(prompt));
    }
    // The parent folder does not exist at first. A StateFile write creates it, but a test that
    // plants a file directly must create it beforehand.
    std::filesystem::path statePath() const { return dir.path() / "org.example.game" / "notification-authorization"; }
    // Gives nullopt for a missing file and for a failed read alike.
    std::optional<std::string> recorded() const {
        auto text = StateFile(statePath()).read();
        return text ? *text : std::nullopt;
    }

    // Runs the main loop until the prompt is up.
    void waitForPrompt(size_t count = 1) {
        // The list of names only grows, so the count is the total since the test began: a second
        // prompt needs 2, even after the first was answered.
        ASSERT_TRUE(pumpMainLoopUntil([&] { return prompt->askedFor.size() >= count; }));
    }

    UNAuthorizationStatus statusOf(UNUserNotificationCenter& center) {
        // A collector of its own keeps this query out of the fixture's outcomes, whose number the
        // tests check.
        Outcomes query;
        center.getNotificationSettingsWithCompletionHandler(query.settings());
        return query.waitFor(1).at(0).status;
    }

    TempDir dir;
    std::shared_ptr<PromptRecord> prompt = std::make_shared<PromptRecord>();
    Outcomes outcomes;
};

// ---- The first request puts the question; the answer is recorded ----

struct AnswerCase {
    const char* name;
    PromptAnswer answer;
    bool granted;
    UNAuthorizationStatus status;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class AnswerTest : public NotificationCenterTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, FirstRequestAsksOnceAndRecordsTheAnswer) {
    auto center = makeCenter();
    EXPECT_EQ(statusOf(*center), UNAuthorizationStatusNotDetermined);

    center->requestAuthorizationWithOptions(7, outcomes.request());
    // Checked before the main loop is pumped, so the request may only have queued the question by
    // now.
    EXPECT_TRUE(prompt->askedFor.empty()) << "the caller must not wait for the user";
    waitForPrompt();
    EXPECT_EQ(prompt->askedFor, std::vector<std::string>{"Star Hopper"});
    EXPECT_FALSE(prompt->askedOffMainThread);
    EXPECT_EQ(outcomes.size(), 0u) << "nothing is reported before the user answers";

    prompt->answer(GetParam().answer);
    auto got = outcomes.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].granted, GetParam().granted);
    EXPECT_FALSE(got[0].hadError);

    EXPECT_EQ(statusOf(*center), GetParam().status);
    // The file holds the status as a decimal number and a newline, for example "1\n" for a
    // refusal.
    EXPECT_EQ(recorded(), std::to_string(GetParam().status) + "\n");
}

TEST_P(AnswerTest, RecordedAnswerSurvivesARestartAndIsNotAskedAgain) {
    {
        // The first centre is destroyed at the end of this block, before the second one is made.
        auto first = makeCenter();
        first->requestAuthorizationWithOptions(7, outcomes.request());
        waitForPrompt();
        prompt->answer(GetParam().answer);
        outcomes.waitFor(1);
    }

    auto second = makeCenter();
    EXPECT_EQ(statusOf(*second), GetParam().status);
    second->requestAuthorizationWithOptions(7, outcomes.request());
    // Both centres report to the same collector, so the second centre's answer is number two, at
    // index 1.
    auto got = outcomes.waitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].granted, GetParam().granted);
    EXPECT_FALSE(got[1].hadError);
    EXPECT_EQ(prompt->askedFor.size(), 1u) << "a decided question is not put again";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    ::testing::Values(AnswerCase{"Allow", PromptAnswer::Allow, true, UNAuthorizationStatusAuthorized},
                      AnswerCase{"DontAllow", PromptAnswer::DontAllow, false, UNAuthorizationStatusDenied}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(NotificationCenterTest, PromptClosedWithoutAChoiceLeavesTheQuestionOpen) {
    auto center = makeCenter();
    center->requestAuthorizationWithOptions(7, outcomes.request());
    waitForPrompt();
    // Closing the prompt still answers the request, as not granted, but leaves no record, so the
    // next request has to prompt again.
    prompt->answer(PromptAnswer::Dismissed);

    auto got = outcomes.waitFor(1);
    EXPECT_FALSE(got.at(0).granted);
    EXPECT_EQ(statusOf(*center), UNAuthorizationStatusNotDetermined);
    EXPECT_FALSE(recorded().has_value());

    center->requestAuthorizationWithOptions(7, outcomes.request());
    waitForPrompt(2);
}

// ---- Requests made while the prompt is up share it ----

TEST_F(NotificationCenterTest, ConcurrentRequestsShareOnePromptAndEachIsAnsweredOnce) {
    auto center = makeCenter();
    center->requestAuthorizationWithOptions(7, outcomes.request());
    // The join waits for the request call to return, not for its handler. A request that blocked
    // until the user answered would hang here, since the answer comes from this thread.
    std::thread([&] { center->requestAuthorizationWithOptions(7, outcomes.request()); }).join();
    waitForPrompt();
    // This request arrives with the prompt already up, while the first two were made before the
    // loop ran. Draining gives a wrongly queued second prompt the chance to appear.
    center->requestAuthorizationWithOptions(7, outcomes.request());
    drainMainLoop();
    EXPECT_EQ(prompt->askedFor.size(), 1u);

    // One answer has to settle all three waiting requests.
    prompt->answer(PromptAnswer::Allow);
    auto got = outcomes.waitFor(3);
    ASSERT_EQ(got.size(), 3u);
    for (const auto& o : got) {
        EXPECT_TRUE(o.granted);
        EXPECT_FALSE(o.hadError);
    }

    // After the decision: nothing shown, the recorded answer reported.
    center->requestAuthorizationWithOptions(7, outcomes.request());
    got = outcomes.waitFor(4);
    EXPECT_EQ(got.size(), 4u) << "each handler runs once";
    EXPECT_TRUE(got.at(3).granted);
    EXPECT_EQ(prompt->askedFor.size(), 1u);
}

// ---- Handlers run off the main thread ----

TEST_F(NotificationCenterTest, HandlersRunOffTheMainThread) {
    // A refusal recorded in advance lets both calls finish without a prompt.
    ASSERT_TRUE(StateFile(statePath()).write("1\n"));
    auto center = makeCenter();
    center->getNotificationSettingsWithCompletionHandler(outcomes.settings());
    center->requestAuthorizationWithOptions(7, outcomes.request());

    auto got = outcomes.waitFor(2);
    ASSERT_EQ(got.size(), 2u);
    // The indexes rely on the handlers running in the order of the calls: the settings query
    // first, then the request.
    EXPECT_EQ(got[0].status, UNAuthorizationStatusDenied);
    EXPECT_FALSE(got[1].granted);
    for (const auto& o : got) EXPECT_FALSE(o.onMainThread);
    EXPECT_TRUE(prompt->askedFor.empty());
}

// ---- A damaged state file counts as a question never asked ----

struct DamageCase {
    const char* name;
    // Puts the damage at the given path; the parent folder already exists when it is called.
    std::function<void(const std::filesystem::path&)> damage;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedStateTest : public NotificationCenterTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStateTest, IsLoggedAndCountsAsNotDetermined) {
    std::filesystem::create_directories(statePath().parent_path());
    GetParam().damage(statePath());
    // Starts before the centre is built, so the message is caught whether the file is read on
    // construction or on the first query.
    LogCapture log;
    auto center = makeCenter();

    EXPECT_EQ(statusOf(*center), UNAuthorizationStatusNotDetermined);
    EXPECT_TRUE(log.containsText(statePath().string()));

    // A file that cannot be used must not block the question either, so a request still brings up
    // the prompt.
    center->requestAuthorizationWithOptions(7, outcomes.request());
    waitForPrompt();
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The cases cover text that is no number, numbers outside the range, a valid number with text
// after it, and things that are not small regular files. The link points to a valid "2\n", so it
// is refused for being a link and not for its contents.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedStateTest,
    ::testing::Values(DamageCase{"Garbage",
                                 [](const auto& p) {
                                     // The literal is in two parts because a \x escape takes in
                                     // every hex digit that follows, and the E would become part
                                     // of it.
                                     writeText(p,
                                               "\x7f"
                                               "ELF garbage");
                                 }},
                      DamageCase{"Empty", [](const auto& p) { writeText(p, ""); }},
                      DamageCase{"OutOfRange", [](const auto& p) { writeText(p, "7\n"); }},
                      DamageCase{"Negative", [](const auto& p) { writeText(p, "-1\n"); }},
                      DamageCase{"TrailingText", [](const auto& p) { writeText(p, "2 please\n"); }},
                      DamageCase{"Folder", [](const auto& p) { std::filesystem::create_directory(p); }},
                      DamageCase{"Fifo", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
                      DamageCase{"HugeSparseFile",
                                 [](const auto& p) {
                                     // Starts with a valid digit, so reading only the beginning of
                                     // the file could pass for a recorded answer.
                                     writeText(p, "2");
                                     std::filesystem::resize_file(p, 1ull << 30);
                                 }},
                      DamageCase{"LinkToElsewhere",
                                 [](const auto& p) {
                                     writeText(p.parent_path() / "elsewhere", "2\n");
                                     std::filesystem::create_symlink(p.parent_path() / "elsewhere", p);
                                 }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(NotificationCenterTest, AnswerAfterADamagedFileReplacesIt) {
    std::filesystem::create_directories(statePath().parent_path());
    writeText(statePath(), "garbage");
    LogCapture log;
    {
        auto center = makeCenter();
        center->requestAuthorizationWithOptions(7, outcomes.request());
        waitForPrompt();
        prompt->answer(PromptAnswer::DontAllow);
        outcomes.waitFor(1);
    }
    // The whole text is compared, so nothing of "garbage" may remain after the number.
    EXPECT_EQ(recorded(), "1\n");
}

// ---- The delegate and the current centre ----

TEST_F(NotificationCenterTest, DelegateIsNotKeptAlive) {
    auto center = makeCenter();
    auto delegate = std::make_shared<NSObject>();
    center->setDelegate(delegate);
    EXPECT_EQ(center->delegate(), delegate);
    // Drops the test's only strong reference; a centre that shared ownership would still return
    // the object.
    delegate.reset();
    EXPECT_EQ(center->delegate(), nullptr);
}

TEST_F(NotificationCenterTest, WithoutAPromptOrAStateFileNothingIsAskedOrRemembered) {
    // Both the state file and the prompt may be missing. The request must still run its handler,
    // with a refusal, or the caller would wait for ever.
    auto center = std::make_shared<DesktopNotificationCenter>(std::nullopt, "Star Hopper", nullptr);
    center->requestAuthorizationWithOptions(7, outcomes.request());
    auto got = outcomes.waitFor(1);
    EXPECT_FALSE(got.at(0).granted);
    EXPECT_EQ(statusOf(*center), UNAuthorizationStatusNotDetermined);
}

TEST_F(NotificationCenterTest, InstalledCentreTakesThePlaceOfTheDesktopOne) {
    auto installed = makeCenter();
    UNUserNotificationCenter::setCurrentNotificationCenter(installed);
    EXPECT_EQ(UNUserNotificationCenter::currentNotificationCenter(), installed);
    // Null takes the installed centre out again, so the next lookup falls back to the desktop one.
    // The setting is shared by the whole process, so this also keeps the test's centre from
    // staying current afterwards.
    UNUserNotificationCenter::setCurrentNotificationCenter(nullptr);
    auto desktop = UNUserNotificationCenter::currentNotificationCenter();
    EXPECT_NE(desktop, installed);
    EXPECT_NE(std::dynamic_pointer_cast<DesktopNotificationCenter>(desktop), nullptr);
    EXPECT_EQ(UNUserNotificationCenter::currentNotificationCenter(), desktop) << "one desktop centre for the process";
}

}  // namespace
