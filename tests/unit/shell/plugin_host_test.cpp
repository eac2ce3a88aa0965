/*
 * Drives a PluginHost with message strings like those a page would send and checks which plugin
 * method runs, which reply comes back and what is logged. Messages enter through handleMessage,
 * reach ProbePlugin by service and action name, and return through a WebScriptBridge into
 * DeliveredReplies, either on the engine reply passed with the message or as a script. ProbePlugin
 * records what happened to it in static members, so these must be reset before each test that uses
 * it. The last test skips the hand-built host and lets a ShellViewController start everything, to
 * check the order of plugins and page.
 */
#include "DeliveredReplies.h"
#include "FakeWebView.h"
#include "LogCapture.h"
#include "MainLoop.h"
#include "ShellTestContext.h"
#include "foundation/NSClassRegistry.h"
#include "shell/PluginHost.h"
#include "shell/ShellViewController.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// A plugin that exists only in these tests.
class ProbePlugin : public NativePlugin {
public:
    static inline int instances = 0;
    static inline int inits = 0;
    static inline bool attachedBeforeInit = false;
    // A copy taken during init, so pages requested later cannot change what the test sees.
    static inline std::vector<std::string> urlsLoadedAtInit;
    // Null in the fixture's tests. The start sequence test points it at a local object and must
    // null it again before that object goes away, since reset() leaves it alone.
    static inline FakeWebViews* views = nullptr;
    // Holding a command here keeps it alive, and with it the bytes the host counts for a waiting
    // call.
    static inline std::vector<PluginCommandRef> kept;

    ProbePlugin() { ++instances; }
    void onPluginInit() override {
        ++inits;
        // Read inside init, because a check made after the call could not tell whether the two
        // were set before or after it.
        attachedBeforeInit = bridge() != nullptr && hostController() != nullptr;
        if (views && views->last) urlsLoadedAtInit = views->last->loadedURLs;
    }
    void answer(const PluginCommandRef& command) {
        // Sends back the first argument alone, so a call with ["hello", 2] is answered with
        // "hello"; a call without arguments gets "none".
        bridge()->sendResult(PluginResult::ok(command->args().count() ? command->args().at(0) : "none"),
                             command->replyId());
    }
    // The tests call this with no arguments, so index 5 is out of range and the exception leaves
    // the action.
    void raiseNS(const PluginCommandRef& command) { (void)command->args().at(5); }
    void raiseStd(const PluginCommandRef&) { throw std::runtime_error("boom"); }
    // Sends no reply, which lets tests count instances and inits without any replies in the way.
    void silent(const PluginCommandRef&) {}
    // Keeps the command, as a plugin waiting on the user does.
    void keep(const PluginCommandRef& command) { kept.push_back(command); }

    static void reset() {
        instances = inits = 0;
        attachedBeforeInit = false;
        urlsLoadedAtInit.clear();
        kept.clear();
    }
};
// The strings are the action names a message may use. An action missing here, such as "fly", is
// refused with status 21 even though the service exists.
SHELL_PLUGIN(ProbePlugin, {"answer", &ProbePlugin::answer}, {"raiseNS", &ProbePlugin::raiseNS},
             {"raiseStd", &ProbePlugin::raiseStd}, {"silent", &ProbePlugin::silent}, {"keep", &ProbePlugin::keep});

// Registered by name like a plugin but not derived from NativePlugin, so a configuration can name
// it and the host still has to refuse the call.
class NotAPlugin : public NSObject {};
NS_REGISTER_CLASS(NotAPlugin);

ShellConfig configWith(std::vector<PluginEntry> plugins) {
    ShellConfig config;
    config.name = "Game";
    config.identifier = "org.example.game";
    config.plugins = std::move(plugins);
    return config;
}

class PluginHostTest : public ::testing::Test {
protected:
    void SetUp() override { ProbePlugin::reset(); }

