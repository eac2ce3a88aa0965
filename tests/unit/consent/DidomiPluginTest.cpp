/*
 * Checks the plugin registered as DidomiPlugin against a strict mock of the consent client, which
 * fails a test on a call it did not expect. SetUp installs the mock as the shared client, creates
 * the plugin by class name and attaches it to a recording bridge and a host controller. Tests call
 * actions through the registered table and then compare what reached the mock, the bridge and the
 * log. A successful initialize is answered later, from the ready callback that a test captures,
 * while plain requests and questions are answered before the call returns. The setupUI action
 * gives no answer at all.
 */
#include "LogCapture.h"
#include "MainLoop.h"
#include "MainViewController.h"
#include "RecordingBridge.h"
#include "consent/ConsentSdk.h"
#include "foundation/NSClassRegistry.h"
#include "shell/NativePlugin.h"
#include "uikit/UIApplication.h"
#include "uikit/UIWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using ::testing::_;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::Return;
using ::testing::SaveArg;
using ::testing::StrictMock;
using json = nlohmann::json;

namespace {

// The tests wrap this in StrictMock, so a call without an expectation is a failure. An expected
// method with no action set returns a default value.
class MockConsentSdk : public ConsentSdk {
public:
    MOCK_METHOD(void, onReady, (std::function<void()> callback), (override));
    MOCK_METHOD(void, initializeSdk, (const ConsentInitParams& params), (override));
    MOCK_METHOD(void, setUiContainer, (const std::shared_ptr<UIViewController>& container), (override));
    MOCK_METHOD(void, presentNotice, (), (override));
    MOCK_METHOD(void, dismissNotice, (), (override));
    MOCK_METHOD(void, presentPreferences, (const std::shared_ptr<UIViewController>& controller, int64_t view),
                (override));
    MOCK_METHOD(std::set<std::string>, enabledPurposeIds, (), (override));
    MOCK_METHOD(bool, shouldCollectUserStatus, (), (override));
    MOCK_METHOD(void, agreeToAll, (), (override));
    MOCK_METHOD(void, disagreeToAll, (), (override));
};

// A failure of the client's own, derived from the platform's exception class.
class ClientFailure : public NSException {
public:
    // The reason contains a made-up key, so a leak of the exception's text would break the exact
    // comparisons of log and reply.
    ClientFailure() : NSException("ClientFailure", "secret-service-key rejected") {}
};

// Sets both fields in every case, so a JSON null counts as a value that is present. Expectations
// use the result as a matcher, which compares it with the real argument for equality.
ConsentInitParams startParams(const json& apiKey, const json& noticeId) {
    ConsentInitParams params;
    params.apiKey = apiKey;
    params.noticeId = noticeId;
    return params;
}

class DidomiPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object is shared by the whole process, so a key window from an earlier
        // test has to go first.
        UIApplication::resetForTesting();
        // Returns the client that was installed until now, which is kept so that TearDown can put
        // it back.
        previous_ = ConsentSdk::replaceSharedSdk(sdk);
        // Made as the shell makes it: by its registered class name.
        plugin = std::dynamic_pointer_cast<NativePlugin>(NSClassRegistry::shared().create("DidomiPlugin"));
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // the plugin without checking it.
        ASSERT_NE(plugin, nullptr);
        plugin->attachToShell(bridge, host);
    }
    // Runs after a failed test body too, so the mock does not remain the shared client for later
    // tests.
    void TearDown() override { ConsentSdk::replaceSharedSdk(previous_); }

    // A braced list of plain values such as {"key", "notice"} becomes a JSON array; the JSON
    // library makes an object only from a list of pairs that start with a string.
    static PluginCommandRef command(const std::string& replyId, json args = json::array()) {
        return std::make_shared<PluginCommand>(replyId, PluginArguments(std::move(args)));
    }

    // Calls the action the way the shell's dispatch does, through the registered action table.
    void call(const std::string& action, const PluginCommandRef& cmd) {
        // A failed assertion in a helper leaves only the helper. An action that is not registered
        // marks the test as failed, but the test body goes on.
        const PluginAction* registered = PluginActions::shared().find("DidomiPlugin", action);
        ASSERT_NE(registered, nullptr) << action << " is not registered";
        (*registered)(*plugin, cmd);
    }

    // Success carries no payload at all, which is different from a payload that is null, and it
    // closes the exchange for that reply identifier.
    void expectOk(const RecordingBridge::Reply& reply, const std::string& replyId) {
        EXPECT_EQ(reply.replyId, replyId);
        EXPECT_EQ(reply.result.status, ResultStatus::Ok);
        EXPECT_FALSE(reply.result.payload.has_value());
        EXPECT_FALSE(reply.result.keepOpen);
    }

    std::shared_ptr<StrictMock<MockConsentSdk>> sdk = std::make_shared<StrictMock<MockConsentSdk>>();
    std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
    // The fixture owns the host for the whole test, because the plugin does not keep it alive.
    std::shared_ptr<ShellViewController> host = std::make_shared<MainViewController>();
    std::shared_ptr<NativePlugin> plugin;
    // Starts capturing when the fixture is built, before SetUp, so lines written while the plugin
    // is created and attached would count as well.
    LogCapture log;

