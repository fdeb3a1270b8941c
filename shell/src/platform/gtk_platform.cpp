/*
 * Implements the platform interface on GTK 3 and WebKitGTK. GtkPlatform::open initializes GTK and
 * builds one State that every window shares: the web context with its custom-scheme server and
 * download hook, the user content manager that configure fills with scripts and the command
 * bridge, the window list and the launch files. Each GtkWindowImpl wraps a top-level window with a
 * header bar and a web view. It turns GTK and WebKit signals into calls to the host's handlers
 * while tracking its normal geometry. run starts the GTK main loop with the setup step as its
 * first task, and the loop ends when the last live window is destroyed.
 */
#include "platform/gtk_platform.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <iostream>
#include <list>

#include <nlohmann/json.hpp>

#include "webkit_page_script.hpp"

#include <algorithm>

namespace pw::shell::platform {
namespace {

// A null-terminated list of URL patterns; the user scripts are injected only into top frames whose
// address matches it.
constexpr const char* own_pages[] = {"zel://localhost/*", nullptr};
// Paths under this prefix name launch files by index instead of embedded site files.
constexpr std::string_view launch_prefix = "/.launch/";

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
// Text that GLib allocated.
using GText = std::unique_ptr<char, GFree>;

// Turns a file path into its base name in UTF-8 for display, whatever the file system's encoding;
// GText frees both GLib strings.
std::string file_name(const std::string& path) {
  GText base(g_path_get_basename(path.c_str()));
  GText utf8(g_filename_display_name(base.get()));
  return utf8.get();
}

// The header set replaces what the response had, so the content type goes in it too.
SoupMessageHeaders* soup_headers(const std::string& type,
                                 const std::vector<std::pair<std::string, std::string>>& headers) {
  SoupMessageHeaders* soup = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(soup, "Content-Type", type.c_str());
  for (const auto& [name, value] : headers) soup_message_headers_append(soup, name.c_str(), value.c_str());
  return soup;
}

// Completes a custom-scheme request with the given stream, length, status and headers; a length of
// -1 means unknown. It unrefs the stream, so the caller's reference is consumed and must not be
// released again.
void finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, int status,
            const std::string& type, const std::vector<std::pair<std::string, std::string>>& headers) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, soup_headers(type, headers));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

class GtkWindowImpl;

struct GtkPlatform::State {
  GtkSettings settings;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  std::function<std::string(std::string_view)> command;
  std::list<std::unique_ptr<GtkWindowImpl>> windows;
  std::vector<std::string> launch_files;  // served as /.launch/<index>
  std::function<void(const std::string&)> load_observer;
  GtkPlatform::DownloadChooser choose_download;
  bool running = false;

  void serve(WebKitURISchemeRequest* request);
  void serve_launch_file(WebKitURISchemeRequest* request, std::string_view index);
  void window_closed();
};

