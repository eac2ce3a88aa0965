#include "DeliveredReplies.h"
#include "FakeWebView.h"
#include "LogCapture.h"
#include "MainLoop.h"
#include "ShellTestContext.h"
#include "foundation/NSClassRegistry.h"
#include "shell/PluginHost.h"
#include "shell/ShellViewController.h"

#include <gtest/gtest.h>

namespace {

// A plugin that exists only in these tests.
class ProbePlugin : public NativePlugin {
public:
    static inline int instances = 0;
    static inline int inits = 0;
    static inline bool attachedBeforeInit = false;
    static inline std::vector<std::string> urlsLoadedAtInit;
    static inline FakeWebViews* views = nullptr;

    ProbePlugin() { ++instances; }
    void onPluginInit() override {
        ++inits;
        attachedBeforeInit = bridge() != nullptr && hostController() != nullptr;
        if (views && views->last) urlsLoadedAtInit = views->last->loadedURLs;
    }
    void answer(const PluginCommandRef& command) {
        bridge()->sendResult(PluginResult::ok(command->args().count() ? command->args().at(0) : "none"),
                             command->replyId());
    }
    void raiseNS(const PluginCommandRef& command) { (void)command->args().at(5); }
    void raiseStd(const PluginCommandRef&) { throw std::runtime_error("boom"); }
    void silent(const PluginCommandRef&) {}

    static void reset() {
        instances = inits = 0;
        attachedBeforeInit = false;
        urlsLoadedAtInit.clear();
    }
};
SHELL_PLUGIN(ProbePlugin, {"answer", &ProbePlugin::answer}, {"raiseNS", &ProbePlugin::raiseNS},
             {"raiseStd", &ProbePlugin::raiseStd}, {"silent", &ProbePlugin::silent});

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

    PluginHost makeHost(std::vector<PluginEntry> plugins) {
        bridge = std::make_shared<WebScriptBridge>([this](const std::string& s) { delivered.take(s); });
        return PluginHost(configWith(std::move(plugins)), bridge, controller);
    }
    std::vector<nlohmann::json> replies() {
        drainMainLoop();
        return delivered.replies;
    }
    static std::string call(const std::string& token, const std::string& service, const std::string& action,
                            nlohmann::json args = nlohmann::json::array()) {
        return token + ":" + nlohmann::json{{"service", service}, {"action", action}, {"args", args}}.dump();
    }

    std::shared_ptr<ShellViewController> controller = std::make_shared<ShellViewController>();
    std::shared_ptr<WebScriptBridge> bridge;
    DeliveredReplies delivered;
    LogCapture log;
};

TEST_F(PluginHostTest, CallsTheActionWithTheArgumentsAndAnswersTheCallersToken) {
    auto host = makeHost({{"Probe", "ProbePlugin", false}});
    host.handleMessage(call("p.1", "Probe", "answer", {"hello", 2}));
    auto r = replies();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], nlohmann::json::parse(R"(["p.1", 1, true, "hello", false])"));
}

TEST_F(PluginHostTest, KeepsOneInstancePerClassHoweverManyServicesAndCalls) {
    auto host = makeHost({{"Probe", "ProbePlugin", false}, {"AlsoProbe", "ProbePlugin", false}});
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
    controller.reset();
    EXPECT_EQ(plugin->hostController(), nullptr);
}

TEST_F(PluginHostTest, StartupPluginsAreCreatedAtStartOthersOnFirstCall) {
    auto host = makeHost({{"Probe", "ProbePlugin", true}});
    host.createStartupPlugins();
    EXPECT_EQ(ProbePlugin::instances, 1);
    EXPECT_NE(host.existingPlugin("ProbePlugin"), nullptr);
}

struct Refusal {
    const char* message;
    int status;  // 0: no reply can be addressed
    const char* logged;
};

TEST_F(PluginHostTest, BadCallsAreLoggedAndAnsweredWithTheShellsOwnFailure) {
    auto host = makeHost({{"Probe", "ProbePlugin", false}, {"Broken", "NotAPlugin", false}});
    const Refusal cases[] = {
        {"garbage", 0, "no reply token"},
        {"t1:{\"service\":\"Probe\"}", 22, "action is not a text"},
        {"t2:{\"service\":\"Probe\",\"action\":\"answer\",\"args\":7}", 22, "args is not an array"},
        {"t3:{\"service\":\"Nope\",\"action\":\"answer\",\"args\":[]}", 20, "unknown service \"Nope\""},
        {"t4:{\"service\":\"Probe\",\"action\":\"fly\",\"args\":[]}", 21, "has no action \"fly\""},
        {"t5:{\"service\":\"Broken\",\"action\":\"answer\",\"args\":[]}", 21, "has no action \"answer\""},
    };
    for (const auto& c : cases) {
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

TEST_F(PluginHostTest, NamesFromThePageAreLoggedOnOneLine) {
    auto host = makeHost({{"Probe", "ProbePlugin", false}});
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
    host.handleMessage(call("3", "Probe", "answer", {"still here"}));
    ASSERT_EQ(replies().size(), 1u);
}

TEST(ShellStartSequence, CreatesStartupPluginsBeforeRequestingTheStartPage) {
    ProbePlugin::reset();
    FakeWebViews views;
    auto context = shellTestContext(R"({"name": "Game", "id": "org.example.game", "startPage": "start.html",
        "plugins": [{"service": "Probe", "class": "ProbePlugin", "onStart": true}]})",
                                    views, "/games/probe");
    ProbePlugin::views = &views;
    auto controller = std::make_shared<ShellViewController>();
    controller->setShellContext(context);
    controller->view();
    ProbePlugin::views = nullptr;
    ASSERT_NE(views.last, nullptr);
    EXPECT_EQ(ProbePlugin::instances, 1);
    EXPECT_TRUE(ProbePlugin::urlsLoadedAtInit.empty()) << "the page was requested before the start-up plugins";
    EXPECT_EQ(views.last->loadedURLs, std::vector<std::string>{"app://game/start.html"});
    EXPECT_EQ(views.last->configuration().contentRoot, std::filesystem::path("/games/probe/www"));
}

}  // namespace
