#pragma once

#include <memory>
#include <string>

// The root of every object the platform hands around by shared reference.
// Objects are reference-counted through std::shared_ptr and freed with the last holder.
class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    virtual ~NSObject() = default;

    // What "%@" prints for this object.
    virtual std::string description() const;
};