class GtkWindowImpl final : public Window {
 public:
  GtkWindowImpl(GtkPlatform::State& state, const WindowDescription& description, WindowHandlers handlers)
      : state_(state), label_(description.label), handlers_(std::move(handlers)) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, description.title.c_str());
    gtk_window_set_icon_name(window_, std::string(application_id).c_str());
    header_ = GTK_HEADER_BAR(gtk_header_bar_new());
    gtk_header_bar_set_title(header_, description.title.c_str());
    gtk_header_bar_set_show_close_button(header_, TRUE);
    gtk_window_set_titlebar(window_, GTK_WIDGET(header_));
    gtk_widget_show(GTK_WIDGET(header_));

    // The view is built on the shared context and content manager, so every window gets the same
    // scheme server, scripts and command bridge.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.context,
                                         "user-content-manager", state.content, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // Developer tools are off and scripts cannot open windows by themselves, so new windows come
    // only through the decide-policy handler.
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));

    // Sizes are the web view's: GTK keeps the header bar outside them.
    gtk_window_set_default_size(window_, description.width, description.height);
    GdkGeometry hints{};
    hints.min_width = description.min_width;
    hints.min_height = description.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);

    // Each signal gets this object as user data. State::windows owns the object and nothing here
    // removes it, so the pointer outlives the GTK window.
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    // Loading starts at once; the load-finished handler fires later from the main loop.
    webkit_web_view_load_uri(view_, description.url.c_str());
  }

  const std::string& label() const override { return label_; }
  // on_destroy clears window_, so a destroyed window stays in the list but reports itself dead and
  // its methods mostly do nothing.
  bool alive() const { return window_ != nullptr; }
  WebKitWebView* view() const { return view_; }

  bool show() override {
    if (!alive()) return false;
    gtk_window_present(window_);
    // Reports whether GTK actually made the window visible after presenting it.
    return gtk_widget_get_visible(GTK_WIDGET(window_));
  }

  std::optional<Placement> placement() const override {
    if (!alive()) return std::nullopt;
    // While maximized (or minimized from it) the normal rectangle is the last one seen before.
    std::optional<Placement> p = maximized_ && normal_ ? normal_ : current_rect();
    if (p) p->maximized = maximized_;
    return p;
  }

  bool set_normal_rect(const Rect& rect) override {
    if (!alive()) return false;
    // The window is hidden before the move and resize; show() presents it again.
    gtk_widget_hide(GTK_WIDGET(window_));
    gtk_window_move(window_, static_cast<int>(rect.x), static_cast<int>(rect.y));
    gtk_window_resize(window_, static_cast<int>(rect.width), static_cast<int>(rect.height));
    return true;
  }

  void maximize() override {
    if (alive()) gtk_window_maximize(window_);
  }

  void on_close_request(std::function<void()> handler) override { close_request_ = std::move(handler); }

  void add_menu(std::vector<MenuItem> items) override {
    if (!alive()) return;
    // The items are stored before the entries point at them: each entry keeps the address of its
    // item, so menu_items_ must not be resized afterwards.
    menu_items_ = std::move(items);
    GtkWidget* menu = gtk_menu_new();
    for (MenuItem& item : menu_items_) {
      GtkWidget* entry = item.checkable ? gtk_check_menu_item_new_with_label(item.text.c_str())
                                        : gtk_menu_item_new_with_label(item.text.c_str());
      if (item.checkable) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), item.checked);
      g_object_set_data(G_OBJECT(entry), "pw-item", &item);
      g_signal_connect(entry, "activate", G_CALLBACK(on_menu_item), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    gtk_widget_show_all(menu);
    GtkWidget* button = gtk_menu_button_new();
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), menu);
    gtk_button_set_image(GTK_BUTTON(button),
                         gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
    gtk_widget_set_tooltip_text(button, std::string(product_name).c_str());
    gtk_header_bar_pack_end(header_, button);
    gtk_widget_show(button);
  }

  // Each path is appended to the shared launch_files list and named by its position there, so
  // indices keep growing across calls. A first call with two files gives /.launch/0 and
  // /.launch/1, and a second call with one file gives /.launch/2.
  std::optional<std::string> post_launch_files(const std::vector<std::string>& paths) override {
    if (!alive()) return "the window is closed";
    nlohmann::json files = nlohmann::json::array();
    for (const std::string& path : paths) {
      std::string index = std::to_string(state_.launch_files.size());
      state_.launch_files.push_back(path);
      files.push_back({{"url", "zel://localhost" + std::string(launch_prefix) + index},
                       {"name", file_name(path)},
                       {"type", std::string(content_type_for(file_name(path)))},
                       {"lastModified", modified_ms(path)}});
    }
    nlohmann::json message = {{"data", {{"zel", "launch/1"}}}, {"files", files}};
    std::string script = "globalThis.__zelWebview.receive(" +
                         message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
    // The script runs asynchronously, and a failure is reported later by on_launch_posted;
    // returning nullopt here only means the script was sent.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        on_launch_posted, nullptr);
    return std::nullopt;
  }


 private:
  // GIO gives the modification time in seconds, which is scaled to milliseconds; the result is 0
  // when the file cannot be queried.
  static double modified_ms(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_TIME_MODIFIED, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    double ms = 0;
    if (info != nullptr) {
      ms = static_cast<double>(g_file_info_get_attribute_uint64(info, G_FILE_ATTRIBUTE_TIME_MODIFIED)) * 1000.0;
      g_object_unref(info);
    }
    g_object_unref(file);
    return ms;
  }

  // The script's result value is not needed and is released; only an error is written out.
  static void on_launch_posted(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value != nullptr) g_object_unref(value);
    if (error != nullptr) {
      std::cerr << diagnostic_prefix << "the launch files were not delivered: " << error->message << std::endl;
      g_error_free(error);
    }
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self_pointer) {
    auto* self = static_cast<GtkWindowImpl*>(self_pointer);
    // Response decisions return FALSE, so WebKit's default handling applies to them.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // A new-window request is always ignored in this view; the host's new_window handler decides
      // whether another window or the desktop opens the link.
      webkit_policy_decision_ignore(decision);
      if (self->handlers_.new_window) self->handlers_.new_window(url);
      return TRUE;
    }
    // Without a navigation handler, or when the handler returns false, the navigation is blocked.
    if (self->handlers_.navigation && self->handlers_.navigation(url)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_pointer) {
    auto* self = static_cast<GtkWindowImpl*>(self_pointer);
    if (event != WEBKIT_LOAD_FINISHED) return;
    if (self->handlers_.load_finished) self->handlers_.load_finished();
    // The host's handler runs before the observer, both for this window, on every finished load.
    if (self->state_.load_observer) self->state_.load_observer(self->label_);
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self_pointer) {
    auto* self = static_cast<GtkWindowImpl*>(self_pointer);
    // Returning FALSE lets GTK go on to destroy the window after the close handler, such as the
    // host's placement saver, has read its geometry.
    if (self->close_request_) self->close_request_();
    return FALSE;
  }

  static void on_destroy(GtkWidget*, gpointer self_pointer) {
    auto* self = static_cast<GtkWindowImpl*>(self_pointer);
    // The window is marked dead before the state checks whether any window is left, so this one is
    // not counted.
    self->window_ = nullptr;
    self->state_.window_closed();
  }

  std::optional<Placement> current_rect() const {
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(window_, &x, &y);
    gtk_window_get_size(window_, &width, &height);
    // A zero or negative size yields nullopt, which keeps placement() from reporting an empty
    // rectangle.
    if (width <= 0 || height <= 0) return std::nullopt;
    return Placement{x, y, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), false};
  }

  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self_pointer) {
    auto* self = static_cast<GtkWindowImpl*>(self_pointer);
    // Only positions and sizes seen while not maximized become the normal rectangle, which
    // placement() reports for a maximized window.
    if (!self->maximized_) self->normal_ = self->current_rect();
    return FALSE;
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self_pointer) {
    auto* self = static_cast<GtkWindowImpl*>(self_pointer);
    // Minimizing keeps the maximized flag of the state before it.
    bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    // If the window is maximized before any configure event recorded a normal rectangle, its
    // current rectangle is taken as the normal one.
    if (maximized && !self->maximized_ && !self->normal_) self->normal_ = self->current_rect();
    self->maximized_ = maximized;
    return FALSE;
  }

  static void on_menu_item(GtkMenuItem* entry, gpointer self) {
    auto* item = static_cast<MenuItem*>(g_object_get_data(G_OBJECT(entry), "pw-item"));
    if (item == nullptr || !item->chosen) return;
    // chosen returns the state the check mark should have; for a checkable item, GTK has already
    // toggled the mark before this runs.
    bool checked = item->chosen();
    if (item->checkable && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(entry)) != checked) {
      // Blocking the handler keeps the corrective set_active from emitting activate and calling
      // chosen a second time.
      g_signal_handlers_block_by_func(entry, reinterpret_cast<gpointer>(on_menu_item), self);
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), checked);
      g_signal_handlers_unblock_by_func(entry, reinterpret_cast<gpointer>(on_menu_item), self);
    }
  }

  GtkPlatform::State& state_;
  std::string label_;
  WindowHandlers handlers_;
  GtkWindow* window_ = nullptr;
  GtkHeaderBar* header_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::vector<MenuItem> menu_items_;
  std::function<void()> close_request_;
  // The last rectangle seen while not maximized, or the one taken on maximizing when none had been
  // seen.
  std::optional<Placement> normal_;
  bool maximized_ = false;
};

