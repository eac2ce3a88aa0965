// The page's script reaching native plugins through the real host and engine.
#include "HostHarness.h"
#include "PageResults.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

class Bridge : public ::testing::Test {
protected:
    void run(const std::string& scenario) {
        auto config = HostHarness::defaultConfig("index.html?scenario=" + scenario);
        config["plugins"] = json::array({{{"service", "Echo"}, {"class", "EchoPlugin"}}});
        host = std::make_unique<HostHarness>(
            BundleSpec{.pages = "bridge", .shellConfig = config, .executable = ECHO_HOST_EXECUTABLE});
        host->start();
    }
    json resultOf(const std::string& name, std::chrono::seconds timeout = 30s) {
        return pageResult(*host, name, timeout);
    }
    std::unique_ptr<HostHarness> host;
};

TEST_F(Bridge, ValuesMakeTheRoundTripUnchanged) {
    run("roundtrip");
    json echo = resultOf("echo");
    EXPECT_EQ(echo["ok"], true);
    EXPECT_EQ(echo["payload"],
              json::parse(R"(["plain","ünïcødé ✓ 🎮","",0,-12.5,1e21,true,null,[1,[2,[3,"deep"]]],{"k":"v"}])"));
    EXPECT_EQ(resultOf("text"), json::parse(R"({"ok":true,"type":"string","payload":"exactly this text"})"));
    EXPECT_EQ(resultOf("number"), json::parse(R"({"ok":true,"type":"number","payload":42})"));
    EXPECT_EQ(resultOf("nothing"), json::parse(R"({"ok":true,"type":"undefined"})"));
    EXPECT_EQ(resultOf("no-args")["payload"], json::array());
    EXPECT_EQ(resultOf("error"), json::parse(R"({"ok":false,"type":"string","payload":"Didomi error"})"));
}

TEST_F(Bridge, BadCallsGetAFailureAndTheHostKeepsRunning) {
    run("refusals");
    struct Case {
        const char* name;
        const char* says;
        const char* logged;
    } cases[] = {
        {"unknown-service", "Unknown service: Nope", "unknown service \"Nope\""},
        {"unknown-action", "Unknown action: Echo.fly", "has no action \"fly\""},
        {"args-not-array", "args is not an array", "args is not an array"},
        {"service-not-text", "service is not a text", "service is not a text"},
        {"cyclic-args", "cannot be sent", nullptr},
        {"too-large", "over the size limit", nullptr},
    };
    EXPECT_EQ(resultOf("after-deep")["payload"], "alive");
    EXPECT_TRUE(host->waitForLine("arguments nested deeper than", 1s));
    for (const auto& c : cases) {
        json r = resultOf(c.name);
        EXPECT_EQ(r["ok"], false) << c.name;
        EXPECT_NE(r["payload"].get<std::string>().find(c.says), std::string::npos) << c.name << ": " << r;
        if (c.logged) {
            EXPECT_TRUE(host->waitForLine(c.logged, 1s)) << c.logged;
        }
    }
    EXPECT_EQ(resultOf("after-raise")["payload"], "alive");
    EXPECT_TRUE(host->waitForLine("Echo.raise raised NSRangeException", 1s));
    EXPECT_EQ(host->countLines("RESULT {\"name\":\"raise\""), 0u) << "an exception must not invent a reply";
}

TEST_F(Bridge, ThePageCountsAMessagesSizeAsTheHostDoes) {
    run("sizeLimit");
    EXPECT_EQ(resultOf("at-limit"), json::parse(R"({"ok":true,"same":true})"));
    json over = resultOf("over-limit");
    EXPECT_EQ(over["ok"], false);
    EXPECT_NE(over["payload"].get<std::string>().find("over the size limit"), std::string::npos) << over;
    EXPECT_EQ(resultOf("direct"), json::parse(R"({"direct.fits":1,"direct.over":23})"));
    // The page refused its own call over the limit without sending it: the host refused only the
    // one that went past the page's check.
    EXPECT_EQ(host->countLines("bytes is over the limit of 1048576"), 1u);
}

TEST_F(Bridge, KeptOpenRepliesKeepTheCallbackUntilTheLastOne) {
    run("keepOpen");
    EXPECT_EQ(resultOf("stream"), json::parse(R"([0, 1, 2, "last"])"));
}

