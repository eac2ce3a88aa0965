// How long the consent screens take to reach the screen at the configuration's bounds: the
// longest notice text, and the most purposes with the longest texts. From the call that shows
// a screen to the end of the first frame that draws it (the screen's own "on screen" line).
#include "LargestConsentConfig.h"
#include "consent/ConsentConfig.h"
#include "consent/gtk/GtkConsentUi.h"
#include "foundation/NSLog.h"
#include "uikit/UIViewController.h"
#include "uikit/UIWindow.h"
#include "uikit/gtk/GtkWidgetPeer.h"

#include <gtk/gtk.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs the main loop until the line has been logged; the time it took, in milliseconds.
double millisecondsUntil(const std::vector<std::string>& log, const std::string& line,
                         std::chrono::steady_clock::time_point start) {
    while (std::find(log.begin(), log.end(), line) == log.end()) g_main_context_iteration(nullptr, TRUE);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    gtk_init();
    std::vector<std::string> log;
    nslog::setSink([&log](const std::string& line) { log.push_back(line); });
    UIKitBackend::install(makeGtkUIKitBackend(nullptr, "Bench"));
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 1280, 800});
    auto controller = std::make_shared<UIViewController>();
    window->setRootViewController(controller);
    // As in the host, the screens stack over a view that fills the window (the web view).
    controller->view()->addSubview(std::make_shared<UIView>());
    window->makeKeyAndVisible();

    auto config = ConsentConfig::parse(largestConsentConfig().dump(), "largest consent.json");
    if (!config) {
        std::fprintf(stderr, "%s\n", config.message().c_str());
        return 1;
    }
    const ConsentNoticeContent notice{config->noticeTitle, config->noticeText};
    std::vector<ConsentPurposeItem> purposes;
    for (const auto& purpose : config->purposes)
        purposes.push_back({purpose.id, purpose.name, purpose.description, purposes.size() % 2 == 0});

    auto ui = makeGtkConsentUi();
    const int runs = std::getenv("BENCH_RUNS") ? std::max(1, std::atoi(std::getenv("BENCH_RUNS"))) : 7;
    std::vector<double> noticeMs, preferencesMs;
    for (int run = 0; run < runs; ++run) {
        log.clear();
        auto start = std::chrono::steady_clock::now();
        ui->showNotice(controller, notice, {});
        noticeMs.push_back(millisecondsUntil(log, "consent: the notice is on screen", start));
        ui->hideNotice();

        start = std::chrono::steady_clock::now();
        ui->showPreferences(controller, notice.title, purposes, {});
        preferencesMs.push_back(millisecondsUntil(log, "consent: the preferences are on screen", start));
        ui->hidePreferences();
    }
    std::printf("consent notice, longest text, to on screen: %.1f ms\n", median(noticeMs));
    std::printf("consent preferences, %zu purposes at the longest, to on screen: %.1f ms\n", purposes.size(),
                median(preferencesMs));
    std::printf("(medians of %d runs, 1280x800 window)\n", runs);
    nslog::setSink({});
    return 0;
}
