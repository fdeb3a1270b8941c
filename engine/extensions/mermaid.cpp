/*
 * Rewrites the final HTML after the earlier renderer has run. Each `<pre><code
 * class="language-mermaid">…</code></pre>` becomes `<div class="mermaid">…</div>`, and its
 * already-escaped content is copied byte for byte.
 */
#include <string>

#include "extensions.h"

namespace pw::md::ext {

namespace {

class MermaidExtension final : public Extension {
 public:
  std::string_view name() const override { return "mdMermaid"; }
  void install(Engine& engine) const override {
    engine.renderFn = [prev = engine.renderFn](Tree& tree, const RenderOverrides& overrides) {
      return rewriteMermaidHtml(prev(tree, overrides));
    };
  }
};

}  // namespace

std::shared_ptr<const Extension> mdMermaid() { return std::make_shared<MermaidExtension>(); }

std::string rewriteMermaidHtml(std::string_view html) {
  static constexpr std::string_view kOpen = "<pre><code class=\"language-mermaid\">";
  static constexpr std::string_view kClose = "</code></pre>";
  std::size_t open = html.find(kOpen);
  // With no mermaid block, the HTML is returned as a copy without building a new buffer.
  if (open == std::string_view::npos) return std::string(html);
  std::string out;
  out.reserve(html.size());
  std::size_t copied = 0;
  while (open != std::string_view::npos) {
    std::size_t content = open + kOpen.size();
    std::size_t close = html.find(kClose, content);
    // An opener with no closing tag ends the rewrite, and everything from the last copied offset
    // is then appended unchanged.
    if (close == std::string_view::npos) break;
    out.append(html.substr(copied, open - copied));
    out.append("<div class=\"mermaid\">");
    out.append(html.substr(content, close - content));
    out.append("</div>");
    copied = close + kClose.size();
    open = html.find(kOpen, copied);
  }
  out.append(html.substr(copied));
  return out;
}

}  // namespace pw::md::ext
