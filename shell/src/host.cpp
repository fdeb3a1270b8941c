/*
 * Drives the program's windows on top of the platform interface. run_host configures the web view
 * with the initialization script and the command bridge, then runs the event loop, whose first
 * task is Host::setup. Setup creates the main window, restores its saved placement before showing
 * it, saves the placement on close, and then adds the update menu. Every window gets handlers that
 * route navigation, new-window requests and finished loads back into the shared Host. The Host
 * classifies links, opens further windows under fresh labels and hands the launch files to the
 * main window once. Problems after start-up are only written to standard error.
 */
#include "host.hpp"

#include <iostream>
#include <memory>

namespace pw::shell {
namespace {

// Every non-fatal problem ends up here, on standard error behind the shared prefix; nothing is
// shown to the user.
void diagnose(std::string_view text) {
  std::cerr << diagnostic_prefix << text << std::endl;
}

// The state shared by the handlers of every window; the handlers keep it alive.
class Host : public std::enable_shared_from_this<Host> {
 public:
  // launches_ is computed from the command line at construction, so the file list is fixed before
  // any window exists.
  Host(platform::Platform& platform, const HostSettings& settings, UpdateService& updates)
      : platform_(platform), settings_(settings), updates_(updates),
        launches_(collect_launch_list(settings.arguments)) {}

  // Must run on a Host owned by a shared_ptr, because handlers() calls shared_from_this. The
  // placement is restored before show(), so the window first appears at its saved size; a missing
  // or unusable saved state leaves the default.
  void setup() {
    std::string error;
    platform::Window* main = platform_.create_window(WindowDescription{}, handlers("main"), error);
    if (main == nullptr) throw StartupError("the main window was not created: " + error);
    if (settings_.data_folder) restore(*main, *settings_.data_folder);
    if (!main->show()) throw StartupError("the main window could not be shown");
    if (settings_.data_folder) {
      // The lambda holds the raw window pointer and a copy of the folder rather than the Host, and
      // save is static, so saving on close needs nothing else.
      main->on_close_request([main, folder = *settings_.data_folder] { save(*main, folder); });
    }
    install_menu(*main);
  }

 private:
  // The label is captured so that load_finished can tell LaunchDelivery which window finished;
  // only the main window's label yields files.
  platform::WindowHandlers handlers(std::string label) {
    platform::WindowHandlers h;
    h.navigation = [self = shared_from_this()](std::string_view url) { return self->navigate(url); };
    h.new_window = [self = shared_from_this()](std::string_view url) { self->request_window(url); };
    h.load_finished = [self = shared_from_this(), label = std::move(label)] {
      self->deliver_launch_files(label);
    };
    return h;
  }

  // Returns whether the web view may follow the link itself. Own pages and about, blob and data
  // links stay in the view; mail and web links go to the desktop's handler and are blocked here;
  // anything else is blocked.
  bool navigate(std::string_view url) {
    switch (classify_link(url)) {
      case LinkDecision::own_page:
      case LinkDecision::stay: return true;
      case LinkDecision::external: open_external(url); return false;
      case LinkDecision::refuse: return false;
    }
    return false;
  }

  void request_window(std::string_view url) {
    switch (classify_link(url)) {
      case LinkDecision::own_page:
        // The window is opened from a posted task, not inside the web view's policy callback that
        // called this.
        platform_.post([self = shared_from_this(), target = std::string(url)] { self->open_window(target); });
        break;
      case LinkDecision::external: open_external(url); break;
      // A stay link has no window of its own to open, so it is dropped like a refused one.
      case LinkDecision::stay:
      case LinkDecision::refuse: break;
    }
  }

  void open_window(const std::string& url) {
    WindowDescription description;
    // Skips labels that a live window still uses, so the duplicate-label check in create_window
    // does not fail.
    description.label = labels_.next(
        [this](std::string_view taken) { return platform_.find_window(taken) != nullptr; });
    description.url = url;
    std::string error;
    platform::Window* window = platform_.create_window(description, handlers(description.label), error);
    if (window == nullptr) {
      diagnose("the new window was not created: " + error);
    } else if (!window->show()) {
      diagnose("the new window was not created: it could not be shown");
    }
  }