    // Replaces the fixture's bridge, so a test makes one host and uses it throughout. The bridge's
    // function writes into this fixture's delivered member, which is declared before the bridge
    // and therefore outlives it.
    PluginHost makeHost(std::vector<PluginEntry> plugins, CallBounds bounds = {}) {
        bridge = std::make_shared<WebScriptBridge>([this](const std::string& s) { delivered.take(s); });
        return PluginHost(configWith(std::move(plugins)), bridge, controller, bounds);
    }
    std::vector<nlohmann::json> replies() {
        // Replies sent as scripts arrive in a later turn of the main loop, so the loop is drained
        // before the list is read. The result holds everything delivered so far, not just what is
        // new.
        drainMainLoop();
        return delivered.replies;
    }
    static std::string call(const std::string& token, const std::string& service, const std::string& action,
                            nlohmann::json args = nlohmann::json::array()) {
        // With token "1", service "Probe" and action "silent" this gives
        // doc:1:{"action":"silent","args":[],"service":"Probe"}. The part before the JSON is the
        // reply address, which is why a call with a broken body can still be answered.
        return "doc:" + token + ":" + nlohmann::json{{"service", service}, {"action", action}, {"args", args}}.dump();
    }

    DeliveredReplies delivered;
    std::shared_ptr<ShellViewController> controller = std::make_shared<ShellViewController>();
    std::shared_ptr<WebScriptBridge> bridge;
    LogCapture log;
};

TEST_F(PluginHostTest, CallsTheActionWithTheArgumentsAndAnswersTheCallersToken) {
    auto host = makeHost({{"Probe", "ProbePlugin", false}});
    host.handleMessage(call("p.1", "Probe", "answer", {"hello", 2}));
    auto r = replies();
    ASSERT_EQ(r.size(), 1u);
    // The fields are token, status, whether there is a payload, the payload, and whether more
    // replies will follow.
    EXPECT_EQ(r[0], nlohmann::json::parse(R"(["p.1", 1, true, "hello", false])"));
}

TEST_F(PluginHostTest, AnswersThroughTheEnginesReplyToTheMessageTheCallCameWith) {
    auto host = makeHost({{"Probe", "ProbePlugin", false}});
    host.handleMessage(call("p.1", "Probe", "answer", {"hello"}), delivered.reply());
    // Checked before any drain of the main loop, so the reply must have gone out before
    // handleMessage returned.
    EXPECT_EQ(delivered.byAnswer, 1u) << "answered within the message, not a turn later";
    host.handleMessage(call("p.2", "Nope", "answer"), delivered.reply());
    host.handleMessage("no address", delivered.reply());
    auto r = replies();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], nlohmann::json::parse(R"(["p.1", 1, true, "hello", false])"));
    EXPECT_EQ(r[1][1], 20);
    EXPECT_EQ(delivered.byAnswer, 2u);
    EXPECT_EQ(delivered.byScript, 0u);
    EXPECT_EQ(delivered.letGo, 1u) << "a message that cannot be answered lets its reply go";
}

TEST_F(PluginHostTest, KeepsOneInstancePerClassHoweverManyServicesAndCalls) {
    auto host = makeHost({{"Probe", "ProbePlugin", false}, {"AlsoProbe", "ProbePlugin", false}});
    // Ten calls through two services that name the same class must share one plugin, because
    // instances are kept by class and not by service.
    for (int i = 0; i < 5; ++i) {
        host.handleMessage(call("a" + std::to_string(i), "Probe", "silent"));
        host.handleMessage(call("b" + std::to_string(i), "AlsoProbe", "silent"));
    }
    EXPECT_EQ(ProbePlugin::instances, 1);
    EXPECT_EQ(ProbePlugin::inits, 1);
}

TEST_F(PluginHostTest, SetsBridgeAndHostControllerBeforeInitialisingOnce) {
    auto host = makeHost({{"Probe", "ProbePlugin", false}});
    EXPECT_EQ(ProbePlugin::instances, 0) << "created before its first call";
    host.handleMessage(call("1", "Probe", "silent"));
    EXPECT_EQ(ProbePlugin::inits, 1);
    EXPECT_TRUE(ProbePlugin::attachedBeforeInit);
}

TEST_F(PluginHostTest, HostControllerIsGoneOnceTheControllerIs) {
    auto host = makeHost({{"Probe", "ProbePlugin", false}});
    auto plugin = host.pluginForClass("ProbePlugin");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->hostController(), controller);
    // The fixture holds the last strong reference here. If the host or the plugin owned the
    // controller, it would survive this reset and the next check would fail.
    controller.reset();
    EXPECT_EQ(plugin->hostController(), nullptr);
}

TEST_F(PluginHostTest, StartupPluginsAreCreatedAtStartOthersOnFirstCall) {
    auto host = makeHost({{"Probe", "ProbePlugin", true}});
    // No message is sent in this test, so the instance counted below can come from this call
    // alone.
    host.createStartupPlugins();
    EXPECT_EQ(ProbePlugin::instances, 1);
    EXPECT_NE(host.existingPlugin("ProbePlugin"), nullptr);
}

