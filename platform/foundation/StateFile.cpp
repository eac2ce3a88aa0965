#include "StateFile.h"

#include "FileContents.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

StateFile::StateFile(const std::string& applicationId, const std::string& fileName)
    : path_(stateDirectory(applicationId) / fileName) {}

fs::path StateFile::stateDirectory(const std::string& applicationId) {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    fs::path base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : "/tmp") / ".local" / "state";
    }
    return base / applicationId;
}

std::optional<std::string> StateFile::read() const { return readFileContents(path_); }

void StateFile::removeStaleTemporaries() const {
    // A writer killed between creating its temporary file and renaming it leaves the file
    // behind. One older than a minute belongs to no write still under way.
    const std::string prefix = path_.filename().string() + ".tmp-";
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path_.parent_path(), ec)) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
        std::error_code statError;
        auto modified = entry.last_write_time(statError);
        if (!statError && modified < cutoff) fs::remove(entry.path(), statError);
    }
}

bool StateFile::write(const std::string& contents, std::string* errorMessage) const {
    auto fail = [&](const std::string& what) {
        if (errorMessage) *errorMessage = what + " " + path_.string() + ": " + std::strerror(errno);
        return false;
    };
    std::error_code ec;
    fs::create_directories(path_.parent_path(), ec);
    if (ec) {
        errno = ec.value();
        return fail("cannot create the folder of");
    }
    removeStaleTemporaries();
    std::string tmp = path_.string() + ".tmp-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return fail("cannot create a temporary file for");
    // Gives up on the temporary file, keeping the errno of the step that failed.
    auto abandon = [&](const std::string& what, int error) {
        ::unlink(tmp.c_str());
        errno = error;
        return fail(what);
    };
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            return abandon("cannot write", error);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return abandon("cannot flush", error);
    }
    if (::close(fd) != 0) return abandon("cannot flush", errno);
    if (::rename(tmp.c_str(), path_.c_str()) != 0) return abandon("cannot replace", errno);
    // The rename itself must reach the disk too, or a crash could bring the old name back.
    int dir = ::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
