/*
 * Creates a uniquely named folder on construction, fills it on request and deletes it on
 * destruction, so tests do not share files.
 */
#pragma once

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hosttest-XXXXXX").string();
        // mkdtemp overwrites the X's in place, hence the writable string.
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    std::filesystem::path write(const std::string& relative, const std::string& contents) const {
        // An absolute path here would replace path_ instead of extending it.
        auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

private:
    std::filesystem::path path_;
};