// The message pointers of the oversized cases point into strings local to the test, which must
// outlive the table.
struct Refusal {
    const char* message;
    int status;  // 0: no reply can be addressed
    const char* logged;
};

TEST_F(PluginHostTest, BadCallsAreLoggedAndAnsweredWithTheShellsOwnFailure) {
    CallBounds bounds;
    // In order: message length, number of values, nesting depth, as the logged limits in the table
    // show.
    bounds.message = {2000, 100, 16};
    auto host = makeHost({{"Probe", "ProbePlugin", false}, {"Broken", "NotAPlugin", false}}, bounds);
    const std::string tooLarge = call("t6", "Probe", "answer", {std::string(3000, 'x')});
    // 200 zeros take about 400 characters, well below 2000, so the limit of 100 values is what
    // refuses this call and not the length.
    const std::string tooMany = call("t7", "Probe", "answer", nlohmann::json::array({std::vector<int>(200, 0)}));
    // Twenty nested arrays are only 40 characters long but pass the depth limit of 16.
    const std::string tooDeep =
        call("t8", "Probe", "answer", nlohmann::json::parse(std::string(20, '[') + std::string(20, ']')));
    const Refusal cases[] = {
        {"garbage", 0, "no reply address"},
        {"doc:t1:{\"service\":\"Probe\"}", 22, "action is not a text"},
        {"doc:t2:{\"service\":\"Probe\",\"action\":\"answer\",\"args\":7}", 22, "args is not an array"},
        {"doc:t3:{\"service\":\"Nope\",\"action\":\"answer\",\"args\":[]}", 20, "unknown service \"Nope\""},
        {"doc:t4:{\"service\":\"Probe\",\"action\":\"fly\",\"args\":[]}", 21, "has no action \"fly\""},
        {"doc:t5:{\"service\":\"Broken\",\"action\":\"answer\",\"args\":[]}", 21, "has no action \"answer\""},
        {tooLarge.c_str(), 23, "is over the limit of 2000"},
        {tooMany.c_str(), 25, "values is over the limit of 100"},
        {tooDeep.c_str(), 22, "nested deeper than 16"},
    };
    for (const auto& c : cases) {
        // Cleared for each case because replies() returns everything collected so far, and the
        // size check expects one.
        delivered.replies.clear();
        host.handleMessage(c.message);
        auto r = replies();
        if (c.status == 0) {
            EXPECT_TRUE(r.empty()) << c.message;
        } else {
            ASSERT_EQ(r.size(), 1u) << c.message;
            EXPECT_EQ(r[0][1], c.status) << c.message;
            EXPECT_TRUE(r[0][3].is_string()) << c.message;
        }
        EXPECT_TRUE(log.containsText(c.logged)) << c.logged;
    }
}

// The arguments of every call still waiting, counted by their commands' lifetimes.
TEST_F(PluginHostTest, WaitingCallsHoldTheirArgumentsUntilTheirCommandsAreFreed) {
    CallBounds bounds;
    // Each kept call costs more than 20000 + 1000 bytes. Four hold over 84000 and fit; a fifth
    // would need over 105000 and passes the bound.
    bounds.waitingBytes = 100000;
    bounds.bytesPerCall = 1000;
    auto host = makeHost({{"Probe", "ProbePlugin", false}}, bounds);
    const std::string arg(20000, 'x');
    for (int i = 0; i < 4; ++i)
        host.handleMessage(call("k" + std::to_string(i), "Probe", "keep", {arg}), delivered.reply());
    EXPECT_EQ(ProbePlugin::kept.size(), 4u);
    const size_t held = host.budget().held();
    EXPECT_GT(held, 4u * (20000 + 1000));
    // Past the bound: refused at once, the action never runs, and nothing more is held.
    host.handleMessage(call("k4", "Probe", "keep", {arg}), delivered.reply());
    host.handleMessage(call("k5", "Probe", "keep", {arg}), delivered.reply());
    EXPECT_EQ(ProbePlugin::kept.size(), 4u);
    EXPECT_EQ(host.budget().held(), held);
    auto r = replies();
    // Only k4 and k5 are answered; k0 to k3 are still waiting in the plugin.
    ASSERT_EQ(r.size(), 2u);
    for (const auto& refused : r) {
        EXPECT_EQ(refused[1], 24);
        EXPECT_NE(refused[3].get<std::string>().find("waiting for replies hold"), std::string::npos) << refused[3];
    }
    // Calls that are answered at once, and refused ones, hold nothing afterwards.
    host.handleMessage(call("a", "Probe", "answer", {"small"}), delivered.reply());
    host.handleMessage(call("b", "Nope", "answer"), delivered.reply());
    // The answered command is freed when its call is over, so the total is back to what the four
    // kept calls hold.
    EXPECT_EQ(host.budget().held(), held);

    // Freed on another thread, as a plugin's completion handler may be: the bytes come back and
    // the engine replies still held for the calls are let go on the main thread.
    auto freed = std::move(ProbePlugin::kept);
    // A moved-from vector has unspecified contents, so it is emptied explicitly before the test
    // counts on it again.
    ProbePlugin::kept.clear();
    std::thread([commands = std::move(freed)]() mutable { commands.clear(); }).join();
    // The bytes are back as soon as the thread has ended, while the engine replies need the drain
    // of the main loop below.
    EXPECT_EQ(host.budget().held(), 0u);
    drainMainLoop();
    EXPECT_EQ(delivered.letGo, 4u);
    EXPECT_TRUE(delivered.allOnMainThread);
    // The same call that was refused as k4 is accepted now that the budget is free.
    host.handleMessage(call("k6", "Probe", "keep", {arg}), delivered.reply());
    EXPECT_EQ(ProbePlugin::kept.size(), 1u);
}

