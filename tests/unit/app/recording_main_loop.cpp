// Stands in for the UIKit main loop: prints what the entry point handed it and returns the
// status the test asked for.
#include "uikit/UIApplication.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

int UIApplicationMain(int argc, char* argv[], const char* principalClassName, const char* delegateClassName) {
    nlohmann::json seen;
    seen["argv"] = nlohmann::json::array();
    for (int i = 0; i < argc; ++i) seen["argv"].push_back(argv[i]);
    seen["principal"] = principalClassName ? nlohmann::json(principalClassName) : nlohmann::json();
    seen["delegate"] = delegateClassName ? nlohmann::json(delegateClassName) : nlohmann::json();
    std::printf("%s\n", seen.dump().c_str());
    std::fflush(stdout);
    const char* status = std::getenv("PROBE_EXIT_STATUS");
    return status ? std::atoi(status) : 0;
}
