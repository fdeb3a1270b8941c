// The platform on GTK 3 and WebKitGTK 4.1: one GtkWindow with a header bar and a web view per
// window, the site served under zel://localhost/ from the embedded files.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace pw::shell::platform {

struct GtkSettings {
  // Where the web view keeps the page's storage; its own default when absent.
  std::optional<std::filesystem::path> data_folder;
  std::optional<std::filesystem::path> cache_folder;
};

class GtkPlatform final : public Platform {
 public:
  // Nothing when no display can be opened.
  static std::unique_ptr<GtkPlatform> open(GtkSettings settings);
  ~GtkPlatform() override;

  void configure(WebViewSetup setup) override;
  Window* create_window(const WindowDescription& description, WindowHandlers handlers,
                        std::string& error) override;
  Window* find_window(std::string_view label) override;
  std::vector<Rect> monitor_work_areas() const override;
  std::optional<std::string> open_external(std::string_view url) override;
  void post(std::function<void()> task) override;
  int run(std::function<bool()> setup) override;
  void fatal(std::string_view message) override;

  // Where a page's download goes: a file path for the suggested name, or nothing to cancel.
  // By default the user picks it in a save dialog.
  using DownloadChooser = std::function<std::optional<std::string>(const std::string& suggested)>;
  void choose_downloads_with(DownloadChooser chooser);

  // For the test probe: a window's web view, and a callback after every finished page load.
  WebKitWebView* web_view(std::string_view label);
  void observe_loads(std::function<void(const std::string& label)> observer);

  struct State;

 private:
  explicit GtkPlatform(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace pw::shell::platform
