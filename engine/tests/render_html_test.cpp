// HTML renderer on hand-built trees, so that each case pins the renderer alone.
#include <gtest/gtest.h>

#include <string>

#include "md.h"

namespace pw::md {
namespace {

// Builds small trees: every helper appends a new node to `parent`.
struct Doc {
  // tree must stay declared before root: root's initializer calls tree.makeNode, and members are
  // initialized in declaration order.
  Tree tree;
  // This root is a new document node, separate from tree.document; html renders from it.
  Node* root = tree.makeNode(T_DOCUMENT);

  Node* add(Node* parent, NodeType type) {
    Node* n = tree.makeNode(type);
    parent->appendChild(n);
    return n;
  }
  Node* leaf(Node* parent, NodeType type, std::string_view literal) {
    Node* n = add(parent, type);
    n->literal = tree.store(literal);
    return n;
  }
  Node* text(Node* parent, std::string_view literal) { return leaf(parent, T_TEXT, literal); }
  Node* para(Node* parent, std::string_view literal) {
    Node* p = add(parent, T_PARAGRAPH);
    text(p, literal);
    return p;
  }
  // The title defaults to empty. The percent-encoding test shows an empty title produces no title
  // attribute.
  Node* link(Node* parent, NodeType type, std::string_view dest, std::string_view title = "") {
    Node* n = add(parent, type);
    n->edit().destination = tree.store(dest);
    n->edit().title = tree.store(title);
    return n;
  }
  // A nullopt start leaves the list with no start attribute.
  Node* list(Node* parent, ListType type, bool tight, std::optional<long> start = std::nullopt) {
    Node* n = add(parent, T_LIST);
    n->edit().listType = type;
    n->edit().listTight = tight;
    n->edit().listStart = start;
    return n;
  }
  // Always appends to root and marks the block fenced.
  Node* codeBlock(std::string_view info, std::string_view literal) {
    Node* n = leaf(root, T_CODE_BLOCK, literal);
    n->edit().info = tree.store(info);
    n->edit().isFenced = true;
    return n;
  }

