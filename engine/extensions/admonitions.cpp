// Admonitions: block quotes opened by an alert marker (`> [!NOTE]`) become
// titled boxes; the indented `!!! kind "Title"` form is first rewritten into
// such a block quote.
#include <string>
#include <string_view>
#include <vector>

#include "extensions.h"
#include "unicode.h"

namespace pw::md::ext {

namespace {

// Kinds accepted by both marker forms. Matching ignores case, and the kind handed back is a view
// of one of these lower-case literals, so it stays valid after the scanned text is gone.
constexpr std::string_view kKinds[] = {"note",   "warning",   "tip",  "caution",
                                       "important", "danger", "info"};

constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Only A to Z are mapped, so other bytes, including those of UTF-8 sequences, pass through
// unchanged.
constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The canonical (lower-case) kind for a word of letters in any case, or "".
std::string_view kindOf(std::string_view word) {
  for (std::string_view kind : kKinds) {
    if (kind.size() != word.size()) continue;
    bool same = true;
    // Lengths are compared first, so only equal-length words reach this loop; for example
    // "Warning" yields "warning".
    for (std::size_t i = 0; i < word.size() && same; ++i) same = asciiLower(word[i]) == kind[i];
    if (same) return kind;
  }
  return {};
}

std::size_t skipBlanks(std::string_view s, std::size_t p) {
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  return p;
}

std::size_t skipLetters(std::string_view s, std::size_t p) {
  while (p < s.size() && isAsciiLetter(s[p])) ++p;
  return p;
}

// A line without its line end; a CR before the line feed belongs to the line end.
std::string_view lineContent(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The kind views one of kKinds; the title views the scanned line or the joined text and must be
// copied before that text changes.
struct Opener {
  std::string_view kind;
  std::string_view title;
};

// `!!!`, blanks, a kind, optionally blanks and a double-quoted title, blanks.
std::optional<Opener> matchOpener(std::string_view line) {
  if (!line.starts_with("!!!")) return std::nullopt;
  std::size_t p = skipBlanks(line, 3);
  // At least one blank must follow the marks, so "!!!note" is not an opener.
  if (p == 3) return std::nullopt;
  std::size_t wordEnd = skipLetters(line, p);
  if (wordEnd == p) return std::nullopt;
  Opener opener{kindOf(line.substr(p, wordEnd - p)), {}};
  if (opener.kind.empty()) return std::nullopt;
  p = skipBlanks(line, wordEnd);
  // A title is taken only when blanks separate it from the kind: in `!!! note"x"` p stays on the
  // quote, and the check below rejects the line.
  if (p < line.size() && line[p] == '"' && p > wordEnd) {
    std::size_t close = line.find('"', p + 1);
    // An unclosed quote rejects the whole line rather than taking the rest as a title.
    if (close == std::string_view::npos) return std::nullopt;
    opener.title = line.substr(p + 1, close - p - 1);
    p = skipBlanks(line, close + 1);
  }
  if (p != line.size()) return std::nullopt;
  return opener;
}

// The body text of a line indented by four spaces or a tab, or nothing.
std::optional<std::string_view> bodyLine(std::string_view line) {
  // Only one level of indentation is removed, so deeper indentation inside the body survives in
  // the block quote.
  if (line.starts_with("    ")) return line.substr(4);
  if (line.starts_with('\t')) return line.substr(1);
  return std::nullopt;
}

bool isWhiteAt(std::string_view s, std::size_t i, int* len) {
  *len = 1;
  // ASCII bytes are tested directly; otherwise one code point is decoded and len is set to its
  // byte length so the caller can step over it.
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return unicode::isWhitespace(c);
  return unicode::isWhitespace(unicode::decodeAt(s, i, len));
}

// `[!WORD]` or `[!WORD:title]`, then only white space.
std::optional<Opener> matchAlertMarker(std::string_view s) {
  if (!s.starts_with("[!")) return std::nullopt;
  std::size_t wordEnd = skipLetters(s, 2);
  if (wordEnd == 2) return std::nullopt;
  Opener marker{kindOf(s.substr(2, wordEnd - 2)), {}};
  if (marker.kind.empty()) return std::nullopt;
  std::size_t p = wordEnd;
  // For example "[!Tip:Read me]  " gives kind "tip" and title "Read me". The title ends at the
  // first ']', so it cannot hold one.
  if (p < s.size() && s[p] == ':') {
    std::size_t close = s.find(']', p + 1);
    if (close == std::string_view::npos) return std::nullopt;
    marker.title = s.substr(p + 1, close - p - 1);
    p = close;
  }
  // Without a title the byte right after the word must be ']', so "[!note x]" fails.
  if (p >= s.size() || s[p] != ']') return std::nullopt;
  // Anything but white space after the marker, such as "[!NOTE] hi", rejects the marker.
  for (++p; p < s.size();) {
    int len;
    if (!isWhiteAt(s, p, &len)) return std::nullopt;
    p += static_cast<std::size_t>(len);
  }
  return marker;
}

// Turns the block quote into an admonition when its first paragraph opens with a marker.
void expandAlert(Tree& tree, Node* quote, std::string& joined) {
  Node* para = quote->firstChild;
  if (!para || para->type != T_PARAGRAPH) return;
  Node* firstOther = para->firstChild;
  joined.clear();
  // The parser may split the marker over several adjacent text nodes, so the leading text literals
  // are joined before matching. The buffer comes from the caller, so its capacity carries over
  // between quotes.
  while (firstOther && firstOther->type == T_TEXT) {
    joined.append(firstOther->literal);
    firstOther = firstOther->next;
  }
  std::optional<Opener> marker = matchAlertMarker(joined);
  if (!marker) return;

  while (para->firstChild != firstOther) para->firstChild->unlink();
  if (firstOther && (firstOther->type == T_SOFTBREAK || firstOther->type == T_LINEBREAK)) {
    firstOther->unlink();
  }
  // A paragraph that held only the marker is removed entirely.
  if (!para->firstChild) para->unlink();

  Node* box = tree.makeNode(T_ADMONITION, quote->sourcepos ? &*quote->sourcepos : nullptr);
  box->edit().data = tree.makeData();
  box->ext().data->kind = marker->kind;
  // marker->title views `joined`, which the next quote clears, so it goes through tree.store. The
  // kind needs no such step.
  box->ext().data->title = tree.store(marker->title);
  quote->insertBefore(box);
  while (Node* child = quote->firstChild) box->appendChild(child);
  quote->unlink();
}

// Block nodes of one kind in document order; inline content is not walked.
std::vector<Node*> blocksOfKind(Node* root, NodeType type) {
  // The list is complete before the callers unlink or insert anything, so no change happens during
  // the walk.
  std::vector<Node*> found;
  Walker walker(root, BLOCK_CONTAINERS);
  while (auto ev = walker.next()) {
    if (ev->entering && ev->node->type == type) found.push_back(ev->node);
  }
  return found;
}

class Admonitions final : public Extension {
 public:
  std::string_view name() const override { return "mdAdmonitions"; }
  void install(Engine& engine) const override {
    // The previous parse runs inside this one: the `!!!` form is rewritten before parsing, and
    // alert quotes become boxes afterwards.
    engine.parseFn = [previous = engine.parseFn](std::string_view source) {
      std::string rewritten = preprocessMkdocsAdmonitions(source);
      Tree tree = previous(rewritten);
      expandAdmonitionsInAst(tree);
      return tree;
    };
    engine.renderFn = [previous = engine.renderFn](Tree& tree, const RenderOverrides& overrides) {
      // Boxes are turned into raw HTML blocks before the wrapped renderer sees the tree.
      lowerAdmonitionsToHtml(tree);
      return previous(tree, overrides);
    };
  }
};

}  // namespace

std::string preprocessMkdocsAdmonitions(std::string_view source) {
  // Without `!!!` the source is copied unchanged.
  if (source.find("!!!") == std::string_view::npos) return std::string(source);
  std::string out;
  out.reserve(source.size() + 64);
  bool first = true;
  // Lines are joined with a line feed between them and none after the last. Untouched lines keep
  // their own CR; rewritten lines are emitted without one.
  auto emit = [&](std::string_view a, std::string_view b = {}) {
    if (!first) out.push_back('\n');
    out.append(a);
    out.append(b);
    first = false;
  };

  std::size_t start = 0;
  // Returns the offset past this line's line feed. For "a\nb" it gives 2, then 4, then npos,
  // because 4 exceeds the size. A trailing line feed yields one final empty line, so the output
  // keeps it.
  auto nextLine = [&](std::size_t from, std::string_view* line) {
    if (from > source.size()) return std::string_view::npos;
    std::size_t lf = source.find('\n', from);
    std::size_t end = lf == std::string_view::npos ? source.size() : lf;
    *line = source.substr(from, end - from);
    return end + 1;  // past the end when this was the last line
  };

  std::string_view line;
  std::size_t after = nextLine(start, &line);
  while (after != std::string_view::npos) {
    std::optional<Opener> opener = matchOpener(lineContent(line));
    if (!opener) {
      emit(line);
      after = nextLine(after, &line);
      continue;
    }
    // For example `!!! warning "Heads up"` becomes `> [!WARNING:Heads up]`, which expandAlert
    // matches later.
    std::string head = "> [!";
    for (char c : opener->kind) head.push_back(asciiUpper(c));
    if (!opener->title.empty()) {
      head.push_back(':');
      head.append(opener->title);
    }
    head.push_back(']');
    emit(head);

    after = nextLine(after, &line);
    while (after != std::string_view::npos) {
      std::string_view content = lineContent(line);
      if (auto body = bodyLine(content)) {
        emit("> ", *body);
      } else {
        std::string_view following;
        // A blank line stays in the box as "> " only when an indented body line follows it.
        // Otherwise the box ends, and the outer loop re-reads the current line, which may open
        // another box.
        if (!content.empty() || nextLine(after, &following) == std::string_view::npos ||
            !bodyLine(lineContent(following))) {
          break;
        }
        emit("> ");
      }
      after = nextLine(after, &line);
    }
    // The blank line after the quote keeps the next unindented line from being taken as a lazy
    // continuation of the block quote.
    emit("");
  }
  return out;
}

void expandAdmonitionsInAst(Tree& tree) {
  if (!tree.document) return;
  std::vector<Node*> quotes = blocksOfKind(tree.document, T_BLOCK_QUOTE);
  std::string joined;
  for (Node* quote : quotes) expandAlert(tree, quote, joined);
}

void lowerAdmonitionsToHtml(Tree& tree) {
  if (!tree.document) return;
  std::vector<Node*> boxes = blocksOfKind(tree.document, T_ADMONITION);
  std::string html;
  for (Node* box : boxes) {
    // A box without data or kind is shown as "note", so the kind is never empty below.
    std::string_view kind = box->ext().data && !box->ext().data->kind.empty() ? box->ext().data->kind : "note";
    std::string_view title = box->ext().data ? box->ext().data->title : std::string_view();
    html.assign("<div class=\"admonition admonition-");
    escapeHtml(kind, html);
    html.append("\">\n<p class=\"admonition-title\">");
    if (!title.empty()) {
      escapeHtml(title, html);
    } else {
      // Only the first letter is raised, so "tip" gives the title "Tip".
      std::string capitalised(kind);
      capitalised[0] = asciiUpper(capitalised[0]);
      escapeHtml(capitalised, html);
    }
    html.append("</p>");
    // The box is flattened into siblings: the opening HTML, the box's children in order, then the
    // closing "</div>". The anchor advances so each child lands after the one before it.
    Node* open = tree.trustedHtmlBlock(html);
    box->insertBefore(open);
    Node* anchor = open;
    while (Node* child = box->firstChild) {
      anchor->insertAfter(child);
      anchor = child;
    }
    anchor->insertAfter(tree.trustedHtmlBlock("</div>"));
    box->unlink();
  }
}

std::shared_ptr<const Extension> mdAdmonitions() { return std::make_shared<Admonitions>(); }

}  // namespace pw::md::ext