private:
    std::shared_ptr<ConsentSdk> previous_;
};

// --- initialize ---------------------------------------------------------------------------------

using InitializeTest = DidomiPluginTest;

TEST_F(InitializeTest, HandsOverTheContainerThenStartsAndAnswersOnlyFromTheReadyCallback) {
    std::function<void()> ready;
    {
        // Expectations made while this object lives must be met in the order they are written. The
        // block ends it before the action is called.
        InSequence order;
        EXPECT_CALL(*sdk, setUiContainer(std::shared_ptr<UIViewController>(host)));
        // Copies the callback out of the mock, which leaves it to the test when the client becomes
        // ready.
        EXPECT_CALL(*sdk, onReady(_)).WillOnce(SaveArg<0>(&ready));
        EXPECT_CALL(*sdk, initializeSdk(startParams("key", "notice")));
    }
    call("initialize", command("init-1", {"key", "notice"}));
    // Runs whatever was posted to the main loop, so an early answer that was merely delayed would
    // show up in the next check.
    drainMainLoop();

    // Until the client reports ready, nothing at all: no reply and no log line.
    EXPECT_EQ(bridge->count(), 0u);
    EXPECT_TRUE(log.lines().empty());
    ASSERT_TRUE(ready);

    std::thread::id clientThread;
    // Plays the client's own thread. The join ensures that the callback has finished and that
    // clientThread is written before either is looked at.
    std::thread([&] {
        clientThread = std::this_thread::get_id();
        ready();
    }).join();

    EXPECT_EQ(log.lines(), std::vector<std::string>{"Didomi Initialized Successfully"});
    auto replies = bridge->replies();
    ASSERT_EQ(replies.size(), 1u);
    expectOk(replies[0], "init-1");
    // The reply is sent on the thread that ran the callback, without a detour through the main
    // thread.
    EXPECT_EQ(replies[0].thread, clientThread);
}

TEST_F(InitializeTest, PassesTheFirstTwoArgumentsOnUnchangedAndIgnoresTheRest) {
    // Wrong kinds and empty texts belong to the accepted cases: the plugin only needs two
    // arguments to be there and leaves judging them to the client.
    const std::vector<json> cases = {
        {"key", "notice"}, {"key", "notice", "third", 4, nullptr},
        {42, nullptr},     {json::object({{"k", 1}}), json::array({"n"})},
        {"", ""},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.dump());
        // Expectations are set for each case and then verified and cleared at the end of the
        // round, so a missing call is charged to the case that caused it.
        EXPECT_CALL(*sdk, setUiContainer(_));
        EXPECT_CALL(*sdk, onReady(_));
        // Compares the values as JSON, so 42 has to arrive as a number and null as a null, not as
        // texts.
        EXPECT_CALL(*sdk, initializeSdk(startParams(args[0], args[1])));
        call("initialize", command("init", args));
        // The mock drops the callback without running it, so no answer can follow.
        EXPECT_EQ(bridge->count(), 0u);
        ::testing::Mock::VerifyAndClearExpectations(sdk.get());
    }
}