void GtkPlatform::State::serve(WebKitURISchemeRequest* request) {
  // The path is unescaped first, so percent-encoded names match the site table; a path that cannot
  // be unescaped is replaced by "/?".
  GText path(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr));
  std::string_view site_path = path ? std::string_view(path.get()) : std::string_view("/?");
  if (site_path.starts_with(launch_prefix)) {
    serve_launch_file(request, site_path.substr(launch_prefix.size()));
    return;
  }
  // WebKitGTK does not decode a Content-Encoding of custom-scheme responses: the files go out
  // decompressed.
  auto* response = new PageResponse(serve_page(site_path, false));
  // The heap PageResponse owns the bytes. The GBytes deletes it when its last reference goes,
  // which keeps the body alive for as long as WebKit reads the stream.
  GBytes* bytes = g_bytes_new_with_free_func(response->body.data(), response->body.size(),
                                             [](gpointer p) { delete static_cast<PageResponse*>(p); }, response);
  gint64 length = static_cast<gint64>(response->body.size());
  finish(request, g_memory_input_stream_new_from_bytes(bytes), length, response->status,
         response->content_type, response->headers);
  // Drops this function's own reference; the memory stream still holds one.
  g_bytes_unref(bytes);
}

// Only the files handed over at launch are read, by their index; no path ever comes from the page.
void GtkPlatform::State::serve_launch_file(WebKitURISchemeRequest* request, std::string_view index) {
  // Only 1 to 9 decimal digits are accepted, so stoul cannot overflow: "/.launch/3" reads n = 3,
  // while "/.launch/x" and "/.launch/" end in 404.
  std::size_t n = 0;
  bool valid = !index.empty() && index.size() < 10 &&
               std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (valid) n = std::stoul(std::string(index));
  PageResponse headers = serve_page("/.launch", false);  // the headers every response carries
  GError* error = nullptr;
  if (valid && n < launch_files.size()) {
    GFile* file = g_file_new_for_path(launch_files[n].c_str());
    GFileInputStream* stream = g_file_read(file, nullptr, &error);
    GFileInfo* info = stream ? g_file_input_stream_query_info(stream, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr)
                             : nullptr;
    g_object_unref(file);
    if (stream != nullptr) {
      // A size of -1 tells WebKit the length is unknown when the size query failed.
      gint64 size = info ? g_file_info_get_size(info) : -1;
      if (info) g_object_unref(info);
      // The stream's reference passes to finish.
      finish(request, G_INPUT_STREAM(stream), size, 200,
             std::string(content_type_for(launch_files[n])), headers.headers);
      return;
    }
  }
  // A malformed index, an index past the list and a file that cannot be opened all end in the same
  // 404.
  if (error != nullptr) g_error_free(error);
  finish(request, g_memory_input_stream_new_from_data("not found", 9, nullptr), 9, 404,
         "text/plain; charset=utf-8", headers.headers);
}

