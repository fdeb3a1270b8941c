/*
 * Builds the engine facade around a shared `Core` that holds the options, the inline parser and
 * the installed extensions. The constructor clamps the limits, then sets `parseFn` to run the
 * block parser with the inline parser as its per-block callback and check the result with
 * `validateTree`. It sets `renderFn` to render with per-call overrides merged in, then optionally
 * sanitise. Both lambdas capture a plain pointer to `Core`, which lives as long as the
 * `shared_ptr` the `Engine` holds. `use` registers extensions by name and lets each wrap `parseFn`
 * and `renderFn`.
 */
#include <cmath>

#include "md.h"
#include "unicode.h"

namespace pw::md {

namespace {

// Takes +infinity or any finite value of zero or more; NaN, -infinity and negatives give the
// fallback, so -1 for maxDepth becomes 1000.
double takeLimit(double value, double fallback) {
  bool valid = (std::isinf(value) && value > 0) || (std::isfinite(value) && value >= 0);
  return valid ? value : fallback;
}

// Unset overrides keep the base field; `sanitize` is not merged here but decided in `renderFn`.
RenderOptions merged(const RenderOptions& base, const RenderOverrides& o) {
  RenderOptions r = base;
  if (o.safe) r.safe = *o.safe;
  if (o.allowDataImage) r.allowDataImage = *o.allowDataImage;
  if (o.softbreak) r.softbreak = *o.softbreak;
  if (o.disallowedRawHtml) r.disallowedRawHtml = *o.disallowedRawHtml;
  return r;
}

[[noreturn]] void limitExceeded(const char* what, double limit, ErrorContext context) {
  throw ContractError("md/limit-exceeded",
                      std::string("md.parse: ") + what + " exceeded limit (" + formatNumber(limit) + ")",
                      std::move(context));
}

}  // namespace

// Depth is the number of open containers above the node and is checked before the node's own
// increment. With maxDepth 2, the document is at 0, a block quote at 1 and a paragraph at 2, so
// text inside that paragraph is at 3 and throws.
void validateTree(const Tree& tree, double maxNodes, double maxDepth, double maxUrlLength) {
  // With all three limits infinite no check can fail, so the walk is skipped.
  if (std::isinf(maxNodes) && std::isinf(maxDepth) && std::isinf(maxUrlLength)) return;
  double count = 0;
  int depth = 0;  // of the current node
  Walker walker(tree.document);
  while (auto ev = walker.next()) {
    Node* n = ev->node;
    if (!ev->entering) {
      --depth;
      continue;
    }
    if (++count > maxNodes) {
      limitExceeded("node count", maxNodes, {{"kind", std::string("maxNodes")}, {"limit", maxNodes}});
    }
    if (depth > maxDepth) {
      limitExceeded("nesting depth", maxDepth,
                    {{"kind", std::string("maxDepth")}, {"limit", maxDepth}, {"depth", double(depth)}});
    }
    // Cheap byte test first: UTF-16 units never exceed UTF-8 bytes.
    if (!n->ext().destination.empty() && double(n->ext().destination.size()) > maxUrlLength) {
      // Counted only when the byte length already exceeds the limit.
      double length = double(unicode::utf16Length(n->ext().destination));
      if (length > maxUrlLength) {
        limitExceeded("URL length", maxUrlLength,
                      {{"kind", std::string("maxUrlLength")}, {"limit", maxUrlLength}, {"length", length}});
      }
    }
    // Leaves get no exit event from the walker, so only containers raise the depth that their exit
    // lowers.
    if (n->isContainer()) ++depth;
  }
}

struct Engine::Core {
  EngineOptions options;
  InlineParser inlines;
  std::vector<std::shared_ptr<const Extension>> extensions;

  explicit Core(const EngineOptions& o) : options(o), inlines(o.inlines) {}

  bool mathSyntax() const {
    for (const auto& e : extensions) {
      if (e->declaresMath()) return true;
    }
    return false;
  }
};

Engine::Engine(const EngineOptions& options) : core_(std::make_shared<Core>(options)) {
  EngineOptions& o = core_->options;
  o.maxDepth = takeLimit(o.maxDepth, 1000);
  o.maxNodes = takeLimit(o.maxNodes, 100000);
  o.maxUrlLength = takeLimit(o.maxUrlLength, 8192);

  // The math flag is recomputed on every parse, so an extension added later takes effect on later
  // parses.
  parseFn = [core = core_.get()](std::string_view source) {
    InlineFlags flags{core->mathSyntax()};
    Tree tree = parseBlocks(source, BlockOptions{core->options.maxDepth},
                            [core, flags](Tree& t, Node* block, const RefMap& refmap) {
                              core->inlines.parse(t, block, refmap, flags);
                            });
    validateTree(tree, core->options.maxNodes, core->options.maxDepth, core->options.maxUrlLength);
    return tree;
  };
  renderFn = [core = core_.get()](Tree& tree, const RenderOverrides& overrides) {
    const EngineOptions& opts = core->options;
    std::string html;
    // Reserves about 1.25 times the source size plus 64, for example 1314 bytes for a 1000-byte
    // source.
    html.reserve(tree.sourceBytes + tree.sourceBytes / 4 + 64);
    md::renderHtml(tree.document, merged(opts.render, overrides), html);
    if (overrides.sanitize.value_or(opts.sanitize) && opts.sanitizer) html = opts.sanitizer(html);
    return html;
  };
}

std::string Engine::renderHtml(std::string_view source, const RenderOverrides& overrides) const {
  Tree tree = parse(source);
  return render(tree, overrides);
}

std::string Engine::renderHtml(Tree& tree, const RenderOverrides& overrides) const {
  return render(tree, overrides);
}

std::string Engine::renderMarkdown(std::string_view source) const {
  Tree tree = parse(source);
  return md::renderMarkdown(tree.document);
}

std::string Engine::renderMarkdown(const Tree& tree) const { return md::renderMarkdown(tree.document); }

Engine& Engine::use(std::shared_ptr<const Extension> extension) {
  if (!extension) {
    throw ContractError("md/use-bad-extension", "md.use: extension must be { name, install(md) }");
  }
  // A name already present returns without calling install again.
  for (const auto& e : core_->extensions) {
    if (e->name() == extension->name()) return *this;
  }
  core_->extensions.push_back(extension);
  extension->install(*this);
  return *this;
}

const std::vector<std::shared_ptr<const Extension>>& Engine::extensions() const {
  return core_->extensions;
}

const EngineOptions& Engine::options() const { return core_->options; }

Engine createMd(const EngineOptions& options) { return Engine(options); }

}  // namespace pw::md
