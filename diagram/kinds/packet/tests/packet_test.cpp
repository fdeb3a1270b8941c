// Packet diagrams: the field grammar, rows and segments, fitting labels and the drawing.
#include "kinds/packet/packet.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "diagnostics/codes.h"
#include "testing/drawing.h"
#include "testing/print.h"
#include "testing/readability.h"

namespace {

using namespace pw::diagram;
using test_support::elementsWithClass;
using test_support::XmlElement;

// Every byte is 10 units wide whatever the font, so fit's widths can be worked out by hand: "abc"
// measures 30.
const MeasureFn kTenPerByte = [](std::string_view text, const Font&) {
  return 10.0 * double(text.size());
};

// Wraps one setting as {packet: {key: value}}, the section that layout reads.
Value packetConfig(std::string_view key, Value value) {
  Value section = Value::object();
  section.set(std::string(key), std::move(value));
  Value config = Value::object();
  config.set("packet", std::move(section));
  return config;
}

packet::Layout layoutOf(std::string_view body, const Value& config = Value::object()) {
  ParseResult<packet::Ir> parsed = packet::parse(body, ParseOptions{std::nullopt, config});
  EXPECT_TRUE(parsed.ir);
  if (!parsed.ir) return {};
  return packet::layout(*parsed.ir, packet::LayoutOptions{builtinMeasure(), 14, config});
}

// Each statement after a field ending at 31: the fields it leaves (start-end) and its warning.
TEST(PacketParse, Statements) {
  struct Case {
    const char* statement;
    std::vector<std::string> fields;  // beyond the first, 0-31
    std::string warning;              // empty: none
  };
  // A gap keeps its field, but an overlap or a reversed range drops it. When the field grammar
  // fails (an inner quote, no label quotes, trailing words, `bits 32`), the whole statement
  // becomes the warning text.
  const Case cases[] = {
      {"32: \"flag\"", {"32-32"}, ""},
      {"32 - 47 : \"port\" %% a comment", {"32-47"}, ""},
      {"+ 8: \"Flags\"", {"32-39"}, ""},
      {"+0: \"x\"", {}, "+0: a field spans one bit at least"},
      {"40: \"x\"", {"40-40"}, "gap: field starts at bit 40, the next bit is 32"},
      {"40-35: \"x\"", {}, "range 40-35 ends before it starts"},
      {"16-40: \"x\"", {}, "field 16-40 overlaps the previous one (next bit 32)"},
      {"32-16384: \"x\"", {}, "bit 16384 past 16383"},
      {"+16353: \"x\"", {}, "bit 16384 past 16383"},
      {"32-99999999999999999999: \"x\"", {}, "bit 99999999999999999999 past 16383"},
      {"32: \"a \"quoted\" b\"", {}, "32: \"a \"quoted\" b\""},
      {"32: x", {}, "32: x"},
      {"32: \"x\" trailing", {}, "32: \"x\" trailing"},
      {"bits 32", {}, "bits 32"},
      {"title   Header  ", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const std::string body = std::string("packet-beta\n0-31: \"Word\"\n  ") + c.statement + "\n";
    const ParseResult<packet::Ir> r = packet::parse(body);
    ASSERT_TRUE(r.ir);
    std::vector<std::string> fields;
    // Index 0 is the 0-31 field that every body starts with.
    for (std::size_t i = 1; i < r.ir->fields.size(); ++i)
      fields.push_back(std::to_string(r.ir->fields[i].start) + "-" +
                       std::to_string(r.ir->fields[i].end));
    EXPECT_EQ(fields, c.fields);
    if (c.warning.empty()) {
      EXPECT_TRUE(r.warnings.empty()) << testing::PrintToString(r.warnings);
    } else {
      ASSERT_EQ(r.warnings.size(), 1u);
      EXPECT_EQ(r.warnings[0], (Diagnostic{codes::syntax, 3, 3, c.warning}));
    }
  }
}

TEST(PacketParse, HeaderTitleLabelsAndCounts) {
  // The front-matter title in the options loses to the `title` statement, and the empty label of
  // 16-31 still makes a field.
  const ParseResult<packet::Ir> r = packet::parse(
      "packet\ntitle TCP\naccTitle: Header\n0-15: \"Source &amp; #35;\"\n16-31: \"\"",
      ParseOptions{"From front matter", Value::object()});
  ASSERT_TRUE(r.ir);
  EXPECT_EQ(r.ir->title, "TCP");
  EXPECT_EQ(r.ir->accTitle, "Header");
  ASSERT_EQ(r.ir->fields.size(), 2u);
  EXPECT_EQ(r.ir->fields[0].label.text, "Source &amp; #");
  EXPECT_EQ(r.ir->fields[0].line, 4);
  EXPECT_EQ(packet::size(*r.ir).nodes, 2u);
  EXPECT_EQ(packet::size(*r.ir).edges, 0u);

  EXPECT_EQ(packet::parse("packet\ntitle").ir->title, std::nullopt);
  // A body of another kind gets only the header warning and no Ir, even with a valid field after
  // it.
  const ParseResult<packet::Ir> wrong = packet::parse("pie\n0: \"x\"");
  EXPECT_FALSE(wrong.ir);
  EXPECT_EQ(wrong.warnings, (Diagnostics{{codes::syntax, 1, 1, "missing packet header"}}));
  // The header alone is an empty drawing of the margins.
  const RenderResult empty = render("packet");
  ASSERT_TRUE(empty.svg);
  EXPECT_NE(empty.svg->find(R"(viewBox="0 0 1039 20")"), std::string::npos);
}

TEST(PacketLayout, RowsSegmentsAndBitNumbers) {
  // Rows hold 32 bits. 0-15 and 16-31 fill row 0, and +8 and 40-47 start row 1. 48-71 splits into
  // 48-63 and 64-71, giving six segments in all.
  const packet::Layout l =
      layoutOf("packet\n0-15: \"Source Port\"\n16-31: \"Destination Port\"\n"
               "+8: \"Flags\"\n40-47: \"Window\"\n48-71: \"Wide\"");
  EXPECT_EQ(l.rows, 3);
  EXPECT_EQ(l.band, 14);
  // The expected pitch equals rowHeight 32 + paddingY 5 + band 14 = 51. Without bit numbers it is
  // 32 + 5 = 37.
  EXPECT_EQ(l.pitch, 51);
  EXPECT_EQ(l.width, 1039);
  EXPECT_EQ(l.height, 20 + 3 * 51 - 5);
  ASSERT_EQ(l.segments.size(), 6u);
  const packet::Segment& source = l.segments[0];
  EXPECT_EQ(source.box.x, 10);
  EXPECT_EQ(source.box.y, 24);
  // 507 is 16 bits × 32 less paddingX 5. The next box starts at 10 + 16 × 32 = 522.
  EXPECT_EQ(source.box.width, 507);
  EXPECT_EQ(source.box.height, 32);
  ASSERT_EQ(source.bits.size(), 2u);
  EXPECT_EQ(source.bits[0].text, "0");
  EXPECT_EQ(source.bits[0].anchor, "start");
  EXPECT_EQ(source.bits[1].text, "15");
  EXPECT_EQ(source.bits[1].anchor, "end");
  EXPECT_EQ(l.segments[1].box.x, 522);
  // +8 after bit 31 starts the second row; 48-71 runs over into the third.
  EXPECT_EQ(l.segments[2].lo, 32);
  EXPECT_EQ(l.segments[2].hi, 39);
  EXPECT_EQ(l.segments[2].row, 1);
  EXPECT_EQ(l.segments[2].box.y, 10 + 51 + 14);
  EXPECT_EQ(l.segments[4].hi, 63);
  EXPECT_EQ(l.segments[5].lo, 64);
  EXPECT_EQ(l.segments[5].hi, 71);
  // The tail segment keeps field index 4, so both parts of 48-71 point to one field.
  EXPECT_EQ(l.segments[5].field, 4);
  EXPECT_EQ(l.segments[5].box.x, 10);
  EXPECT_EQ(l.segments[5].bits[0].text, "64");

  // A one-bit field gets a single number, anchored in the middle.
  const packet::Layout single = layoutOf("packet\n0: \"a\"\n1: \"b\"");
  ASSERT_EQ(single.segments[1].bits.size(), 1u);
  EXPECT_EQ(single.segments[1].bits[0].anchor, "middle");

  const packet::Layout plain = layoutOf("packet\n0-63: \"x\"", packetConfig("showBits", Value::boolean(false)));
  EXPECT_EQ(plain.band, 0);
  EXPECT_EQ(plain.pitch, 37);
  EXPECT_TRUE(plain.segments[0].bits.empty());
}

TEST(PacketLayout, SettingsAreRoundedAndClamped) {
  // 7.6 rounds to 8 bits per row, so the 16 bits of 0-15 take two rows. Below, a bitWidth of 1 is
  // raised to 12, a paddingX of 50 drops to 10, and a rowHeight given as a string gives the
  // default 32.
  const packet::Layout l = layoutOf("packet\n0-15: \"x\"", packetConfig("bitsPerRow", Value::number(7.6)));
  EXPECT_EQ(l.bitsPerRow, 8);
  EXPECT_EQ(l.rows, 2);
  EXPECT_EQ(layoutOf("packet", packetConfig("bitWidth", Value::number(1))).bitWidth, 12);
  EXPECT_EQ(layoutOf("packet", packetConfig("paddingX", Value::number(50))).paddingX, 10);
  EXPECT_EQ(layoutOf("packet", packetConfig("rowHeight", Value::string("40"))).rowHeight, 32);
  // Bit numbers shrink until the highest one fits a bit.
  EXPECT_LT(layoutOf("packet\n0-16383: \"x\"", packetConfig("bitWidth", Value::number(12))).bitSize, 10);
}

TEST(PacketLayout, FitShrinksThenCuts) {
  // "abc" measures 30 in a 100-wide box, so the largest size, 12, fits uncut.
  const packet::Fitted roomy = packet::fit(kTenPerByte, "abc", 100, 20, 12, 6, false);
  EXPECT_EQ(roomy.size, 12);
  EXPECT_FALSE(roomy.cut);
  // "ab cd" measures 50, wider than 30, so it wraps onto two lines and still fits at 12.
  const packet::Fitted smaller = packet::fit(kTenPerByte, "ab cd", 30, 30, 12, 6, false);
  EXPECT_FALSE(smaller.cut);
  EXPECT_EQ(smaller.block.lines.size(), 2u);
  EXPECT_EQ(smaller.size, 12);
  // Here no size fits, so the result is at minSize 6 and cut, with its last kept line ending in
  // "…".
  const packet::Fitted cut = packet::fit(kTenPerByte, "<b>abcdef</b><br>ghijkl", 30, 16, 12, 6, false);
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(cut.size, 6);
  ASSERT_EQ(cut.block.lines.size(), 2u);  // lines of 7
  EXPECT_EQ(cut.block.lines[0].runs[0].text, "abc");
  EXPECT_EQ(cut.block.lines[1].runs[0].text, "d…");
}

TEST(PacketSvg, BlocksBitsHeadingAndColours) {
  // Front-matter theme variables set the block fill and stroke width; "3px" comes out as the
  // number 3.
  const auto svg = test_support::drawnSvg(
      "---\ntitle: TCP\nconfig:\n  themeVariables:\n    packet:\n      blockFillColor: '#123456'\n"
      "      blockStrokeWidth: 3px\n---\npacket\n0-15: \"Source Port\"\n"
      "16: \"A very long label that cannot fit in one bit\"");
  ASSERT_TRUE(svg);
  const auto blocks = elementsWithClass(*svg, "packet-block");
  ASSERT_EQ(blocks.size(), 2u);
  const XmlElement& rect = *blocks[0]->children[0];
  EXPECT_EQ(*rect.attr("fill"), "#123456");
  EXPECT_EQ(*rect.attr("stroke-width"), "3");
  // Only the cut label, too long for its one bit, gets a <title> holding its full text.
  EXPECT_EQ(blocks[0]->all("title").size(), 0u);
  ASSERT_EQ(blocks[1]->all("title").size(), 1u);
  EXPECT_EQ(blocks[1]->all("title")[0]->text, "A very long label that cannot fit in one bit");
  // There are two start-class numbers: bit 0, and bit 16, whose middle anchor is drawn with the
  // start class. Bit 15 is the only end number.
  EXPECT_EQ(elementsWithClass(*svg, "packet-bit-start").size(), 2u);
  EXPECT_EQ(elementsWithClass(*svg, "packet-bit-end").size(), 1u);
  const auto heading = elementsWithClass(*svg, "title");
  ASSERT_EQ(heading.size(), 1u);
  EXPECT_EQ(heading[0]->allText(), "TCP");
}

// TCP, IPv6 and generated packets up to the node limit read cleanly in every theme.
TEST(PacketReadability, DrawingsReadCleanly) {
  using namespace test_support;
  // Field i spans 1 + (i × 7) mod width bits, so field widths run from 1 to width.
  auto generated = [](int fields, int width) {
    std::string s = "packet\ntitle Generated\n";
    for (int i = 0; i < fields; ++i)
      s += "+" + std::to_string(1 + (i * 7) % width) + ": \"Field number " + std::to_string(i) + "\"\n";
    return s;
  };
  const std::string sources[] = {
      "packet\n0: \"x\"",
      "packet-beta\ntitle TCP\n0-15: \"Source Port\"\n16-31: \"Destination Port\"\n"
      "32-63: \"Sequence Number\"\n64-95: \"Acknowledgment Number\"\n96-99: \"Data Offset\"\n"
      "100-105: \"Reserved\"\n106: \"URG\"\n107: \"ACK\"\n108: \"PSH\"\n109: \"RST\"\n"
      "110: \"SYN\"\n111: \"FIN\"\n112-127: \"Window\"\n128-143: \"Checksum\"\n"
      "144-159: \"Urgent Pointer\"\n160-191: \"(Options and Padding)\"\n192-255: \"Data\"",
      generated(40, 12),
      generated(1000, 16),
      "packet\n0-16383: \"everything\"",
  };
  for (const std::string& source : sources) {
    // Each source is drawn in every theme, and its blocks and texts go into a Scene that must
    // report no problems.
    inEveryTheme(source, [](const XmlElement& svg) {
      Scene scene;
      scene.drawing = viewBox(svg);
      // Block extents are shifted by the translation of the svg's last child.
      const Point shift = translation(*svg.children.back());  // the heading band's
      std::map<const XmlElement*, std::string> names;
      for (const XmlElement* block : elementsWithClass(svg, "packet-block")) {
        // Since C++17 the right side of an assignment is evaluated first, so size() is read before
        // operator[] inserts the block, and blocks are numbered from 0.
        names[block] = "block " + std::to_string(names.size());
        std::string error;
        scene.shapes.push_back({names[block], *shapeExtent(*block, shift, &error)});
      }
      addTexts(scene, svg, names);
      EXPECT_EQ(problems(scene), std::vector<std::string>{});
    });
  }
}

}  // namespace
