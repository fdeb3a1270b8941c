// Footnotes: `[^id]: text` definitions are cut from the source line by line,
// `[^id]` references in text become numbered `footnote_ref` nodes, and the
// rendered page gets a list of the referenced definitions at its end.
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "extensions.h"
#include "text_runs.h"
#include "unicode.h"

namespace pw::md::ext {

namespace {

bool isWhiteAt(std::string_view s, std::size_t i, int* len) {
  *len = 1;
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return unicode::isWhitespace(c);
  return unicode::isWhitespace(unicode::decodeAt(s, i, len));
}

// Length of an id starting at `i`: characters other than `]` and white space.
std::size_t idLength(std::string_view s, std::size_t i) {
  std::size_t p = i;
  while (p < s.size() && s[p] != ']') {
    int len;
    if (isWhiteAt(s, p, &len)) break;
    p += static_cast<std::size_t>(len);
  }
  return p - i;
}

// A line without its line end; a CR before the line feed belongs to the line end.
std::string_view lineContent(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// `[^id]:` at the start of the line, and at most one space or tab after it.
bool matchDefinitionStart(std::string_view line, std::string_view* id, std::string_view* text) {
  if (!line.starts_with("[^")) return false;
  std::size_t n = idLength(line, 2);
  // idLength never passes the end, so 2 + n is a valid offset for compare.
  if (n == 0 || line.compare(2 + n, 2, "]:") != 0) return false;
  std::size_t p = 2 + n + 2;
  // Only one blank is removed: "[^1]:  two" gives id "1" and text " two".
  if (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  *id = line.substr(2, n);
  *text = line.substr(p);
  return true;
}

// Spaces or tabs, then a character that is not white space: the rest of the
// line from that character, or nothing.
std::optional<std::string_view> indentedContinuation(std::string_view line) {
  std::size_t p = 0;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  // A line that is not indented, or that holds only blanks, is no continuation.
  if (p == 0 || p == line.size()) return std::nullopt;
  int len;
  if (isWhiteAt(line, p, &len)) return std::nullopt;
  return line.substr(p);
}

// The source split at line feeds; each line keeps any CR of its own.
std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = s.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(s.substr(start));
      return lines;
    }
    lines.push_back(s.substr(start, lf - start));
    start = lf + 1;
  }
}

void appendDecimal(std::string& out, int value) {
  // Sixteen bytes hold any int with its sign, so to_chars cannot run out of room.
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
}

// Text runs in document order (references are numbered as they are read).
std::vector<TextRun> textRunsInOrder(Node* root, std::string_view trigger) {
  std::vector<TextRun> runs;
  Walker walker(root);
  while (auto ev = walker.next()) {
    Node* n = ev->node;
    // A run starts at a text node whose previous sibling is not text, then extends over the
    // following text siblings. joined_ is filled only when the run spans several nodes.
    if (!ev->entering || n->type != T_TEXT || (n->prev && n->prev->type == T_TEXT)) continue;
    TextRun run;
    run.first = n;
    run.last = n;
    while (run.last->next && run.last->next->type == T_TEXT) run.last = run.last->next;
    if (run.first != run.last) {
      for (Node* t = run.first; t != run.last->next; t = t->next) run.joined_.append(t->literal);
    }
    if (run.text().find(trigger) != std::string_view::npos) runs.push_back(std::move(run));
  }
  return runs;
}

class FootnotesExtension final : public Extension {
 public:
  std::string_view name() const override { return "mdFootnotes"; }
  void install(Engine& engine) const override {
    // Definitions are cut before parsing so their lines never become paragraphs. References are
    // numbered after parsing, and the definitions and order are kept on the tree.
    engine.parseFn = [previous = engine.parseFn](std::string_view source) {
      FootnoteDefsCut cut = stripFootnoteDefs(source);
      Tree tree = previous(cut.rest);
      FootnoteRefs refs = expandFootnoteRefs(tree, cut.defs);
      tree.footnotes = Footnotes{std::move(cut.defs), std::move(refs.order)};
      return tree;
    };
    engine.renderFn = [previous = engine.renderFn](Tree& tree, const RenderOverrides& overrides) {
      lowerFootnoteRefs(tree);
      std::string html = previous(tree, overrides);
      // The list is appended only when a definition was actually referenced.
      if (tree.footnotes && !tree.footnotes->order.empty()) {
        html = renderFootnotesHtml(std::move(html), tree.footnotes->order, tree.footnotes->defs);
      }
      return html;
    };
  }
};

}  // namespace