TEST_F(PluginHostTest, NamesFromThePageAreLoggedOnOneLine) {
    auto host = makeHost({{"Probe", "ProbePlugin", false}});
    // JSON carries the line break as an escape, so it is a real line break again once the host has
    // parsed the name. Logged raw, the rest of the name would look like a log entry of its own.
    host.handleMessage(call("1", "Nope\nDidomi Initialized Successfully", "a"));
    host.handleMessage(call("2", "Probe", "fly\r\nerror: initialize error"));
    EXPECT_EQ(replies().size(), 2u);
    for (const auto& line : log.lines()) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    EXPECT_TRUE(log.containsText("Nope\\x0aDidomi Initialized Successfully"));
}

TEST_F(PluginHostTest, AnExceptionLeavingAnActionIsLoggedAndNoReplyIsInvented) {
    auto host = makeHost({{"Probe", "ProbePlugin", false}});
    host.handleMessage(call("1", "Probe", "raiseNS"));
    host.handleMessage(call("2", "Probe", "raiseStd"));
    EXPECT_TRUE(replies().empty());
    EXPECT_TRUE(log.containsText("Probe.raiseNS raised NSRangeException"));
    EXPECT_TRUE(log.containsText("Probe.raiseStd raised std::runtime_error: boom"));
    EXPECT_TRUE(log.containsText("boom"));
    // The host must still work after both exceptions. The count of one also shows that neither
    // failed call was answered late.
    host.handleMessage(call("3", "Probe", "answer", {"still here"}));
    ASSERT_EQ(replies().size(), 1u);
}

TEST(ShellStartSequence, CreatesStartupPluginsBeforeRequestingTheStartPage) {
    // This test does not use the fixture, so it has to clear the counters left by earlier tests
    // itself.
    ProbePlugin::reset();
    FakeWebViews views;
    auto context = shellTestContext(R"({"name": "Game", "id": "org.example.game", "startPage": "start.html",
        "plugins": [{"service": "Probe", "class": "ProbePlugin", "onStart": true}]})",
                                    views, "/games/probe");
    ProbePlugin::views = &views;
    auto controller = std::make_shared<ShellViewController>();
    controller->setShellContext(context);
    // Asking for the view is what sets off the start: plugins marked onStart first, then the page.
    controller->view();
    ProbePlugin::views = nullptr;
    ASSERT_NE(views.last, nullptr);
    EXPECT_EQ(ProbePlugin::instances, 1);
    // The snapshot is empty if no web view existed at init or if it had loaded nothing; either way
    // the plugin came first.
    EXPECT_TRUE(ProbePlugin::urlsLoadedAtInit.empty()) << "the page was requested before the start-up plugins";
    EXPECT_EQ(views.last->loadedURLs, std::vector<std::string>{"app://game/start.html"});
    EXPECT_EQ(views.last->configuration().contentRoot, std::filesystem::path("/games/probe/www"));
}

}  // namespace
