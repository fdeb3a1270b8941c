// Inline parser internals: the per-call state and the delimiter and bracket
// stacks, shared by the inline_*.cpp files. Not part of the public interface.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "md.h"

namespace pw::md {

// One run of `*`, `_` or `~`, or one quote when smart quotes are on. Entries
// live in a pool for the whole call and are chained through pool indices, so
// removing one never moves the others.
struct InlineDelimiter {
  char cc = 0;
  int numdelims = 0;   // characters still unused
  int origdelims = 0;  // run length as scanned
  std::size_t position = 0;
  Node* node = nullptr;  // the text node holding the run
  int previous = -1;
  int next = -1;
  bool canOpen = false;
  bool canClose = false;
  bool removed = false;
};

// One `[` or `![` waiting for its `]`. The stack is a vector: entries are only
// pushed and popped at the top.
struct InlineBracket {
  Node* node = nullptr;        // the "[" or "![" text node
  int previousLink = -1;       // nearest entry below that is not an image opener
  int previousDelimiter = -1;  // delimiter stack top when pushed
  std::size_t index = 0;       // offset of the `[`
  bool image = false;
  bool active = true;
  bool bracketAfter = false;
};

// Offset → (line, column) for one block's subject; columns in UTF-16 units.
class SubjectPositions {
 public:
  void reset(std::string_view subject, int startLine, int startColumn, std::size_t lead);
  // Line and column of the character at `offset` (clamped to the subject).
  std::pair<int, int> at(std::size_t offset);

 private:
  std::size_t utf16Column(std::size_t lineStart, std::size_t offset);

  std::string_view subject_;
  std::vector<std::size_t> lineStarts_;
  int startLine_ = 1;
  int startColumn_ = 1;
  std::size_t lead_ = 0;
  bool ascii_ = true;
  // Last non-ASCII column computed, so that forward queries on a line resume.
  std::size_t memoLineStart_ = SIZE_MAX, memoOffset_ = 0, memoUnits_ = 0;
};

// The nearest earlier search for one raw-HTML closer ("-->", "?>", …).
struct HtmlCloserCache {
  std::size_t from = SIZE_MAX;   // where the search started; SIZE_MAX = never searched
  std::size_t found = SIZE_MAX;  // first occurrence at or after `from`, or SIZE_MAX
};

// A bare address found in joined text; `url` is the address as written.
struct ExtAutolinkMatch {
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
  std::string_view url;
  bool isEmail = false;
  bool isWww = false;
};

// Buffers of the extended autolink pass, kept by a parser across blocks.
struct ExtAutolinkScratch {
  std::vector<Node*> parents;
  std::string joined;
  std::vector<ExtAutolinkMatch> matches;
};

struct InlineParser::State {
  InlineOptions options;
  InlineFlags flags;

  // Per call.
  Tree* tree = nullptr;
  Node* block = nullptr;
  const RefMap* refmap = nullptr;
  std::string_view subject;
  std::size_t pos = 0;
  std::vector<InlineDelimiter> delims;  // pool; chained by index
  int delimTop = -1;
  std::vector<InlineBracket> brackets;
  std::array<HtmlCloserCache, 4> htmlEnds;
  bool sourcepos = false;
  SubjectPositions sp;

  // Backtick runs seen by code span searches: once the rest of the subject has
  // been scanned, a closer length with no run further on fails at once.
  static constexpr int kTickLengths = 64;
  std::array<std::size_t, kTickLengths> lastTickRun{};        // last run start + 1, 0 = none
  std::unordered_map<std::size_t, std::size_t> longTickRuns;  // same, longer runs
  std::size_t tickScanFrom = SIZE_MAX;  // scan start of the full scan, SIZE_MAX = none yet
  bool tickRunsUsed = false;  // whether the two above need clearing for the next block

  // Whether the extended autolink pass can find anything in this block: the
  // subject holds `@`, `:` or `www.`, or a character reference was decoded.
  bool autolinkHint = false;

  // Reused buffers.
  std::string scratch;
  ExtAutolinkScratch autolinkScratch;
  std::vector<std::pair<std::size_t, std::size_t>> keptStretches;  // smart dashes

  explicit State(InlineOptions o) : options(o) {}

  void parse(Tree& t, Node* b, const RefMap& map, InlineFlags f);

  // Dispatch and small handlers (inline_parser.cpp).
  bool parseInline();
  bool parseString();
  bool parseNewline();
  bool parseBackslash();
  bool parseEntity();
  Node* appendText(std::string_view literal);
  Node* makeText(std::string_view literal);
  char peek() const { return pos < subject.size() ? subject[pos] : '\0'; }
  std::string_view smartDashes(std::string_view run);

  // inline_code_span.cpp
  bool parseBackticks();
  std::size_t findTickRun(std::size_t from, std::size_t length);

  // inline_delimiters.cpp
  bool handleDelim(char cc);
  void pushDelimiter(char cc, int count, std::size_t position, Node* node, bool canOpen,
                     bool canClose);
  void removeDelimiter(int index);
  void processEmphasis(int bottom);

  // inline_link.cpp
  bool parseOpenBracket();
  bool parseBang();
  bool parseCloseBracket();
  void addBracket(Node* node, std::size_t index, bool image);
  void removeBracket();
  void skipSpacesAndNewline();
  bool parseLinkDestination(std::string_view& out);
  bool parseLinkTitle(std::string_view& out);

  // inline_autolink.cpp
  bool parseAutolink();
  bool parseHtmlTag();
  std::size_t findCloser(int which, std::string_view closer, std::size_t from);

  // inline_math.cpp
  bool parseMath();

  // inline_sourcepos.cpp
  void positionNewChildren(Node* before, std::size_t start);
  SourcePos span(std::size_t from, std::size_t to);
  void fillPositions();
};

// Whether normalizeURI(unescapeString(raw)) == raw, checked without building
// either string (url.cpp).
bool destinationIsVerbatim(std::string_view raw);

// --- Math spans (inline_math.cpp)

// End of the math span whose `$` is at `offset` (just past its closing
// delimiter), or 0 when none starts there. `display` tells `$$` from `$`.
std::size_t mathSpanEnd(std::string_view text, std::size_t offset, bool* display = nullptr);

// --- Extended autolinks (inline_autolink_ext.cpp)

// The candidate without its trailing punctuation, unbalanced `)` and
// entity-like `&name;` tail.
std::string_view trimTrailingPunct(std::string_view candidate);
// Sorted, non-overlapping bare URL, www and e-mail addresses in `text`.
std::vector<ExtAutolinkMatch> scanExtAutolinks(std::string_view text);
void scanExtAutolinks(std::string_view text, std::vector<ExtAutolinkMatch>& out);
// Turns bare addresses in the text runs under `block` into links, outside
// existing links and images.
void processExtendedAutolinks(Tree& tree, Node* block);
void processExtendedAutolinks(Tree& tree, Node* block, ExtAutolinkScratch& scratch);

}  // namespace pw::md
