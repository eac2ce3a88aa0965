// The application's origin as the page meets it: every file comes with its type, no code from
// anywhere else runs next to the bridge, and what it refuses is logged on a line of its own.
#include "HostHarness.h"
#include "LocalHttpServer.h"
#include "PageResults.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// (func (export "answer") (result i32) (i32.const 42))
const std::string kAnswerWasm = {0,  'a', 's', 'm', 1,   0,   0,   0,   1,   5, 1, 96, 0, 1, 127, 3, 2,  1,  0, 7,
                                 10, 1,   6,   'a', 'n', 's', 'w', 'e', 'r', 0, 0, 10, 6, 1, 4,   0, 65, 42, 11};

// A bundle of the test pages whose only plugin is the tests' own, which remote code would call.
BundleSpec bundle(const std::string& startPage) {
    auto config = HostHarness::defaultConfig(startPage);
    config["plugins"] = json::array({{{"service", "Echo"}, {"class", "EchoPlugin"}}});
    return {.pages = "scheme", .shellConfig = config, .executable = ECHO_HOST_EXECUTABLE};
}

TEST(AppOrigin, EveryFileReachesThePageWithItsType) {
    const std::pair<const char*, const char*> files[] = {
        {"page.html", "text/html; charset=utf-8"},
        {"code.js", "text/javascript; charset=utf-8"},
        {"code.mjs", "text/javascript; charset=utf-8"},
        {"style.css", "text/css; charset=utf-8"},
        {"level.json", "application/json; charset=utf-8"},
        {"icon.svg", "image/svg+xml; charset=utf-8"},
        {"game.wasm", "application/wasm"},
        {"sprite.png", "image/png"},
        {"music.ogg", "audio/ogg"},
        {"font.woff2", "font/woff2"},
        {"no-extension", "application/octet-stream"},
    };
    BundleSpec spec = bundle("types.html");
    json names = json::array();
    for (const auto& [name, type] : files) {
        spec.files["www/types/" + std::string(name)] = "x";
        names.push_back(name);
    }
    spec.files["www/types.json"] = names.dump();
    spec.files["www/answer.wasm"] = kAnswerWasm;
    HostHarness host(spec);
    host.start();

    json r = pageResult(host, "types");
    for (const auto& [name, type] : files) EXPECT_EQ(r["types"][name], type) << name;
    EXPECT_EQ(r["wasm"], 42) << "streaming compilation needs the wasm type";
    EXPECT_EQ(r["charset"], "UTF-8");
    EXPECT_EQ(r["text"], "é ✓");
}

TEST(AppOrigin, OnlyTheBundlesOwnCodeRunsInThePage) {
    auto reporting = [](const std::string& what) {
        return "console.log('REMOTE CODE RAN: " + what +
               "'); window.shell.exec(() => {}, () => {}, 'Echo', 'mark', ['" + what + "']);";
    };
    LocalHttpServer server({
        {"/script.js", {"text/javascript", reporting("script")}},
        {"/module.mjs", {"text/javascript", reporting("module")}},
        {"/worker-import.js", {"text/javascript", "postMessage('REMOTE CODE RAN: worker import');"}},
        {"/worker.js", {"text/javascript", "postMessage('REMOTE CODE RAN: worker');"}},
        {"/frame.html",
         {"text/html",
          "<script>console.log('REMOTE CODE RAN: frame'); parent.postMessage('REMOTE CODE RAN: frame', "
          "'*');</script>"}},
        {"/data.json", {"application/json", R"({"data":"from elsewhere"})"}},
        {"/pixel.svg", {"image/svg+xml", R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)"}},
    });
    ASSERT_FALSE(server.origin().empty());
    HostHarness host(bundle("policy.html?remote=" + server.origin()));
    host.start();

    // The bundle's own code runs, however it is loaded.
    EXPECT_EQ(pageResult(host, "own"), json::parse(R"({"blob": {"script": true, "worker": 42},
        "ran": ["inline", "file", "module"], "frame": true,
        "worker": "ran", "workerImport": "ran", "eval": 42, "function": 42, "wasm": 42})"));
    // Code from elsewhere does not, as a script, a module or in a worker...
    EXPECT_EQ(pageResult(host, "scripts"), json::parse(R"({"script": "error", "module": "error",
        "dynamicImport": "TypeError", "workerImport": "NetworkError", "worker": "SecurityError"})"));
    EXPECT_EQ(host.countLines("REMOTE CODE RAN"), 0u);
    EXPECT_EQ(host.countLines("Echo mark"), 0u) << "remote code reached a plugin";
    // ...while data from elsewhere still comes in.
    EXPECT_EQ(pageResult(host, "data"), json::parse(R"({"fetch": {"data": "from elsewhere"}, "image": "load"})"));
    // Frames of other origins are refused twice over: by the policy here, by the host's navigation rule.
    EXPECT_EQ(pageResult(host, "refused-frames"), json::parse(R"(["frame-src", "object-src"])"));
    EXPECT_EQ(host.countLines("REMOTE CODE RAN"), 0u);
}

TEST(AppOrigin, RefusedAddressesAreLoggedCut) {
    HostHarness host(bundle("refusals.html"));
    host.start();
    for (const char* refusal :
         {"Refused to serve app://game/missing-aaaa", "Refused to open a new window for https://example.com/yyyy",
          "Refused navigation to https://example.com/xxxx"}) {
        std::string line = host.lineContaining(refusal);
        ASSERT_FALSE(line.empty()) << refusal;
        EXPECT_LT(line.size(), 400u) << line.substr(0, 300);
    }
}

}  // namespace
