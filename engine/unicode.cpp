/*
 * Implements the engine's UTF-8 decoding, validation, repair, UTF-16 length, character classes and
 * full case mapping. decodeMultibyte is the one checker of non-ASCII sequences, and forward and
 * backward decoding, validation, repair and length counting all build on it. asciiRun skips plain
 * ASCII eight bytes at a time. Class tests and case mapping use binary search over generated
 * tables, and a mapping appends a string from the table's pool, so one code point may become
 * several. appendLower adds the final-sigma rule on top of the table, and foldCase applies the
 * lower then the upper mapping per code point.
 */
#include "unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "generated/unicode_tables.h"
#include "md.h"

namespace pw::md::unicode {

namespace {

// The top bit of each byte in a 64-bit word; any of them set means a byte ≥ 0x80 among the eight.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Bytes from `i` that are plain ASCII, eight at a time where possible.
std::size_t asciiRun(std::string_view s, std::size_t i) {
  // memcpy reads the word without alignment demands, and byte order does not matter since only
  // "any high bit set" is tested. The byte loop finishes the last bytes and the word that held a
  // non-ASCII byte. The result is 0 when s[i] is already non-ASCII.
  const std::size_t n = s.size();
  std::size_t j = i;
  while (j + 8 <= n) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + j, 8);
    if (w & kHighBits) break;
    j += 8;
  }
  while (j < n && static_cast<unsigned char>(s[j]) < 0x80) ++j;
  return j - i;
}

// Decodes the non-ASCII sequence at `i`. Returns its length when well formed;
// otherwise minus the length of its maximal ill-formed prefix (at least 1).
int decodeMultibyte(std::string_view s, std::size_t i, char32_t* cp) {
  // The caller must pass i < s.size(). lo and hi narrow only the first continuation byte, to
  // reject overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4). Leads C0, C1,
  // F5–FF and bare continuation bytes give -1. For F4 90, hi is 0x8F, so 0x90 fails at k=1 and the
  // result is -1.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  const std::size_t avail = s.size() - i;
  const unsigned b0 = p[0];
  int need;
  unsigned lo = 0x80, hi = 0xBF;
  char32_t value;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    // Running out of input after k-1 good continuations returns -k, so the ill-formed prefix
    // covers the lead byte plus those continuations.
    if (static_cast<std::size_t>(k) >= avail) return -k;
    const unsigned b = p[k];
    if (b < lo || b > hi) return -k;
    lo = 0x80;
    hi = 0xBF;
    value = (value << 6) | (b & 0x3F);
  }
  *cp = value;
  return need + 1;
}

// ranges must be sorted by first. upper_bound finds the first range starting after cp, so cp lies
// inside only the range before it, and only if that range reaches cp.
bool inRanges(std::span<const tables::Range> ranges, char32_t cp) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), cp,
                             [](char32_t c, const tables::Range& r) { return c < r.first; });
  return it != ranges.begin() && cp <= (it - 1)->last;
}

const tables::CaseMapping* findMapping(const tables::CaseTable& table, char32_t cp) {
  // entries must be sorted by codePoint; an exact match is required, otherwise nullptr.
  auto it = std::lower_bound(
      table.entries.begin(), table.entries.end(), cp,
      [](const tables::CaseMapping& m, char32_t c) { return m.codePoint < c; });
  if (it == table.entries.end() || it->codePoint != cp) return nullptr;
  return &*it;
}

bool isCased(char32_t cp) {
  // OR-ing 0x20 turns ASCII upper-case into lower-case, so one range test covers both cases.
  if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
  return inRanges(tables::kCased, cp);
}

bool isCaseIgnorable(char32_t cp) { return inRanges(tables::kCaseIgnorable, cp); }

// Σ at `i` (2 bytes) lower-cases to final ς when a cased letter precedes it and
// none follows, case-ignorable characters skipped on both sides.
bool isFinalSigma(std::string_view s, std::size_t i) {
  // The backward scan stops at the first character that is not case-ignorable. Reaching the start
  // of the text means nothing cased comes before.
  std::size_t j = i;
  bool casedBefore = false;
  while (j > 0) {
    int len = 0;
    char32_t c = decodeBefore(s, j, &len);
    j -= static_cast<std::size_t>(len);
    if (isCaseIgnorable(c)) continue;
    casedBefore = isCased(c);
    break;
  }
  if (!casedBefore) return false;
  // Σ (U+03A3) is always two bytes, so the forward scan starts at i + 2. Reaching the end counts
  // as no cased letter following.
  j = i + 2;
  while (j < s.size()) {
    int len = 0;
    char32_t c = decodeAt(s, j, &len);
    j += static_cast<std::size_t>(len);
    if (isCaseIgnorable(c)) continue;
    return !isCased(c);
  }
  return true;
}

void appendMapped(std::string& out, const tables::CaseTable& table, char32_t cp, int len,
                  std::string_view s, std::size_t i) {
  // A malformed byte (U+FFFD of length 1) is written as U+FFFD instead of the raw byte. A genuine
  // 3-byte U+FFFD and any unmapped code point are copied from the source bytes.
  if (const tables::CaseMapping* m = findMapping(table, cp)) {
    out.append(table.pool + m->offset, m->length);
  } else if (cp == kReplacement && len == 1) {
    appendUtf8(out, kReplacement);  // a malformed byte
  } else {
    out.append(s.data() + i, static_cast<std::size_t>(len));
  }
}

}  // namespace

