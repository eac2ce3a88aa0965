#include "StateWrites.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <cerrno>
#include <string>

StateWrites::StateWrites(const std::filesystem::path& file)
    : name_(file.filename().string()), temporaryPrefix_(name_ + ".tmp-") {
    std::filesystem::create_directories(file.parent_path());
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0)
        inotify_add_watch(fd_, file.parent_path().c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
}

StateWrites::~StateWrites() {
    if (fd_ >= 0) close(fd_);
}

void StateWrites::clear() {
    readEvents(true);
    inProgress_ = false;
    ended_ = 0;
}

bool StateWrites::interrupted() {
    readEvents(true);
    return inProgress_;
}

bool StateWrites::waitForBegin(std::chrono::milliseconds timeout) { return waitFor(true, timeout); }
bool StateWrites::waitForEnd(std::chrono::milliseconds timeout) { return waitFor(false, timeout); }

bool StateWrites::waitFor(bool begin, std::chrono::milliseconds timeout) {
    if (fd_ < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (readEvents(begin)) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd_, POLLIN, 0};
        poll(&ready, 1, static_cast<int>(left.count()));
    }
}

bool StateWrites::readEvents(bool begin) {
    bool seen = false;
    alignas(inotify_event) char buffer[16 * 1024];
    while (true) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return seen;
        for (char* at = buffer; at < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            const std::string name = event->len ? event->name : "";
            const bool starts = ((event->mask & IN_CREATE) && name.rfind(temporaryPrefix_, 0) == 0) ||
                                ((event->mask & IN_MODIFY) && name == name_);
            const bool ends = (event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) && name == name_;
            if (starts) {
                inProgress_ = true;
                if (begin) seen = true;
            }
            if (ends && inProgress_) {
                inProgress_ = false;
                ++ended_;
                if (!begin) seen = true;
            }
        }
        // Stop at the first event waited for, so the caller acts as soon as it happened.
        if (seen) return true;
    }
}
