/*
 * Takes one diagram source through checks and stages in a fixed order: the byte limit,
 * preprocessing, kind detection, parsing, and the node and edge limits. It then settles the shared
 * settings (measure, id prefix, font size, theme, title) and calls the family's draw. A stage that
 * stops the render returns the result with the warnings gathered so far, and `family` is set only
 * once the kind is known. GuardedMeasure wraps the caller's callback, so that its first bad answer
 * switches the rest of the render to the built-in table.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "diagnostics/codes.h"
#include "diagram.h"
#include "kinds/registry.h"
#include "source/source.h"
#include "svg/palette.h"
#include "text/number_text.h"
#include "text/text.h"

namespace pw::diagram {

namespace {

constexpr double kMaxSourceBytes = 50000;
constexpr double kMaxNodes = 1000;
constexpr double kMaxEdges = 500;

double limit(const std::optional<double>& given, double fallback) {
  // A given limit is floored, so 20.9 allows 20. A limit of 0, a negative one, NaN or infinity
  // leaves the fallback in force.
  return given && std::isfinite(*given) && *given > 0 ? std::floor(*given) : fallback;
}

// The caller's measure function until it first fails; the built-in table from then on.
class GuardedMeasure {
 public:
  GuardedMeasure(const MeasureFn& user, Diagnostics& warnings)
      : user_(user), warnings_(warnings) {}

  // Returns the callback's width while it behaves. The first throw, or the first non-finite or
  // negative answer, warns once and sets failed_, so the callback is never called again and every
  // later text is measured by the table.
  double operator()(std::string_view text, const Font& font) {
    if (!failed_) {
      // A throw leaves this NaN, which the check below counts as a failure.
      double width = std::numeric_limits<double>::quiet_NaN();
      try {
        width = user_(text, font);
      } catch (...) {
        // A throwing callback is one that gave no width.
      }
      if (std::isfinite(width) && width >= 0) return width;
      failed_ = true;
      warnings_.push_back(Diagnostic{
          codes::measure, 0, 0,
          "the measure callback returned a non-finite or negative width; the default table is "
          "used"});
    }
    return measure(text, font);
  }

 private:
  const MeasureFn& user_;
  Diagnostics& warnings_;
  bool failed_ = false;
};

std::string notDrawn(std::string_view family) {
  return std::string(family) + " is not drawn by this build";
}

}  // namespace

bool isIdPrefix(std::string_view prefix) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // A 64-byte limit: one leading letter plus up to 63 more. Bytes are compared, so a non-ASCII
  // letter fails.
  if (prefix.empty() || prefix.size() > 64 || !letter(prefix[0])) return false;
  for (char c : prefix.substr(1)) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-') return false;
  }
  return true;
}

RenderResult render(std::string_view source, const RenderOptions& options) {
  RenderResult result;
  Diagnostics& warnings = result.warnings;

  // Size first: nothing else may run on a huge text.
  const double maxBytes = limit(options.limits.maxSourceBytes, kMaxSourceBytes);
  // The byte count is compared as a double against the floored limit: 50001 bytes against the
  // default 50000 warns, and 50000 passes.
  const std::size_t bytes = utf8ByteCount(source);
  if (static_cast<double>(bytes) > maxBytes) {
    warnings.push_back(Diagnostic{codes::limit, 0, 0,
                                  "source is " + std::to_string(bytes) +
                                      " bytes, over maxSourceBytes " + decimalText(maxBytes)});
    return result;
  }

  PreparedSource prepared = preprocess(source);
  warnings.insert(warnings.end(), prepared.warnings.begin(), prepared.warnings.end());

  const Kind* kind = kindOf(prepared.body);
  if (!kind) {
    // The unknown first word is reported at its line and column and cut to 40 units. A source with
    // no word at all is reported as empty at 0, 0.
    if (const std::optional<HeaderWord> head = header(prepared.body)) {
      const LineCol at = lineCol(prepared.body, head->offset);
      warnings.push_back(
          Diagnostic{codes::unknownType, at.line, at.column, cutUnits(head->word, 40)});
    } else {
      warnings.push_back(Diagnostic{codes::unknownType, 0, 0, "empty source"});
    }
    return result;
  }
  result.family = std::string(kind->name);

  // Known but not drawn (`info`, `zenuml`), and kinds whose drawing is not built yet.
  if (!kind->parse) {
    warnings.push_back(Diagnostic{codes::unsupportedFamily, 0, 0, notDrawn(kind->name)});
    return result;
  }

  const ParseOutcome parsed =
      kind->parse(prepared.body, ParseOptions{std::move(prepared.title), std::move(prepared.config)});
  warnings.insert(warnings.end(), parsed.warnings.begin(), parsed.warnings.end());
  // A parser that gave no IR ends the render with the family known and no SVG.
  if (!parsed.parsed) return result;
  const Parsed& ir = *parsed.parsed;

  // No layout runs above the limits.
  const double maxNodes = limit(options.limits.maxNodes, kMaxNodes);
  const double maxEdges = limit(options.limits.maxEdges, kMaxEdges);
  const Counts counts = ir.size();
  // Either count above its limit stops the render. A two-slice pie with maxNodes 1.5 counts 2
  // nodes against a floor of 1, so it stops.
  if (static_cast<double>(counts.nodes) > maxNodes ||
      static_cast<double>(counts.edges) > maxEdges) {
    warnings.push_back(Diagnostic{
        codes::limit, 0, 0,
        std::to_string(counts.nodes) + " nodes / " + std::to_string(counts.edges) +
            " edges, over maxNodes " + decimalText(maxNodes) + " / maxEdges " +
            decimalText(maxEdges)});
    return result;
  }

  // GuardedMeasure keeps references, and std::ref wraps it, so `measure` holds good only while
  // this call runs; without a callback, the built-in table is used directly.
  GuardedMeasure guarded(options.measure, warnings);
  const MeasureFn measure =
      options.measure ? MeasureFn(std::ref(guarded)) : builtinMeasure();

  // The default prefix hashes the raw source, not the preprocessed body.
  std::string idPrefix = "zld-" + hash(source);
  if (options.idPrefix) {
    if (isIdPrefix(*options.idPrefix)) {
      idPrefix = *options.idPrefix;
    } else {
      warnings.push_back(
          Diagnostic{codes::idPrefix, 0, 0, "invalid idPrefix, " + idPrefix + " used"});
    }
  }

  // A size outside 4 to 96 inclusive, or one that is not finite, becomes 14; a size such as 12.5
  // is kept as given.
  const double fontSize =
      options.fontSize && std::isfinite(*options.fontSize) && *options.fontSize >= 4 &&
              *options.fontSize <= 96
          ? *options.fontSize
          : 14;

  const Value& config = ir.config();
  std::string themeName = "default";
  // A string theme in the diagram's own configuration wins; any other value there falls back to
  // the option, and then to "default".
  if (const Value* own = config.find("theme"); own && own->isString()) {
    themeName = own->asString();
  } else if (options.theme) {
    themeName = *options.theme;
  }
  const Value* themeVariables = config.find("themeVariables");
  const Palette colours = palette(themeName, themeVariables ? *themeVariables : Value(), warnings);
  // The palette receives the name as given and may warn on it, but the class falls back to
  // "default" for a name that is not a theme.
  const std::string_view themeClass =
      isThemeName(themeName) ? std::string_view(themeName) : std::string_view("default");

  // The precedence is a non-empty option, then a non-empty accTitle, then a non-empty title; empty
  // strings are skipped.
  std::optional<std::string_view> title;
  if (options.title && !options.title->empty()) {
    title = *options.title;
  } else if (ir.accTitle() && !ir.accTitle()->empty()) {
    title = *ir.accTitle();
  } else if (ir.title() && !ir.title()->empty()) {
    title = *ir.title();
  }
  std::optional<std::string_view> desc;
  if (ir.accDescr()) desc = *ir.accDescr();

  std::optional<TextBlock> heading;
  if (ir.title()) {
    TextOptions headingText;
    // The heading is 1.2 times the font size, rounded half up: 14 gives 16.8, so 17.
    headingText.size = roundHalfUp(fontSize * 1.2);
    headingText.bold = true;
    heading = layoutText(Label{*ir.title(), false}, measure, headingText);
  }

  result.svg = ir.draw(DrawOptions{measure, fontSize, idPrefix, colours, themeClass,
                                   kind->roleDescription, title, desc,
                                   heading ? &*heading : nullptr, warnings});
  return result;
}

const std::vector<std::string_view>& families() {
  // Built once, on the first call: the kinds with a non-empty role description, in registry order.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> drawable;
    for (const Kind& kind : kinds())
      if (!kind.roleDescription.empty()) drawable.push_back(kind.name);
    return drawable;
  }();
  return names;
}

std::optional<std::string> detect(std::string_view source) {
  // Only preprocessing and the kind lookup run here; no limit is checked.
  const Kind* kind = kindOf(preprocess(source).body);
  return kind ? std::optional<std::string>(kind->name) : std::nullopt;
}

}  // namespace pw::diagram
