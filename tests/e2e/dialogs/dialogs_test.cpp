// The page cannot open the toolkit's own windows over the game (print dialog, file or colour
// chooser, context menu) nor save files: each request is refused, and the game goes on.
#include "HostHarness.h"

#include <gtest/gtest.h>
#include <filesystem>

using namespace std::chrono_literals;

namespace {

const Rgb kPage{0x20, 0x40, 0xc0};

struct Request {
    const char* name;
    int x;  // the page's target for it, 100 px tall from y 300
    int button;
    const char* logged;  // what says the request came, and was refused
};
void PrintTo(const Request& c, std::ostream* os) { *os << c.name; }

class NativeDialogTest : public ::testing::TestWithParam<Request> {};

TEST_P(NativeDialogTest, IsRefusedAndNothingOpensOverTheGame) {
    const auto& c = GetParam();
    auto config = HostHarness::defaultConfig("dialogs.html");
    config["plugins"] = nlohmann::json::array();
    HostHarness host({.pages = "dialogs", .shellConfig = config});
    host.start();
    ASSERT_TRUE(host.waitForLine("dialogs page ready", 30s));
    ASSERT_TRUE(host.waitForLine("Launch cover hidden", 15s));
    const size_t before = host.lineCount();
    host.click(c.x + 100, 350, c.button);
    EXPECT_TRUE(host.waitForLine(c.logged, 10s, before));
    // The game still has the mouse: a window or menu of the toolkit's would take this click.
    const size_t refused = host.lineCount();
    host.click(140, 700);
    EXPECT_TRUE(host.waitForLine("PAGE ping", 10s, refused)) << "the click after the request never reached the game";
    // The page is still all there is on screen, on every side of the targets.
    Screenshot shot = host.screenshot("after");
    EXPECT_TRUE(shot.looksLike(0, 0, 1280, 280, kPage, 12)) << "something stands over the top of the game";
    EXPECT_TRUE(shot.looksLike(240, 420, 1040, 380, kPage, 12)) << "something stands over the bottom of the game";
    EXPECT_TRUE(host.running());
    EXPECT_EQ(host.countLines("Loaded app://game/data.bin"), 0u);
    // Nothing was saved anywhere the host may write (the user's homes are the test's own).
    for (const auto& entry : std::filesystem::recursive_directory_iterator(host.bundleDir().parent_path())) {
        if (entry.path().filename().string().rfind("data.bin", 0) == 0) {
            EXPECT_EQ(entry.path(), host.bundleDir() / "www" / "data.bin") << "a download was saved";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, NativeDialogTest,
    ::testing::Values(Request{"Print", 40, 1, "Refused the page's request to print"},
                      Request{"FileChooser", 280, 1, "Refused the page's request to choose a file"},
                      Request{"ColourChooser", 520, 1, "Refused the page's request to choose a colour"},
                      Request{"DownloadLink", 760, 1, "Refused to download app://game/data.bin"},
                      Request{"LinkToAFileTheEngineCannotShow", 1000, 1, "Refused to download app://game/data.bin"},
                      // On a link, the context menu would offer to open it elsewhere or to save it.
                      Request{"ContextMenuOfALink", 760, 3, "PAGE context menu"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