TEST_F(InitializeTest, MissingArgumentsAnswerErrorAtOnceWithoutStartingTheClient) {
    for (const json& args : {json::array(), json::array({"key"})}) {
        SCOPED_TRACE(args.dump());
        // A capture for each case lets both rounds expect exactly one line.
        LogCapture lines;
        // The container is handed over first; onReady and initializeSdk must never come (strict).
        EXPECT_CALL(*sdk, setUiContainer(std::shared_ptr<UIViewController>(host)));
        // The bridge keeps the replies of earlier rounds, so the check is for one more than
        // before.
        size_t before = bridge->count();
        call("initialize", command("short", args));
        ASSERT_EQ(bridge->count(), before + 1);
        auto reply = bridge->replies().back();
        EXPECT_EQ(reply.replyId, "short");
        EXPECT_EQ(reply.result.status, ResultStatus::Error);
        EXPECT_EQ(reply.result.payload, json("Didomi error"));
        // The error is sent within the call itself, on the caller's thread, unlike the success
        // that waits for the ready callback.
        EXPECT_EQ(reply.thread, std::this_thread::get_id());
        EXPECT_EQ(lines.lines(), std::vector<std::string>{"error: initialize error"});
        ::testing::Mock::VerifyAndClearExpectations(sdk.get());
    }
}

TEST_F(InitializeTest, ClientStartFailureAnswersErrorAndKeepsTheCallbackThatWasTaken) {
    std::function<void()> ready;
    EXPECT_CALL(*sdk, setUiContainer(_));
    EXPECT_CALL(*sdk, onReady(_)).WillOnce(SaveArg<0>(&ready));
    // The exception comes after onReady has accepted the callback, so at that moment the client
    // already holds a way to answer.
    EXPECT_CALL(*sdk, initializeSdk(_)).WillOnce(Invoke([](const ConsentInitParams&) { throw ClientFailure(); }));

    call("initialize", command("init-2", {"key", "notice"}));

    auto replies = bridge->replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].result.status, ResultStatus::Error);
    EXPECT_EQ(replies[0].result.payload, json("Didomi error"));
    // Neither the exception's name nor its reason reaches the log.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"error: initialize error"});

    ASSERT_TRUE(ready);
    // The earlier failure does not disarm the callback. When the client does become ready, the
    // same command gets a second reply, an Ok after the Error.
    ready();
    replies = bridge->replies();
    ASSERT_EQ(replies.size(), 2u);
    expectOk(replies[1], "init-2");
}

TEST_F(InitializeTest, FailureToRegisterTheCallbackSkipsTheStart) {
    EXPECT_CALL(*sdk, setUiContainer(_));
    // Throws one step earlier than the test above, so the client never gets a callback and a
    // single error is the whole answer.
    EXPECT_CALL(*sdk, onReady(_)).WillOnce(Invoke([](std::function<void()>) { throw ClientFailure(); }));
    // No initializeSdk: the strict mock fails on it.
    call("initialize", command("init-3", {"key", "notice"}));
    ASSERT_EQ(bridge->count(), 1u);
    EXPECT_EQ(bridge->replies()[0].result.status, ResultStatus::Error);
}

