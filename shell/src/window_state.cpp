/*
 * Saves and restores the window placement as a two-line text file: the header line, then x, y,
 * width, height and a 0 or 1 maximized flag separated by single spaces. Reading takes at most 4096
 * bytes and parses only the first two lines; writing goes through a temporary file named after the
 * process and renamed over the target. fit_to_monitors clamps a restored size to the monitors and
 * keeps the placement only when it overlaps some work area enough to be usable.
 */
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include "pw/shell/shell.hpp"

namespace pw::shell {
namespace {

// A line of the text without its line feed (and carriage return); advances rest past it.
std::string_view take_line(std::string_view& rest) {
  std::size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Decimal with an optional sign ('-' only when negative values are allowed), in T's range.
template <typename T>
std::optional<T> parse_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    if (negative && !std::numeric_limits<T>::is_signed) return std::nullopt;
    text.remove_prefix(1);
  }
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t magnitude = 0;
  for (char c : text) {
    magnitude = magnitude * 10 + (c - '0');
    // Stopping past 2^33 keeps the accumulation from overflowing while staying above every 32-bit
    // limit, so the range check still rejects; "9999999999" stops here at its tenth digit.
    if (magnitude > std::int64_t{1} << 33) return std::nullopt;
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<T>::min() || value > std::int64_t{std::numeric_limits<T>::max()}) {
    return std::nullopt;
  }
  return static_cast<T>(value);
}

}  // namespace

std::string format_window_state(const Placement& p) {
  std::ostringstream out;
  out << window_state_header << '\n'
      << p.x << ' ' << p.y << ' ' << p.width << ' ' << p.height << ' ' << (p.maximized ? 1 : 0)
      << '\n';
  return out.str();
}

std::optional<Placement> parse_window_state(std::string_view text) {
  if (take_line(text) != window_state_header) return std::nullopt;
  std::string_view line = take_line(text);
  std::vector<std::string_view> parts;
  // Splits on each single space, so two spaces in a row leave an empty part that parse_number
  // rejects.
  for (std::size_t start = 0;;) {
    std::size_t space = line.find(' ', start);
    parts.push_back(line.substr(start, space == std::string_view::npos ? space : space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  if (parts.size() != 5) return std::nullopt;
  auto x = parse_number<std::int32_t>(parts[0]);
  auto y = parse_number<std::int32_t>(parts[1]);
  auto width = parse_number<std::uint32_t>(parts[2]);
  auto height = parse_number<std::uint32_t>(parts[3]);
  // A zero width or height is refused, so a restored window always has an area.
  if (!x || !y || !width || !height || *width == 0 || *height == 0) return std::nullopt;
  // The flag must be exactly "0" or "1"; "01" or "true" fail.
  if (parts[4] != "0" && parts[4] != "1") return std::nullopt;
  return Placement{*x, *y, *width, *height, parts[4] == "1"};
}

std::optional<Placement> fit_to_monitors(Placement p, const std::vector<Rect>& work_areas) {
  if (work_areas.empty()) return std::nullopt;
  std::int64_t max_width = 0;
  std::int64_t max_height = 0;
  for (const Rect& area : work_areas) {
    max_width = std::max(max_width, area.width);
    max_height = std::max(max_height, area.height);
  }
  // Width and height are clamped separately, to the widest and to the tallest area, which may be
  // different monitors; the position is never moved.
  p.width = static_cast<std::uint32_t>(std::min<std::int64_t>(p.width, max_width));
  p.height = static_cast<std::uint32_t>(std::min<std::int64_t>(p.height, max_height));
  for (const Rect& area : work_areas) {
    std::int64_t across = std::min<std::int64_t>(p.x + std::int64_t{p.width}, area.x + area.width) -
                          std::max<std::int64_t>(area.x, p.x);
    std::int64_t down = std::min<std::int64_t>(p.y + std::int64_t{p.height}, area.y + area.height) -
                        std::max<std::int64_t>(area.y, p.y);
    // Needs at least 64 pixels of overlap both ways with one area; x 1900 and width 800 on an area
    // from 0 to 1920 overlaps only 20 across, so that area does not count.
    if (across > 63 && down > 63) return p;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> data_folder(const char* xdg_data_home, const char* home) {
  // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    return std::filesystem::path(xdg_data_home) / application_id;
  }
  // A relative HOME is ignored too, giving no folder at all.
  if (home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / application_id;
  }
  return std::nullopt;
}

std::optional<Placement> read_window_state(const std::filesystem::path& folder) {
  std::ifstream in(folder / window_state_file, std::ios::binary);
  if (!in) return std::nullopt;
  // The file is two short lines; anything much longer is not ours.
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Keeps only the bytes actually read, so a short file is not padded with zeros.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return parse_window_state(text);
}

std::optional<std::string> write_window_state(const std::filesystem::path& folder,
                                              const Placement& placement) {
  std::error_code error;
  // A failure here is not reported itself; opening the temporary file then fails and that error is
  // returned.
  std::filesystem::create_directories(folder, error);
  std::filesystem::path target = folder / window_state_file;
  // The process id in the name keeps two running instances from writing the same temporary file.
  std::filesystem::path temporary = folder / (std::string(window_state_file) + ".tmp-" + std::to_string(::getpid()));
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << format_window_state(placement);
    // Flushing before the check makes a write error still held in the buffer show up in the stream
    // state.
    out.flush();
    if (!out) {
      std::filesystem::remove(temporary, error);
      return "cannot write " + temporary.string();
    }
  }
  // The stream is closed by the block above before this; renaming within one folder replaces the
  // old file in one step, so a reader sees the old or the new state.
  std::filesystem::rename(temporary, target, error);
  if (error) {
    // The message is built first because the cleanup below reuses error.
    std::string message = "cannot replace " + target.string() + ": " + error.message();
    std::filesystem::remove(temporary, error);
    return message;
  }
  return std::nullopt;
}

}  // namespace pw::shell