// The save dialog for a download, over the window that has the focus.
static std::optional<std::string> ask_where_to_save(const std::string& suggested) {
  // The last active top-level window found becomes the dialog's parent; with none active, the
  // dialog has no parent.
  GtkWindow* parent = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* w = toplevels; w != nullptr; w = w->next) {
    if (gtk_window_is_active(GTK_WINDOW(w->data))) parent = GTK_WINDOW(w->data);
  }
  g_list_free(toplevels);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                             nullptr, nullptr);
  // Overwriting is confirmed here in the dialog, and decide_destination then lets WebKit overwrite
  // the chosen file.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggested.c_str());
  std::optional<std::string> chosen;
  // Runs modally until the user answers; a cancel, or a choice with no local file name, leaves
  // chosen empty.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    GText path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (path) chosen = path.get();
  }
  g_object_unref(dialog);
  return chosen;
}

// A chooser set through choose_downloads_with replaces the dialog. No path, or one GLib cannot
// turn into a file URI, cancels the download; TRUE marks the destination as decided either way.
static gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer state_pointer) {
  auto* state = static_cast<GtkPlatform::State*>(state_pointer);
  std::string name = suggested ? suggested : "page.html";
  std::optional<std::string> path = state->choose_download ? state->choose_download(name) : ask_where_to_save(name);
  GText uri(path ? g_filename_to_uri(path->c_str(), nullptr, nullptr) : nullptr);
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

// Quits the main loop once no window is alive; running keeps gtk_main_quit from being called
// outside gtk_main.
void GtkPlatform::State::window_closed() {
  for (const auto& window : windows) {
    if (window->alive()) return;
  }
  if (running) gtk_main_quit();
}

GtkPlatform::GtkPlatform(std::unique_ptr<State> state) : state_(std::move(state)) {}

GtkPlatform::~GtkPlatform() = default;

std::unique_ptr<GtkPlatform> GtkPlatform::open(GtkSettings settings) {
  // Returns null when GTK cannot initialize, such as when no display is available.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  auto state = std::make_unique<State>();
  state->settings = std::move(settings);
  WebKitWebsiteDataManager* data = nullptr;
  // With a data folder, web storage lives in its web subfolder and the cache in cache_folder, or
  // in web/cache when cache_folder is absent. Without a data folder, a default web context is
  // used.
  if (state->settings.data_folder) {
    std::string web_data = (*state->settings.data_folder / "web").string();
    std::string web_cache = state->settings.cache_folder ? state->settings.cache_folder->string() : web_data + "/cache";
    data = webkit_website_data_manager_new("base-data-directory", web_data.c_str(),
                                           "base-cache-directory", web_cache.c_str(), nullptr);
  }
  state->context = data ? webkit_web_context_new_with_website_data_manager(data) : webkit_web_context_new();
  if (data) g_object_unref(data);
  // The page follows the desktop's interface language (navigator.language).
  std::vector<std::string> languages;
  for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
    std::string tag(*name);
    // The C and POSIX locales and names with a codeset or modifier are skipped, and underscores
    // become hyphens: fr_FR gives fr-FR, while fr_FR.UTF-8 is dropped.
    if (tag == "C" || tag == "POSIX" || tag.find_first_of(".@") != std::string::npos) continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    languages.push_back(tag);
  }
  // tags points into languages and ends with a null entry; both vectors live until the call
  // returns.
  std::vector<const char*> tags;
  for (const std::string& tag : languages) tags.push_back(tag.c_str());
  tags.push_back(nullptr);
  if (!languages.empty()) webkit_web_context_set_preferred_languages(state->context, tags.data());
  // Every request on the page scheme goes to State::serve; state.get() stays valid because the
  // GtkPlatform built below owns the State.
  webkit_web_context_register_uri_scheme(
      state->context, std::string(page_scheme).c_str(),
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<State*>(self)->serve(request); },
      state.get(), nullptr);
  // Each download gets the destination handler with the same State.
  g_signal_connect(state->context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer state_pointer) {
                     g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), state_pointer);
                   }),
                   state.get());
  state->content = webkit_user_content_manager_new();
  return std::unique_ptr<GtkPlatform>(new GtkPlatform(std::move(state)));
}

