// The inline parser's entry point and dispatch, plain text runs (with smart
// dashes), line breaks, backslash escapes and character references.
#include "html_syntax.h"
#include "inline_parser.h"

#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "unicode.h"

namespace pw::md {

namespace {

// Bytes that end a plain text run: each starts some other construct.
constexpr std::array<bool, 256> makeSpecial() {
  std::array<bool, 256> t{};
  // `$`, `-` and `.` are not in this set. Math is cut out of a run in parseString, and dashes and
  // dots are rewritten inside a run by smartDashes.
  for (unsigned char c : std::string_view("\n`[]\\!<&*_'\"~")) t[c] = true;
  return t;
}
constexpr std::array<bool, 256> kSpecial = makeSpecial();

// End of the plain text run starting at `i`. Prose makes long runs: where SSE2
// is there, sixteen bytes are tested at once.
std::size_t plainRunEnd(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
#if defined(__SSE2__)
  const char* p = s.data();
  // Only whole 16-byte blocks use unaligned loads; a shorter tail falls to the scalar loop. Each
  // comparison sets matching bytes to all ones, and movemask packs one bit per byte, so the lowest
  // set bit is the first special byte. For example, mask 0b100 returns i + 2.
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit = _mm_setzero_si128();
    // This list must hold the same bytes as makeSpecial, or the two paths would end runs in
    // different places.
    for (char c : {'\n', '`', '[', ']', '\\', '!', '<', '&', '*', '_', '\'', '"', '~'}) {
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
    }
    if (const int mask = _mm_movemask_epi8(hit)) {
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
  }
#endif
  while (i < n && !kSpecial[static_cast<unsigned char>(s[i])]) ++i;
  return i;
}



// Addresses need `@`, `://` or `www.` in the joined text of adjacent text
// nodes. Escapes can split those in the subject (`http\://`, `www\.`), so
// any `:` counts, and a `.` after a backslash; references are handled apart.
bool subjectMayHoldAutolink(std::string_view s) {
  if (s.empty()) return false;  // its data may be null, which memchr must not see
  // Any `@` or `:` anywhere sets the hint, so `a: b` does too. A false positive only costs running
  // the later pass.
  if (std::memchr(s.data(), '@', s.size()) || std::memchr(s.data(), ':', s.size())) return true;
  for (std::size_t i = 0;;) {
    const void* hit = std::memchr(s.data() + i, '.', s.size() - i);
    if (!hit) return false;
    const std::size_t dot = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
    if (dot > 0 && s[dot - 1] == '\\') return true;
    if (dot >= 3 && (s[dot - 1] | 0x20) == 'w' && (s[dot - 2] | 0x20) == 'w' &&
        (s[dot - 3] | 0x20) == 'w') {
      return true;
    }
    i = dot + 1;
  }
}

bool isLineSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Em dashes are used when n is divisible by 3, otherwise en dashes when n is even, otherwise a mix
// with ems first. For example, 2 gives one en, 4 two ens, 5 one em and one en, and 7 one em and
// two ens. The caller only passes n ≥ 2.
void appendDashes(std::string& out, std::size_t n) {
  static constexpr std::string_view kEm = "\xE2\x80\x94";
  static constexpr std::string_view kEn = "\xE2\x80\x93";
  std::size_t em = 0, en = 0;
  if (n % 3 == 0) {
    em = n / 3;
  } else if (n % 2 == 0) {
    en = n / 2;
  } else if (n % 3 == 2) {
    em = (n - 2) / 3;
    en = 1;
  } else {
    em = (n - 4) / 3;
    en = 2;
  }
  for (std::size_t k = 0; k < em; ++k) out.append(kEm);
  for (std::size_t k = 0; k < en; ++k) out.append(kEn);
}

}  // namespace

// ---------------------------------------------------------------------------
// InlineParser

InlineParser::InlineParser(InlineOptions options) : state_(std::make_unique<State>(options)) {}
InlineParser::~InlineParser() = default;
InlineParser::InlineParser(InlineParser&&) noexcept = default;
InlineParser& InlineParser::operator=(InlineParser&&) noexcept = default;

void InlineParser::parse(Tree& tree, Node* block, const RefMap& refmap, InlineFlags flags) {
  state_->parse(tree, block, refmap, flags);
}

const InlineOptions& InlineParser::options() const {
  return state_->options;
}

// ---------------------------------------------------------------------------
// One block

void InlineParser::State::parse(Tree& t, Node* b, const RefMap& map, InlineFlags f) {
  tree = &t;
  block = b;
  refmap = &map;
  flags = f;

  // Leading and trailing spaces, tabs and line breaks are trimmed. `lead` is kept so that source
  // positions still map to the untrimmed text.
  std::string_view raw = b->stringContent();
  std::size_t lead = 0, end = raw.size();
  while (lead < end && isLineSpace(raw[lead])) ++lead;
  while (end > lead && isLineSpace(raw[end - 1])) --end;
  // The raw text lives in the tree already; text nodes are views into it.
  subject = raw.substr(lead, end - lead);

  pos = 0;
  delims.clear();
  delimTop = -1;
  brackets.clear();
  htmlEnds = {};
  tickScanFrom = SIZE_MAX;
  if (tickRunsUsed) {  // most blocks have no code span: skip clearing 64 slots
    lastTickRun.fill(0);
    longTickRuns.clear();
    tickRunsUsed = false;
  }

  // The hint is computed once per block from the subject; parseEntity may switch it on later.
  autolinkHint = options.extendedAutolinks && subjectMayHoldAutolink(subject);
  sourcepos = options.sourcepos;
  if (sourcepos) {
    const SourcePos start = b->sourcepos.value_or(SourcePos{1, 1, 0, 0});
    sp.reset(subject, start.startLine, start.startColumn, lead);
  }

  while (Node* child = b->firstChild) child->unlink();

  for (;;) {
    // The last child before each step is recorded, so that only nodes added by this step are
    // positioned.
    Node* before = b->lastChild;
    const std::size_t start = pos;
    if (!parseInline()) break;
    if (sourcepos) positionNewChildren(before, start);
  }

  b->stringContent() = {};
  // Passing -1 resolves every delimiter left on the stack. Bare addresses are then linked over the
  // finished text nodes, and positions are filled last.
  processEmphasis(-1);
  if (autolinkHint) processExtendedAutolinks(t, b, autolinkScratch);
  if (sourcepos) fillPositions();
}

bool InlineParser::State::parseInline() {
  if (pos >= subject.size()) return false;
  const char c = subject[pos];
  bool handled = false;
  // `$` is tried as math first, and only with the math flag. On failure it falls to `default`,
  // where parseString keeps it in a text run.
  if (c == '$' && flags.math) handled = parseMath();
  if (!handled) {
    switch (c) {
      case '\n':
        handled = parseNewline();
        break;
      case '\\':
        handled = parseBackslash();
        break;
      case '`':
        handled = parseBackticks();
        break;
      case '*':
      case '_':
      case '~':
        handled = handleDelim(c);
        break;
      case '\'':
      case '"':
        // Without smart punctuation, quotes are not delimiters and reach the one-character
        // fallback below.
        handled = options.smart && handleDelim(c);
        break;
      case '[':
        handled = parseOpenBracket();
        break;
      case '!':
        handled = parseBang();
        break;
      case ']':
        handled = parseCloseBracket();
        break;
      case '<':
        // An autolink is tried before raw HTML, since both start with `<`.
        handled = parseAutolink() || parseHtmlTag();
        break;
      case '&':
        handled = parseEntity();
        break;
      default:
        handled = parseString();
        break;
    }
  }
  // Whenever a handler declines, one whole UTF-8 character, with `len` bytes, is emitted as text.
  // This way `pos` always advances and the loop ends.
  if (!handled) {
    int len = 1;
    unicode::decodeAt(subject, pos, &len);
    appendText(subject.substr(pos, static_cast<std::size_t>(len)));
    pos += static_cast<std::size_t>(len);
  }
  return true;
}

Node* InlineParser::State::makeText(std::string_view literal) {
  Node* n = tree->makeNode(T_TEXT);
  n->literal = literal;
  return n;
}

Node* InlineParser::State::appendText(std::string_view literal) {
  Node* n = makeText(literal);
  block->appendChild(n);
  return n;
}

// ---------------------------------------------------------------------------
// Text runs

bool InlineParser::State::parseString() {
  const std::size_t start = pos;
  std::size_t i = plainRunEnd(subject, pos);
  // At a special byte the run is empty, so false sends that byte to the fallback.
  if (i == start) return false;
  // A run may contain `$`, so it is cut before the first `$` that begins a valid math span, and
  // the next parseInline call parses that span. For example, `a $x$ b` yields the text `a `
  // followed by math. The scan starts after `start` because a `$` there was already rejected by
  // parseMath.
  if (flags.math) {
    for (std::size_t j = start + 1; j < i; ++j) {
      const void* d = std::memchr(subject.data() + j, '$', i - j);
      if (!d) break;
      // memchr jumps to the next `$`; when no span starts there, the loop's `++j` searches on past
      // it.
      j = static_cast<std::size_t>(static_cast<const char*>(d) - subject.data());
      if (mathSpanEnd(subject, j)) {
        i = j;
        break;
      }
    }
  }
  pos = i;
  std::string_view run = subject.substr(start, i - start);
  if (options.smartDashes) run = smartDashes(run);
  appendText(run);
  return true;
}

// "..." → "…" and hyphen runs → dashes, except inside stretches holding a bare
// address (widened to the surrounding non-space characters).
std::string_view InlineParser::State::smartDashes(std::string_view run) {
  if (run.find("--") == std::string_view::npos && run.find("...") == std::string_view::npos) {
    return run;
  }
  std::vector<std::pair<std::size_t, std::size_t>>& keep = keptStretches;
  keep.clear();
  if (options.extendedAutolinks) {
    // Each bare address is widened to the surrounding non-space characters, and those stretches
    // are copied unchanged. The matches are sorted and non-overlapping, so `k` only moves forward.
    scanExtAutolinks(run, autolinkScratch.matches);
    for (const ExtAutolinkMatch& m : autolinkScratch.matches) {
      std::size_t a = m.start, b = m.end;
      while (a > 0 && !isLineSpace(run[a - 1])) --a;
      while (b < run.size() && !isLineSpace(run[b])) ++b;
      keep.emplace_back(a, b);
    }
  }
  scratch.clear();
  std::size_t k = 0;  // next kept stretch
  for (std::size_t i = 0; i < run.size();) {
    while (k < keep.size() && keep[k].second <= i) ++k;
    if (k < keep.size() && keep[k].first <= i) {
      scratch.append(run.substr(i, keep[k].second - i));
      i = keep[k].second;
      continue;
    }
    // `limit` stops an ellipsis or a dash run from reaching into a kept stretch.
    const std::size_t limit = k < keep.size() ? keep[k].first : run.size();
    const char c = run[i];
    if (c == '.' && i + 2 < limit && run[i + 1] == '.' && run[i + 2] == '.') {
      scratch.append("\xE2\x80\xA6");
      i += 3;
    } else if (c == '-' && i + 1 < limit && run[i + 1] == '-') {
      std::size_t j = i;
      while (j < limit && run[j] == '-') ++j;
      appendDashes(scratch, j - i);
      i = j;
    } else {
      scratch.push_back(c);
      ++i;
    }
  }
  // If nothing changed, the original view is returned (for example, when `--` occurs only inside
  // an address). Otherwise the result is stored in the tree, because `scratch` is reused.
  if (scratch == run) return run;
  return tree->store(scratch);
}

// ---------------------------------------------------------------------------
// Line breaks, escapes, references

bool InlineParser::State::parseNewline() {
  ++pos;
  Node* last = block->lastChild;
  // Trailing spaces of the preceding text decide the break: two or more give a hard break, and one
  // gives a soft break. Either way they are trimmed, so `a  ` followed by a line feed gives text
  // `a` and a line break.
  if (last && last->type == T_TEXT && !last->literal.empty() && last->literal.back() == ' ') {
    std::string_view lit = last->literal;
    std::size_t k = lit.size();
    while (k > 0 && lit[k - 1] == ' ') --k;
    const bool hard = lit.size() - k >= 2;
    last->literal = lit.substr(0, k);
    block->appendChild(tree->makeNode(hard ? T_LINEBREAK : T_SOFTBREAK));
  } else {
    block->appendChild(tree->makeNode(T_SOFTBREAK));
  }
  while (pos < subject.size() && subject[pos] == ' ') ++pos;
  return true;
}

bool InlineParser::State::parseBackslash() {
  ++pos;
  // A backslash before a line feed gives a hard break. Before an escapable byte, that byte alone
  // becomes text. Otherwise the backslash itself is text, and the following byte is left to be
  // parsed normally.
  if (pos < subject.size() && subject[pos] == '\n') {
    ++pos;
    block->appendChild(tree->makeNode(T_LINEBREAK));
  } else if (pos < subject.size() && isEscapable(static_cast<unsigned char>(subject[pos]))) {
    appendText(subject.substr(pos, 1));
    ++pos;
  } else {
    appendText(subject.substr(pos - 1, 1));
  }
  return true;
}

bool InlineParser::State::parseEntity() {
  // `len` counts from the `&` through the `;`, so `substr(1, len - 2)` is the bare name.
  const std::size_t len = entityLength(subject, pos);
  if (len == 0) return false;
  std::string_view m = subject.substr(pos, len);
  pos += len;
  // A decoded reference can produce `:` or `@`, which the earlier subject check could not see, so
  // the autolink pass is forced on.
  autolinkHint = options.extendedAutolinks;
  // Numeric references are decoded into a new string stored in the tree. Named ones come from the
  // lookup table, and an unknown name is kept as written.
  if (m[1] == '#') {
    appendText(tree->store(decodeHtmlStrict(m)));
  } else if (auto chars = lookupEntity(m.substr(1, len - 2))) {
    appendText(*chars);
  } else {
    appendText(m);
  }
  return true;
}

}  // namespace pw::md
