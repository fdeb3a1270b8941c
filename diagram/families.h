// The family registry: what a diagram family supplies to the front door, and the lookup.
// A family lives in its own folder with a parser, a layout and a writer, and plugs in by one
// line in families.cpp:
//   Ir-type ParseResult<Ir> parse(std::string_view body, const ParseOptions&);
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
#include <type_traits>
#include <utility>

#include "diagnostic.h"
#include "measure.h"
#include "palette.h"
#include "text.h"
#include "value.h"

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

// What every family writer receives; the writer appends to `warnings`.
struct DrawOptions {
  const MeasureFn& measure;
  double fontSize;
  std::string_view idPrefix;
  const Palette& palette;
  std::string_view theme;                  // the theme class name
  std::optional<std::string_view> title;   // text of <title>
  std::optional<std::string_view> desc;    // the IR's accDescr
  const TextBlock* heading;                // the laid-out diagram title, or null
  Diagnostics& warnings;
};

// A parsed diagram of any family, as the front door handles it.
class Parsed {
 public:
  virtual ~Parsed() = default;
  virtual const std::optional<std::string>& title() const = 0;
  virtual const std::optional<std::string>& accTitle() const = 0;
  virtual const std::optional<std::string>& accDescr() const = 0;
  virtual const Value& config() const = 0;
  virtual Counts size() const = 0;
  // None while the family's drawing is not part of this build.
  virtual std::optional<std::string> draw(const DrawOptions& options) const = 0;
};

struct ParseOutcome {
  std::unique_ptr<Parsed> parsed;  // null when the parser gave no IR
  Diagnostics warnings;
};

struct FamilyEntry {
  std::string_view name;
  ParseOutcome (*parse)(std::string_view body, const ParseOptions& options);
};

// A family's IR behind the Parsed interface. `Draw` is a function
// std::string (const Ir&, const DrawOptions&), or nullptr for a family that is not drawn yet.
template <class Ir, Counts (*Size)(const Ir&), auto Draw>
class ParsedIr final : public Parsed {
 public:
  explicit ParsedIr(Ir ir) : ir_(std::move(ir)) {}
  const std::optional<std::string>& title() const override { return ir_.title; }
  const std::optional<std::string>& accTitle() const override { return ir_.accTitle; }
  const std::optional<std::string>& accDescr() const override { return ir_.accDescr; }
  const Value& config() const override { return ir_.config; }
  Counts size() const override { return Size(ir_); }
  std::optional<std::string> draw(const DrawOptions& options) const override {
    if constexpr (std::is_null_pointer_v<decltype(Draw)>) {
      return std::nullopt;
    } else {
      return Draw(ir_, options);
    }
  }

 private:
  Ir ir_;
};

// The entry of a family; null for flowchart (wired into the front door directly) and for the
// families not yet built.
const FamilyEntry* familyEntry(std::string_view family);

}  // namespace pw::diagram
