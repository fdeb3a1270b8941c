// The desktop host's platform-neutral parts: what it is, how it starts, the files it is handed,
// the window's remembered placement, the page-side boot script, link rules and the window menu.
// The window system itself sits behind pw::shell::platform (shell/src/platform/).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pw::shell {

// ---- application description -------------------------------------------------------------

inline constexpr std::string_view product_name = "Pagewright";
inline constexpr std::string_view executable_name = "zel-pagewright";
inline constexpr std::string_view product_version = "0.1.0";
inline constexpr std::string_view shell_version = "0.1.0";
// Names the per-user data folder.
inline constexpr std::string_view application_id = "com.tovimar.pagewright";
// The page server's origin: zel://localhost/, the start page zel://localhost/index.html.
inline constexpr std::string_view page_scheme = "zel";
inline constexpr std::string_view page_host = "localhost";
inline constexpr std::string_view start_url = "zel://localhost/index.html";
// Diagnostics of the host are single stderr lines starting with this.
inline constexpr std::string_view diagnostic_prefix = "zel-native-shell: ";

// The main window; extra windows copy it with their own label and address.
struct WindowDescription {
  std::string label = "main";
  std::string title{product_name};
  int width = 1100;
  int height = 780;
  int min_width = 480;
  int min_height = 360;
  std::string url{start_url};
};

// A failure that stops the program; what() is the whole message.
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- boot script ---------------------------------------------------------------------------

struct NativeInfo {
  std::string platform = "linux";
  std::string version{product_version};
  std::string shell{shell_version};
  std::string channel = "site";
};

// The one-line script defining the frozen global __zelNativeInfo. Values go in unescaped, so
// each must be 1–64 of [A-Za-z0-9+._-]; otherwise StartupError
// ("zel-native-shell: unexpected host description value \"…\"").
std::string native_info_script(const NativeInfo& info);

// The fixed boot script (shell/src/boot.js).
std::string_view boot_script();

// What runs first in every page: native information, a line feed, the boot script.
std::string initialization_script(const NativeInfo& info);

// ---- launch files --------------------------------------------------------------------------

// Command-line arguments to launch files: existing regular files only, each made canonical
// (absolute, links resolved; the raw argument when that fails), in order, duplicates kept.
// Names are bytes: a name that is not UTF-8 stays as it is.
std::vector<std::string> collect_launch_list(const std::vector<std::string>& arguments);

// Hands the launch list over once: at the first finished load of the main window's page.
class LaunchDelivery {
 public:
  explicit LaunchDelivery(std::vector<std::string> files);
  // The files to post for this load, or nothing (another window, already delivered, none).
  std::optional<std::vector<std::string>> take(std::string_view window_label);

 private:
  std::optional<std::vector<std::string>> files_;
};

// ---- window state --------------------------------------------------------------------------

// A rectangle in the window system's pixels.
struct Rect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The window's normal (restored) rectangle and whether it was maximized.
struct Placement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool maximized = false;
  friend bool operator==(const Placement&, const Placement&) = default;
};

inline constexpr std::string_view window_state_header = "zel-window-state/1";
inline constexpr std::string_view window_state_file = "window-state.txt";

// "zel-window-state/1\n120 80 1100 780 0\n"
std::string format_window_state(const Placement& placement);
// The record of a state file's text, or nothing when anything in it is off.
std::optional<Placement> parse_window_state(std::string_view text);
// The record clamped to the largest work area and accepted by the first work area it overlaps
// by at least 64 pixels each way; nothing when no area takes it.
std::optional<Placement> fit_to_monitors(Placement placement, const std::vector<Rect>& work_areas);

// $XDG_DATA_HOME/<application id>, or ~/.local/share/<application id>; nothing without either.
std::optional<std::filesystem::path> data_folder(const char* xdg_data_home, const char* home);
// Reads the record from the folder's state file; nothing on any problem.
std::optional<Placement> read_window_state(const std::filesystem::path& folder);
// Writes the state file atomically (a temporary file renamed over it), creating the folder.
// Returns the error text, or nothing on success.
std::optional<std::string> write_window_state(const std::filesystem::path& folder,
                                              const Placement& placement);

// ---- links and new windows -----------------------------------------------------------------

enum class LinkDecision { own_page, stay, external, refuse };

// own page: zel://localhost/…; external: mailto:, http(s) with a host; stay: about:, blob:,
// data:; everything else is refused.
LinkDecision classify_link(std::string_view url);

// Labels of extra windows: "doc-0", "doc-1", … skipping labels still in use.
class WindowLabels {
 public:
  std::string next(const std::function<bool(std::string_view)>& in_use);

 private:
  std::atomic<unsigned> counter_{0};
};

// ---- window menu and the update service's seam ----------------------------------------------

// French when the interface language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, first set one)
// has French as its primary language.
bool interface_is_french(const char* language, const char* lc_all, const char* lc_messages,
                         const char* lang);

struct MenuTexts {
  std::string check_now;
  std::string automatic;
};
MenuTexts menu_texts(bool french);

// The update service as the host sees it. Checking is the next step of the program; until
// then the service answers that it cannot check.
class UpdateService {
 public:
  virtual ~UpdateService() = default;
  // The answer to the page's zel_check_update: {"outcome":…,"version":…}.
  virtual std::string check_from_page() = 0;
  // The window menu's "check now".
  virtual void check_from_menu() = 0;
  virtual bool automatic_checks() const = 0;
  virtual void set_automatic_checks(bool on) = 0;
};

class UnavailableUpdates final : public UpdateService {
 public:
  std::string check_from_page() override;
  void check_from_menu() override {}
  bool automatic_checks() const override { return automatic_; }
  void set_automatic_checks(bool on) override { automatic_ = on; }

 private:
  bool automatic_ = true;
};

// The command bridge: a request {"cmd":"…","args":{…}} to the reply's JSON text; an unknown
// command or a malformed request gives {"error":"…"}.
std::string answer_command(std::string_view request, UpdateService& updates);

// ---- the page server -----------------------------------------------------------------------

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  // The bytes as sent; brotli-compressed when headers carry Content-Encoding: br.
  std::string body;
};

// Answers a path of the program's own origin from the embedded site, with the content type and
// security headers. Sends the stored brotli bytes as they are when `brotli` is true.
PageResponse serve_page(std::string_view path, bool brotli);
// Content type by extension, as for the embedded files.
std::string_view content_type_for(std::string_view path);

}  // namespace pw::shell
