/*
 * Builds the single HTML page. build checks the options and gives each document a unique id. It
 * renders the documents in order with a link resolver that maps other documents' paths to in-page
 * anchors, reserving each document's heading ids before the next one is rendered. Once all are
 * rendered, resolveAnchors repairs unresolved in-page links. PageWriter then writes the head,
 * styles, header, navigation, articles, footer and, for several documents, the routing script.
 * Text placed inside comments, style or script passes through commentSafe or guardClosingTag so it
 * cannot end its container.
 */
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "anchors.h"
#include "errors.h"
#include "fragment.h"
#include "option_checks.h"
#include "page.h"
#include "paths.h"
#include "routing_script.h"

namespace pw::page {
namespace {

constexpr std::string_view kNotice[] = {
    "Pagewright page style sheet and script.",
    "Copyright (c) 2026 Tovimar.",
    "Licensed under the MIT License: use, copy, modify and share them freely, keeping this notice.",
    "They are provided as is, without warranty of any kind.",
    "This notice covers only the embedded style sheet and script, not the document content.",
};

// Safe inside HTML comments and style or script comments.
std::string commentSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "-->") == 0) {
      out += "--\\u003e";
      i += 2;
    } else if (text.compare(i, 2, "*/") == 0) {
      out += "* /";
      i += 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string noticeText(const Notice& notice) {
  std::string text;
  for (std::string_view line : kNotice) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  // Only the caller-supplied lines are filtered; the fixed lines are written as they are.
  if (notice.source) text += "\nSource: " + commentSafe(*notice.source);
  if (notice.extra) text += "\n" + commentSafe(*notice.extra);
  return text;
}

// Every `</tag` (any letter case) written as `<\/tag`, so embedded text cannot close its element.
std::string guardClosingTag(const std::string& text, std::string_view tag) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The size check keeps the comparison inside the text. Only text characters are lower-cased,
    // so `tag` must be given in lower case. Only tag.size() characters are compared, so "</STYLE>"
    // becomes "<\/STYLE>".
    if (text.compare(i, 2, "</") == 0 && text.size() - i - 2 >= tag.size()) {
      bool match = true;
      for (std::size_t k = 0; k < tag.size() && match; ++k) {
        char c = text[i + 2 + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        match = c == tag[k];
      }
      if (match) {
        // "<\/" stands for both '<' and '/'; ++i plus the loop step skips the '/'.
        out += "<\\/";
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void checkOptions(const BuildOptions& options) {
  if (options.documents.empty()) {
    throwBadInput("documents must be a non-empty array", std::nullopt, "documents");
  }
  for (std::size_t i = 0; i < options.documents.size(); ++i) {
    // The index is passed as a double, the same type throwBadInput's index context takes.
    checkEntry(options.documents[i], static_cast<double>(i));
  }
  checkTheme(options.theme);
  checkLang(options.lang);
  checkLinks(options.links);
  if (options.toc) checkToc(*options.toc);
  checkExtras(options.extras);
}

// The ids the page writer gives its own elements when it shows several documents.
const std::unordered_set<std::string>& multiPageIds() {
  static const std::unordered_set<std::string> ids = {"md-nav-toggle"};
  return ids;
}

std::vector<std::string> documentIds(const std::vector<DocumentEntry>& documents) {
  std::vector<std::string> ids;
  std::unordered_map<std::string, int> seen;
  std::unordered_set<std::string> taken;
  // With several documents the page writer's own ids are taken first, so no document is given one
  // of them.
  if (documents.size() > 1) taken = multiPageIds();
  for (const DocumentEntry& entry : documents) {
    const std::string base = documentId(entry.path);
    std::string id = base;
    // A suffixed id may itself be another document's id: keep counting past it.
    for (int& n = seen[base]; taken.count(id); id = base + "-" + std::to_string(++n)) {
    }
    taken.insert(id);
    ids.push_back(std::move(id));
  }
  return ids;
}

class PageWriter {
 public:
  PageWriter(const BuildOptions& options, const std::vector<RenderedDocument>& docs,
             std::string_view notice)
      : options_(options), docs_(docs), multi_(docs.size() > 1), notice_(notice) {}

  // Reserves the bodies' size plus 32 KiB for the fixed parts. `out_` is moved out at the end, so
  // a writer writes one page.
  std::string write() {
    std::size_t bodies = 0;
    for (const RenderedDocument& d : docs_) bodies += d.html.size();
    out_.reserve(bodies + 32 * 1024);
    out_ += "<!DOCTYPE html>\n<html lang=\"";
    escape(options_.lang);
    out_ += "\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"referrer\" content=\"no-referrer\">\n<title>";
    escape(pageTitle());
    // The notice sits in an HTML comment; commentSafe on its caller-supplied lines keeps "-->"
    // from closing it early.
    out_ += "</title>\n<!--\n";
    out_ += notice_;
    out_ += "\n-->\n<style>";
    out_ += styleText();
    out_ += "</style>\n</head>\n<body class=\"md-document md-theme-";
    escape(options_.theme);
    out_ += multi_ ? " md-multi\">\n" : " md-single\">\n";
    header();
    if (multi_) navigation();
    out_ += "<main class=\"md-main\">\n";
    for (std::size_t i = 0; i < docs_.size(); ++i) article(i);
    out_ += "</main>\n";
    footer();
    if (multi_) script();
    out_ += "</body>\n</html>\n";
    return std::move(out_);
  }

 private:
  void escape(std::string_view text) { md::escapeHtml(text, out_); }

  std::string pageTitle() const {
    if (options_.title) return *options_.title;
    // With no title, a single page uses its document's title; checkOptions has already required at
    // least one document.
    return multi_ ? "Documents" : docs_.front().title;
  }

  // The same notice heads both the style sheet and the script.
  std::string commentBlock() const { return "/*!\n" + std::string(notice_) + "\n*/\n"; }

  std::string styleText() const {
    std::string text = commentBlock() + css(options_.theme);
    if (options_.css && !options_.css->empty()) text += "\n" + *options_.css + "\n";
    // Guarding after joining covers the caller's CSS as well as the theme's.
    return guardClosingTag(text, "style");
  }

  void header() {
    out_ += "<header class=\"md-top\">";
    // This id is the one listed in multiPageIds, which is why documents never receive it.
    if (multi_) out_ += "<button id=\"md-nav-toggle\" aria-label=\"Menu\">&#9776;</button>";
    out_ += "<span class=\"md-brand\">";
    escape(pageTitle());
    out_ += "</span>";
    if (options_.classification && options_.classification->label) {
      out_ += "<span class=\"md-classification\">";
      escape(*options_.classification->label);
      out_ += "</span>";
    }
    out_ += "</header>\n";
  }

  void navigation() {
    out_ += "<aside class=\"md-nav\">\n";
    for (const RenderedDocument& d : docs_) {
      out_ += "<a class=\"md-nav-item\" href=\"#";
      escape(d.id);
      out_ += "\" data-doc=\"";
      escape(d.id);
      out_ += "\"><span class=\"md-nav-title\">";
      escape(d.title);
      out_ += "</span><span class=\"md-nav-path\">";
      escape(d.path);
      out_ += "</span></a>\n";
    }
    out_ += "</aside>\n";
  }

  void tableOfContents(const RenderedDocument& d) {
    if (!options_.toc) return;
    const TocSettings& toc = *options_.toc;
    std::size_t count = 0;
    for (const Heading& h : d.headings) count += h.level >= toc.minLevel && h.level <= toc.maxLevel;
    // No table is written when no heading falls in the level range, or when fewer headings than
    // minHeadings do.
    if (count == 0 || count < static_cast<std::size_t>(toc.minHeadings)) return;
    out_ += "<nav class=\"md-toc\"><span class=\"md-toc-label\">";
    escape(options_.tocLabel ? *options_.tocLabel : "On this page");
    out_ += "</span> ";
    for (const Heading& h : d.headings) {
      if (h.level < toc.minLevel || h.level > toc.maxLevel) continue;
      out_ += "<a href=\"#";
      escape(h.id);
      out_ += "\" data-level=\"";
      out_ += static_cast<char>('0' + h.level);
      out_ += "\">";
      escape(h.text);
      out_ += "</a>";
    }
    out_ += "</nav>\n";
  }

  void metaSpan(std::string_view cls, const std::optional<std::string>& value) {
    if (!value) return;
    out_ += "<span class=\"";
    out_ += cls;
    out_ += "\">";
    escape(*value);
    out_ += "</span>";
  }

  void article(std::size_t i) {
    const RenderedDocument& d = docs_[i];
    out_ += "<article class=\"md-doc\" id=\"";
    escape(d.id);
    // With several documents only the first article starts visible; the rest carry `hidden`.
    out_ += multi_ && i > 0 ? "\" hidden>\n" : "\">\n";
    out_ += "<div class=\"md-doc-meta\"><span class=\"md-doc-path\">";
    escape(d.path);
    out_ += "</span>";
    if (options_.classification) {
      metaSpan("md-doc-version", options_.classification->version);
      metaSpan("md-doc-date", options_.classification->date);
    }
    out_ += "</div>\n";
    tableOfContents(d);
    out_ += "<div class=\"md-body\">\n";
    // The body goes in as rendered and anchor-resolved, without further escaping.
    out_ += d.html;
    out_ += "</div>\n";
    if (multi_) pager(i);
    out_ += "</article>\n";
  }

  void pager(std::size_t i) {
    out_ += "<div class=\"md-pager\">";
    if (i > 0) {
      out_ += "<a class=\"md-pager-prev\" href=\"#";
      escape(docs_[i - 1].id);
      out_ += "\">&larr; ";
      escape(docs_[i - 1].title);
      out_ += "</a>";
    } else {
      // An empty span stands in for the missing side, so each pager has two children.
      out_ += "<span></span>";
    }
    if (i + 1 < docs_.size()) {
      out_ += "<a class=\"md-pager-next\" href=\"#";
      escape(docs_[i + 1].id);
      out_ += "\">";
      escape(docs_[i + 1].title);
      out_ += " &rarr;</a>";
    } else {
      out_ += "<span></span>";
    }
    out_ += "</div>\n";
  }

  void footer() {
    out_ += "<footer class=\"md-footer\">";
    bool first = true;
    if (options_.classification) {
      for (const auto* value : {&options_.classification->label, &options_.classification->version,
                                &options_.classification->date}) {
        // Absent or empty values are skipped, and the " · " separator goes only between values
        // that are written.
        if (!*value || (*value)->empty()) continue;
        if (!first) out_ += " \xC2\xB7 ";
        first = false;
        escape(**value);
      }
    }
    out_ += "</footer>\n";
  }

  void script() {
    std::vector<std::string> ids;
    for (const RenderedDocument& d : docs_) ids.push_back(d.id);
    out_ += "<script>";
    // The routing script gets the document ids in page order.
    out_ += guardClosingTag(commentBlock() + routingScript(ids), "script");
    out_ += "</script>\n";
  }

  // References to build's data: the writer must not outlive the call that creates it.
  const BuildOptions& options_;
  const std::vector<RenderedDocument>& docs_;
  const bool multi_;
  std::string_view notice_;
  std::string out_;
};

}  // namespace

BuildResult build(const BuildOptions& options) {
  checkOptions(options);
  const bool multi = options.documents.size() > 1;
  const std::vector<std::string> ids = documentIds(options.documents);

  std::unordered_map<std::string, std::string> pathMap;
  for (std::size_t i = 0; i < options.documents.size(); ++i) {
    // Keyed by normalised path; when two documents normalise to the same path, the first one keeps
    // it.
    pathMap.emplace(normalizePath(options.documents[i].path), ids[i]);
  }
  const LinkResolver& callerResolve = options.links.resolve;
  // The caller's resolver is asked first and wins when it returns an href. Otherwise a known
  // document path maps to an anchor. With several documents, id "guide" and fragment "setup" give
  // "#guide--setup". With one document they give "#setup", and "#guide" when there is no fragment.
  LinkResolver resolve = [&](const LinkTarget& target,
                             const DocumentEntry& from) -> std::optional<std::string> {
    if (callerResolve) {
      if (std::optional<std::string> href = callerResolve(target, from)) return href;
    }
    const auto it = pathMap.find(target.path);
    if (it == pathMap.end()) return std::nullopt;
    if (multi) return "#" + it->second + (target.fragment ? "--" + *target.fragment : "");
    return "#" + (target.fragment ? *target.fragment : it->second);
  };

  FragmentOptions fragment;
  fragment.extras = options.extras ? options.extras : std::optional(defaultExtensions());
  fragment.links = options.links;
  fragment.links.resolve = resolve;
  // Every document id is reserved from the start, so no heading in any document takes one.
  fragment.reservedIds.insert(ids.begin(), ids.end());
  if (multi) fragment.reservedIds.insert(multiPageIds().begin(), multiPageIds().end());
  fragment.maxNodes = options.maxNodes;

  BuildResult result;
  result.documents.reserve(options.documents.size());
  for (std::size_t i = 0; i < options.documents.size(); ++i) {
    fragment.id = ids[i];
    // Gives the "ID--" prefix that targetOf later splits on.
    fragment.idPrefix = multi ? ids[i] + "--" : "";
    RenderedDocument doc = renderFragment(options.documents[i], fragment);
    // Each document's heading ids are reserved before the next document renders, so later headings
    // avoid them.
    for (const Heading& h : doc.headings) fragment.reservedIds.insert(h.id);
    result.warnings.insert(result.warnings.end(), doc.warnings.begin(), doc.warnings.end());
    result.documents.push_back(std::move(doc));
  }
  std::unordered_set<std::string> pageIds(ids.begin(), ids.end());
  if (multi) pageIds.insert(multiPageIds().begin(), multiPageIds().end());
  // Runs only after every document is rendered, since a link may point into a later one.
  resolveAnchors(result.documents, options.documents, pageIds, result.warnings);
  // The notice string is a temporary that lives until the end of this full expression, which
  // covers write(), while the writer holds only a view of it.
  result.html = PageWriter(options, result.documents, noticeText(options.notice)).write();
  return result;
}

}  // namespace pw::page
