/*
 * Tests both directions of the text exchanged with the page. Incoming text is handled in two
 * steps: opening splits off the document and token and checks size, depth and value count, then
 * decoding parses the body into service, action and arguments. A message refused for its limits
 * still yields its address, so that an answer can be sent. Outgoing replies are encoded with a
 * document and number in front, then wrapped in a script call.
 */
#include "shell/BridgeMessage.h"

#include <gtest/gtest.h>

namespace {

// The arguments are pasted in as raw text, so a test can pass JSON that is broken or far too deep.
std::string callWithArgs(const std::string& args) {
    return "doc:t:{\"service\":\"S\",\"action\":\"a\",\"args\":" + args + "}";
}

TEST(BridgeMessageDecode, ReadsAWellFormedCall) {
    auto envelope = openBridgeMessage(R"(d-9.x:k1.7:{"service":"Echo","action":"echo","args":["é",1,[2,[3]],null]})");
    ASSERT_FALSE(envelope.refusal) << envelope.why;
    ASSERT_TRUE(envelope.address.has_value());
    EXPECT_EQ(envelope.address->document, "d-9.x");
    EXPECT_EQ(envelope.address->token, "k1.7");
    auto call = decodeBridgeCall(envelope.body);
    ASSERT_TRUE(call) << call.message();
    EXPECT_EQ(call->service, "Echo");
    EXPECT_EQ(call->action, "echo");
    EXPECT_EQ(call->args, nlohmann::json::parse(R"(["é",1,[2,[3]],null])"));
}

TEST(BridgeMessageDecode, MissingArgumentsMeanNone) {
    auto call = decodeBridgeCall(R"({"service":"S","action":"a"})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->args, nlohmann::json::array());
}

TEST(BridgeMessageDecode, AMessageWithoutAReadableAddressCannotBeAnswered) {
    // In the third message the next colon comes after "service", so the token would contain a
    // brace and quotes, which is not accepted.
    for (const char* message :
         {"", "no address here", "doc:{\"service\":\"S\",\"action\":\"a\"}", ":t:{\"service\":\"S\",\"action\":\"a\"}",
          "doc::{\"service\":\"S\",\"action\":\"a\"}", "doc:bad token!:{\"service\":\"S\",\"action\":\"a\"}"}) {
        auto envelope = openBridgeMessage(message);
        EXPECT_FALSE(envelope.address.has_value()) << message;
        EXPECT_TRUE(envelope.refusal.has_value()) << message;
    }
}

TEST(BridgeMessageDecode, RefusesMalformedCallsSayingWhy) {
    for (const char* body :
         {"", "not json", "[1,2]", "\"text\"", "{}", R"({"service":1,"action":"a","args":[]})",
          R"({"service":"","action":"a","args":[]})", R"({"service":"S","args":[]})",
          R"({"service":"S","action":null,"args":[]})", R"({"service":"S","action":"a","args":{}})",
          R"({"service":"S","action":"a","args":"x"})", R"({"service":"S","action":"a","args":[1,]})"}) {
        const std::string message = std::string("doc:t:") + body;
        auto envelope = openBridgeMessage(message);
        // Opening must let these through, even the empty body: it does not judge JSON syntax or
        // the shape of a call, which is left to the decoder.
        ASSERT_FALSE(envelope.refusal) << body << ": refused before decoding";
        auto call = decodeBridgeCall(envelope.body);
        EXPECT_FALSE(call) << body;
        EXPECT_FALSE(call.message().empty()) << body;
    }
}

// Joins the copies with commas; a count below 1 still gives one copy.
std::string repeated(const std::string& value, int times) {
    std::string out = value;
    for (int i = 1; i < times; ++i) out += "," + value;
    return out;
}

struct OverALimit {
    std::string message;
    ResultStatus status;
    const char* says;
};

TEST(BridgeMessageLimits, AreCheckedOnTheTextBeforeAnythingIsBuilt) {
    // The limits are 1000 bytes, 100 values and 8 levels. The third case is not valid JSON, yet is
    // refused for its count, so counting comes before parsing. The fourth has only 41 commas in
    // the whole message, so commas alone cannot be what is counted.
    const BridgeLimits limits{1000, 100, 8};
    const OverALimit cases[] = {
        {callWithArgs("[\"" + std::string(2000, 'x') + "\"]"), ResultStatus::MessageTooLarge,
         "bytes is over the limit"},
        {callWithArgs("[" + std::string(9, '[') + std::string(9, ']') + "]"), ResultStatus::MalformedMessage,
         "nested deeper than 8"},
        {callWithArgs("[0" + std::string(100, ',') + "]"), ResultStatus::TooManyValues, "values is over the limit"},
        {callWithArgs("[" + repeated("{\"k\":{},\"j\":[]}", 20) + "]"), ResultStatus::TooManyValues, "values"},
    };
    for (const auto& c : cases) {
        auto envelope = openBridgeMessage(c.message, limits);
        EXPECT_EQ(envelope.refusal, std::optional<ResultStatus>(c.status)) << c.message.substr(0, 80);
        EXPECT_NE(envelope.why.find(c.says), std::string::npos) << envelope.why;
        ASSERT_TRUE(envelope.address.has_value()) << "a refusal must still be answerable";
        EXPECT_EQ(envelope.address->token, "t");
    }
}

TEST(BridgeMessageLimits, CountNothingInsideTextsAndAcceptWhatIsAtTheLimits) {
    const BridgeLimits limits{1000, 100, 8};
    // The escaped quote near the end belongs to the text. A scan that took it for the closing
    // quote would go on to count the bracket and brace after it.
    const std::string brackets = "[\"" + std::string(500, '[') + std::string(300, ',') + "\\\"]:{\"]";
    const std::string message = callWithArgs(brackets);
    auto inTexts = openBridgeMessage(message, limits);
    ASSERT_FALSE(inTexts.refusal) << inTexts.why;
    auto call = decodeBridgeCall(inTexts.body);
    ASSERT_TRUE(call) << call.message();
    EXPECT_EQ(call->args[0].get<std::string>(), std::string(500, '[') + std::string(300, ',') + "\"]:{");

    // The call's own object is the first level and holds service, action and args.
    EXPECT_FALSE(openBridgeMessage(callWithArgs(std::string(7, '[') + std::string(7, ']')), limits).refusal);
    // Seven arrays inside the call's object make exactly 8 levels, which is still allowed. This
    // line's run of commas is no valid JSON, but it stays under 100 values and passes opening.
    EXPECT_FALSE(openBridgeMessage(callWithArgs("[0" + std::string(90, ',') + "]"), limits).refusal);
}

TEST(BridgeMessageLimits, WhatADecodedCallHoldsGrowsWithItsValuesNotOnlyItsText) {
    const std::string tiny = callWithArgs("[" + repeated("{}", 1000) + "]");
    const std::string text = callWithArgs("[\"" + std::string(3000, 'x') + "\"]");
    auto manyValues = openBridgeMessage(tiny, {1u << 20, 1u << 20, 128});
    auto oneText = openBridgeMessage(text, {1u << 20, 1u << 20, 128});
    // About 3 kB of text each; a thousand objects take far more once built.
    EXPECT_GT(manyValues.heldBytes, 20 * oneText.body.size());
    // The body is 3040 bytes, so the estimate has to fall from 3040 to 6079, while the thousand
    // objects must come to more than 60800.
    EXPECT_GE(oneText.heldBytes, oneText.body.size());
    EXPECT_LT(oneText.heldBytes, 2 * oneText.body.size());
}

TEST(BridgeReplyEncoding, SurvivesTextThatIsNotUtf8) {
    // The byte 0xff never occurs in valid UTF-8, and nlohmann's dump throws on it by default, so
    // the encoder has to ask for another treatment.
    nlohmann::json replies = nlohmann::json::array({{"t", 1, true, std::string("bad \xff byte"), false}});
    const std::string delivery = encodeDelivery("doc", 7, replies);
    EXPECT_EQ(delivery.rfind("doc:7:", 0), 0u);
    // Skips the six characters of "doc:7:".
    auto back = nlohmann::json::parse(delivery.substr(6));
    EXPECT_EQ(back[0][0], "t");
    EXPECT_EQ(back[0][1], 1);
    // The script's argument is a JS string holding the delivery.
    const std::string script = deliveryScript(delivery);
    EXPECT_EQ(script.rfind("__shellDeliver(\"", 0), 0u);
    // The prefix before the opening quote is 15 characters, and one closing parenthesis follows
    // the string: 16 in all to leave out. The literal must also be valid JSON for this parse to
    // work.
    EXPECT_EQ(nlohmann::json::parse(script.substr(15, script.size() - 16)).get<std::string>(), delivery);
}

}  // namespace
