// The host's start-up order and its window handlers, against the platform interface.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "pw/shell/shell.hpp"

namespace pw::shell {

struct HostSettings {
  std::vector<std::string> arguments;  // the command line without the program path
  NativeInfo native;
  std::optional<std::filesystem::path> data_folder;
  bool french = false;
};

// Starts the program: launch list, initialization script, web view set-up, then the event loop
// with the setup step. Returns the exit status; a start-up failure is reported through
// platform.fatal as "Pagewright failed to start: …" and gives 1.
int run_host(platform::Platform& platform, const HostSettings& settings, UpdateService& updates);

}  // namespace pw::shell
