// XML writer: whole documents against hand-checked files in data/xml/, plus
// the header, indentation, leaf forms and the invalid-root error.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "md.h"

namespace pw::md {
namespace {

const std::string kXmlDir = std::string(PW_ENGINE_TEST_DATA) + "/xml/";

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE document SYSTEM \"CommonMark.dtd\">\n";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

struct XmlFile {
  const char* name;
  bool inlineSourcepos;
};

class RenderXmlFileTest : public testing::TestWithParam<XmlFile> {};

TEST_P(RenderXmlFileTest, MatchesExpectedFile) {
  const XmlFile& file = GetParam();
  std::string markdown = readFile(kXmlDir + file.name + ".md");
  std::string expected = readFile(kXmlDir + file.name + ".xml");
  ASSERT_FALSE(markdown.empty()) << file.name;
  ASSERT_FALSE(expected.empty()) << file.name;
  ParseOptions options;
  options.inlines.sourcepos = file.inlineSourcepos;
  Tree tree = parse(markdown, options);
  EXPECT_EQ(renderXml(tree.document), expected);
}

INSTANTIATE_TEST_SUITE_P(Documents, RenderXmlFileTest,
                         testing::Values(XmlFile{"nested-lists", false}, XmlFile{"links", false},
                                         XmlFile{"code-blocks", false}, XmlFile{"table", false},
                                         XmlFile{"inline-sourcepos", true}),
                         [](const testing::TestParamInfo<XmlFile>& param) {
                           std::string name = param.param.name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(RenderXmlTest, EmptyDocumentIsHeaderAndDocumentElement) {
  Tree tree = parse("");
  ASSERT_TRUE(tree.document->sourcepos);
  EXPECT_EQ(renderXml(tree.document),
            std::string(kHeader) +
                "<document xmlns=\"http://commonmark.org/xml/1.0\" sourcepos=\"1:1-1:0\">\n"
                "</document>\n");
}

TEST(RenderXmlTest, IndentStepIsSpacesPerLevel) {
  Tree tree = parse("> *a*\n");
  std::string body = std::string(kHeader) +
                     "<document xmlns=\"http://commonmark.org/xml/1.0\" sourcepos=\"1:1-1:5\">\n"
                     "@<block_quote sourcepos=\"1:1-1:5\">\n"
                     "@@<paragraph sourcepos=\"1:3-1:5\">\n"
                     "@@@<emph>\n"
                     "@@@@<text>a</text>\n"
                     "@@@</emph>\n"
                     "@@</paragraph>\n"
                     "@</block_quote>\n"
                     "</document>\n";
  for (int step : {0, 2, 4}) {
    std::string expected;
    for (char c : body) {
      if (c == '@') {
        expected.append(static_cast<std::size_t>(step), ' ');
      } else {
        expected.push_back(c);
      }
    }
    EXPECT_EQ(renderXml(tree.document, step), expected) << "step " << step;
  }
  EXPECT_EQ(renderXml(tree.document), renderXml(tree.document, 2));
}

// Kinds that only extensions make are leaves too: closed on the spot, with
// their literal or as empty elements, and escaped like any other text.
TEST(RenderXmlTest, ExtensionLeavesAreClosedElements) {
  Tree tree;
  Node* doc = tree.makeNode(T_DOCUMENT);
  Node* para = tree.makeNode(T_PARAGRAPH);
  doc->appendChild(para);
  Node* math = tree.makeNode(T_MATH_INLINE);
  math->literal = tree.store("a<b & c");
  para->appendChild(math);
  Node* ref = tree.makeNode(T_FOOTNOTE_REF);
  ref->edit().data = tree.makeData();
  ref->ext().data->id = tree.store("n1");
  para->appendChild(ref);
  Node* block = tree.makeNode(T_MATH_BLOCK);
  doc->appendChild(block);
  Node* admonition = tree.makeNode(T_ADMONITION);
  doc->appendChild(admonition);
  EXPECT_EQ(renderXml(doc), std::string(kHeader) +
                                "<document xmlns=\"http://commonmark.org/xml/1.0\">\n"
                                "  <paragraph>\n"
                                "    <math_inline>a&lt;b &amp; c</math_inline>\n"
                                "    <footnote_ref />\n"
                                "  </paragraph>\n"
                                "  <math_block />\n"
                                "  <admonition>\n"
                                "  </admonition>\n"
                                "</document>\n");
}

// Attributes appear only when set, in a fixed order, with sourcepos last.
TEST(RenderXmlTest, AttributesOnlyWhenSet) {
  Tree tree;
  SourcePos pos{2, 3, 4, 5};
  Node* list = tree.makeNode(T_LIST, &pos);
  Node* link = tree.makeNode(T_LINK);
  link->edit().destination = tree.store("");
  Node* image = tree.makeNode(T_IMAGE);  // destination absent
  Node* heading = tree.makeNode(T_HEADING);
  Node* html = tree.makeNode(T_HTML_BLOCK);
  Node* cell = tree.makeNode(T_TABLE_CELL);
  cell->cellAlign = Align::Right;
  auto firstLine = [](const Node* n) {
    std::string xml = renderXml(n);
    xml.erase(0, kHeader.size());
    return xml.substr(0, xml.find('\n'));
  };
  EXPECT_EQ(firstLine(list), "<list tight=\"true\" sourcepos=\"2:3-4:5\">");
  EXPECT_EQ(firstLine(link), "<link destination=\"\">");
  EXPECT_EQ(firstLine(image), "<image>");
  EXPECT_EQ(firstLine(heading), "<heading>");
  EXPECT_EQ(firstLine(html), "<html_block />");
  EXPECT_EQ(firstLine(cell), "<table_cell align=\"right\">");

  list->edit().listType = ListType::Ordered;
  list->edit().listStart = 0;
  list->edit().listTight = false;
  EXPECT_EQ(firstLine(list),
            "<list type=\"ordered\" start=\"0\" tight=\"false\" sourcepos=\"2:3-4:5\">");
  list->edit().listDelimiter = ')';
  list->edit().listBulletChar = '*';  // ignored on an ordered list
  EXPECT_EQ(firstLine(list),
            "<list type=\"ordered\" start=\"0\" delim=\"paren\" tight=\"false\" "
            "sourcepos=\"2:3-4:5\">");
}

TEST(RenderXmlTest, NullRootIsRenderError) {
  try {
    renderXml(nullptr);
    FAIL() << "no error";
  } catch (const RenderError& e) {
    EXPECT_EQ(e.code(), "md/render-invalid-root");
    EXPECT_EQ(e.message(), "renderXml: invalid AST root (expected document node, got null)");
    const ContextValue* got = e.find("gotType");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::get<std::string>(*got), "null");
  }
}

}  // namespace
}  // namespace pw::md
