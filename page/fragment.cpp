/*
 * Renders one Markdown document into a sanitised HTML fragment with its title, heading ids,
 * diagram fence lines and warnings. renderFragment parses with the given or default extensions and
 * collects the headings before rendering. Ids in the rendered HTML are made unique first. Heading
 * slugs then step around those ids and the reserved ones, and anchorHeadings writes prefixed ids
 * into the heading tags it can pair. Relinking, sanitising and picture relinking follow, in that
 * order.
 */
#include "ascii.h"
#include "fragment.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "attributes.h"
#include "errors.h"
#include "ids.h"
#include "extensions.h"
#include "option_checks.h"
#include "paths.h"
#include "relink.h"
#include "unicode.h"

namespace pw::page {
namespace {

using md::Node;

constexpr md::KindSet kHeadingTextContainers{
    md::T_HEADING,   md::T_EMPH,      md::T_STRONG,    md::T_LINK,      md::T_STRIKETHROUGH,
    md::T_HIGHLIGHT, md::T_SUBSCRIPT, md::T_SUPERSCRIPT};

// Tags removed, the four renderer entities decoded, white space collapsed and trimmed.
std::string plainText(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  // White space is never written directly. A run of it sets pendingSpace, and put writes one space
  // before the next visible character unless nothing is out yet, so '  a \n b  ' becomes 'a b'.
  bool pendingSpace = false;
  auto put = [&](char c) {
    if (pendingSpace && !out.empty()) out += ' ';
    pendingSpace = false;
    out += c;
  };
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    // A tag is dropped up to its '>' without adding a space, so 'a<br>b' gives 'ab'. A '<' with no
    // later '>' stays as text.
    if (c == '<') {
      const std::size_t close = html.find('>', i + 1);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    if (ascii::isSpace(c)) {
      pendingSpace = true;
      continue;
    }
    // Only these four entities are decoded, each once: '&amp;lt;' gives '&lt;'. Any other '&' is a
    // plain character.
    if (c == '&') {
      static constexpr std::pair<std::string_view, char> kEntities[] = {
          {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&amp;", '&'}};
      bool decoded = false;
      for (const auto& [entity, ch] : kEntities) {
        if (html.substr(i, entity.size()) == entity) {
          put(ch);
          i += entity.size() - 1;
          decoded = true;
          break;
        }
      }
      if (decoded) continue;
    }
    put(c);
  }
  return out;
}

// A heading's content as the renderer writes it, reduced to plain text: what an
// anchor candidate in the HTML must show to be this heading.
std::string pairingText(const Node* heading) {
  // Line breaks become spaces, inline HTML goes in raw, image nodes add nothing and other literals
  // are escaped. That way plainText of this text equals plainText of the matching HTML heading's
  // content in pairHeadings.
  std::string html;
  md::Walker walker(const_cast<Node*>(heading), kHeadingTextContainers);
  while (auto ev = walker.next()) {
    const Node* n = ev->node;
    if (!ev->entering || n == heading) continue;
    if (n->type == md::T_SOFTBREAK || n->type == md::T_LINEBREAK) {
      html += ' ';
    } else if (n->type == md::T_HTML_INLINE) {
      html += n->literal;
    } else if (n->type != md::T_IMAGE) {
      md::escapeHtml(n->literal, html);
    }
  }
  return plainText(html);
}

struct CollectedHeading {
  int level;
  std::string text;
  std::string slug;
  std::string pairing;
};

std::vector<CollectedHeading> collect(const md::Tree& tree) {
  // Entries and heading nodes are joined by position: the i-th heading node met in the walk gives
  // the i-th entry its pairing text. Heading nodes past the last entry are skipped.
  std::vector<md::ext::HeadingEntry> entries = md::ext::collectHeadings(tree, {1, 6});
  std::vector<CollectedHeading> headings;
  headings.reserve(entries.size());
  std::size_t i = 0;
  md::Walker walker(tree.document, md::BLOCK_CONTAINERS);
  while (auto ev = walker.next()) {
    if (!ev->entering || ev->node->type != md::T_HEADING || i >= entries.size()) continue;
    md::ext::HeadingEntry& e = entries[i++];
    headings.push_back({e.level, std::move(e.text), std::move(e.slug), pairingText(ev->node)});
  }
  return headings;
}

// Renames the headings whose prefixed slug is reserved; returns old slug → new slug.
std::unordered_map<std::string, std::string> avoidReserved(
    std::vector<CollectedHeading>& headings, const std::unordered_set<std::string>& reserved,
    const std::string& prefix) {
  std::unordered_map<std::string, std::string> renamed;
  if (reserved.empty()) return renamed;
  std::unordered_set<std::string> prefixedSlugs;
  // Every heading's prefixed slug is off limits, so a new name never lands on another heading.
  // Example: prefix 'd1-', slug 'intro', reserved {'d1-intro'}. 'intro-1' is tried and, if
  // 'd1-intro-1' is in none of the three sets, becomes the slug, with renamed mapping 'intro' to
  // 'intro-1'.
  for (const CollectedHeading& h : headings) prefixedSlugs.insert(prefix + h.slug);
  std::unordered_set<std::string> taken;
  for (CollectedHeading& h : headings) {
    if (!reserved.count(prefix + h.slug)) continue;
    for (int t = 1;; ++t) {
      std::string candidate = h.slug + "-" + std::to_string(t);
      const std::string prefixed = prefix + candidate;
      if (reserved.count(prefixed) || prefixedSlugs.count(prefixed) || taken.count(prefixed)) {
        continue;
      }
      taken.insert(prefixed);
      // The map is keyed by the slug before renaming. appendPrefixed uses it to send in-page hrefs
      // such as '#intro' to the new anchor.
      renamed.emplace(h.slug, candidate);
      h.slug = std::move(candidate);
      break;
    }
  }
  return renamed;
}

// A heading whose slug the document's own HTML or an earlier heading already holds
// takes the next free numbered form of its bare slug.
void uniqueHeadingSlugs(std::vector<CollectedHeading>& headings,
                        std::unordered_set<std::string> taken) {
  std::unordered_set<std::string> slugs;
  // All current slugs are held apart so a numbered form never takes a slug that a later heading
  // still has.
  for (const CollectedHeading& h : headings) slugs.insert(h.slug);
  for (CollectedHeading& h : headings) {
    if (taken.insert(h.slug).second) continue;
    std::string bare = md::ext::slugify(h.text);
    // The numbered form comes from the slug of the heading text ('section' when that is empty) and
    // counts from 1. A heading 'Setup' meeting an HTML id 'setup' becomes 'setup-1' if that is
    // free.
    h.slug = nextFreeId(bare.empty() ? "section" : bare, taken, slugs);
    taken.insert(h.slug);
  }
}

// The first lines of the fenced diagram blocks, in document order.
std::vector<int> diagramFenceLines(const md::Tree& tree) {
  std::vector<int> lines;
  md::Walker walker(tree.document, md::BLOCK_CONTAINERS);
  while (auto ev = walker.next()) {
    const Node* n = ev->node;
    if (!ev->entering || n->type != md::T_CODE_BLOCK || !n->ext().isFenced) continue;
    const std::string_view info = n->ext().info;
    // The info string's first word, up to a space or tab, must be exactly 'mermaid': 'mermaid
    // title' counts, 'mermaidjs' does not.
    if (info.substr(0, info.find_first_of(" \t")) != "mermaid") continue;
    lines.push_back(n->sourcepos ? n->sourcepos->startLine : 0);
  }
  return lines;
}

std::string unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::optional<std::string> frontMatterTitle(const md::Tree& tree) {
  // Only YAML front matter is read, and only a line that starts exactly with 'title:' at its first
  // column. Indented keys and an empty 'title:' are passed over and the search goes on.
  if (!tree.frontmatter || tree.frontmatter->lang != "yaml") return std::nullopt;
  std::string_view rest = tree.frontmatter->content;
  while (!rest.empty()) {
    const std::size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    if (line.substr(0, 6) != "title:") continue;
    const std::string_view value = md::unicode::trim(line.substr(6));
    if (!value.empty()) return unquote(value);
  }
  return std::nullopt;
}

struct HtmlHeading {
  std::size_t open;      // offset of `<hN>`
  std::size_t contentEnd;  // offset of `</hN>`
  int level;
};

std::vector<HtmlHeading> findHtmlHeadings(std::string_view html) {
  std::vector<HtmlHeading> found;
  for (std::size_t at = html.find("<h"); at != std::string_view::npos; at = html.find("<h", at + 1)) {
    // Only '<h', a digit 1 to 6 and '>' qualify, so '<hr>', '<h7>' and heading tags with
    // attributes are skipped. The size test keeps html[at + 3] in range.
    if (at + 3 >= html.size() || html[at + 2] < '1' || html[at + 2] > '6' || html[at + 3] != '>') {
      continue;
    }
    const char close[] = {'<', '/', 'h', html[at + 2], '>'};
    const std::size_t end = html.find(std::string_view(close, 5), at + 4);
    if (end == std::string_view::npos) continue;
    found.push_back({at, end, html[at + 2] - '0'});
    at = end;
  }
  return found;
}

// For each HTML heading, the collected heading it anchors, or -1.
std::vector<int> pairHeadings(std::string_view html, const std::vector<HtmlHeading>& found,
                              const std::vector<CollectedHeading>& headings) {
  std::vector<int> pairs(found.size(), -1);
  // When the count and the levels match in order, headings pair by position with no text
  // comparison.
  bool sameShape = found.size() == headings.size();
  for (std::size_t i = 0; sameShape && i < found.size(); ++i) {
    sameShape = found[i].level == headings[i].level;
  }
  if (sameShape) {
    for (std::size_t i = 0; i < found.size(); ++i) pairs[i] = static_cast<int>(i);
    return pairs;
  }
  // Otherwise pairing is greedy and in order: an HTML heading takes the next collected heading
  // only when both level and plain text match. next advances only on a match, so extra HTML
  // headings, such as raw ones written in the Markdown, stay at -1.
  std::size_t next = 0;
  for (std::size_t i = 0; i < found.size() && next < headings.size(); ++i) {
    const HtmlHeading& h = found[i];
    if (h.level != headings[next].level) continue;
    const std::size_t contentStart = h.open + 4;
    if (plainText(html.substr(contentStart, h.contentEnd - contentStart)) !=
        headings[next].pairing) {
      continue;
    }
    pairs[i] = static_cast<int>(next++);
  }
  return pairs;
}

// Appends `segment` with every id and every in-page href ("#X") of its tags moved
// into the prefix, so no spelling of an id escapes the document's namespace.
void appendPrefixed(std::string_view segment, const std::string& prefix,
                    const std::unordered_map<std::string, std::string>& renamed,
                    std::string& out) {
  std::size_t copied = 0;
  forEachAttribute(segment, [&](const TagAttribute& a) {
    const bool isId = ascii::equalsNoCase(a.name, "id");
    const bool isLocalHref = ascii::equalsNoCase(a.name, "href") && a.valueStart < a.valueEnd &&
                             segment[a.valueStart] == '#';
    if (!isId && !isLocalHref) return;
    // An id gets the prefix before its value, a local href after the '#'. With prefix 'd1-' and
    // renamed {'intro': 'intro-1'}, id="fn1" becomes id="d1-fn1" and href="#intro" becomes
    // href="#d1-intro-1". Ids themselves are never looked up in renamed.
    const std::size_t idStart = isId ? a.valueStart : a.valueStart + 1;
    out.append(segment, copied, idStart - copied);
    out += prefix;
    const std::string_view value = segment.substr(idStart, a.valueEnd - idStart);
    const auto it = isId || renamed.empty() ? renamed.end() : renamed.find(std::string(value));
    out += it == renamed.end() ? value : std::string_view(it->second);
    copied = a.valueEnd;
  });
  out.append(segment, copied);
}

struct Anchored {
  std::string html;
  std::vector<bool> placed;  // per collected heading
};

Anchored anchorHeadings(std::string_view html, const std::vector<CollectedHeading>& headings,
                        const std::string& prefix,
                        const std::unordered_map<std::string, std::string>& renamed) {
  const std::vector<HtmlHeading> found = findHtmlHeadings(html);
  const std::vector<int> pairs = pairHeadings(html, found, headings);
  // With no prefix and no renames, the text between headings is copied verbatim.
  const bool prefixing = !prefix.empty() || !renamed.empty();
  Anchored result{{}, std::vector<bool>(headings.size(), false)};
  std::string& out = result.html;
  out.reserve(html.size() + html.size() / 8);
  auto copy = [&](std::string_view segment) {
    if (prefixing) {
      appendPrefixed(segment, prefix, renamed, out);
    } else {
      out += segment;
    }
  };
  std::size_t copied = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (pairs[i] < 0) continue;
    const CollectedHeading& heading = headings[static_cast<std::size_t>(pairs[i])];
    result.placed[static_cast<std::size_t>(pairs[i])] = true;
    // The text before the heading goes through copy, but its '<hN>' is replaced by a tag carrying
    // the prefixed slug. Level 2, prefix 'd1-', slug 'setup' gives <h2 id="d1-setup">.
    copy(html.substr(copied, found[i].open - copied));
    out += "<h";
    out += static_cast<char>('0' + found[i].level);
    out += " id=\"";
    md::escapeHtml(prefix + heading.slug, out);
    out += "\">";
    // Resuming after '<hN>' sends the heading's content and closing tag through the next copy.
    copied = found[i].open + 4;
  }
  copy(html.substr(copied));
  return result;
}

const SanitizeOptions& builderSanitizeOptions() {
  // Built on the first call and shared afterwards: the default allowlist plus an input tag limited
  // to type, checked and disabled. Other fields keep their defaults, so allowDataImage stays
  // false.
  static const SanitizeOptions options = [] {
    SanitizeOptions o;
    o.allowedTags = defaultAllowlist().tags;
    o.allowedTags->insert("input");
    o.allowedAttributes = defaultAllowlist().attributes;
    (*o.allowedAttributes)["input"] = {"type", "checked", "disabled"};
    return o;
  }();
  return options;
}

}  // namespace

void checkEntry(const DocumentEntry& entry, std::optional<double> index) {
  if (entry.path.empty()) throwBadInput("document.path must be a non-empty string", index, "path");
}

void checkExtras(const std::optional<Extensions>& extras) {
  if (!extras) return;
  for (const auto& extension : *extras) {
    if (!extension) {
      // A null anywhere refuses the whole list. The error shows each entry as its quoted name or
      // as null, e.g. ["a",null].
      std::string names = "[";
      for (const auto& e : *extras) {
        if (names.size() > 1) names += ',';
        names += e ? "\"" + std::string(e->name()) + "\"" : "null";
      }
      refuseExtras(md::RawJson{names + "]"});
    }
  }
}

Extensions defaultExtensions() {
  return {md::ext::mdFrontmatter(), md::ext::mdFootnotes(), md::ext::mdToc(),
          md::ext::mdAdmonitions()};
}

RenderedDocument renderFragment(const DocumentEntry& entry, const FragmentOptions& options) {
  checkEntry(entry, std::nullopt);
  checkExtras(options.extras);
  checkLinks(options.links);

  md::EngineOptions engineOptions;
  if (options.maxNodes) engineOptions.maxNodes = *options.maxNodes;
  md::Engine engine = md::createMd(engineOptions);
  // Given extras replace the default set entirely; an empty list installs no extension.
  for (const auto& extension : options.extras ? *options.extras : defaultExtensions()) {
    engine.use(extension);
  }
  md::Tree tree = engine.parse(entry.source);

  std::vector<CollectedHeading> headings = collect(tree);
  const std::string& prefix = options.idPrefix;

  RenderedDocument doc;
  doc.id = options.id ? *options.id : documentId(entry.path);
  doc.path = entry.path;
  // Title order: the entry's own title, then the front matter title, then the first level-1
  // heading's text, then the path's base name with a 'title/fallback' warning carrying that name.
  if (entry.title) {
    doc.title = *entry.title;
  } else if (std::optional<std::string> fromFrontMatter = frontMatterTitle(tree)) {
    doc.title = std::move(*fromFrontMatter);
  } else {
    for (const CollectedHeading& h : headings) {
      if (h.level == 1) {
        doc.title = h.text;
        break;
      }
    }
    if (doc.title.empty()) {
      doc.title = baseName(entry.path);
      doc.warnings.push_back({"title/fallback", entry.path, doc.title});
    }
  }

  md::RenderOverrides overrides;
  overrides.safe = false;
  std::unordered_set<std::string> rawIds;
  // Ids are made unique before heading slugs are settled, and rawIds receives every id the HTML
  // then defines, so the slugs chosen next avoid them. Reserved ids are avoided only after that.
  const std::string rendered = withUniqueIds(engine.render(tree, overrides), rawIds);
  uniqueHeadingSlugs(headings, std::move(rawIds));
  const auto renamed = avoidReserved(headings, options.reservedIds, prefix);
  doc.diagramLines = diagramFenceLines(tree);
  Anchored anchored = anchorHeadings(rendered, headings, prefix, renamed);
  for (std::size_t i = 0; i < headings.size(); ++i) {
    if (!anchored.placed[i]) {
      doc.warnings.push_back({"heading/unanchored", entry.path, headings[i].text});
    }
  }
  SourceLines lines(entry.source);
  const std::string relinked = relinkHtml(anchored.html, entry, options.links, lines, doc.warnings);
  // Pictures come after the sanitiser: it refuses every data: address, and an embedded
  // picture is one the resolver has checked by its bytes.
  doc.html = relinkPictures(sanitizeHtml(relinked, builderSanitizeOptions()), entry,
                            options.links, lines, doc.warnings);

  doc.headings.reserve(headings.size());
  for (CollectedHeading& h : headings) {
    doc.headings.push_back({h.level, std::move(h.text), prefix + h.slug});
  }
  return doc;
}

}  // namespace pw::page
