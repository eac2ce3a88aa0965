#include "MainLoop.h"
#include "RecordingBridge.h"
#include "foundation/NSClassRegistry.h"
#include "notificationAuthorization.h"
#include "shell/PluginHost.h"
#include "shell/ShellViewController.h"
#include "usernotifications/UNUserNotificationCenter.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// A centre that keeps every handler until the test runs it, and notes who its delegate was at
// the moment of each call.
class FakeCenter : public UNUserNotificationCenter {
public:
    struct Request {
        UNAuthorizationOptions options;
        std::weak_ptr<NSObject> delegateAtCall;  // weak: the record must not keep the plugin alive
        AuthorizationHandler handler;
    };
    struct Query {
        std::weak_ptr<NSObject> delegateAtCall;
        SettingsHandler handler;
    };

    // The delegate is read here, while the call is being made, so a later setDelegate cannot
    // change what was recorded. Moving the handler means the record adds no second owner for
    // whatever the handler captured, which the lifetime test depends on.
    void requestAuthorizationWithOptions(UNAuthorizationOptions options, AuthorizationHandler handler) override {
        requests.push_back({options, delegate(), std::move(handler)});
    }
    void getNotificationSettingsWithCompletionHandler(SettingsHandler handler) override {
        queries.push_back({delegate(), std::move(handler)});
    }

    // Answering a call empties its handler but leaves the entry in place, so this counts calls
    // made rather than calls still waiting, and indexes stay valid after an answer.
    size_t calls() const { return requests.size() + queries.size(); }

    // Runs a stored handler on a thread of its own, as the centre is free to, then lets it go.
    void answerRequest(size_t index, bool granted, std::shared_ptr<NSError> error = nullptr) {
        // Joining before returning keeps the by-reference captures valid and makes everything the
        // handler did visible to the test thread. The index must name a stored request: at()
        // throws inside the new thread, where no catch exists, and that would end the whole run.
        std::thread([&] { requests.at(index).handler(granted, error); }).join();
        // Emptying the stored handler releases the objects it captured, so a test can check
        // afterwards that the plugin is gone.
        requests.at(index).handler = nullptr;
    }
    void answerQuery(size_t index, UNAuthorizationStatus status) {
        std::thread([&] { queries.at(index).handler(std::make_shared<UNNotificationSettings>(status)); }).join();
        queries.at(index).handler = nullptr;
    }

    std::vector<Request> requests;
    std::vector<Query> queries;
};

enum class Action { Request, Query };

// The text serves twice: as the key for finding the action and as the suffix of the parameterised
// test names. GoogleTest accepts only letters, digits and underscores there, so a name with other
// characters would need a separate suffix.
const char* actionName(Action action) {
    return action == Action::Request ? "requestNotificationAuthorization" : "isNotificationDetermined";
}

class NotificationPluginTest : public ::testing::Test {
protected:
    // The fake is a member with an initialiser, so it already exists when SetUp runs. GoogleTest
    // builds a new fixture object for each test, so no recorded call or reply carries over to the
    // next one.
    void SetUp() override { UNUserNotificationCenter::setCurrentNotificationCenter(center); }
    void TearDown() override { UNUserNotificationCenter::setCurrentNotificationCenter(nullptr); }

    // Made as the shell makes it: by class name, attached, then initialised.
    std::shared_ptr<notificationAuthorization> makePlugin() {
        auto plugin = std::dynamic_pointer_cast<notificationAuthorization>(
            NSClassRegistry::shared().create("notificationAuthorization"));
        plugin->attachToShell(bridge, {});
        plugin->onPluginInit();
        return plugin;
    }

    // Calls the action by the name the page script uses.
    static void call(NativePlugin& plugin, Action action, const std::string& replyId,
                     nlohmann::json args = nlohmann::json::array()) {
        // ASSERT_NE returns from this helper only, not from the test that called it. After an
        // unknown action name the test goes on, and its own checks on the centre then fail as
        // well.
        const PluginAction* run = PluginActions::shared().find("notificationAuthorization", actionName(action));
        ASSERT_NE(run, nullptr) << actionName(action);
        (*run)(plugin, std::make_shared<PluginCommand>(replyId, PluginArguments(std::move(args))));
    }

