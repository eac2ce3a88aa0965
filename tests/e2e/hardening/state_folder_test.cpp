// The host started on a state folder it cannot write: it says so, and the page still gets its
// replies.
#include "HostHarness.h"
#include "PageResults.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <cerrno>
#include <cstring>
#include <fstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kAppId = "org.example.testgame";

BundleSpec bundleFor(const std::string& page) {
    return {.sampleResources = true, .pages = "hardening", .shellConfig = HostHarness::defaultConfig(page)};
}

// Starts the page that asks both plugins, answers the prompt, and checks that every reply came
// and that both stores said they could not write.
void expectRepliesDespiteAStateFolderThatTakesNoWrites(HostHarness& host) {
    host.start();
    ASSERT_TRUE(host.waitForLine("Notification permission: the prompt has the keyboard", 30s));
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
    ASSERT_EQ(mount("tmpfs", host.stateHome().c_str(), "tmpfs", 0, "size=8k"), 0)
        << "cannot mount a small file system: " << std::strerror(errno) << " (the tests run as root)";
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

}  // namespace
