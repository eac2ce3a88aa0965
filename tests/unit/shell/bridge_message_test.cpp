#include "shell/BridgeMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(BridgeMessageDecode, ReadsAWellFormedCall) {
    auto d = decodeBridgeMessage(R"(k1.7:{"service":"Echo","action":"echo","args":["é",1,[2,[3]],null]})");
    ASSERT_TRUE(d.call.has_value()) << d.error;
    EXPECT_EQ(d.call->token, "k1.7");
    EXPECT_EQ(d.call->service, "Echo");
    EXPECT_EQ(d.call->action, "echo");
    EXPECT_EQ(d.call->args, nlohmann::json::parse(R"(["é",1,[2,[3]],null])"));
}

TEST(BridgeMessageDecode, MissingArgumentsMeanNone) {
    auto d = decodeBridgeMessage(R"(t:{"service":"S","action":"a"})");
    ASSERT_TRUE(d.call.has_value());
    EXPECT_EQ(d.call->args, nlohmann::json::array());
}

struct Malformed {
    const char* message;
    bool tokenReadable;
};

TEST(BridgeMessageDecode, RefusesMalformedMessagesKeepingTheTokenWhenItCanBeRead) {
    const Malformed cases[] = {
        {"", false},
        {"no token here", false},
        {":{\"service\":\"S\",\"action\":\"a\"}", false},
        {"bad token!:{\"service\":\"S\",\"action\":\"a\"}", false},
        {"t:", true},
        {"t:not json", true},
        {"t:[1,2]", true},
        {"t:\"text\"", true},
        {"t:{}", true},
        {"t:{\"service\":1,\"action\":\"a\",\"args\":[]}", true},
        {"t:{\"service\":\"\",\"action\":\"a\",\"args\":[]}", true},
        {"t:{\"service\":\"S\",\"args\":[]}", true},
        {"t:{\"service\":\"S\",\"action\":null,\"args\":[]}", true},
        {"t:{\"service\":\"S\",\"action\":\"a\",\"args\":{}}", true},
        {"t:{\"service\":\"S\",\"action\":\"a\",\"args\":\"x\"}", true},
        {"t:{\"service\":\"S\",\"action\":\"a\",\"args\":[1,]}", true},
    };
    for (const auto& c : cases) {
        auto d = decodeBridgeMessage(c.message);
        EXPECT_FALSE(d.call.has_value()) << c.message;
        EXPECT_EQ(d.token.has_value(), c.tokenReadable) << c.message;
        EXPECT_FALSE(d.error.empty()) << c.message;
    }
}

TEST(BridgeMessageDecode, RefusesAMessageOverTheLimitWithoutParsingIt) {
    std::string big = "t:{\"service\":\"S\",\"action\":\"a\",\"args\":[\"" + std::string(2000, 'x') + "\"]}";
    auto d = decodeBridgeMessage(big, 1000);
    EXPECT_FALSE(d.call.has_value());
    EXPECT_TRUE(d.tooLarge);
    EXPECT_EQ(d.token, std::optional<std::string>("t"));
}

TEST(BridgeMessageDecode, RefusesArgumentsNestedTooDeepButNotBracketsInsideTexts) {
    const std::string deep =
        "t:{\"service\":\"S\",\"action\":\"a\",\"args\":[" + std::string(100000, '[') + std::string(100000, ']') + "]}";
    auto refused = decodeBridgeMessage(deep);
    EXPECT_FALSE(refused.call.has_value());
    EXPECT_EQ(refused.token, std::optional<std::string>("t"));
    EXPECT_NE(refused.error.find("nested deeper"), std::string::npos) << refused.error;

    const std::string brackets =
        "t:{\"service\":\"S\",\"action\":\"a\",\"args\":[\"" + std::string(1000, '[') + "\\\"]\"]}";
    auto accepted = decodeBridgeMessage(brackets);
    ASSERT_TRUE(accepted.call.has_value()) << accepted.error;
    EXPECT_EQ(accepted.call->args[0].get<std::string>(), std::string(1000, '[') + "\"]");

    const std::string atTheLimit =
        "t:{\"service\":\"S\",\"action\":\"a\",\"args\":" + std::string(kMaxBridgeMessageDepth - 1, '[') +
        std::string(kMaxBridgeMessageDepth - 1, ']') + "}";
    EXPECT_TRUE(decodeBridgeMessage(atTheLimit).call.has_value());
}

TEST(BridgeReplyEncoding, SurvivesTextThatIsNotUtf8) {
    nlohmann::json batch = nlohmann::json::array({{"t", 1, true, std::string("bad \xff byte"), false}});
    std::string script = encodeReplyBatch(batch);
    EXPECT_EQ(script.rfind("__shellDeliver(\"", 0), 0u);
    // The script's argument is a JS string holding the batch's JSON.
    auto inner = nlohmann::json::parse(script.substr(15, script.size() - 16)).get<std::string>();
    auto back = nlohmann::json::parse(inner);
    EXPECT_EQ(back[0][0], "t");
    EXPECT_EQ(back[0][1], 1);
}

}  // namespace
