/*
 * Fixes the behaviour of log formatting, of the sink that writes lines, of the exception type and
 * of the escaping of outside text. Formatting is checked by a table that pairs expected with
 * actual text, while the sink is checked by reading lines back through a LogCapture, which must
 * exist before the calls it observes.
 */
#include "foundation/NSLog.h"
#include "LogCapture.h"
#include "foundation/NSException.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

class Named : public NSObject {
public:
    std::string description() const override { return "<Named>"; }
};

struct FormatCase {
    const char* name;
    std::string expected;
    std::string actual;
};

TEST(NSLogFormat, ExpandsConversionsLikePrintfAndObjectsThroughTheirDescription) {
    auto object = std::make_shared<Named>();
    std::shared_ptr<Named> none;
    // Each format call runs while the table is being built, so by the time the loop starts only
    // finished strings are compared; the name just labels a mismatch.
    const FormatCase cases[] = {
        {"plain text", "AppDelegate class: AppDelegate",
         nslog::format("AppDelegate class: %@", {std::string("AppDelegate")})},
        {"object", "got <Named>", nslog::format("got %@", {nslog::toArg(object)})},
        {"null object", "got (null)", nslog::format("got %@", {nslog::toArg(none)})},
        {"absent text", "got (null)", nslog::format("got %@", {nslog::toArg(std::optional<std::string>())})},
        {"integers", "-3 17 ff",
         nslog::format("%d %lu %x", {nslog::toArg(-3), nslog::toArg(17ul), nslog::toArg(255u)})},
        {"width and precision", "[  7] 2.50", nslog::format("[%3d] %.2f", {nslog::toArg(7), nslog::toArg(2.5)})},
        {"percent sign", "100% sure", nslog::format("100%% sure", {})},
        {"missing argument prints nothing", "a  b", nslog::format("a %@ b", {})},
        {"%s takes text", "say hi", nslog::format("say %s", {nslog::toArg("hi")})},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(NSLogSink, EachCallWritesExactlyOneLine) {
    LogCapture log;
    NSLog("Didomi Initialized Successfully");
    NSLog("AppDelegate class: %@", std::string("AppDelegate"));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"Didomi Initialized Successfully", "AppDelegate class: AppDelegate"}));
}

TEST(NSExceptionType, CarriesNameAndReasonAndIsAStdException) {
    try {
        NSException::raise(NSRangeException, "index 2 beyond bounds");
        FAIL() << "raise returned";
    } catch (const std::exception& e) {
        // Catching the standard base proves the inheritance; the cast then gives access to the
        // name and reason.
        auto* ns = dynamic_cast<const NSException*>(&e);
        ASSERT_NE(ns, nullptr);
        EXPECT_EQ(ns->name(), "NSRangeException");
        EXPECT_EQ(ns->reason(), "index 2 beyond bounds");
    }
}

TEST(NSLogPrintable, OutsideTextCannotPassForALineOfItsOwnNorRunOn) {
    EXPECT_EQ(nslog::printable("Echo"), "Echo");
    // The newline comes out as the four characters \x0a, which keeps the text on one line.
    EXPECT_EQ(nslog::printable("x\nDidomi Initialized Successfully"), "x\\x0aDidomi Initialized Successfully");
    // The limit counts the kept text only: ten bytes stay and the three dots come on top.
    EXPECT_EQ(nslog::printable(std::string(500, 'a'), 10), "aaaaaaaaaa...");
    // Cut between characters, never inside one: "é" is two bytes.
    EXPECT_EQ(nslog::printable("\u00e9\u00e9\u00e9", 3), "\u00e9...");
    // Four bytes hold two whole characters, whereas a limit of three would split the second and so
    // keeps one.
    EXPECT_EQ(nslog::printable("\u00e9\u00e9\u00e9", 4), "\u00e9\u00e9...");
}

}  // namespace
