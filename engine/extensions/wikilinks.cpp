/*
 * Turns `[[page#section|label]]` forms in a parsed tree's text runs into link nodes. The extension
 * wraps the engine's existing parse function, so expansion runs on the finished tree and only when
 * `sourceMayYield` accepts the source for `[`. matchWikiLink measures one candidate, makeWikiLink
 * builds the link through a slug function, and expandWikilinksInAst splices plain text and link
 * pieces back into each run. defaultSlugify lowercases the text and joins its ASCII letter and
 * digit groups with hyphens.
 */
#include <string>

#include "extensions.h"
#include "text_runs.h"
#include "unicode.h"

namespace pw::md::ext {

namespace {

struct WikiMatch {
  std::size_t end = 0;  // just past the closing `]]`
  // Views into the run's text, trimmed; section and label stay empty when their part is absent.
  std::string_view page, section, label;
};

// A wiki link starting at `at` (which holds `[[`), or nothing.
std::optional<WikiMatch> matchWikiLink(std::string_view s, std::size_t at) {
  // Returns the first index at or after `from` that holds any of `stops`, or `s.size()`.
  auto stretch = [&](std::size_t from, std::string_view stops) {
    std::size_t i = from;
    while (i < s.size() && stops.find(s[i]) == std::string_view::npos) ++i;
    return i;
  };
  WikiMatch m;
  std::size_t i = at + 2;
  std::size_t end = stretch(i, std::string_view("[]\n|#", 5));
  // An empty page, as in `[[]]` or `[[#x]]`, means no link.
  if (end == i) return std::nullopt;
  m.page = s.substr(i, end - i);
  i = end;
  if (i < s.size() && s[i] == '#') {
    end = stretch(i + 1, std::string_view("[]\n|", 4));
    // An empty section after `#` or an empty label after `|` rejects the whole candidate.
    if (end == i + 1) return std::nullopt;
    m.section = s.substr(i + 1, end - i - 1);
    i = end;
  }
  if (i < s.size() && s[i] == '|') {
    end = stretch(i + 1, std::string_view("[]\n", 3));
    if (end == i + 1) return std::nullopt;
    m.label = s.substr(i + 1, end - i - 1);
    i = end;
  }
  // Anything other than `]]` here rejects the candidate: a `[`, a newline or the end of the text.
  // For example `[[a[b]]` stops at the inner `[`.
  if (s.substr(i, 2) != "]]") return std::nullopt;
  m.end = i + 2;
  // Trimming happens only after the bounds are fixed, so `[[  ]]` still matches, with an empty
  // page.
  m.page = unicode::trim(m.page);
  m.section = unicode::trim(m.section);
  m.label = unicode::trim(m.label);
  return m;
}

Node* makeWikiLink(Tree& tree, const WikiMatch& m, const SlugFn& slugify) {
  // With defaultSlugify, `[[My Page#Two Words]]` gets the destination `my-page#two-words`.
  std::string destination = slugify(m.page);
  std::string text;
  if (!m.section.empty()) {
    destination += '#';
    destination += slugify(m.section);
  }
  // The label wins if there is one; otherwise a section shows as "page § section", and otherwise
  // the page alone is shown.
  if (!m.label.empty()) {
    text.assign(m.label);
  } else if (!m.section.empty()) {
    text.assign(m.page);
    text += " \u00A7 ";
    text += m.section;
  } else {
    text.assign(m.page);
  }
  Node* link = tree.makeNode(T_LINK);
  link->edit().destination = tree.store(destination);
  link->edit().title = tree.store(m.page);
  link->appendChild(makeTextNode(tree, text));
  return link;
}

class WikilinksExtension final : public Extension {
 public:
  explicit WikilinksExtension(SlugFn slugify) : slugify_(std::move(slugify)) {}
  std::string_view name() const override { return "mdWikilinks"; }
  void install(Engine& engine) const override {
    // The lambda captures the previously installed parse function by value and calls it first, so
    // extensions installed earlier still run.
    engine.parseFn = [prev = engine.parseFn, slugify = slugify_](std::string_view source) {
      Tree tree = prev(source);
      if (sourceMayYield(source, "[")) expandWikilinksInAst(tree, slugify);
      return tree;
    };
  }

 private:
  SlugFn slugify_;
};

}  // namespace

std::shared_ptr<const Extension> mdWikilinks(SlugFn slugify) {
  // An empty function falls back to defaultSlugify.
  if (!slugify) slugify = defaultSlugify;
  return std::make_shared<WikilinksExtension>(std::move(slugify));
}

// Example: "  Hello, World! " becomes "hello-world". A dash is added only between two kept groups,
// so leading and trailing separators vanish. Non-ASCII bytes count as separators.
std::string defaultSlugify(std::string_view text) {
  std::string lower;
  unicode::appendLower(lower, unicode::trim(text));
  std::string slug;
  slug.reserve(lower.size());
  bool pendingDash = false;
  for (char c : lower) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      if (pendingDash && !slug.empty()) slug += '-';
      pendingDash = false;
      slug += c;
    } else {
      pendingDash = true;
    }
  }
  return slug;
}

void expandWikilinksInAst(Tree& tree, const SlugFn& slugify) {
  if (tree.document == nullptr) return;
  // Same fallback as mdWikilinks, for direct callers that pass an empty function.
  const SlugFn slug = slugify ? slugify : SlugFn(defaultSlugify);
  std::vector<RunPiece> out;
  for (const TextRun& run : collectTextRuns(tree.document, "[[")) {
    std::string_view text = run.text();
    out.clear();
    std::size_t copied = 0;
    for (std::size_t i = text.find("[["); i != std::string_view::npos;) {
      std::optional<WikiMatch> m = matchWikiLink(text, i);
      if (!m) {
        // After a failed match, the search resumes one byte on, so `[[[a]]` fails at offset 0 and
        // then matches at offset 1.
        i = text.find("[[", i + 1);
        continue;
      }
      out.push_back(RunPiece::text(text.substr(copied, i - copied)));
      out.push_back(RunPiece::made(makeWikiLink(tree, *m, slug)));
      copied = m->end;
      i = text.find("[[", copied);
    }
    // Runs without a single match are left untouched.
    if (out.empty()) continue;
    // The text after the last link closes the run.
    out.push_back(RunPiece::text(text.substr(copied)));
    replaceTextRun(tree, run, out);
  }
}

}  // namespace pw::md::ext
