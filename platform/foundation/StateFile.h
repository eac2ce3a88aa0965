#pragma once

#include <filesystem>
#include <optional>
#include <string>

// A small file of the user's state, kept in $XDG_STATE_HOME/<application id>/ (or
// ~/.local/state/<application id>/). Writes are atomic: a crash leaves the old or the new
// contents, never a half-written file.
class StateFile {
public:
    StateFile(const std::string& applicationId, const std::string& fileName);
    explicit StateFile(std::filesystem::path path) : path_(std::move(path)) {}

    static std::filesystem::path stateDirectory(const std::string& applicationId);

    const std::filesystem::path& path() const { return path_; }

    // The whole file, or absent when it does not exist or cannot be read.
    std::optional<std::string> read() const;

    // Writes to a temporary file beside the target, flushes it to disk and renames it over the
    // target. Returns false (and leaves the old file) when any step fails; errorMessage says why.
    bool write(const std::string& contents, std::string* errorMessage = nullptr) const;

private:
    void removeStaleTemporaries() const;

    std::filesystem::path path_;
};
