#pragma once

#include "shell/ShellViewController.h"

// The root view controller: keeps the launch screen over the web view until the shell fades it
// out over the first loaded page.
class MainViewController : public ShellViewController {
public:
    void viewDidLoad() override;
};
