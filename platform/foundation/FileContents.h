#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The whole file, or absent when it does not exist or cannot be read.
std::optional<std::string> readFileContents(const std::filesystem::path& path);
