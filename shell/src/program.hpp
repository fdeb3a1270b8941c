// The zel-pagewright program on GTK: settings from the environment, then the host.
#pragma once

#include <functional>

#include "platform/gtk_platform.hpp"

namespace pw::shell {

// attach, when given, sees the platform before the event loop starts (the test probe).
int run_program(int argc, char** argv, const std::function<void(platform::GtkPlatform&)>& attach);

}  // namespace pw::shell
