/*
 * Computes a sankey diagram's geometry from its Ir and the "sankey" config section. Each node gets
 * in and out totals from its links, and a column taken from longest-path depths over a topological
 * order according to nodeAlignment. A vertical scale ky is chosen so the fullest column fits the
 * height, and nodes are stacked into slots column by column. Relaxer then moves the slots toward
 * their linked neighbours over several damped sweeps, fixes overlaps, and gives each link its
 * offset at both ends. Columns are spread across the width, and positions are rounded to two
 * decimals before the overall size is set.
 */
#include <algorithm>
#include <cmath>

#include "kinds/sankey/sankey.h"
#include "text/number_text.h"

namespace pw::diagram::sankey {

namespace {

// Space above the node area and below it, and the x position of the first column.
constexpr double kMargin = 20;
// Each round is one right-to-left sweep followed by one left-to-right sweep.
constexpr int kRounds = 6;

// Rounds to two decimals, halves up, so 3.14159 becomes 3.14.
double round2(double v) {
  return roundHalfUp(v * 100) / 100;
}

// Missing or non-string settings give an empty string; strings are cut to their first 20 code
// points.
std::string textSetting(const Value* section, std::string_view key) {
  const Value* v = section ? section->find(key) : nullptr;
  if (!v || !v->isString()) return {};
  // The first 20 characters (code points).
  const std::string& s = v->asString();
  std::size_t i = 0;
  for (int n = 0; n < 20 && i < s.size(); ++n) {
    // Steps past one lead byte and then past any 10xxxxxx continuation bytes, so a multibyte UTF-8
    // character is never split.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

// The vertical space a node reserves in its column, with the bar centred in it. For a bar of 10
// and a label of 30 the height is 32, so barTop is top+16-5, which is top+11.
struct Slot {
  double top = 0;     // the slot's top
  double height = 0;  // max(bar, label + 2)
  double bar = 0;
  double centre() const { return top + height / 2; }
  double barTop() const { return centre() - bar / 2; }
};

// Moves the tops in the slots it shares by reference with layout, so ir, slots and columns must
// outlive it. Its per-link arrays are indexed by Link::index and sized to ir.links, so each link's
// index must be its position there.
class Relaxer {
 public:
  Relaxer(const Ir& ir, std::vector<Slot>& slots, const std::vector<std::vector<int>>& columns,
          double ky, double padding, double usable)
      : ir_(ir), slots_(slots), columns_(columns), ky_(ky), padding_(padding), usable_(usable),
        outgoing_(ir.nodes.size()), incoming_(ir.nodes.size()), outOffset_(ir.links.size()),
        inOffset_(ir.links.size()) {
    for (const Link& l : ir.links) {
      outgoing_[std::size_t(l.source)].push_back(l.index);
      incoming_[std::size_t(l.target)].push_back(l.index);
    }
  }

  void run() {
    // Damps every later round: 1, then 0.99, then 0.9801, and so on.
    double alpha = 1;  // 0.99 to the power of the round, by multiplication in every build
    for (int round = 0; round < kRounds; ++round, alpha *= 0.99) {
      // Sweeps from the second-last column down to the first, pulling nodes toward their targets.
      // With a single column the c-- > 0 test stops at once; run needs at least one column.
      for (std::size_t c = columns_.size() - 1; c-- > 0;) relax(columns_[c], alpha, true);
      // Then sweeps left to right, pulling nodes toward their sources.
      for (std::size_t c = 1; c < columns_.size(); ++c) relax(columns_[c], alpha, false);
    }
    // Offsets are recomputed after the last move so that link ends match the final positions.
    offsets();
  }

  // Each link's offset within its source's outgoing and its target's incoming links.
  void offsets() {
    for (std::size_t n = 0; n < ir_.nodes.size(); ++n) offsetsAt(int(n));
  }

  // The offsets of the links at one node: outgoing ordered by their targets' centres,
  // incoming by their sources'.
  void offsetsAt(int node) {
    // Ties are broken by node index and then by link index, which keeps the order fixed when
    // centres are equal.
    auto order = [&](std::vector<int>& links, bool bySource) {
      std::sort(links.begin(), links.end(), [&](int a, int b) {
        const Link& la = ir_.links[std::size_t(a)];
        const Link& lb = ir_.links[std::size_t(b)];
        const int na = bySource ? la.source : la.target, nb = bySource ? lb.source : lb.target;
        const double ca = slots_[std::size_t(na)].centre(), cb = slots_[std::size_t(nb)].centre();
        if (ca != cb) return ca < cb;
        if (na != nb) return na < nb;
        return a < b;
      });
    };
    std::vector<int>& out = outgoing_[std::size_t(node)];
    std::vector<int>& in = incoming_[std::size_t(node)];
    order(out, false);
    order(in, true);
    // Offsets stack link thicknesses from the bar top in sorted order: with ky 10, links of value
    // 2 and 3 get offsets 0 and 20.
    double at = 0;
    for (int l : out) outOffset_[std::size_t(l)] = at, at += ir_.links[std::size_t(l)].value * ky_;
    at = 0;
    for (int l : in) inOffset_[std::size_t(l)] = at, at += ir_.links[std::size_t(l)].value * ky_;
  }

  double outOffset(int link) const { return outOffset_[std::size_t(link)]; }
  double inOffset(int link) const { return inOffset_[std::size_t(link)]; }

 private:
  void relax(const std::vector<int>& column, double alpha, bool towardsTargets) {
    // Only the offsets this column reads: at its nodes and at the other ends of their links.
    for (int n : column) {
      offsetsAt(n);
      for (int li : towardsTargets ? outgoing_[std::size_t(n)] : incoming_[std::size_t(n)]) {
        const Link& l = ir_.links[std::size_t(li)];
        offsetsAt(towardsTargets ? l.target : l.source);
      }
    }
    for (int n : column) {
      const std::vector<int>& links = towardsTargets ? outgoing_[std::size_t(n)] : incoming_[std::size_t(n)];
      double weighted = 0, weight = 0;
      for (int li : links) {
        const Link& l = ir_.links[std::size_t(li)];
        // The bar top this node would need for the link to run level. A target bar top of 100, an
        // in-offset of 20 and an out-offset of 5 give 115.
        const double y = towardsTargets
                             ? slots_[std::size_t(l.target)].barTop() + inOffset_[std::size_t(li)] -
                                   outOffset_[std::size_t(li)]
                             : slots_[std::size_t(l.source)].barTop() + outOffset_[std::size_t(li)] -
                                   inOffset_[std::size_t(li)];
        weighted += y * l.value;
        weight += l.value;
      }
      // A node with no links on this side, or a zero total, stays where it is; the negated test
      // also skips NaN.
      if (!(weight > 0)) continue;
      Slot& s = slots_[std::size_t(n)];
      // The weighted bar top plus half the bar is a desired centre, and the centre moves a
      // fraction alpha of the way toward it.
      const double target = weighted / weight + s.bar / 2;
      s.top += alpha * (target - s.centre());
    }
    resolve(column);
  }

  // The first down pass pushes slots apart from 0, keeping the padding, and the up pass pulls them
  // back under usable. The second down pass restores order, so overlaps never remain, but a column
  // too tall for usable can extend past it.
  void resolve(const std::vector<int>& column) {
    std::vector<int> order = column;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      const double ca = slots_[std::size_t(a)].centre(), cb = slots_[std::size_t(b)].centre();
      return ca != cb ? ca < cb : a < b;
    });
    auto down = [&] {
      double next = 0;
      for (int n : order) {
        Slot& s = slots_[std::size_t(n)];
        s.top = std::max(s.top, next);
        next = s.top + s.height + padding_;
      }
    };
    down();
    double limit = usable_;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      Slot& s = slots_[std::size_t(*it)];
      s.top = std::min(s.top, limit - s.height);
      limit = s.top - padding_;
    }
    down();
  }

