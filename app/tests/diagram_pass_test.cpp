// The diagram pass over a built page, with a stand-in engine that records its calls.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app.h"

namespace {

using pw::app::DiagramEngine;
using pw::app::DiagramReplacement;
using pw::page::Warning;

// The arguments of one engine call, as received.
struct Call {
  std::string container;
  std::string idPrefix;
};

// Draws "ok" sources, warns for "warn", draws nothing for "none", throws for "boom".
DiagramEngine standIn(std::vector<Call>& calls) {
  // The lambda captures `calls` by reference, so the vector must outlive the engine. "warn"
  // returns one warning numbered by the call and one without a number, to exercise renumbering.
  // "none" echoes the container without an SVG. Drawn output embeds the id prefix, which shows the
  // number each block got.
  return [&calls](std::string_view container, std::string_view idPrefix) {
    calls.push_back({std::string(container), std::string(idPrefix)});
    if (container.find("boom") != std::string_view::npos) throw std::runtime_error("it broke");
    DiagramReplacement r{std::string(container), {}};
    if (container.find("warn") != std::string_view::npos) {
      r.warnings.push_back({"diagram/syntax", "diagram 1: line skipped"});
      r.warnings.push_back({"diagram/theme", "no number here"});
    }
    if (container.find("ok") != std::string_view::npos || container.find("warn") != std::string_view::npos) {
      r.html = "<div class=\"zel-diagram-host\"><svg>" + std::string(idPrefix) + "</svg></div>";
    }
    return r;
  };
}

std::string block(const std::string& source) {
  // The same opening and closing tags the pass searches for, followed by a newline.
  return "<pre><code class=\"language-mermaid\">" + source + "</code></pre>\n";
}

// The first article has no block, and the second holds all four, so every warning names "sub/b.md"
// even though that document is the second path.
TEST(AppDiagramPass, NumbersAcrossThePageAndNamesTheDocument) {
  const std::string page = "<article class=\"md-doc\" id=\"a\">\n<p>no diagram</p>\n</article>\n"
                           "<article class=\"md-doc\" id=\"b\" hidden>\n" +
                           block("ok A--&gt;B") + block("warn") + block("none &amp; more") +
                           block("boom") + "</article>\n";
  std::vector<Call> calls;
  std::vector<Warning> warnings;
  // Without fence lines, each warning keeps the plain page label as its prefix.
  const std::string out = pw::app::diagramPass(page, {"a.md", "sub/b.md"}, standIn(calls), warnings);

  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].container, "<div class=\"mermaid\">ok A--&gt;B</div>");  // content as escaped
  EXPECT_EQ(calls[0].idPrefix, "md-diagram-1");
  EXPECT_EQ(calls[3].idPrefix, "md-diagram-4");
  // The engine's "diagram 1" becomes "diagram 2", the block's page number; the unnumbered detail
  // stays unchanged; and the throw from the fourth block becomes "diagram/error" with the label
  // "diagram 4: ".
  EXPECT_EQ(warnings, (std::vector<Warning>{
                          {"diagram/syntax", "sub/b.md", "diagram 2: line skipped"},
                          {"diagram/theme", "sub/b.md", "no number here"},
                          {"diagram/error", "sub/b.md", "diagram 4: it broke"},
                      }));
  // Only the first two blocks are replaced. The third drew no SVG and the fourth threw, so both
  // remain byte for byte.
  EXPECT_EQ(out, "<article class=\"md-doc\" id=\"a\">\n<p>no diagram</p>\n</article>\n"
                 "<article class=\"md-doc\" id=\"b\" hidden>\n"
                 "<div class=\"zel-diagram-host\"><svg>md-diagram-1</svg></div>\n"
                 "<div class=\"zel-diagram-host\"><svg>md-diagram-2</svg></div>\n" +
                     block("none &amp; more") + block("boom") + "</article>\n");
}

TEST(AppDiagramPass, BlocksOutsideArticlesAndPagesWithoutBlocks) {
  std::vector<Call> calls;
  std::vector<Warning> warnings;
  const std::string plain = "<p>nothing to draw</p><pre><code class=\"language-js\">x</code></pre>";
  // A page with no diagram block comes back equal and never reaches the engine.
  EXPECT_EQ(pw::app::diagramPass(plain, {"a.md"}, standIn(calls), warnings), plain);
  EXPECT_TRUE(calls.empty());

  const std::string orphan = block("warn");
  // A block before any article is still drawn, but its warnings name no document.
  pw::app::diagramPass(orphan, {"a.md"}, standIn(calls), warnings);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].document, "");
}

// build runs the pass only when given an engine; without one, the builder's code block survives
// with its trailing newline.
TEST(AppDiagramPass, BuildRunsItOnlyWithAnEngine) {
  const std::vector<pw::app::Document> docs = {{"d.md", "```mermaid\nok\n```\n"}};
  std::vector<Call> calls;
  const auto drawn = pw::app::build(docs, {}, standIn(calls));
  ASSERT_TRUE(drawn.ok) << drawn.error.message;
  EXPECT_NE(drawn.html.find("<svg>md-diagram-1</svg>"), std::string::npos);
  const auto plain = pw::app::build(docs, {});
  EXPECT_NE(plain.html.find("<pre><code class=\"language-mermaid\">ok\n</code></pre>"),
            std::string::npos);
}

}  // namespace
