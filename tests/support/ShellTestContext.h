#pragma once

#include "FakeWebView.h"
#include "shell/ShellContext.h"
#include "webview/AppScheme.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>

// What the launch hands the shell, for a test: shell.json's text as the configuration, the
// bundle at resourcePath (only named, never read), and fake web views.
inline std::shared_ptr<const ShellContext> shellTestContext(const std::string& shellJson, FakeWebViews& views,
                                                            const std::filesystem::path& resourcePath = "/bundle") {
    auto config = ShellConfig::parse(shellJson, "shell.json", nullptr);
    EXPECT_TRUE(config) << config.message();
    ShellConfig checked = config ? *config : ShellConfig{};
    const std::string startURL = appscheme::urlForPage(checked.startPage);
    return std::make_shared<const ShellContext>(
        ShellContext{ShellBundle{resourcePath, std::move(checked), startURL}, views.factory()});
}
