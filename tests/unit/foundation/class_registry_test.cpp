/*
 * Checks the registry both ways, from class to name and from name to object, and expects an empty
 * result, not an error, when either lookup misses.
 */
#include "AppDelegate.h"
#include "foundation/NSClassRegistry.h"

#include <gtest/gtest.h>

namespace {

// Not registered here, so the lookup by type has a miss to report.
class Unregistered : public NSObject {};

TEST(ClassRegistry, NamesARegisteredClassAndCreatesItFromThatName) {
    EXPECT_EQ(NSStringFromClass<AppDelegate>(), std::optional<std::string>("AppDelegate"));
    auto object = NSClassRegistry::shared().create("AppDelegate");
    EXPECT_NE(std::dynamic_pointer_cast<AppDelegate>(object), nullptr);
}

TEST(ClassRegistry, UnknownNamesAndClassesGiveNothing) {
    EXPECT_EQ(NSClassRegistry::shared().create("NoSuchClass"), nullptr);
    EXPECT_EQ(NSClassRegistry::shared().create(""), nullptr);
    EXPECT_EQ(NSStringFromClass<Unregistered>(), std::nullopt);
}

}  // namespace
