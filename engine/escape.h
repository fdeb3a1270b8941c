// Escaping helpers shared by md_common.cpp and the HTML renderer, which
// escapes straight into its own output buffer. Not part of the public interface.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pw::md {

inline constexpr auto kHtmlSpecial = [] {
  std::array<bool, 256> t{};
  t['&'] = t['<'] = t['>'] = t['"'] = true;
  return t;
}();

// Offset of the first of & < > " at or after `from`, or the size. Inline: it
// runs once per text node, mostly on short runs.
inline std::size_t findHtmlSpecial(std::string_view s, std::size_t from) {
  const char* p = s.data();
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: '<' and '>' differ only in bit 1, '"' and '&' only
    // in bit 2, so two zero-byte tests cover all four. The lowest flagged byte
    // is always a true match.
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t v;
      std::memcpy(&v, p + i, 8);
      const std::uint64_t a = (v | kOnes * 0x02) ^ (kOnes * 0x3E);
      const std::uint64_t b = (v | kOnes * 0x04) ^ (kOnes * 0x26);
      const std::uint64_t hit = (((a - kOnes) & ~a) | ((b - kOnes) & ~b)) & kHigh;
      if (hit) return i + static_cast<std::size_t>(std::countr_zero(hit) >> 3);
    }
  }
  for (; i < s.size(); ++i) {
    if (kHtmlSpecial[static_cast<unsigned char>(p[i])]) return i;
  }
  return s.size();
}

// The entity written for one of those four characters.
std::string_view htmlEntityFor(char c);

}  // namespace pw::md
