#pragma once

#include <chrono>
#include <filesystem>

// Follows the writes of one state file as the kernel reports them (inotify on its folder), so a
// test can kill the writer in the middle of a write and tell afterwards whether it did. A write
// begins when a temporary file is made beside the file (or the file itself is changed in place)
// and ends when the file is replaced (or closed after the change).
class StateWrites {
public:
    explicit StateWrites(const std::filesystem::path& file);
    ~StateWrites();
    StateWrites(const StateWrites&) = delete;
    StateWrites& operator=(const StateWrites&) = delete;

    // Forgets what happened so far.
    void clear();
    // Waits for the next write to begin, or to end; false when the time runs out first.
    bool waitForBegin(std::chrono::milliseconds timeout);
    bool waitForEnd(std::chrono::milliseconds timeout);
    // Once the writer is gone: whether a write had begun and not ended.
    bool interrupted();
    // Writes that ended since the last clear().
    int ended() const { return ended_; }

private:
    bool waitFor(bool begin, std::chrono::milliseconds timeout);
    // Reads what the kernel has queued; true if it saw what was waited for.
    bool readEvents(bool begin);

    std::string name_;
    std::string temporaryPrefix_;
    int fd_ = -1;
    bool inProgress_ = false;
    int ended_ = 0;
};