namespace detail {

char32_t decodeAtNonAscii(std::string_view s, std::size_t i, int* length) {
  // Any failure becomes U+FFFD of length 1, so callers resume at the next byte.
  char32_t cp = kReplacement;
  int n = decodeMultibyte(s, i, &cp);
  if (n < 0) {
    cp = kReplacement;
    n = 1;
  }
  if (length) *length = n;
  return cp;
}

char32_t decodeBeforeNonAscii(std::string_view s, std::size_t i, int* length) {
  if (i == 0) {
    if (length) *length = 0;
    return 0;
  }
  // The scan backs over at most three continuation bytes to look for a lead byte. Decoding inside
  // s.substr(0, i) keeps the sequence from reading past i.
  std::size_t start = i - 1;
  const std::size_t limit = i >= 4 ? i - 4 : 0;
  while (start > limit && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  char32_t cp = kReplacement;
  int n = decodeMultibyte(s.substr(0, i), start, &cp);
  // The sequence counts only if it ends exactly at i. For "x\xE2\x82" with i=3, the lead E2 is
  // found but the decode fails for lack of a third byte, so the last byte alone is U+FFFD.
  if (n > 0 && start + static_cast<std::size_t>(n) == i) {
    if (length) *length = n;
    return cp;
  }
  if (length) *length = 1;
  return kReplacement;
}

}  // namespace detail

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  // Surrogates and values above U+10FFFF are not encodable and are replaced before the length is
  // chosen.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  char buf[4];
  std::size_t n;
  if (cp < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (cp >> 6));
    buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (cp >> 12));
    buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    buf[0] = static_cast<char>(0xF0 | (cp >> 18));
    buf[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    buf[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  out.append(buf, n);
}

bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  // Each pass skips an ASCII run and then checks exactly one multibyte sequence, failing on the
  // first ill-formed one.
  while (i < s.size()) {
    i += asciiRun(s, i);
    if (i >= s.size()) break;
    char32_t cp;
    int n = decodeMultibyte(s, i, &cp);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

// One U+FFFD per maximal ill-formed subpart, as the WHATWG decoder does.
std::string toValidUtf8(std::string_view s) {
  std::string out;
  // The extra 8 bytes leave room for a few replacements, each of which can turn one input byte
  // into three.
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t run = asciiRun(s, i);
    std::size_t j = i + run;
    // Valid text, ASCII or multibyte, is gathered into one span and appended with a single call.
    while (j < s.size()) {
      if (static_cast<unsigned char>(s[j]) < 0x80) {
        ++j;
        continue;
      }
      char32_t cp;
      int n = decodeMultibyte(s, j, &cp);
      if (n < 0) break;
      j += static_cast<std::size_t>(n);
    }
    out.append(s.data() + i, j - i);
    i = j;
    // At a failure one U+FFFD is written and the maximal ill-formed prefix (-n bytes) is skipped.
    // For "a\xE2\x82" "b" that gives a, one replacement for both bytes, then b.
    if (i < s.size()) {
      char32_t cp;
      int n = decodeMultibyte(s, i, &cp);
      appendUtf8(out, kReplacement);
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

std::size_t utf16Length(std::string_view s) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t run = asciiRun(s, i);
    units += run;
    i += run;
    if (i >= s.size()) break;
    int n = 1;
    char32_t cp = decodeAt(s, i, &n);
    // A malformed byte decodes as U+FFFD, which counts as one unit.
    units += cp >= 0x10000 ? 2 : 1;
    i += static_cast<std::size_t>(n);
  }
  return units;
}

bool detail::isPunctuationNonAscii(char32_t cp) { return inRanges(tables::kPunctuation, cp); }

bool detail::isWhitespaceNonAscii(char32_t cp) { return inRanges(tables::kWhiteSpace, cp); }

std::string_view trim(std::string_view s) {
  // The result is a view into s. The back loop stops at b, so an all-space input gives an empty
  // view.
  std::size_t b = 0, e = s.size();
  while (b < e) {
    int n = 1;
    if (!isWhitespace(decodeAt(s, b, &n))) break;
    b += static_cast<std::size_t>(n);
  }
  while (e > b) {
    int n = 1;
    if (!isWhitespace(decodeBefore(s, e, &n))) break;
    e -= static_cast<std::size_t>(n);
  }
  return s.substr(b, e - b);
}

void appendLower(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
      ++i;
      continue;
    }
    int n = 1;
    char32_t cp = decodeAt(s, i, &n);
    // Σ is tested for the final form before the table lookup, because the table has no context.
    if (cp == 0x3A3 && isFinalSigma(s, i)) {
      out.append("\xCF\x82");
    } else {
      appendMapped(out, tables::kLowerCase, cp, n, s, i);
    }
    i += static_cast<std::size_t>(n);
  }
}

void appendUpper(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b));
      ++i;
      continue;
    }
    int n = 1;
    char32_t cp = decodeAt(s, i, &n);
    appendMapped(out, tables::kUpperCase, cp, n, s, i);
    i += static_cast<std::size_t>(n);
  }
}

// Upper-casing erases the only context rule of lower-casing (final sigma), so
// folding one code point at a time gives the same result as the two passes.
std::string foldCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::string lowered;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b));
      ++i;
      continue;
    }
    int n = 1;
    char32_t cp = decodeAt(s, i, &n);
    // A code point with a lower mapping is upper-cased through that mapped string, which may hold
    // several code points. lowered is reused as the buffer on each iteration.
    if (const tables::CaseMapping* m = findMapping(tables::kLowerCase, cp)) {
      lowered.assign(tables::kLowerCase.pool + m->offset, m->length);
      appendUpper(out, lowered);
    } else {
      appendMapped(out, tables::kUpperCase, cp, n, s, i);
    }
    i += static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace pw::md::unicode
