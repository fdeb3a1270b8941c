// The host's start-up order and window handlers against the fake platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_platform.hpp"
#include "host.hpp"

namespace pw::shell {
namespace {

using testing::FakePlatform;
namespace fs = std::filesystem;

// A scratch folder for one test, named from the run's random seed and the test's name so that
// different tests never share a folder.
class TempFolder {
 public:
  TempFolder() {
    path = fs::temp_directory_path() / ("pw-shell-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers from an earlier run with the same seed and name are cleared before the folder is
    // created.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ignored;
    // Owner permissions are restored first so that the folder can still be removed. The error_code
    // overloads keep the destructor from throwing.
    fs::permissions(path, fs::perms::owner_all, ignored);
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// Binary mode writes the text unchanged.
void write(const fs::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The log fixes the start-up order: configure and run come first, then the main window is created,
// given the saved placement and maximized before it is shown, and only then get the close handler
// and the menu.
TEST(Startup, SetsUpInOrderAndRestoresTheSavedPlacement) {
  TempFolder data;
  write(data.path / "window-state.txt", "zel-window-state/1\n120 80 1000 700 1\n");
  FakePlatform platform;
  UnavailableUpdates updates;
  HostSettings settings;
  settings.data_folder = data.path;
  ASSERT_EQ(run_host(platform, settings, updates), 0);
  EXPECT_EQ(platform.log, (std::vector<std::string>{"configure", "run", "create main", "place main",
                                                     "maximize main", "show main", "close handler main",
                                                     "menu main"}));
  auto* main = platform.window("main");
  // The description keeps the default 1100 by 780, while current holds the restored placement.
  EXPECT_EQ(main->description.width, 1100);
  EXPECT_EQ(main->description.height, 780);
  EXPECT_EQ(main->description.min_width, 480);
  EXPECT_EQ(main->description.min_height, 360);
  EXPECT_EQ(main->description.title, "Pagewright");
  EXPECT_EQ(main->description.url, "zel://localhost/index.html");
  // The trailing 1 in the state file becomes maximized true.
  EXPECT_EQ(main->current, (Placement{120, 80, 1000, 700, true}));
  EXPECT_TRUE(platform.fatal_messages.empty());
  // The injected script starts by defining a frozen __zelNativeInfo on globalThis with native true
  // and platform linux.
  EXPECT_TRUE(platform.setup.initialization_script.starts_with(
      R"(Object.defineProperty(globalThis,'__zelNativeInfo',{value:Object.freeze({"native":true,"platform":"linux",)"));
}

// Closing creates the missing nested data folder and writes the placement. The negative x -40
// survives, and maximized false is written as 0.
TEST(Startup, ClosingSavesThePlacementAndAnUnwritableFolderOnlyReports) {
  TempFolder data;
  FakePlatform platform;
  UnavailableUpdates updates;
  HostSettings settings;
  settings.data_folder = data.path / "new" / "folder";
  ASSERT_EQ(run_host(platform, settings, updates), 0);
  auto* main = platform.window("main");
  main->current = Placement{-40, 10, 900, 600, false};
  main->request_close();
  std::ifstream saved(*settings.data_folder / "window-state.txt");
  std::string text((std::istreambuf_iterator<char>(saved)), {});
  EXPECT_EQ(text, "zel-window-state/1\n-40 10 900 600 0\n");

  // A file where the folder should be: the program starts, and closing only reports.
  write(data.path / "blocked", "");
  FakePlatform second;
  settings.data_folder = data.path / "blocked";
  ASSERT_EQ(run_host(second, settings, updates), 0);
  second.window("main")->current = Placement{0, 0, 800, 600, false};
  ::testing::internal::CaptureStderr();
  second.window("main")->request_close();
  // A failed save is only reported on standard error with this prefix, and the host had already
  // returned 0.
  EXPECT_TRUE(::testing::internal::GetCapturedStderr().starts_with(
      "zel-native-shell: the window state was not saved: "));
}

// Without a data folder the log has no place, maximize or close-handler steps: nothing is
// restored, and closing has nothing to save.
TEST(Startup, WithoutADataFolderNothingIsRestoredOrSaved) {
  FakePlatform platform;
  UnavailableUpdates updates;
  ASSERT_EQ(run_host(platform, HostSettings{}, updates), 0);
  EXPECT_EQ(platform.log, (std::vector<std::string>{"configure", "run", "create main", "show main", "menu main"}));
}

// A refused main window gives exit status 1 and one fatal message that names the platform's cause.
TEST(Startup, FailuresStopWithTheFatalMessage) {
  UnavailableUpdates updates;
  FakePlatform no_window;
  no_window.refuse_windows = true;
  EXPECT_EQ(run_host(no_window, HostSettings{}, updates), 1);
  EXPECT_EQ(no_window.fatal_messages,
            std::vector<std::string>{"Pagewright failed to start: the main window was not created: no window today"});

  FakePlatform bad_info;
  HostSettings settings;
  // A channel containing a double quote is rejected as a host description value before anything is
  // configured, so the log stays empty.
  settings.native.channel = "site\"";
  EXPECT_EQ(run_host(bad_info, settings, updates), 1);
  EXPECT_EQ(bad_info.fatal_messages,
            std::vector<std::string>{R"(zel-native-shell: unexpected host description value "site\"")"});
  EXPECT_TRUE(bad_info.log.empty());
}

// Existing files are forwarded in argument order and missing.md is dropped. Only the first
// finished load delivers them; the second, standing for a reload, adds no launch.
TEST(Startup, LaunchFilesGoOnceToTheMainPage) {
  TempFolder files;
  write(files.path / "a.md", "# A");
  write(files.path / "b.md", "# B");
  FakePlatform platform;
  UnavailableUpdates updates;
  HostSettings settings;
  settings.arguments = {(files.path / "a.md").string(), (files.path / "missing.md").string(),
                        (files.path / "b.md").string()};
  ASSERT_EQ(run_host(platform, settings, updates), 0);
  auto* main = platform.window("main");
  main->handlers.load_finished();
  main->handlers.load_finished();  // a reload
  ASSERT_EQ(main->launches.size(), 1u);
  EXPECT_EQ(main->launches[0],
            (std::vector<std::string>{(files.path / "a.md").string(), (files.path / "b.md").string()}));
}

// navigation returns true to let the view load own pages and data URLs. External URLs return false
// and go to the platform opener in order, while file URLs return false and open nothing.
TEST(Startup, LinksAndNewWindows) {
  FakePlatform platform;
  UnavailableUpdates updates;
  ASSERT_EQ(run_host(platform, HostSettings{}, updates), 0);
  auto& handlers = platform.window("main")->handlers;
  EXPECT_TRUE(handlers.navigation("zel://localhost/help/en.html"));
  EXPECT_TRUE(handlers.navigation("data:text/plain,hi"));
  EXPECT_FALSE(handlers.navigation("https://example.org/a"));
  EXPECT_FALSE(handlers.navigation("mailto:someone@example.org"));
  EXPECT_FALSE(handlers.navigation("file:///etc/passwd"));
  EXPECT_EQ(platform.opened, (std::vector<std::string>{"https://example.org/a", "mailto:someone@example.org"}));

  // New-window requests run only through queued tasks. After run_tasks, own pages get doc-0 and
  // doc-1 at the default width, shown and without a menu. The data URL makes no window and the
  // https URL goes to the opener, which leaves three windows with main.
  handlers.new_window("zel://localhost/help/en.html");
  handlers.new_window("data:text/html,x");
  handlers.new_window("zel://localhost/help/fr.html");
  handlers.new_window("https://example.org/b");
  platform.run_tasks();
  ASSERT_NE(platform.window("doc-0"), nullptr);
  EXPECT_EQ(platform.window("doc-0")->description.url, "zel://localhost/help/en.html");
  EXPECT_EQ(platform.window("doc-0")->description.width, 1100);
  EXPECT_TRUE(platform.window("doc-0")->shown);
  EXPECT_TRUE(platform.window("doc-0")->menu.empty());
  EXPECT_EQ(platform.window("doc-1")->description.url, "zel://localhost/help/fr.html");
  EXPECT_EQ(platform.windows.size(), 3u);
  EXPECT_EQ(platform.opened.back(), "https://example.org/b");
  // Extra windows follow the same rules and get no launch files.
  platform.window("doc-0")->handlers.load_finished();
  EXPECT_TRUE(platform.window("doc-0")->launches.empty());
}

// With french set, both menu labels are French, and the second item starts checkable and checked.
TEST(Startup, WindowMenuInTheInterfaceLanguageTogglesAutomaticChecks) {
  FakePlatform platform;
  UnavailableUpdates updates;
  HostSettings settings;
  settings.french = true;
  ASSERT_EQ(run_host(platform, settings, updates), 0);
  auto& menu = platform.window("main")->menu;
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].text, "Rechercher les mises à jour…");
  EXPECT_EQ(menu[1].text, "Rechercher automatiquement les mises à jour");
  EXPECT_TRUE(menu[1].checkable);
  EXPECT_TRUE(menu[1].checked);
  // chosen flips automatic checks on the updates object and returns the new state: false first,
  // then true again.
  EXPECT_FALSE(menu[1].chosen());
  EXPECT_FALSE(updates.automatic_checks());
  EXPECT_TRUE(menu[1].chosen());
  // Commands arrive as JSON with a cmd field. The update check answers through UnavailableUpdates,
  // an unknown cmd is named in its error, and text that is not JSON is reported as malformed.
  EXPECT_EQ(platform.setup.command(R"({"cmd":"zel_check_update","args":{}})"),
            R"({"outcome":"unavailable","version":null})");
  EXPECT_EQ(platform.setup.command(R"({"cmd":"rm -rf"})"), R"({"error":"unknown command rm -rf"})");
  EXPECT_EQ(platform.setup.command("not json"), R"({"error":"malformed command"})");
}

// The first non-null, non-empty argument decides, and only by its first colon-separated entry,
// whose language must be exactly fr. So "fr_CA:en" wins over a later en_US, "en_GB:fr" loses
// despite a later fr_FR, "" is skipped, "fry_XX" is not French, and all null means not French.
TEST(Startup, InterfaceLanguage) {
  EXPECT_TRUE(interface_is_french("fr_CA:en", nullptr, nullptr, "en_US.UTF-8"));
  EXPECT_TRUE(interface_is_french(nullptr, "fr_FR.UTF-8", nullptr, nullptr));
  EXPECT_TRUE(interface_is_french("", nullptr, nullptr, "fr"));
  EXPECT_FALSE(interface_is_french(nullptr, nullptr, nullptr, "fry_XX"));
  EXPECT_FALSE(interface_is_french("en_GB:fr", nullptr, nullptr, "fr_FR"));
  EXPECT_FALSE(interface_is_french(nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace pw::shell
