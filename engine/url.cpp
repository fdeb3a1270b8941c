// Percent-encoding of stored destinations and its reverse.
#include <array>

#include "inline_parser.h"
#include "md.h"
#include "unicode.h"

namespace pw::md {

namespace {

using SafeSet = std::array<bool, 128>;

// Only letters, digits and the listed URI marks are true; every other ASCII byte is encoded.
constexpr SafeSet makeSafeSet() {
  SafeSet set{};
  for (int c = 'a'; c <= 'z'; ++c) set[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) set[c] = true;
  for (int c = '0'; c <= '9'; ++c) set[c] = true;
  for (char c : std::string_view(";/?:@&=+$,-_.!~*'()#")) set[static_cast<unsigned char>(c)] = true;
  return set;
}
constexpr SafeSet kSafe = makeSafeSet();

constexpr char kHexUpper[] = "0123456789ABCDEF";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// i must point at '%'. i + 2 < size requires both digits to exist, so "a%2" fails.
bool isPercentEscape(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0;
}

void appendPercent(std::string& out, unsigned char b) {
  // Upper-case hex digits, so a space becomes %20 and 0xC3 becomes %C3.
  const char buf[3] = {'%', kHexUpper[b >> 4], kHexUpper[b & 15]};
  out.append(buf, 3);
}

// Bytes from `i` that encoding leaves as they are.
std::size_t keptRun(std::string_view s, std::size_t i, const SafeSet& safe) {
  // A valid escape is stepped over whole, so its digits are not tested against safe. A bare '%', a
  // non-ASCII byte or an unsafe byte ends the run.
  std::size_t j = i;
  while (j < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[j]);
    if (b >= 0x80) break;
    if (b == '%') {
      if (!isPercentEscape(s, j)) break;
      j += 3;
      continue;
    }
    if (!safe[b]) break;
    ++j;
  }
  return j - i;
}

}  // namespace

std::string encodeSafe(std::string_view text, std::string_view extraSafe) {
  // kSafe is copied only when extraSafe adds something. Non-ASCII characters in extraSafe are
  // ignored.
  SafeSet custom;
  const SafeSet* safe = &kSafe;
  if (!extraSafe.empty()) {
    custom = kSafe;
    for (char c : extraSafe) {
      if (static_cast<unsigned char>(c) < 0x80) custom[static_cast<unsigned char>(c)] = true;
    }
    safe = &custom;
  }
  std::size_t i = keptRun(text, 0, *safe);
  // When the whole text would be kept, a plain copy is returned without building the output.
  if (i == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 2 + 8);
  out.append(text.data(), i);
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      appendPercent(out, b);  // '%' without two hex digits lands here too
      ++i;
    } else {
      int n = 1;
      char32_t cp = unicode::decodeAt(text, i, &n);
      // A malformed byte is replaced with the escaped bytes of U+FFFD rather than escaped itself.
      if (cp == unicode::kReplacement && n == 1) {
        out.append("%EF%BF%BD");
      } else {
        for (int k = 0; k < n; ++k) appendPercent(out, static_cast<unsigned char>(text[i + k]));
      }
      i += static_cast<std::size_t>(n);
    }
    // After each encoded byte or sequence, the following kept run is copied in one append.
    std::size_t run = keptRun(text, i, *safe);
    out.append(text.data() + i, run);
    i += run;
  }
  return out;
}

// Bytes kept as they are by both unescaping and encoding: the safe set less
// '&' (may start a character reference); '%' is checked apart.
constexpr std::array<bool, 256> kVerbatim = [] {
  // 256 entries so any byte can index the table directly. Bytes ≥ 0x80 stay false and so are not
  // verbatim.
  std::array<bool, 256> t{};
  for (int c = 0; c < 128; ++c) t[c] = kSafe[c];
  t['&'] = false;
  return t;
}();

bool destinationIsVerbatim(std::string_view raw) {
  const std::size_t n = raw.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(raw[i]);
    if (kVerbatim[b]) continue;
    if (b != '%' || !isPercentEscape(raw, i)) return false;
    // Together with the loop's ++i this skips the three bytes of a valid escape.
    i += 2;
  }
  return true;
}

std::string decodeSafe(std::string_view text) {
  std::size_t pct = text.find('%');
  if (pct == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  while (pct != std::string_view::npos) {
    out.append(text.data() + done, pct - done);
    // A run of escapes must decode to whole, well-formed characters.
    const std::size_t runStart = out.size();
    std::size_t j = pct;
    while (j < text.size() && text[j] == '%') {
      // For "%C3%A9%" the final '%' lacks digits, so the whole input comes back unchanged even
      // though the first two escapes were good.
      if (!isPercentEscape(text, j)) return std::string(text);
      out.push_back(static_cast<char>(hexValue(text[j + 1]) * 16 + hexValue(text[j + 2])));
      j += 3;
    }
    if (!unicode::isValidUtf8(std::string_view(out).substr(runStart))) return std::string(text);
    done = j;
    pct = text.find('%', done);
  }
  out.append(text.data() + done, text.size() - done);
  return out;
}

}  // namespace pw::md
