// Engine extensions: each wraps an engine's parse and render (see `Extension` in md.h).
//
// Every extension is a value made by its factory below; its functions are also
// usable on their own. `kFullBundle` names them in the order the full bundle
// installs them.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "md.h"

namespace pw::md::ext {

// ---------------------------------------------------------------------------
// Registry

// The names, in full-bundle order.
inline constexpr std::array<std::string_view, 10> kFullBundle = {
    "mdFrontmatter", "mdFootnotes", "mdMath", "mdSubsuper", "mdHighlight",
    "mdEmoji", "mdToc", "mdWikilinks", "mdAdmonitions", "mdMermaid"};
// The extension of that name, or null.
std::shared_ptr<const Extension> extensionByName(std::string_view name);
// Installs every extension of the full bundle, in order.
Engine& useFullBundle(Engine& engine);

// ---------------------------------------------------------------------------
// Front matter (`---` yaml, `+++` toml, `;;;` json) → tree.frontmatter

std::shared_ptr<const Extension> mdFrontmatter();
struct FrontmatterCut {
  std::string_view rest;                    // the source after the front matter
  std::optional<FrontMatter> frontmatter;  // nothing when there is none
};
FrontmatterCut stripFrontmatter(std::string_view source);

// ---------------------------------------------------------------------------
// Footnotes: `[^id]: text` definitions, `[^id]` references → tree.footnotes

std::shared_ptr<const Extension> mdFootnotes();
struct FootnoteDefsCut {
  std::string rest;
  std::unordered_map<std::string, std::string> defs;
};
FootnoteDefsCut stripFootnoteDefs(std::string_view source);
struct FootnoteRefs {
  std::vector<std::string> order;
  std::unordered_map<std::string, int> used;  // id → number
};
FootnoteRefs expandFootnoteRefs(Tree& tree, const std::unordered_map<std::string, std::string>& defs);
void lowerFootnoteRefs(Tree& tree);
std::string renderFootnotesHtml(std::string html, const std::vector<std::string>& order,
                                const std::unordered_map<std::string, std::string>& defs);

// ---------------------------------------------------------------------------
// Admonitions: `> [!NOTE]` alerts and `!!! note "Title"` indented boxes

std::shared_ptr<const Extension> mdAdmonitions();
std::string preprocessMkdocsAdmonitions(std::string_view source);
void expandAdmonitionsInAst(Tree& tree);
void lowerAdmonitionsToHtml(Tree& tree);

// ---------------------------------------------------------------------------
// Inline extensions

std::shared_ptr<const Extension> mdMath();
// A stretch cut by `splitMath`: plain text, or the content of an inline or display formula.
struct MathPiece {
  enum class Kind { Text, Inline, Display };
  Kind kind;
  std::string_view text;  // a view into the split text
};
// `$…$` and `$$…$$` spans of one text, left to right.
std::vector<MathPiece> splitMath(std::string_view text);
// Splits text runs holding `$` into math nodes (used when the parser's math flag is off).
void expandMathInAst(Tree& tree, bool textSpans);
void lowerMathToHtml(Tree& tree);

// Shortcode → characters. `extra` entries are added to (and override) the default table.
std::shared_ptr<const Extension> mdEmoji(const std::map<std::string, std::string>& extra = {});
const std::map<std::string, std::string>& DEFAULT_EMOJI_TABLE();
void expandEmojiInAst(Tree& tree, const std::map<std::string, std::string>& table);

using SlugFn = std::function<std::string(std::string_view)>;
std::shared_ptr<const Extension> mdWikilinks(SlugFn slugify = {});
std::string defaultSlugify(std::string_view text);
void expandWikilinksInAst(Tree& tree, const SlugFn& slugify);

std::shared_ptr<const Extension> mdHighlight();
void expandHighlightInAst(Tree& tree);
void lowerHighlightToHtml(Tree& tree);

std::shared_ptr<const Extension> mdSubsuper();
void expandSubSupInAst(Tree& tree);
void lowerSubSupToHtml(Tree& tree);

std::shared_ptr<const Extension> mdMermaid();
std::string rewriteMermaidHtml(std::string_view html);

// ---------------------------------------------------------------------------
// Table of contents: heading slugs, and `[[TOC]]` placeholders

struct TocOptions {
  int minLevel = 1;  // 0 takes the default
  int maxLevel = 6;
};
struct HeadingEntry {
  int level;
  std::string text;
  std::string slug;
};
std::shared_ptr<const Extension> mdToc(TocOptions options = {});
std::string slugify(std::string_view text);
// Plain text of a heading: literals kept, breaks as spaces.
std::string headingText(const Node* heading);
std::vector<HeadingEntry> collectHeadings(const Tree& tree, TocOptions options = {});
// Markdown of a nested list of links, or "" without headings in range.
std::string generate(const Tree& tree, TocOptions options = {});
void replaceTocPlaceholders(Tree& tree, const Engine::ParseFn& parse, TocOptions options = {});

}  // namespace pw::md::ext
