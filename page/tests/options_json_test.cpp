/*
 * Tests buildOptionsFromJson, which turns a JSON options string into a BuildOptions value, and the
 * isLanguageTag and checkToc helpers it relies on. Every refusal is a ContractError. Problems with
 * the document list or its entries carry code md/document-bad-input, a message prefixed
 * "mdHtmlDocument: " and context keys index and field. Problems with other options carry
 * md/document-bad-option, the prefix "mdHtmlDocument.build: " and keys option and got. One table
 * of bad inputs runs through a single loop that compares these through describe. The other tests
 * cover mapping, defaults, a deeply nested value and the typed checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "option_checks.h"
#include "page.h"

namespace {

using pw::md::ContextValue;
using pw::md::ContractError;
using pw::md::RawJson;
using pw::page::buildOptionsFromJson;

// Gives absent, null, string, number and raw JSON context values different labelled texts, so
// EXPECT_EQ tells them apart and prints them readably. For example, 5.0 becomes "number 5.000000"
// through std::to_string.
std::string describe(const ContextValue* value) {
  if (!value) return "<absent>";
  if (auto s = std::get_if<std::string>(value)) return "string " + *s;
  if (auto d = std::get_if<double>(value)) return "number " + std::to_string(*d);
  if (std::holds_alternative<std::nullptr_t>(*value)) return "null";
  return "json " + std::get<RawJson>(*value).text;
}

constexpr const char* kInput = "md/document-bad-input";
constexpr const char* kOption = "md/document-bad-option";
// Expects the context key to be present and hold null. An absent key describes as "<absent>", so
// it would not match.
const ContextValue kNull = nullptr;

// Options with one valid document and `rest` appended.
std::string withDoc(const std::string& rest) {
  // For example, withDoc("\"theme\":\"neon\"") yields {"documents":[{"path":"a.md","source":"#
  // A"}],"theme":"neon"}. An empty rest leaves just the one-document object.
  return R"({"documents":[{"path":"a.md","source":"# A"}])" + (rest.empty() ? "" : "," + rest) +
         "}";
}

// One refusal: the input JSON, the expected code, the message without its prefix, and the two
// expected context values.
struct ErrorCase {
  std::string json;
  const char* code;
  std::string text;
  // index and field for bad input; option and got for bad option.
  ContextValue first;
  ContextValue second;
};

// The messages are built once, so each case names only the rule it breaks.
TEST(BuildOptionsFromJson, RefusesWithCodedErrors) {
  const std::string docs = "documents must be a non-empty array";
  const std::string notObject = "document entry is not an object";
  const std::string path = "document.path must be a non-empty string";
  const std::string source = "document.source must be a string";
  const std::string title = "document.title must be a string when present";
  const std::string theme = "unknown theme (expected light | dark | auto)";
  const std::string lang = "\"lang\" must be a BCP 47-like language tag";
  const std::string extras = "\"extras\" must be an array of { name, install }";
  const std::string levels = "\"toc.minLevel\" must be <= \"toc.maxLevel\"";
  // invalid("toc") gives the text: invalid option "toc".
  const auto invalid = [](const char* name) {
    return "invalid option \"" + std::string(name) + "\"";
  };
  const auto mustBeString = [](const char* name) {
    return "\"" + std::string(name) + "\" must be a string";
  };

  // The cases fix the order of checks. Parse failures come first, including trailing text after
  // valid JSON. Next comes the document list, then each entry by position. An entry error wins
  // even when a bad option comes earlier in the JSON. After that, options are reported in a fixed
  // order, whatever their order in the JSON: theme, lang, links (external, then unresolved, then
  // resolve), toc, extras, title, css, notice, labels, classification. Values in got stay strings
  // or doubles; anything else is re-serialised as RawJson with sorted keys, so
  // {"minLevel":3,"maxLevel":2} comes back with maxLevel first and 1e300 as 1e+300.
  const std::vector<ErrorCase> cases = {
      // Not JSON at all.
      {"", kInput, "options are not valid JSON", kNull, kNull},
      {"{\"documents\":[}", kInput, "options are not valid JSON", kNull, kNull},
      {"{\"documents\":[]} x", kInput, "options are not valid JSON", kNull, kNull},
      // The document list; a non-object top value counts as {}.
      {"{}", kInput, docs, kNull, "documents"},
      {"null", kInput, docs, kNull, "documents"},
      {"[{\"path\":\"a.md\",\"source\":\"\"}]", kInput, docs, kNull, "documents"},
      {"\"text\"", kInput, docs, kNull, "documents"},
      {"{\"documents\":{}}", kInput, docs, kNull, "documents"},
      {"{\"documents\":[]}", kInput, docs, kNull, "documents"},
      // Entries, by position.
      {"{\"documents\":[[]]}", kInput, notObject, 0.0, kNull},
      {"{\"documents\":[{\"path\":\"a.md\",\"source\":\"\"},null]}", kInput, notObject, 1.0, kNull},
      {"{\"documents\":[{\"source\":\"\"}]}", kInput, path, 0.0, "path"},
      {"{\"documents\":[{\"path\":\"\",\"source\":\"\"}]}", kInput, path, 0.0, "path"},
      {"{\"documents\":[{\"path\":7,\"source\":\"\"}]}", kInput, path, 0.0, "path"},
      {"{\"documents\":[{\"path\":\"a.md\"}]}", kInput, source, 0.0, "source"},
      {"{\"documents\":[{\"path\":\"a.md\",\"source\":null}]}", kInput, source, 0.0, "source"},
      {"{\"documents\":[{\"path\":\"a.md\",\"source\":\"\"},{\"path\":\"b.md\",\"source\":\"\","
       "\"title\":1}]}",
       kInput, title, 1.0, "title"},
      {"{\"documents\":[{\"path\":\"a.md\",\"source\":\"\",\"title\":null}]}", kInput, title, 0.0,
       "title"},
      // Entries come before options.
      {"{\"theme\":\"neon\",\"documents\":[{\"path\":\"\"}]}", kInput, path, 0.0, "path"},

      {withDoc(R"("theme":"neon")"), kOption, theme, "theme", "neon"},
      {withDoc(R"("theme":"Dark")"), kOption, theme, "theme", "Dark"},
      {withDoc(R"("theme":null)"), kOption, theme, "theme", kNull},
      {withDoc(R"("lang":"e")"), kOption, lang, "lang", "e"},
      {withDoc(R"("lang":"engl")"), kOption, lang, "lang", "engl"},
      {withDoc(R"("lang":"en-")"), kOption, lang, "lang", "en-"},
      {withDoc(R"("lang":"en--GB")"), kOption, lang, "lang", "en--GB"},
      {withDoc(R"("lang":"en-abcdefghi")"), kOption, lang, "lang", "en-abcdefghi"},
      {withDoc(R"("lang":"en_GB")"), kOption, lang, "lang", "en_GB"},
      {withDoc(R"("lang":" en")"), kOption, lang, "lang", " en"},
      {withDoc(R"("lang":"é")"), kOption, lang, "lang", "é"},
      {withDoc(R"("lang":5)"), kOption, lang, "lang", 5.0},
      {withDoc(R"("links":[])"), kOption, invalid("links"), "links", RawJson{"[]"}},
      {withDoc(R"("links":"x")"), kOption, invalid("links"), "links", "x"},
      {withDoc(R"("links":{"external":"popup"})"), kOption, invalid("links.external"),
       "links.external", "popup"},
      {withDoc(R"("links":{"external":true})"), kOption, invalid("links.external"),
       "links.external", RawJson{"true"}},
      {withDoc(R"("links":{"unresolved":"neutralize"})"), kOption, invalid("links.unresolved"),
       "links.unresolved", "neutralize"},
      {withDoc(R"("links":{"resolve":"function(){}"})"), kOption, invalid("links.resolve"),
       "links.resolve", "function(){}"},
      {withDoc(R"("links":{"resolve":null})"), kOption, invalid("links.resolve"), "links.resolve",
       kNull},
      {withDoc(R"("toc":true)"), kOption, invalid("toc"), "toc", RawJson{"true"}},
      {withDoc(R"("toc":null)"), kOption, invalid("toc"), "toc", kNull},
      {withDoc(R"("toc":[])"), kOption, invalid("toc"), "toc", RawJson{"[]"}},
      {withDoc(R"("toc":{"minLevel":0})"), kOption, invalid("toc"), "toc",
       RawJson{R"({"minLevel":0})"}},
      {withDoc(R"("toc":{"maxLevel":7})"), kOption, invalid("toc"), "toc",
       RawJson{R"({"maxLevel":7})"}},
      {withDoc(R"("toc":{"minLevel":2.5})"), kOption, invalid("toc"), "toc",
       RawJson{R"({"minLevel":2.5})"}},
      {withDoc(R"("toc":{"minLevel":"2"})"), kOption, invalid("toc"), "toc",
       RawJson{R"({"minLevel":"2"})"}},
      {withDoc(R"("toc":{"maxLevel":1e300})"), kOption, invalid("toc"), "toc",
       RawJson{R"({"maxLevel":1e+300})"}},
      {withDoc(R"("toc":{"minHeadings":-1})"), kOption, invalid("toc"), "toc",
       RawJson{R"({"minHeadings":-1})"}},
      {withDoc(R"("toc":{"minHeadings":0.5})"), kOption, invalid("toc"), "toc",
       RawJson{R"({"minHeadings":0.5})"}},
      {withDoc(R"("toc":{"minLevel":3,"maxLevel":2})"), kOption, levels, "toc",
       RawJson{R"({"maxLevel":2,"minLevel":3})"}},
      {withDoc(R"("toc":{"minLevel":4})"), kOption, levels, "toc", RawJson{R"({"minLevel":4})"}},
      // A bad level is refused before the order of the levels is looked at.
      {withDoc(R"("toc":{"minLevel":7,"maxLevel":2})"), kOption, invalid("toc"), "toc",
       RawJson{R"({"maxLevel":2,"minLevel":7})"}},
      {withDoc(R"("extras":"mdMath")"), kOption, extras, "extras", "mdMath"},
      {withDoc(R"("extras":{"name":"mdMath"})"), kOption, extras, "extras",
       RawJson{R"({"name":"mdMath"})"}},
      {withDoc(R"("extras":["mdMath",1])"), kOption, extras, "extras", RawJson{R"(["mdMath",1])"}},
      {withDoc(R"("extras":[{"install":"x"}])"), kOption, extras, "extras",
       RawJson{R"([{"install":"x"}])"}},
      {withDoc(R"("extras":["mdNope"])"), kOption, extras, "extras", RawJson{R"(["mdNope"])"}},
      {withDoc(R"("extras":[{"name":"mdmath"}])"), kOption, extras, "extras",
       RawJson{R"([{"name":"mdmath"}])"}},
      {withDoc(R"("title":1)"), kOption, mustBeString("title"), "title", 1.0},
      {withDoc(R"("title":null)"), kOption, mustBeString("title"), "title", kNull},
      {withDoc(R"("css":{})"), kOption, mustBeString("css"), "css", RawJson{"{}"}},
      {withDoc(R"("notice":"x")"), kOption, invalid("notice"), "notice", "x"},
      {withDoc(R"("notice":{"source":1})"), kOption, mustBeString("notice.source"), "notice.source",
       1.0},
      {withDoc(R"("notice":{"extra":false})"), kOption, mustBeString("notice.extra"),
       "notice.extra", RawJson{"false"}},
      {withDoc(R"("labels":null)"), kOption, invalid("labels"), "labels", kNull},
      {withDoc(R"("labels":{"toc":["x"]})"), kOption, mustBeString("labels.toc"), "labels.toc",
       RawJson{R"(["x"])"}},
      {withDoc(R"("classification":"secret")"), kOption, invalid("classification"),
       "classification", "secret"},
      {withDoc(R"("classification":{"label":1})"), kOption, mustBeString("classification.label"),
       "classification.label", 1.0},
      {withDoc(R"("classification":{"version":2})"), kOption,
       mustBeString("classification.version"), "classification.version", 2.0},
      {withDoc(R"("classification":{"date":{"y":2024}})"), kOption,
       mustBeString("classification.date"), "classification.date", RawJson{R"({"y":2024})"}},
      // Order: with two bad options the earlier one in the list is reported.
      {withDoc(R"("classification":1,"theme":"neon")"), kOption, theme, "theme", "neon"},
      {withDoc(R"("lang":"x","theme":"neon")"), kOption, theme, "theme", "neon"},
      {withDoc(R"("toc":true,"links":{"external":"x"})"), kOption, invalid("links.external"),
       "links.external", "x"},
      {withDoc(R"("links":{"resolve":1,"unresolved":"x","external":"y"})"), kOption,
       invalid("links.external"), "links.external", "y"},
      {withDoc(R"("extras":1,"toc":{"minLevel":3,"maxLevel":1})"), kOption, levels, "toc",
       RawJson{R"({"maxLevel":1,"minLevel":3})"}},
      {withDoc(R"("css":1,"title":2,"extras":[0])"), kOption, extras, "extras", RawJson{"[0]"}},
      {withDoc(R"("css":1,"title":2)"), kOption, mustBeString("title"), "title", 2.0},
      {withDoc(R"("labels":1,"notice":{"extra":1})"), kOption, mustBeString("notice.extra"),
       "notice.extra", 1.0},
      {withDoc(R"("classification":1,"labels":1)"), kOption, invalid("labels"), "labels", 1.0},
  };

  // Each case must throw. The code of the case picks the message prefix and the pair of context
  // keys to compare.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      buildOptionsFromJson(c.json);
      ADD_FAILURE() << "no error";
    } catch (const ContractError& e) {
      const bool input = std::string(c.code) == kInput;
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.message(), (input ? "mdHtmlDocument: " : "mdHtmlDocument.build: ") + c.text);
      EXPECT_EQ(describe(e.find(input ? "index" : "option")), describe(&c.first));
      EXPECT_EQ(describe(e.find(input ? "field" : "got")), describe(&c.second));
    }
  }
}

// Shows that 4.0 is taken as the integer level 4 and that an unknown top-level key is ignored. An
// extras list may mix bare names with objects whose install is null. Classification fields not
// given stay nullopt. links.resolve is never set from JSON, so it stays empty here.
TEST(BuildOptionsFromJson, MapsEveryOption) {
  const auto options = buildOptionsFromJson(R"({
    "documents": [
      {"path": "docs/guide.md", "source": "# Guide\n", "title": "The guide"},
      {"path": "b.md", "source": ""}
    ],
    "theme": "dark",
    "lang": "zh-Hant-TW",
    "title": "Handbook",
    "css": "p { color: red }",
    "toc": {"minLevel": 1, "maxLevel": 4.0, "minHeadings": 0},
    "labels": {"toc": "Sommaire"},
    "classification": {"label": "Internal", "date": "2024-05-01"},
    "links": {"external": "same-tab", "unresolved": "keep"},
    "extras": ["mdMath", {"name": "mdToc", "install": null}],
    "notice": {"source": "https://example.org", "extra": "Made here"},
    "unknown": "ignored"
  })");
  ASSERT_EQ(options.documents.size(), 2u);
  EXPECT_EQ(options.documents[0].path, "docs/guide.md");
  EXPECT_EQ(options.documents[0].source, "# Guide\n");
  EXPECT_EQ(options.documents[0].title, "The guide");
  EXPECT_EQ(options.documents[1].path, "b.md");
  EXPECT_EQ(options.documents[1].title, std::nullopt);
  EXPECT_EQ(options.theme, "dark");
  EXPECT_EQ(options.lang, "zh-Hant-TW");
  EXPECT_EQ(options.title, "Handbook");
  EXPECT_EQ(options.css, "p { color: red }");
  ASSERT_TRUE(options.toc);
  EXPECT_EQ(options.toc->minLevel, 1);
  EXPECT_EQ(options.toc->maxLevel, 4);
  EXPECT_EQ(options.toc->minHeadings, 0);
  EXPECT_EQ(options.tocLabel, "Sommaire");
  ASSERT_TRUE(options.classification);
  EXPECT_EQ(options.classification->label, "Internal");
  EXPECT_EQ(options.classification->version, std::nullopt);
  EXPECT_EQ(options.classification->date, "2024-05-01");
  EXPECT_EQ(options.links.external, "same-tab");
  EXPECT_EQ(options.links.unresolved, "keep");
  EXPECT_FALSE(options.links.resolve);
  ASSERT_TRUE(options.extras);
  ASSERT_EQ(options.extras->size(), 2u);
  EXPECT_EQ((*options.extras)[0]->name(), "mdMath");
  EXPECT_EQ((*options.extras)[1]->name(), "mdToc");
  EXPECT_EQ(options.notice.source, "https://example.org");
  EXPECT_EQ(options.notice.extra, "Made here");
}

// An empty BuildOptions supplies the expected theme and lang, so this test does not repeat them as
// literals.
TEST(BuildOptionsFromJson, DefaultsAndSwitches) {
  const auto defaults = buildOptionsFromJson(R"({"documents":[{"path":"a.md","source":""}]})");
  const pw::page::BuildOptions typed;
  EXPECT_EQ(defaults.theme, typed.theme);
  EXPECT_EQ(defaults.lang, typed.lang);
  EXPECT_EQ(defaults.title, std::nullopt);
  EXPECT_EQ(defaults.css, std::nullopt);
  // Without a toc key the table of contents is still on, with levels 2 to 3 and at least 2
  // headings.
  ASSERT_TRUE(defaults.toc);
  EXPECT_EQ(defaults.toc->minLevel, 2);
  EXPECT_EQ(defaults.toc->maxLevel, 3);
  EXPECT_EQ(defaults.toc->minHeadings, 2);
  EXPECT_EQ(defaults.tocLabel, std::nullopt);
  EXPECT_EQ(defaults.classification, std::nullopt);
  EXPECT_EQ(defaults.links.external, "new-tab");
  EXPECT_EQ(defaults.links.unresolved, "neutralise");
  // nullopt extras means the default set. An empty list, tested below, means none.
  EXPECT_EQ(defaults.extras, std::nullopt);
  EXPECT_EQ(defaults.notice.source, std::nullopt);

  // toc:false turns the table off (nullopt). A classification of {} is kept as present but with no
  // label.
  const auto switched =
      buildOptionsFromJson(withDoc(R"("toc":false,"extras":[],"classification":{})"));
  EXPECT_EQ(switched.toc, std::nullopt);
  ASSERT_TRUE(switched.extras);
  EXPECT_TRUE(switched.extras->empty());  // an empty list replaces the default set
  ASSERT_TRUE(switched.classification);   // present, though empty
  EXPECT_EQ(switched.classification->label, std::nullopt);

  // A huge minHeadings such as 1e12 is accepted. The test only requires it to stay above a
  // million.
  const auto many = buildOptionsFromJson(withDoc(R"("toc":{"minHeadings":1e12,"maxLevel":6})"));
  ASSERT_TRUE(many.toc);
  EXPECT_GT(many.toc->minHeadings, 1000000);
  EXPECT_EQ(many.toc->maxLevel, 6);
}

// An option value nested far deeper than any stack allows still makes an error, not a crash.
TEST(BuildOptionsFromJson, DeeplyNestedValue) {
  // The value is 200000 opening brackets followed by as many closing ones. The theme check must
  // still refuse it, and got must hold the same text back unchanged.
  const std::size_t depth = 200000;
  const std::string value = std::string(depth, '[') + std::string(depth, ']');
  try {
    buildOptionsFromJson(withDoc("\"theme\":" + value));
    ADD_FAILURE() << "no error";
  } catch (const ContractError& e) {
    const auto* got = std::get_if<RawJson>(e.find("got"));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->text, value);
  }
}

// The accepted and refused tags pin the rule down. A first subtag has 2 or 3 letters in either
// case. Each later subtag has 1 to 8 letters or digits. Subtags are joined by single hyphens, with
// none leading or trailing and no underscores or spaces. So "en-12345678" passes, but
// "en-123456789" and "abcd" fail.
TEST(OptionChecks, LanguageTags) {
  for (const char* tag : {"en", "fra", "EN", "en-GB", "zh-Hant-TW", "en-12345678", "de-1996"})
    EXPECT_TRUE(pw::page::isLanguageTag(tag)) << tag;
  for (const char* tag :
       {"", "e", "abcd", "en-", "-en", "en--gb", "en-123456789", "en_GB", "en-G B", "1a", "en-gb-"})
    EXPECT_FALSE(pw::page::isLanguageTag(tag)) << tag;
}

// {3, 2, 2} is minLevel 3 above maxLevel 2, so it is refused. Its got lists the fields in
// declaration order, unlike the key-sorted JSON path. {6, 6, 0} passes: equal levels and zero
// headings are allowed.
TEST(OptionChecks, TypedTocShowsTheSettings) {
  try {
    pw::page::checkToc({3, 2, 2});
    ADD_FAILURE() << "no error";
  } catch (const ContractError& e) {
    EXPECT_EQ(e.code(), kOption);
    const ContextValue expected = RawJson{R"({"minLevel":3,"maxLevel":2,"minHeadings":2})"};
    EXPECT_EQ(describe(e.find("got")), describe(&expected));
  }
  EXPECT_NO_THROW(pw::page::checkToc({6, 6, 0}));
}

}  // namespace
