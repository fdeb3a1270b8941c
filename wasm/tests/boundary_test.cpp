// The boundary's contract: answers are JSON, failures are data with the core's code, message
// and context, and the frame the exports hand out carries exactly the answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "boundary.h"
#include "json_io.h"
#include "json_text.h"

namespace pw::wasm {
namespace {

using Json = nlohmann::json;

// Looks the name up among the core operations first, then the diagram ones; an unknown name leaves
// op empty, and the last case below expects answer to report that as wasm/bad-request.
Json call(std::string_view name, const Json& request) {
  Operation op = find(coreOperations(), name);
  if (!op) op = find(diagramOperations(), name);
  return Json::parse(answer(op, request.dump()));
}

// Each case sends one request and compares only the keys given in its expected error, so a case
// without a message leaves the message unchecked.
TEST(Boundary, CodedErrorsArriveAsDataWithTheirContext) {
  struct Case {
    const char* operation;
    Json request;
    Json error;  // the expected error answer, without its message unless given
  };
  // The first cases carry the core's code, message and context; the array request and the unknown
  // operation both give wasm/bad-request before any core code runs.
  const Case cases[] = {
      {"page_build",
       {{"documents", Json::array()}},
       {{"code", "md/document-bad-input"},
        {"name", "ContractError"},
        {"message", "mdHtmlDocument: documents must be a non-empty array"},
        {"context", {{"index", nullptr}, {"field", "documents"}}}}},
      {"page_build",
       {{"documents", {{{"path", "a.md"}, {"source", ""}}}}, {"toc", {{"minLevel", 3}, {"maxLevel", 2}}}},
       {{"code", "md/document-bad-option"},
        {"name", "ContractError"},
        {"message", "mdHtmlDocument.build: \"toc.minLevel\" must be <= \"toc.maxLevel\""},
        {"context", {{"option", "toc"}, {"got", {{"minLevel", 3}, {"maxLevel", 2}}}}}}},
      {"render_fragment",
       {{"entry", {{"path", "a.md"}, {"source", "x"}}}, {"options", {{"reservedIds", "abc"}}}},
       {{"code", "md/document-bad-option"},
        {"name", "ContractError"},
        {"context", {{"option", "reservedIds"}, {"got", "abc"}}}}},
      {"render_fragment",
       {{"entry", {{"path", ""}, {"source", "x"}}}},
       {{"code", "md/document-bad-input"},
        {"name", "ContractError"},
        {"context", {{"index", nullptr}, {"field", "path"}}}}},
      {"theme_css",
       {{"theme", "sepia"}},
       {{"code", "md/document-bad-option"},
        {"name", "ContractError"},
        {"message", "mdHtmlTheme.css: unknown theme \"sepia\" (expected light | dark | auto)"},
        {"context", {{"option", "theme"}, {"got", "sepia"}, {"expected", {"light", "dark", "auto"}}}}}},
      {"md_render",
       {{"source", 5}},
       {{"code", "md/parse-not-string"},
        {"name", "ContractError"},
        {"message", "md.parse: expected a string, got number"},
        {"context", {{"gotType", "number"}}}}},
      {"md_render",
       {{"source", std::string(1001, '>') + " x"}},
       {{"code", "md/limit-exceeded"}, {"name", "ContractError"}}},
      {"md_render",
       {{"source", "x"}, {"extensions", {"mdNothing"}}},
       {{"code", "md/use-bad-extension"}, {"name", "ContractError"}}},
      {"theme_css", Json::array(), {{"code", "wasm/bad-request"}}},
      {"no_such_operation", Json::object(), {{"code", "wasm/bad-request"}}},
  };
  for (const Case& c : cases) {
    // The trace names the operation and the first 80 characters of the request, so a failing case
    // can be told apart.
    SCOPED_TRACE(std::string(c.operation) + " " + c.request.dump().substr(0, 80));
    const Json got = call(c.operation, c.request);
    ASSERT_TRUE(got.contains("error")) << got.dump();
    // Each expected key is compared on its own, with the key as the failure note.
    for (const auto& [key, value] : c.error.items()) EXPECT_EQ(got["error"][key], value) << key;
  }
}

TEST(Boundary, LimitsTakeInfinityAsTheWrappersWriteIt) {
  // A quote nested 1001 levels deep. With maxDepth written as the text "Infinity", number reads it
  // as infinity and the render succeeds.
  const std::string deep = std::string(1001, '>') + " x";
  EXPECT_TRUE(call("md_render", {{"source", deep}, {"options", {{"maxDepth", "Infinity"}}}})
                  .contains("html"));
  // Not a number: the default applies.
  EXPECT_TRUE(call("md_render", {{"source", deep}, {"options", {{"maxDepth", "deep"}}}})
                  .contains("error"));
}

// A bad lang option is not an error answer: build_request reports it inside outcome, with ok false
// and the core's code.
TEST(Boundary, BuildRequestFailureIsAnOutcomeNotAnError) {
  const Json got = call("build_request", {{"documents", {{{"path", "a.md"}, {"source", "# A"}}}},
                                          {"options", {{"lang", "not a tag"}}}});
  ASSERT_FALSE(got.contains("error"));
  EXPECT_EQ(got["outcome"]["ok"], false);
  EXPECT_EQ(got["outcome"]["error"]["code"], "md/document-bad-option");
}

TEST(Boundary, AnswersAreWrittenAsTheJsonLibraryWritesThem) {
  // The explicit length 16 keeps the embedded NUL, which a C string literal alone would cut off.
  const std::string controls = std::string("nul\0 bell\a del\x7f ", 16) + "\x1f";
  // The invalid texts cover each refusal in validUtf8: a bad lead byte, an overlong form, a
  // surrogate, a cut sequence and a code point past U+10FFFF.
  for (const std::string& text :
       {std::string(), std::string("plain <p class=\"a\">x</p>"), std::string("\\ \" / \b\f\n\r\t"),
        controls, std::string("é ✓ 𝄞"), std::string("bad \xff byte"), std::string("overlong \xc0\x80"),
        std::string("surrogate \xed\xa0\x80"), std::string("cut \xe2\x9c"), std::string("past \xf4\x90\x80\x80")}) {
    // Each text appears both as a value and as a key, next to numbers, booleans, null and empty
    // containers.
    const Out value = {{"text", text}, {text, {1, -2.5, 1e300, true, nullptr, Out::array(), Out::object()}}};
    EXPECT_EQ(dump(value), value.dump(-1, ' ', false, Json::error_handler_t::replace)) << text;
  }
}

// For every text, the fast reader must refuse exactly what the library refuses, and otherwise give
// an equal value.
TEST(Boundary, RequestsAreReadAsTheJsonLibraryReadsThem) {
  for (const std::string& text : std::vector<std::string>{
           R"({"documents":[{"path":"a.md","source":"# A\n\n\"q\" \\ \/ \b\f\r\t"}]})",
           R"( { "a" : [ 1 , -0 , 2.5e3 , 1E-2 , 18446744073709551615 , -9223372036854775808 ] , "b" : { } , "c" : [ ] } )",
           R"({"u":"\u00e9\u2713\ud834\udd1e é ✓ 𝄞","t":true,"f":false,"n":null,"k":"x","k":"last"})",
           R"({"deep":[[[[{"x":[{}]}]]]]})",
           // Not taken: malformed, or left to the library.
           R"({"a":1,})", R"({"a":01})", R"({"a":"\ud834"})", R"({"a":"\udd1e"})", R"({"a":"\x"})",
           std::string("{\"a\":\"tab\there\"}"), std::string("{\"a\":\"\xff\"}"), R"({"a":1} x)", R"({"a":tru})",
           R"({"a":+1})", R"({"a":1.})", "", "{", R"("just a string")"}) {
    const Json library = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    const std::optional<Json> fast = readJson(text);
    if (library.is_discarded()) {
      EXPECT_FALSE(fast.has_value()) << text;
    } else {
      ASSERT_TRUE(fast.has_value()) << text;
      EXPECT_EQ(*fast, library) << text;
      // Comparing the dumps as well catches differences of number kind, which the library's
      // equality treats as equal when the values match.
      EXPECT_EQ(fast->dump(), library.dump()) << text;
    }
  }
  // Deeper than the reader goes: the library decides.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  // 300 levels pass kMaxDepth, so the fast reader declines. parseRequest still reads the text
  // through the library, and the outer array holds one item.
  EXPECT_FALSE(readJson(deep).has_value());
  EXPECT_EQ(parseRequest(R"({"a":)" + deep + "}")["a"].size(), 1u);
}

// The first four bytes hold the answer's length, least significant first, and exactly that many
// answer bytes follow.
TEST(Boundary, TheFrameHoldsTheAnswerLengthThenItsBytes) {
  const std::string request = R"({"source":"*é*"})";
  const std::string expected = answer(find(coreOperations(), "md_render"), request);
  unsigned char* frame = framed(find(coreOperations(), "md_render"), request.data(), request.size());
  ASSERT_NE(frame, nullptr);
  // The top byte is widened before its shift by 24, so a byte of 128 or more cannot overflow int.
  const std::size_t size = frame[0] | frame[1] << 8 | frame[2] << 16 | std::size_t{frame[3]} << 24;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(frame + 4), size), expected);
  EXPECT_EQ(Json::parse(expected)["html"], "<p><em>é</em></p>\n");
  // The frame comes from malloc, so free releases it.
  std::free(frame);
}

