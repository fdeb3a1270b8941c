// zel-pagewright with a test probe: the real host, plus commands read line by line from
// standard input, each answered with one line on standard output. Every finished page load
// prints "loaded LABEL".
//   eval JS        runs JS (a function body; may await) in the main page: "result JSON"
//   window         the main window's position and sizes: "window JSON"
//   menu           the window menu's items: "menu JSON"; "choose N" activates item N
//   reload         reloads the main page
//   move X Y W H   moves and resizes the main window
//   screenshot F   saves the main page as PNG file F: "saved F"
//   save-to DIR    downloads go to DIR without a dialog
//   close          asks the main window to close, as the desktop does
//   close-window L asks window L to close: "closing L TITLE" 
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "program.hpp"

namespace {

using pw::shell::platform::GtkPlatform;

GtkPlatform* probed = nullptr;

void say(const std::string& line) { std::cout << line << std::endl; }

GtkWindow* main_window() {
  WebKitWebView* view = probed->web_view("main");
  return view ? GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))) : nullptr;
}

void evaluated(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    say(std::string("error ") + (error ? error->message : "unknown"));
    if (error) g_error_free(error);
    return;
  }
  char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
  say(std::string("result ") + (json ? json : "null"));
  g_free(json);
  g_object_unref(value);
}

void snapshot_taken(GObject* view, GAsyncResult* result, gpointer file_pointer) {
  std::unique_ptr<std::string> file(static_cast<std::string*>(file_pointer));
  cairo_surface_t* shot = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  bool saved = shot != nullptr && cairo_surface_write_to_png(shot, file->c_str()) == CAIRO_STATUS_SUCCESS;
  if (shot) cairo_surface_destroy(shot);
  say(saved ? "saved " + *file : "error screenshot");
}

GList* menu_entries() {
  GtkWindow* window = main_window();
  if (window == nullptr) return nullptr;
  GtkWidget* header = gtk_window_get_titlebar(window);
  GList* children = gtk_container_get_children(GTK_CONTAINER(header));
  GList* entries = nullptr;
  for (GList* c = children; c != nullptr; c = c->next) {
    if (GTK_IS_MENU_BUTTON(c->data)) {
      GtkMenu* menu = gtk_menu_button_get_popup(GTK_MENU_BUTTON(c->data));
      entries = gtk_container_get_children(GTK_CONTAINER(menu));
    }
  }
  g_list_free(children);
  return entries;
}

void command(const std::string& line) {
  std::string name = line.substr(0, line.find(' '));
  std::string argument = line.size() > name.size() ? line.substr(name.size() + 1) : "";
  WebKitWebView* view = probed->web_view("main");
  if (view == nullptr) {
    say("error no main window");
  } else if (name == "eval") {
    webkit_web_view_call_async_javascript_function(view, argument.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   evaluated, nullptr);
  } else if (name == "window") {
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(main_window(), &x, &y);
    gtk_window_get_size(main_window(), &width, &height);
    GtkAllocation view_size;
    gtk_widget_get_allocation(GTK_WIDGET(view), &view_size);
    say("window " + nlohmann::json{{"x", x}, {"y", y}, {"width", width}, {"height", height},
                                    {"viewWidth", view_size.width}, {"viewHeight", view_size.height},
                                    {"title", gtk_window_get_title(main_window())}}.dump());
  } else if (name == "menu" || name == "choose") {
    GList* entries = menu_entries();
    nlohmann::json items = nlohmann::json::array();
    int index = 0;
    for (GList* e = entries; e != nullptr; e = e->next, ++index) {
      if (name == "choose" && std::to_string(index) == argument) gtk_menu_item_activate(GTK_MENU_ITEM(e->data));
      bool checkable = GTK_IS_CHECK_MENU_ITEM(e->data);
      items.push_back({{"text", gtk_menu_item_get_label(GTK_MENU_ITEM(e->data))},
                       {"checked", checkable && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(e->data))}});
    }
    g_list_free(entries);
    say("menu " + items.dump());
  } else if (name == "move") {
    int x = 0, y = 0, width = 0, height = 0;
    if (std::sscanf(argument.c_str(), "%d %d %d %d", &x, &y, &width, &height) == 4) {
      gtk_window_move(main_window(), x, y);
      gtk_window_resize(main_window(), width, height);
      say("moved");
    } else {
      say("error move X Y W H");
    }
  } else if (name == "reload") {
    webkit_web_view_reload(view);
  } else if (name == "screenshot") {
    // The web view's own snapshot: a capture of the X screen can lag behind its frames.
    webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 snapshot_taken, new std::string(argument));
  } else if (name == "save-to") {
    probed->choose_downloads_with([argument](const std::string& suggested) {
      return std::optional<std::string>(argument + "/" + suggested);
    });
    say("saving to " + argument);
  } else if (name == "close") {
    gtk_window_close(main_window());
  } else if (name == "close-window") {
    WebKitWebView* other = probed->web_view(argument);
    if (other == nullptr) {
      say("error no window " + argument);
    } else {
      GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(other)));
      say("closing " + argument + " " + gtk_window_get_title(window));
      gtk_window_close(window);
    }
  } else {
    say("error unknown command " + name);
  }
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer) {
  char* text = nullptr;
  gsize length = 0;
  GIOStatus status = g_io_channel_read_line(channel, &text, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) return G_SOURCE_REMOVE;
  if (text != nullptr) {
    std::string line(text);
    g_free(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) command(line);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  return pw::shell::run_program(argc, argv, [](GtkPlatform& platform) {
    probed = &platform;
    platform.observe_loads([](const std::string& label) { say("loaded " + label); });
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, nullptr);
  });
}
