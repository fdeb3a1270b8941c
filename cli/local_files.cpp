#include "local_files.h"

#include "io.h"

namespace pw::cli {
namespace {

namespace fs = std::filesystem;

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[v >> 12 & 63];
    out += kDigits[v >> 6 & 63];
    out += kDigits[v & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
    out += kDigits[v >> 18];
    out += kDigits[v >> 12 & 63];
    out += two ? kDigits[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

bool looksLikeSvg(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || bytes[first] != '<') return false;
  const std::string_view head = bytes.substr(first, 4096);
  return head.starts_with("<svg") || ((head.starts_with("<?xml") || head.starts_with("<!--") ||
                                       head.starts_with("<!DOCTYPE svg")) &&
                                      head.find("<svg") != std::string_view::npos);
}

}  // namespace

std::optional<std::string_view> pictureType(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  if (looksLikeSvg(bytes)) return "image/svg+xml";
  return std::nullopt;
}

std::string addressOf(const fs::path& relative) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : relative.generic_string()) {
    if (c <= ' ' || c == '%' || c == '#' || c == '?' || c == '"' || c == '<' || c == '>' ||
        c == '\\' || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

page::LocalResolver localFiles(fs::path root, fs::path outputFolder, bool embed) {
  return [root = std::move(root), outputFolder = std::move(outputFolder), embed](
             const page::LocalFile& file, const page::DocumentEntry&) -> page::LocalAddress {
    const fs::path target = (root / file.path).lexically_normal();
    std::error_code ec;
    if (!fs::exists(target, ec)) return {"", "file/missing", ""};
    const std::string linked = addressOf(target.lexically_relative(outputFolder));
    if (!embed || !file.picture) return {linked, "", ""};
    const auto size = fs::file_size(target, ec);
    if (ec) return {linked, "", ""};
    if (size > kMaxEmbeddedPicture) {
      return {linked, "image/too-large",
              file.path + " is " + std::to_string(size) + " bytes, over the " +
                  std::to_string(kMaxEmbeddedPicture) + " a picture may have; linked instead"};
    }
    try {
      const Input input(target.string());
      const auto type = pictureType(input.text());
      if (!type) {
        return {linked, "image/not-a-picture",
                file.path + " holds no PNG, JPEG, GIF, WebP or SVG picture; linked instead"};
      }
      return {"data:" + std::string(*type) + ";base64," + base64(input.text()), "", ""};
    } catch (const IoError& e) {
      return {linked, "file/unreadable", e.what()};
    }
  };
}

}  // namespace pw::cli