void GtkPlatform::configure(WebViewSetup setup) {
  state_->command = std::move(setup.command);
  // Two scripts are injected at document start into top frames of the program's own pages only:
  // the WebKit page script first, then the host's initialization script.
  for (const char* source : {webkit_page_script, setup.initialization_script.c_str()}) {
    WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                      own_pages, nullptr);
    webkit_user_content_manager_add_script(state_->content, script);
    webkit_user_script_unref(script);
  }
  // Pages post to the message handler named zel and await a reply. The reply is the command
  // callback's string, or an error object when no command was configured.
  webkit_user_content_manager_register_script_message_handler_with_reply(state_->content, "zel", nullptr);
  g_signal_connect(state_->content, "script-message-with-reply-received::zel",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) -> gboolean {
                     auto* state = static_cast<State*>(self);
                     GText request(jsc_value_to_string(value));
                     std::string answer = state->command ? state->command(request.get()) : R"({"error":"no bridge"})";
                     JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), answer.c_str());
                     webkit_script_message_reply_return_value(reply, result);
                     g_object_unref(result);
                     return TRUE;
                   }),
                   state_.get());
}

Window* GtkPlatform::create_window(const WindowDescription& description, WindowHandlers handlers,
                                   std::string& error) {
  // Labels must be unique among live windows, so a destroyed window's label may be reused.
  if (find_window(description.label) != nullptr) {
    error = "a window labelled " + description.label + " exists";
    return nullptr;
  }
  // The list owns each window, and the returned pointer refers to the list's element.
  state_->windows.push_back(std::make_unique<GtkWindowImpl>(*state_, description, std::move(handlers)));
  return state_->windows.back().get();
}

