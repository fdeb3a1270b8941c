/*
 * Repairs in-page links once every document is rendered. resolveAnchors first gathers every id the
 * page defines. For each `href="#X"` whose X matches none of them, targetOf picks the document X
 * points into, and X is looked up in that document's table of other slug forms, built by
 * headingForms. The href is then rewritten to the heading's real id, or a missing-anchor warning
 * is recorded. Each table is built at most once per target document and kept for the rest of the
 * loop; hostSlug supplies the form most of its keys use.
 */
#include "anchors.h"

#include <optional>
#include <unordered_map>

#include "ascii.h"
#include "attributes.h"
#include "extensions.h"
#include "paths.h"
#include "source_lines.h"
#include "unicode.h"

namespace pw::page {
namespace {

namespace unicode = md::unicode;

// The ids one document's headings answer to under other slug forms.
std::unordered_map<std::string, std::string> headingForms(const RenderedDocument& doc) {
  std::unordered_map<std::string, std::string> forms;
  std::unordered_map<std::string, int> seen;
  for (const Heading& h : doc.headings) {
    const std::string host = hostSlug(h.text);
    // `n` is the occurrence index before the increment, so three headings "Intro" give n = 0, 1, 2
    // and the keys "intro", then "intro-1" and "intro_1", then "intro-2" and "intro_2".
    const int n = seen[host]++;
    if (n == 0) {
      // emplace never overwrites, so when two headings produce the same key the earlier heading
      // keeps it.
      forms.emplace(host, h.id);
      continue;
    }
    // Repeats are numbered "-N" by hosting sites and "_N" by some documentation tools.
    forms.emplace(host + "-" + std::to_string(n), h.id);
    forms.emplace(host + "_" + std::to_string(n), h.id);
  }
  // slugify forms are added only after all host forms, so a slugify key equal to a host key keeps
  // the host mapping.
  for (const Heading& h : doc.headings) forms.emplace(md::ext::slugify(h.text), h.id);
  return forms;
}

struct Target {
  std::size_t doc;
  std::string fragment;  // as the link writes it, without the document's prefix
};

// Which document a missing id points into: the one whose "ID--" prefix it carries
// (the longest), else its own.
Target targetOf(std::string_view id, std::size_t from, const std::vector<RenderedDocument>& docs) {
  // With a single document there are no "ID--" prefixes, so the fragment stays in the linking
  // document unchanged.
  if (docs.size() < 2) return {from, std::string(id)};
  std::optional<std::size_t> best;
  for (std::size_t d = 0; d < docs.size(); ++d) {
    const std::string& docId = docs[d].id;
    // The id must have at least one character after "--". With a document "api", the id
    // "api--intro" gives that document and the fragment "intro".
    if (id.size() > docId.size() + 2 && id.starts_with(docId) &&
        id.substr(docId.size(), 2) == "--" && (!best || docId.size() > docs[*best].id.size())) {
      best = d;
    }
  }
  if (!best) return {from, std::string(id)};
  return {*best, std::string(id.substr(docs[*best].id.size() + 2))};
}

}  // namespace

// Trims and lower-cases the whole text, then works per code point. A space becomes '-'. ASCII
// letters, digits, '-' and '_' are kept, and all other ASCII, including tabs, is dropped.
// Non-ASCII is kept unless it is punctuation or white space. "Hello, World!" gives "hello-world",
// and "A  b" gives "a--b".
std::string hostSlug(std::string_view text) {
  std::string lower;
  unicode::appendLower(lower, unicode::trim(text));
  std::string slug;
  slug.reserve(lower.size());
  for (std::size_t i = 0; i < lower.size();) {
    int len = 1;
    const char32_t cp = unicode::decodeAt(lower, i, &len);
    // The original UTF-8 bytes are copied for a kept character, so it is not re-encoded.
    const std::string_view bytes = std::string_view(lower).substr(i, static_cast<std::size_t>(len));
    i += static_cast<std::size_t>(len);
    if (cp == ' ') {
      slug += '-';
    } else if (cp == '-' || cp == '_' || (cp < 0x80 && (ascii::isLetter(static_cast<char>(cp)) || ascii::isDigit(static_cast<char>(cp))))) {
      slug += static_cast<char>(cp);
    } else if (cp >= 0x80 && !unicode::isPunctuation(cp) && !unicode::isWhitespace(cp)) {
      slug += bytes;
    }
  }
  return slug;
}

void resolveAnchors(std::vector<RenderedDocument>& docs, const std::vector<DocumentEntry>& entries,
                    const std::unordered_set<std::string>& pageIds, std::vector<Warning>& warnings) {
  // Starts from the page's own ids and adds every id attribute of every document, decoded so
  // entity-escaped values compare as plain text.
  std::unordered_set<std::string> ids = pageIds;
  for (const RenderedDocument& doc : docs) {
    forEachAttribute(doc.html, [&](const TagAttribute& a) {
      if (ascii::equalsNoCase(a.name, "id")) {
        ids.insert(md::decodeHtml(std::string_view(doc.html).substr(a.valueStart, a.valueEnd - a.valueStart)));
      }
    });
  }
  // One optional table per document, filled only when some link first needs that document.
  std::vector<std::optional<std::unordered_map<std::string, std::string>>> forms(docs.size());
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const std::string_view html = docs[i].html;
    std::optional<SourceLines> lines;
    std::string out;
    // `copied` is the offset up to which `html` has been copied into `out`. It stays zero only if
    // no href was rewritten, and then the document's html is left untouched.
    std::size_t copied = 0;
    forEachAttribute(html, [&](const TagAttribute& a) {
      if (!ascii::equalsNoCase(a.name, "href") || a.valueStart == a.valueEnd ||
          html[a.valueStart] != '#') {
        return;
      }
      const std::string id = md::decodeHtml(html.substr(a.valueStart + 1, a.valueEnd - a.valueStart - 1));
      // A bare "#" and links to an id that exists are left as written.
      if (id.empty() || ids.count(id)) return;
      const Target target = targetOf(id, i, docs);
      if (!forms[target.doc]) forms[target.doc] = headingForms(docs[target.doc]);
      // The fragment is percent-decoded. If the exact lookup misses, it is retried lower-cased, so
      // "#Intro" still finds the key "intro".
      const std::string decoded = decodeUriComponent(target.fragment);
      auto found = forms[target.doc]->find(decoded);
      if (found == forms[target.doc]->end()) {
        std::string lower;
        unicode::appendLower(lower, decoded);
        found = forms[target.doc]->find(lower);
      }
      if (found != forms[target.doc]->end()) {
        // Copies up to and including the '#', then writes the escaped real id in place of the old
        // value; the tail is appended after the scan.
        out.append(html, copied, a.valueStart + 1 - copied);
        md::escapeHtml(found->second, out);
        copied = a.valueEnd;
        return;
      }
      // Source lines are loaded only when the first unresolved anchor in this document appears.
      if (!lines) lines.emplace(entries[i].source);
      int line = lines->next("#" + target.fragment);
      // A zero result leads to a second attempt with the decoded form, when that form differs.
      if (!line && decoded != target.fragment) line = lines->next("#" + decoded);
      // A document path is named only when the link crosses into another document.
      const std::string where = target.doc == i ? "" : docs[target.doc].path;
      Warning w{"link/missing-anchor", docs[i].path, where + "#" + decoded, line};
      // Each warning is kept both on its document and in the build-wide list.
      docs[i].warnings.push_back(w);
      warnings.push_back(std::move(w));
    });
    if (copied == 0) continue;
    out.append(html, copied);
    docs[i].html = std::move(out);
  }
}

}  // namespace pw::page
