#include "AppDelegate.h"
#include "foundation/NSClassRegistry.h"
#include "foundation/NSLog.h"
#include "uikit/UIApplication.h"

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
