#pragma once

#include <filesystem>
#include <string>

// The application's bundle: the folder that holds the executable and its resources beside it.
class NSBundle {
public:
    static NSBundle& mainBundle();

    const std::filesystem::path& resourcePath() const { return resourcePath_; }
    std::filesystem::path pathForResource(const std::string& relative) const { return resourcePath_ / relative; }

    // Name and identifier come from the shell's configuration once it has been read.
    const std::string& bundleIdentifier() const { return identifier_; }
    const std::string& displayName() const { return displayName_; }
    void setIdentity(std::string identifier, std::string displayName);

    // Tests point the bundle at a folder of their own.
    void setResourcePath(std::filesystem::path path) { resourcePath_ = std::move(path); }

private:
    NSBundle();
    std::filesystem::path resourcePath_;
    std::string identifier_ = "host";
    std::string displayName_ = "Game";
};