TEST_F(InitializeTest, ExceptionsOfOtherKindsLeaveTheActionUnanswered) {
    EXPECT_CALL(*sdk, setUiContainer(_));
    EXPECT_CALL(*sdk, onReady(_));
    EXPECT_CALL(*sdk, initializeSdk(_)).WillOnce(Invoke([](const ConsentInitParams&) {
        throw std::runtime_error("not the platform's");
    }));
    // A std::runtime_error is not an NSException, so it passes through the action to the caller,
    // with neither a reply nor a log line.
    EXPECT_THROW(call("initialize", command("init-4", {"key", "notice"})), std::runtime_error);
    EXPECT_EQ(bridge->count(), 0u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(InitializeTest, ExceptionFromTheSetupStepLeavesBeforeAnythingElseRuns) {
    // Handing over the container lies outside the part whose exceptions become an error reply. The
    // same exception thrown from onReady or initializeSdk would be answered.
    EXPECT_CALL(*sdk, setUiContainer(_)).WillOnce(Invoke([](const std::shared_ptr<UIViewController>&) {
        throw ClientFailure();
    }));
    // Even the platform's own exception is not caught here, and nothing after the step runs.
    EXPECT_THROW(call("initialize", command("init-5", {"key", "notice"})), NSException);
    EXPECT_EQ(bridge->count(), 0u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(InitializeTest, EachCallRegistersItsOwnCallbackAndStartsTheClientAgain) {
    std::vector<std::function<void()>> callbacks;
    EXPECT_CALL(*sdk, setUiContainer(_)).Times(2);
    // Keeps the callbacks in order of arrival, so index 0 belongs to the first command and index 1
    // to the second.
    EXPECT_CALL(*sdk, onReady(_)).Times(2).WillRepeatedly(Invoke([&](std::function<void()> callback) {
        callbacks.push_back(std::move(callback));
    }));
    // Each start is expected with its own pair of arguments, so passing the first pair twice would
    // fail.
    EXPECT_CALL(*sdk, initializeSdk(startParams("k1", "n1")));
    EXPECT_CALL(*sdk, initializeSdk(startParams("k2", "n2")));

    call("initialize", command("first", {"k1", "n1"}));
    call("initialize", command("second", {"k2", "n2"}));
    ASSERT_EQ(callbacks.size(), 2u);
    // Run in reverse order to show that each callback carries its own command: the replies come
    // back as second, then first.
    callbacks[1]();
    callbacks[0]();

    auto replies = bridge->replies();
    ASSERT_EQ(replies.size(), 2u);
    expectOk(replies[0], "second");
    expectOk(replies[1], "first");
    EXPECT_EQ(log.count("Didomi Initialized Successfully"), 2u);
}

TEST_F(InitializeTest, ReadyCallbackKeepsThePluginAndTheCommandAliveUntilTheClientLetsGo) {
    std::function<void()> ready;
    EXPECT_CALL(*sdk, setUiContainer(_));
    EXPECT_CALL(*sdk, onReady(_)).WillOnce(SaveArg<0>(&ready));
    EXPECT_CALL(*sdk, initializeSdk(_));
    auto cmd = command("init-6", {"key", "notice"});
    call("initialize", cmd);

    // Weak pointers watch the two objects without owning them. Once the test lets go of its own
    // references, only the captured callback can keep them alive.
    std::weak_ptr<NativePlugin> weakPlugin = plugin;
    std::weak_ptr<PluginCommand> weakCommand = cmd;
    plugin.reset();
    cmd.reset();
    EXPECT_FALSE(weakPlugin.expired());
    EXPECT_FALSE(weakCommand.expired());

    // With two copies of the callback, clearing the first must not free anything yet.
    auto copy = ready;
    ready = nullptr;
    EXPECT_FALSE(weakPlugin.expired()) << "every copy holds both";
    // The plugin can still answer although the test no longer holds it.
    copy();
    ASSERT_EQ(bridge->count(), 1u);
    // Dropping the last copy frees both objects at once, so the bridge, the registry and the
    // recorded reply hold no reference to them either.
    copy = nullptr;
    EXPECT_TRUE(weakPlugin.expired());
    EXPECT_TRUE(weakCommand.expired());
}

// --- the four plain requests --------------------------------------------------------------------

TEST_F(DidomiPluginTest, PlainRequestsReachTheClientOnceAndAnswerOkAfterItReturns) {
    using Check = std::function<void()>;
    struct Case {
        const char* action;
        // Sets up the expectation for one row. It is a function because EXPECT_CALL needs the
        // mocked method written out, so a row cannot simply store its name.
        std::function<void(MockConsentSdk&, Check)> expectOperation;
    };
    const Case cases[] = {
        {"showNotice", [](MockConsentSdk& m, Check check) { EXPECT_CALL(m, presentNotice()).WillOnce(check); }},
        {"hideNotice", [](MockConsentSdk& m, Check check) { EXPECT_CALL(m, dismissNotice()).WillOnce(check); }},
        {"setUserAgreeToAll", [](MockConsentSdk& m, Check check) { EXPECT_CALL(m, agreeToAll()).WillOnce(check); }},
        {"setUserDisagreeToAll",
         [](MockConsentSdk& m, Check check) { EXPECT_CALL(m, disagreeToAll()).WillOnce(check); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // The check below compares with this number from inside the mocked method. An unchanged
        // count at that point proves that the reply is sent only after the client has returned.
        size_t before = bridge->count();
        // Strict: the one operation and nothing else reaches the client.
        c.expectOperation(*sdk, [&] { EXPECT_EQ(bridge->count(), before) << "replied before the client returned"; });

        // Arguments of any number and kind are ignored; no initialize has run.
        call(c.action, command(std::string("id-") + c.action, {"stray", 7, nullptr}));

        auto replies = bridge->replies();
        ASSERT_EQ(replies.size(), before + 1);
        expectOk(replies.back(), std::string("id-") + c.action);
        EXPECT_EQ(replies.back().thread, std::this_thread::get_id());
        ::testing::Mock::VerifyAndClearExpectations(sdk.get());
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(DidomiPluginTest, RepeatedRequestsAreEachPassedOnAndAnsweredInArrivalOrder) {
    {
        // Mirrors the list of actions below: two shows, two hides, one refusal and two agreements.
        // Folding equal requests into one would leave a count short.
        InSequence order;
        EXPECT_CALL(*sdk, presentNotice()).Times(2);
        EXPECT_CALL(*sdk, dismissNotice()).Times(2);
        EXPECT_CALL(*sdk, disagreeToAll());
        EXPECT_CALL(*sdk, agreeToAll()).Times(2);
    }
    const std::vector<std::string> actions = {"showNotice",       "showNotice",           "hideNotice",
                                              "hideNotice",       "setUserDisagreeToAll", "setUserAgreeToAll",
                                              "setUserAgreeToAll"};
    // The index doubles as the reply identifier, so the seven replies must come back as 0 to 6 in
    // that order.
    for (size_t i = 0; i < actions.size(); ++i) call(actions[i], command(std::to_string(i)));

    auto replies = bridge->replies();
    ASSERT_EQ(replies.size(), actions.size());
    for (size_t i = 0; i < replies.size(); ++i) expectOk(replies[i], std::to_string(i));
}

// --- showPreferences ----------------------------------------------------------------------------

TEST_F(DidomiPluginTest, ShowPreferencesUsesTheKeyWindowsRootControllerOfTheMoment) {
    auto other = std::make_shared<UIViewController>();
    struct Case {
        const char* name;
        std::function<std::shared_ptr<UIViewController>()> arrange;  // returns the expected controller
    };
    const Case cases[] = {
        {"no key window", [] { return std::shared_ptr<UIViewController>(); }},
        {"key window without a root controller",
         [] {
             auto window = std::make_shared<UIWindow>(CGRect{0, 0, 100, 100});
             // The window is local to this function, so the row counts on the application keeping
             // its key window alive. The missing root controller gives the same null as having no
             // window.
             UIApplication::sharedApplication()->setKeyWindow(window);
             return std::shared_ptr<UIViewController>();
         }},
        {"the host's window is key",
         [this] {
             auto window = std::make_shared<UIWindow>(CGRect{0, 0, 100, 100});
             window->setRootViewController(host);
             UIApplication::sharedApplication()->setKeyWindow(window);
             return std::shared_ptr<UIViewController>(host);
         }},
        {"another window is key",
         [this, other] {
             // The host's window is key first and then loses that place. The other window's
             // controller is expected, so a plugin that used its own host would fail here.
             auto mine = std::make_shared<UIWindow>(CGRect{0, 0, 100, 100});
             mine->setRootViewController(host);
             UIApplication::sharedApplication()->setKeyWindow(mine);
             auto theirs = std::make_shared<UIWindow>(CGRect{0, 0, 50, 50});
             theirs->setRootViewController(other);
             UIApplication::sharedApplication()->setKeyWindow(theirs);
             return other;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIApplication::resetForTesting();
        // Runs after the reset, so a window from the previous case cannot influence this one.
        auto expected = c.arrange();
        size_t before = bridge->count();
        // A null controller is passed on like any other, so the preferences are requested in all
        // four cases, each time with 0 as the second argument.
        EXPECT_CALL(*sdk, presentPreferences(expected, int64_t{0})).WillOnce([&] {
            EXPECT_EQ(bridge->count(), before);
        });
        call("showPreferences", command(c.name, {"ignored"}));
        ASSERT_EQ(bridge->count(), before + 1);
        expectOk(bridge->replies().back(), c.name);
        ::testing::Mock::VerifyAndClearExpectations(sdk.get());
    }
}

TEST_F(DidomiPluginTest, ShowPreferencesLooksTheControllerUpAnewOnEveryCall) {
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 100, 100});
    window->setRootViewController(host);
    UIApplication::sharedApplication()->setKeyWindow(window);
    auto replacement = std::make_shared<UIViewController>();
    {
        InSequence order;
        EXPECT_CALL(*sdk, presentPreferences(std::shared_ptr<UIViewController>(host), int64_t{0}));
        EXPECT_CALL(*sdk, presentPreferences(std::shared_ptr<UIViewController>(replacement), int64_t{0}));
    }
    call("showPreferences", command("p1"));
    // The key window stays the same and only its root changes, so a controller remembered from the
    // first call would miss the second expectation.
    window->setRootViewController(replacement);
    call("showPreferences", command("p2"));
    EXPECT_EQ(bridge->count(), 2u);
}

// --- the two questions --------------------------------------------------------------------------

TEST_F(DidomiPluginTest, GetUserConsentLooksForThePersonalisedAdsPurposeByExactText) {
    struct Case {
        std::set<std::string> enabled;
        const char* answer;
    };
    // The rows circle around the exact identifier: other capitals, a space before or after, one
    // letter less and a longer name. A search that ignored case, trimmed spaces or matched part of
    // a name would wrongly say true.
    const Case cases[] = {
        {{}, "false"},
        {{"select_personalized_ads"}, "true"},
        {{"measure_ad_performance", "select_personalized_ads", "game_analytics"}, "true"},
        {{"measure_ad_performance", "game_analytics"}, "false"},
        {{"Select_Personalized_Ads"}, "false"},
        {{"SELECT_PERSONALIZED_ADS"}, "false"},
        {{" select_personalized_ads"}, "false"},
        {{"select_personalized_ads "}, "false"},
        {{"select_personalized_ad"}, "false"},
        {{"select_personalized_ads_extra"}, "false"},
    };
    for (const auto& c : cases) {
        std::string shown;
        // The brackets make a leading or trailing space visible when a case fails.
        for (const auto& id : c.enabled) shown += "[" + id + "]";
        SCOPED_TRACE(shown);
        EXPECT_CALL(*sdk, enabledPurposeIds()).WillOnce(Return(c.enabled));
        call("getUserConsent", command("consent"));
        auto reply = bridge->replies().back();
        EXPECT_EQ(reply.replyId, "consent");
        EXPECT_EQ(reply.result.status, ResultStatus::Ok);
        // A text, never a boolean.
        EXPECT_EQ(reply.result.payload, json(c.answer));
        ::testing::Mock::VerifyAndClearExpectations(sdk.get());
    }
    // Ten rows give ten replies, so no question was answered twice.
    EXPECT_EQ(bridge->count(), std::size(cases));
}

TEST_F(DidomiPluginTest, QuestionsAskTheClientAfreshOnEveryCall) {
    // The mock gives opposite answers in turn, so a plugin that remembered the first one would
    // fail on the second call.
    EXPECT_CALL(*sdk, shouldCollectUserStatus()).WillOnce(Return(true)).WillOnce(Return(false));
    EXPECT_CALL(*sdk, enabledPurposeIds())
        .WillOnce(Return(std::set<std::string>{}))
        .WillOnce(Return(std::set<std::string>{"select_personalized_ads"}));
    call("shouldUserStatusBeCollected", command("c1", {"ignored"}));
    call("shouldUserStatusBeCollected", command("c2"));
    call("getUserConsent", command("u1"));
    call("getUserConsent", command("u2"));

    auto replies = bridge->replies();
    ASSERT_EQ(replies.size(), 4u);
    // Pairs each reply identifier with its answer, which is a text and not a boolean here as well.
    const std::pair<const char*, const char*> expected[] = {
        {"c1", "true"}, {"c2", "false"}, {"u1", "false"}, {"u2", "true"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(replies[i].replyId, expected[i].first);
        EXPECT_EQ(replies[i].result.status, ResultStatus::Ok);
        EXPECT_EQ(replies[i].result.payload, json(expected[i].second));
    }
}

// --- setupUI ------------------------------------------------------------------------------------

TEST_F(DidomiPluginTest, SetupUIHandsOverTheHostControllerEachTimeAndNeverAnswers) {
    EXPECT_CALL(*sdk, setUiContainer(std::shared_ptr<UIViewController>(host))).Times(2);
    call("setupUI", command("ui-1", {"ignored"}));
    call("setupUI", command("ui-2"));
    // Gives an answer posted to the main loop the chance to appear before the count is checked.
    drainMainLoop();
    EXPECT_EQ(bridge->count(), 0u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(DidomiPluginTest, SetupUIPassesNoControllerOnceTheHostIsGone) {
    auto shortLived = std::make_shared<MainViewController>();
    // Attaching again replaces the host. The fixture's host is still alive, so a plugin that held
    // on to it would pass that one and miss the expectation.
    plugin->attachToShell(bridge, shortLived);
    shortLived.reset();
    // The client is still called once the host is gone, with a null container, and the step is not
    // skipped.
    EXPECT_CALL(*sdk, setUiContainer(std::shared_ptr<UIViewController>()));
    call("setupUI", command("ui-3"));
    EXPECT_EQ(bridge->count(), 0u);
}

}  // namespace