    // Answers, as the centre would, the action's call at that index.
    void answer(Action action, size_t index) {
        // Gives one fixed answer per action, for tests that care about when and where a reply goes
        // rather than what the user chose: access granted for a request, an open question for a
        // query.
        if (action == Action::Request)
            center->answerRequest(index, true);
        else
            center->answerQuery(index, UNAuthorizationStatusNotDetermined);
    }

    std::shared_ptr<FakeCenter> center = std::make_shared<FakeCenter>();
    std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
};

// ---- isNotificationDetermined: "true" only while the question is open ----

struct StatusCase {
    // Becomes the suffix of the test's name, so it has to be unique within the list and free of
    // spaces and punctuation.
    const char* name;
    UNAuthorizationStatus status;
    const char* expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class DeterminedStatusTest : public NotificationPluginTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(DeterminedStatusTest, AnswersOkWithTheTextFromTheCentresThread) {
    auto plugin = makePlugin();
    call(*plugin, Action::Query, "q1");
    // Stops here if nothing was stored, because the next line needs entry 0 to exist.
    ASSERT_EQ(center->queries.size(), 1u);
    center->answerQuery(0, GetParam().status);

    auto replies = bridge->replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].replyId, "q1");
    EXPECT_EQ(replies[0].result.status, ResultStatus::Ok);
    EXPECT_FALSE(replies[0].result.keepOpen);
    ASSERT_TRUE(replies[0].result.payload.has_value());
    // The distinction matters to a page: in JavaScript the text "false" is truthy, so a script has
    // to compare the text and cannot use it directly as a condition.
    ASSERT_TRUE(replies[0].result.payload->is_string()) << "a text, never a boolean value";
    EXPECT_EQ(*replies[0].result.payload, GetParam().expected);
    // The test thread is still running, so its id cannot have been reused for the worker. Unequal
    // ids therefore prove that the reply was not sent from here.
    EXPECT_NE(replies[0].thread, std::this_thread::get_id()) << "sent from the handler's thread, with no hop";
}

// Only NotDetermined gives "true". The values 17 and -1 lie outside the named statuses and show
// that an unfamiliar status counts as already decided.
INSTANTIATE_TEST_SUITE_P(Statuses, DeterminedStatusTest,
                         ::testing::Values(StatusCase{"NotDetermined", UNAuthorizationStatusNotDetermined, "true"},
                                           StatusCase{"Denied", UNAuthorizationStatusDenied, "false"},
                                           StatusCase{"Authorized", UNAuthorizationStatusAuthorized, "false"},
                                           StatusCase{"Provisional", UNAuthorizationStatusProvisional, "false"},
                                           StatusCase{"Ephemeral", UNAuthorizationStatusEphemeral, "false"},
                                           StatusCase{"Unknown", 17, "false"}, StatusCase{"Negative", -1, "false"}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- requestNotificationAuthorization: badge, sound and alert; Ok whatever the outcome ----

TEST_F(NotificationPluginTest, RequestAsksForBadgeSoundAndAlert) {
    auto plugin = makePlugin();
    call(*plugin, Action::Request, "r1");
    ASSERT_EQ(center->requests.size(), 1u);
    // The options are bit flags: badge 1, sound 2 and alert 4, and 1 + 2 + 4 = 7. Dropping or
    // adding one changes the sum.
    EXPECT_EQ(center->requests[0].options, 7u);
}

struct OutcomeCase {
    const char* name;
    bool granted;
    bool withError;
};
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class RequestOutcomeTest : public NotificationPluginTest, public ::testing::WithParamInterface<OutcomeCase> {};

// The reply does not tell a script whether the user agreed: Allowed and Refused both arrive as Ok
// with no payload, and an error from the centre is not passed on either.
TEST_P(RequestOutcomeTest, RepliesOkWithoutPayload) {
    auto plugin = makePlugin();
    call(*plugin, Action::Request, "r1");
    ASSERT_EQ(center->requests.size(), 1u);
    center->answerRequest(
        0, GetParam().granted,
        GetParam().withError ? std::make_shared<NSError>("UNErrorDomain", 1, "not allowed") : nullptr);

    auto replies = bridge->replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].replyId, "r1");
    EXPECT_EQ(replies[0].result.status, ResultStatus::Ok);
    EXPECT_FALSE(replies[0].result.payload.has_value());
    EXPECT_FALSE(replies[0].result.keepOpen);
    EXPECT_NE(replies[0].thread, std::this_thread::get_id());
}

