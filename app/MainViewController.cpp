#include "MainViewController.h"

void MainViewController::viewDidLoad() {
    ShellViewController::viewDidLoad();
    // The shell creates its cover transparent; the launch screen must hide the web view until
    // a page has loaded.
    if (auto cover = launchCover()) cover->setAlpha(1.0);
}
