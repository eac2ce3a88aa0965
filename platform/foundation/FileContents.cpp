/*
 * Reads a file of limited size into a string through a single descriptor. The type and size checks
 * look at the open descriptor, not the path, so they apply to the very file that is read even if
 * the path is replaced meanwhile.
 */
#include "foundation/FileContents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

// Owns one descriptor and closes it on every way out of the reader. It cannot be copied, as two
// owners would close the same number twice; a negative value from a failed open is left alone.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

Result<std::string> readSmallFile(const std::filesystem::path& path, FileReadOptions options) {
    auto failure = [&](const std::string& why, int code) { return makeError("File", why, code); };
    // Non-blocking, so that a FIFO or a device in the file's place cannot hold the caller.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (options.refuseLinks ? O_NOFOLLOW : 0);
    Descriptor fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        // Kept at once, since later calls may overwrite `errno`. With O_NOFOLLOW, a link in the
        // file's place shows up as ELOOP.
        const int error = errno;
        return failure(error == ELOOP ? "is a link, not a file" : std::strerror(error), error);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failure(std::strerror(errno), errno);
    if (!S_ISREG(info.st_mode))
        return failure(S_ISDIR(info.st_mode) ? "is a folder, not a file" : "is not a regular file", EINVAL);
    if (static_cast<unsigned long long>(info.st_size) > options.maxBytes)
        return failure("is larger than " + std::to_string(options.maxBytes) + " bytes", EFBIG);

    std::string contents;
    contents.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // The file may grow while it is read; one byte past the bound is enough to know.
    for (;;) {
        // A full buffer does not prove the end of the file, so it grows until a read returns 0.
        // With a bound of 10000, a full buffer of 9000 grows to 10001; if that fills too, the loop
        // stops and the file is refused below.
        if (done == contents.size()) {
            if (contents.size() > options.maxBytes) break;
            contents.resize(std::min(options.maxBytes + 1, contents.size() + 4096));
        }
        ssize_t n = ::read(fd.get(), contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure(std::strerror(errno), errno);
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    if (done > options.maxBytes) return failure("is larger than " + std::to_string(options.maxBytes) + " bytes", EFBIG);
    // Cuts off the unused tail, also when the file shrank after its size was taken.
    contents.resize(done);
    return contents;
}