  const Ir& ir_;
  std::vector<Slot>& slots_;
  const std::vector<std::vector<int>>& columns_;
  double ky_, padding_, usable_;
  std::vector<std::vector<int>> outgoing_, incoming_;
  std::vector<double> outOffset_, inOffset_;
};

}  // namespace

Layout layout(const Ir& ir, const LayoutOptions& options) {
  // A sankey value that is not an object is treated as absent.
  const Value* section = options.config.find("sankey");
  if (section && !section->isObject()) section = nullptr;
  const double width = clampedNumber(section, "width", 600, 100, 5000);
  const double height = clampedNumber(section, "height", 400, 50, 5000);
  const double nodeWidth = clampedNumber(section, "nodeWidth", 10, 1, 100);
  const double padding = clampedNumber(section, "nodePadding", 12, 0, 200);
  const std::string alignment = textSetting(section, "nodeAlignment");
  const Value* show = section ? section->find("showValues") : nullptr;
  // Values are shown unless showValues is explicitly the boolean false.
  const bool showValues = !(show && show->isBool() && !show->asBool());
  const std::string prefix = textSetting(section, "prefix");
  const std::string suffix = textSetting(section, "suffix");

  Layout out;
  out.fontSize = options.fontSize;
  out.nodeWidth = nodeWidth;
  out.outlined = textSetting(section, "labelStyle") == "outlined";
  const std::size_t count = ir.nodes.size();
  out.nodes.resize(count);
  // The node's value is later the larger of these two totals.
  for (const Link& l : ir.links) {
    out.nodes[std::size_t(l.source)].out += l.value;
    out.nodes[std::size_t(l.target)].in += l.value;
  }

  // Longest paths reaching each node (depth) and leaving it (rise), over a topological order.
  std::vector<int> depth(count, 0), rise(count, 0);
  std::vector<std::vector<int>> outgoing(count), incoming(count);
  for (const Link& l : ir.links) {
    outgoing[std::size_t(l.source)].push_back(l.target);
    incoming[std::size_t(l.target)].push_back(l.source);
  }
  {
    // Kahn's algorithm: nodes start from indegree 0. A node on a cycle never enters the order, so
    // its rise stays 0.
    std::vector<int> indegree(count, 0), order;
    for (const Link& l : ir.links) ++indegree[std::size_t(l.target)];
    for (std::size_t n = 0; n < count; ++n) {
      if (indegree[n] == 0) order.push_back(int(n));
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
      for (int t : outgoing[std::size_t(order[i])]) {
        // Depth is the longest path to the node: with A→B, B→C and A→C, C gets depth 2.
        depth[std::size_t(t)] = std::max(depth[std::size_t(t)], depth[std::size_t(order[i])] + 1);
        if (--indegree[std::size_t(t)] == 0) order.push_back(t);
      }
    }
    // Walking the order backwards gives rise, the longest path leaving each node.
    for (std::size_t i = order.size(); i-- > 0;) {
      for (int t : outgoing[std::size_t(order[i])])
        rise[std::size_t(order[i])] = std::max(rise[std::size_t(order[i])], rise[std::size_t(t)] + 1);
    }
  }
  const int deepest = count ? *std::max_element(depth.begin(), depth.end()) : 0;
  int columns = 0;
  for (std::size_t n = 0; n < count; ++n) {
    NodeLayout& node = out.nodes[n];
    node.index = int(n);
    node.value = std::max(node.in, node.out);
    int c = depth[n];
    // "left" uses depth and "right" puts sinks in the last column. "center" puts each pure source
    // one column before its nearest target, so targets at depths 3 and 2 place it in column 1. Any
    // other value sends sinks to the last column.
    if (alignment == "left") {
      c = depth[n];
    } else if (alignment == "right") {
      c = deepest - rise[n];
    } else if (alignment == "center") {
      if (!incoming[n].empty()) {
        c = depth[n];
      } else if (!outgoing[n].empty()) {
        int smallest = deepest;
        for (int t : outgoing[n]) smallest = std::min(smallest, depth[std::size_t(t)]);
        c = std::max(0, smallest - 1);
      } else {
        c = 0;
      }
    } else {
      c = outgoing[n].empty() ? deepest : depth[n];
    }
    node.column = c;
    columns = std::max(columns, c + 1);
  }

  TextOptions text;
  text.size = options.fontSize;
  for (NodeLayout& node : out.nodes) {
    std::string label = ir.nodes[std::size_t(node.index)].label.text;
    if (showValues) label += " " + prefix + decimalText(roundHalfUp(node.value * 100) / 100) + suffix;
    node.label = layoutText(Label{label, false}, options.measure, text);
  }

  std::vector<std::vector<int>> byColumn(static_cast<std::size_t>(columns));
  for (const NodeLayout& node : out.nodes) byColumn[std::size_t(node.column)].push_back(node.index);
  // ky is the smallest ratio of usable height to column total. With height 400, padding 12 and
  // three nodes totalling 50, it is (400-24)/50 = 7.52, so the fullest column fills the height.
  double ky = INFINITY;
  for (const std::vector<int>& column : byColumn) {
    double total = 0;
    for (int n : column) total += out.nodes[std::size_t(n)].value;
    if (total > 0)
      ky = std::min(ky, std::max(0.0, height - double(column.size() - 1) * padding) / total);
  }
  // With no positive finite scale, for example when there are no links or all values are zero, 1
  // is used.
  if (!(ky > 0) || !std::isfinite(ky)) ky = 1;
  out.ky = ky;

  std::vector<Slot> slots(count);
  // usable grows past the height when a column's stacked slots are taller, since bars are at least
  // 1 and each slot fits its label.
  double usable = height;
  for (const std::vector<int>& column : byColumn) {
    double at = 0;
    for (int n : column) {
      Slot& s = slots[std::size_t(n)];
      s.bar = std::max(out.nodes[std::size_t(n)].value * ky, 1.0);
      s.height = std::max(s.bar, out.nodes[std::size_t(n)].label.height + 2);
      s.top = at;
      at += s.height + padding;
    }
    if (!column.empty()) usable = std::max(usable, at - padding);
  }
  Relaxer relaxer(ir, slots, byColumn, ky, padding, usable);
  // Relaxer is run only with at least one column, because its right-to-left sweep needs one.
  if (columns > 0) relaxer.run();

  double top = kMargin;
  if (ir.title) {
    TextOptions t;
    // The title is 1.2 times the font size with a 1.56 line height, and it pushes the node area
    // down by its height plus 10.
    t.size = roundHalfUp(options.fontSize * 1.2);
    t.lineHeight = roundHalfUp(options.fontSize * 1.56);
    t.bold = true;
    TextBlock block = layoutText(Label{*ir.title, false}, options.measure, t);
    if (!block.lines.empty()) {
      top += block.height + 10;
      out.title = std::move(block);
    }
  }
  std::vector<double> widest(std::size_t(columns), 0), columnX(std::size_t(columns), kMargin);
  for (const NodeLayout& node : out.nodes)
    widest[std::size_t(node.column)] = std::max(widest[std::size_t(node.column)], node.label.width);
  // The even gap that puts the last column's right edge at the width: width 600, nodeWidth 10 and
  // 3 columns give 590/2-10 = 285.
  const double spread = columns > 1 ? (width - nodeWidth) / (columns - 1) - nodeWidth : 0;
  for (int c = 1; c < columns; ++c) {
    // Each gap is at least the spread, the previous column's widest label plus 36, and 40.
    columnX[std::size_t(c)] = columnX[std::size_t(c - 1)] + nodeWidth +
                              std::max({spread, widest[std::size_t(c - 1)] + 6 + 30, 40.0});
  }
  for (NodeLayout& node : out.nodes) {
    const Slot& s = slots[std::size_t(node.index)];
    node.x = round2(columnX[std::size_t(node.column)]);
    node.w = nodeWidth;
    node.h = round2(s.bar);
    node.y = round2(top + s.barTop());
    node.labelX = round2(node.x + nodeWidth + 6);
    node.labelW = node.label.width;
    node.labelH = node.label.height;
    node.labelY = round2(top + s.centre() - node.label.height / 2);
  }
  for (const Link& l : ir.links) {
    const Slot& a = slots[std::size_t(l.source)];
    const Slot& b = slots[std::size_t(l.target)];
    LinkLayout link;
    link.index = l.index;
    link.source = l.source;
    link.target = l.target;
    link.value = l.value;
    link.width = round2(l.value * ky);
    link.x0 = round2(columnX[std::size_t(out.nodes[std::size_t(l.source)].column)] + nodeWidth);
    link.x1 = round2(columnX[std::size_t(out.nodes[std::size_t(l.target)].column)]);
    // y0 and y1 are the centre lines of the link band at each end: bar top, plus the link's
    // offset, plus half its thickness.
    link.y0 = round2(top + a.barTop() + relaxer.outOffset(l.index) + l.value * ky / 2);
    link.y1 = round2(top + b.barTop() + relaxer.inOffset(l.index) + l.value * ky / 2);
    out.links.push_back(link);
  }
  // The right edge is the last column plus its label and 20 more, or 40 when there are no columns;
  // the width also fits the title plus 40.
  const double right = columns > 0 ? columnX.back() + nodeWidth + 6 + widest.back() + 20 : 40;
  out.width = std::ceil(std::max(right, out.title ? out.title->width + 40 : 0.0));
  out.height = std::ceil(top + usable + kMargin);
  return out;
}

}  // namespace pw::diagram::sankey
