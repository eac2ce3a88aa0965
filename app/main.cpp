#include "AppDelegate.h"
#include "NSClassRegistry.h"
#include "NSLog.h"
#include "UIApplication.h"

#include <optional>
#include <string>

int main(int argc, char* argv[]) {
    std::optional<std::string> appDelegateClassName;
    {
        // The lookup's temporaries end with this scope; only the name is kept.
        appDelegateClassName = NSStringFromClass<AppDelegate>();
    }
    NSLog("AppDelegate class: %@", appDelegateClassName);
    return UIApplicationMain(argc, argv, nullptr, "AppDelegate");
}