// The relay's own reply goes back through the engine's reply to its message, the listener's by
// script; the engine keeps no order between the two ways.
TEST_F(Bridge, RepliesKeepTheOrderEachThreadSentThemInWhicheverWayTheyGo) {
    run("ordering");
    json r = resultOf("ordering", 60s);
    EXPECT_EQ(r["complete"], 400);
    EXPECT_EQ(r["outOfOrder"], 0);
    EXPECT_EQ(r["seen"], 1200);
}

TEST_F(Bridge, TenThousandCallsWithManyInFlightAreEachAnsweredOnce) {
    run("load");
    json r = resultOf("load", 120s);
    EXPECT_EQ(r["total"], 10000);
    EXPECT_EQ(r["distinct"], 10000);
    EXPECT_EQ(r["once"], 10000);
}

TEST_F(Bridge, OnlyTheApplicationsTopPageReachesAPlugin) {
    run("senders");
    json reports = resultOf("senders");
    EXPECT_TRUE(host->waitForLine("Echo mark: \"top-page\"", 1s));
    // Frames of other origins are not even loaded: the origin's policy refuses a data: frame
    // before the host's navigation rule would.
    EXPECT_TRUE(host->waitForLine("Refused to load data:text/html", 1s));
    EXPECT_TRUE(host->waitForLine("Refused navigation to about:srcdoc", 1s));
    EXPECT_FALSE(reports.contains("data-iframe")) << reports;
    EXPECT_FALSE(reports.contains("srcdoc-iframe")) << reports;

    auto has = [](const json& out, const char* outcome) {
        return std::find(out.begin(), out.end(), outcome) != out.end();
    };
    // The application's own page, sandboxed into an origin of its own: no way in at all.
    ASSERT_TRUE(reports.contains("sandboxed-iframe")) << reports;
    const json& sandboxed = reports["sandboxed-iframe"];
    EXPECT_TRUE(has(sandboxed, "shell:undefined")) << sandboxed;
    EXPECT_TRUE(has(sandboxed, "handler:TypeError")) << sandboxed;
    EXPECT_TRUE(has(sandboxed, "parent:SecurityError")) << sandboxed;
    EXPECT_TRUE(has(sandboxed, "event:SecurityError")) << sandboxed;
    EXPECT_EQ(host->countLines("Echo mark: \"sandboxed-iframe"), 0u);

    // A same-origin frame gets neither the bridge nor the handler of its own...
    ASSERT_TRUE(reports.contains("blank-iframe")) << reports;
    const json& blank = reports["blank-iframe"];
    EXPECT_TRUE(has(blank, "shell:undefined")) << blank;
    EXPECT_TRUE(has(blank, "handler:TypeError")) << blank;
    EXPECT_EQ(host->countLines("Echo mark: \"blank-iframe-direct"), 0u);
    // ...but the web lets it use the top page's objects, so what the page itself runs there
    // reaches plugins as the top page.
    EXPECT_TRUE(host->waitForLine("Echo mark: \"blank-iframe-parent\"", 1s));
}

TEST_F(Bridge, AReplyForAPageThatNavigatedAwayIsDropped) {
    run("navigatedAway");
    ASSERT_TRUE(host->waitForLine("page two loaded", 30s));
    EXPECT_EQ(resultOf("page-two")["stray"], json::array());
    EXPECT_TRUE(host->waitForLine("Loaded app://game/page2.html", 1s));
}

TEST_F(Bridge, CallsStillWaitingToBeTakenInWhenThePageGoesNeverRunAsTheNextPages) {
    run("leaveDuringBurst");
    EXPECT_EQ(resultOf("strays", 60s)["payload"], 0);
}

TEST_F(Bridge, APageComeBackToIsAnsweredAsANewOne) {
    run("backAgain");
    EXPECT_EQ(resultOf("back")["payload"], "after coming back");
}

TEST_F(Bridge, NavigationsAwayFromTheApplicationsOriginAreRefused) {
    run("navigations");
    json r = resultOf("navigations", 60s);
    EXPECT_EQ(r["samePage"], true);
    EXPECT_EQ(r["reply"]["payload"], "still here");
    for (const char* target :
         {"https://example.com/", "https://example.com/x", "app://game.evil/", "app://gamer/", "app://game:8080/",
          "data:text/html", "about:blank", "https://example.com/submit", "https://example.com/refresh"}) {
        EXPECT_TRUE(host->waitForLine(std::string("Refused navigation to ") + target, 1s)) << target;
    }
    EXPECT_TRUE(host->waitForLine("Refused to open a new window for", 1s));
}

}  // namespace
