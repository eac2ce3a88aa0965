#pragma once

#include <functional>
#include <string>

enum class PromptAnswer {
    Allow,
    DontAllow,
    // Closed, or never shown, without the user choosing: nothing is decided.
    Dismissed,
};

// The question put to the user. Kept apart from the centre so that the centre's rules can run
// without a display.
class PermissionPrompt {
public:
    virtual ~PermissionPrompt() = default;
    // Called on the main thread. `answered` runs exactly once, on the main thread, and not
    // before ask() has returned.
    virtual void ask(const std::string& applicationName, std::function<void(PromptAnswer)> answered) = 0;
};
