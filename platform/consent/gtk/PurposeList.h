#pragma once

#include "consent/ConsentUi.h"

#include <gtk/gtk.h>
#include <string>
#include <utility>
#include <vector>

// The preferences' list: a row per purpose, its name and description beside its switch, the
// text wrapped to the width the list gets, however long. Each switch is added to `switches`
// with its purpose's identifier, in the purposes' order.
GtkWidget* makePurposeList(const std::vector<ConsentPurposeItem>& purposes,
                           std::vector<std::pair<std::string, GtkWidget*>>& switches);