Window* GtkPlatform::find_window(std::string_view label) {
  for (const auto& window : state_->windows) {
    if (window->alive() && window->label() == label) return window.get();
  }
  return nullptr;
}

WebKitWebView* GtkPlatform::web_view(std::string_view label) {
  // Every window in the list was created by create_window as a GtkWindowImpl, which this cast
  // relies on.
  auto* window = static_cast<GtkWindowImpl*>(find_window(label));
  return window ? window->view() : nullptr;
}

void GtkPlatform::choose_downloads_with(DownloadChooser chooser) {
  state_->choose_download = std::move(chooser);
}

void GtkPlatform::observe_loads(std::function<void(const std::string&)> observer) {
  state_->load_observer = std::move(observer);
}

std::vector<Rect> GtkPlatform::monitor_work_areas() const {
  std::vector<Rect> areas;
  GdkDisplay* display = gdk_display_get_default();
  // Without a default display, the list is empty.
  for (int i = 0; display != nullptr && i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
    areas.push_back(Rect{area.x, area.y, area.width, area.height});
  }
  return areas;
}

// Returns nullopt when the desktop launched a handler for the URL; otherwise returns GLib's error
// message or "no handler".
std::optional<std::string> GtkPlatform::open_external(std::string_view url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) return std::nullopt;
  std::string message = error ? error->message : "no handler";
  if (error) g_error_free(error);
  return message;
}

// The task is queued as a one-shot idle callback on the main loop, and the unique_ptr deletes the
// heap copy right after it runs.
void GtkPlatform::post(std::function<void()> task) {
  g_idle_add(
      [](gpointer p) -> gboolean {
        std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(p));
        (*run)();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)));
}

int GtkPlatform::run(std::function<bool()> setup) {
  // The desktop's end-of-session signal is a close request to every window.
  auto close_all = +[](gpointer self) -> gboolean {
    for (const auto& window : static_cast<State*>(self)->windows) {
      if (window->alive()) gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(window->view()))));
    }
    // G_SOURCE_CONTINUE keeps the signal watch installed, so a later signal closes the remaining
    // windows again.
    return G_SOURCE_CONTINUE;
  };
  g_unix_signal_add(SIGTERM, close_all, state_.get());
  g_unix_signal_add(SIGINT, close_all, state_.get());
  bool failed = false;
  // setup runs as the loop's first task, inside gtk_main; a false result ends the loop and makes
  // run return 1.
  post([&] {
    if (!setup()) {
      failed = true;
      gtk_main_quit();
    }
  });
  // running is true only while gtk_main runs, which window_closed checks before quitting.
  state_->running = true;
  gtk_main();
  state_->running = false;
  return failed ? 1 : 0;
}

void GtkPlatform::fatal(std::string_view message) {
  // The message also goes to standard error, and a modal error dialog without a parent then waits
  // to be closed; "%s" keeps any % in the message from being read as a format.
  std::cerr << message << std::endl;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                                             "%s", std::string(message).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(product_name).c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace pw::shell::platform
