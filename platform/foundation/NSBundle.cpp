/*
 * Takes the bundle's folder from the running executable's path, or the working directory when that
 * cannot be read.
 */
#include "foundation/NSBundle.h"

#include <system_error>

NSBundle& NSBundle::mainBundle() {
    static NSBundle bundle;
    return bundle;
}

NSBundle::NSBundle() {
    std::error_code ec;
    executablePath_ = std::filesystem::read_symlink("/proc/self/exe", ec);
    resourcePath_ = ec ? std::filesystem::current_path() : executablePath_.parent_path();
}
