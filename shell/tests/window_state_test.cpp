// The window-state file and where a saved placement may go.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pw/shell/shell.hpp"

namespace pw::shell {
namespace {

// The format is a header line, then x, y, width and height, then maximized as 0 or 1. Parsing
// accepts CRLF, a leading + or -0 and lines after the second. x spans the full int range and width
// reaches 4294967295, so sizes are unsigned 32-bit.
TEST(WindowState, FormatsAndReadsBack) {
  Placement p{-1200, 100, 900, 700, true};
  EXPECT_EQ(format_window_state(p), "zel-window-state/1\n-1200 100 900 700 1\n");
  EXPECT_EQ(parse_window_state(format_window_state(p)), p);
  EXPECT_EQ(parse_window_state("zel-window-state/1\r\n120 80 1100 780 0\r\n"), (Placement{120, 80, 1100, 780, false}));
  EXPECT_EQ(parse_window_state("zel-window-state/1\n+5 -0 +7 8 0"), (Placement{5, 0, 7, 8, false}));
  EXPECT_EQ(parse_window_state("zel-window-state/1\n1 2 3 4 0\nextra line\n"), (Placement{1, 2, 3, 4, false}));
  EXPECT_EQ(parse_window_state("zel-window-state/1\n-2147483648 2147483647 4294967295 1 0\n"),
            (Placement{-2147483647 - 1, 2147483647, 4294967295u, 1, false}));
}

// Any deviation means no placement: header case or version, leading or doubled or trailing spaces,
// a tab separator, four or six fields, a zero or negative size, maximized other than exactly 0 or
// 1, a sign without digits, a trailing letter, x of 2147483648, width of 4294967296 or more, and
// binary data.
TEST(WindowState, EveryMalformedFileMeansDefaults) {
  for (const char* text : {
           "", "zel-window-state/1\n", "ZEL-WINDOW-STATE/1\n1 2 3 4 0\n", "zel-window-state/2\n1 2 3 4 0\n",
           " zel-window-state/1\n1 2 3 4 0\n", "zel-window-state/1\n1 2 3 4\n", "zel-window-state/1\n1 2 3 4 0 0\n",
           "zel-window-state/1\n1  2 3 4 0\n", "zel-window-state/1\n 1 2 3 4 0\n", "zel-window-state/1\n1 2 3 4 0 \n",
           "zel-window-state/1\n1 2 0 4 0\n", "zel-window-state/1\n1 2 3 0 0\n", "zel-window-state/1\n1 2 -3 4 0\n",
           "zel-window-state/1\n1 2 3 4 true\n", "zel-window-state/1\n1 2 3 4 01\n", "zel-window-state/1\n1 2 3 4 2\n",
           "zel-window-state/1\n- 2 3 4 0\n", "zel-window-state/1\n1x 2 3 4 0\n", "zel-window-state/1\n2147483648 2 3 4 0\n",
           "zel-window-state/1\n1 2 4294967296 4 0\n", "zel-window-state/1\n1 2 99999999999999999999 4 0\n",
           "zel-window-state/1\t1 2 3 4 0\n", "\x89PNG\r\n\x1a\n"}) {
    EXPECT_FALSE(parse_window_state(text)) << text;
  }
}

TEST(WindowState, FitsOnlyWhereAMonitorTakesIt) {
  // One monitor lies left of the origin with negative x, the other to its right; both are 1920 by
  // 1040.
  std::vector<Rect> two{{-1920, 0, 1920, 1040}, {0, 0, 1920, 1040}};
  // A monitor to the left takes a rectangle overlapping it enough.
  EXPECT_EQ(fit_to_monitors({-1200, 100, 900, 700, false}, two), (Placement{-1200, 100, 900, 700, false}));
  // With only the right monitor, the same rectangle lies fully off-screen, so no placement comes
  // back.
  EXPECT_FALSE(fit_to_monitors({-1200, 100, 900, 700, false}, {{0, 0, 1920, 1040}}));
  // Clamped to the largest work area.
  EXPECT_EQ(fit_to_monitors({0, 0, 5000, 3000, true}, two), (Placement{0, 0, 1920, 1040, true}));
  // 63 pixels of overlap either way is too little; 64 is enough.
  std::vector<Rect> one{{0, 0, 1920, 1040}};
  EXPECT_FALSE(fit_to_monitors({1920 - 63, 10, 800, 600, false}, one));
  EXPECT_TRUE(fit_to_monitors({1920 - 64, 10, 800, 600, false}, one));
  EXPECT_FALSE(fit_to_monitors({10, -600 + 63, 800, 600, false}, one));
  EXPECT_TRUE(fit_to_monitors({10, -600 + 64, 800, 600, false}, one));
  // An empty monitor list never accepts a placement.
  EXPECT_FALSE(fit_to_monitors({0, 0, 800, 600, false}, {}));
  // Far corners do not overflow.
  EXPECT_FALSE(fit_to_monitors({2147483647, 2147483647, 4294967295u, 4294967295u, false}, one));
}

// Reading a missing folder gives nothing. A successful write returns a falsy result and creates
// the nested folder; a second write replaces the file, leaves exactly one entry behind, and reads
// back.
TEST(WindowState, WritesAtomicallyAndReadsTheFolder) {
  namespace fs = std::filesystem;
  // The process id in the name keeps concurrent runs of this binary apart.
  fs::path folder = fs::temp_directory_path() / ("pw-state-" + std::to_string(::getpid())) / "deep";
  fs::remove_all(folder.parent_path());
  EXPECT_FALSE(read_window_state(folder));
  ASSERT_FALSE(write_window_state(folder, {10, 20, 800, 600, false}));
  ASSERT_FALSE(write_window_state(folder, {30, 40, 700, 500, true}));
  EXPECT_EQ(read_window_state(folder), (Placement{30, 40, 700, 500, true}));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  std::ofstream(folder / "file") << "x";
  // Writing below a path that is a regular file must return a truthy error.
  EXPECT_TRUE(write_window_state(folder / "file", {1, 2, 3, 4, false}));
  fs::remove_all(folder.parent_path());
}

// An absolute first argument is the base. A relative or null one falls back to .local/share under
// the second argument, and with neither usable there is no folder.
TEST(WindowState, DataFolderFollowsTheBaseDirectoryRules) {
  EXPECT_EQ(data_folder("/x/data", "/home/u"), std::filesystem::path("/x/data/com.tovimar.pagewright"));
  EXPECT_EQ(data_folder("relative", "/home/u"), std::filesystem::path("/home/u/.local/share/com.tovimar.pagewright"));
  EXPECT_EQ(data_folder(nullptr, "/home/u"), std::filesystem::path("/home/u/.local/share/com.tovimar.pagewright"));
  EXPECT_FALSE(data_folder(nullptr, nullptr));
  EXPECT_FALSE(data_folder("", ""));
}

}  // namespace
}  // namespace pw::shell