// Builds two documents, then runs diagram_pass over the built page's HTML with the documents'
// paths in order, so each warning can be traced back to b.md.
TEST(Boundary, DiagramPassNamesTheDocumentOfEachBlock) {
  const Json built = call("build_request",
                          {{"documents",
                            {{{"path", "a.md"}, {"source", "# A"}},
                             {{"path", "b.md"}, {"source", "```mermaid\npie\n\"x\" : 1\n```\n\n"
                                                           "```mermaid\nnot a diagram\n```\n"}}}}});
  const Json& outcome = built["outcome"];
  ASSERT_EQ(outcome["ok"], true);
  // The documents' HTML is in the page alone.
  EXPECT_EQ(outcome["documents"][1]["path"], "b.md");
  EXPECT_FALSE(outcome["documents"][1].contains("html"));
  const Json pass = call("diagram_pass", {{"html", outcome["html"]}, {"paths", {"a.md", "b.md"}}});
  const std::string html = pass["html"];
  EXPECT_NE(html.find("<svg"), std::string::npos);
  // The second block does not draw: it stays as code, and its warning names b.md.
  EXPECT_NE(html.find("<pre><code class=\"language-mermaid\">not a diagram"), std::string::npos);
  ASSERT_FALSE(pass["warnings"].empty());
  for (const Json& w : pass["warnings"]) {
    EXPECT_EQ(w["document"], "b.md");
    // rfind at position 0 checks that the detail starts with "diagram 2: ", which names the second
    // mermaid block, the one that does not draw.
    EXPECT_EQ(std::string(w["detail"]).rfind("diagram 2: ", 0), 0u) << w.dump();
  }
}

}  // namespace
}  // namespace pw::wasm
