// What a diagram kind supplies to the front door. A kind lives in its own folder under
// kinds/ with a parser, a layout and a writer, and is declared by one row in registry.cpp:
//   ParseResult<Ir> parse(std::string_view body, const ParseOptions&);
//   Counts size(const Ir&);                      // what the node and edge limits count
//   std::string draw(const Ir&, const DrawOptions&);
// The Ir has the common fields `title`, `accTitle`, `accDescr` (optional strings) and
// `config` (Value).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "diagnostics/diagnostic.h"
#include "source/value.h"
#include "svg/palette.h"
#include "text/measure.h"
#include "text/text.h"

namespace pw::diagram {

struct ParseOptions {
  std::optional<std::string> title;  // the front matter's title
  Value config = Value::object();    // the prepared configuration
};

template <class Ir>
struct ParseResult {
  std::optional<Ir> ir;  // none when the text could not be read at all
  Diagnostics warnings;
};

struct Counts {
  std::size_t nodes = 0;
  std::size_t edges = 0;
};

// What every kind's writer receives; the writer appends to `warnings`.
struct DrawOptions {
  const MeasureFn& measure;
  double fontSize;
  std::string_view idPrefix;
  const Palette& palette;
  std::string_view theme;                  // the theme class name
  std::string_view roleDescription;        // the SVG's aria-roledescription
  std::optional<std::string_view> title;   // text of <title>
  std::optional<std::string_view> desc;    // the IR's accDescr
  const TextBlock* heading;                // the laid-out diagram title, or null
  Diagnostics& warnings;
};

// A parsed diagram of any kind, as the front door handles it.
class Parsed {
 public:
  virtual ~Parsed() = default;
  virtual const std::optional<std::string>& title() const = 0;
  virtual const std::optional<std::string>& accTitle() const = 0;
  virtual const std::optional<std::string>& accDescr() const = 0;
  virtual const Value& config() const = 0;
  virtual Counts size() const = 0;
  virtual std::string draw(const DrawOptions& options) const = 0;
};

struct ParseOutcome {
  std::unique_ptr<Parsed> parsed;  // null when the parser gave no IR
  Diagnostics warnings;
};

using ParseFn = ParseOutcome (*)(std::string_view body, const ParseOptions& options);

// A kind's IR behind the Parsed interface.
template <class Ir, Counts (*Size)(const Ir&), std::string (*Draw)(const Ir&, const DrawOptions&)>
class ParsedIr final : public Parsed {
 public:
  explicit ParsedIr(Ir ir) : ir_(std::move(ir)) {}
  const std::optional<std::string>& title() const override { return ir_.title; }
  const std::optional<std::string>& accTitle() const override { return ir_.accTitle; }
  const std::optional<std::string>& accDescr() const override { return ir_.accDescr; }
  const Value& config() const override { return ir_.config; }
  Counts size() const override { return Size(ir_); }
  std::string draw(const DrawOptions& options) const override { return Draw(ir_, options); }

 private:
  Ir ir_;
};

// The parse entry of a kind made of the three functions above.
template <class Ir, ParseResult<Ir> (*Parse)(std::string_view, const ParseOptions&),
          Counts (*Size)(const Ir&), std::string (*Draw)(const Ir&, const DrawOptions&)>
ParseOutcome parseKind(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> result = Parse(body, options);
  ParseOutcome out;
  out.warnings = std::move(result.warnings);
  if (result.ir) out.parsed = std::make_unique<ParsedIr<Ir, Size, Draw>>(std::move(*result.ir));
  return out;
}

}  // namespace pw::diagram
