#pragma once

#include "usernotifications/PermissionPrompt.h"

// The question as a small modal window over the key window: "Don't Allow" (Escape) and
// "Allow" (Enter, the default). Answered through signals; nothing waits in a nested loop.
// Closing the window without choosing leaves the question open.
class GtkPermissionPrompt : public PermissionPrompt {
public:
    void ask(const std::string& applicationName, std::function<void(PromptAnswer)> answered) override;
};
