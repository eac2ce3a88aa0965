#pragma once

#include "foundation/NSObject.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>

// Classes registered under a name, so that a class can be named at run time and created from
// its name (the application delegate, the plugins of the shell's configuration).
class NSClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<NSObject>()>;

    static NSClassRegistry& shared();

    template <class T>
    bool add(const std::string& name) {
        return add(name, typeid(T), [] { return std::static_pointer_cast<NSObject>(std::make_shared<T>()); });
    }
    bool add(const std::string& name, std::type_index type, Factory factory);

    // An object of the named class, or null when no class has that name.
    std::shared_ptr<NSObject> create(const std::string& name) const;
    bool contains(const std::string& name) const;
    std::optional<std::string> nameOf(std::type_index type) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Factory, std::less<>> factories_;
    std::map<std::type_index, std::string> names_;
};

// The class's registered name; absent when the class was never registered.
template <class T>
std::optional<std::string> NSStringFromClass() {
    return NSClassRegistry::shared().nameOf(typeid(T));
}

// Registers a class under its own C++ name. Put it in the class's source file; the file must be
// linked as an object (not pulled from an archive), or a class only ever created by name is lost.
#define NS_REGISTER_CLASS(Class) \
    [[maybe_unused]] static const bool Class##_nsRegistered = ::NSClassRegistry::shared().add<Class>(#Class)