  void open_external(std::string_view url) {
    if (auto error = platform_.open_external(url)) diagnose("the link was not opened: " + *error);
  }

  // LaunchDelivery hands out the files only for the main label and only on the first call, so
  // later loads or other windows deliver nothing.
  void deliver_launch_files(std::string_view label) {
    auto files = launches_.take(label);
    if (!files) return;
    platform::Window* main = platform_.find_window("main");
    if (main == nullptr) {
      diagnose("no web view for the launch files: the main window is gone");
      return;
    }
    if (auto error = main->post_launch_files(*files)) {
      diagnose("the launch files were not delivered: " + *error);
    }
  }

  // fit_to_monitors decides whether the saved rectangle still suits the current work areas; when
  // it gives nothing, the window keeps its default placement.
  void restore(platform::Window& window, const std::filesystem::path& folder) {
    auto saved = read_window_state(folder);
    if (!saved) return;
    auto fitted = fit_to_monitors(*saved, platform_.monitor_work_areas());
    if (!fitted) return;
    window.set_normal_rect(Rect{fitted->x, fitted->y, fitted->width, fitted->height});
    if (fitted->maximized) window.maximize();
  }

  static void save(const platform::Window& window, const std::filesystem::path& folder) {
    auto placement = window.placement();
    // A missing or zero-sized placement is not written, so a later start never restores an empty
    // window.
    if (!placement || placement->width == 0 || placement->height == 0) return;
    if (auto error = write_window_state(folder, *placement)) {
      diagnose("the window state was not saved: " + *error);
    }
  }

  void install_menu(platform::Window& window) {
    MenuTexts texts = menu_texts(settings_.french);
    // Each chosen callback returns the check state the menu should show afterwards.
    std::vector<platform::MenuItem> items(2);
    items[0].text = texts.check_now;
    items[0].chosen = [self = shared_from_this()] {
      self->updates_.check_from_menu();
      // The first item is not checkable, so this return value is ignored.
      return false;
    };
    items[1].text = texts.automatic;
    items[1].checkable = true;
    items[1].checked = updates_.automatic_checks();
    items[1].chosen = [self = shared_from_this()] {
      self->updates_.set_automatic_checks(!self->updates_.automatic_checks());
      // The setting is read back after toggling, so the check mark follows what the update service
      // holds.
      return self->updates_.automatic_checks();
    };
    window.add_menu(std::move(items));
  }

  platform::Platform& platform_;
  HostSettings settings_;
  UpdateService& updates_;
  LaunchDelivery launches_;
  WindowLabels labels_;
};

}  // namespace

// A StartupError thrown before the loop, for example by initialization_script on a bad host
// description value, is reported with its own message. Any std::exception from setup is caught
// inside the loop task, stored in failure and reported with the product name in front.
int run_host(platform::Platform& platform, const HostSettings& settings, UpdateService& updates) {
  std::string failure;
  try {
    auto host = std::make_shared<Host>(platform, settings, updates);
    // Configured before run, so the scripts and the command bridge are in place before setup
    // creates the first window.
    platform.configure(platform::WebViewSetup{
        initialization_script(settings.native),
        [&updates](std::string_view request) { return answer_command(request, updates); }});
    int status = platform.run([&] {
      try {
        host->setup();
        return true;
      } catch (const std::exception& error) {
        failure = error.what();
        return false;
      }
    });
    // An empty failure means setup succeeded, and the loop's own status is the result.
    if (failure.empty()) return status;
  } catch (const StartupError& error) {
    // The native information's own message stands alone.
    platform.fatal(error.what());
    return 1;
  }
  platform.fatal(std::string(product_name) + " failed to start: " + failure);
  return 1;
}

}  // namespace pw::shell
