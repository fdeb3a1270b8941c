// A platform without a window system, recording what the host asks of it.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace pw::shell::testing {

// Declared early because each FakeWindow holds a reference to its platform and writes to its log.
class FakePlatform;

// Each call the host makes is recorded in the owner's log as a verb and the label, so tests can
// check the order of steps across windows.
class FakeWindow final : public platform::Window {
 public:
  FakeWindow(FakePlatform& owner, WindowDescription made_from, platform::WindowHandlers given)
      : description(std::move(made_from)), handlers(std::move(given)), owner_(owner) {}

  const std::string& label() const override { return description.label; }
  bool show() override;
  // Nothing until set_normal_rect gives a placement.
  std::optional<Placement> placement() const override { return current; }
  bool set_normal_rect(const Rect& rect) override;
  void maximize() override;
  void on_close_request(std::function<void()> handler) override;
  void add_menu(std::vector<platform::MenuItem> items) override;
  std::optional<std::string> post_launch_files(const std::vector<std::string>& paths) override;

  // The desktop asks the window to close.
  void request_close() {
    // Does nothing when no handler was registered, and never removes the window itself.
    if (close_handler) close_handler();
  }

  WindowDescription description;
  platform::WindowHandlers handlers;
  bool shown = false;
  std::optional<Placement> current;
  std::function<void()> close_handler;
  std::vector<platform::MenuItem> menu;
  std::vector<std::vector<std::string>> launches;

 private:
  FakePlatform& owner_;
};

class FakePlatform final : public platform::Platform {
 public:
  void configure(platform::WebViewSetup s) override {
    log.push_back("configure");
    setup = std::move(s);
  }

  platform::Window* create_window(const WindowDescription& description, platform::WindowHandlers h,
                                  std::string& error) override {
    // A refusal sets the error and logs nothing.
    if (refuse_windows) {
      error = "no window today";
      return nullptr;
    }
    log.push_back("create " + description.label);
    // Windows are owned through unique_ptr, so returned pointers stay valid as the vector grows.
    windows.push_back(std::make_unique<FakeWindow>(*this, description, std::move(h)));
    return windows.back().get();
  }

  platform::Window* find_window(std::string_view label) override { return window(label); }

  FakeWindow* window(std::string_view label) {
    for (auto& w : windows) {
      // The first window with the label wins; later duplicates cannot be found.
      if (w->label() == label) return w.get();
    }
    return nullptr;
  }

  std::vector<Rect> monitor_work_areas() const override { return monitors; }

  std::optional<std::string> open_external(std::string_view url) override {
    // Records the URL and always reports success.
    opened.emplace_back(url);
    return std::nullopt;
  }

  // Posted tasks wait in the queue until run_tasks or run drains it.
  void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }

  void run_tasks() {
    while (!tasks.empty()) {
      // Moving the task out and popping it before the call lets a task post further tasks, which
      // this same loop then runs.
      auto task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }

  int run(std::function<bool()> setup_step) override {
    log.push_back("run");
    // A failing setup returns 1 without running queued tasks; otherwise run returns 0 once the
    // queue is empty, without waiting for windows to close.
    if (!setup_step()) return 1;
    run_tasks();
    return 0;
  }

  void fatal(std::string_view message) override { fatal_messages.emplace_back(message); }

  platform::WebViewSetup setup;
  std::vector<std::unique_ptr<FakeWindow>> windows;
  // By default one work area of 1920 by 1040 at the origin.
  std::vector<Rect> monitors{{0, 0, 1920, 1040}};
  std::vector<std::string> opened;
  std::deque<std::function<void()>> tasks;
  std::vector<std::string> log;
  std::vector<std::string> fatal_messages;
  bool refuse_windows = false;
};

inline bool FakeWindow::show() {
  owner_.log.push_back("show " + label());
  shown = true;
  return true;
}

inline bool FakeWindow::set_normal_rect(const Rect& rect) {
  owner_.log.push_back("place " + label());
  // Keeps the maximized flag of the earlier placement, false when there was none.
  current = Placement{static_cast<std::int32_t>(rect.x), static_cast<std::int32_t>(rect.y),
                      static_cast<std::uint32_t>(rect.width), static_cast<std::uint32_t>(rect.height),
                      current && current->maximized};
  return true;
}

inline void FakeWindow::maximize() {
  owner_.log.push_back("maximize " + label());
  // Without a placement the call is only logged.
  if (current) current->maximized = true;
}

inline void FakeWindow::on_close_request(std::function<void()> handler) {
  owner_.log.push_back("close handler " + label());
  close_handler = std::move(handler);
}

inline void FakeWindow::add_menu(std::vector<platform::MenuItem> items) {
  owner_.log.push_back("menu " + label());
  menu = std::move(items);
}

inline std::optional<std::string> FakeWindow::post_launch_files(const std::vector<std::string>& paths) {
  // Records the paths but adds nothing to the log.
  launches.push_back(paths);
  return std::nullopt;
}

}  // namespace pw::shell::testing
