/*
 * Launches the app delegate over fake web views and checks the window, the controller and the
 * launch cover that result. Before each test the fixture resets the shared application and gives a
 * new delegate its shell context, which has to be in place before the launch. A test then plays
 * the engine through views.last: finishLoad or failLoad reports the load, and drawFrame releases
 * the callbacks waiting for a drawn page. The outcome is read from the cover, the web view and the
 * captured log.
 */
#include "AppDelegate.h"
#include "FakeWebView.h"
#include "LogCapture.h"
#include "MainViewController.h"
#include "ShellTestContext.h"
#include "uikit/UIApplication.h"

#include <gtest/gtest.h>

namespace {

class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        UIApplication::resetForTesting();
        useConfig(R"({"name": "Game", "id": "org.example.game"})");
    }
    // SetUp has already set a default context; a test that needs other preferences calls this
    // again before launch().
    void useConfig(const std::string& shellJson) { delegate->setShellContext(shellTestContext(shellJson, views)); }
    bool launch(const LaunchOptions& options = nullptr) {
        return delegate->didFinishLaunchingWithOptions(UIApplication::sharedApplication(), options);
    }

    // The factory in the shell context holds the address of views. Members are destroyed in
    // reverse order, so the delegate lets go of its context before views is gone.
    FakeWebViews views;
    LogCapture log;
    std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>();
};

TEST_F(Launch, InstallsTheMainViewControllerAsTheKeyWindowsRoot) {
    ASSERT_TRUE(launch());
    auto window = UIApplication::sharedApplication()->keyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, delegate->window());
    EXPECT_TRUE(window->isVisible());
    auto root = window->rootViewController();
    // The cast succeeds for MainViewController or a class derived from it, so a root of the base
    // class gives null and fails here.
    EXPECT_NE(std::dynamic_pointer_cast<MainViewController>(root), nullptr)
        << "a plain ShellViewController was installed";
    EXPECT_EQ(root, delegate->rootController());
    EXPECT_EQ(window->frame(), (CGRect{0, 0, 1280, 800}));
}

TEST_F(Launch, HandsTheLaunchOptionsToTheBaseUnchanged) {
    auto options = std::make_shared<const std::map<std::string, std::string>>(
        std::map<std::string, std::string>{{"url", "app://game/"}});
    EXPECT_TRUE(launch(options));
    // Compares shared pointers: the delegate must hold this very object, and an equal copy would
    // fail.
    EXPECT_EQ(delegate->launchOptions(), options);
    // The application is shared by the whole process, so the second launch needs it reset as well
    // as a new delegate. Absent options must stay null and not become an empty map.
    UIApplication::resetForTesting();
    auto second = std::make_shared<AppDelegate>();
    EXPECT_TRUE(second->didFinishLaunchingWithOptions(UIApplication::sharedApplication(), nullptr));
    EXPECT_EQ(second->launchOptions(), nullptr);
}

TEST_F(Launch, TheCoverIsOpaqueAboveTheHiddenWebViewOnceTheViewHasLoaded) {
    ASSERT_TRUE(launch());
    auto root = std::static_pointer_cast<ShellViewController>(delegate->rootController());
    ASSERT_TRUE(root->isViewLoaded());
    ASSERT_NE(root->launchCover(), nullptr);
    EXPECT_EQ(root->launchCover()->alpha(), 1.0);
    ASSERT_NE(root->webView(), nullptr);
    EXPECT_TRUE(root->webView()->isHidden());
    // Cover over web view: it is the later subview, so it is drawn on top.
    const auto& subviews = root->view()->subviews();
    ASSERT_EQ(subviews.size(), 2u);
    EXPECT_EQ(subviews[0], root->webView());
    EXPECT_EQ(subviews[1], root->launchCover());
    // The configuration names no start page, so this is the URL made from the default one.
    EXPECT_EQ(views.last->loadedURLs, std::vector<std::string>{"app://game/index.html"});
}

TEST_F(Launch, APlainShellControllerLeavesItsCoverTransparent) {
    auto plain = std::make_shared<ShellViewController>();
    plain->setShellContext(delegate->shellContext());
    // Asking for the view loads it, and the cover is made with it; the context therefore has to be
    // set first.
    plain->view();
    ASSERT_NE(plain->launchCover(), nullptr);
    EXPECT_EQ(plain->launchCover()->alpha(), 0.0);
}

TEST_F(Launch, ThePageLoadShowsTheWebViewAndTheCoverFadesOnceThePageHasDrawn) {
    ASSERT_TRUE(launch());
    auto root = delegate->rootController();
    // A finished load reveals the web view, but the cover waits for the separate signal that a
    // frame was drawn.
    views.last->finishLoad();
    EXPECT_FALSE(root->webView()->isHidden());
    EXPECT_FALSE(root->launchCover()->isAnimating()) << "faded before the page was on screen";
    EXPECT_EQ(root->launchCover()->alpha(), 1.0);
    EXPECT_TRUE(root->launchCover()->takesPointerInput());
    views.last->drawFrame();
    EXPECT_TRUE(root->launchCover()->isAnimating());
    // From the moment the page shows through, the pointer reaches the page, not the cover.
    EXPECT_FALSE(root->launchCover()->takesPointerInput());
}

TEST_F(Launch, WithAutoHideOffTheCoverStaysOpaqueOverTheLoadedPage) {
    useConfig(R"({"name": "Game", "id": "org.example.game", "preferences": {"AutoHideLaunchCover": false}})");
    ASSERT_TRUE(launch());
    auto root = delegate->rootController();
    views.last->finishLoad();
    // The frame is drawn here too, so that a fade still tied to it would show in the checks below.
    views.last->drawFrame();
    EXPECT_FALSE(root->webView()->isHidden());
    EXPECT_FALSE(root->launchCover()->isAnimating());
    EXPECT_EQ(root->launchCover()->alpha(), 1.0);
    EXPECT_TRUE(root->launchCover()->takesPointerInput()) << "a cover that stays keeps the page from the pointer";
}

TEST_F(Launch, AFailedLoadKeepsTheLaunchScreenAndSaysWhy) {
    ASSERT_TRUE(launch());
    auto root = delegate->rootController();
    // The failure comes in place of finishLoad, so the web view stays hidden and the cover opaque,
    // while the log carries both the address and the reason.
    views.last->failLoad("app://game/index.html", "status 404");
    EXPECT_TRUE(root->webView()->isHidden());
    EXPECT_EQ(root->launchCover()->alpha(), 1.0);
    EXPECT_TRUE(log.containsText("app://game/index.html could not be loaded: status 404"));
}

TEST_F(Launch, WithoutACoverTheControllerDoesNothingMore) {
    // With a null context the launch still returns true, but no cover is made and the application
    // is already terminating with status 2.
    delegate->setShellContext(nullptr);
    ASSERT_TRUE(launch());
    auto root = delegate->rootController();
    EXPECT_EQ(root->launchCover(), nullptr);
    EXPECT_TRUE(UIApplication::sharedApplication()->isTerminating());
    EXPECT_EQ(UIApplication::sharedApplication()->exitStatus(), std::optional<int>(2));
    EXPECT_TRUE(log.containsText("the root controller was given no bundle"));
}

}  // namespace