// Covers the four combinations of the two flags, including the contradictory one where access is
// granted and an error is given too.
INSTANTIATE_TEST_SUITE_P(Outcomes, RequestOutcomeTest,
                         ::testing::Values(OutcomeCase{"Allowed", true, false}, OutcomeCase{"Refused", false, false},
                                           OutcomeCase{"CentreError", false, true},
                                           OutcomeCase{"GrantedWithError", true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// A centre whose user decided long ago answers at once, inside the request itself.
TEST_F(NotificationPluginTest, RequestAfterTheUserDecidedStillAsksAndRepliesOk) {
    // Runs the handler on the caller's thread before the request returns, so whatever the reply
    // needs must be ready before the centre is asked. The reply's thread is not checked here,
    // since it is the test's own.
    class DecidedCenter : public UNUserNotificationCenter {
    public:
        void requestAuthorizationWithOptions(UNAuthorizationOptions options, AuthorizationHandler handler) override {
            // Recorded before the handler runs, so the entry shows the state in which the plugin
            // asked. These pointers own the plugin, which does no harm here because its lifetime
            // is not under test.
            seen.push_back({options, delegate()});
            handler(false, nullptr);
        }
        void getNotificationSettingsWithCompletionHandler(SettingsHandler) override {}
        std::vector<std::pair<UNAuthorizationOptions, std::shared_ptr<NSObject>>> seen;
    };
    auto decided = std::make_shared<DecidedCenter>();
    // Replaces the centre that SetUp installed, and must come before the action is called.
    // TearDown clears whichever centre is current.
    UNUserNotificationCenter::setCurrentNotificationCenter(decided);
    auto plugin = makePlugin();

    call(*plugin, Action::Request, "r1");

    ASSERT_EQ(decided->seen.size(), 1u);
    EXPECT_EQ(decided->seen[0].first, 7u);
    EXPECT_EQ(decided->seen[0].second, plugin);
    auto replies = bridge->replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].result.status, ResultStatus::Ok);
    EXPECT_FALSE(replies[0].result.payload.has_value());
}

// ---- Both actions: replies come only from the handler, one per call ----

class EachActionTest : public NotificationPluginTest, public ::testing::WithParamInterface<Action> {};

TEST_P(EachActionTest, SendsNothingBeforeTheCentreRunsTheHandler) {
    auto plugin = makePlugin();
    call(*plugin, GetParam(), "c1");
    // Runs what is queued on the main loop, so a reply posted there too early would be caught as
    // well as one sent directly.
    drainMainLoop();
    EXPECT_EQ(bridge->count(), 0u);

    answer(GetParam(), 0);
    // The loop is not drained again: the reply must already be there when the handler returns.
    EXPECT_EQ(bridge->count(), 1u);
}

TEST_P(EachActionTest, TwoCallsAskTheCentreTwiceAndEachGetsItsOwnReply) {
    auto plugin = makePlugin();
    call(*plugin, GetParam(), "first");
    call(*plugin, GetParam(), "second");
    ASSERT_EQ(center->calls(), 2u);

    // The centre runs them in whatever order it likes; each reply follows its own handler.
    answer(GetParam(), 1);
    // Answered in reverse on purpose. If replies were matched to calls by order of arrival,
    // "first" would come out ahead of "second"; each handler has to carry its own command.
    answer(GetParam(), 0);

    auto replies = bridge->replies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].replyId, "second");
    EXPECT_EQ(replies[1].replyId, "first");
    for (const auto& reply : replies) EXPECT_EQ(reply.result.status, ResultStatus::Ok);
}

TEST_P(EachActionTest, ReplacesADelegateSetElsewhereBeforeAskingOnEveryCall) {
    auto other = std::make_shared<NSObject>();
    center->setDelegate(other);
    auto plugin = makePlugin();
    EXPECT_EQ(center->delegate(), other) << "creating the plugin leaves the delegate alone";

    call(*plugin, GetParam(), "c1");
    // Puts the other delegate back between the calls. A plugin that set itself only once would
    // leave this one in the second record.
    center->setDelegate(other);
    call(*plugin, GetParam(), "c2");

    EXPECT_EQ(center->delegate(), plugin);
    // Only one of the two lists is filled for a given action, so joining them lets the same check
    // serve both. The plugin is still alive, so a lock that yields null would also fail the
    // comparison.
    std::vector<std::shared_ptr<NSObject>> atCall;
    for (const auto& r : center->requests) atCall.push_back(r.delegateAtCall.lock());
    for (const auto& q : center->queries) atCall.push_back(q.delegateAtCall.lock());
    ASSERT_EQ(atCall.size(), 2u);
    for (const auto& delegate : atCall) EXPECT_EQ(delegate, plugin);
}

