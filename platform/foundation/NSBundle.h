#pragma once

#include <filesystem>
#include <string>

// The application's bundle: the folder that holds the executable and its resources beside it.
class NSBundle {
public:
    static NSBundle& mainBundle();

    const std::filesystem::path& executablePath() const { return executablePath_; }
    const std::filesystem::path& resourcePath() const { return resourcePath_; }
    std::filesystem::path pathForResource(const std::string& relative) const { return resourcePath_ / relative; }

private:
    NSBundle();
    std::filesystem::path executablePath_;
    std::filesystem::path resourcePath_;
};
