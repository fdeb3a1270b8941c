// What the host needs from a window system with a web view. One implementation runs on
// GTK 3 + WebKitGTK (gtk_platform.cpp); tests use a fake (shell/tests/fake_platform.hpp).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pw/shell/shell.hpp"

namespace pw::shell::platform {

// Called by a window's web view; all on the UI thread.
struct WindowHandlers {
  // Before each top-level navigation: true lets the web view navigate.
  std::function<bool(std::string_view url)> navigation;
  // The page asked for a new window on url; the web view's own pop-up is always refused.
  std::function<void(std::string_view url)> new_window;
  // The page of this window finished loading.
  std::function<void()> load_finished;
};

struct MenuItem {
  std::string text;
  bool checkable = false;
  bool checked = false;
  // Runs when chosen; for a checkable item returns the new check state.
  std::function<bool()> chosen;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  // Returns false when the window could not be shown.
  virtual bool show() = 0;
  // The normal rectangle and the maximized flag; nothing when the system does not tell.
  virtual std::optional<Placement> placement() const = 0;
  // Hides the window and sets its normal rectangle; false when that failed.
  virtual bool set_normal_rect(const Rect& rect) = 0;
  virtual void maximize() = 0;
  // Runs on the desktop's close request, before the window closes.
  virtual void on_close_request(std::function<void()> handler) = 0;
  virtual void add_menu(std::vector<MenuItem> items) = 0;
  // Posts the launch message to the page: {"zel":"launch/1"} with one file handle per path.
  // Returns the error, or nothing once posted.
  virtual std::optional<std::string> post_launch_files(const std::vector<std::string>& paths) = 0;
};

// What every web view gets: the script run before page scripts, and the command bridge.
struct WebViewSetup {
  std::string initialization_script;
  std::function<std::string(std::string_view request)> command;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual void configure(WebViewSetup setup) = 0;
  // A new window, not shown yet, on description.url; nothing (and the error) when it cannot
  // be made.
  virtual Window* create_window(const WindowDescription& description, WindowHandlers handlers,
                                std::string& error) = 0;
  virtual Window* find_window(std::string_view label) = 0;
  // Work areas of the monitors, in the system's order.
  virtual std::vector<Rect> monitor_work_areas() const = 0;
  // Opens a URL with the desktop's default handler; returns the error or nothing.
  virtual std::optional<std::string> open_external(std::string_view url) = 0;
  // Runs task later on the UI thread.
  virtual void post(std::function<void()> task) = 0;
  // Runs setup once the event loop runs, then the loop until the last window has closed; a
  // setup that returns false ends the loop at once. Returns the exit status.
  virtual int run(std::function<bool()> setup) = 0;
  // Reports a fatal start-up failure to the user (standard error and a dialog where possible).
  virtual void fatal(std::string_view message) = 0;
};

}  // namespace pw::shell::platform
