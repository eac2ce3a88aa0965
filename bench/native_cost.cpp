// The native side's own cost per bridge call, without the engine: open and decode the message,
// find the plugin and action, run it, and hand the reply over, once through the engine's reply to
// the message (a call answered at once) and once by script (a call whose reply comes later).
#include "BenchShell.h"

#include <glib.h>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Stands in for the engine's reply: takes the answer and counts it.
class CountingReply : public BridgeMessageReply {
public:
    explicit CountingReply(size_t& bytes) : bytes_(bytes) {}
    void answer(const std::string& text) override { bytes_ += text.size(); }

private:
    size_t& bytes_;
};

}  // namespace

int main() {
    size_t scriptBytes = 0, answerBytes = 0;
    BenchShell shell([&](const std::string& script) { scriptBytes += script.size(); });
    PluginHost& host = shell.host;

    constexpr int kCalls = 200000;
    for (const bool answered : {true, false}) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) {
            host.handleMessage("doc:p." + std::to_string(i) + ":{\"service\":\"Bench\",\"action\":\"echo\",\"args\":[" +
                                   std::to_string(i) + "]}",
                               answered ? std::make_unique<CountingReply>(answerBytes) : nullptr);
        }
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kCalls;
        std::printf("native side per call, %s: %.2f us\n",
                    answered ? "answered through the engine's reply" : "answered by script", us);
    }
    std::printf("(%d calls each; %zu bytes of answers, %zu bytes of script)\n", kCalls, answerBytes, scriptBytes);
    return 0;
}
