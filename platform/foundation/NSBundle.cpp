#include "NSBundle.h"

#include <system_error>

NSBundle& NSBundle::mainBundle() {
    static NSBundle bundle;
    return bundle;
}

NSBundle::NSBundle() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    resourcePath_ = ec ? std::filesystem::current_path() : exe.parent_path();
}

void NSBundle::setIdentity(std::string identifier, std::string displayName) {
    identifier_ = std::move(identifier);
    displayName_ = std::move(displayName);
}
