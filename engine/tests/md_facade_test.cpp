/*
 * Exercises the engine built by createMd, end to end. It checks how out-of-range limit options
 * fall back to defaults, and that each limit fails with a coded MdError carrying context values.
 * It also checks that extensions wrap the render function in install order, and that per-call
 * render overrides merge with the engine's options and its sanitizer. errorOf turns a thrown
 * MdError into an optional value. number and text read one context entry from that error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "md.h"

namespace pw::md {
namespace {

// Only MdError is caught and returned. Any other exception leaves the lambda, so a test expecting
// std::runtime_error must use EXPECT_THROW instead.
std::optional<MdError> errorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const MdError& e) {
    return e;
  }
  return std::nullopt;
}

// A missing key yields NaN, which compares unequal to every number, so an absent context entry
// fails EXPECT_EQ rather than passing as 0. std::get throws if the entry holds a string instead.
double number(const MdError& e, std::string_view key) {
  const ContextValue* v = e.find(key);
  return v ? std::get<double>(*v) : NAN;
}

// A missing key gives the empty string, so a check for a named kind fails instead of crashing.
std::string text(const MdError& e, std::string_view key) {
  const ContextValue* v = e.find(key);
  return v ? std::get<std::string>(*v) : "";
}

// Negative, NaN and minus infinity are out of domain and take the defaults (100000 nodes, 1000
// depth, 8192 URL length). Zero, finite positive values and plus infinity are kept as given. The
// ternaries map the default row of each case to the default of each field.
TEST(Facade, LimitOptionsOutsideTheirDomainTakeTheDefaults) {
  struct Case {
    double given, expectedNodes;
  } cases[] = {{-1, 100000}, {NAN, 100000}, {-INFINITY, 100000}, {0, 0}, {5, 5}, {INFINITY, INFINITY}};
  for (const Case& c : cases) {
    EngineOptions o;
    o.maxNodes = c.given;
    o.maxDepth = c.given;
    o.maxUrlLength = c.given;
    Engine md = createMd(o);
    EXPECT_EQ(md.options().maxNodes, c.expectedNodes) << c.given;
    EXPECT_EQ(md.options().maxDepth, c.expectedNodes == 100000 ? 1000 : c.expectedNodes);
    EXPECT_EQ(md.options().maxUrlLength, c.expectedNodes == 100000 ? 8192 : c.expectedNodes);
  }
  Engine md = createMd();
  EXPECT_TRUE(md.options().render.safe);
  EXPECT_TRUE(md.options().inlines.extendedAutolinks);
  EXPECT_FALSE(md.options().inlines.smart);
}

// 1001 '>' markers open 1001 nested quotes, one past the default depth of 1000. The message and
// the context entries kind, limit and depth report exactly those numbers.
TEST(Facade, EachLimitRaisesItsCodedError) {
  Engine md = createMd();

  // Block nesting fails in the block parser.
  auto e = errorOf([&] { md.parse(std::string(1001, '>') + " a"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code(), "md/limit-exceeded");
  EXPECT_EQ(e->message(), "md.parse: nesting depth exceeded limit (1000)");
  EXPECT_EQ(text(*e, "kind"), "maxDepth");
  EXPECT_EQ(number(*e, "limit"), 1000);
  EXPECT_EQ(number(*e, "depth"), 1001);
  EXPECT_EQ(e->name(), "ContractError");

  // Inline nesting is caught by the validation pass.
  std::string nested;
  // 1000 openers and 1000 closers build deeply nested emphasis. Only depth > 1000 is asserted,
  // because the exact depth depends on how the delimiters pair up.
  for (int i = 0; i < 1000; ++i) nested += "*a ";
  nested += "b";
  for (int i = 0; i < 1000; ++i) nested += " a*";
  e = errorOf([&] { md.parse(nested); });
  ASSERT_TRUE(e);
  EXPECT_EQ(text(*e, "kind"), "maxDepth");
  EXPECT_GT(number(*e, "depth"), 1000);

  // 8193 characters is one over the 8192 default. The 8192-character link below parses, so a URL
  // exactly at the limit is allowed.
  std::string longLink = "[a](" + std::string(8193, 'x') + ")";
  e = errorOf([&] { md.parse(longLink); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message(), "md.parse: URL length exceeded limit (8192)");
  EXPECT_EQ(text(*e, "kind"), "maxUrlLength");
  EXPECT_EQ(number(*e, "length"), 8193);
  EXPECT_FALSE(errorOf([&] { md.parse("[a](" + std::string(8192, 'x') + ")"); }));

  EngineOptions unlimitedUrls;
  unlimitedUrls.maxUrlLength = INFINITY;
  // An infinite maxUrlLength turns the URL check off, so the same 8193-character link parses.
  EXPECT_FALSE(errorOf([&] { createMd(unlimitedUrls).parse(longLink); }));

  EngineOptions few;
  few.maxNodes = 3;
  // A limit of 3 nodes is too small for the tree of "a *b*", so parsing fails with kind maxNodes.
  e = errorOf([&] { createMd(few).parse("a *b*"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message(), "md.parse: node count exceeded limit (3)");
  EXPECT_EQ(text(*e, "kind"), "maxNodes");
}

// Wraps render so that its name brackets the HTML.
class Marker : public Extension {
 public:
  // With failInstall set, install throws before touching renderFn, so the engine's rendering stays
  // as it was.
  Marker(std::string name, bool failInstall = false) : name_(std::move(name)), fail_(failInstall) {}
  std::string_view name() const override { return name_; }
  void install(Engine& md) const override {
    if (fail_) throw std::runtime_error("install failed");
    // The previous render function is captured by value. Each Marker therefore wraps whatever was
    // installed before it, and later installs end up outermost.
    Engine::RenderFn previous = md.renderFn;
    std::string n = name_;
    // The lambda captures a copy of the name, not this, so it does not depend on the Marker object
    // itself.
    md.renderFn = [previous, n](Tree& tree, const RenderOverrides& o) {
      return n + "(" + previous(tree, o) + ")";
    };
  }

 private:
  std::string name_;
  bool fail_;
};

// Installing a second "a" is ignored, which leaves 2 extensions; "b" was installed last and so
// wraps outermost. Rendering from a string and from a parsed Tree both go through the wrapped
// function. A throwing install still leaves "c" in the extension list.
TEST(Facade, ExtensionsWrapInInstallOrderAndInstallOnce) {
  Engine md = createMd();
  md.use(std::make_shared<Marker>("a")).use(std::make_shared<Marker>("b"));
  md.use(std::make_shared<Marker>("a"));
  EXPECT_EQ(md.extensions().size(), 2u);
  EXPECT_EQ(md.renderHtml("x"), "b(a(<p>x</p>\n))");
  Tree tree = md.parse("y");
  EXPECT_EQ(md.renderHtml(tree), "b(a(<p>y</p>\n))");

  auto bad = errorOf([&] { md.use(nullptr); });
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->code(), "md/use-bad-extension");

  EXPECT_THROW(md.use(std::make_shared<Marker>("c", true)), std::runtime_error);
  EXPECT_EQ(md.extensions().size(), 3u);
  EXPECT_EQ(md.extensions().back()->name(), "c");
}

// Safe mode is off here, so raw HTML reaches the sanitizer. The sanitizer erases 14 characters,
// the length of the onclick attribute including its leading space. The call overrides either skip
// sanitizing or turn safe mode on, which drops the span tags; the override's softbreak then
// replaces the line feed.
TEST(Facade, RenderMergesCallOptionsAndSanitises) {
  EngineOptions o;
  o.render.safe = false;
  o.sanitize = true;
  o.sanitizer = [](std::string_view html) {
    std::string s(html);
    auto at = s.find(" onclick=\"x()\"");
    if (at != std::string::npos) s.erase(at, 14);
    return s;
  };
  Engine md = createMd(o);
  EXPECT_EQ(md.renderHtml("<span onclick=\"x()\">hi</span>"), "<p><span>hi</span></p>\n");
  RenderOverrides noSanitize;
  noSanitize.sanitize = false;
  EXPECT_EQ(md.renderHtml("<span onclick=\"x()\">hi</span>", noSanitize),
            "<p><span onclick=\"x()\">hi</span></p>\n");
  RenderOverrides safe;
  safe.safe = true;
  safe.softbreak = "<br>";
  EXPECT_EQ(md.renderHtml("<span>a</span>\nb", safe), "<p>a<br>b</p>\n");
}

}  // namespace
}  // namespace pw::md
