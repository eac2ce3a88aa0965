#pragma once

#include "foundation/Result.h"

#include <cstddef>
#include <filesystem>
#include <string>

struct FileReadOptions {
    size_t maxBytes = 1u << 20;
    // A link in the file's place is refused rather than followed (state files: whatever it
    // points at is not ours to read).
    bool refuseLinks = false;
};

// The whole contents of a small regular file. Anything else in its place (a folder, a FIFO, a
// device, a file over the bound) is refused at once, without blocking; the error's code is the
// errno that says why (ENOENT when there is no file at all), and its message names the fault,
// not the path, which the caller knows and words for its own log line.
Result<std::string> readSmallFile(const std::filesystem::path& path, FileReadOptions options = {});
