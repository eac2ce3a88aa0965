/*
 * Keeps two maps under one lock, from name to factory and from type to name.
 */
#include "foundation/NSClassRegistry.h"

// Made on first use, so classes registered during static initialisation find it ready whatever the
// order of the source files.
NSClassRegistry& NSClassRegistry::shared() {
    static NSClassRegistry registry;
    return registry;
}

bool NSClassRegistry::add(const std::string& name, std::type_index type, Factory factory) {
    std::lock_guard lock(mutex_);
    // Registering a name again replaces its factory.
    factories_[name] = std::move(factory);
    names_.insert_or_assign(type, name);
    return true;
}

std::shared_ptr<NSObject> NSClassRegistry::create(const std::string& name) const {
    Factory factory;
    {
        std::lock_guard lock(mutex_);
        auto it = factories_.find(name);
        if (it == factories_.end()) return nullptr;
        // Copied so that it runs after the lock is released; a constructor may then use the
        // registry without deadlock.
        factory = it->second;
    }
    return factory();
}

bool NSClassRegistry::contains(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return factories_.count(name) != 0;
}

std::optional<std::string> NSClassRegistry::nameOf(std::type_index type) const {
    std::lock_guard lock(mutex_);
    auto it = names_.find(type);
    if (it == names_.end()) return std::nullopt;
    return it->second;
}
