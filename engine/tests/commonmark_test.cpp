// CommonMark 0.31.2 examples, rendered through the library and through the
// pagewright command, compared after HTML normalisation. Examples that the
// engine deliberately answers differently are listed, with the reason, in
// data/commonmark/expected-differences.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../cli/tests/run_process.h"
#include "commonmark_examples.h"
#include "md.h"

namespace pw::md {
namespace {

// PW_ENGINE_TEST_DATA is a string macro supplied at build time; the trailing slash lets file names
// be appended directly.
const std::string kDataDir = std::string(PW_ENGINE_TEST_DATA) + "/commonmark/";

using testing::Example;

std::vector<Example> loadExamples() { return testing::loadCommonMarkExamples(); }

// Example number → reason.
const std::map<int, std::string>& expectedDifferences() {
  // A function-local static, so the difference list is read once, on first use, and every later
  // call in any test returns the same map.
  static const std::map<int, std::string> differences =
      testing::loadNumberedReasons(kDataDir + "expected-differences.txt");
  return differences;
}

// ---------------------------------------------------------------------------
// HTML normalisation: two fragments that a browser would show alike compare
// equal. Tags are rewritten canonically (lower-case names, attributes sorted
// and double-quoted, no self-closing slash); outside <pre>, white space runs
// become one space and vanish next to block-level tags; `&quot;` and `"`,
// `&gt;` and `>`, `&#39;` and `'` count as the same character.

bool isBlockTag(std::string_view name) {
  // Only these names count as block-level. Any other tag, such as em, a or code, keeps a
  // neighbouring space, which is why "<em>a</em> b" and "<em>a</em>b" stay different. Names are
  // compared after readTag has lower-cased them.
  static constexpr std::string_view kBlock[] = {
      "address",  "article",    "aside",   "blockquote", "body",    "caption", "center",  "col",
      "colgroup", "dd",         "details", "dialog",     "dir",     "div",     "dl",      "dt",
      "fieldset", "figcaption", "figure",  "footer",     "form",    "h1",      "h2",      "h3",
      "h4",       "h5",         "h6",      "head",       "header",  "hr",      "html",    "iframe",
      "legend",   "li",         "link",    "main",       "menu",    "meta",    "nav",     "ol",
      "optgroup", "option",     "p",       "pre",        "section", "source",  "summary", "table",
      "tbody",    "td",         "tfoot",   "th",         "thead",   "title",   "tr",      "ul"};
  return std::find(std::begin(kBlock), std::end(kBlock), name) != std::end(kBlock);
}

// ASCII white space only: a non-breaking space is ordinary text here, so it survives
// normalisation.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool isAlpha(char c) {
  // The cast keeps bytes above 0x7F, such as UTF-8 lead bytes, from reaching std::isalpha as
  // negative values.
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Character data with the equivalent forms unified.
std::string canonicalText(std::string_view s) {
  // Only these three forms are unified. `&lt;` and `&amp;` are left as written, so "<p>&lt;</p>"
  // and "<p><</p>" still differ.
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto at = [&](std::string_view entity) { return s.substr(i, entity.size()) == entity; };
    if (at("&quot;")) {
      out += '"';
      // The skip is one less than the entity's length because the loop's ++i takes the last
      // character: "&quot;" is 6 characters, so i advances 5 here.
      i += 5;
    } else if (at("&gt;")) {
      out += '>';
      i += 3;
    } else if (at("&#39;") || at("&#x27;")) {
      out += '\'';
      // "&#39;" is 5 characters and "&#x27;" is 6, so the skip is 4 or 5 before the loop's
      // increment.
      i += at("&#39;") ? 4 : 5;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A parsed tag. An attribute without a value gets an empty string, so `checked` and `checked=""`
// compare equal.
struct Tag {
  std::string name;
  bool closing = false;
  std::vector<std::pair<std::string, std::string>> attributes;
  // Counts from the '<' through the closing '>' inclusive, so the caller can step past the whole
  // tag.
  std::size_t length = 0;  // source characters taken
};

// A start or end tag at `pos` (which holds '<'), or nothing.
std::optional<Tag> readTag(std::string_view s, std::size_t pos) {
  // Anything that is not a well-formed tag gives nullopt, and the caller then treats the '<' as
  // ordinary text.
  Tag tag;
  std::size_t i = pos + 1;
  if (i < s.size() && s[i] == '/') {
    tag.closing = true;
    ++i;
  }
  // A tag name must start with a letter, so "<1" and "< p" are text.
  if (i >= s.size() || !isAlpha(s[i])) return std::nullopt;
  std::size_t nameStart = i;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-')) ++i;
  tag.name = lower(s.substr(nameStart, i - nameStart));
  // Each pass reads one attribute, or stops at '>' or at "/>".
  for (;;) {
    while (i < s.size() && isSpace(s[i])) ++i;
    // Input that ends inside a tag is not a tag.
    if (i >= s.size()) return std::nullopt;
    if (s[i] == '>') break;
    // "/>" is accepted only on start tags. The slash is dropped, because the writer always emits a
    // bare '>', so "<hr />" matches "<hr>".
    if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>' && !tag.closing) {
      ++i;
      break;
    }
    // End tags may not carry attributes.
    if (tag.closing) return std::nullopt;
    std::size_t attrStart = i;
    while (i < s.size() && !isSpace(s[i]) && s[i] != '>' && s[i] != '=' && s[i] != '/' &&
           s[i] != '"' && s[i] != '\'') {
      ++i;
    }
    // A quote or '=' where a name should start, as in `<a "x">`, leaves the name empty and rejects
    // the tag.
    if (i == attrStart) return std::nullopt;
    std::string name = lower(s.substr(attrStart, i - attrStart));
    std::string value;
    // Looks ahead for '=' past white space without moving i. When there is none, the next pass
    // starts at the end of the name and the value stays empty.
    std::size_t j = i;
    while (j < s.size() && isSpace(s[j])) ++j;
    if (j < s.size() && s[j] == '=') {
      i = j + 1;
      while (i < s.size() && isSpace(s[i])) ++i;
      if (i >= s.size()) return std::nullopt;
      if (s[i] == '"' || s[i] == '\'') {
        // A quoted value ends at the next matching quote character, with no escapes. An
        // unterminated quote rejects the tag.
        std::size_t close = s.find(s[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        value = canonicalText(s.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        std::size_t valueStart = i;
        while (i < s.size() && !isSpace(s[i]) && s[i] != '>') ++i;
        value = canonicalText(s.substr(valueStart, i - valueStart));
      }
    }
    tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  // Here i points at the closing '>'.
  tag.length = i + 1 - pos;
  // The sort is by name only and is stable, so duplicate attribute names keep their source order.
  std::stable_sort(tag.attributes.begin(), tag.attributes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return tag;
}

std::string normalizeHtml(std::string_view html) {
  std::string out;
  // It starts true so that white space at the start of the fragment is dropped.
  bool afterBlock = true;  // white space is dropped right after a block tag
  // Counts open <pre> tags. While it is above zero, text is copied as it stands.
  int preDepth = 0;
  std::string text;

  auto flushText = [&] {
    if (text.empty()) return;
    std::string t = canonicalText(text);
    text.clear();
    // Inside <pre>, white space is kept exactly, but the entity forms are still unified.
    if (preDepth > 0) {
      out += t;
      afterBlock = false;
      return;
    }
    // Worked case: "<p>a  b\n</p>" flushes "a  b\n" as "a b ", and the block tag </p> then removes
    // the trailing space, giving "<p>a b</p>".
    for (char c : t) {
      if (isSpace(c)) {
        // Checking out.back() also collapses runs split across separate flushes, for example
        // around a stray '<'.
        if (!afterBlock && (out.empty() || out.back() != ' ')) out += ' ';
      } else {
        out += c;
        afterBlock = false;
      }
    }
  };

  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      text += html[i++];
      continue;
    }
    std::string_view rest = html.substr(i);
    std::size_t rawEnd = std::string_view::npos;
    // The search for "-->" begins after the four opening characters, so the opener's own dashes
    // cannot close the comment.
    if (rest.starts_with("<!--")) {
      rawEnd = rest.find("-->", 4);
      if (rawEnd != std::string_view::npos) rawEnd += 3;
    } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
      rawEnd = rest.find('>');
      if (rawEnd != std::string_view::npos) rawEnd += 1;
    }
    // Raw constructs are copied verbatim, without canonicalisation. An unterminated one falls
    // through to readTag, which rejects it, so its '<' becomes text.
    if (rawEnd != std::string_view::npos) {
      flushText();
      out += rest.substr(0, rawEnd);
      // White space after a comment or declaration is kept as one space, as after inline content.
      afterBlock = false;
      i += rawEnd;
      continue;
    }
    std::optional<Tag> tag = readTag(html, i);
    if (!tag) {
      // A stray '<' is kept as a text character; canonicalText leaves it unchanged.
      text += html[i++];
      continue;
    }
    flushText();
    bool block = isBlockTag(tag->name);
    // A space before a block tag is dropped, whether the tag opens or closes, but not inside
    // <pre>.
    if (block && preDepth == 0 && !out.empty() && out.back() == ' ') out.pop_back();
    out += tag->closing ? "</" : "<";
    out += tag->name;
    for (const auto& [name, value] : tag->attributes) {
      // Every value is written double-quoted. A '"' inside it becomes &quot; so the end of the
      // value stays unambiguous.
      out += ' ' + name + "=\"";
      for (char c : value) {
        if (c == '"') {
          out += "&quot;";
        } else {
          out += c;
        }
      }
      out += '"';
    }
    out += '>';
    // std::max keeps a stray </pre> from driving the depth below zero.
    if (tag->name == "pre") preDepth = std::max(0, preDepth + (tag->closing ? -1 : 1));
    // After an inline tag this is false, so a following space survives.
    afterBlock = block;
    i += tag->length;
  }
  flushText();
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TEST(CommonMarkNormaliser, UnifiesWhatBrowsersShowAlike) {
  struct Case {
    const char* a;
    const char* b;
  };
  // Each pair must normalise to the same string.
  const Case same[] = {
      {"<p>a  b\n</p>\n", "<p>a b</p>"},
      {"<ul>\n<li>x</li>\n</ul>\n", "<ul><li>x</li></ul>"},
      {"<a title=\"t\" href='u'>x</a>", "<A HREF=\"u\"  title=t>x</A>"},
      {"<hr />", "<hr>"},
      {"<p>&quot;&gt;&#39;</p>", "<p>\"&gt;'</p>"},
      {"<input checked=\"\">", "<input checked>"},
  };
  for (const Case& c : same) EXPECT_EQ(normalizeHtml(c.a), normalizeHtml(c.b)) << c.a;
  // Each pair must stay distinct: white space inside <pre>, presence of a space, `&lt;` against a
  // raw '<', attribute values and tag names.
  const Case different[] = {
      {"<pre><code>a  b\n</code></pre>", "<pre><code>a b\n</code></pre>"},
      {"<p>a b</p>", "<p>ab</p>"},
      {"<p><em>a</em> b</p>", "<p><em>a</em>b</p>"},
      {"<p>&lt;</p>", "<p><</p>"},
      {"<a href=\"u\">", "<a href=\"v\">"},
      {"<p>a</p>", "<div>a</div>"},
  };
  for (const Case& c : different) EXPECT_NE(normalizeHtml(c.a), normalizeHtml(c.b)) << c.a;
}

// ---------------------------------------------------------------------------

ParseOptions conformanceParse() {
  // The spec examples expect bare addresses to stay text, so the extended-autolink scan is turned
  // off.
  ParseOptions o;
  o.inlines.extendedAutolinks = false;
  return o;
}

RenderOptions conformanceRender() {
  RenderOptions o;
  // Raw HTML must reach the output as written for the spec's expected HTML to match.
  o.safe = false;
  o.disallowedRawHtml = false;
  return o;
}

// Both conformance tests use this one path, so the command is compared with exactly what the Html
// test checked.
std::string renderExample(const Example& e) {
  Tree tree = parse(e.markdown, conformanceParse());
  return renderHtml(tree.document, conformanceRender());
}

// Examples to run: all, or those named by PW_EXAMPLES ("12,40-45") when set.
std::vector<Example> selectedExamples() {
  std::vector<Example> all = loadExamples();
  const char* filter = std::getenv("PW_EXAMPLES");
  // Unset or empty runs everything.
  if (!filter || !*filter) return all;
  std::vector<Example> chosen;
  std::istringstream ranges(filter);
  std::string range;
  while (std::getline(ranges, range, ',')) {
    // std::atoi stops at the '-', so "40-45" gives 40 here. Text that is not a number gives 0,
    // which matches no example.
    int from = std::atoi(range.c_str());
    std::size_t dash = range.find('-');
    // "12" gives from = to = 12. Examples are added per range, so overlapping ranges add an
    // example twice.
    int to = dash == std::string::npos ? from : std::atoi(range.c_str() + dash + 1);
    for (const Example& e : all) {
      if (e.number >= from && e.number <= to) chosen.push_back(e);
    }
  }
  return chosen;
}

std::string describe(const Example& e, const std::string& actual) {
  std::ostringstream s;
  s << "example " << e.number << " (" << e.section << ")\n--- markdown\n"
    << e.markdown << "--- expected\n"
    << e.html << "--- actual\n"
    << actual;
  return s.str();
}

// One test over all examples (a process per example would cost more than the
// rendering); each failure names its example, and a summary lists them all.
TEST(CommonMarkConformance, Html) {
  std::vector<Example> examples = selectedExamples();
  // Fails when the filter matches nothing, instead of passing with nothing checked.
  ASSERT_FALSE(examples.empty());
  // A std::map, so the summary lists sections in sorted order.
  std::map<std::string, std::vector<int>> failedBySection;
  std::size_t failed = 0;
  int skipped = 0;
  for (const Example& e : examples) {
    std::string actual;
    try {
      actual = renderExample(e);
    } catch (const std::exception& error) {
      // An exception becomes the output text, so it fails through the comparison below and the
      // loop continues.
      actual = std::string("exception: ") + error.what() + "\n";
    }
    bool same = normalizeHtml(actual) == normalizeHtml(e.html);
    // A listed example that now matches fails the test, so the list cannot go stale.
    if (expectedDifferences().count(e.number)) {
      EXPECT_FALSE(same) << "example " << e.number
                         << " is listed as an expected difference but now matches; unlist it";
      ++skipped;
      continue;
    }
    if (same) continue;
    // The summary below lists every failure; the first ones are shown in full.
    if (++failed <= 40) ADD_FAILURE() << describe(e, actual);
    failedBySection[e.section].push_back(e.number);
  }
  std::ostringstream summary;
  for (const auto& [section, numbers] : failedBySection) {
    summary << "  " << section << ":";
    for (int n : numbers) summary << ' ' << n;
    summary << '\n';
  }
  EXPECT_EQ(failed, 0u) << "failing examples by section:\n" << summary.str();
  // Printed on every run, including the expected-difference count.
  std::printf("%zu examples, %zu failed, %d expected differences\n", examples.size(), failed,
              skipped);
}

// The command must give the library's output, byte for byte.
TEST(CommonMarkConformance, Cli) {
  std::vector<Example> examples = selectedExamples();
  ASSERT_FALSE(examples.empty());
  // Processes run a few at a time; leak checking at each child's exit would
  // double the cost and is covered by the CLI's own tests.
  const char* asanOptions = std::getenv("ASAN_OPTIONS");
  std::string savedAsanOptions = asanOptions ? asanOptions : "";
  ::setenv("ASAN_OPTIONS", (savedAsanOptions + ":detect_leaks=0").c_str(), 1);
  // Sized up front. Each index is written by exactly one worker, so the vector needs no lock.
  std::vector<pw::testing::ProcessResult> results(examples.size());
  // The atomic counter hands out example indices to the workers.
  std::atomic<std::size_t> nextIndex{0};
  auto worker = [&] {
    // The atomic post-increment claims each index once; a worker stops when the index passes the
    // end.
    for (std::size_t i; (i = nextIndex++) < examples.size();) {
      results[i] = pw::testing::runProcess(
          {PW_PAGEWRIGHT_BIN, "render", "--unsafe", "--no-tagfilter", "--no-autolink-ext"},
          examples[i].markdown);
    }
  };
  std::vector<std::thread> threads;
  // At least two threads, even when hardware_concurrency reports 0.
  unsigned count = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < count; ++t) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  // Restores the previous value, or removes the variable when it was not set before.
  if (asanOptions) {
    ::setenv("ASAN_OPTIONS", savedAsanOptions.c_str(), 1);
  } else {
    ::unsetenv("ASAN_OPTIONS");
  }

  std::vector<int> differing;
  for (std::size_t i = 0; i < examples.size(); ++i) {
    const Example& e = examples[i];
    const pw::testing::ProcessResult& r = results[i];
    std::string expected;
    try {
      expected = renderExample(e);
    } catch (const std::exception&) {
      // An example whose library render throws is skipped here.
      continue;  // reported by the Html test
    }
    // Success needs exit code 0, empty stderr and identical bytes, with no HTML normalisation.
    if (r.exitCode == 0 && r.err.empty() && r.out == expected) continue;
    differing.push_back(e.number);
    // Only the first 20 differences are printed in full.
    if (differing.size() <= 20) {
      ADD_FAILURE() << "example " << e.number << ": exit " << r.exitCode << ", stderr '" << r.err
                    << "'\n--- library\n"
                    << expected << "--- command\n"
                    << r.out;
    }
  }
  EXPECT_TRUE(differing.empty()) << differing.size() << " examples differ";
}

TEST(CommonMarkData, AllExamplesAndValidDifferenceList) {
  std::vector<Example> examples = loadExamples();
  ASSERT_EQ(examples.size(), 652u);
  // Example numbers must run from 1 with no gaps, since selectedExamples and the difference list
  // rely on them.
  for (std::size_t i = 0; i < examples.size(); ++i) EXPECT_EQ(examples[i].number, int(i) + 1);
  for (const auto& [number, reason] : expectedDifferences()) {
    // Each listed number must name a real example and carry a non-empty reason.
    EXPECT_TRUE(number >= 1 && number <= 652) << number;
    EXPECT_FALSE(reason.empty()) << number;
  }
}

}  // namespace
}  // namespace pw::md