TEST_P(EachActionTest, HandlerKeepsThePluginAndTheCommandAlive) {
    auto plugin = makePlugin();
    std::weak_ptr<notificationAuthorization> weakPlugin = plugin;
    call(*plugin, GetParam(), "kept");
    // Drops the test's own pointer, leaving the stored handler to keep the plugin alive.
    plugin.reset();
    ASSERT_FALSE(weakPlugin.expired()) << "the centre's handler holds the plugin";

    answer(GetParam(), 0);

    auto replies = bridge->replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].replyId, "kept");
    // The plugin is still the centre's delegate at this point, so this also requires that the
    // centre does not own its delegate.
    EXPECT_TRUE(weakPlugin.expired()) << "and lets go of it with the handler";
}

// The handler reads the bridge when it runs, not when the action was called.
TEST_P(EachActionTest, RepliesThroughTheBridgeThePluginHasWhenTheHandlerRuns) {
    auto plugin = makePlugin();
    call(*plugin, GetParam(), "c1");
    auto later = std::make_shared<RecordingBridge>();
    // Attaches a second bridge after the call but before the answer. A bridge captured at call
    // time would send the reply to the first one and fail both counts.
    plugin->attachToShell(later, {});

    answer(GetParam(), 0);

    EXPECT_EQ(bridge->count(), 0u);
    EXPECT_EQ(later->count(), 1u);
}

TEST_P(EachActionTest, IgnoresItsArguments) {
    // The last list holds an "options" of 0 and a nested 7 among mixed types, so code that read
    // its arguments would be likely to fail or ask for something else.
    const nlohmann::json argumentLists[] = {
        nlohmann::json::array(),
        nlohmann::json::array({"true"}),
        nlohmann::json::array(
            {1, nullptr, false, nlohmann::json::object({{"options", 0}}), nlohmann::json::array({7})}),
    };
    auto plugin = makePlugin();
    for (size_t i = 0; i < std::size(argumentLists); ++i)
        call(*plugin, GetParam(), "c" + std::to_string(i), argumentLists[i]);
    ASSERT_EQ(center->calls(), std::size(argumentLists));
    // Answered in call order, so reply i belongs to argument list i.
    for (size_t i = 0; i < std::size(argumentLists); ++i) answer(GetParam(), i);

    auto replies = bridge->replies();
    ASSERT_EQ(replies.size(), std::size(argumentLists));
    for (size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(argumentLists[i].dump());
        EXPECT_EQ(replies[i].replyId, "c" + std::to_string(i));
        // Compared with the reply to the empty list rather than with fixed values, so one test
        // fits both actions.
        EXPECT_EQ(replies[i].result.status, replies[0].result.status);
        EXPECT_EQ(replies[i].result.payload, replies[0].result.payload);
    }
    // For the query action this list is empty and the loop checks nothing.
    for (const auto& r : center->requests) EXPECT_EQ(r.options, 7u);
}

INSTANTIATE_TEST_SUITE_P(Actions, EachActionTest, ::testing::Values(Action::Request, Action::Query),
                         [](const auto& test) { return std::string(actionName(test.param)); });

// ---- Creation ----

TEST_F(NotificationPluginTest, PluginCreatedAtStartTouchesNothing) {
    auto other = std::make_shared<NSObject>();
    center->setDelegate(other);
    ShellConfig config;
    config.name = "Game";
    config.identifier = "g";
    config.plugins = {{"notificationAuthorization", "notificationAuthorization", true}};
    // The callback discards the script text it is given, since this test looks only at the centre
    // and the host.
    auto webBridge = std::make_shared<WebScriptBridge>([](const std::string&) {});
    auto controller = std::make_shared<ShellViewController>();
    PluginHost host(config, webBridge, controller);

    host.createStartupPlugins();
    // Drained before the checks, so that a call or delegate change merely posted during creation
    // would count too.
    drainMainLoop();

    EXPECT_NE(host.existingPlugin("notificationAuthorization"), nullptr);
    EXPECT_EQ(center->calls(), 0u);
    EXPECT_EQ(center->delegate(), other);
}

}  // namespace
