// Command-line arguments to launch files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pw/shell/shell.hpp"

namespace pw::shell {
namespace {

namespace fs = std::filesystem;

// Builds a folder under the temporary directory named after the process, with files, a subfolder,
// a symlink and a name that is not UTF-8.
TEST(LaunchFiles, KeepsExistingFilesCanonicalInOrderWithDuplicates) {
  fs::path root = fs::temp_directory_path() / ("pw-launch-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "folder");
  std::ofstream(root / "a.md") << "# A";
  std::ofstream(root / "b.md") << "# B";
  const std::string odd_name = "caf\xe9.md";  // Latin-1, not UTF-8
  std::ofstream(root / odd_name) << "# C";
  fs::create_symlink(root / "b.md", root / "link.md");

  fs::path previous = fs::current_path();
  // Working from the subfolder makes "../b.md" resolve to root/b.md.
  fs::current_path(root / "folder");
  std::vector<std::string> list = collect_launch_list({
      (root / "a.md").string(), "../b.md", (root / "missing.md").string(), (root / "folder").string(),
      "", (root / "link.md").string(), (root / odd_name).string(), (root / "a.md").string()});
  fs::current_path(previous);

  fs::path real = fs::canonical(root);
  // Missing paths, the folder and the empty argument are dropped; the symlink becomes b.md; order
  // and duplicates are kept; paths are compared under the canonical root because the temporary
  // directory may itself be a link.
  EXPECT_EQ(list, (std::vector<std::string>{(real / "a.md").string(), (real / "b.md").string(),
                                            (real / "b.md").string(), (real / odd_name).string(),
                                            (real / "a.md").string()}));
  EXPECT_TRUE(collect_launch_list({(root / "folder").string(), (root / "nope").string()}).empty());
  fs::remove_all(root);
}

TEST(LaunchFiles, DeliveredOnceToTheMainWindow) {
  LaunchDelivery delivery({"/x/a.md", "/x/b.md"});
  EXPECT_FALSE(delivery.take("doc-0"));
  // Only the "main" label receives the files, only on its first take; an empty list gives nothing
  // even to "main".
  auto files = delivery.take("main");
  ASSERT_TRUE(files);
  EXPECT_EQ(files->size(), 2u);
  EXPECT_FALSE(delivery.take("main"));
  EXPECT_FALSE(LaunchDelivery({}).take("main"));
}

}  // namespace
}  // namespace pw::shell
