#include "StateFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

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

std::optional<std::string> StateFile::read() const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return out.str();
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
    std::string tmp = path_.string() + ".tmp-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return fail("cannot create a temporary file for");
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int saved = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = saved;
            return fail("cannot write");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("cannot flush");
    }
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("cannot replace");
    }
    // The rename itself must reach the disk too, or a crash could bring the old name back.
    int dir = ::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
