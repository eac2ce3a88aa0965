#include "foundation/StateFile.h"

#include "foundation/FileContents.h"
#include "foundation/NSLog.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace fs = std::filesystem;

fs::path StateFile::folderFor(const std::string& applicationId) {
    return fs::path(g_get_user_state_dir()) / applicationId;
}

Result<std::optional<std::string>> StateFile::read() const {
    auto text = readSmallFile(path_, {.maxBytes = kMaxBytes, .refuseLinks = true});
    if (text) return std::optional<std::string>(std::move(*text));
    if (text.error()->code() == ENOENT) return std::optional<std::string>();
    return text.error();
}

void StateFile::logUnusable(const StateDescription& description, const std::string& why) const {
    NSLog("%@: the stored %@ in %@ is unusable (%@); %@", description.owner, description.what, path_.string(), why,
          description.consequence);
}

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

// Ours rather than g_file_set_contents_full: that one neither flushes the folder after the
// rename (a crash could bring the old name back) nor clears what a killed writer left behind.
Result<void> StateFile::write(const std::string& contents) const {
    auto fail = [&](const std::string& what, int error) {
        return makeError("StateFile", what + " " + path_.string() + ": " + std::strerror(error), error);
    };
    std::error_code ec;
    fs::create_directories(path_.parent_path(), ec);
    if (ec) return fail("cannot create the folder of", ec.value());
    removeStaleTemporaries();
    // Nothing can be renamed over a folder. Whatever it holds is not ours to delete: it is
    // moved aside, under a name that says so, and the state takes its place.
    struct stat existing {};
    if (::lstat(path_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        std::string aside = path_.string() + ".unusable-XXXXXX";
        if (!mkdtemp(aside.data())) return fail("cannot move aside the folder at", errno);
        if (::rename(path_.c_str(), (fs::path(aside) / path_.filename()).c_str()) != 0)
            return fail("cannot move aside the folder at", errno);
        NSLog("The folder in the place of %@ was moved to %@", path_.string(), aside);
    }
    std::string tmp = path_.string() + ".tmp-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return fail("cannot create a temporary file for", errno);
    // Gives up on the temporary file, keeping the errno of the step that failed.
    auto abandon = [&](const std::string& what, int error) {
        ::unlink(tmp.c_str());
        return fail(what, error);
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
    int dir = ::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}
