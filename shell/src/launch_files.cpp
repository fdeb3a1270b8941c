/*
 * Builds the list of files named on the command line and hands it out once to the main window.
 * collect_launch_list keeps only non-empty arguments that name regular files, in canonical form
 * when that can be computed. LaunchDelivery holds the list until take is called with the main
 * label.
 */
#include <system_error>

#include "pw/shell/shell.hpp"

namespace pw::shell {

std::vector<std::string> collect_launch_list(const std::vector<std::string>& arguments) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    std::error_code error;
    // An error from the file check counts as not a regular file and drops the argument.
    if (argument.empty() || !fs::is_regular_file(fs::path(argument), error)) continue;
    fs::path canonical = fs::canonical(fs::path(argument), error);
    files.push_back(error ? argument : canonical.string());
  }
  return files;
}

LaunchDelivery::LaunchDelivery(std::vector<std::string> files) {
  if (!files.empty()) files_ = std::move(files);
}

std::optional<std::vector<std::string>> LaunchDelivery::take(std::string_view window_label) {
  if (window_label != "main" || !files_) return std::nullopt;
  auto files = std::move(files_);
  files_.reset();
  return files;
}

}  // namespace pw::shell
