// Front matter: a fenced block at the very top of the source, kept as data and
// cut before parsing.
#include <string>
#include <string_view>

#include "extensions.h"
#include "unicode.h"

namespace pw::md::ext {

namespace {

struct Fence {
  std::string_view marks;
  std::string_view lang;
};
constexpr Fence kFences[] = {{"---", "yaml"}, {"+++", "toml"}, {";;;", "json"}};

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Trailing white space (Unicode) removed.
std::string_view trimEnd(std::string_view s) {
  while (!s.empty()) {
    int len = 1;
    char32_t cp = unicode::decodeBefore(s, s.size(), &len);
    if (!unicode::isWhitespace(cp)) break;
    s.remove_suffix(static_cast<std::size_t>(len));
  }
  return s;
}

// Offset of the line feed that starts the closing fence line, searching from
// the line feed at `from`; npos when there is none. A CR before the line end
// is accepted so that CR LF sources close like LF ones.
std::size_t findClosingFence(std::string_view s, std::size_t from, std::string_view marks,
                             std::size_t* restStart) {
  for (std::size_t lf = from; lf != std::string_view::npos; lf = s.find('\n', lf + 1)) {
    std::size_t p = lf + 1;
    if (s.compare(p, marks.size(), marks) != 0) continue;
    p += marks.size();
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    if (p < s.size() && s[p] == '\r') ++p;
    if (p == s.size()) {
      *restStart = p;
      return lf;
    }
    if (s[p] == '\n') {
      *restStart = p + 1;
      return lf;
    }
  }
  return std::string_view::npos;
}

// CR LF pairs as single line feeds.
std::string withLfLineEnds(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out.push_back(s[i]);
  }
  return out;
}

class Frontmatter final : public Extension {
 public:
  std::string_view name() const override { return "mdFrontmatter"; }
  void install(Engine& engine) const override {
    engine.parseFn = [previous = engine.parseFn](std::string_view source) {
      FrontmatterCut cut = stripFrontmatter(source);
      Tree tree = previous(cut.rest);
      tree.frontmatter = std::move(cut.frontmatter);
      return tree;
    };
  }
};

}  // namespace

FrontmatterCut stripFrontmatter(std::string_view source) {
  FrontmatterCut none{source, std::nullopt};
  // The shortest front matter is a fence, a line feed and a fence.
  if (source.size() < 7) return none;
  std::string_view s = source;
  if (s.starts_with(kBom)) s.remove_prefix(kBom.size());

  const Fence* fence = nullptr;
  for (const Fence& f : kFences) {
    if (s.starts_with(f.marks)) fence = &f;
  }
  if (!fence) return none;

  std::size_t firstLf = s.find('\n');
  if (firstLf == std::string_view::npos) return none;
  if (trimEnd(s.substr(0, firstLf)) != fence->marks) return none;

  std::size_t restStart = 0;
  std::size_t closeLf = findClosingFence(s, firstLf, fence->marks, &restStart);
  if (closeLf == std::string_view::npos) return none;

  std::string_view content =
      closeLf > firstLf ? s.substr(firstLf + 1, closeLf - firstLf - 1) : std::string_view();
  // The CR that ends the last content line of a CR LF source belongs to its line end.
  if (content.ends_with('\r')) content.remove_suffix(1);
  return FrontmatterCut{s.substr(restStart),
                        FrontMatter{std::string(fence->lang), withLfLineEnds(content)}};
}

std::shared_ptr<const Extension> mdFrontmatter() { return std::make_shared<Frontmatter>(); }

}  // namespace pw::md::ext