FootnoteDefsCut stripFootnoteDefs(std::string_view source) {
  FootnoteDefsCut cut;
  if (source.find("[^") == std::string_view::npos) {
    cut.rest = std::string(source);
    return cut;
  }
  std::vector<std::string_view> lines = splitLines(source);
  cut.rest.reserve(source.size());
  bool first = true;
  auto keep = [&](std::string_view line) {
    if (!first) cut.rest.push_back('\n');
    cut.rest.append(line);
    first = false;
  };

  std::size_t i = 0;
  while (i < lines.size()) {
    std::string_view id, text;
    // "[^n]: one\n    two\n\nText" stores "one\ntwo" under "n" and leaves "\n\nText" as the rest.
    // Each definition, however many lines it had, becomes one empty line.
    if (!matchDefinitionStart(lineContent(lines[i]), &id, &text)) {
      keep(lines[i++]);
      continue;
    }
    std::string def(text);
    ++i;
    while (i < lines.size()) {
      std::string_view line = lineContent(lines[i]);
      if (auto more = indentedContinuation(line)) {
        def.push_back('\n');
        // Continuation lines lose all their leading blanks, not just one level.
        def.append(*more);
        ++i;
      } else if (line.empty() && i + 1 < lines.size() &&
                 indentedContinuation(lineContent(lines[i + 1]))) {
        def.push_back('\n');
        ++i;
      } else {
        break;
      }
    }
    // A repeated id keeps the later definition.
    cut.defs.insert_or_assign(std::string(id), std::move(def));
    keep("");
  }
  return cut;
}

FootnoteRefs expandFootnoteRefs(Tree& tree, const std::unordered_map<std::string, std::string>& defs) {
  FootnoteRefs refs;
  // Without definitions no reference is made, and `[^id]` stays plain text.
  if (defs.empty() || !tree.document) return refs;
  std::vector<RunPiece> pieces;
  std::string key;
  for (const TextRun& run : textRunsInOrder(tree.document, "[^")) {
    std::string_view s = run.text();
    pieces.clear();
    std::size_t textStart = 0;
    std::size_t pos = 0;
    while ((pos = s.find("[^", pos)) != std::string_view::npos) {
      std::size_t n = idLength(s, pos + 2);
      std::size_t close = pos + 2 + n;
      // A malformed reference skips only one byte, so a later "[^" inside the same text is still
      // found.
      if (n == 0 || close >= s.size() || s[close] != ']') {
        ++pos;
        continue;
      }
      std::string_view id = s.substr(pos + 2, n);
      key.assign(id);
      // Ids with no definition stay as text, and the search resumes after their ']'.
      if (!defs.contains(key)) {
        pos = close + 1;
        continue;
      }
      // An id's first use takes the next number, and later uses reuse it. "[^b] [^a] [^b]" numbers
      // b as 1 and a as 2, with order ["b", "a"].
      auto [it, isNew] = refs.used.try_emplace(key, static_cast<int>(refs.order.size()) + 1);
      if (isNew) refs.order.push_back(key);
      Node* ref = tree.makeNode(T_FOOTNOTE_REF);
      ref->edit().data = tree.makeData();
      // The id goes through tree.store instead of keeping a view into the run's text.
      ref->ext().data->id = tree.store(id);
      ref->ext().data->num = it->second;
      // Pieces alternate text and reference nodes; text pieces may be empty, as when a run starts
      // with a reference.
      pieces.push_back(RunPiece::text(s.substr(textStart, pos - textStart)));
      pieces.push_back(RunPiece::made(ref));
      pos = close + 1;
      textStart = pos;
    }
    if (pieces.empty()) continue;
    // The text after the last reference closes the run.
    pieces.push_back(RunPiece::text(s.substr(textStart)));
    replaceTextRun(tree, run, pieces);
  }
  return refs;
}

void lowerFootnoteRefs(Tree& tree) {
  if (!tree.document) return;
  std::vector<Node*> refs =
      findAll(tree.document, [](const Node* n) { return n->type == T_FOOTNOTE_REF; });
  std::string html;
  for (Node* ref : refs) {
    std::string_view id = ref->ext().data ? ref->ext().data->id : std::string_view();
    // A node without data renders with an empty id and the number 0.
    int num = ref->ext().data ? ref->ext().data->num : 0;
    html.assign("<sup class=\"footnote-ref\"><a href=\"#fn-");
    escapeHtml(id, html);
    html.append("\" id=\"fnref-");
    escapeHtml(id, html);
    html.append("\">");
    appendDecimal(html, num);
    html.append("</a></sup>");
    replaceNode(ref, tree.trustedHtmlInline(html));
  }
}

std::string renderFootnotesHtml(std::string html, const std::vector<std::string>& order,
                                const std::unordered_map<std::string, std::string>& defs) {
  if (order.empty()) return html;
  html.append("<section class=\"footnotes\">\n<ol>\n");
  for (const std::string& id : order) {
    auto it = defs.find(id);
    html.append("<li id=\"fn-");
    escapeHtml(id, html);
    html.append("\"><p>");
    // The definition is HTML-escaped rather than parsed as Markdown, so its markup shows
    // literally. Its line feeds stay in the paragraph, and definitions that were never referenced
    // are not listed.
    if (it != defs.end()) escapeHtml(it->second, html);
    html.append(" <a href=\"#fnref-");
    escapeHtml(id, html);
    html.append("\" class=\"footnote-back\">&#8617;</a></p></li>\n");
  }
  html.append("</ol>\n</section>\n");
  return html;
}

std::shared_ptr<const Extension> mdFootnotes() { return std::make_shared<FootnotesExtension>(); }

}  // namespace pw::md::ext
