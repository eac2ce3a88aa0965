#pragma once

#include "foundation/StateFile.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

// The user's decision for each purpose, kept across runs in a file of the user's state:
//   {"version": 1, "purposes": {"<purpose id>": true | false, ...}}
class ConsentChoiceStore {
public:
    using Choice = std::map<std::string, bool>;

    explicit ConsentChoiceStore(std::filesystem::path path) : file_(std::move(path)) {}

    const std::filesystem::path& path() const { return file_.path(); }

    // The stored choice; absent when nothing is stored. A file that cannot be read or is not a
    // choice is logged and counts as no choice, so the user is simply asked again.
    std::optional<Choice> load() const;
    // Replaces the stored choice atomically; on failure the old one stays and the reason is logged.
    Result<void> save(const Choice& choice) const;

    static std::string encode(const Choice& choice);
    static std::optional<Choice> decode(const std::string& text);

private:
    StateFile file_;
};
