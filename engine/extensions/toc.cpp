// Table of contents: heading text and slugs, the generated Markdown list, and
// the `[[TOC]]` placeholder paragraphs it replaces.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "extensions.h"
#include "unicode.h"

namespace pw::md::ext {

namespace {

constexpr bool isSlugChar(char c) {
  // Uppercase letters are accepted too, but slugify lower-cases its input before testing.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

TocOptions withDefaults(TocOptions options) {
  // Zero means "use the default", so {2, 0} covers levels 2 to 6.
  if (options.minLevel == 0) options.minLevel = 1;
  if (options.maxLevel == 0) options.maxLevel = 6;
  return options;
}

void appendDecimal(std::string& out, int value) { out.append(std::to_string(value)); }

// Characters that would otherwise read as Markdown inside the link text.
constexpr bool needsEscape(char c) {
  // generate puts a backslash before each of these, so "a < b" becomes "a \< b".
  switch (c) {
    case '\\': case '`': case '*': case '_': case '[': case ']':
    case '<': case '>': case '~': case '&': case '!':
      return true;
    default:
      return false;
  }
}

// Space plus tab, line feed, vertical tab, form feed and carriage return.
bool isAsciiWhitespace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A top-level paragraph whose literal content, trimmed, is exactly "[[TOC]]".
bool isPlaceholder(const Node* para, std::string& scratch) {
  constexpr std::string_view kPlaceholder = "[[TOC]]";
  scratch.clear();
  // Non-ASCII bytes are not counted because trimming may remove Unicode white space. Once more
  // than seven countable characters appear, the paragraph is rejected without copying the rest.
  std::size_t visible = 0;  // ASCII characters that trimming cannot remove
  for (const Node* c = para->firstChild; c; c = c->next) {
    switch (c->type) {
      case T_TEXT:
      // Code spans count with their literal, so "`[[TOC]]`" is a placeholder too. Any other inline
      // kind, such as emphasis or a link, rejects the paragraph.
      case T_CODE:
      case T_HTML_INLINE:
        for (char ch : c->literal) {
          auto b = static_cast<unsigned char>(ch);
          if (b < 0x80 && !isAsciiWhitespace(b)) ++visible;
        }
        if (visible > kPlaceholder.size()) return false;
        scratch.append(c->literal);
        break;
      case T_SOFTBREAK:
      case T_LINEBREAK:
        // A break becomes a newline. Trimming removes it only at the ends, so a break between
        // parts of "[[TOC]]" still fails the match.
        scratch.push_back('\n');
        break;
      default:
        return false;
    }
  }
  return unicode::trim(scratch) == kPlaceholder;
}

class Toc final : public Extension {
 public:
  explicit Toc(TocOptions options) : options_(options) {}
  std::string_view name() const override { return "mdToc"; }
  void install(Engine& engine) const override {
    // The captured previous parse builds the tree and also parses the generated list, so that list
    // is not itself searched for placeholders by this wrapper.
    engine.parseFn = [previous = engine.parseFn, options = options_](std::string_view source) {
      Tree tree = previous(source);
      replaceTocPlaceholders(tree, previous, options);
      return tree;
    };
  }

 private:
  TocOptions options_;
};

}  // namespace

// The trimmed text is lower-cased and walked one code point at a time. White space only sets
// `inSpace`. An ASCII slug character is appended, preceded by one `-` if white space was seen
// since the last kept character. Anything else is dropped. For "a ! b": 'a', a space, '!' dropped,
// a space, then 'b' gives "a-b".
std::string slugify(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  unicode::appendLower(lower, unicode::trim(text));

  std::string slug;
  slug.reserve(lower.size());
  bool inSpace = false;
  for (std::size_t i = 0; i < lower.size();) {
    auto c = static_cast<unsigned char>(lower[i]);
    int len = 1;
    // ASCII bytes are used directly; any other byte starts a multi-byte code point whose length
    // `decodeAt` reports in `len`.
    char32_t cp = c < 0x80 ? c : unicode::decodeAt(lower, i, &len);
    i += static_cast<std::size_t>(len);
    if (unicode::isWhitespace(cp)) {
      inSpace = true;
    } else if (c < 0x80 && isSlugChar(static_cast<char>(c))) {
      // Deleted characters do not split a run of white space.
      if (inSpace) slug.push_back('-');
      inSpace = false;
      slug.push_back(static_cast<char>(c));
    }
  }
  // Dashes at either end are removed, so "- dash -" becomes "dash", and an all-dash slug becomes
  // empty.
  std::size_t begin = slug.find_first_not_of('-');
  if (begin == std::string::npos) return {};
  std::size_t end = slug.find_last_not_of('-');
  return slug.substr(begin, end - begin + 1);
}

// Literals of all descendants are joined in document order, with each break read as a space.
// Containers such as emphasis or links have empty literals, so only their text shows.
std::string headingText(const Node* heading) {
  std::string text;
  if (!heading) return text;
  Walker walker(const_cast<Node*>(heading));
  while (auto ev = walker.next()) {
    const Node* n = ev->node;
    if (!ev->entering || n == heading) continue;
    if (n->type == T_SOFTBREAK || n->type == T_LINEBREAK) {
      text.push_back(' ');
    } else if (!n->literal.empty()) {
      text.append(n->literal);
    }
  }
  return text;
}

std::vector<HeadingEntry> collectHeadings(const Tree& tree, TocOptions options) {
  options = withDefaults(options);
  std::vector<HeadingEntry> entries;
  if (!tree.document) return entries;
  std::unordered_map<std::string, int> produced;
  // Headings only sit in block containers; their inline content is not walked.
  Walker walker(tree.document, BLOCK_CONTAINERS);
  while (auto ev = walker.next()) {
    const Node* n = ev->node;
    if (!ev->entering || n->type != T_HEADING) continue;
    // The level filter runs before slug counting, so skipped headings never use up a numeric
    // suffix.
    if (n->level < options.minLevel || n->level > options.maxLevel) continue;
    HeadingEntry entry{n->level, headingText(n), {}};
    entry.slug = slugify(entry.text);
    if (entry.slug.empty()) entry.slug = "section";
    // The count is per base slug: its first use gets no suffix, the second gets "-1", the third
    // "-2".
    int seen = produced[entry.slug]++;
    if (seen > 0) {
      entry.slug.push_back('-');
      appendDecimal(entry.slug, seen);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string generate(const Tree& tree, TocOptions options) {
  std::vector<HeadingEntry> entries = collectHeadings(tree, options);
  if (entries.empty()) return {};
  // The indent base is the smallest level present, not level 1. Levels 2, 3, 4, 2 indent by 0, 2,
  // 4 and 0 spaces.
  int base = entries.front().level;
  for (const HeadingEntry& e : entries) base = std::min(base, e.level);

  std::string out;
  for (const HeadingEntry& e : entries) {
    if (!out.empty()) out.push_back('\n');
    out.append(static_cast<std::size_t>(2 * (e.level - base)), ' ');
    out.append("- [");
    for (char c : e.text) {
      if (needsEscape(c)) out.push_back('\\');
      out.push_back(c);
    }
    out.append("](#");
    out.append(e.slug);
    out.push_back(')');
  }
  return out;
}

void replaceTocPlaceholders(Tree& tree, const Engine::ParseFn& parse, TocOptions options) {
  if (!tree.document) return;
  std::vector<Node*> placeholders;
  std::string scratch;
  // Only direct children of the document are checked. They are collected before any edit, because
  // inserting list blocks changes the sibling chain.
  for (Node* block = tree.document->firstChild; block; block = block->next) {
    if (block->type == T_PARAGRAPH && isPlaceholder(block, scratch)) placeholders.push_back(block);
  }
  if (placeholders.empty()) return;

  // The list text is generated once, and each placeholder gets its own parse of it, so no block is
  // shared between two places.
  std::string toc = generate(tree, options);
  for (Node* placeholder : placeholders) {
    if (!toc.empty()) {
      Tree list = parse(toc);
      while (Node* block = list.document->firstChild) placeholder->insertBefore(block);
      tree.absorb(std::move(list));
    }
    // With no headings, the placeholder is simply removed.
    placeholder->unlink();
  }
}

std::shared_ptr<const Extension> mdToc(TocOptions options) { return std::make_shared<Toc>(options); }

}  // namespace pw::md::ext
