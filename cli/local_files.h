// Pictures and other local files the documents refer to, as the written page must reach them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "page.h"

namespace pw::cli {

inline constexpr std::size_t kMaxEmbeddedPicture = 4 * 1024 * 1024;

// The picture type its bytes show ("image/png", "image/jpeg", "image/gif", "image/webp",
// "image/svg+xml"), whatever the file is called; nothing for anything else.
std::optional<std::string_view> pictureType(std::string_view bytes);

// `path` as a relative address: each segment percent-encoded where a URL needs it.
std::string addressOf(const std::filesystem::path& relative);

// Files named relative to `root` are rewritten relative to `outputFolder`; a missing one
// is noted. With `embed`, pictures become data: addresses, each checked by its bytes and
// at most kMaxEmbeddedPicture bytes (else noted and linked).
page::LocalResolver localFiles(std::filesystem::path root, std::filesystem::path outputFolder,
                               bool embed);

}  // namespace pw::cli
