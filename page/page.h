// The page component: turns rendered documents into self-contained pages.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "md.h"

namespace pw::page {

// ---------------------------------------------------------------------------
// Page builder
//
// Several Markdown documents become one page: a header, side navigation when
// there are several, one article per document with its own table of contents,
// the theme's style sheet, and a small routing script in multi mode. Input
// errors raise `md::ContractError` ("md/document-bad-input",
// "md/document-bad-option"); problems that do not stop the page are warnings.

struct DocumentEntry {
  std::string path;  // file name or relative path; ids, titles and links derive from it
  std::string source;
  std::optional<std::string> title;
};

struct Warning {
  std::string code;      // "title/fallback", "heading/unanchored", "link/unresolved"
  std::string document;  // the entry's path
  std::string detail;
  int line = 0;  // in the document's source, from 1; 0 when unknown
  bool operator==(const Warning&) const = default;
};

// A relative link to resolve: its normalised target path and fragment.
struct LinkTarget {
  std::string path;
  std::optional<std::string> fragment;
  bool markdown = false;  // the path part ends in ".md"
};
// A new href for the link, or nothing to keep looking.
using LinkResolver =
    std::function<std::optional<std::string>(const LinkTarget& target, const DocumentEntry& from)>;

// A local file a document refers to that is no document of the page: a picture's
// source or a link's target, its path normalised against the documents' root.
struct LocalFile {
  std::string path;
  bool picture = false;
};
// What to write instead: a new address ("" keeps the one written) and, when the file
// cannot serve as asked, a note's code and detail ("" for none).
struct LocalAddress {
  std::string address;
  std::string note;
  std::string detail;
};
using LocalResolver = std::function<LocalAddress(const LocalFile& file, const DocumentEntry& from)>;

struct LinkOptions {
  std::string external = "new-tab";       // or "same-tab"
  std::string unresolved = "neutralise";  // or "keep"
  LinkResolver resolve;
  LocalResolver local;  // nothing: local files stay as written
};

struct TocSettings {
  int minLevel = 2;
  int maxLevel = 3;
  int minHeadings = 2;
};

struct Classification {
  std::optional<std::string> label;
  std::optional<std::string> version;
  std::optional<std::string> date;
};

struct Notice {
  std::optional<std::string> source;
  std::optional<std::string> extra;
};

using Extensions = std::vector<std::shared_ptr<const md::Extension>>;

struct BuildOptions {
  std::vector<DocumentEntry> documents;
  std::string theme = "auto";
  std::string lang = "en";
  std::optional<std::string> title;
  std::optional<std::string> css;  // appended to the theme style sheet
  std::optional<TocSettings> toc = TocSettings{};  // nothing: no tables of contents
  std::optional<std::string> tocLabel;             // default "On this page"
  std::optional<Classification> classification;
  LinkOptions links;
  std::optional<Extensions> extras;  // nothing: the default set
  Notice notice;
  std::optional<double> maxNodes;  // the engine's node-count limit; nothing: its default
};

struct Heading {
  int level = 0;
  std::string text;
  std::string id;
  bool operator==(const Heading&) const = default;
};

struct RenderedDocument {
  std::string id;
  std::string path;
  std::string title;
  std::string html;  // sanitised body fragment
  std::vector<Heading> headings;
  std::vector<Warning> warnings;
  std::vector<int> diagramLines;  // first line of each fenced diagram block, in order
};

struct BuildResult {
  std::string html;
  std::vector<RenderedDocument> documents;
  std::vector<Warning> warnings;
};

struct FragmentOptions {
  std::optional<Extensions> extras;
  LinkOptions links;
  std::optional<std::string> id;  // default: the document id of the path
  std::string idPrefix;
  std::unordered_set<std::string> reservedIds;  // ids heading anchors must avoid
  std::optional<double> maxNodes;
};

// frontmatter, footnotes, toc placeholders, admonitions — in that order.
Extensions defaultExtensions();

BuildResult build(const BuildOptions& options);
RenderedDocument renderFragment(const DocumentEntry& entry, const FragmentOptions& options = {});

// Path helpers shared with callers that name documents.
std::string normalizePath(std::string_view path);
std::string documentId(std::string_view path);
std::string baseName(std::string_view path);
// `path` without its last extension: a final "." followed by one or more
// characters other than ".", "/" and "\".
std::string_view withoutExtension(std::string_view path);

// Whether `tag` reads as a language tag: 2 or 3 letters, then "-" and 1 to 8 letters or digits.
bool isLanguageTag(std::string_view tag);

// ---------------------------------------------------------------------------
// Themes

inline constexpr std::array<std::string_view, 3> THEMES = {"light", "dark", "auto"};
// The whole style sheet of a theme; raises "md/document-bad-option" for an unknown name.
std::string css(std::string_view theme = "auto");

// ---------------------------------------------------------------------------
// JSON boundary: build options as the web front end sends them. Type errors
// raise the same coded errors as the typed checks. `extras` name extensions.

BuildOptions buildOptionsFromJson(std::string_view json);

// ---------------------------------------------------------------------------
// Sanitiser
//
// A text-to-text HTML filter: tags and attributes from an allowlist, addresses
// checked by scheme. It never builds a tree and runs in linear time.

struct Allowlist {
  std::set<std::string, std::less<>> tags;
  // Tag name (or "*" for every tag) to the attribute names allowed on it.
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> attributes;
  std::vector<std::string> urlSchemes;
};

const Allowlist& defaultAllowlist();

struct SanitizeOptions {
  std::optional<std::set<std::string, std::less<>>> allowedTags;
  std::optional<std::map<std::string, std::set<std::string, std::less<>>, std::less<>>>
      allowedAttributes;
  std::optional<std::vector<std::string>> urlSchemes;
  bool allowDataImage = false;       // img src may be a data: picture
  bool dropDangerousContent = true;  // remove script, style, svg ... with their content
};

// Whether an address may stay in an href or src. `schemes` null means the default safe
// schemes. `allowDataImage` absent lets data: pictures through; false refuses every data:.
bool isSafeUrl(std::string_view url, const std::vector<std::string>* schemes = nullptr,
               std::optional<bool> allowDataImage = std::nullopt);

std::string sanitizeHtml(std::string_view html, const SanitizeOptions& options = {});

}  // namespace pw::page
