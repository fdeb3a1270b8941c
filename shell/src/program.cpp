/*
 * Builds the host's settings from the command line and the environment, opens the GTK platform,
 * lets the optional attach callback see it, and runs the host with an update service that always
 * answers unavailable; when no display opens it prints the failure and returns 1 without running
 * the host.
 */
#include "program.hpp"

#include <pthread.h>

#include <cstdlib>
#include <iostream>

#include "host.hpp"

namespace pw::shell {

int run_program(int argc, char** argv, const std::function<void(platform::GtkPlatform&)>& attach) {
  pthread_setname_np(pthread_self(), "main");
  HostSettings settings;
  // Skips argv[0], the program name; with argc of 0 the range is empty.
  settings.arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  settings.data_folder = data_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  settings.french = interface_is_french(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                        std::getenv("LC_MESSAGES"), std::getenv("LANG"));
  platform::GtkSettings gtk;
  gtk.data_folder = settings.data_folder;
  // With no home fallback, a cache folder is set only when XDG_CACHE_HOME is absolute; otherwise
  // the web view keeps its own default.
  if (auto cache = data_folder(std::getenv("XDG_CACHE_HOME"), nullptr)) gtk.cache_folder = cache;
  auto platform = platform::GtkPlatform::open(gtk);
  if (!platform) {
    std::cerr << product_name << " failed to start: no display could be opened" << std::endl;
    return 1;
  }
  if (attach) attach(*platform);
  UnavailableUpdates updates;
  return run_host(*platform, settings, updates);
}

}  // namespace pw::shell
