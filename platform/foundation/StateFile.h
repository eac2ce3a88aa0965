#pragma once

#include "foundation/Result.h"

#include <filesystem>
#include <optional>
#include <string>

// How a state file that is there but cannot be used is told in the log:
// "<owner>: the stored <what> in <path> is unusable (<why>); <consequence>".
struct StateDescription {
    std::string owner;
    std::string what;
    std::string consequence;
};

// A small file of the user's state, in the application's state folder. Writes are atomic: a
// crash leaves the old or the new contents, never a half-written file.
class StateFile {
public:
    explicit StateFile(std::filesystem::path path) : path_(std::move(path)) {}

    // $XDG_STATE_HOME/<application id>/, as GLib finds the user's state folder.
    static std::filesystem::path folderFor(const std::string& applicationId);

    // State is a few hundred bytes; a larger file is not ours.
    static constexpr size_t kMaxBytes = 64 * 1024;

    const std::filesystem::path& path() const { return path_; }

    // The contents; absent when there is no file. Something that is there but is not a regular
    // file of at most kMaxBytes (a folder, a FIFO, a link, a huge file) is an error, told
    // without blocking.
    Result<std::optional<std::string>> read() const;

    // The decoded contents; absent when there is no file, or when what is there cannot be read
    // or decoded, which is logged as the description says.
    template <class Decode>
    auto load(Decode decode, const StateDescription& description) const -> decltype(decode(std::string())) {
        auto text = read();
        if (!text) {
            logUnusable(description, text.message());
            return std::nullopt;
        }
        if (!*text) return std::nullopt;
        auto value = decode(**text);
        if (!value) logUnusable(description, "not a " + description.what);
        return value;
    }

    // Writes to a temporary file beside the target, flushes it to disk and renames it over the
    // target; on failure the old file stays and the error says which step failed and why.
    // Whatever else stands in the file's place (a FIFO, a link) is replaced; a folder is moved
    // aside, with all it holds, to "<name>.unusable-XXXXXX/".
    Result<void> write(const std::string& contents) const;

private:
    void logUnusable(const StateDescription& description, const std::string& why) const;
    void removeStaleTemporaries() const;

    std::filesystem::path path_;
};
