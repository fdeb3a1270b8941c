/*
 * Decodes UTF-8 beyond ASCII into code points, sorts out non-ASCII white space and trims white
 * space from both ends of a string. decodeNonAscii is the slow path behind the inline decodeAt,
 * and both ends of trimSpace go through decodeAt. The backward walk first steps over continuation
 * bytes to find where the last character starts. A malformed tail then ends the trim, so both ends
 * agree on where characters begin.
 */
#include "text/codepoints.h"

namespace pw::diagram {

namespace {

// Continuation bytes have the bit pattern 10xxxxxx; a lead byte never does.
bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

// Length is set to 1 before any check, so each U+FFFD return consumes exactly one byte. Lead bytes
// C0, C1 and F5 to FF, and stray continuation bytes, match no branch and reach the final return.
char32_t detail::decodeNonAscii(std::string_view s, std::size_t i, std::size_t* length) {
  *length = 1;
  const auto b0 = static_cast<unsigned char>(s[i]);
  const std::size_t left = s.size() - i;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  // C0 and C1 are left out because they could only encode values below 0x80, which ASCII already
  // covers.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left < 2 || !isContinuation(at(1))) return kReplacementChar;
    *length = 2;
    return (char32_t(b0 & 0x1F) << 6) | (at(1) & 0x3F);
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3 || !isContinuation(at(1)) || !isContinuation(at(2))) return kReplacementChar;
    // An E0 lead with a second byte below A0 would encode a value below U+0800, which two bytes
    // already cover.
    if (b0 == 0xE0 && at(1) < 0xA0) return kReplacementChar;  // overlong
    *length = 3;
    const char32_t cp =
        (char32_t(b0 & 0x0F) << 12) | (char32_t(at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    // Length is already 3 here, so a lone encoded surrogate becomes one U+FFFD spanning all three
    // bytes.
    return cp >= 0xD800 && cp <= 0xDFFF ? kReplacementChar : cp;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 4 || !isContinuation(at(1)) || !isContinuation(at(2)) || !isContinuation(at(3))) {
      return kReplacementChar;
    }
    // F0 with a second byte below 90 is overlong; F4 with 90 or above would pass U+10FFFF.
    if ((b0 == 0xF0 && at(1) < 0x90) || (b0 == 0xF4 && at(1) >= 0x90)) return kReplacementChar;
    *length = 4;
    return (char32_t(b0 & 0x07) << 18) | (char32_t(at(1) & 0x3F) << 12) |
           (char32_t(at(2) & 0x3F) << 6) | (at(3) & 0x3F);
  }
  return kReplacementChar;
}

bool detail::isSpaceNonAscii(char32_t cp) {
  return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
         cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000 ||
         cp == 0xFEFF;
}

std::string_view trimSpace(std::string_view s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end) {
    std::size_t length = 0;
    if (!isSpace(decodeAt(s, begin, &length))) break;
    begin += length;
  }
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    // A character is at most four bytes, so this steps back at most three times, and never past
    // begin.
    while (start > begin && end - start < 4 &&
           isContinuation(static_cast<unsigned char>(s[start]))) {
      --start;
    }
    std::size_t length = 0;
    const char32_t cp = decodeAt(s, start, &length);
    // For example, with "a" followed by a stray 0x80, the walk stops on "a", which decodes to
    // length 1 and falls one byte short of end, so nothing more is trimmed.
    if (start + length != end) {
      // The tail is a malformed byte, never white space.
      break;
    }
    if (!isSpace(cp)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace pw::diagram
