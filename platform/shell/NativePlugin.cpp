/*
 * Holds the one table of plugin actions, filled by SHELL_PLUGIN during static initialisation and
 * searched by class name, then action name.
 */
#include "shell/NativePlugin.h"

// A local static is built on first use, so registrations can run in whatever order the files'
// statics do.
PluginActions& PluginActions::shared() {
    static PluginActions actions;
    return actions;
}

bool PluginActions::add(const std::string& className, std::map<std::string, PluginAction> table) {
    classes_[className] = std::move(table);
    return true;
}

bool PluginActions::hasClass(const std::string& className) const { return classes_.count(className) != 0; }

const PluginAction* PluginActions::find(const std::string& className, const std::string& action) const {
    auto cls = classes_.find(className);
    if (cls == classes_.end()) return nullptr;
    auto it = cls->second.find(action);
    return it == cls->second.end() ? nullptr : &it->second;
}