  // Default RenderOptions render in safe mode, which drops untrusted raw HTML.
  std::string html(const RenderOptions& options = {}) const { return renderHtml(root, options); }
};

// tagFilter sets disallowedRawHtml, so unsafe(false) emits raw HTML unchanged.
RenderOptions unsafe(bool tagFilter = true) {
  RenderOptions o;
  o.safe = false;
  o.disallowedRawHtml = tagFilter;
  return o;
}

// The tight list puts item text straight into <li>, while the loose one keeps <p> on its own
// lines. A linebreak renders as "<br />\n", a softbreak as a bare line feed, and code content is
// escaped.
TEST(RenderHtml, BlockLayoutIsByteExact) {
  Doc d;
  Node* h = d.add(d.root, T_HEADING);
  h->level = 1;
  d.text(h, "Hi");
  d.para(d.root, "text");
  d.add(d.root, T_THEMATIC_BREAK);
  Node* quote = d.add(d.root, T_BLOCK_QUOTE);
  d.para(quote, "q");
  Node* tight = d.list(d.root, ListType::Bullet, true);
  d.para(d.add(tight, T_ITEM), "a");
  d.para(d.add(tight, T_ITEM), "b");
  Node* loose = d.list(d.root, ListType::Bullet, false);
  d.para(d.add(loose, T_ITEM), "c");
  Node* p = d.add(d.root, T_PARAGRAPH);
  d.text(p, "x");
  d.add(p, T_LINEBREAK);
  d.text(p, "y");
  d.add(p, T_SOFTBREAK);
  d.leaf(p, T_CODE, "a<b");
  EXPECT_EQ(d.html(),
            "<h1>Hi</h1>\n<p>text</p>\n<hr />\n<blockquote>\n<p>q</p>\n</blockquote>\n"
            "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"
            "<ul>\n<li>\n<p>c</p>\n</li>\n</ul>\n"
            "<p>x<br />\ny\n<code>a&lt;b</code></p>\n");
}

// Text escapes &, <, > and the double quote but leaves the single quote. The href escapes its
// ampersand and the title its double quotes.
TEST(RenderHtml, InlineMarkupAndEscaping) {
  Doc d;
  Node* p = d.add(d.root, T_PARAGRAPH);
  d.text(d.add(p, T_EMPH), "e");
  d.text(d.add(p, T_STRONG), "s");
  d.text(d.add(p, T_STRIKETHROUGH), "d");
  d.text(d.link(p, T_LINK, "/u?a=1&b=2", "say \"hi\""), "l");
  d.text(p, "<&>\"'");
  EXPECT_EQ(
      d.html(),
      "<p><em>e</em><strong>s</strong><del>d</del>"
      "<a href=\"/u?a=1&amp;b=2\" title=\"say &quot;hi&quot;\">l</a>&lt;&amp;&gt;&quot;'</p>\n");
}

// In safe mode both HTML kinds vanish, leaving only "a b". Nodes made by trustedHtmlBlock and
// trustedHtmlInline render even under the default safe options. The shallow clone of the trusted
// block renders as the empty string.
TEST(RenderHtml, SafeModeDropsUntrustedRawHtmlWithoutTrace) {
  Doc d;
  d.leaf(d.root, T_HTML_BLOCK, "<div>x</div>");
  Node* p = d.add(d.root, T_PARAGRAPH);
  d.text(p, "a ");
  d.leaf(p, T_HTML_INLINE, "<span>");
  d.text(p, "b");
  d.leaf(p, T_HTML_INLINE, "</span>");
  EXPECT_EQ(d.html(), "<p>a b</p>\n");
  EXPECT_EQ(d.html(unsafe()), "<div>x</div>\n<p>a <span>b</span></p>\n");

  Doc trusted;
  trusted.root->appendChild(trusted.tree.trustedHtmlBlock("<section>"));
  Node* tp = trusted.add(trusted.root, T_PARAGRAPH);
  tp->appendChild(trusted.tree.trustedHtmlInline("<sup>1</sup>"));
  EXPECT_EQ(trusted.html(), "<section>\n<p><sup>1</sup></p>\n");
  // A copy loses the trusted mark.
  Doc copy;
  copy.root->appendChild(cloneNode(copy.tree, trusted.root->firstChild, false));
  EXPECT_EQ(copy.html(), "");
}

TEST(RenderHtml, HtmlBlockLineFeeds) {
  struct Case {
    const char* literal;
    const char* html;
  };
  const Case cases[] = {
      {"<div>", "<div>\n<p>p</p>\n"},
      {"<div>\n", "<div>\n\n<p>p</p>\n"},  // ends in a line feed: one more
      {"\n", "\n<p>p</p>\n"},              // a lone line feed gets no second one
      {"", "<p>p</p>\n"},
  };
  // The empty literal adds no line at all.
  for (const Case& c : cases) {
    Doc d;
    d.leaf(d.root, T_HTML_BLOCK, c.literal);
    d.para(d.root, "p");
    EXPECT_EQ(d.html(unsafe()), c.html) << c.literal;
  }
}

// A listed tag name is matched case-insensitively and neutralised only when it is followed by
// whitespace, '>', "/>" or the end of input; then its '<' becomes &lt;. So "<scripts>",
// "<titlex>", "<title/x>" and "< script>" pass unchanged. The match also applies mid-literal, as
// in "<div><style>".
TEST(RenderHtml, TagFilterNeutralisesDangerousTags) {
  struct Case {
    const char* raw;
    const char* filtered;
  };
  const Case cases[] = {
      {"<script>alert(1)</script>", "&lt;script>alert(1)&lt;/script>"},
      {"<SCRIPT src=x>", "&lt;SCRIPT src=x>"},
      {"<title/>", "&lt;title/>"},
      {"<style\n>", "&lt;style\n>"},
      {"<iframe", "&lt;iframe"},
      {"<textarea>, <xmp>, <noembed>, <noframes>, <plaintext>",
       "&lt;textarea>, &lt;xmp>, &lt;noembed>, &lt;noframes>, &lt;plaintext>"},
      {"<scripts>", "<scripts>"},
      {"<titlex>", "<titlex>"},
      {"<title/x>", "<title/x>"},
      {"< script>", "< script>"},
      {"<div><style>", "<div>&lt;style>"},
  };
  for (const Case& c : cases) {
    Doc d;
    d.leaf(d.root, T_HTML_BLOCK, c.raw);
    EXPECT_EQ(d.html(unsafe()), std::string(c.filtered) + "\n") << c.raw;
    EXPECT_EQ(d.html(unsafe(false)), std::string(c.raw) + "\n") << c.raw;

    Doc inl;
    inl.leaf(inl.add(inl.root, T_PARAGRAPH), T_HTML_INLINE, c.raw);
    EXPECT_EQ(inl.html(unsafe()), "<p>" + std::string(c.filtered) + "</p>\n") << c.raw;
  }
  // Trusted raw HTML goes through the filter too.
  Doc trusted;
  trusted.root->appendChild(trusted.tree.trustedHtmlBlock("<script>x</script>"));
  EXPECT_EQ(trusted.html(), "&lt;script>x&lt;/script>\n");
}

TEST(RenderHtml, UnsafeUrlsAreBlankedInSafeModeOnly) {
  struct Case {
    const char* url;
    bool unsafeUrl;
    bool unsafeWithDataImages;
  };
  const Case cases[] = {
      {"javascript:alert(1)", true, true},
      {"JavaScript:x", true, true},
      {" \t\u00A0javascript:x", true, true},
      {"vbscript:x", true, true},
      {"FILE:///etc/passwd", true, true},
      {"data:text/html,x", true, true},
      {"data:image/png;base64,AA", true, false},
      {"DATA:IMAGE/SVG+XML,x", true, false},
      {"data:image/jpeg,x", true, false},
      {"data:image/apng;x", true, false},
      {"data:image/png", true, true},
      {"data:image/pngx;x", true, true},
      {"data:image/tiff;x", true, true},
      {"http://a/javascript:x", false, false},
      {"/relative", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Expectations use encodeUrl so that each row need not spell out its encoded form.
    std::string encoded = encodeUrl(c.url);
    Doc d;
    d.text(d.link(d.add(d.root, T_PARAGRAPH), T_LINK, c.url, "t"), "x");
    EXPECT_EQ(d.html(), c.unsafeUrl ? std::string("<p><a href=\"\">x</a></p>\n")
                                    : "<p><a href=\"" + encoded + "\" title=\"t\">x</a></p>\n");
    EXPECT_EQ(d.html(unsafe()), "<p><a href=\"" + encoded + "\" title=\"t\">x</a></p>\n");

    Doc img;
    img.link(img.add(img.root, T_PARAGRAPH), T_IMAGE, c.url, "t");
    RenderOptions dataImages;
    dataImages.allowDataImage = true;
    std::string src = c.unsafeWithDataImages ? "" : encoded;
    EXPECT_EQ(img.html(dataImages), "<p><img src=\"" + src + "\" alt=\"\" title=\"t\" /></p>\n");
  }
}

// The alt text keeps only text. Emphasis, links and the nested image contribute their text, code
// contributes its escaped literal, and each break becomes a line feed. Raw HTML is dropped even in
// unsafe mode, giving "a bc&lt;d&gt;\n\ne&quot;".
TEST(RenderHtml, ImageDescriptionIsFlattenedToText) {
  Doc d;
  Node* img = d.link(d.add(d.root, T_PARAGRAPH), T_IMAGE, "/i.png", "T");
  d.text(img, "a ");
  d.text(d.add(img, T_EMPH), "b");
  d.text(d.link(img, T_LINK, "/l", "lt"), "c");
  d.leaf(img, T_CODE, "<d>");
  d.add(img, T_LINEBREAK);
  d.add(img, T_SOFTBREAK);
  d.leaf(img, T_HTML_INLINE, "<b>");
  d.text(d.link(img, T_IMAGE, "/inner", "it"), "e\"");
  EXPECT_EQ(d.html(unsafe()),
            "<p><img src=\"/i.png\" alt=\"a bc&lt;d&gt;\n\ne&quot;\" title=\"T\" /></p>\n");
}

// A start attribute appears only on ordered lists with a start other than 1; 0 is printed. A start
// on a bullet list is ignored.
TEST(RenderHtml, OrderedListStartAttribute) {
  struct Case {
    ListType type;
    std::optional<long> start;
    const char* open;
  };
  const Case cases[] = {
      {ListType::Ordered, 1, "<ol>"},
      {ListType::Ordered, 0, "<ol start=\"0\">"},
      {ListType::Ordered, 123456789, "<ol start=\"123456789\">"},
      {ListType::Ordered, std::nullopt, "<ol>"},
      {ListType::Bullet, 3, "<ul>"},
  };
  for (const Case& c : cases) {
    Doc d;
    d.para(d.add(d.list(d.root, c.type, true, c.start), T_ITEM), "a");
    std::string close = c.type == ListType::Ordered ? "</ol>" : "</ul>";
    EXPECT_EQ(d.html(), std::string(c.open) + "\n<li>a</li>\n" + close + "\n");
  }
}

// checked true renders the input with checked, false renders it without, and an item with checked
// unset gets no input. The empty item renders as "<li></li>".
TEST(RenderHtml, TaskItemsAndEmptyItems) {
  Doc d;
  Node* list = d.list(d.root, ListType::Bullet, true);
  Node* done = d.add(list, T_ITEM);
  done->edit().checked = true;
  d.para(done, "a");
  Node* open = d.add(list, T_ITEM);
  open->edit().checked = false;
  d.para(open, "b");
  d.add(list, T_ITEM);
  EXPECT_EQ(d.html(),
            "<ul>\n<li><input checked=\"\" disabled=\"\" type=\"checkbox\"> a</li>\n"
            "<li><input disabled=\"\" type=\"checkbox\"> b</li>\n<li></li>\n</ul>\n");
}

// The class takes the first word of the info string, which ends at a space, tab or U+00A0. A
// lowercase "language-" prefix is not doubled, "Language-x" still gets the prefix, and the value
// is escaped.
TEST(RenderHtml, CodeBlockLanguageClass) {
  struct Case {
    const char* info;
    const char* open;
  };
  const Case cases[] = {
      {"", "<pre><code>"},
      {"js", "<pre><code class=\"language-js\">"},
      {"language-js x", "<pre><code class=\"language-js\">"},
      {"c++", "<pre><code class=\"language-c++\">"},
      {"py\tfirst", "<pre><code class=\"language-py\">"},
      {"py\u00A0nbsp", "<pre><code class=\"language-py\">"},
      {"a\"<b", "<pre><code class=\"language-a&quot;&lt;b\">"},
      {"Language-x", "<pre><code class=\"language-Language-x\">"},
  };
  for (const Case& c : cases) {
    Doc d;
    d.codeBlock(c.info, "if (a < b) {}\n");
    EXPECT_EQ(d.html(), std::string(c.open) + "if (a &lt; b) {}\n</code></pre>\n") << c.info;
  }
}

// A table with a header row of `header` cells and `bodyRows` rows of one cell.
Doc table(int bodyRows) {
  // The header row has one cell per align entry, two in all.
  Doc d;
  static const Align align[] = {Align::Left, Align::None};
  Node* t = d.add(d.root, T_TABLE);
  t->edit().align = align;
  Node* head = d.add(t, T_TABLE_ROW);
  head->isHeader = true;
  for (Align a : align) {
    Node* cell = d.add(head, T_TABLE_CELL);
    cell->isHeader = true;
    cell->cellAlign = a;
    d.text(cell, "h");
  }
  for (int i = 0; i < bodyRows; ++i) {
    Node* row = d.add(t, T_TABLE_ROW);
    for (Align a : align) {
      Node* cell = d.add(row, T_TABLE_CELL);
      cell->cellAlign = a;
      d.text(cell, "b");
    }
  }
  return d;
}

// With no body rows there is no tbody. Align::None emits no align attribute.
TEST(RenderHtml, Tables) {
  EXPECT_EQ(table(0).html(),
            "<table>\n<thead>\n<tr>\n<th align=\"left\">h</th>\n<th>h</th>\n</tr>\n</thead>\n"
            "</table>\n");
  EXPECT_EQ(table(2).html(),
            "<table>\n<thead>\n<tr>\n<th align=\"left\">h</th>\n<th>h</th>\n</tr>\n</thead>\n"
            "<tbody>\n<tr>\n<td align=\"left\">b</td>\n<td>b</td>\n</tr>\n"
            "<tr>\n<td align=\"left\">b</td>\n<td>b</td>\n</tr>\n</tbody>\n</table>\n");
}

// Non-ASCII bytes and the space are percent-encoded in uppercase hex. A valid "%41" stays, while
// '%' without two hex digits after it becomes "%25".
TEST(RenderHtml, DestinationsArePercentEncoded) {
  Doc d;
  Node* p = d.add(d.root, T_PARAGRAPH);
  d.text(d.link(p, T_LINK, "/\xF0\x9F\x98\x80 \xC3\xA9%41%zz"), "x");
  EXPECT_EQ(d.html(), "<p><a href=\"/%F0%9F%98%80%20%C3%A9%41%25zz\">x</a></p>\n");
}

// The softbreak option replaces the default line feed.
TEST(RenderHtml, SoftbreakOption) {
  Doc d;
  Node* p = d.add(d.root, T_PARAGRAPH);
  d.text(p, "a");
  d.add(p, T_SOFTBREAK);
  d.text(p, "b");
  RenderOptions o;
  o.softbreak = "<br />\n";
  EXPECT_EQ(d.html(o), "<p>a<br />\nb</p>\n");
}

// The admonition container emits no tags of its own, only its children's output, and inline math
// emits nothing. Any node can be a render root, including a paragraph or a bare text node.
TEST(RenderHtml, SubtreesUnknownKindsAndAppending) {
  Doc d;
  Node* admonition = d.add(d.root, T_ADMONITION);
  Node* p = d.para(admonition, "inside");
  d.leaf(p, T_MATH_INLINE, "x^2");
  EXPECT_EQ(d.html(), "<p>inside</p>\n");
  EXPECT_EQ(renderHtml(p), "<p>inside</p>\n");
  EXPECT_EQ(renderHtml(p->firstChild), "inside");

  // The writer starts as if a line feed had just been written, whatever `out` holds.
  std::string out = "X";
  renderHtml(d.root, {}, out);
  EXPECT_EQ(out, "X<p>inside</p>\n");
}

// A null root raises a RenderError with the code, a message naming null, and a gotType context of
// "null".
TEST(RenderHtml, NullRootIsAnInvalidRoot) {
  try {
    renderHtml(nullptr);
    FAIL() << "no error";
  } catch (const RenderError& e) {
    EXPECT_EQ(e.code(), "md/render-invalid-root");
    EXPECT_EQ(e.message(), "renderHtml: invalid AST root (expected document node, got null)");
    const ContextValue* got = e.find("gotType");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::get<std::string>(*got), "null");
  }
}

}  // namespace
}  // namespace pw::md
